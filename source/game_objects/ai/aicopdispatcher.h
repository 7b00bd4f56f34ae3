// The coordinator of police work in a race: chases, backups, roadblocks and arrests.
#pragma once

#include <cstdint>

#include "source/game_objects/ai/aichase.h"
#include "source/game_objects/ai/aicoplocations.h"
#include "source/game_objects/ai/airoadblocklocations.h"
#include "source/game_objects/ai/aispikestrip.h"
#include "source/utilities/audio/pc/pursuitchatter.h"
#include "source/utilities/debug/calltrace.h"

namespace AI {

class AICop;
class CopBase;

class CopDispatcher {
public:
    enum { kMaxPatrolCops = 8, kMaxRoadblockCops = 4, kNumChases = 2 };
    static constexpr int32_t kTicksPerSecond = 60;

    // The [chase], [roadblock] and [cop stun] values of AIChaseDefs.ini that live here.
    static float ms_perpMinChaseSpeed;
    static float ms_playerBustResetCopDist;
    static float ms_playerBustResetSpikeDist;
    static bool ms_disablePerpPenalties;
    static int32_t ms_startPursuitLevel;
    static int32_t ms_startPursuitStrategy;
    static float ms_fudgeSpacing;
    static float ms_copStunThreshold;
    static float ms_copStunRadius;
    static bool ms_copCanBeStunnedByBoomObject;
    static bool ms_copCanBeStunnedByAITraffic;
    static bool ms_copCanBeStunnedByAIRacers;
    // Restores every value of the file to its default (a new run, or a test).
    static void ResetChaseDefs();
    // The game rules' difficulty; 0 while no rules run (the file is also read with no systems).
    static int RulesDifficulty();

    static CopDispatcher* instance();
    // Once at AI start-up: "AIChaseDefs.ini" of the AI folder, when it exists.
    void LoadChaseDefs();
    // Before the level's cars are made: clean chases, the spawn locations built, tables empty.
    void LevelInit();
    // Every AI update, first: the spawn step, then the open chases.
    void update();
    void levelReset();
    void LevelDeInit();
    // A patrol cop joins the dispatcher's cops; false when they are full (the cop stays unmanaged).
    bool addCop(CopBase* cop);
    bool addRoadblockCop(CopBase* cop);
    int getNumCops() const { return m_numCops; }
    int getNumRoadblockCops() const { return m_numRoadblockCops; }
    CopBase* getCop(int i) const { return i >= 0 && i < m_numCops ? m_cops[i] : nullptr; }
    // The level's spike strips, once the cars are made.
    void InitSpikestrips() { m_spikestrips.Init(); }
    // Once the route networks exist: the roadblock places find their road.
    void levelInitRoadblockLocations() { m_roadblockLocations.findRoads(); }
    RoadblockLocationManager& getRoadblockLocations() { return m_roadblockLocations; }
    SpikestripManager& getSpikestrips() { return m_spikestrips; }
    // Roadblock cops in no chase.
    int countFreeRoadblockCops() const;
    CopBase* getRoadblockCop(int i) const { return i >= 0 && i < m_numRoadblockCops ? m_roadblockCops[i] : nullptr; }

    // The race ended: both chases are dropped at once, with no reports and no releases.
    void stopChases();
    // The in-race screen skips a playing arrest: the character system stops it and calls back.
    void skipArrestSequence();
    // Every step, after the spawn step: each chase slot by its state.
    void manageChases();
    // Builds a roadblock ahead of the chase's perp; false when none could be built.
    bool CallForRoadblock(Chase* chase);
    // Closes the chase: roadblock released, arrest reported for a human perp the cops caught.
    void endChase(Chase* chase);
    // The character system's call when an arrest sequence ends; the argument is the chase slot.
    static void arrestSequenceCallback(int32_t slot);
    // The AI debug page: a chase of the first human by the first free cop; every chase ended;
    // every perp wins.
    void dispatchDebugChase();
    void endAllChases();
    void perpWinsAllChases();
    int getNumActiveChases() const { return m_numActiveChases; }
    int getNumEnabledCops() const { return m_numEnabledCops; }
    bool isActive() const { return m_active; }
    // The radio state of the chase slot.
    PursuitChatterState& getChatter(int slot) { return m_chatter[slot == 1 ? 1 : 0]; }
    // The level's arrest locator nearest the first local human (grounded ones first); -1 when
    // the level has none.
    int chooseArrestLocator() const;
    // Test seam: whether a point finds the ground in the first human's track compartment.
    static bool (*ms_groundBelow)(const float position[3]);

    // "freezeCops" of the chase definitions: every car stops where it is.
    bool freezeCops() const { return m_freezeCops; }
    void setFreezeCops(bool on) { m_freezeCops = on; }
    // Set while a computer racer is chased: no second one may be.
    bool m_AIRacerIsInChase = false;

    bool IsArrestSequencePlaying() const { return m_arrestInProgress; }
    void setArrestInProgress(bool on) { m_arrestInProgress = on; }

    // ---- chases ---------------------------------------------------------------------------
    Chase* getChase(int i) { return i >= 0 && i < kNumChases ? &m_chases[i] : nullptr; }
    void resetChases();
    // The starting pursuit level of a chase of the perp (human or not).
    static int startPursuitLevel(const Entity* perp, int chasesBefore, int difficulty);
    // A cop asks to chase the perp (flag 1: the perp rammed it); the chase, or null.
    Chase* joinChase(CopBase* cop, Entity* perp, int byCollision);
    // Fills the chase's strategy for its level; the lead cop is a computer cop.
    void configurePursuitLevel(Chase* chase, AICop* lead);
    // Levels 1 and 2: the lead cop content to pursue or on basic tactics, few backups.
    void configureOpeningLevel(Chase* chase, AICop* lead);
    // The first free patrol cop joins the chase with the tactic.
    bool addCopToChase(Chase* chase, int tactic);
    // Drops the chase's cops first..end-1 onto the route behind the perp.
    bool placeBackupCops(Chase* chase, int first, int end);
    bool canCallRoadblock(const Chase* chase) const;
    void setRoadblockChase(Chase* chase) { m_roadblockChase = chase; }
    Chase* getRoadblockChase() const { return m_roadblockChase; }
    // The roadblock location of the id is free again.
    void releaseRoadblock(int id);
    int getChaseSerial() const { return m_chaseSerial; }

    // ---- speed traps ----------------------------------------------------------------------
    CopSpawnLocationManager& getSpawnLocations() { return m_spawnLocations; }
    // A cop asks for a new speed trap (a roadblock cop is only switched off).
    void requestReassignment(CopBase* cop);
    // Moves the cop to a new speed trap; false when it stays or is switched off.
    bool reassign(CopBase* cop);

    // Where a test sees each chase request as a cop makes it, refused ones too: the game sets none.
    static void (*ms_joinWatcher)(CopBase* cop, Entity* perp, int byCollision);

private:
    struct ArrestRecord {
        Chase* chase = nullptr;
        CopDispatcher* dispatcher = nullptr;
    };
    void switchOff(CopBase* cop);
    void switchOn(CopBase* cop);
    // Stands the cop at the location's locator; the car's reset placement follows.
    void placeAtLocator(CopBase* cop, const CopLocation& location);
    void spawnStep();
    void manageChase(Chase* chase, int slot);
    void manageRoadblock(Chase* chase);
    void manageHelicopter(Chase* chase, int slot);
    void manageArrest(Chase* chase, int slot);
    // The radio voice of the chase (-1: it says nothing); arrest voices follow the lead cop in
    // the arrest race types.
    // The radio side of a chase: 0 or 1, -1 when the chase says nothing.
    int chaseSide(const Chase* chase, bool arrestMessage) const;
    int chaseVoice(const Chase* chase, bool arrestMessage) const;
    void fillChatter(const Chase* chase, PursuitChatterChase* out) const;
    // The pursuit radio's messages of the new chase: 1, 2 or 3.
    void announceChase(Chase* chase, int byCollision);

    ArrestRecord m_arrestRecords[kNumChases];
    PursuitChatterState m_chatter[kNumChases];
    bool m_helicopterMissingSaid[kNumChases] = {};
    int m_numEnabledCops = 0;
    int m_numActiveChases = 0;

    bool m_active = false;
    bool m_arrestInProgress = false;
    bool m_freezeCops = false;
    CopBase* m_cops[kMaxPatrolCops] = {};
    int m_numCops = 0;
    CopBase* m_roadblockCops[kMaxRoadblockCops] = {};
    int m_numRoadblockCops = 0;
    Chase m_chases[kNumChases];
    Chase* m_roadblockChase = nullptr;
    int32_t m_chaseSerial = 0;
    int32_t m_reassignSerial = 0;
    CopSpawnLocationManager m_spawnLocations;
    RoadblockLocationManager m_roadblockLocations;
    SpikestripManager m_spikestrips;
};

}  // namespace AI
