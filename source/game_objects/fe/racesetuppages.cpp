// Turns the choices on the race setup pages into the settings of the coming race. A page looks up
// its toggles when it begins, and the common OnNotify calls its WriteSetup at the exit event,
// which stores the values in the shared GameRules. Toggles may be missing from a layout, so the
// pointers can be null and the writers have fallbacks for that. In design mode no setup is
// written. The knockout page also watches its toggles while idle, because police lower the number
// of opponents it offers.
#define GUI_SOURCE "source\\game_objects\\fe\\racesetuppages"
#include "source/game_objects/fe/racesetuppages.h"

#include "libs/plexa/include/gui/gnames.h"
#include "source/game_objects/fe/fe.h"
#include "source/game_objects/fe/togglebutton.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/race/race.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/system_init/systemmanager.h"

namespace {

enum { kSingleRace = 0, kLapKnockout = 1, kFreeRun = 5, kQuotaChallenge = 10 };
// Pursuit settings of the coming race.
enum { kBackups = 3, kHelicopters = 7, kRoadblocks = 8 };
enum { kMaxOpponents = 7, kMaxOpponentsWithCops = 5 };

// Without game rules the value is dropped silently, so callers need no check of their own.
void Set(int field, int value) {
    if (GameRules* rules = gameRules()) rules->SetData(field, value);
}

// The police setting is kept both as a data field and as a number of cars; setting them together
// keeps the two in step.
void SetCops(int cops) {
    Set(kCops, cops);
    if (GameRules* rules = gameRules()) rules->SetNumCops(cops);
}

}  // namespace

// ---- the common part -----------------------------------------------------------------------

void RaceSetupPage::OnNotify(GUI* child, int id, int p1, int p2) {
    // Both steps run before the base class handles the event. The exit's parameters are not looked
    // at, so the choices are stored however the page is left.
    if (!IsDesignMode()) {
        if (id == GEVENT_INITIALUPDATE) OnSetupUpdate();
        if (id == GEVENT_EXIT) WriteSetup();
    }
    GWidget::OnNotify(child, id, p1, p2);
}

ToggleButton* RaceSetupPage::FetchToggle(const char* tag) {
    // The checked cast keeps a child of another class from being used as a toggle. Callers must be
    // ready for null.
    return static_cast<ToggleButton*>(GUI_DynamicCast(&ToggleButton::ClassName, FindChild(tag)));
}

// The fallback stands in only for a missing toggle; whatever an existing one has selected is
// passed on unchecked.
int RaceSetupPage::ValueOf(const ToggleButton* toggle, int fallback) {
    return toggle ? toggle->GetSelectedData() : fallback;
}

void RaceSetupPage::SetLocalCars(int players) {
    GameRules* rules = gameRules();
    if (!rules) return;
    // The first argument is the car and the second the local player. With one player, the second
    // gets car -1, so that no car stays with them from an earlier race for two. Any other count
    // changes nothing.
    if (players == 1) {
        rules->SetLocalCar(0, 0);
        rules->SetLocalCar(-1, 1);
    } else if (players == 2) {
        rules->SetLocalCar(0, 0);
        rules->SetLocalCar(1, 1);
    }
}

void RaceSetupPage::ApplyPlayerCount() {
    // Writes the rules' own number of human players into the data field, this time with the
    // notification that plain Set leaves out.
    if (GameRules* rules = gameRules()) rules->SetDataNotify(kNumPlayers, rules->GetNumHumanPlayers());
}

// ---- single race ---------------------------------------------------------------------------

void SingleRaceScreen::OnBegin() {
    GWidget::OnBegin();
    mPlayerNum = FetchToggle("<NUM_PLAYERS>");
    mCopOnOff = FetchToggle("<COPS>");
    mOpponentNum = FetchToggle("<NUM_OPPONENTS_SINGLE_RACE>");
    mOpponentCars = FetchToggle("<OPPONENT_CARS_SINGLE_RACE>");
    mOpponentSkill = FetchToggle("<OPPONENT_SKILL>");
    mTrafficDensity = FetchToggle("<TRAFFIC>");
}

void SingleRaceScreen::WriteSetup() {
    Set(kRaceType, kSingleRace);
    const int players = ValueOf(mPlayerNum, 1);
    Set(kNumPlayers, players);
    SetLocalCars(players);
    SetCops(ValueOf(mCopOnOff, 0));
    // The opponents the page shows are the race's: stored as "several" (2), they raced as 2 as
    // soon as the police came along (the rules fill the grid only for a race without police).
    const int opponents = ValueOf(mOpponentNum, 0);
    // Without opponents, their class and skill are not written and keep the values they had.
    if (opponents == 0) {
        Set(kNumOpps, 0);
    } else {
        Set(kNumOpps, opponents);
        Set(kOppCarClass, ValueOf(mOpponentCars, 0));
        Set(kOppSkill, ValueOf(mOpponentSkill, 0));
    }
    Set(kTraffic, ValueOf(mTrafficDensity, 0));
    Set(kNumRaces, 1);
}

// ---- lap knockout --------------------------------------------------------------------------

void LapKnockoutScreen::OnBegin() {
    GWidget::OnBegin();
    mPlayerNum = FetchToggle("<NUM_PLAYERS>");
    mCopOnOff = FetchToggle("<COPS>");
    mOpponentNum = FetchToggle("<NUM_OPPONENTS_LAP_KNOCKOUT>");
    mOpponentClass = FetchToggle("<OPP_CLASS>");
    mOpponentSkill = FetchToggle("<OPPONENT_SKILL>");
    mTrafficDensity = FetchToggle("<TRAFFIC>");
    // The toggles are looked up in design mode too, but a layout still being edited may lack some,
    // so the checks below are left out there.
    if (IsDesignMode()) return;
    SSASSERT_EXPR(mPlayerNum, "mPlayerNum", "missing mPlayerNum ToggleButton");
    SSASSERT_EXPR(mCopOnOff, "mCopOnOff", "missing mCopOnOff ToggleButton");
    SSASSERT_EXPR(mOpponentNum, "mOpponentNum", "missing mOpponentNum ToggleButton");
    SSASSERT_EXPR(mOpponentClass, "mOpponentClass", "missing mOpponentClass ToggleButton");
    SSASSERT_EXPR(mOpponentSkill, "mOpponentSkill", "missing mOpponentSkill ToggleButton");
    SSASSERT_EXPR(mTrafficDensity, "mTrafficDensity", "missing mTrafficDensity ToggleButton");
}

void LapKnockoutScreen::WriteSetup() {
    Set(kRaceType, kLapKnockout);
    const int players = ValueOf(mPlayerNum, 1);
    Set(kNumPlayers, players);
    SetLocalCars(players);
    SetCops(ValueOf(mCopOnOff, 0));
    const int opponents = ValueOf(mOpponentNum, 0);
    // The lap count below follows from this number: 5 opponents and 2 players make 7 cars, so 6
    // laps leave one.
    Set(kNumOpps, opponents);
    // One car drops out at the end of every lap until one is left.
    Set(kNumLaps, opponents + players - 1);
    Set(kOppCarClass, ValueOf(mOpponentClass, 0));
    Set(kOppSkill, ValueOf(mOpponentSkill, 0));
    Set(kTraffic, ValueOf(mTrafficDensity, 0));
    Set(kNumRaces, 1);
}

void LapKnockoutScreen::OnIdle(uint32_t ticks) {
    if (mCopOnOff && mOpponentNum && !IsDesignMode()) {
        const int cops = mCopOnOff->GetSelectedData();
        const int opponents = mOpponentNum->GetSelectedData();
        // Compares with the values of the last pass, so the list is sent again only after a change
        // and not at every idle pass.
        if (cops != mLastCops || opponents != mLastOpponents) {
            mLastCops = cops;
            mLastOpponents = opponents;
            const int most = cops == 1 ? kMaxOpponentsWithCops : kMaxOpponents;
            // Sized for the larger limit; with police only the first 5 entries are filled and
            // sent.
            int32_t values[kMaxOpponents];
            for (int i = 0; i < most; ++i) values[i] = i + 1;
            FE::NotifyInterface(kNumOpps, most, values);
            // The shorter list goes out first, then the selection is moved into it. With 7
            // opponents chosen, turning the police on offers 1 to 5 and selects 5; remembering 5
            // keeps the next pass from taking that as a new change.
            if (opponents > most) {
                mOpponentNum->SelectData(most);
                mLastOpponents = most;
            }
        }
    }
    GWidget::OnIdle(ticks);
}

// ---- free run ------------------------------------------------------------------------------

void FreeRunScreen::OnBegin() {
    GWidget::OnBegin();
    mPlayerNum = FetchToggle("<NUM_PLAYERS>");
    mTrafficDensity = FetchToggle("<TRAFFIC>");
    if (IsDesignMode()) return;
    SSASSERT_EXPR(mPlayerNum, "mPlayerNum", "missing mPlayerNum ToggleButton");
    SSASSERT_EXPR(mTrafficDensity, "mTrafficDensity", "missing mTrafficDensity ToggleButton");
}

void FreeRunScreen::WriteSetup() {
    Set(kRaceType, kFreeRun);
    if (mPlayerNum) {
        const int players = mPlayerNum->GetSelectedData();
        Set(kNumPlayers, players);
        SetLocalCars(players);
    } else {
        SetLocalCars(1);
    }
    // These settings have no toggle on this page. They are written all the same, or the values of
    // an earlier race would carry over.
    Set(kNumOpps, 0);
    Set(kNumLaps, 100);
    Set(kOppCarClass, 0);
    Set(kOppSkill, 0);
    // Without its toggle the traffic of the race before stays.
    if (mTrafficDensity) Set(kTraffic, mTrafficDensity->GetSelectedData());
    SetCops(0);
    Set(kNumRaces, 1);
}

// ---- quota challenge -----------------------------------------------------------------------

void QuotaChallengeScreen::OnBegin() {
    GWidget::OnBegin();
    mPlayerNum = FetchToggle("<NUM_PLAYERS>");
    mOpponentSkill = FetchToggle("<OPPONENT_SKILL>");
    mTrafficDensity = FetchToggle("<TRAFFIC>");
    mTimeLimits = FetchToggle("<TIME_LIMITS>");
    if (IsDesignMode()) return;
    SSASSERT_EXPR(mPlayerNum, "mPlayerNum", "missing mPlayerNum ToggleButton");
    SSASSERT_EXPR(mOpponentSkill, "mOpponentSkill", "missing mOpponentSkill ToggleButton");
    SSASSERT_EXPR(mTrafficDensity, "mTrafficDensity", "missing mTrafficDensity ToggleButton");
    SSASSERT_EXPR(mTimeLimits, "mTimeLimits", "missing mTimeLimits ToggleButton");
}

// The limits are in ticks, 60 a second: choice 1 is 5 minutes or 18000 ticks, choice 2 is 7
// minutes or 25200. Any other value gives 3 minutes, 10800 ticks.
int32_t QuotaChallengeScreen::TimeLimitTicks(int choice) {
    switch (choice) {
    case 1: return 5 * 60 * 60;
    case 2: return 7 * 60 * 60;
    default: return 3 * 60 * 60;
    }
}

void QuotaChallengeScreen::WriteSetup() {
    Set(kRaceType, kQuotaChallenge);
    const int players = ValueOf(mPlayerNum, 1);
    Set(kNumPlayers, players);
    SetLocalCars(players);
    // Police, opponents and laps are fixed in this mode, so the page offers no toggles for them.
    SetCops(1);
    Set(kNumOpps, 7);
    Set(kNumLaps, 7);
    Set(kOppCarClass, kRandomClass);
    Set(kOppSkill, ValueOf(mOpponentSkill, 0));
    Set(kTraffic, ValueOf(mTrafficDensity, 0));
    Set(kNumRaces, 1);
    // The same maximum limits roadblocks, helicopters and backups alike; without game rules it is
    // 0.
    const int support = gameRules() ? gameRules()->GetSingleRaceSupportMax() : 0;
    for (int setting : {kRoadblocks, kHelicopters, kBackups}) Race::SetPresetEventLimit(setting, support);
    // A missing toggle yields -1, which TimeLimitTicks turns into its default of 3 minutes.
    Set(kRaceTime, TimeLimitTicks(ValueOf(mTimeLimits, -1)));
}
