// The overlays of a finished race, in "system\GDialogs.gui": "<BANNER>" of class Banner with its
// "<PLACE>" text, and "<STATS>" of class NetStats with the track line "<RTRACK>", eight rows
// "<ROW0>".."<ROW7>" 35 pixels apart (each with "<BACKBAR>", "<NUMBOXBCK>", "<NUMBOXTXT>",
// "<SKILL>", "<NAMETXT>", "<CARICON>", "<RACETIME>" and "<DELTATIME>"), and the bottom line
// "<TITLEBOTTOM>" with the overall place "<POVERALL>".
#pragma once

#include <vector>

#include "tools/datakit/lib/guilayout.h"

namespace datakit {

std::vector<GuiObject> GuiRaceOverlays();

}  // namespace datakit
