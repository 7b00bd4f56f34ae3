#include "source/game_objects/fe/titlescreen.h"

#include "libs/plexa/include/gui/gdc.h"
#include "port/win/crt.h"
#include "source/game_objects/fe/fe.h"
#include "source/sim/render/pc/vexlinit.h"
#include "source/utilities/audio/audioclc.h"
#include "source/utilities/system_init/systemmanager.h"

namespace {
bool StartingUp() {
    FE* fe = frontEnd();
    return fe && fe->IsTitleMode();
}
}  // namespace

bool TitleScreen::OnSysKeyDown(int key, uint32_t modifiers) {
    if (!StartingUp() && (modifiers & GMOD_REPEAT) == 0 && GetElapsed() > kKeyDelay) {
        Exit(kLeft);
        AudioClc_PlayFESound(crt_rand() % 4, 127);
        return true;
    }
    return GDialog::OnKeyDown(key, modifiers);
}

bool TitleScreen::OnMouseDown(int button, uint32_t modifiers) {
    if (!StartingUp()) {
        Exit(kLeft);
        return true;
    }
    return GDialog::OnMouseDown(button, modifiers);
}

void TitleScreen_FirstFrames(GUI* dialog) {
    if (dialog) GUI_Render(dialog);
    SystemManager* systems = systemManager();
    if (systems && gVexlDev) systems->PostInitAll();
}
