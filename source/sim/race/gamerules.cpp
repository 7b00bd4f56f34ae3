#include "source/sim/race/gamerules.h"

namespace {
uint8_t gGhostRace = 0;
}

uint8_t GameRules_GetGlobalFlag() { return gGhostRace; }
void GameRules_SetGlobalFlag(uint8_t flag) { gGhostRace = flag; }
