// The screens the main menu leads to in the demo data: the single challenge "SingleChallenge"
// (class SingleChallengeScreen) with its race-type spin "<RACETYPE>", page view "<VIEW>", ticker
// "<FOCUS_STATE>", "<RACE>" on to the track selection and "<BACK>"; Esc goes back.
#pragma once

#include <vector>

#include "tools/datakit/lib/guilayout.h"

namespace datakit {

// A type spin's parts: the chosen entry's text "<t0>" between the arrow buttons "<bL>" and "<bR>"
// (clicked, not tab stops: the keys step the spin itself).
void GuiAddSpinParts(GuiObject* spin, int width, int height);

// Appends the screens above to the interface file's layouts.
void GuiFlowLayouts(std::vector<GuiObject>* all);

}  // namespace datakit
