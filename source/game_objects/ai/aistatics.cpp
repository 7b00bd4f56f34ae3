// The AI's objects and values that live for the whole run.
#include "source/game_objects/ai/aicopbase.h"
#include "source/game_objects/ai/aicopdispatcher.h"
#include "source/game_objects/ai/aiglobals.h"
#include "source/game_objects/ai/aihelicoptermanager.h"
#include "source/game_objects/ai/aiperp.h"
#include "source/game_objects/ai/aispikestrip.h"

namespace AI {

namespace {
constexpr int32_t Ticks(float seconds) { return int32_t(seconds * 60.0f); }
}  // namespace

int32_t gMaxAICarStunTicks = Ticks(3.0f);
int32_t gChaseStartDelayTicks = Ticks(3.0f);
int32_t gHelicopterActivationDelay = Ticks(7.5f);
int32_t gEscapePressureMemoryTicks = Ticks(2.0f);
int32_t gBustNearMemoryTicks = Ticks(0.25f);
int32_t gMaxAICopStunPeriod = Ticks(5.0f);
int32_t gCopBoredomThreshold = Ticks(6.0f);
// Despite the word in its name this holds ticks like its neighbours: 10 seconds are stored as 600,
// and the maximum below as 900. Code that uses them must not multiply by 60 again.
int32_t gSecondsMinBackupWait = Ticks(10.0f);
int32_t gSecondsMaxBackupWait = Ticks(15.0f);
int32_t gInitialSpawnDelay = Ticks(30.0f);
int32_t gHelicopterMaxFlightTime = Ticks(60.0f);
int32_t gHelicopterProjectileDropFreqMin = Ticks(3.0f);
int32_t gHelicopterProjectileDropFreqMax = Ticks(10.0f);
int32_t gHelicopterPatternWaitMin = Ticks(5.0f);
int32_t gHelicopterPatternWaitMax = Ticks(5.0f);
// The three components share the factor 0.83, so the offset comes to about (-0.153, 0.242, 5.604).
// Change the factor in all three together or the offset's direction shifts.
float gTailRotorOffset[3] = {-0.18492f * 0.83f, 0.29108f * 0.83f, 6.75143f * 0.83f};
int32_t gHelicopterProjectileLifetime = Ticks(10.0f);
int32_t gCopSecondsBetweenTacticCalls = Ticks(5.0f);

float AIPerp::ms_perpEvadeRoadblock = 0.5f;
float Spikestrip::ms_sizeScale = 1.0f;
float HelicopterManager::ms_bladeRotationIncrement = 3.8f;
float HelicopterManager::ms_projectileDropHeight = 25.0f;
float HelicopterManager::ms_projectileMass = 250.0f;
float HelicopterManager::ms_projectileElasticity = 1.5f;

// The dispatcher is built on the first call and the same object is returned from then on, so
// callers must not delete it.
CopDispatcher* CopDispatcher::instance() {
    static CopDispatcher dispatcher;
    return &dispatcher;
}

HelicopterManager* HelicopterManager::instance() {
    static HelicopterManager manager;
    return &manager;
}

}  // namespace AI
