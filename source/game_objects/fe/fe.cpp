#include "source/game_objects/fe/fe.h"

#include <utility>

#include "port/win/win.h"
#include "source/game_objects/ui/hud.h"
#include "source/sim/render/pc/vexlinit.h"
#include "source/sim/simulation/simulation.h"
#include "vexl/rendercontext.h"

namespace {
std::function<int(FERun, int)> gScript;

// The drawing context's frame around the HUD view's paint; the first frame after a lost focus
// resumes the game.
void drawRaceFrame() {
    if (!gVexlDisp) return;
    gVexlDisp->BeginFrame();
    HudView_Paint();
    gVexlDisp->EndFrame();
    VexlInit_OnFocusRegained();
}
}  // namespace

void FE::SetScript(std::function<int(FERun, int)> script) { gScript = std::move(script); }

// Until the screens exist: the title and the menus start one race; its results quit.
int FE::RunTitle() { return gScript ? gScript(FE_RUN_TITLE, 0) : 0; }

int FE::Run(int state) {
    if (gScript) return gScript(FE_RUN_MENUS, state);
    return state == 0 ? 1 : 6;
}

// A short race of stand-in systems: frames at 60 a second until the clock has run its steps,
// or until something sets the quit result.
int FE::RunRace() {
    if (gScript) return gScript(FE_RUN_RACE, 0);
    const int32_t start = SimClock::Get().GetTicks();
    while (m_result == 0 && SimClock::Get().GetTicks() - start < kStandInRaceSteps) {
        Sleep(16);
        Sim_RunFrame();
        drawRaceFrame();
    }
    return m_result == 6 ? 6 : 19;
}
