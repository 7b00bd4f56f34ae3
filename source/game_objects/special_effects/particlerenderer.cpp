#include "source/game_objects/special_effects/particlerenderer.h"

#include "vexl/geoprimstate.h"

void SetAlphaTestNonZero(Vexl::GeoPrimState* state) {
    state->SetAlphaTestEnable(true);
    state->SetAlphaTestMethod(Vexl::ATM_GREATER);
    state->SetAlphaCompareValue(0);
}
