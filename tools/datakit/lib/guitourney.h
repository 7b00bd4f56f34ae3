// The demo layouts of the tournament status screen, the race loading screen and the replay
// screen, all in "System\GInterface.gui".
#pragma once

#include <vector>

#include "tools/datakit/lib/guilayout.h"

namespace datakit {

// "TourneyStatus" (class TourneyStatus): the title "tx01b", "<RACE>", "<TRACK>", the ticker
// "<READER>", a six-column "<LIST>" and the buttons "Next" and "Back".
// "QuickRaceLoad" (class QuickRaceLoadingScreen): "<BACK>" and "<BAR>", the dots "<WHITEDOT>" and
// "<REDDOT>", a tip line and the four controller labels; the background panels
// "RaceLoadingBackground" and "RaceLoadingBackgroundF" (class GWidget).
// "Replay" (class ReplayScreen): the pick list "<REPLAYS>", the buttons "<VIEW>" and "<DELETE>", and
// "<BACK>"; Esc goes back too.
std::vector<GuiObject> GuiTourneyLayouts();

}  // namespace datakit
