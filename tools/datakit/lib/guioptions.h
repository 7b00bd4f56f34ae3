// The options screen in the demo data: "Options" of class OptionsScreen with its page view, page
// selector, focus ticker and build line; the widgets of its settings pages (controls, audio,
// graphics, HUD, game options, dead zone and force feedback); and the controls page's dialogs
// in "system\GDialogs.gui": the capture box "TZ2ControlRemap", the dead-zone sliders
// "Deadzone" and the force-feedback strengths "FFB".
#pragma once

#include <vector>

#include "tools/datakit/lib/guilayout.h"

namespace datakit {

// Adds the options screen and gives the options pages already among the layouts their widgets.
void GuiOptionsLayouts(std::vector<GuiObject>* layouts);
std::vector<GuiObject> GuiOptionsDialogs();
}  // namespace datakit
