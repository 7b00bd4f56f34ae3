// The AI system: the route networks, the entity list, the racers and their ranks, the
// scheduler, traffic and the race tuning. Game system slot 18.
#pragma once

#include <cstdint>
#include <vector>

#include "source/game_objects/ai/aientity.h"
#include "source/game_objects/ai/aiprototype.h"
#include "source/game_objects/ai/aischeduler.h"
#include "source/game_objects/ai/aitraffic.h"
#include "source/utilities/ai_path/ainetwork.h"
#include "source/utilities/system_init/gamesystem.h"

class Car_tObj;
class SSCameraDirector;

namespace AI {

// The AI data folder of the Path System ("AI\\" without one).
const char* AIFolder();

class CarBase;
class CopBase;
class HumanRacer;
class NetRacer;
class RacerBase;
class Vehicle;

// The game rules' field of whether cops chase the computer racers.
enum { kGameRulesCopsChaseAI = 59 };

// The values of racetune.ini, by the file's key order.
enum RaceTuneId {
    kTuneGlobalObserveWorldWalls,
    kTuneGlobalObserveWorldBest,
    kTuneGlobalObserveWorldDriveside,
    kTuneGlobalObserveCarOncomming,
    kTuneGlobalObserveCarFollowing,
    kTuneGlobalObserveCarSide,
    kTuneGlobalObserveCarBlocking,
    kTunePlayerResetSpeedMPH,
    kTunePlayerRoadblockWaitTime,
    kTuneRacerGlueSlowdown,
    kTuneRacerGlueSlowdownSlack,
    kTuneRacerGlueSpreadAhead,
    kTuneRacerGlueSpeedup,
    kTuneRacerGlueSpeedupSlack,
    kTuneRacerGlueSpreadBehind,
    kTuneRacerGlueCloseLapFactor,
    kTuneRacerGlueFalloffAhead,
    kTuneRacerGlueFalloffBehind,
    kTuneRacerGlueWinnerboost,
    kTuneRacerGlueLooserboost,
    kTuneRacerObserveCarOncomming,
    kTuneRacerObserveCarFollowing,
    kTuneRacerObserveCarSide,
    kTuneRacerObserveCarBlocking,
    kTuneRacerSkillSpeedRange,
    kTuneRacerOverallSpeedFactor,
    kTuneRacerClassFactor,
    kTuneRacerMaxPathDifficulty,
    kTuneRacerMinPathDifficulty,
    kTuneRacerManualResetTime,
    kTuneRacerResetSpeedMPH,
    kTuneRacerFastResetDist,
    kTuneCopWarpFrom,
    kTuneCopWarpTo,
    kTuneCopContentLagTime,
    kTuneCopContentLagDist,
    kTuneCopContentLagDistMax,
    kTuneCopStunModulus,
    kTuneCopThreatRadius,
    kTuneCopThreatRacePositionFactor,
    kTuneCopBustRadius,
    kTuneCopBustSpeed,
    kTuneCopBustTime,
    kTuneCopRadarTime,
    kTunePerpWarpPerps,
    kTunePerpWarpFrom,
    kTunePerpWarpTo,
    kTunePerpFirstWarpTo,
    kTunePerpDefaultGlue,
    kTunePerpGlueDist,
    kTunePerpGlueDeadZone,
    kTunePerpMinDamageImpact,
    kTunePerpMaxDamageImpact,
    kTunePerpGracePeriod,
    kTunePerpProjectileDamage,
    kTuneTrafficObserveCarOncomming,
    kTuneTrafficObserveCarFollowing,
    kTuneTrafficObserveCarSide,
    kTuneTrafficObserveCarBlocking,
    kTuneCopterMinimumPayload,
    kTuneRoadblockPlayerDistance,
    kNumRaceTuneValues
};

// Where a value's key lives: the race's difficulty section, the difficulty's cop section, or
// "Observations" for every difficulty.
enum RaceTuneSection { kTuneSectionRace, kTuneSectionCop, kTuneSectionObservations };

struct RaceTuneKey {
    const char* key;
    RaceTuneSection section;
    bool isInt;
};
extern const RaceTuneKey kRaceTuneKeys[kNumRaceTuneValues];

struct RaceTune {
    union Value {
        float f;
        int32_t i;
    };
    Value values[kNumRaceTuneValues];

    float getFloat(RaceTuneId id) const { return values[id].f; }
    int32_t getInt(RaceTuneId id) const { return values[id].i; }
};
static_assert(sizeof(RaceTune) == 61 * 4, "race tune record");

class System : public GameSystem {
public:
    enum { kMaxOpps = 8, kMaxLocalPlayers = 2, kNumNetworks = 2 };
    enum { kJobRows = 5, kJobDifficulties = 3, kJobPositions = 8 };

    System();
    ~System() override;
    void SystemInit() override;
    void SystemDeInit() override;
    void LevelInit() override;
    void LevelDeInit() override;
    void LevelReset() override;

    static Entity::List* ms_list;
    static PrototypeList ms_prototypeList;

    void Clear();
    void LoadRaceTune();
    void LoadJobs();
    // The route networks of the level from "aipaths.dat" (the car manager's level start).
    void LoadPaths();

    // Odd steps, before collision: dispatcher, entities, ranks, traffic, perps, helicopters.
    void Update();
    // Odd steps, after the car manager: the entities' ticks.
    void TickScheduler() { m_scheduler.tick(); }
    // Every step, after collision.
    void StepUpdate();
    void RankRacers();
    void AssignPerps(bool activation);
    void SetRouteStart();
    // The seven opponents' car models and skins for the race set-up, drawn by difficulty with
    // the colours spread over five classes.
    enum { kNumOpponents = 7, kNumColourClasses = 5 };
    void ChooseOpponentCars();
    // A hosted network race: the cars the server gives its computer racers, drawn as for any
    // race; AI car i takes the opponent's model and skin of slot i (wrapping past the last).
    void PrepareNetworkCars();
    int getNetworkCarModel(int i) const { return i >= 0 ? getOpponentModel(i % kNumOpponents) : -1; }
    int getNetworkCarSkin(int i) const { return i >= 0 ? getOpponentSkin(i % kNumOpponents) : 0; }
    int getOpponentModel(int slot) const { return slot >= 0 && slot < kNumOpponents ? m_opponentModels[slot] : -1; }
    // The race's vehicle selection has the last word on each racer's car.
    void setOpponentModel(int slot, int model) {
        if (slot >= 0 && slot < kNumOpponents) m_opponentModels[slot] = model;
    }
    int getOpponentSkin(int slot) const { return slot >= 0 && slot < kNumOpponents ? m_opponentSkins[slot] : 0; }
    int getColourClassCount(int c) const { return c >= 0 && c < kNumColourClasses ? m_colourClassCounts[c] : 0; }

    void RenderCars(const SSCameraDirector* director) const;
    void RenderCarsAlpha(const SSCameraDirector* director) const;
    void DebugDraw(SSCameraDirector* director) const;

    AINetwork* getNetwork(int n) { return n >= 0 && n < kNumNetworks ? &m_networks[n] : nullptr; }
    PrototypeList* getPrototypeList() { return &ms_prototypeList; }
    Entity* getLocalHumanCar(int i) const;
    void setLocalHumanCar(int i, Entity* entity);
    // The racer that drives car i; never a cop or a traffic car.
    RacerBase* findCarBase(int carIndex) const;
    // The race's look-up: the racer of the entity list, null without one.
    static RacerBase* findCarBase(System* system, int carIndex);
    Car_tObj* getDebugCarObj() const;
    bool isHumanNear(const float position[3], float radius) const;
    bool PlaceOnRoute(const float position[3], int* pathIndex, int* segmentIndex, float outPosition[3],
                      float outOrientation[3][3], bool reverse, Vehicle* vehicle = nullptr);
    const char* GetRacerName(int prototypeId) const;
    int RandomPerpProtoId() const;
    int RandomRacerProtoId(int lowSkill, int highSkill) const;

    // The race's entities from the car slots (the level start): a local human's racer, a remote
    // player's, a computer racer or perp, a cop; null when the kind has no prototype.
    HumanRacer* CreateHumanRacer(int i, int localPlayer, int carModel, int skin);
    NetRacer* CreateNetRacer(int i, int carModel, int skin);
    RacerBase* CreateAIRacer(int i, int prototypeId, int carModel, bool humanCop);
    CopBase* CreateCop(int i, int localPlayer, int carModel, bool roadblock);
    // A local human's car (racer or cop): its local car, the car loaded and on the grid.
    void InitHuman(CarBase* entity, int i, int localPlayer, int skin);
    // A computer racer's car; the skill 1 + 9 x scale, the scale lowered for the next of count.
    void InitRacer(RacerBase* racer, int count, int i, float* scale);
    // The traffic cars, each a model of its own, until the allowed models run out.
    void CreateTraffic(int count);
    // The racer's catch-up job from aijobs.txt by humans, difficulty and grid place.
    void AssignJob(int i, RacerBase* racer);

    // A racer joins the racer table; a ninth stays out.
    void addRacer(RacerBase* racer);
    int getNumRacers() const { return m_numRacers; }
    RacerBase* getRacer(int i) const { return i >= 0 && i < m_numRacers ? m_racers[i] : nullptr; }
    const RaceTune& getRaceTune() const { return m_raceTune; }
    RaceTune& getRaceTune() { return m_raceTune; }
    Scheduler& getScheduler() { return m_scheduler; }
    TrafficManager& getTrafficManager() { return m_trafficManager; }

private:
    void UpdateDebugCarKey();
    void PlaceOnGrid(CarBase* entity, int i);
    void RenderEntityCars(const SSCameraDirector* director, bool alpha) const;
    static void NudgeAlongSegment(const Path* path, int segment, const float position[3], float outPosition[3]);

    AINetwork m_networks[kNumNetworks];
    Entity* m_localHumans[kMaxLocalPlayers];
    int32_t m_numRacers;
    RacerBase* m_racers[kMaxOpps];
    Scheduler m_scheduler;
    TrafficManager m_trafficManager;
    RaceTune m_raceTune;
    int32_t m_opponentModels[kNumOpponents] = {-1, -1, -1, -1, -1, -1, -1};
    int32_t m_opponentSkins[kNumOpponents] = {};
    int32_t m_colourClassCounts[kNumColourClasses] = {};
};

// "ai\<folder>\..." files of the track class: "hardTrack" or "mediumTrack".
extern char gTrackClassFolder[16];
extern int32_t gAIDebugCarIndex;
extern bool gAIRacersChaseable;
extern bool gCopsWin;
extern int32_t gHelicopterPathsOn;
extern bool gNoLocalCop;
extern bool gFollowSpeedJobGiven;
extern int32_t gCatchupJobs[System::kJobRows][System::kJobDifficulties][System::kJobPositions];

// A float of the race's tuning; 0 without the AI system.
float RaceTuneValue(RaceTuneId id);
// A whole number of the race's tuning; 0 without the AI system.
int32_t RaceTuneInt(RaceTuneId id);

// The number of human-driven cars of the race.
int countHumanCars();
// 0, 1 or 2 for the option "difficulty" easy, medium, hard; 0 otherwise.
int GetDifficulty();
bool isRemoteHumanCar(int i);
// Test seam until the race's car slots say it.
void SetHumanCarCount(int count);

// A driver of the race as the race reads it: its kind is the entity's archetype (human racer 1,
// human cop 2, computer cop 3, others) and its car the entity itself.
struct RaceDriver {
    enum { kHumanRacer = 1, kHumanCop = 2, kComputerCop = 3 };
    int kind = 0;
    CarBase* car = nullptr;
    uint8_t copRaceOver = 0;  // a cop controller's race-over byte
    float topSpeed = 0.0f;
    bool allowsPullOver = true;

    static std::vector<RaceDriver*>& getList();
    // The first driver of the car, null when none.
    static RaceDriver* FindByCar(int carIndex);
    // The level's car entities become the race's drivers (kind = archetype), in list order;
    // ForgetLevelDrivers takes them out again.
    static void AddLevelDrivers(Entity::List* list);
    static void ForgetLevelDrivers();
};

}  // namespace AI

// The car index of the first human car driven here, -1 when none.
int getFirstLocalHumanCarIndex();

// Set when the race's set-up gives a computer racer behaviour profile 15; the HUD then shows
// speed-zone readings.
extern bool gBehaviourProfile15;
