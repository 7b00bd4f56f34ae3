// The game with an arrest played on the demo course: once the race has run two seconds, the
// first arrest locator's sequence starts as the cop dispatcher starts it (inside a simulation
// step), and while it plays every presented frame goes to the folder TZ2_ARREST_FRAMES. The log
// tells where the sequence camera stood and how many frames drew the figures through it.
// Takes the game's command line.
#include <cstdlib>
#include <cstring>

#include "source/game_objects/cameras/sscameradirector.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/animation/charactersystem.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/system_init/systemmanager.h"
#include "tools/racedemo/demogame.h"

namespace {

const int32_t kArrestStep = 120;
const int kSequenceFigures = 4;  // the policeman, the two cars and the camera
bool gStarted = false;
bool gPlaying = false;
int gFrames = 0;           // views drawn while the sequence played
int gActorCameraFrames = 0;  // of them, through the actor camera
int gFigureFrames = 0;     // of them, drawing the figures

void DumpFrames(bool on) {
    const char* dir = std::getenv("TZ2_ARREST_FRAMES");
    if (!dir || !*dir) return;
    if (on)
        setenv("TZ2_FRAME_DUMP", dir, 1);
    else
        unsetenv("TZ2_FRAME_DUMP");
}

void SequenceEnded(int32_t argument) {
    gPlaying = false;
    DumpFrames(false);
    DEBUGPRINTF("arrest demo: the sequence of locator %d ended at step %d after %d views, %d through the actor "
                "camera, %d drawing the figures\n",
                int(argument), int(SimClock::Get().GetTicks()), gFrames, gActorCameraFrames, gFigureFrames);
}

void Start() {
    CharacterSystem* characters = characterSystem();
    if (!characters || characters->IsSequencePlaying()) return;
    gStarted = true;
    gPlaying = true;
    DumpFrames(true);
    characters->PlayArrestSequence(0, &SequenceEnded, 0);
    const float* t = characters->GetCameraTransform();
    DEBUGPRINTF("arrest demo: the sequence of locator 0 started at step %d with %d actors; its camera at (%.1f, %.1f, "
                "%.1f) looking along (%.1f, %.1f, %.1f)\n",
                int(SimClock::Get().GetTicks()), characters->NumActors(), double(t[12]), double(t[13]), double(t[14]),
                double(t[2]), double(t[6]), double(t[10]));
}

void Watch(const char* name, int argument) {
    if (!gStarted) {
        // Inside the simulation step, before the actors are updated: where the dispatcher's
        // arrest would have started it.
        if (std::strcmp(name, "CharacterSystem::UpdateActors") == 0 && SimClock::Get().GetTicks() >= kArrestStep) Start();
        return;
    }
    if (!gPlaying) return;
    if (std::strcmp(name, "SSCameraDirector::ApplyToViewPort") == 0) {
        // The view's first pass (no clip offset).
        if (argument == 0 && gCameraDirectors[0]) {
            ++gFrames;
            if (gCameraDirectors[0]->GetActiveCameraID() == kCamActor) ++gActorCameraFrames;
        }
    } else if (std::strcmp(name, "CharacterSystem::DrawActors") == 0) {
        CharacterSystem* characters = characterSystem();
        if (characters && characters->NumActors() == kSequenceFigures) ++gFigureFrames;
    }
}

}  // namespace

int main(int argc, char** argv) {
    DemoGame_Prepare(argv);
    unsetenv("TZ2_FRAME_DUMP");
    CallTrace_SetHook(&Watch);
    return DemoGame_Run(argc, argv);
}
