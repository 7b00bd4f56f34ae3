#include "source/game_objects/fe/optionsscreen.h"
#include "source/game_objects/fe/singlechallengescreen.h"

namespace {
void SetLine(GUI* screen, int textId) {
    if (GUI* line = screen->FindChild("<FOCUS_STATE>")) line->SetText(GUIStr(textId));
}
}  // namespace

void OptionsScreen::SetFocusText(int textId) { SetLine(this, textId); }

uint32_t OptionsScreen_Refresh(GUI* object, int, int, int) {
    GUI* found = object ? object->FindObject(OptionsScreen::ClassName(), "", 0) : nullptr;
    if (auto* screen = static_cast<OptionsScreen*>(GUI_DynamicCast(&OptionsScreen::ClassName, found))) screen->Refresh();
    return 0;
}

void SingleChallengeScreen::SetFocusState(int textId) { SetLine(this, textId); }

uint32_t SingleChallengeScreen_Refresh(GUI* object, int, int, int) {
    GUI* found = object ? object->FindObject(SingleChallengeScreen::ClassName(), "", 0) : nullptr;
    if (auto* screen = static_cast<SingleChallengeScreen*>(GUI_DynamicCast(&SingleChallengeScreen::ClassName, found)))
        screen->Refresh();
    return 0;
}
