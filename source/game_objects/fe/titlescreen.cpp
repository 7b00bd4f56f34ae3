#include "source/game_objects/fe/titlescreen.h"

#include "libs/plexa/include/gui/gdc.h"
#include "port/win/crt.h"
#include "source/game_objects/fe/fe.h"
#include "source/game_objects/fe/fedc.h"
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

// The title goes into both buffers of the display before the systems' after-start work, which
// can take a while; the frames draw over what is there rather than clearing it first.
void TitleScreen_FirstFrames(GUI* dialog) {
    GUI* root = dialog ? dialog->GetRoot() : nullptr;
    if (dialog) GUI_Update(dialog);
    FE* fe = frontEnd();
    FEDC* dc = fe ? fe->GetDrawContext() : nullptr;
    if (dc) dc->SetClear(false);
    if (root) {
        GUI_Render(root);
        GUI_Render(root);
    }
    SystemManager* systems = systemManager();
    if (systems && gVexlDev) systems->PostInitAll();
    if (dc) dc->SetClear(true);
}
