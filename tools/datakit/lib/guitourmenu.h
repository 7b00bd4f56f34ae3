// The main menus' way to the replay screen in the demo data: a "<REPLAYS>" button (class
// CmnScreenNav) beside the options button that leads to "Replay" (class ReplayScreen). It comes
// after the exit button in the tab order, so the other buttons keep their places.
#pragma once

#include <vector>

#include "tools/datakit/lib/guilayout.h"

namespace datakit {

// Adds the button to every main menu among the interface file's layouts.
void GuiAddReplayButtons(std::vector<GuiObject>* all);

}  // namespace datakit
