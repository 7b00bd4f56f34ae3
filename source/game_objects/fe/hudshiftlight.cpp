#include "source/game_objects/fe/hudshiftlight.h"

namespace {
bool gShiftNow = false;
}  // namespace

bool HudShiftLight::IsShiftNow() { return gShiftNow; }
void HudShiftLight::SetShiftNow(bool on) { gShiftNow = on; }
