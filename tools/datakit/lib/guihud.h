// The race HUD's layout in the demo data: "<HUD>" in the interface file holds a "HudView" with
// the ticker, its background, the laps and splits boxes, the leaderboard box with the standings'
// field and the entry widgets of eight cars, and one HUD text field of every other display type. The fields draw with the HUD fonts "Nhud Med" and "Nhud Lrg".
#pragma once

#include <vector>

#include "tools/datakit/lib/guilayout.h"
#include "tools/datakit/lib/guiresources.h"

namespace datakit {

// "<HUD>" with its view and fields, for "System\GInterface.gui".
std::vector<GuiObject> GuiHudLayouts();
// The race's overlays created by tag: the letter box gets its two black bars, and "<DEBUG_HUD>"
// (the developer readout) joins the interface file's sections.
void GuiAddHudOverlays(std::vector<GuiObject>* interfaceLayouts);
// "Nhud Med" on the 12-point face and "Nhud Lrg" on the 16-point face.
std::vector<GuiFontSpec> GuiHudFonts();

}  // namespace datakit
