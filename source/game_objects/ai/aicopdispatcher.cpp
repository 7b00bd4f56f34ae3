// The cop dispatcher: the police tuning file, opening chases with their pursuit-level strategy,
// and the speed-trap duty of its patrol cops.
#include "source/game_objects/ai/aicopdispatcher.h"

#include <cstdint>
#include <string>

#include "source/game_objects/ai/aicop.h"
#include "source/game_objects/ai/aiglobals.h"
#include "source/game_objects/ai/aihelicoptermanager.h"
#include "source/game_objects/ai/aiperp.h"
#include "source/game_objects/ai/airacerbase.h"
#include "source/game_objects/ai/aispikestrip.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/ai/aiunits.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/file/fcache.h"
#include "source/utilities/file/iniload.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/systemmanager.h"

namespace AI {

float CopDispatcher::ms_perpMinChaseSpeed = 30.0f;
float CopDispatcher::ms_playerBustResetCopDist = 10.0f;
float CopDispatcher::ms_playerBustResetSpikeDist = 30.0f;
bool CopDispatcher::ms_disablePerpPenalties = false;
int32_t CopDispatcher::ms_startPursuitLevel = -1;
int32_t CopDispatcher::ms_startPursuitStrategy = -1;
float CopDispatcher::ms_fudgeSpacing = 0.2f;
float CopDispatcher::ms_copStunThreshold = 0.0f;
float CopDispatcher::ms_copStunRadius = 50.0f;
bool CopDispatcher::ms_copCanBeStunnedByBoomObject = false;
bool CopDispatcher::ms_copCanBeStunnedByAITraffic = true;
bool CopDispatcher::ms_copCanBeStunnedByAIRacers = true;

namespace {

constexpr int32_t kTicksPerSecond = 60;

// Whole seconds to ticks, kept within 32 bits.
int32_t SecondsToTicks(int32_t seconds) {
    const int64_t ticks = int64_t(seconds) * kTicksPerSecond;
    if (ticks > INT32_MAX) return INT32_MAX;
    if (ticks < INT32_MIN) return INT32_MIN;
    return int32_t(ticks);
}

// Seconds to ticks, the fraction dropped.
int32_t SecondsToTicks(float seconds) {
    const float ticks = seconds * float(kTicksPerSecond);
    if (!(ticks == ticks)) return 0;  // not a number
    if (ticks >= 2147483520.0f) return INT32_MAX;
    if (ticks <= -2147483648.0f) return INT32_MIN;
    return int32_t(ticks);
}

void ReadTicks(const IniLoadFile& ini, const char* section, const char* key, int32_t* ticks) {
    int32_t seconds;
    if (ini.GetInt(section, key, &seconds)) *ticks = SecondsToTicks(seconds);
}

void ReadFloatTicks(const IniLoadFile& ini, const char* section, const char* key, int32_t* ticks) {
    float seconds;
    if (ini.GetFloat(section, key, &seconds)) *ticks = SecondsToTicks(seconds);
}

void ReadBool(const IniLoadFile& ini, const char* section, const char* key, bool* value) {
    int32_t v;
    if (ini.GetInt(section, key, &v)) *value = v != 0;
}

// A random draw between min and max takes max - min + 1 values: a maximum below its minimum
// would make that count zero or negative.
void KeepRange(const char* name, int32_t min, int32_t* max) {
    if (*max >= min) return;
    AIPrintf("AI::CopDispatcher::LoadChaseDefs(): %s maximum %d below its minimum %d, raised to it\n", name, *max,
             min);
    *max = min;
}

// The game rules without asserting: the tuning file is also read with no systems running.
GameRules* Rules() {
    SystemManager* manager = systemManager();
    return manager ? manager->GetGameRules() : nullptr;
}

int Difficulty() {
    GameRules* rules = Rules();
    return rules ? rules->GetDifficulty() : 0;
}

}  // namespace

void CopDispatcher::ResetChaseDefs() {
    gCopSecondsBetweenTacticCalls = 5 * kTicksPerSecond;
    CopBase::ms_copMeterThreshold = 50;
    AIPerp::ms_perpEvadeRoadblock = 0.5f;
    ms_perpMinChaseSpeed = 30.0f;
    gInitialSpawnDelay = 30 * kTicksPerSecond;
    static const int32_t kDurations[6] = {0, 30, 30, 45, 45, 45};
    for (int i = 0; i < 6; ++i) Chase::ms_pursuitDurations[i] = kDurations[i];
    ms_playerBustResetCopDist = 10.0f;
    ms_playerBustResetSpikeDist = 30.0f;
    ms_disablePerpPenalties = false;
    gCopBoredomThreshold = 6 * kTicksPerSecond;
    CopBase::ms_copSpawnDistanceThreshold = 350.0f;
    AICop::ms_secondsImmunityBeforeFinish = 20;
    ms_startPursuitLevel = -1;
    ms_startPursuitStrategy = -1;
    instance()->m_freezeCops = false;
    Spikestrip::ms_sizeScale = 1.0f;
    ms_fudgeSpacing = 0.2f;
    gSecondsMinBackupWait = 10 * kTicksPerSecond;
    gSecondsMaxBackupWait = 15 * kTicksPerSecond;
    gHelicopterActivationDelay = 450;
    gHelicopterMaxFlightTime = 60 * kTicksPerSecond;
    HelicopterManager::ms_bladeRotationIncrement = 3.8f;
    HelicopterManager::ms_projectileDropHeight = 25.0f;
    gHelicopterProjectileDropFreqMin = 3 * kTicksPerSecond;
    gHelicopterProjectileDropFreqMax = 10 * kTicksPerSecond;
    gHelicopterPatternWaitMin = 5 * kTicksPerSecond;
    gHelicopterPatternWaitMax = 5 * kTicksPerSecond;
    HelicopterManager::ms_projectileMass = 250.0f;
    HelicopterManager::ms_projectileElasticity = 1.5f;
    gHelicopterProjectileLifetime = 10 * kTicksPerSecond;
    AICop::ms_minAICopStunPeriod = 1;
    gMaxAICopStunPeriod = 5 * kTicksPerSecond;
    AICop::ms_copCanBeStunned = true;
    ms_copCanBeStunnedByBoomObject = false;
    ms_copStunThreshold = 0.0f;
    ms_copCanBeStunnedByAITraffic = true;
    ms_copCanBeStunnedByAIRacers = true;
    ms_copStunRadius = 50.0f;
}

void CopDispatcher::LoadChaseDefs() {
    const std::string path = std::string(AIFolder()) + "AIChaseDefs.ini";
    if (!FCache_FileExists(path.c_str())) return;
    IniLoadFile ini(path.c_str());

    static const char* const kChase = "chase";
    ReadFloatTicks(ini, kChase, "copSecondsBetweenTacticCalls", &gCopSecondsBetweenTacticCalls);
    static const char* const kMeterKeys[3] = {"easyCopMeterThreshold", "mediumCopMeterThreshold",
                                              "hardCopMeterThreshold"};
    static const char* const kEvadeKeys[3] = {"easyPerpEvadeRoadblock", "mediumPerpEvadeRoadblock",
                                              "hardPerpEvadeRoadblock"};
    const int d = Difficulty();
    SSASSERT(d >= 0 && d <= 2, "Invalid difficulty in gameRules");
    if (d >= 0 && d <= 2) {
        ini.GetInt(kChase, kMeterKeys[d], &CopBase::ms_copMeterThreshold);
        float percent;
        if (ini.GetFloat(kChase, kEvadeKeys[d], &percent)) AIPerp::ms_perpEvadeRoadblock = percent * 0.01f;
    }
    ini.GetFloat(kChase, "perpMinChaseSpeed", &ms_perpMinChaseSpeed);
    ReadTicks(ini, kChase, "initialSpawnDelay", &gInitialSpawnDelay);
    int32_t ignored;
    ini.GetInt(kChase, "pursuitLevel_0_Duration", &ignored);  // levels 1 to 5 only
    for (int level = 1; level <= 5; ++level) {
        const std::string key = "pursuitLevel_" + std::to_string(level) + "_Duration";
        ini.GetInt(kChase, key.c_str(), &Chase::ms_pursuitDurations[level]);
    }
    float dist;
    if (ini.GetFloat(kChase, "playerBustResetCopDist", &dist) && dist != 0.0f) ms_playerBustResetCopDist = dist;
    if (ini.GetFloat(kChase, "playerBustResetSpikeDist", &dist) && dist != 0.0f) ms_playerBustResetSpikeDist = dist;
    ReadBool(ini, kChase, "disablePerpPenalties", &ms_disablePerpPenalties);
    ReadTicks(ini, kChase, "copBoredomThreshold", &gCopBoredomThreshold);
    ini.GetFloat(kChase, "copSpawnDistanceThreshold", &CopBase::ms_copSpawnDistanceThreshold);
    int32_t supportMax;
    if (ini.GetInt(kChase, "SingleRaceSupportMax", &supportMax)) {
        if (GameRules* rules = Rules()) rules->SetSingleRaceSupportMax(supportMax);
    }
    ini.GetInt(kChase, "SecondsImmunityBeforeFinish", &AICop::ms_secondsImmunityBeforeFinish);

    static const char* const kRoadblock = "roadblock";
    ini.GetInt(kRoadblock, "startPursuitLevel", &ms_startPursuitLevel);
    ini.GetInt(kRoadblock, "startPursuitStrategy", &ms_startPursuitStrategy);
    ReadBool(ini, kRoadblock, "freezeCops", &m_freezeCops);
    ini.GetFloat(kRoadblock, "spikestripSize", &Spikestrip::ms_sizeScale);
    ini.GetFloat(kRoadblock, "fudgeSpacing", &ms_fudgeSpacing);
    ReadTicks(ini, kRoadblock, "secondsMinBackupWait", &gSecondsMinBackupWait);
    ReadTicks(ini, kRoadblock, "secondsMaxBackupWait", &gSecondsMaxBackupWait);
    KeepRange("backup wait", gSecondsMinBackupWait, &gSecondsMaxBackupWait);

    static const char* const kHelicopter = "helicopter";
    ReadFloatTicks(ini, kHelicopter, "helicopterActivationDelay", &gHelicopterActivationDelay);
    ReadTicks(ini, kHelicopter, "helicopterMaxFlightTime", &gHelicopterMaxFlightTime);
    ini.GetFloat(kHelicopter, "helicopterBladeRotationIncrement", &HelicopterManager::ms_bladeRotationIncrement);
    ini.GetFloat(kHelicopter, "helicopterProjectileDropHeight", &HelicopterManager::ms_projectileDropHeight);
    float unused;
    ini.GetFloat(kHelicopter, "helicopterProjectileDropBack", &unused);
    ReadFloatTicks(ini, kHelicopter, "helicopterProjectileDropFreqMin", &gHelicopterProjectileDropFreqMin);
    ReadFloatTicks(ini, kHelicopter, "helicopterProjectileDropFreqMax", &gHelicopterProjectileDropFreqMax);
    KeepRange("drop interval", gHelicopterProjectileDropFreqMin, &gHelicopterProjectileDropFreqMax);
    ReadFloatTicks(ini, kHelicopter, "helicopterPatternWaitMin", &gHelicopterPatternWaitMin);
    ReadFloatTicks(ini, kHelicopter, "helicopterPatternWaitMax", &gHelicopterPatternWaitMax);
    KeepRange("pattern wait", gHelicopterPatternWaitMin, &gHelicopterPatternWaitMax);
    ini.GetFloat(kHelicopter, "helicopterProjectileMass", &HelicopterManager::ms_projectileMass);
    ini.GetFloat(kHelicopter, "helicopterProjectileElasticity", &HelicopterManager::ms_projectileElasticity);
    ReadFloatTicks(ini, kHelicopter, "helicopterProjectileLifetime", &gHelicopterProjectileLifetime);

    static const char* const kStun = "cop stun";
    ReadTicks(ini, kStun, "minAICopStunPeriod", &AICop::ms_minAICopStunPeriod);
    if (AICop::ms_minAICopStunPeriod == 0) AICop::ms_minAICopStunPeriod = 1;
    ReadTicks(ini, kStun, "maxAICopStunPeriod", &gMaxAICopStunPeriod);
    ReadBool(ini, kStun, "copCanBeStunned", &AICop::ms_copCanBeStunned);
    ReadBool(ini, kStun, "copCanBeStunnedByBoomObject", &ms_copCanBeStunnedByBoomObject);
    ini.GetFloat(kStun, "copStunThreshold", &ms_copStunThreshold);
    ReadBool(ini, kStun, "copCanBeStunnedByAITraffic", &ms_copCanBeStunnedByAITraffic);
    ReadBool(ini, kStun, "copCanBeStunnedByAIRacers", &ms_copCanBeStunnedByAIRacers);
    ini.GetFloat(kStun, "copStunRadius", &ms_copStunRadius);
}

// ---- cops -------------------------------------------------------------------------------------

bool CopDispatcher::addCop(CopBase* cop) {
    if (m_numCops >= kMaxPatrolCops) return false;
    if (cop) cop->setCopNumber(m_numCops);
    m_cops[m_numCops++] = cop;
    return true;
}

bool CopDispatcher::addRoadblockCop(CopBase* cop) {
    if (m_numRoadblockCops >= kMaxRoadblockCops) return false;
    if (cop) {
        cop->setRoadblockCop(true);
        cop->setCopNumber(100000 + m_numRoadblockCops);
    }
    m_roadblockCops[m_numRoadblockCops++] = cop;
    return true;
}

void CopDispatcher::levelReset() {
    resetChases();
    m_spawnLocations.resetAll();
    m_lastJoin = JoinRequest{};
    m_reassignRequests = 0;
}

void CopDispatcher::resetChases() {
    for (Chase& chase : m_chases) chase.reset();
    m_roadblockChase = nullptr;
    m_AIRacerIsInChase = false;
}

// ---- opening a chase --------------------------------------------------------------------------

int CopDispatcher::startPursuitLevel(const Entity* perp, int chasesBefore, int difficulty) {
    if (!perp || const_cast<Entity*>(perp)->asPlayer() == nullptr) return 1;
    static const int kLevels[3][5] = {{1, 1, 2, 2, 3}, {2, 2, 3, 3, 4}, {3, 4, 4, 5, 5}};
    const uint32_t c = ms_startPursuitLevel != -1 ? uint32_t(ms_startPursuitLevel - 1) : uint32_t(chasesBefore);
    const int d = difficulty < 0 ? 0 : difficulty > 2 ? 2 : difficulty;
    return kLevels[d][c >= 4 ? 4 : c];
}

Chase* CopDispatcher::joinChase(CopBase* cop, Entity* perp, int byCollision) {
    m_lastJoin.cop = cop;
    m_lastJoin.perp = perp;
    m_lastJoin.byCollision = byCollision;
    ++m_lastJoin.count;
    CarBase* perpCar = perp ? perp->asCarBase() : nullptr;
    if (!perpCar || !cop) return nullptr;
    if (CarBase::HasFinished(perpCar)) {
        AIPrintf("AI::CopDispatcher::joinChase(): perp %d (%s) has finished the race, and cannot be chased.\n",
                 perp->getId(), perpCar->getName());
        return nullptr;
    }
    const bool aiRacer = perp->getType() == kRacer;
    if (aiRacer && m_AIRacerIsInChase) {
        AIPrintf("CopDispatcher::joinChase(): cop requested to join chase with an AIRacer, but they are not "
                 "currently chaseable.\n");
        return nullptr;
    }
    Chase* chase = nullptr;
    for (Chase& c : m_chases)
        if (!c.isActive()) {
            chase = &c;
            break;
        }
    if (!chase) {
        AIPrintf("CopDispatcher::joinChase(): no chases available for assignment...\n");
        return nullptr;
    }
    chase->GetBustMeter()->setSerial(m_chaseSerial++);
    if (aiRacer) m_AIRacerIsInChase = true;
    Chaser* chaser = perp->asChaser();
    const int before = chaser ? chaser->getJoins() : 0;
    const int d = Difficulty();
    const int level = startPursuitLevel(perp, before, d);
    AIPrintf("AI::CopDispatcher::joinChase(): skill level %d: chase %d -> pursuit level %d\n", d, before, level);
    chase->start(cop, perp, level);
    AICop* lead = cop->asAICop();
    if (lead) configurePursuitLevel(chase, lead);
    PursuitStrategy& s = chase->getStrategy();
    if (s.backups == 0 && s.roadblock == -1) chase->setSupportCalled(true);
    placeBackupCops(chase, 1, chase->getNumCops());
    return chase;
}

void CopDispatcher::configurePursuitLevel(Chase* chase, AICop* lead) {
    if (!chase || !lead) return;
    PursuitStrategy& s = chase->getStrategy();
    Entity* perp = chase->getPerp();
    if (ms_startPursuitLevel != -1 && ms_startPursuitStrategy != -1 && perp && perp->asPlayer()) {
        s.strategy = uint16_t(ms_startPursuitStrategy);
        AIPrintf("AI::CopDispatcher::joinChase(): startPursuitStrategy %d\n", ms_startPursuitStrategy);
    }
    const bool helicoptersOnly = ArgManager::IsSet(ARG_HELICOPTERSONLY) != 0;
    const uint32_t level = chase->getPursuitLevel();
    auto claimRoadblock = [&]() {
        s.roadblock = int32_t(Sim_Random() % 3u);
        setRoadblockChase(chase);
    };
    switch (level) {
        case 1:
        case 2: {
            s.strategy = uint16_t(Sim_Random() % 3u);
            const bool content = s.strategy != 2;
            lead->setPursuitTactic(content ? kTacticContentToPursue : kTacticBasic);
            AIPrintf(content ? "AI::CopDispatcher::pursuitLevel_1(): lead cop set to 'content to pursue'\n"
                             : "AI::CopDispatcher::pursuitLevel_1(): lead cop set to 'basic tactics'\n");
            if (level == 2) {
                s.backups = s.strategy == 1 ? 1 : 0;
                s.roadblock = -1;
                s.helicopter = false;
            }
            break;
        }
        case 3: {
            s.strategy = uint16_t(helicoptersOnly ? 2 : Sim_Random() % 4u);
            if (s.strategy == 1 && !canCallRoadblock(chase)) s.strategy = 2;
            lead->setPursuitTactic(kTacticBasic);
            s.helicopter = helicoptersOnly;
            switch (s.strategy) {
                case 0:
                    s.backups = 1;
                    AIPrintf("AI::ConfigPursuitLevel_3(): strategy 0 -> backups = 1\n");
                    break;
                case 1:
                    claimRoadblock();
                    AIPrintf("AI::ConfigPursuitLevel_3(): strategy 1 -> roadblock = %d\n", s.roadblock);
                    break;
                case 2:
                    s.helicopter = true;
                    AIPrintf("AI::ConfigPursuitLevel_3(): strategy 2 -> helicopters on.\n");
                    break;
                default:
                    addCopToChase(chase, kTacticBasic);
                    AIPrintf("AI::ConfigPursuitLevel_3(): strategy 3 -> additional cop\n");
                    break;
            }
            break;
        }
        case 4: {
            s.strategy = uint16_t(helicoptersOnly ? 3 : Sim_Random() % 4u);
            if (s.strategy == 2 && !canCallRoadblock(chase)) s.strategy = 3;
            lead->setPursuitTactic(kTacticBasic);
            AIPrintf("AI::CopDispatcher::pursuitLevel_4(): lead cop set to 'basic tactics'\n");
            addCopToChase(chase, kTacticBasic);
            switch (s.strategy) {
                case 0:
                    AIPrintf("AI::ConfigPursuitLevel_4(): strategy 0, no backups\n");
                    break;
                case 1:
                    AIPrintf("AI::ConfigPursuitLevel_4(): strategy 1, no backups\n");
                    break;
                case 2:
                    claimRoadblock();
                    AIPrintf("AI::ConfigPursuitLevel_4(): strategy 2 -> roadblock = %d\n", s.roadblock);
                    break;
                default:
                    s.helicopter = true;
                    break;
            }
            s.backups = 0;
            break;
        }
        case 5: {
            s.strategy = uint16_t(helicoptersOnly ? 0 : Sim_Random() % 2u);
            if (s.strategy == 1 && !canCallRoadblock(chase)) s.strategy = 0;
            lead->setPursuitTactic(kTacticBasic);
            AIPrintf("AI::CopDispatcher::pursuitLevel_4(): lead cop set to 'basic tactics'\n");
            addCopToChase(chase, kTacticBasic);
            if (s.strategy == 0) {
                s.helicopter = true;
                AIPrintf("AI::ConfigPursuitLevel_5(): strategy 0 -> helicopters on\n");
            } else {
                claimRoadblock();
                AIPrintf("AI::ConfigPursuitLevel_5(): strategy 1 -> roadblock = %d\n", s.roadblock);
            }
            s.backups = 0;
            break;
        }
        default:
            break;
    }
}

bool CopDispatcher::addCopToChase(Chase* chase, int tactic) {
    if (!chase) return false;
    for (int i = 0; i < m_numCops; ++i) {
        CopBase* cop = m_cops[i];
        if (!cop || cop->getChase() || !cop->asAICop()) continue;
        cop->asAICop()->setPursuitTactic(tactic);
        AIPrintf("AI::CopDispatcher::addCopToChase(): adding cop %d, pursuit tactic: %s\n", cop->getCopNumber(),
                 tactic == kTacticContentToPursue ? "content to pursue" : "basic tactics");
        chase->addCop(cop);
        return true;
    }
    AIPrintf("AI::CopDispatcher::addCopToChase(): ACHTUNG!!! request for additional cop failed\n");
    return false;
}

bool CopDispatcher::placeBackupCops(Chase* chase, int first, int end) {
    (void)chase;
    CallTrace_Note("AI::CopDispatcher::placeBackupCops", end - first);
    return true;
}

bool CopDispatcher::canCallRoadblock(const Chase* chase) const {
    if (m_roadblockChase) return false;
    for (const Chase& other : m_chases)
        if (&other != chase && other.isActive() && other.getStrategy().roadblock != -1) return false;
    int free = 0;
    for (int i = 0; i < m_numRoadblockCops; ++i)
        if (m_roadblockCops[i] && !m_roadblockCops[i]->getChase()) ++free;
    return free >= 2;
}

// ---- speed traps ------------------------------------------------------------------------------

void CopDispatcher::switchOff(CopBase* cop) {
    cop->setEnabled(false);
    if (cop->asAICop()) cop->asAICop()->handleEvent(kCopEventDeactivate);
}

void CopDispatcher::requestReassignment(CopBase* cop) {
    ++m_reassignRequests;
    if (!cop) return;
    if (cop->isRoadblockCop()) {
        switchOff(cop);
        return;
    }
    reassign(cop);
}

bool CopDispatcher::reassign(CopBase* cop) {
    AICop* aiCop = cop ? cop->asAICop() : nullptr;
    if (!aiCop) return false;
    if (aiCop->getState() != kCopStateInactivated && aiCop->isNearHuman()) {
        if (aiCop->getState() != kCopStatePursuit) return false;
        aiCop->handleEvent(kCopEventSpeedTrap);
        return true;
    }
    if (aiCop->getState() == kCopStateSpeedTrap) m_spawnLocations.releaseLocation(cop);
    switchOff(cop);
    aiCop->clearTarget();
    CopLocation* location = m_spawnLocations.allocateLocation(cop);
    if (!location) return false;
    cop->setCopNumber(m_reassignSerial++);
    AIPrintf("CopDispatcher::reassign(): assigned cop %d to location %d\n", cop->getCopNumber(),
             location->getIndex());
    aiCop->assignTarget(location->getInitialTarget());
    cop->setEnabled(true);
    aiCop->handleEvent(kCopEventSpeedTrap);
    return true;
}

}  // namespace AI
