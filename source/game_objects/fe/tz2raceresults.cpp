/*
 * Runs the dialogs shown once a race is over, while the scene goes on behind them: each idle pass
 * steps the simulation and each paint draws the scene. The two results dialogs read the finished
 * race from the race manager and the local player from the game rules, and fall back to zeros or
 * blanks when something is missing. Leaving them with 22 while modal first saves the profile, and
 * a failed save cancels the exit. The end-game menu turns its buttons into exit codes and saves
 * nothing.
 */
#include "source/game_objects/fe/tz2raceresults.h"

#include <cstdio>

#include "libs/plexa/include/gui/gbutton.h"
#include "libs/plexa/include/gui/glistbox.h"
#include "libs/plexa/include/gui/gnames.h"
#include "libs/plexa/include/gui/gtimer.h"
#include "source/game_objects/fe/fe.h"
#include "source/game_objects/fe/feformat.h"
#include "source/game_objects/fe/pc/profileautosave.h"
#include "source/game_objects/fe/simguiinterface.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/race/playersetup.h"
#include "source/sim/race/race.h"
#include "source/sim/race/racemanager.h"
#include "source/sim/race/tournament.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/audio/audioclc.h"
#include "source/utilities/audio/speech.h"
#include "source/utilities/input/pcdevice.h"
#include "source/utilities/system_init/pc/winmain.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/utilities/text/textids.h"

using namespace TextIds;

namespace {

enum { kKeyEnter = 28, kTournamentType = 2, kResultsCode = 22, kReplayEndedCode = 23 };

// Empty means that ProfileAutoSave does the work. The hook is shared by all race dialogs and
// outlives them, so whoever sets it must clear it before anything it captured dies.
std::function<bool()> gAutoSaveHook;

// Gives null without a race manager, so callers test the result before using it.
Race* ResultRace() {
    RaceManager* races = raceManager();
    return races ? races->GetResultRace() : nullptr;
}

// Local player 0's car and profile.
int PlayerCar() {
    GameRules* rules = gameRules();
    const int car = rules ? rules->GetCarSlotValue(0) : -1;
    // A slot value outside 0 to kMaxCars - 1, or missing rules (-1), falls back to car 0, so the
    // result can be used as a car index.
    return car >= 0 && car < kMaxCars ? car : 0;
}

int PlayerBank() {
    GameRules* rules = gameRules();
    PlayerSetup* profile = rules ? rules->GetPlayerSetup(0) : nullptr;
    return profile ? profile->GetMoney() : 0;
}

// The class is checked before the cast, so a missing object or another kind of widget under the
// expected tag gives null.
GListBox* AsList(GUI* object) {
    return object && object->IsKindOfClass(&GListBox::ClassName) ? static_cast<GListBox*>(object) : nullptr;
}

GUIStr Number(int value) {
    // The longest 32-bit value, -2147483648, takes 11 characters and the terminator, so 16 bytes
    // are enough.
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return GUIStr(text);
}

void SetChildText(GUI* parent, const char* tag, const GUIStr& text) {
    if (GUI* child = parent ? parent->FindChild(tag) : nullptr) child->SetText(text);
}

void ShowChild(GUI* parent, const char* tag, bool on) {
    if (GUI* child = parent ? parent->FindChild(tag) : nullptr) child->Show(on);
}

void Silence() {
    AudioClc_StopAllSounds();
    if (Speech* voices = speech()) voices->StopSpeech();
}

// The race's points by category, the medal bonus (category 3) left out.
int PointsWithoutBonus(const RaceResults& r) { return r.GetPoints(0) + r.GetPoints(1) + r.GetPoints(2) + r.GetPoints(4); }

// "<POINTS>", "<TOTAL>" and "<BONUS>" of local player 0; "<BONUS>" and its heading "t2" only when
// the race pays a medal bonus.
void FillPlayerTotals(GUI* dialog, Race* race) {
    const RaceResults* r = race ? race->GetRaceResults(PlayerCar()) : nullptr;
    SetChildText(dialog, "<POINTS>", Number(r ? PointsWithoutBonus(*r) : 0));
    SetChildText(dialog, "<TOTAL>", Number(PlayerBank()));
    const bool bonus = race && race->HasMedalBonus();
    // Without a bonus the text is left as it was, since the field is hidden just below.
    if (bonus) SetChildText(dialog, "<BONUS>", Number(r ? r->GetPoints(3) : 0));
    ShowChild(dialog, "<BONUS>", bonus);
    ShowChild(dialog, "t2", bonus);
}

bool TournamentUnfinished() {
    GameRules* rules = gameRules();
    if (!rules || rules->GetRaceType() != kTournamentType) return false;
    Tournament* tournament = rules->GetEventTournament();
    // A tournament race without a tournament object counts as unfinished, which holds back the
    // medal row and the reward page.
    return !tournament || !tournament->IsComplete();
}

// The exit to the end-game menu, from a results dialog running modally: the profile is saved
// over the paused race; a failed save keeps the dialog.
bool AllowResultsExit(GUI* dialog, uint32_t code) {
    // Other codes pass without a save, such as 23 when the replay has run out, and so does 22 from
    // a dialog that isn't modal.
    if (code != kResultsCode || !dialog->IsInModal()) return true;
    return RaceDialog::AutoSave();
}

}  // namespace

// ---- what the race dialogs share ---------------------------------------------------------------

void RaceDialog::Idle(GUI* dialog) {
    // Once an exit code is set, no further frame runs and the code isn't replaced by 23.
    if (!dialog || dialog->GetExitCode() != 0) return;
    FE* fe = frontEnd();
    if (fe && fe->GetMode() == kReplayEndedCode) {
        AudioClc_StopAllSounds();
        dialog->Exit(kReplayEndedCode);
        return;
    }
    Sim_RunFrame();
}

void RaceDialog::Draw(GDC* dc) { SimGUIInterface::DrawRaceScene(dc); }

bool RaceDialog::AutoSave() {
    Sim_Pause();
    AudioClc_StopAllSounds();
    const bool saved = gAutoSaveHook ? gAutoSaveHook() : ProfileAutoSave();
    // Runs whether or not the save worked, so the scene moves on behind a dialog that a failed
    // save has kept open.
    Sim_Unpause(true);
    return saved;
}

void RaceDialog::SetAutoSaveHook(std::function<bool()> hook) { gAutoSaveHook = std::move(hook); }

// ---- the race results --------------------------------------------------------------------------

TZ2RaceResults::TZ2RaceResults(GUI* parent) : GDialog(parent) {}

TZ2RaceResults::~TZ2RaceResults() {
    // The timer was set on this dialog's handle, so it has to go before the dialog does.
    if (mStatTimer) GUI_KillTimer(mStatTimer);
}

void TZ2RaceResults::OnBegin() {
    GDialog::OnBegin();
    PCDevice_ResetForceFeedback();
    mDialogStyle = 0;
    // The check keeps a second OnBegin from setting another timer and losing the id of the first,
    // which the destructor needs.
    if (!mStatTimer) mStatTimer = GUI_SetTimer(GetHandle(), 3.0f);
    ShowPage("00Results");
    FillResults();
    FillTotals();
}

// Turns on the named page and both hides and disables the others; null turns off all three. Pages
// absent from the layout are skipped.
void TZ2RaceResults::ShowPage(const char* name) {
    for (const char* page : {"00Results", "01Reward", "02Points"}) {
        GUI* child = FindChild(page);
        if (!child) continue;
        const bool on = name && std::string(page) == name;
        child->EnableAndShow(on);
        if (on) child->FocusFirstChild();
    }
}

void TZ2RaceResults::FillResults() {
    GUI* page = FindChild("00Results");
    mResultsList = AsList(page ? page->FindChild("<RESULTS>") : nullptr);
    if (!mResultsList) return;
    mResultsList->ResetContent();
    Race* race = ResultRace();
    if (!race) return;
    int order[kMaxCars];
    const int count = race->GetResultOrder(order, kMaxCars);
    for (int row = 0; row < count && row < kMaxCars; ++row) {
        // Column 0 shows the place but carries the car index as its item data, which NextStat
        // reads back. With the order {1, 0}, row 0 shows "1" and carries car 1.
        mResultsList->SetItem(GListItem(Number(row + 1), uint32_t(order[row])), row, 0);
        mResultsList->SetItem(GListItem(race->GetDriverName(order[row])), row, 1);
        mResultsList->SetItem(GListItem(race->GetCarName(order[row])), row, 2);
    }
    // Fills the statistic column at once; otherwise it would stay blank until the timer first
    // fires after three seconds.
    NextStat();
}

void TZ2RaceResults::NextStat() {
    Race* race = ResultRace();
    if (!mResultsList || !race) return;
    // Advanced before it is shown, so the first statistic on screen is the one that follows
    // mStat's starting value of 0.
    mStat = race->GetNextStat(mStat);
    // Indexed by the statistic's number, so the order matters. Numbers outside 0 to 7 get the
    // fixed heading instead.
    static const int kHeadings[] = {kTxtTime,   kTxtBestLap,   kTxtBUSTEDCAPS, kTxtBustsLower,
                                    kTxtPoints, kTxtWinsLower, kTxtTopSpeed,   kTxtAvgSpdLower};
    GUI* page = FindChild("00Results");
    if (GUI* heading = page ? page->FindChild("h4") : nullptr)
        heading->SetText(mStat >= 0 && mStat < 8 ? GUIStr(kHeadings[mStat]) : GUIStr("TZ2 STAT"));
    for (int row = 0; row < mResultsList->GetCount(); ++row) {
        GListItem item;
        // The car comes from the row's item data and not from the row number, because the rows are
        // in finishing order.
        race->GetStatText(mStat, int(mResultsList->GetItemData(row, 0)), &item);
        mResultsList->SetItem(item, row, 3);
    }
}

void TZ2RaceResults::FillTotals() {
    Race* race = ResultRace();
    GameRules* rules = gameRules();
    // The figures belong to local player 0 alone, so they are hidden when more than one human
    // plays.
    const bool shown = race && race->HasPoints() && rules && rules->GetNumHumanPlayers() <= 1;
    for (const char* tag : {"<POINTS>", "<BONUS>", "<TOTAL>", "t1", "t2", "t3"}) ShowChild(this, tag, shown);
    // Must follow the loop: it hides "<BONUS>" and "t2" again in a race without a medal bonus, and
    // the loop would bring them back.
    if (shown) FillPlayerTotals(this, race);
}

void TZ2RaceResults::OnIdle(uint32_t ticks) {
    GDialog::OnIdle(ticks);
    PCDevice_ResetForceFeedback();
    // Sums the idle ticks; Step measures its half second against this.
    mElapsed += int32_t(ticks);
    RaceDialog::Idle(this);
}

void TZ2RaceResults::OnDraw(GDC* dc) { RaceDialog::Draw(dc); }

void TZ2RaceResults::OnTimer(uint32_t id) {
    if (id == mStatTimer) NextStat();
}

void TZ2RaceResults::OnNotify(GUI* child, int id, int p1, int p2) {
    // Reacts just to a CONTINUE button placed directly on the dialog. A button inside a page steps
    // through NextButton, if it is bound to it.
    if (child && id == BEVENT_PRESSED && child->GetParent() == this && child->GetName() == GUIStr("CONTINUE")) Step(0);
    GDialog::OnNotify(child, id, p1, p2);
}

bool TZ2RaceResults::OnKeyUp(int, uint32_t) { return true; }

bool TZ2RaceResults::OnExit(uint32_t code, GUI* sender) {
    if (code == kResultsCode && IsInModal()) {
        // The pages are hidden before the save and stay hidden if it fails. After an exit through
        // Step both page flags are already set, so the next step goes straight to the exit and
        // tries the save again.
        ShowPage(nullptr);
        if (!RaceDialog::AutoSave()) return false;
    }
    return GDialog::OnExit(code, sender);
}

uint32_t TZ2RaceResults::NextButton(GUI* object, int id, int, int p2) {
    if (!object) return 0;
    // One function both binds and handles: at the button's begin it hooks itself to presses and
    // keys, and those events then come back here.
    if (id == GEVENT_BEGIN) {
        object->AddHook(BEVENT_PRESSED, &TZ2RaceResults::NextButton);
        object->AddHook(GEVENT_KEYDOWN, &TZ2RaceResults::NextButton);
        return 0;
    }
    if (id != BEVENT_PRESSED && id != GEVENT_KEYDOWN) return 0;
    // p2 is read as key modifiers for key events alone; a button press counts as unrepeated
    // whatever p2 holds.
    const uint32_t repeat = id == GEVENT_KEYDOWN ? uint32_t(p2) & GMOD_REPEAT : 0;
    if (repeat != 0 || !object->IsEnabledInTree()) return 0;
    if (GUI* dialog = object->FindObject(TZ2RaceResults::ClassName(), "", 0))
        static_cast<TZ2RaceResults*>(dialog)->Step(0);
    return 1;
}

void TZ2RaceResults::Step(uint32_t repeat) {
    // A dialog that already has an exit code ignores further steps, so a second press can't
    // trigger a second save.
    if (!IsInModal() || repeat != 0 || GetExitCode() != 0) return;
    if (mElapsed < GUI_SecondsToTicks(0.5f)) return;
    if (!mPointsShown) {
        // Set before the offer, so the page gets one chance whether it is shown or refused. A
        // refusal falls through within the same press: in a career race without points the first
        // press already shows the reward.
        mPointsShown = true;
        if (OfferPoints()) return;
    }
    if (!mRewardShown) {
        mRewardShown = true;
        if (OfferReward()) return;
    }
    Exit(kResultsCode);
}

bool TZ2RaceResults::OfferPoints() {
    Race* race = ResultRace();
    GameRules* rules = gameRules();
    GUI* page = FindChild("02Points");
    // Refuses before ShowPage is called, so the page on screen stays as it is.
    if (!race || !rules || !page || !race->HasPoints()) return false;
    ShowPage("02Points");
    const int car = PlayerCar();
    const RaceResults* r = race->GetRaceResults(car);
    int p[RaceResults::kNumMoney] = {};
    int total = 0;
    // Fills p and adds it up in one go. The total covers every category, also those that get no
    // row below: 100 for the place and 7 for tickets give 107.
    for (int k = 0; k < RaceResults::kNumMoney; ++k) total += p[k] = r ? r->GetPoints(k) : 0;

    if (GUI* text = page->FindChild("<TEXT>")) {
        text->Show(!rules->IsCareerMode());
        static const int kSkills[] = {kTxtBeginner, kTxtIntermediate, kTxtAdvanced};
        const int skill = rules->GetDifficulty();
        // A difficulty outside 0 to 2 is shown as beginner.
        text->SetText(FE_FormatText(kTxtDifficultyVar, GUIStr(kSkills[skill >= 0 && skill < 3 ? skill : 0])));
    }
    GListBox* list = AsList(page->FindChild("<LIST>"));
    // The page is already up, so this still answers true; false would make Step move past it at
    // once.
    if (!list) return true;
    list->ResetContent();
    int row = 0;
    auto addRow = [&](int at, const GUIStr& label, int value) {
        list->SetItem(GListItem(label), at, 0);
        list->SetItem(GListItem(Number(value)), at, 1);
    };
    auto formatted = [](int id, int value) {
        GUIStr text;
        text.Format(GUIStr(id), value);
        return text;
    };
    const bool computerRacers = rules->GetNumAIRacers() > 0;
    if (!race->IsTicketRace()) {
        // A zero is listed only when there were computer racers to beat. The next two rows work
        // alike, the getaways row asking for cops instead.
        if (p[0] >= 1 || computerRacers) {
            int place = race->GetPlace(car);
            // For race type 1 a place outside 0 to 7 is replaced by the knockout place before the
            // text is chosen.
            if (rules->GetRaceType() == 1 && (place < 0 || place > 7)) place = race->GetKnockoutPlace(car);
            // Relies on the place texts having consecutive ids: place 2 picks kTxt1stPlace + 2.
            // Any place still outside 0 to 7 gets the did-not-place text.
            addRow(row++, GUIStr(place >= 0 && place <= 7 ? int(kTxt1stPlace) + place : int(kTxtDidNotPla)), p[0]);
        }
        if (p[1] >= 1 || computerRacers) addRow(row++, formatted(kTxtLapLead, r ? r->GetCount(1) : 0), p[1]);
        if (p[2] >= 1 || rules->GetNumCops() > 0) addRow(row++, formatted(kTxtGetaways, r ? r->GetCount(2) : 0), p[2]);
    } else {
        // The tickets the player wrote are the race's score.
        addRow(row++, formatted(kTxtTickets, r ? r->GetCount(4) : 0), p[4]);
    }
    const bool unfinishedTournament = rules->GetRaceType() == kTournamentType && TournamentUnfinished();
    // In a career the medal row appears even with 0 points, but not before the tournament is
    // complete.
    if ((p[3] > 0 || rules->IsCareerMode()) && !unfinishedTournament) addRow(row++, GUIStr(kTxtMedalBonus), p[3]);
    // The last two rows are fixed. At most four rows come before them (place, lap lead, getaways,
    // medal), so 5 and 6 are always free.
    addRow(5, GUIStr(kTxtTotal), total);
    addRow(6, GUIStr(kTxtKRVBank), PlayerBank());
    return true;
}

bool TZ2RaceResults::OfferReward() {
    GameRules* rules = gameRules();
    Race* race = ResultRace();
    GUI* page = FindChild("01Reward");
    if (!rules || !page || !rules->IsCareerMode()) return false;
    if (rules->GetRaceType() == kTournamentType && TournamentUnfinished()) return false;
    ShowPage("01Reward");
    PlayerSetup* profile = rules->GetPlayerSetup(0);
    const CareerEvent* record = profile ? profile->GetCareerEvent(rules->GetGameMode(), rules->GetTreeEvent()) : nullptr;
    // An earlier medal changes only the text for a race that wins none: not improved instead of
    // try again.
    const bool earlierMedal = record && record->mStatus >= 3 && record->mStatus <= 5;
    const RaceResults* r = race ? race->GetRaceResults(PlayerCar()) : nullptr;
    // Without results the medal is -1, which leads to one of the two failure texts.
    const int medal = r ? r->GetMedal() : -1;
    static const int kWon[] = {kTxtWonBronze, kTxtWonSilver, kTxtWonGold};
    int text = earlierMedal ? kTxtFailImproveMedal : kTxtFailTryAgain;
    if (medal >= 0 && medal <= 2) {
        text = kWon[medal];
        // Cue 3 bronze, 2 silver, 1 gold.
        if (Speech* voices = speech()) voices->PlayMedalCue(3 - medal, 99);
    }
    SetChildText(page, "<TEXT>", GUIStr(text));
    return true;
}

// ---- the end-game menu -------------------------------------------------------------------------

void TZ2EndGame::OnBegin() {
    GDialog::OnBegin();
    mDialogStyle = 0;
    minimc::showMouseCursor(true);
    SetChildText(this, "<TOTAL>", Number(PlayerBank()));
    if (TournamentUnfinished())
        if (GUI* next = FindChild("B3")) {
            // Only the label and the tab position change; the exit code still comes from the
            // button's handler.
            next->SetText(GUIStr(kTxtNextRace));
            next->SetTabOrder(0);
        }
}

void TZ2EndGame::OnEnd() {
    GDialog::OnEnd();
    minimc::showMouseCursor(false);
}

void TZ2EndGame::OnIdle(uint32_t ticks) {
    GDialog::OnIdle(ticks);
    RaceDialog::Idle(this);
}

void TZ2EndGame::OnDraw(GDC* dc) { RaceDialog::Draw(dc); }

namespace {
uint32_t EndMenu(GUI* object, uint32_t code) {
    Silence();
    // The menu is taken to be the button's direct parent, so these handlers suit buttons placed
    // straight on the menu.
    if (GUI* menu = object ? object->GetParent() : nullptr) menu->Exit(code);
    return 0;
}
}  // namespace

uint32_t EndGame_RestartRace(GUI* object, int, int, int) { return EndMenu(object, 17); }
uint32_t EndGame_ViewReplay(GUI* object, int, int, int) { return EndMenu(object, 18); }
uint32_t EndGame_Continue(GUI* object, int, int, int) { return EndMenu(object, 19); }

// ---- the cop-versus-racer results --------------------------------------------------------------

void TZ2CopVsPerpResults::OnBegin() {
    GDialog::OnBegin();
    PCDevice_ResetForceFeedback();
    mDialogStyle = 0;
    Race* race = ResultRace();
    GameRules* rules = gameRules();
    mResultsList = AsList(FindChild("<RESULTS>"));
    if (mResultsList && race) {
        mResultsList->ResetContent();
        int order[kMaxCars];
        const int count = race->GetCopResultOrder(order, kMaxCars);
        const int races = rules ? rules->GetNumRaces() : 0;
        for (int row = 0; row < count && row < kMaxCars; ++row) {
            const int car = order[row];
            mResultsList->SetItem(GListItem(Number(row + 1)), row, 0);
            mResultsList->SetItem(GListItem(race->GetDriverName(car)), row, 1);
            mResultsList->SetItem(GListItem(race->GetCarName(car)), row, 2);
            GUIStr score;
            // Computer-driven cars keep a blank score. A human cop is scored by arrests and a
            // human racer by getaways, so 2 arrests over 3 races read "2 of 3".
            if (race->IsHumanCar(car)) {
                const RaceResults* r = race->GetRaceResults(car);
                const int made = r ? (race->IsCop(car) ? r->GetArrestsMade() : r->GetGetaways()) : 0;
                score.Format("%d of %d", made, races);
            }
            mResultsList->SetItem(GListItem(score), row, 3);
        }
    }
    // Outside the check above, so the totals are filled even without a list or a race.
    FillPlayerTotals(this, race);
}

void TZ2CopVsPerpResults::OnIdle(uint32_t ticks) {
    GDialog::OnIdle(ticks);
    PCDevice_ResetForceFeedback();
    RaceDialog::Idle(this);
}

void TZ2CopVsPerpResults::OnDraw(GDC* dc) { RaceDialog::Draw(dc); }

bool TZ2CopVsPerpResults::OnKeyDown(int key, uint32_t modifiers) {
    if (key == kKeyEnter && (modifiers & GMOD_REPEAT) == 0) Exit(kResultsCode);
    // Keys don't reach the base class, so its own key handling can't close the dialog.
    return true;
}

bool TZ2CopVsPerpResults::OnExit(uint32_t code, GUI* sender) {
    // The save has to succeed before the base class sees the exit; false keeps the dialog open for
    // another try.
    if (!AllowResultsExit(this, code)) return false;
    return GDialog::OnExit(code, sender);
}
