// Runs the tournament set-up page, where the player starts a new tournament or continues the one
// in progress. The first update fills the new-or-continue toggle and applies its choice, and a
// later change of that toggle applies it again. Continuing copies the tournament's settings into
// the game rules and locks the other toggles; creating unlocks them. Nothing is committed until
// the page is left with the race exit code, when the set-up is written or the standings are
// opened.
#define GUI_SOURCE "source\\game_objects\\fe\\tournamentscreen"
#include "source/game_objects/fe/tournamentscreen.h"

#include "libs/plexa/include/gui/gnames.h"
#include "source/game_objects/fe/fe.h"
#include "source/game_objects/fe/screenbox.h"
#include "source/game_objects/fe/togglebutton.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/race/tournament.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/utilities/text/textids.h"

using namespace TextIds;

namespace {

enum { kTournamentRace = 2, kRaceExit = 4, kYes = 2, kAskStyle = 18 };

Tournament* EventTournament() {
    GameRules* rules = gameRules();
    return rules ? rules->GetEventTournament() : nullptr;
}

// A tournament that is complete does not count, even if it still reports that it is running, so it
// is not offered for continuing.
bool InProgress(const Tournament* t) { return t && t->IsRunning() && !t->IsComplete(); }

void Set(int field, int value) {
    if (GameRules* rules = gameRules()) rules->SetData(field, value);
}

void SetNotify(int field, int value) {
    if (GameRules* rules = gameRules()) rules->SetDataNotify(field, value);
}

}  // namespace

void TournamentScreen::OnBegin() {
    GWidget::OnBegin();
    mLoadNew = FetchToggle("<TOURNAMENT_LOAD_NEW>");
    mPlayerNum = FetchToggle("<NUM_PLAYERS>");
    mCopOnOff = FetchToggle("<COPS>");
    mOpponentNum = FetchToggle("<NUM_OPPONENTS_TOURNAMENT>");
    mOpponentClass = FetchToggle("<OPPONENT_CARS_TOURNAMENT>");
    mOpponentSkill = FetchToggle("<OPPONENT_SKILL>");
    mTrafficDensity = FetchToggle("<TRAFFIC>");
    mNumberOfRaces = FetchToggle("<NUM_RACES>");
    // The layout editor may show the page with toggles missing; in the game each of the eight is
    // asserted.
    if (IsDesignMode()) return;
    SSASSERT_EXPR(mLoadNew, "mLoadNew", "missing mLoadNew ToggleButton");
    SSASSERT_EXPR(mPlayerNum, "mPlayerNum", "missing mPlayerNum ToggleButton");
    SSASSERT_EXPR(mCopOnOff, "mCopOnOff", "missing mCopOnOff ToggleButton");
    SSASSERT_EXPR(mOpponentNum, "mOpponentNum", "missing mOpponentNum ToggleButton");
    SSASSERT_EXPR(mOpponentClass, "mOpponentClass", "missing mOpponentClass ToggleButton");
    SSASSERT_EXPR(mOpponentSkill, "mOpponentSkill", "missing mOpponentSkill ToggleButton");
    SSASSERT_EXPR(mTrafficDensity, "mTrafficDensity", "missing mTrafficDensity ToggleButton");
    SSASSERT_EXPR(mNumberOfRaces, "mNumberOfRaces", "missing mNumberOfRaces ToggleButton");
}

int TournamentScreen::EventProc(int id, int p1, int p2) {
    if (id == GEVENT_INITIALUPDATE && !IsDesignMode()) FillLoadNew();
    return GWidget::EventProc(id, p1, p2);
}

// The page writes on its own exit, so the common part's writing on every exit is left out.
void TournamentScreen::OnNotify(GUI* child, int id, int p1, int p2) {
    const bool choice = id == LEVENT_SELCHANGED || id == CEVENT_ITEMSELECTED;
    // The choice is applied before the base class hears of the change, so the settings toggles are
    // already up to date by then.
    if (choice && child && child == mLoadNew && !IsDesignMode()) ApplyChoice(mLoadNew->GetSelectedData());
    GWidget::OnNotify(child, id, p1, p2);
}

void TournamentScreen::FillLoadNew() {
    if (!mLoadNew) return;
    // Emptied first, so filling the list again does not double its rows.
    mLoadNew->ResetContent();
    mLoadNew->AddItem(GListItem(GUIStr(int(kTxtCreateNew)), kCreateNew));
    if (InProgress(EventTournament())) {
        mLoadNew->AddItem(GListItem(GUIStr(int(kTxtContinue)), kContinue));
        mLoadNew->SelectData(kContinue);
        // Applied directly as well, because SelectData announces a selection only when it changes.
        ApplyChoice(kContinue);
        return;
    }
    // With nothing to continue the list has one row, so there is no choice to offer.
    mLoadNew->Enable(false);
    mLoadNew->SelectData(kCreateNew);
    ApplyChoice(kCreateNew);
    // Sets three fields to the values they already have, purely for the notification.
    if (GameRules* rules = gameRules())
        for (int field : {kNumPlayers, kNumOpps, kCops}) rules->SetDataNotify(field, rules->GetData(field));
}

void TournamentScreen::ApplyChoice(int value) {
    switch (value) {
    case kCreateNew:
        EnableSettings(true);
        RefreshSettings();
        break;
    case kContinue:
        // The order matters: the rules take the tournament's values first, then the toggles are
        // refreshed from the rules, and last they are locked. Refreshing first would show the
        // values from before.
        LoadTournamentSettings();
        RefreshSettings();
        EnableSettings(false);
        break;
    default: SSASSERT_EXPR(false, "0", "invalid value"); break;
    }
}

void TournamentScreen::LoadTournamentSettings() {
    const Tournament* t = EventTournament();
    // Without a tournament the fields keep their values.
    if (!t) return;
    SetNotify(kNumPlayers, t->GetNumHumans());
    SetNotify(kNumOpps, t->GetNumAI());
    SetNotify(kOppCarClass, t->GetOppCarClass());
    SetNotify(kCops, t->HasCops() ? 1 : 0);
    SetNotify(kOppSkill, t->GetOppSkill());
    SetNotify(kTraffic, t->GetTraffic());
    SetNotify(kNumRaces, t->GetNumRaces());
}

void TournamentScreen::EnableSettings(bool on) {
    for (ToggleButton* toggle : {mPlayerNum, mCopOnOff, mOpponentNum, mOpponentClass, mOpponentSkill, mTrafficDensity,
                                 mNumberOfRaces})
        if (toggle) toggle->Enable(on);
}

// Each toggle shows its field's value again.
void TournamentScreen::RefreshSettings() {
    GameRules* rules = gameRules();
    if (!rules) return;
    for (ToggleButton* toggle : {mPlayerNum, mCopOnOff, mOpponentNum, mOpponentClass, mOpponentSkill, mTrafficDensity,
                                 mNumberOfRaces})
        if (toggle && toggle->GetDataEnum() > 0) toggle->SelectData(rules->GetData(toggle->GetDataEnum()));
}

bool TournamentScreen::IsNew() const { return ValueOf(mLoadNew, kCreateNew) == kCreateNew; }

// Asks only when a new tournament would replace a running one; in other cases it agrees at once.
// Any answer but yes refuses.
bool TournamentScreen::ConfirmNew() {
    const Tournament* t = EventTournament();
    if (!t || !t->IsRunning() || !IsNew()) return true;
    return ScreenBox_Show(GUIStr(int(kTxtCreatTourWarn)), GUIStr(int(kTxtAreYouSur)), kAskStyle) == kYes;
}

bool TournamentScreen::OnExit(uint32_t code, GUI* requester) {
    GUI* root = GetRoot();
    // Any other way out, such as going back, is allowed without writing anything. The exit code is
    // read from the root, not from the parameter.
    if (IsDesignMode() || !root || root->GetExitCode() != kRaceExit) return true;
    WriteSetup();
    return GWidget::OnExit(code, requester);
}

void TournamentScreen::WriteSetup() {
    GameRules* rules = gameRules();
    if (!rules) return;
    // The race type and the cleared tracks flag apply to both choices, so they are set before the
    // paths part.
    Set(kRaceType, kTournamentRace);
    rules->SetTournamentTracksFlag(false);
    if (!IsNew()) {
        // The races are chosen already: on to the standings instead of the track selection.
        if (FE* fe = frontEnd()) {
            // Popped before the push, so the standings replace the top screen and do not stack
            // over it.
            fe->PopScreen();
            fe->PushScreen(GUIStr("TourneyStatus"), GUIStr("TourneyStatus"));
        }
        return;
    }
    Tournament* t = rules->GetEventTournament();
    // The old tournament is reset before the new settings go in, and only on this path: continuing
    // returns above and keeps its progress.
    if (t) t->Reset();
    const int players = ValueOf(mPlayerNum, 1);
    Set(kNumPlayers, players);
    // The local cars follow the same player count that was just stored, so the two agree.
    SetLocalCars(players);
    const int cops = ValueOf(mCopOnOff, 0);
    Set(kCops, cops);
    rules->SetNumCops(cops);
    Set(kNumOpps, ValueOf(mOpponentNum, 0));
    Set(kOppCarClass, ValueOf(mOpponentClass, 0));
    Set(kOppSkill, ValueOf(mOpponentSkill, 0));
    Set(kTraffic, ValueOf(mTrafficDensity, 0));
    Set(kNumRaces, ValueOf(mNumberOfRaces, 2));
    // Read back from the rules, so the tournament gets the count they actually hold.
    if (t) t->SetNumRaces(rules->GetData(kNumRaces));
}
