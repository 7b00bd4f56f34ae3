// The AI's start-up values: times in simulation ticks (60 a second). Where a key of
// "AIChaseDefs.ini" is named, the file replaces the value when the key is present.
#pragma once

#include <cstdint>

namespace AI {

extern int32_t gMaxAICarStunTicks;                // 3 s
extern int32_t gChaseStartDelayTicks;             // 3 s
extern int32_t gHelicopterActivationDelay;        // 7.5 s, "helicopterActivationDelay"
extern int32_t gEscapePressureMemoryTicks;        // 2 s
extern int32_t gBustNearMemoryTicks;              // 0.25 s
extern int32_t gMaxAICopStunPeriod;               // 5 s, "maxAICopStunPeriod"
extern int32_t gCopBoredomThreshold;              // 6 s, "copBoredomThreshold"
extern int32_t gSecondsMinBackupWait;             // 10 s, "secondsMinBackupWait"
extern int32_t gSecondsMaxBackupWait;             // 15 s, "secondsMaxBackupWait"
extern int32_t gInitialSpawnDelay;                // 30 s, "initialSpawnDelay"
extern int32_t gHelicopterMaxFlightTime;          // 60 s, "helicopterMaxFlightTime"
extern int32_t gHelicopterProjectileDropFreqMin;  // 3 s, "helicopterProjectileDropFreqMin"
extern int32_t gHelicopterProjectileDropFreqMax;  // 10 s, "helicopterProjectileDropFreqMax"
extern int32_t gHelicopterPatternWaitMin;         // 5 s, "helicopterPatternWaitMin"
extern int32_t gHelicopterPatternWaitMax;         // 5 s, "helicopterPatternWaitMax"
extern float gTailRotorOffset[3];                 // (-0.18492, 0.29108, 6.75143) x 0.83
extern int32_t gHelicopterProjectileLifetime;     // 10 s, "helicopterProjectileLifetime"
extern int32_t gCopSecondsBetweenTacticCalls;     // 5 s, "copSecondsBetweenTacticCalls"

}  // namespace AI
