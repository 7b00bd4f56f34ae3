// The car and track selection screens of the demo front end, in "System\GInterface.gui":
// "CarSelect" and the second player's "CarSelectP2" (class CarSelectScreen) with every widget
// the screen needs, and "TrackSelect" (class TrackSelectScreen) with its track spinner over
// the lists.ini section "<TRACKS>", the direction wheel, the laps toggle and the tournament's
// race list. No art: the lists and logos show no images, the buttons the library's grey boxes.
#pragma once

#include <vector>

#include "tools/datakit/lib/guilayout.h"

namespace datakit {

std::vector<GuiObject> GuiSelectionScreens();

}  // namespace datakit
