/*
 * Tests the dialogs that close a race, and the replay controls, by building them widget by widget
 * in place of a layout. The fixture starts the game's systems, writes a text table, and replaces
 * the profile save with a hook that records whether the clock was paused. Tests set up a scripted
 * race and the rules, open a dialog modally, feed it steps, keys or idle ticks, and read back
 * pages, texts and exit codes. The rules, the front end and the clock are shared by all tests, so
 * changed values are put back afterwards.
 */
#include "source/utilities/system_init/platformtestenv_test.h"

#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "libs/plexa/include/gui/gbutton.h"
#include "libs/plexa/include/gui/glistbox.h"
#include "libs/plexa/include/gui/gnames.h"
#include "source/game_objects/fe/fe.h"
#include "source/game_objects/fe/tz2raceresults.h"
#include "source/game_objects/fe/tz2replaycontrols.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/race/playersetup.h"
#include "source/sim/race/race.h"
#include "source/sim/race/racemanager.h"
#include "source/sim/race/tournament.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/utilities/text/textids.h"
#include "source/utilities/text/textsys.h"
#include "tools/datakit/lib/texttable.h"
#include "tests/support/workdir.h"

namespace tz2raceresults_test {

using namespace TextIds;

// A finished race whose kind the test chooses.
class ScriptedRace : public Race {
public:
    ScriptedRace() : Race(0, 0) {}
    // The places come along, as the end of the race would have worked them out on the copy.
    Race* Clone() override {
        ScriptedRace* copy = new ScriptedRace(*this);
        std::memcpy(copy->m_places, m_places, sizeof m_places);
        return copy;
    }
    int GetResultOrder(int* list, int count) override {
        // Writes at most count entries and returns how many it wrote, so a short list from the
        // caller is not overrun.
        int n = 0;
        for (int car : order)
            if (n < count) list[n++] = car;
        return n;
    }
    int GetCopResultOrder(int* list, int count) override { return GetResultOrder(list, count); }
    bool HasPoints() override { return points; }
    bool HasMedalBonus() override { return bonus; }
    bool IsTicketRace() override { return tickets; }
    // The default of -1 keeps the real cycle; 0 or more pins the statistic, even to a number that
    // has no heading.
    int GetNextStat(int stat) override { return nextStat >= 0 ? nextStat : Race::GetNextStat(stat); }
    void SetDriver(int car, int type, const char* name) { RegisterDriver(car, type, name, "car", 0, 0); }
    void SetPlace(int car, int place) { m_places[car] = place; }

    // Car indices from first to last, used for both the racers' and the cops' order.
    std::vector<int> order{0, 1};
    bool points = true, bonus = false, tickets = false;
    int nextStat = -1;
};

GUI* Make(const char* tag, const char* className, GUI* parent) {
    GUI* object = GUI_CreateByName(className, parent);
    if (object) object->SetName(tag);
    return object;
}

// A missing widget reads as "<missing>", so a failed comparison tells it apart from a widget with
// empty text.
std::string TextOf(GUI* object) {
    if (!object) return "<missing>";
    GUIStr text = object->GetText();
    text.MakeNarrow();
    return text.GetAnsi() ? text.GetAnsi() : "";
}

// Gives the text the dialogs show for an id. It goes through the loaded text table, so it works
// only after WriteTexts, and tests need not repeat the words.
std::string Id(int id) {
    GUIStr text(id);
    text.MakeNarrow();
    return text.GetAnsi() ? text.GetAnsi() : "";
}

std::string Cell(GUI* list, int row, int column) {
    // The cast isn't checked, so the object passed in must be a list box.
    GUIStr text = static_cast<GListBox*>(list)->GetItemText(row, column);
    text.MakeNarrow();
    return text.GetAnsi() ? text.GetAnsi() : "";
}

class RaceDialogsTest : public PlatformEnv {
protected:
    void SetUp() override {
        PlatformEnv::SetUp();
        Start();
        ASSERT_EQ(GetInitError(), 0);
        fe = frontEnd();
        rules = gameRules();
        ASSERT_TRUE(fe && rules);
        SimClock::Get().Reset();
        CallTrace_SetHook([this](const char* name, int arg) {
            if (std::string(name) == "Speech::PlayMedalCue") cues.push_back(arg);
        });
        // Notes for each save whether the clock was paused at that moment, then answers what the
        // test chose. The number of entries is thus the number of saves tried.
        RaceDialog::SetAutoSaveHook([this] {
            saves.push_back(SimClock::Get().IsPaused());
            return saveAnswer;
        });
        // The starting point for every test is a plain race outside careers with one player; tests
        // change just what they need.
        rules->SetData(kGameMode, 0);
        rules->SetData(kRaceType, 0);
        rules->SetData(kNumPlayers, 1);
        WriteTexts();
        owned = std::make_unique<ScriptedRace>();
        R().SetDriver(0, Race::kHumanRacer, "Ann");
        R().SetDriver(1, 0, "Bot");
        R().SetPlace(0, 0);
    }
    void TearDown() override {
        // A dialog is still here when a test leaves it open or stops at a failed assertion. Tests
        // that destroy their own set the pointer to null, so it isn't destroyed twice.
        if (dialog) {
            if (dialog->GetState() & GUI_STATE_MODAL) dialog->EndModal();
            GUI_Destroy(dialog);
        }
        RaceDialog::SetAutoSaveHook({});
        // The manager's result race is cleared while the scripted race still exists; owned is
        // reset further down.
        if (raceManager()) raceManager()->SetResultRace(nullptr);
        fe->SetResult(0);
        rules->SetData(kGameMode, 0);
        rules->SetData(kRaceType, 0);
        owned.reset();
        TextSys_Unload();
        PlatformEnv::TearDown();
    }
    ScriptedRace& R() { return *owned; }
    // Texts with formats where the dialogs format them; every other text is its name.
    static void WriteTexts() {
        const datakit::Bytes b = datakit::WriteTextTable(datakit::NamedTexts(), false);
        Fs_MakeDirs("TEXT");
        // The stream is a temporary, so the file is written out and closed by the end of this
        // statement, before TextSys_Load reads it.
        std::ofstream("TEXT/text.ENG", std::ios::binary).write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
        // Drops the texts already loaded, so that the dialogs and Id both read the table just
        // written.
        TextSys_Unload();
        TextSys_SetLanguage(TEXT_ENGLISH);
        TextSys_Load(TEXT_ENGLISH);
    }
    RaceResults& Player() { return *R().GetRaceResults(0); }
    // Sets the figure that the dialogs read through GetMoney and show as the player's bank.
    void SetBank(int bank) { rules->GetPlayerSetup(0)->mRaceTotals[2] = bank; }

    // The results dialog with its three pages, running modally, half a second on.
    GUI* OpenResults(bool withPoints = true, bool withReward = true) {
        // The race is handed over at each opening, so tests finish setting it up before they call
        // this.
        raceManager()->SetResultRace(&R());
        dialog = Make("<RACERESULTS>", "TZ2RaceResults", nullptr);
        GUI* standings = Make("00Results", "GWidget", dialog);
        Make("<RESULTS>", "GListBox", standings);
        Make("h4", "GText", standings);
        // Leaving a page out imitates a layout without it, which makes the dialog's offer of that
        // page fail.
        if (withReward) Make("<TEXT>", "GText", Make("01Reward", "GWidget", dialog));
        if (withPoints) {
            GUI* points = Make("02Points", "GWidget", dialog);
            Make("<TEXT>", "GText", points);
            Make("<LIST>", "GListBox", points);
        }
        for (const char* tag : {"<POINTS>", "<BONUS>", "<TOTAL>", "t1", "t2", "t3"}) Make(tag, "GText", dialog);
        // The children must exist by now, because OnBegin looks them up and fills them.
        dialog->Begin();
        // The test goes on with the dialog still modal. Step does nothing otherwise, and the test
        // has to call EndModal itself before destroying the dialog.
        dialog->DoModal();
        return dialog;
    }
    TZ2RaceResults* Results() { return static_cast<TZ2RaceResults*>(dialog); }
    // Time goes in through OnIdle because Step measures its half second by the ticks added up
    // there. Every call also runs the rest of the idle pass, including a simulation frame.
    void Wait(float seconds) { Results()->OnIdle(uint32_t(GUI_SecondsToTicks(seconds))); }
    // Which page shows: the first visible of the three, "" when none.
    std::string Page() {
        for (const char* page : {"00Results", "01Reward", "02Points"})
            if (GUI* p = dialog->FindChild(page); p && p->IsVisible()) return page;
        return "";
    }

    ScopedWorkDir dir{"racedialogs"};
    FE* fe = nullptr;
    GameRules* rules = nullptr;
    std::unique_ptr<ScriptedRace> owned;
    GUI* dialog = nullptr;
    std::vector<int> cues;
    std::vector<bool> saves;
    bool saveAnswer = true;
};

TEST_F(RaceDialogsTest, ThePagesFollowTheRaceKindAndEndWith22) {
    // A page appears only if the race calls for it and the layout has it. In the career case
    // without a points page the first offer fails, so the same press goes on to "01Reward".
    struct Case {
        const char* name;
        bool career, points, pointsPage, rewardPage;
        std::vector<std::string> pages;  // shown after each press; "22" for the end
    } cases[] = {
        {"career with points", true, true, true, true, {"02Points", "01Reward", "22"}},
        {"points outside careers", false, true, true, true, {"02Points", "22"}},
        {"no points outside careers", false, false, true, true, {"22"}},
        {"career without a points page", true, true, false, true, {"01Reward", "22"}},
        {"career without a reward page", true, true, true, false, {"02Points", "22"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Mode 2 counts as a career and mode 0 does not.
        rules->SetData(kGameMode, c.career ? 2 : 0);
        R().points = c.points;
        // Emptied for each case, since the check at its end expects exactly one save.
        saves.clear();
        OpenResults(c.pointsPage, c.rewardPage);
        EXPECT_EQ(Page(), "00Results");
        // Presses within the first half second do nothing.
        Wait(0.25f);
        Results()->Step(0);
        EXPECT_EQ(Page(), "00Results");
        // Together with the first wait this reaches half a second; Step accepts a time equal to
        // the limit.
        Wait(0.25f);
        for (const std::string& expected : c.pages) {
            Results()->Step(1);  // a repeat never steps
            Results()->Step(0);
            if (expected == "22") {
                EXPECT_EQ(dialog->GetExitCode(), 22u);
                // The exit hides all three pages before it saves, so none is visible at the end.
                EXPECT_EQ(Page(), "");
            } else {
                EXPECT_EQ(Page(), expected);
                EXPECT_EQ(dialog->GetExitCode(), 0u);
            }
        }
        // The profile was saved once, over the paused race, which then went on.
        EXPECT_EQ(saves, std::vector<bool>{true});
        // Shows that the save resumed the clock it had paused.
        EXPECT_FALSE(SimClock::Get().IsPaused());
        dialog->EndModal();
        GUI_Destroy(dialog);
        dialog = nullptr;
    }
}

TEST_F(RaceDialogsTest, TheNextButtonAndContinueStepThePagesOnFirstPressesOnly) {
    R().points = true;
    OpenResults();
    GUI* standings = dialog->FindChild("00Results");
    GUI* next = Make("<NEXT>", "GButton", standings);
    next->Begin();
    // Calls the handler as the button's begin event would, which makes it hook itself to key and
    // button presses.
    TZ2RaceResults::NextButton(next, GEVENT_BEGIN, 0, 0);
    GUI* cont = Make("CONTINUE", "GButton", dialog);
    cont->Begin();
    Wait(0.5f);
    // The last argument carries the modifiers; 1 sets the repeat bit, so the handler ignores the
    // event.
    next->SendEvent(GEVENT_KEYDOWN, 28, 1);  // a repeat
    EXPECT_EQ(Page(), "00Results");
    next->SendEvent(GEVENT_KEYDOWN, 28, 0);
    EXPECT_EQ(Page(), "02Points");
    // The second step. The race isn't a career, so the reward is refused and the same press ends
    // the dialog, although its layout has a reward page.
    dialog->OnNotify(cont, BEVENT_PRESSED, 0, 0);
    EXPECT_EQ(dialog->GetExitCode(), 22u);
    // Key-ups stop at the dialog.
    EXPECT_TRUE(Results()->OnKeyUp(28, 0));
}

TEST_F(RaceDialogsTest, ARefusedSaveKeepsTheResultsWithTheirPagesHidden) {
    // Without points and outside a career no further page is offered, so the first step goes
    // straight to the exit and its save.
    R().points = false;
    saveAnswer = false;
    OpenResults();
    Wait(0.5f);
    Results()->Step(0);
    // The refused exit leaves the code at 0, so the dialog is still running.
    EXPECT_EQ(dialog->GetExitCode(), 0u);
    EXPECT_EQ(Page(), "");
    EXPECT_EQ(saves.size(), 1u);
}

TEST_F(RaceDialogsTest, TheTotalsShowThePlayersPointsOnlyForOnePlayerInAPointsRace) {
    // Each category gets a different amount, so a wrong sum shows. The points must read 100 + 20 +
    // 3 + 7 = 130, with the 500 of category 3 shown apart as the bonus.
    Player().m_moneySums[0] = 100;
    Player().m_moneySums[1] = 20;
    Player().m_moneySums[2] = 3;
    Player().m_moneySums[3] = 500;
    Player().m_moneySums[4] = 7;
    SetBank(4321);
    // The third case has a bonus but no points: the bonus must stay hidden as well, because the
    // whole block depends on the points.
    struct Case {
        const char* name;
        bool points, bonus;
        int players;
        bool shown, bonusShown;
    } cases[] = {
        {"points and bonus", true, true, 1, true, true},
        {"points without bonus", true, false, 1, true, false},
        {"no points", false, true, 1, false, false},
        {"two players", true, true, 2, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        R().points = c.points;
        R().bonus = c.bonus;
        // Two human players hide the totals even in a points race with a bonus.
        rules->SetData(kNumPlayers, c.players);
        OpenResults();
        for (const char* tag : {"<POINTS>", "t1", "<TOTAL>", "t3"})
            EXPECT_EQ(dialog->FindChild(tag)->IsVisible(), c.shown) << tag;
        for (const char* tag : {"<BONUS>", "t2"}) EXPECT_EQ(dialog->FindChild(tag)->IsVisible(), c.bonusShown) << tag;
        if (c.shown) {
            EXPECT_EQ(TextOf(dialog->FindChild("<POINTS>")), "130");
            EXPECT_EQ(TextOf(dialog->FindChild("<TOTAL>")), "4321");
        }
        if (c.bonusShown) {
            EXPECT_EQ(TextOf(dialog->FindChild("<BONUS>")), "500");
        }
        dialog->EndModal();
        GUI_Destroy(dialog);
        dialog = nullptr;
    }
}

TEST_F(RaceDialogsTest, ThePointsRowsFollowTheRaceKind) {
    Player().m_moneySums[0] = 100;
    // Category 4 has a row only in a ticket race but always counts in the total, so every case
    // expects 107. The count of 3 goes into the ticket row's label.
    Player().m_moneySums[4] = 7;
    Player().m_moneyCounts[4] = 3;
    SetBank(900);
    // With neither opponents nor cops the rows for lap lead and getaways, both at 0 points, must
    // be left out. The place row stays because it is worth 100.
    rules->SetData(kNumOpps, 0);
    rules->SetData(kCops, 0);
    struct Case {
        const char* name;
        bool tickets;
        int mode, raceType;
        std::vector<std::string> labels;  // rows 0.. before the total
    } cases[] = {
        {"a race with a place", false, 0, 0, {Id(kTxt1stPlace)}},
        {"a ticket race", true, 0, 0, {"tickets"}},
        {"a career race has its medal row", false, 2, 0, {Id(kTxt1stPlace), Id(kTxtMedalBonus)}},
        {"an unfinished tournament has none", false, 2, 2, {Id(kTxt1stPlace)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        R().tickets = c.tickets;
        rules->SetData(kGameMode, c.mode);
        rules->SetData(kRaceType, c.raceType);
        // Puts the tournament back to its start, so that the last case finds it unfinished.
        if (Tournament* t = rules->GetEventTournament()) t->Reset();
        OpenResults();
        Wait(0.5f);
        Results()->Step(0);
        ASSERT_EQ(Page(), "02Points");
        GUI* list = dialog->FindChild("02Points")->FindChild("<LIST>");
        for (size_t row = 0; row < c.labels.size(); ++row) {
            if (c.labels[row] == "tickets") {
                GUIStr expected;
                expected.Format(GUIStr(int(kTxtTickets)), 3);
                expected.MakeNarrow();
                EXPECT_EQ(Cell(list, int(row), 0), expected.GetAnsi());
                EXPECT_EQ(Cell(list, int(row), 1), "7");
            } else {
                EXPECT_EQ(Cell(list, int(row), 0), c.labels[row]);
            }
        }
        // The row after the last expected one must be blank, which shows that no extra row was
        // added.
        EXPECT_EQ(Cell(list, int(c.labels.size()), 0), "");
        // The total and the bank stay in rows 5 and 6 however many rows come before them.
        EXPECT_EQ(Cell(list, 5, 0), Id(kTxtTotal));
        EXPECT_EQ(Cell(list, 5, 1), "107");
        EXPECT_EQ(Cell(list, 6, 0), Id(kTxtKRVBank));
        EXPECT_EQ(Cell(list, 6, 1), "900");
        // The difficulty line only outside careers.
        EXPECT_EQ(dialog->FindChild("02Points")->FindChild("<TEXT>")->IsVisible(), c.mode == 0);
        dialog->EndModal();
        GUI_Destroy(dialog);
        dialog = nullptr;
    }
}

TEST_F(RaceDialogsTest, TheRewardPageNamesTheMedalAndPlaysItsCue) {
    rules->SetData(kGameMode, 2);
    // Mode 2 and event 4 select the career record the dialog looks up; the test changes that same
    // record through event.
    rules->SetTreeEvent(4);
    // Without points the first step skips the points page and lands on the reward.
    R().points = false;
    CareerEvent* event = rules->GetPlayerSetup(0)->GetCareerEvent(2, 4);
    ASSERT_NE(event, nullptr);
    // A medal won now decides the text whatever was won earlier, as the gold case with status 5
    // shows. With no medal (-1), status 3 counts as an earlier medal and status 1 does not.
    struct Case {
        int medal, earlier, text;
        std::vector<int> cues;
    } cases[] = {
        {0, 0, kTxtWonBronze, {3}},       {1, 0, kTxtWonSilver, {2}},  {2, 5, kTxtWonGold, {1}},
        {-1, 3, kTxtFailImproveMedal, {}}, {-1, 1, kTxtFailTryAgain, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.medal);
        Player().m_medal = c.medal;
        event->mStatus = c.earlier;
        // The cues pile up in the fixture, so they are emptied before each case; a lost medal must
        // leave the list empty.
        cues.clear();
        OpenResults();
        Wait(0.5f);
        Results()->Step(0);
        ASSERT_EQ(Page(), "01Reward");
        EXPECT_EQ(TextOf(dialog->FindChild("01Reward")->FindChild("<TEXT>")), Id(c.text));
        EXPECT_EQ(cues, c.cues);
        dialog->EndModal();
        GUI_Destroy(dialog);
        dialog = nullptr;
    }
    // TearDown resets the mode and the race type but not the tree event, so it is cleared here.
    rules->ClearTreeEvent();
}

TEST_F(RaceDialogsTest, TheStatisticColumnCyclesAndNamesAnUnknownStatistic) {
    // A one-lap race never shows the best lap.
    rules->SetData(kNumLaps, 1);
    OpenResults();
    // Ten steps are more than the eight statistics that have headings, so the cycle comes round
    // past the place where the best lap, number 1, would be.
    for (int i = 0; i < 10; ++i) {
        // OnTimer answers only to the dialog's own timer id, so the real id is passed in; no three
        // seconds need to go by.
        Results()->OnTimer(Results()->mStatTimer);
        EXPECT_NE(Results()->mStat, 1);
    }
    EXPECT_NE(Results()->mStatTimer, 0u);
    dialog->EndModal();
    GUI_Destroy(dialog);
    dialog = nullptr;

    // Set before the dialog opens, because OnBegin already fills the first statistic. The value 9
    // lies outside the headings 0 to 7.
    R().nextStat = 9;
    OpenResults();
    EXPECT_EQ(TextOf(dialog->FindChild("00Results")->FindChild("h4")), "TZ2 STAT");
    GUI* list = dialog->FindChild("00Results")->FindChild("<RESULTS>");
    EXPECT_EQ(Cell(list, 0, 0), "1");
    EXPECT_EQ(Cell(list, 1, 0), "2");
    EXPECT_EQ(Cell(list, 1, 1), "Bot");
}

TEST_F(RaceDialogsTest, APendingReplayEndClosesEveryRaceDialogWith23) {
    for (const char* className : {"TZ2RaceResults", "TZ2EndGame", "TZ2CopVsPerpResults", "TZ2ReplayControls"}) {
        SCOPED_TRACE(className);
        raceManager()->SetResultRace(&R());
        dialog = Make("dialog", className, nullptr);
        // The dialogs begin here without any children, so this also checks that they cope with
        // missing lists and texts.
        dialog->Begin();
        dialog->DoModal();
        // Puts the front end into the state that RaceDialog::Idle reads as the end of the replay.
        fe->SetResult(23);
        // One idle pass is enough: the check comes before the simulation frame.
        dialog->OnIdle(16);
        EXPECT_EQ(dialog->GetExitCode(), 23u);
        // Cleared before the next dialog opens, or that one would close on its first idle pass for
        // the wrong reason.
        fe->SetResult(0);
        dialog->EndModal();
        GUI_Destroy(dialog);
        dialog = nullptr;
    }
    // The end of a replay is not a results exit, so none of the dialogs may save the profile.
    EXPECT_TRUE(saves.empty());
}

TEST_F(RaceDialogsTest, TheEndGameButtonsEndTheMenuAndANextRaceLeadsInAnUnfinishedTournament) {
    SetBank(77);
    struct Case {
        const char* name;
        int raceType;
        bool complete;
        bool nextRace;
    } cases[] = {{"single race", 0, false, false}, {"unfinished tournament", 2, false, true},
                 {"complete tournament", 2, true, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rules->SetData(kRaceType, c.raceType);
        Tournament* t = rules->GetEventTournament();
        ASSERT_NE(t, nullptr);
        t->Start();
        // Advances to the end by the tournament's own rule, so the test doesn't depend on how many
        // races it has.
        if (c.complete)
            while (!t->IsComplete()) t->Advance();
        dialog = Make("<ENDGAMEMENU>", "TZ2EndGame", nullptr);
        GUI* b3 = Make("B3", "GButton", dialog);
        // A text and a tab position that the dialog doesn't set itself, so the checks can tell an
        // untouched button from a changed one.
        b3->SetText(GUIStr("Continue"));
        b3->SetTabOrder(2);
        Make("<TOTAL>", "GText", dialog);
        dialog->Begin();
        EXPECT_EQ(TextOf(dialog->FindChild("<TOTAL>")), "77");
        EXPECT_EQ(TextOf(b3), c.nextRace ? Id(kTxtNextRace) : "Continue");
        EXPECT_EQ(b3->GetTabOrder(), c.nextRace ? 0 : 2);
        GUI_Destroy(dialog);
        dialog = nullptr;
    }
    struct Button {
        uint32_t (*handler)(GUI*, int, int, int);
        uint32_t code;
    } buttons[] = {{EndGame_RestartRace, 17}, {EndGame_ViewReplay, 18}, {EndGame_Continue, 19}};
    // The handlers are called directly with a button placed straight on the menu, because they end
    // the button's parent. The menu needs no modal loop for its exit code to be set.
    for (const Button& b : buttons) {
        dialog = Make("<ENDGAMEMENU>", "TZ2EndGame", nullptr);
        GUI* button = Make("B", "GButton", dialog);
        dialog->Begin();
        b.handler(button, BEVENT_PRESSED, 0, 0);
        EXPECT_EQ(dialog->GetExitCode(), b.code);
        GUI_Destroy(dialog);
        dialog = nullptr;
    }
}

TEST_F(RaceDialogsTest, CopResultsListHumanScoresAndLeaveOnlyOnEnter) {
    // The rows follow this order: row 0 is car 1, a human cop with 2 arrests; row 1 is car 0, a
    // human racer with 1 getaway; row 2 is car 2.
    R().order = {1, 0, 2};
    R().SetDriver(1, Race::kHumanCop, "Cop");
    R().SetDriver(2, 0, "Bot");
    R().GetRaceResults(1)->m_arrestCount = 2;
    R().GetRaceResults(0)->m_eludedCount = 1;
    // A computer-driven car gets a count too, so the blank score in its row proves that the count
    // is left out.
    R().GetRaceResults(2)->m_eludedCount = 4;
    rules->SetData(kNumRaces, 3);
    raceManager()->SetResultRace(&R());
    dialog = Make("<COPVSPERPRESULTS>", "TZ2CopVsPerpResults", nullptr);
    Make("<RESULTS>", "GListBox", dialog);
    dialog->Begin();
    dialog->DoModal();
    GUI* list = dialog->FindChild("<RESULTS>");
    EXPECT_EQ(Cell(list, 0, 3), "2 of 3");
    EXPECT_EQ(Cell(list, 1, 3), "1 of 3");
    EXPECT_EQ(Cell(list, 2, 3), "");
    EXPECT_EQ(Cell(list, 2, 1), "Bot");

    // Esc, Space, the arrows and a repeated Enter do nothing; Enter leaves after the save.
    for (int key : {1, 57, 200, 208, 203, 205})
        EXPECT_TRUE(dialog->SendEvent(GEVENT_KEYDOWN, key, 0)) << key;
    // The repeat bit is set, so this Enter must not leave.
    dialog->SendEvent(GEVENT_KEYDOWN, 28, 1);
    EXPECT_EQ(dialog->GetExitCode(), 0u);
    // The first real Enter meets a failing save and must leave the dialog open; the same key has
    // to work once the save succeeds.
    saveAnswer = false;
    dialog->SendEvent(GEVENT_KEYDOWN, 28, 0);
    EXPECT_EQ(dialog->GetExitCode(), 0u);
    saveAnswer = true;
    dialog->SendEvent(GEVENT_KEYDOWN, 28, 0);
    EXPECT_EQ(dialog->GetExitCode(), 22u);
    // One save for each unrepeated Enter, the refused one and the accepted one; the other keys
    // caused none.
    EXPECT_EQ(saves.size(), 2u);
}

class ReplayControlsTest : public RaceDialogsTest {
protected:
    TZ2ReplayControls* Open() {
        dialog = Make("<REPLAYCONTROLS>", "TZ2ReplayControls", nullptr);
        for (const char* tag : {"<PAUSE_PLAY>", "<EJECT>", "<FASTER>", "<SLOWER>"}) Make(tag, "GButton", dialog);
        Make("<SPEED>", "GText", dialog);
        dialog->Begin();
        dialog->DoModal();
        return static_cast<TZ2ReplayControls*>(dialog);
    }
    // The clock's seconds left off its ticks, so a reset shows.
    void Lead() { SimClock::Get().SetWallSeconds(100.0f); }
    // An exact comparison is enough, because 100.0f has an exact float value and an untouched
    // clock gives it back unchanged.
    bool WasReset() const { return SimClock::Get().GetWallSeconds() != 100.0f; }
};

TEST_F(ReplayControlsTest, SpeedStepsStayInTheTableAndOnlyASlowerStepResetsTheSeconds) {
    TZ2ReplayControls* replay = Open();
    SimClock& clock = SimClock::Get();
    EXPECT_EQ(TextOf(dialog->FindChild("<SPEED>")), "1x");
    EXPECT_EQ(TextOf(dialog->FindChild("<PAUSE_PLAY>")), Id(kTxtReplayPause));
    // Index 0 and index 5 are the two ends of the table, and a step past either stays there. A
    // slower step refused at index 0 must not reset the seconds, and neither may a step of 0.
    struct Case {
        int from, step, to;
        bool reset;
    } cases[] = {{0, -1, 0, false}, {5, -1, 4, true}, {4, 1, 5, false}, {5, 1, 5, false}, {3, 0, 3, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + " by " + std::to_string(c.step));
        // Sets the index without touching the clock, so the time scale checked below can only come
        // from ChangeSpeed.
        replay->mSpeedIndex = c.from;
        Lead();
        replay->ChangeSpeed(c.step);
        EXPECT_EQ(replay->GetSpeedIndex(), c.to);
        EXPECT_EQ(clock.GetTimeScale(), TZ2ReplayControls::kSpeeds[c.to].scale);
        EXPECT_EQ(TextOf(dialog->FindChild("<SPEED>")), TZ2ReplayControls::kSpeeds[c.to].label);
        EXPECT_EQ(WasReset(), c.reset);
    }
    // Right held down steps with every repeat.
    replay->mSpeedIndex = 1;
    // One press and two repeats take the index from 1 to 4: unlike the results dialogs, the replay
    // controls act on repeats.
    for (uint32_t repeat : {0u, 1u, 2u}) dialog->SendEvent(GEVENT_KEYDOWN, 205, int(repeat));
    EXPECT_EQ(replay->GetSpeedIndex(), 4);
    // Key 211 is a slower step, from 4 back to 3.
    dialog->SendEvent(GEVENT_KEYDOWN, 211, 0);
    EXPECT_EQ(replay->GetSpeedIndex(), 3);
    // The clock is shared, so normal speed is restored for whatever runs next.
    clock.SetTimeScale(1.0f);
}

TEST_F(ReplayControlsTest, APausedReplayStaysPausedThroughSpeedChangesAndEjectEndsWith22) {
    TZ2ReplayControls* replay = Open();
    SimClock& clock = SimClock::Get();
    dialog->SendEvent(GEVENT_KEYDOWN, 57, 0);
    EXPECT_TRUE(clock.IsPaused());
    EXPECT_EQ(TextOf(dialog->FindChild("<PAUSE_PLAY>")), Id(kTxtReplayPlay));
    // One step up and two down end one step below the starting speed of 1x, which is a scale of
    // 0.5. The clock must stay paused through all three.
    replay->ChangeSpeed(1);
    replay->ChangeSpeed(-1);
    replay->ChangeSpeed(-1);
    EXPECT_TRUE(clock.IsPaused());
    EXPECT_EQ(clock.GetTimeScale(), 0.5f);
    dialog->SendEvent(GEVENT_KEYDOWN, 1, 0);
    EXPECT_EQ(dialog->GetExitCode(), 22u);
    // Both the pause and the speed were changed on the shared clock, so both are undone.
    clock.Unpause();
    clock.SetTimeScale(1.0f);
}

}  // namespace tz2raceresults_test
