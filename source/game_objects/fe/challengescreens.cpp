/*
 * Supplies the shared ticker line of the options and single challenge screens, their refresh
 * callbacks, and the challenge screen's start and exit checks. The callbacks take some GUI object,
 * look up the screen by class from there and do nothing when it is not found. Both screens send
 * their focus text through SetLine, which differs between them in the repeat count alone.
 */
#include "source/game_objects/fe/optionsscreen.h"
#include "source/game_objects/fe/singlechallengescreen.h"

#include "source/game_objects/fe/mticker.h"
#include "source/game_objects/fe/pageviews.h"
#include "source/sim/race/gamerules.h"
#include "source/utilities/system_init/systemmanager.h"

namespace {
// A new focus text restarts the ticker with it: set alone, the ticker went on showing the
// messages of the first text (the options' every page said "Audio").
void SetLine(GUI* screen, int textId, int repeats) {
    // A layout without this child shows no focus text. A child that is not an MTicker still gets
    // the text, without the repeat.
    GUI* line = screen->FindChild("<FOCUS_STATE>");
    if (!line) return;
    line->SetText(GUIStr(textId));
    if (auto* ticker = static_cast<MTicker*>(GUI_DynamicCast(&MTicker::ClassName, line))) ticker->RepeatText(repeats);
}
}  // namespace

void OptionsScreen::SetFocusText(int textId) { SetLine(this, textId, OptionsScreen::kTickerRepeats); }

// The screen is found from whichever object the caller passes. A null object or a failed search
// ends in a null cast, so Refresh is skipped; the result is 0 either way.
uint32_t OptionsScreen_Refresh(GUI* object, int, int, int) {
    GUI* found = object ? object->FindObject(OptionsScreen::ClassName(), "", 0) : nullptr;
    if (auto* screen = static_cast<OptionsScreen*>(GUI_DynamicCast(&OptionsScreen::ClassName, found))) screen->Refresh();
    return 0;
}

void SingleChallengeScreen::SetFocusState(int textId) { SetLine(this, textId, SingleChallengeScreen::kTickerRepeats); }

uint32_t SingleChallengeScreen_Refresh(GUI* object, int, int, int) {
    GUI* found = object ? object->FindObject(SingleChallengeScreen::ClassName(), "", 0) : nullptr;
    if (auto* screen = static_cast<SingleChallengeScreen*>(GUI_DynamicCast(&SingleChallengeScreen::ClassName, found)))
        screen->Refresh();
    return 0;
}

void SingleChallengeScreen::OnBegin() {
    GInterface::OnBegin();
    mRaceType = FindChild("<RACETYPE>");
    // The mode is set on entry, so whatever the screen does later already runs under single
    // challenge rules.
    if (GameRules* rules = gameRules()) rules->SetData(kGameMode, kSingleChallenge);
}

// Returning false keeps the screen open. A requester that is not a GInterface is refused outright;
// code 4 from a challenge screen is refused while its view says it cannot start. With no view
// found, the decision falls to the base class like the other codes.
bool SingleChallengeScreen::OnExit(uint32_t code, GUI* requester) {
    if (!GUI_DynamicCast(&GInterface::ClassName, requester)) return false;
    if (code == 4 && requester->IsKindOf(SingleChallengeScreen::ClassName())) {
        auto* view = static_cast<TZ2SingleChallengeView*>(
            GUI_DynamicCast(&TZ2SingleChallengeView::ClassName, requester->FindChild("<VIEW>")));
        if (view && !view->CanStart()) return false;
    }
    return GInterface::OnExit(code, requester);
}

uint32_t SingleChallengeScreen::UpdateDisplayData(GUI* object, int, int, int) {
    GUI* found = object ? object->FindObject(SingleChallengeScreen::ClassName(), "", 0) : nullptr;
    if (!GUI_DynamicCast(&SingleChallengeScreen::ClassName, found)) return 0;
    auto* ticker = static_cast<MTicker*>(GUI_DynamicCast(&MTicker::ClassName, found->FindChild("<FOCUS_STATE>")));
    // Restarts the ticker on the text it already has; the text itself is not changed here.
    if (ticker) ticker->RepeatText(SingleChallengeScreen::kTickerRepeats);
    return 0;
}
