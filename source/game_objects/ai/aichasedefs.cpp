// The police tuning file: the chase, roadblock, helicopter and cop-stun settings with their
// defaults.
#include <cstdio>
#include <cstdint>
#include <string>

#include "source/game_objects/ai/aichase.h"
#include "source/game_objects/ai/aicop.h"
#include "source/game_objects/ai/aicopdispatcher.h"
#include "source/game_objects/ai/aiglobals.h"
#include "source/game_objects/ai/aihelicoptermanager.h"
#include "source/game_objects/ai/aiperp.h"
#include "source/game_objects/ai/aispikestrip.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/sim/race/gamerules.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/file/fcache.h"
#include "source/utilities/file/iniload.h"
#include "source/utilities/system_init/systemmanager.h"

namespace AI {

namespace {

// Fills in the police tuning in two separate steps: ResetChaseDefs writes built-in defaults, and
// LoadChaseDefs lays the values from AIChaseDefs.ini over whatever is held at that moment. Loading
// does not reset first, so a caller who wants defaults beneath the file's values must call
// ResetChaseDefs before it. The results go into globals and static members shared by the
// dispatcher, cops, chases, perps, spike strips and helicopters. Small helpers turn most times
// from seconds into ticks on the way in, and three minimum/maximum pairs are put in order once
// both ends are read.
constexpr int32_t kTicksPerSecond = CopDispatcher::kTicksPerSecond;

// Whole seconds to ticks, kept within 32 bits.
int32_t SecondsToTicks(int32_t seconds) {
    // Widened before multiplying: a 32-bit product could overflow, which is undefined for signed
    // integers, and the limits below would come too late.
    const int64_t ticks = int64_t(seconds) * kTicksPerSecond;
    if (ticks > INT32_MAX) return INT32_MAX;
    if (ticks < INT32_MIN) return INT32_MIN;
    return int32_t(ticks);
}

// Seconds to ticks, the fraction dropped.
int32_t SecondsToTicks(float seconds) {
    const float ticks = seconds * float(kTicksPerSecond);
    // This test must come first. NaN makes both range comparisons below false, so it would
    // otherwise reach the cast, where converting it to an integer is undefined.
    if (!(ticks == ticks)) return 0;  // not a number
    // 2147483520 is the largest float below 2^31, since floats of that size are 128 apart. Testing
    // against INT32_MAX itself would round it up to 2147483648.
    if (ticks >= 2147483520.0f) return INT32_MAX;
    if (ticks <= -2147483648.0f) return INT32_MIN;
    return int32_t(ticks);
}

// Writes through ticks only when GetInt reports a value; otherwise the setting keeps what it held.
// The int32_t variable also picks the integer overload of SecondsToTicks, so no rounding through
// float takes place.
void ReadTicks(const IniLoadFile& ini, const char* section, const char* key, int32_t* ticks) {
    int32_t seconds;
    if (ini.GetInt(section, key, &seconds)) *ticks = SecondsToTicks(seconds);
}

// The same contract as ReadTicks, for settings where the file may give part of a second; a
// fraction of a tick is dropped.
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
    // Both ends must have been read before this runs. If the file sets only secondsMinBackupWait
    // to 20, the maximum still holds its default of 15 seconds and is raised to 20 here. Equal
    // ends are left alone, as they still give one value to draw.
    if (*max >= min) return;
    AIPrintf("AI::CopDispatcher::LoadChaseDefs(): %s maximum %d below its minimum %d, raised to it\n", name, *max,
             min);
    *max = min;
}

// The game rules without asserting: the tuning file is also read with no systems running.
GameRules* Rules() {
    // Null when there is no system manager; callers have to check the result.
    SystemManager* manager = systemManager();
    return manager ? manager->GetGameRules() : nullptr;
}

}  // namespace

// Difficulty 0 stands in when there are no rules, so a load without a running game reads the
// "easy" keys.
int CopDispatcher::RulesDifficulty() {
    GameRules* rules = Rules();
    return rules ? rules->GetDifficulty() : 0;
}

void CopDispatcher::ResetChaseDefs() {
    // The defaults given as a count times kTicksPerSecond are whole seconds held as ticks, the
    // same form ReadTicks and ReadFloatTicks store.
    gCopSecondsBetweenTacticCalls = 5 * kTicksPerSecond;
    CopBase::ms_copMeterThreshold = 50;
    AIPerp::ms_perpEvadeRoadblock = 0.5f;
    ms_perpMinChaseSpeed = 30.0f;
    gInitialSpawnDelay = 30 * kTicksPerSecond;
    // Indexed by pursuit level. These stay in the file's own unit and are not multiplied into
    // ticks, because LoadChaseDefs stores the durations as read.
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
    // m_freezeCops belongs to the dispatcher object, unlike the static settings around it, so this
    // function goes through instance() while LoadChaseDefs writes its own member.
    instance()->m_freezeCops = false;
    Spikestrip::ms_sizeScale = 1.0f;
    ms_fudgeSpacing = 0.2f;
    gSecondsMinBackupWait = 10 * kTicksPerSecond;
    gSecondsMaxBackupWait = 15 * kTicksPerSecond;
    // Already a tick count, although the file's helicopterActivationDelay is in seconds and gets
    // converted on loading.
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
    // One tick, not one second: the shortest stun that is not zero.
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
    // Without the file nothing is changed, so the values already in place stay in force.
    if (!FCache_FileExists(path.c_str())) return;
    IniLoadFile ini(path.c_str());

    static const char* const kChase = "chase";
    ReadFloatTicks(ini, kChase, "copSecondsBetweenTacticCalls", &gCopSecondsBetweenTacticCalls);
    static const char* const kMeterKeys[3] = {"easyCopMeterThreshold", "mediumCopMeterThreshold",
                                              "hardCopMeterThreshold"};
    static const char* const kEvadeKeys[3] = {"easyPerpEvadeRoadblock", "mediumPerpEvadeRoadblock",
                                              "hardPerpEvadeRoadblock"};
    // The difficulty picks one key from each table at load time. Keys for the other two levels are
    // not read, so a later change of difficulty takes effect here only through another load.
    const int d = RulesDifficulty();
    SSASSERT(d >= 0 && d <= 2, "Invalid difficulty in gameRules");
    // The assertion reports a bad difficulty, but this test is what keeps d from indexing outside
    // the three-entry tables. Both settings are then left as they were.
    if (d >= 0 && d <= 2) {
        ini.GetInt(kChase, kMeterKeys[d], &CopBase::ms_copMeterThreshold);
        float percent;
        // The file holds a percentage and the game a fraction: 50 becomes 0.5, which equals the
        // default.
        if (ini.GetFloat(kChase, kEvadeKeys[d], &percent)) AIPerp::ms_perpEvadeRoadblock = percent * 0.01f;
    }
    ini.GetFloat(kChase, "perpMinChaseSpeed", &ms_perpMinChaseSpeed);
    ReadTicks(ini, kChase, "initialSpawnDelay", &gInitialSpawnDelay);
    int32_t ignored;
    ini.GetInt(kChase, "pursuitLevel_0_Duration", &ignored);  // levels 1 to 5 only
    // Starts at 1, so slot 0 keeps the 0 given by ResetChaseDefs.
    for (int level = 1; level <= 5; ++level) {
        char key[48];  // room for any int the level could be
        std::snprintf(key, sizeof key, "pursuitLevel_%d_Duration", level);
        ini.GetInt(kChase, key, &Chase::ms_pursuitDurations[level]);
    }
    float dist;
    // Zero counts as not set for these two distances: the earlier value stays. The test on dist
    // runs only after a successful read, so a value left from another key is not used.
    if (ini.GetFloat(kChase, "playerBustResetCopDist", &dist) && dist != 0.0f) ms_playerBustResetCopDist = dist;
    if (ini.GetFloat(kChase, "playerBustResetSpikeDist", &dist) && dist != 0.0f) ms_playerBustResetSpikeDist = dist;
    ReadBool(ini, kChase, "disablePerpPenalties", &ms_disablePerpPenalties);
    ReadTicks(ini, kChase, "copBoredomThreshold", &gCopBoredomThreshold);
    ini.GetFloat(kChase, "copSpawnDistanceThreshold", &CopBase::ms_copSpawnDistanceThreshold);
    int32_t supportMax;
    if (ini.GetInt(kChase, "SingleRaceSupportMax", &supportMax)) {
        // This limit lives in the game rules, not in a static, and ResetChaseDefs gives it no
        // default. With no rules present the value read is dropped.
        if (GameRules* rules = Rules()) rules->SetSingleRaceSupportMax(supportMax);
    }
    // Kept in seconds, because AICop::checkForSpeeder multiplies it by a car's speed to get a
    // distance.
    ini.GetInt(kChase, "SecondsImmunityBeforeFinish", &AICop::ms_secondsImmunityBeforeFinish);

    static const char* const kRoadblock = "roadblock";
    ini.GetInt(kRoadblock, "startPursuitLevel", &ms_startPursuitLevel);
    ini.GetInt(kRoadblock, "startPursuitStrategy", &ms_startPursuitStrategy);
    ReadBool(ini, kRoadblock, "freezeCops", &m_freezeCops);
    ini.GetFloat(kRoadblock, "spikestripSize", &Spikestrip::ms_sizeScale);
    ini.GetFloat(kRoadblock, "fudgeSpacing", &ms_fudgeSpacing);
    ReadTicks(ini, kRoadblock, "secondsMinBackupWait", &gSecondsMinBackupWait);
    ReadTicks(ini, kRoadblock, "secondsMaxBackupWait", &gSecondsMaxBackupWait);
    // Has to follow both reads. Checked between them, a new minimum would be compared with the old
    // maximum.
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
    // A file value of 0 becomes one tick, which keeps the "at least 1" rule stated with the field
    // for zero input.
    if (AICop::ms_minAICopStunPeriod == 0) AICop::ms_minAICopStunPeriod = 1;
    ReadTicks(ini, kStun, "maxAICopStunPeriod", &gMaxAICopStunPeriod);
    ReadBool(ini, kStun, "copCanBeStunned", &AICop::ms_copCanBeStunned);
    ReadBool(ini, kStun, "copCanBeStunnedByBoomObject", &ms_copCanBeStunnedByBoomObject);
    ini.GetFloat(kStun, "copStunThreshold", &ms_copStunThreshold);
    ReadBool(ini, kStun, "copCanBeStunnedByAITraffic", &ms_copCanBeStunnedByAITraffic);
    ReadBool(ini, kStun, "copCanBeStunnedByAIRacers", &ms_copCanBeStunnedByAIRacers);
    ini.GetFloat(kStun, "copStunRadius", &ms_copStunRadius);
}

}  // namespace AI
