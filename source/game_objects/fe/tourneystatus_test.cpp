/*
 * Puts the screen together by hand from the parts it looks up, then checks what each display state
 * shows and where Next and Back lead. A test prepares the tournament and the static display state
 * first, because creating the screen already moves that state on. Button presses go straight to
 * OnNotify(), and their effect is read from the exit code, the display state and the top of the
 * screen history. Asserts are caught as texts in boxes.
 */
#include "source/game_objects/fe/tourneystatus.h"

#include "source/game_objects/fe/pc/listsenv_test.h"

#include <cstring>
#include <string>
#include <vector>

#include "libs/plexa/include/gui/glistbox.h"
#include "libs/plexa/include/gui/gnames.h"
#include "source/game_objects/fe/fe.h"
#include "source/game_objects/fe/mticker.h"
#include "source/sim/race/playersetup.h"
#include "source/sim/race/racemanager.h"
#include "source/sim/race/tournament.h"
#include "source/utilities/system_init/systemmanager.h"
#include "tests/support/workdir.h"

namespace tourneystatus_test {

using namespace TextIds;

// The text expected for an id in this environment: its name followed by " text", so a test can
// compare without real wording.
std::string IdText(int id) { return std::string(kTextIdNames[id]) + " text"; }

class TourneyStatusTest : public ListsIniEnv {
protected:
    TourneyStatusTest() : ListsIniEnv("") {}
    void SetUp() override {
        ListsIniEnv::SetUp();
        fe = frontEnd();
        ASSERT_NE(fe, nullptr);
        fe->ClearHistory();
        tournament = rules->GetEventTournament();
        ASSERT_NE(tournament, nullptr);
        tournament->Reset();
        // The display state is static and outlives a screen, so without this a test would start
        // where the one before stopped.
        TourneyStatus::SetDisplayState(TourneyStatus::kStartingGrid);
        std::snprintf(rules->GetPlayerSetup(0)->mName, sizeof rules->GetPlayerSetup(0)->mName, "Ann");
    }
    void TearDown() override {
        for (GUI* g : made) GUI_Destroy(g);
        if (fe) fe->ClearHistory();
        ListsIniEnv::TearDown();
    }
    // An object with a parent is not recorded, so TearDown() destroys roots alone and leaves the
    // parts to go with them.
    GUI* Make(const char* tag, const char* className, GUI* parent) {
        GUI* object = GUI_CreateByName(className, parent);
        if (object) object->SetName(GUIStr(tag));
        if (object && !parent) made.push_back(object);
        return object;
    }
    // The screen with every part it fills; begun unless the test sets something up first.
    GUI* Screen(bool begin = true) {
        // The constructor runs here, before any part exists, and settles the display state. The
        // parts are looked up in Begin(), so they have to be added in between.
        GUI* screen = Make("TourneyStatus", "TourneyStatus", nullptr);
        for (const char* tag : {"tx01b", "<RACE>", "<TRACK>"}) Make(tag, "GText", screen);
        Make("<READER>", "MTicker", screen);
        Make("<LIST>", "GListBox", screen);
        Make("Next", "GButton", screen);
        Make("Back", "GButton", screen);
        if (begin) screen->Begin();
        return screen;
    }
    static void Press(GUI* screen, const char* button, int p2 = 0) {
        screen->OnNotify(screen->FindChild(button), BEVENT_PRESSED, 0, p2);
    }
    // Tells a part that is absent from one that is hidden, so a wrong tag cannot pass for a hidden
    // text.
    static std::string TextOf(GUI* screen, const char* tag) {
        GUI* child = screen->FindChild(tag);
        if (!child) return "<missing>";
        return child->IsVisible() ? child->GetText().ToNarrow() : "<hidden>";
    }
    static std::string Cell(GUI* screen, int row, int column) {
        return static_cast<GListBox*>(screen->FindChild("<LIST>"))->GetItemText(row, column).ToNarrow();
    }
    static std::vector<std::string> Column(GUI* screen, int column) {
        auto* list = static_cast<GListBox*>(screen->FindChild("<LIST>"));
        std::vector<std::string> out;
        for (int row = 0; row < list->GetCount(); ++row) out.push_back(Cell(screen, row, column));
        return out;
    }
    std::string Top() const {
        FEScreenEntry* top = fe->PeekScreen();
        return top ? top->GetClassName().ToNarrow() : "";
    }
    // Cars 0 (a player), 1 to 3 (computer drivers), 4 a cop and 5 with the seventh word set.
    void PackField(int races) {
        // One player, three computer drivers and two more make six cars. The list leaves out cars
        // 4 and 5 because of their cop and traffic words, so the tests expect four rows.
        tournament->Start();
        tournament->SetNumRaces(races);
        tournament->SetNumHumans(1);
        tournament->SetNumAI(3);
        tournament->SetNumCops(2);
        for (int car = 0; car < 6; ++car) {
            CarSlot slot;
            slot.mHuman = car == 0;
            slot.mCop = car == 4;
            slot.mTraffic = car == 5;
            tournament->PackCar(car, slot);
        }
    }
    // The places are given by car index, with 0 for the winner. They are stored before Advance(),
    // which moves the current race on.
    void RunRace(const std::vector<int>& places) {
        const int race = tournament->GetCurrentRace();
        for (size_t car = 0; car < places.size(); ++car) tournament->SetPlace(race, int(car), places[car]);
        tournament->Advance();
    }

    ScopedWorkDir dir{"tourneystatus"};
    FE* fe = nullptr;
    Tournament* tournament = nullptr;
    std::vector<GUI*> made;
};

TEST_F(TourneyStatusTest, AThreeRaceTournamentShowsGridResultStandingsAndTheFinalStandings) {
    rules->SetData(kGameMode, kSingleChallenge);
    rules->SetData(kRaceType, 2);
    rules->SetData(kNumPlayers, 1);
    rules->SetData(kNumOpps, 2);
    rules->SetData(kCops, 0);
    rules->SetNumCops(0);
    rules->SetData(kNumRaces, 3);
    for (int race = 0; race < 3; ++race) tournament->SetRaceInfo(race, TourneyRaceInfo{race + 1, 0, 2 + race, 1, 0, 0, 0});
    // The last pass takes two entries off the history, so the main menu must lie under the
    // challenge screen to be uncovered at the end.
    fe->PushScreen(GUIStr("Main"), GUIStr("MainMenu"));
    fe->PushScreen(GUIStr("Single"), GUIStr("SingleChallengeScreen"));

    struct Pass {
        int title;        // 0 hidden
        bool trackShown;  // the race just run
        const char* next;  // the screen queued by Next
        int code;
    };
    const Pass grid{kTxtStartingGrid, false, "CarSelectScreen", 4};
    const Pass result{kTxtPrevResult, true, "TourneyStatus", 4};
    const Pass standings{kTxtTourneyStandings, false, "CarSelectScreen", 4};
    const Pass last{kTxtPrevResult, true, "TourneyStatus", 4};
    const Pass final{0, false, "MainMenu", 5};
    // Round 0 comes before the first race and rounds 1 to 3 after each race. The last result leads
    // to the final standings instead of the plain ones, with no car selection after it.
    const std::vector<std::vector<Pass>> rounds = {{grid}, {result, standings}, {result, standings}, {last, final}};
    for (size_t round = 0; round < rounds.size(); ++round) {
        for (const Pass& pass : rounds[round]) {
            SCOPED_TRACE("round " + std::to_string(round) + " title " + std::to_string(pass.title));
            GUI* screen = Screen();
            ASSERT_NE(raceManager()->GetRace(), nullptr) << "the screen makes the race";
            EXPECT_EQ(TextOf(screen, "tx01b"), pass.title ? IdText(pass.title) : "<hidden>");
            EXPECT_EQ(TextOf(screen, "<TRACK>") == "<hidden>", !pass.trackShown);
            auto* ticker = static_cast<MTicker*>(screen->FindChild("<READER>"));
            // Messages may be waiting or already on the move, so both counts are added to find the
            // six copies queued.
            EXPECT_EQ(ticker->GetPendingCount() + ticker->GetActiveCount(), 6u);
            EXPECT_EQ(Column(screen, 1).size(), size_t(tournament->GetNumHumans() + tournament->GetNumAI()))
                << "every racer, no cop";
            Press(screen, "Next");
            EXPECT_EQ(screen->GetExitCode(), uint32_t(pass.code));
            EXPECT_EQ(Top(), pass.next);
        }
        if (round + 1 >= rounds.size()) continue;
        RunRace({0, 1, 2});
        // The race starts with a fresh history; the menus come back to the main menu and this screen.
        fe->ClearHistory();
        fe->PushScreen(GUIStr("Main"), GUIStr("MainMenu"));
        fe->PushScreen(GUIStr("TourneyStatus"), GUIStr("TourneyStatus"));
    }
    EXPECT_EQ(TourneyStatus::GetDisplayState(), TourneyStatus::kStartingGrid);
    EXPECT_FALSE(raceManager()->HasRace()) << "the tournament's race object is ended";
}

TEST_F(TourneyStatusTest, StandingsRankByPointsThenPlayersThenFirstPlaces) {
    PackField(3);
    const int busted = Tournament::kNoPointsPlace + 3;
    // Place 0 earns 8 points and each place after it one less; a bust earns none. Over the two
    // races car 0 gets 7 + 7, car 1 gets 8 + 6, car 2 gets 6 + 2 and car 3 gets 0 + 8. Car 0 leads
    // although car 1 has won a race, because being a player counts before first places.
    RunRace({1, 0, 2, busted, 3, 4});
    RunRace({1, 2, 6, 0, 3, 4});  // 14, 14, 8, 8: the player first, then the winner of a race
    for (int car = 0; car < 4; ++car) {
        tournament->SetValue(car, 3600 + car * 60);
        tournament->SetResult(car, car == 1 ? 0 : 1200);
    }
    TourneyStatus::SetDisplayState(TourneyStatus::kStandings);
    GUI* screen = Screen();
    EXPECT_EQ(Column(screen, 0), (std::vector<std::string>{"1", "2", "3", "4"}));
    EXPECT_EQ(Column(screen, 5), (std::vector<std::string>{"14", "14", "8", "8"}));
    auto* list = static_cast<GListBox*>(screen->FindChild("<LIST>"));
    std::vector<int> order;
    for (int row = 0; row < list->GetCount(); ++row) order.push_back(int(list->GetItemData(row, 0)));
    EXPECT_EQ(order, (std::vector<int>{0, 1, 3, 2}));
    EXPECT_EQ(Cell(screen, 0, 1), "Ann");
    EXPECT_EQ(Cell(screen, 0, 2), "") << "times only on the result";
    GUIStr counter;
    // Two races are run, and the standings count the one to come, hence 3 of 3.
    counter.Format(GUIStr(int(kTxtRaceCounter)), 3, 3);
    EXPECT_EQ(TextOf(screen, "<RACE>"), counter.ToNarrow());
    EXPECT_EQ(TextOf(screen, "Back"), IdText(kTxtBack));

    // The result of the second race, with the first race's bust moved to it.
    tournament->SetPlace(1, 2, Tournament::kNoPointsPlace + 2);
    TourneyStatus::SetDisplayState(TourneyStatus::kPrevResult);
    screen = Screen();
    struct Row {
        int car;
        std::string time, best, points;
    };
    // Rows follow the second race's places: car 3 won, car 2 is now bust. Car 3's time is 3600 + 3
    // * 60 = 3780 ticks, which is 63 seconds. Car 1 has a time but a best lap of 0, so DNF stands
    // in that column alone.
    const std::vector<Row> rows = {{3, "01:03.00", "00:20.00", "8"},
                                   {0, "01:00.00", "00:20.00", "7"},
                                   {1, "01:01.00", IdText(kTxtDNF), "6"},
                                   {2, IdText(kTxtBusted), "00:20.00", "0"}};
    ASSERT_EQ(list = static_cast<GListBox*>(screen->FindChild("<LIST>")), list);
    ASSERT_EQ(static_cast<GListBox*>(screen->FindChild("<LIST>"))->GetCount(), 4);
    for (size_t row = 0; row < rows.size(); ++row) {
        SCOPED_TRACE(row);
        EXPECT_EQ(int(static_cast<GListBox*>(screen->FindChild("<LIST>"))->GetItemData(int(row), 0)), rows[row].car);
        EXPECT_EQ(Cell(screen, int(row), 2), rows[row].time);
        EXPECT_EQ(Cell(screen, int(row), 3), rows[row].best);
        EXPECT_EQ(Cell(screen, int(row), 4), rows[row].points);
    }
    EXPECT_EQ(TextOf(screen, "Next"), IdText(kTxtNext));
    EXPECT_TRUE(boxes.empty());
}

TEST_F(TourneyStatusTest, TheGridFollowsTheStartingOrderAndAStrayPlayerIndexAsserts) {
    PackField(2);
    GUI* screen = Screen(false);
    // Set after the constructor has made the race and before Begin() sorts the list. Cars 4 and 5
    // have the highest position, so they would head the list if they were not left out.
    const int positions[] = {1, 3, 0, 2, 9, 9};
    for (int car = 0; car < 6; ++car) rules->GetCarSlot(car)->mStartPosition = positions[car];
    screen->Begin();
    auto* list = static_cast<GListBox*>(screen->FindChild("<LIST>"));
    std::vector<int> order;
    for (int row = 0; row < list->GetCount(); ++row) order.push_back(int(list->GetItemData(row, 0)));
    EXPECT_EQ(order, (std::vector<int>{1, 3, 0, 2}));
    EXPECT_EQ(Column(screen, 5), (std::vector<std::string>{"0", "0", "0", "0"}));
    EXPECT_TRUE(boxes.empty());

    // A player's car past the two local players has no profile to name it.
    CarSlot stray;
    // Car 2 is marked as a player, while names exist for cars 0 and 1, so filling the list raises
    // the assert.
    stray.mHuman = 1;
    tournament->PackCar(2, stray);
    Screen();
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes[0].find("(int)ci==0 || (int)ci==1"), std::string::npos);
}

TEST_F(TourneyStatusTest, BackLeavesAndRepeatedPressesAreIgnored) {
    PackField(3);
    RunRace({0, 1, 2, 3, 4, 5});
    // One race has been run, so the first case arrives as kStartingGrid and is moved to
    // kPrevResult before Back is pressed. That gives up the tournament's race object. Back from
    // the standings keeps it and returns to the grid state.
    struct Case {
        int state;
        int after;
        bool raceEnded;
    } cases[] = {{TourneyStatus::kStartingGrid, TourneyStatus::kBackedOut, true},
                 {TourneyStatus::kStandings, TourneyStatus::kStartingGrid, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        fe->PushScreen(GUIStr("Single"), GUIStr("SingleChallengeScreen"));
        fe->PushScreen(GUIStr("TourneyStatus"), GUIStr("TourneyStatus"));
        TourneyStatus::SetDisplayState(c.state);
        GUI* screen = Screen();
        // A low byte of 1 marks a repeat: the screen must stay, with its exit code still 0.
        Press(screen, "Back", 1);
        EXPECT_EQ(screen->GetExitCode(), 0u) << "a repeat does nothing";
        Press(screen, "Back");
        EXPECT_EQ(screen->GetExitCode(), 5u);
        EXPECT_EQ(TourneyStatus::GetDisplayState(), c.after);
        EXPECT_EQ(raceManager()->HasRace(), !c.raceEnded);
        EXPECT_EQ(Top(), "SingleChallengeScreen");
        fe->ClearHistory();
    }
    // Held keys repeat; the screen takes only the first press.
    GUI* screen = Screen();
    // The low byte of the modifiers is 1, a repeat, so the key is reported as handled and goes no
    // further.
    EXPECT_TRUE(screen->OnKeyDown(28, 1));
}

}  // namespace tourneystatus_test
