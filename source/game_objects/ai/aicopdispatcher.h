// The coordinator of police work in a race: chases, backups, roadblocks and arrests.
#pragma once

#include <cstdint>

#include "source/game_objects/ai/aichase.h"
#include "source/game_objects/ai/aicoplocations.h"
#include "source/utilities/debug/calltrace.h"

namespace AI {

class AICop;
class CopBase;

class CopDispatcher {
public:
    enum { kMaxPatrolCops = 8, kMaxRoadblockCops = 4, kNumChases = 2 };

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

    static CopDispatcher* instance();
    // Once at AI start-up: "AIChaseDefs.ini" of the AI folder, when it exists.
    void LoadChaseDefs();
    void levelInit() {
        m_active = true;
        m_numCops = m_numRoadblockCops = 0;
        m_spawnLocations.LevelInit();
    }
    void update() {}
    void levelReset();
    void LevelDeInit() {
        m_active = false;
        m_numCops = m_numRoadblockCops = 0;
        m_spawnLocations.clear();
    }
    // A patrol cop joins the dispatcher's cops; false when they are full (the cop stays unmanaged).
    bool addCop(CopBase* cop);
    bool addRoadblockCop(CopBase* cop);
    int getNumCops() const { return m_numCops; }
    int getNumRoadblockCops() const { return m_numRoadblockCops; }
    CopBase* getCop(int i) const { return i >= 0 && i < m_numCops ? m_cops[i] : nullptr; }
    // The level's spike strips, once the cars are made.
    void createSpikeStrips() { CallTrace_Note("AI::CopDispatcher::createSpikeStrips"); }
    // The roadblock locations of the level.
    void levelInitRoadblockLocations() { CallTrace_Note("AI::CopDispatcher::levelInitRoadblockLocations"); }

    // Ends every pursuit (the race's end).
    void StopPursuits() { ++m_stops; }
    int m_stops = 0;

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
    // The first free patrol cop joins the chase with the tactic.
    bool addCopToChase(Chase* chase, int tactic);
    // Drops the chase's cops first..end-1 onto the route behind the perp.
    bool placeBackupCops(Chase* chase, int first, int end);
    bool canCallRoadblock(const Chase* chase) const;
    void setRoadblockChase(Chase* chase) { m_roadblockChase = chase; }
    Chase* getRoadblockChase() const { return m_roadblockChase; }
    // The roadblock location of the id is free again.
    void releaseRoadblock(int id) { CallTrace_Note("AI::RoadblockLocation::release", id); }
    int getChaseSerial() const { return m_chaseSerial; }

    // ---- speed traps ----------------------------------------------------------------------
    CopSpawnLocationManager& getSpawnLocations() { return m_spawnLocations; }
    // A cop asks for a new speed trap (a roadblock cop is only switched off).
    void requestReassignment(CopBase* cop);
    // Moves the cop to a new speed trap; false when it stays or is switched off.
    bool reassign(CopBase* cop);

    // The last chase request, as a cop made it.
    struct JoinRequest {
        CopBase* cop = nullptr;
        Entity* perp = nullptr;
        int byCollision = -1;
        int count = 0;
    };
    const JoinRequest& lastJoinRequest() const { return m_lastJoin; }
    int getReassignRequests() const { return m_reassignRequests; }

private:
    void switchOff(CopBase* cop);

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
    JoinRequest m_lastJoin;
    int m_reassignRequests = 0;
};

}  // namespace AI
