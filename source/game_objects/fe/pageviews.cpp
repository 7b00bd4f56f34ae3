// Shows one page at a time under a view widget, chosen by a number in the game rules. Each view
// compares that number with its own in the idle pass; when they differ, the old page is destroyed,
// the new one is created from a table row and the parent screen is relabelled. The challenge view
// also keeps the toggles' selections in a table that outlives the pages, so it must save before
// the old page goes and load once the new one exists.
#define GUI_SOURCE "source\\game_objects\\fe\\pageviews"
#include "source/game_objects/fe/pageviews.h"

#include <cstring>
#include <utility>

#include "libs/plexa/include/gui/gnames.h"
#include "source/game_objects/fe/optionsscreen.h"
#include "source/game_objects/fe/singlechallengescreen.h"
#include "source/game_objects/fe/tournamentscreen.h"
#include "source/game_objects/fe/togglebutton.h"
#include "source/game_objects/fe/typespinctl.h"
#include "source/sim/race/gamerules.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/utilities/text/textids.h"

using namespace TextIds;

namespace {

// The instance and class names go to GUI_Create; the text id is what the parent screen shows for
// the page.
struct PageRow {
    const char* instance;
    const char* className;
    int textId;
};

// The row number is the value of kOptionsView, so the order is fixed: 6 must stay the credits
// page. A larger kPageCount without a new row would leave null names, which LabelScreen hands to
// strcmp.
const PageRow kOptionsPages[TZ2OptionsView::kPageCount] = {
    {"Controls", "ControllerScreen", kTxtCustomizeConfigPlayer1},
    {"Audio", "AudioScreen", kTxtAdjustAudio},
    {"Graphics", "GraphicsScreen", kTxtCustGraphics},
    {"HUD", "GWidget", kTxtAdjustHUD},
    {"GameOpts", "GWidget", kTxtAdjustOptions},
    {"DriverProfile", "DriverProfileScreen", kTxtCurrentDriverStats},
    {"Credits", "GWidget", kTxtKRVCredits},
    {"DeadZone", "GWidget", kTxtDeadZone},
    {"ForceFeedback", "GWidget", kTxtForceFeedback},
};

// Indexed by kSingleChallengeView, and in the same order as the rows of kInitialChoices and
// kKindTags.
const PageRow kChallengePages[TZ2SingleChallengeView::kKindCount] = {
    {"SingleRace", "SingleRaceScreen", kTxtSingleRaceDescr},
    {"LapKnockout", "LapKnockoutScreen", kTxtLapKnockoutDesc},
    {"Tournament", "TournamentScreen", kTxtTournamentDescr},
    {"QuotaChallenge", "QuotaChallengeScreen", kTxtQuotaDescr},
    {"FreeRun", "FreeRunScreen", kTxtFreeRunDescr},
};

typedef TZ2SingleChallengeView View;

// What each kind starts with; a row is written back whenever its page goes.
const int32_t kInitialChoices[View::kKindCount][View::kChoiceCount] = {
    {0, 1, 7, kRandomClass, kBeginner, 2, 0, 0, 0, 0},
    {0, 1, 7, kRandomClass, kBeginner, 2, 0, 0, 0, 0},
    {0, 1, 7, kRandomClass, kBeginner, 2, 0, 0, 0, 0},
    {0, 0, 7, kRandomClass, kBeginner, 2, 0, 0, 0, 0},
    {0, 0, 0, kRandomClass, kBeginner, 2, 0, 0, 0, 0},
};
// Shared by the views and kept when they are destroyed. It holds zeros until Choices or
// ResetChoices copies the initial rows in.
int32_t gChoices[View::kKindCount][View::kChoiceCount];
bool gChoicesSet = false;

// The kind whose choices are on screen, shared by every view.
int32_t gKindOnScreen = 0;

// Ties a toggle's tag to its column in the row of choices.
struct OptionTag {
    const char* tag;
    int column;
};
// Only the first count entries are filled; the others have null tags and must not be looked up.
struct KindTags {
    OptionTag tags[8];
    int count;
};
// Pages may name the same choice differently: two opponent tags share the column kOpponents, each
// in its own kind's row. Columns without a tag, such as kCops for the fourth kind, keep their
// initial value.
const KindTags kKindTags[View::kKindCount] = {
    {{{"<NUM_PLAYERS>", View::kPlayers},
      {"<COPS>", View::kCops},
      {"<NUM_OPPONENTS_SINGLE_RACE>", View::kOpponents},
      {"<OPPONENT_CARS_SINGLE_RACE>", View::kOppCars},
      {"<OPPONENT_SKILL>", View::kSkill},
      {"<TRAFFIC>", View::kTraffic}},
     6},
    {{{"<NUM_PLAYERS>", View::kPlayers},
      {"<COPS>", View::kCops},
      {"<NUM_OPPONENTS_LAP_KNOCKOUT>", View::kOpponents},
      {"<OPP_CLASS>", View::kOppCars},
      {"<OPPONENT_SKILL>", View::kSkill},
      {"<TRAFFIC>", View::kTraffic}},
     6},
    {{{"<TOURNAMENT_LOAD_NEW>", View::kLoadNew},
      {"<NUM_PLAYERS>", View::kPlayers},
      {"<COPS>", View::kCops},
      {"<NUM_OPPONENTS_TOURNAMENT>", View::kOpponents},
      {"<OPPONENT_CARS_TOURNAMENT>", View::kOppCars},
      {"<OPPONENT_SKILL>", View::kSkill},
      {"<TRAFFIC>", View::kTraffic},
      {"<NUM_RACES>", View::kRaces}},
     8},
    {{{"<NUM_PLAYERS>", View::kPlayers},
      {"<OPPONENT_SKILL>", View::kSkill},
      {"<TRAFFIC>", View::kTraffic},
      {"<TIME_LIMITS>", View::kTimeLimits}},
     4},
    {{{"<NUM_PLAYERS>", View::kPlayers}, {"<TRAFFIC>", View::kTraffic}}, 2},
};

// Without game rules the answer is 0, which selects the first page.
int ReadField(int field) {
    GameRules* rules = gameRules();
    return rules ? rules->GetData(field) : 0;
}

// Must be asked before the page is replaced, because the focused widget may be destroyed with it.
bool FocusInside(const GUI* view) {
    const uint32_t focus = GUI_GetFocus();
    return focus && view->IsDescendant(focus);
}

// Destroys the old page and builds the row's page under the view; the new page, or null.
GUI* ReplacePage(GUI* view, GUI* old, const PageRow& row) {
    // The old pointer is dead from here on, so callers store the result over it, even when it is
    // null.
    if (old) GUI_Destroy(old);
    GUI* page = GUI_Create(GUI_InterfaceFile, row.instance, row.className, view);
    DEBUGPRINTF("%s: page %s%s\n", view->GetClassName(), row.instance, page ? "" : " cannot be made");
    return page;
}

// Focus goes to the first child of the whole tree, not to the new page.
void RefocusTree(GUI* view) {
    if (GUI* root = view->GetRoot()) root->FocusFirstChild();
}

ToggleButton* ToggleOn(GUI* page, const char* tag) {
    GUI* child = page ? page->FindChild(tag) : nullptr;
    return static_cast<ToggleButton*>(GUI_DynamicCast(&ToggleButton::ClassName, child));
}


}  // namespace

// ---- the options view ----------------------------------------------------------------------

void TZ2OptionsView::Refresh() {
    const bool hadFocus = FocusInside(this);
    const int page = ReadField(kOptionsView);
    // The field is outside data as far as the table goes: an unknown page changes nothing.
    if (page < 0 || page >= kPageCount) return;
    // Noted before the page is built, so a page that cannot be made isn't tried again on each idle
    // pass.
    mPage = page;
    mPageObject = ReplacePage(this, mPageObject, kOptionsPages[page]);
    LabelScreen(page);
    if (hadFocus) RefocusTree(this);
}

void TZ2OptionsView::LabelScreen(int page) {
    GUI* parent = GetParent();
    // Under any other kind of parent the view shows its page and labels nothing.
    if (!parent || !parent->IsKindOf(OptionsScreen::ClassName())) return;
    auto* screen = static_cast<OptionsScreen*>(GUI_DynamicCast(&OptionsScreen::ClassName, parent));
    if (screen) screen->SetFocusText(kOptionsPages[page].textId);
    OptionsScreen_Refresh(this, 0, 0, 0);
    // The credits page scrolls by itself: the view leaves the tab order meanwhile.
    if (GUI* view = GUI_DynamicCast(&TZ2OptionsView::ClassName, parent->FindChild("<VIEW>")))
        view->EnableTab(page != kCreditsPage);
    // The two widgets appear only with the driver profile page, which is told by its class name
    // rather than its number.
    const bool profile = std::strcmp(kOptionsPages[page].className, "DriverProfileScreen") == 0;
    for (const char* name : {"<btna>", "<ta>"})
        if (GUI* child = parent->FindChild(name)) child->EnableAndShow(profile);
}

void TZ2OptionsView::OnBegin() {
    GWidget::OnBegin();
    Refresh();
}

void TZ2OptionsView::OnIdle(uint32_t ticks) {
    // Checked before the base class's pass, so that pass already runs with the new page.
    if (ReadField(kOptionsView) != mPage) Refresh();
    GWidget::OnIdle(ticks);
}

// ---- the single-challenge view -------------------------------------------------------------

int32_t* TZ2SingleChallengeView::Choices(int kind) {
    if (!gChoicesSet) ResetChoices();
    return kind >= 0 && kind < kKindCount ? gChoices[kind] : nullptr;
}

void TZ2SingleChallengeView::ResetChoices() {
    std::memcpy(gChoices, kInitialChoices, sizeof(gChoices));
    gChoicesSet = true;
    gKindOnScreen = 0;
}

void TZ2SingleChallengeView::Refresh() {
    const bool hadFocus = FocusInside(this);
    const int kind = ReadField(kSingleChallengeView);
    // The field is outside data as far as the table goes: an unknown kind changes nothing.
    if (kind < 0 || kind >= kKindCount) return;
    // From here mKind is the new kind while gKindOnScreen still names the old page's. Going from 0
    // to 3 therefore saves row 0, builds the fourth page and loads row 3.
    mKind = kind;
    if (mPageObject) SaveOptions(gKindOnScreen);
    mPageObject = ReplacePage(this, mPageObject, kChallengePages[kind]);
    // The new page is on screen now: a screen that ends before the next idle pass must save
    // this kind's choices, not those of the kind before.
    gKindOnScreen = kind;
    LoadOptions(kind);
    if (hadFocus) RefocusTree(this);
}

// A toggle the page doesn't have leaves its stored choice alone, and so does a page that could not
// be made.
void TZ2SingleChallengeView::SaveOptions(int kind) {
    int32_t* choices = Choices(kind);
    if (!choices) return;
    for (int i = 0; i < kKindTags[kind].count; ++i) {
        const OptionTag& tag = kKindTags[kind].tags[i];
        if (ToggleButton* toggle = ToggleOn(mPageObject, tag.tag)) choices[tag.column] = toggle->GetSelectedData();
    }
}

void TZ2SingleChallengeView::LoadOptions(int kind) {
    const int32_t* choices = Choices(kind);
    if (!choices) return;
    for (int i = 0; i < kKindTags[kind].count; ++i) {
        const OptionTag& tag = kKindTags[kind].tags[i];
        // -1 is no choice to restore: the toggle keeps the selection it was made with.
        if (choices[tag.column] == -1) continue;
        // A changed selection writes the toggle's own field, so the set-up follows the choice.
        if (ToggleButton* toggle = ToggleOn(mPageObject, tag.tag)) toggle->SelectData(choices[tag.column]);
    }
}

namespace {
// While empty, CanStart uses its own rule.
std::function<bool()> gStartCheck;
}  // namespace

void TZ2SingleChallengeView::SetStartCheck(std::function<bool()> check) { gStartCheck = std::move(check); }

// A check that was set replaces the tournament question entirely. Otherwise only a tournament page
// can refuse the start, through ConfirmNew.
bool TZ2SingleChallengeView::CanStart() {
    if (gStartCheck) return gStartCheck();
    auto* tournament = static_cast<TournamentScreen*>(GUI_DynamicCast(&TournamentScreen::ClassName, mPageObject));
    return !tournament || tournament->ConfirmNew();
}

void TZ2SingleChallengeView::LabelScreen() {
    GUI* parent = GetParent();
    if (!parent || !parent->IsKindOf(SingleChallengeScreen::ClassName()) || mKind < 0 || mKind >= kKindCount) return;
    if (auto* screen = static_cast<SingleChallengeScreen*>(GUI_DynamicCast(&SingleChallengeScreen::ClassName, parent)))
        screen->SetFocusState(kChallengePages[mKind].textId);
    SingleChallengeScreen_Refresh(this, 0, 0, 0);
}

void TZ2SingleChallengeView::OnBegin() {
    GWidget::OnBegin();
    if (IsDesignMode()) return;
    const int kind = ReadField(kSingleChallengeView);
    // Only the number is taken here; the page itself is built at GEVENT_INITIALUPDATE. The idle
    // pass would not build it, since the field and mKind already agree.
    if (kind >= 0 && kind < kKindCount) mKind = kind;
    LabelScreen();
}

int TZ2SingleChallengeView::EventProc(int id, int p1, int p2) {
    if (id == GEVENT_INITIALUPDATE && !IsDesignMode()) {
        Refresh();
        // Kinds such as the fourth have no toggle for the opponents' cars, and a toggle writes its
        // field only on a change. Writing the stored choice here makes the field right in both
        // cases.
        if (GameRules* rules = gameRules()) rules->SetData(kOppCarClass, Choices(mKind)[kOppCars]);
    }
    return GWidget::EventProc(id, p1, p2);
}

void TZ2SingleChallengeView::OnIdle(uint32_t ticks) {
    if (IsDesignMode()) return;
    // The variable is shared, so the view that is idling claims it again. mKind is still the old
    // kind at this point, which is the row Refresh must save to.
    gKindOnScreen = mKind;
    if (ReadField(kSingleChallengeView) != mKind) {
        Refresh();
        LabelScreen();
        // LabelScreen passed the view itself to the refresh; the type selector beside it gets a
        // refresh of its own.
        GUI* parent = GetParent();
        if (parent && parent->IsKindOf(SingleChallengeScreen::ClassName()))
            if (GUI* selector = GUI_DynamicCast(&TypeSpinCtl::ClassName, parent->FindChild("<OPTTAB>")))
                SingleChallengeScreen_Refresh(selector, 0, 0, 0);
    }
    GWidget::OnIdle(ticks);
}

void TZ2SingleChallengeView::OnEnd() {
    // Saved before the base class ends the widget, while the toggles can still be read.
    SaveOptions(gKindOnScreen);
    GWidget::OnEnd();
}
