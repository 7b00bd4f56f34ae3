// The game with the player driving a cop car: when the race's track is chosen, before the
// level makes its cars, the first car slot (the player's) is made a cop's, so the AI system
// gives the player's car a player cop. The rest of the race is the command line's.
// Takes the game's command line.
#include <cstring>

#include "source/sim/race/gamerules.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/system_init/systemmanager.h"
#include "tools/racedemo/demogame.h"

namespace {

bool gMade = false;

void Watch(const char* name, int) {
    if (gMade || std::strcmp(name, "TrackManager::SetCurrentTrack") != 0) return;
    GameRules* rules = gameRules();
    if (!rules) return;
    rules->GetCarSlot(0)->mCop = 1;
    gMade = true;
    DEBUGPRINTF("cop demo: the player drives a cop car\n");
}

}  // namespace

int main(int argc, char** argv) {
    DemoGame_Prepare(argv);
    CallTrace_SetHook(&Watch);
    return DemoGame_Run(argc, argv);
}
