/*
 * Runs the options screen: it shows a loading box on leaving if the language changed, passes keys
 * to the credits and refills the focus line's ticker. The language is noted at construction and
 * compared in OnExit. The free functions at the end find the credits page from a neighbouring
 * object and change its scrolling speed while an arrow key is used.
 */
#include "source/game_objects/fe/optionsscreen.h"

#include "source/game_objects/fe/msgbox.h"
#include "source/game_objects/fe/mticker.h"
#include "source/game_objects/fe/pageviews.h"
#include "source/game_objects/fe/tz2credits.h"
#include "source/sim/race/gamerules.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/utilities/text/textids.h"

using namespace TextIds;

namespace {

enum { kKeyUp = 200, kKeyDown = 208 };

int32_t CurrentLanguage(int32_t otherwise) {
    GameRules* rules = gameRules();
    return rules ? rules->GetData(kLanguage) : otherwise;
}

// The box draws its text once and ends itself, so the front end carries on.
void DrawOnceAndEnd(GUI* box) {
    GUI_Update(box);
    box->Exit(2, box->GetHandle());
}

void ShowLoadingFrame() {
    MsgBox box(GUIStr(kTxtLoading), GUIStr(""), 0);
    box.DoModal(DrawOnceAndEnd);
}

// Shared by all options screens; SetLoadingBox replaces it, and passing null brings the default
// back.
OptionsScreen::LoadingBox gLoadingBox = ShowLoadingFrame;

TZ2Credits* CreditsBeside(GUI* object) {
    GUI* view = object ? object->FindSibling(GUIStr("<VIEW>")) : nullptr;
    GUI* page = view ? view->FindChild("Credits") : nullptr;
    GUI* credits = page ? page->FindChild("<credits>") : nullptr;
    // The class is checked before the static_cast, because the lookup by name yields only a plain
    // GUI pointer.
    return static_cast<TZ2Credits*>(GUI_DynamicCast(&TZ2Credits::ClassName, credits));
}

}  // namespace

OptionsScreen::OptionsScreen(GUI* parent) : GInterface(parent), mLanguage(CurrentLanguage(0)) {}

void OptionsScreen::SetLoadingBox(LoadingBox box) { gLoadingBox = box ? box : ShowLoadingFrame; }

void OptionsScreen::OnBegin() {
    if (GUI* build = FindChild("<build>")) build->Show(true);
    GInterface::OnBegin();
}

bool OptionsScreen::OnExit(uint32_t code, GUI* requester) {
    // Without game rules the noted language comes back as its own fallback, so it counts as
    // unchanged and no box appears.
    const int32_t language = CurrentLanguage(mLanguage);
    if (language != mLanguage) {
        // Noted before the box is shown, so a further exit request with the same language does not
        // show it again.
        mLanguage = language;
        gLoadingBox();
    }
    return GUI::OnExit(code, requester);
}

int OptionsScreen::EventProc(int id, int p1, int p2) {
    if (id == GEVENT_KEYDOWN) {
        GUI* view = GUI_DynamicCast(&TZ2OptionsView::ClassName, FindChild("<VIEW>"));
        // The credits get the key in addition to the screen, whose base class still handles it
        // below.
        if (GUI* credits = view ? view->FindChild("credits") : nullptr) credits->SendEvent(id, p1, p2);
    }
    return GInterface::EventProc(id, p1, p2);
}

uint32_t OptionsScreen::UpdateDisplayData(GUI* object, int, int, int) {
    GUI* found = object ? object->FindObject(OptionsScreen::ClassName(), "", 0) : nullptr;
    if (!GUI_DynamicCast(&OptionsScreen::ClassName, found)) return 0;
    auto* ticker = static_cast<MTicker*>(GUI_DynamicCast(&MTicker::ClassName, found->FindChild("<FOCUS_STATE>")));
    if (ticker) ticker->RepeatText(OptionsScreen::kTickerRepeats);
    return 0;
}

uint32_t Options_ScrollCredits(GUI* object, int, int key, int) {
    TZ2Credits* credits = CreditsBeside(object);
    if (!credits) return 0;
    if (key == kKeyDown) credits->FastForward();
    if (key == kKeyUp) credits->Reverse();
    return 0;
}

// Undoes Options_ScrollCredits for the same two keys; other keys leave the speed as it is.
uint32_t Options_RestoreScrollCredits(GUI* object, int, int key, int) {
    TZ2Credits* credits = CreditsBeside(object);
    if (credits && (key == kKeyDown || key == kKeyUp)) credits->NormalSpeed();
    return 0;
}
