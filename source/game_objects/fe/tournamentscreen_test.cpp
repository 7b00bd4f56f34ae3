/*
 * Builds the tournament page from written layouts and a small lists file, then works its toggles
 * by tag. The fixture resets the event tournament and hooks the message box, so a test can put a
 * tournament in progress, choose the answer a question gets and read what was asked. Results are
 * read back from the rules, the tournament and the front end's screen history. Asserts raised on
 * the way turn up as texts in boxes, which the ordinary paths must leave empty.
 */
#include "source/game_objects/fe/tournamentscreen.h"

#include "source/game_objects/fe/pc/listsenv_test.h"

#include <map>
#include <string>
#include <vector>

#include "libs/plexa/include/gui/gnames.h"
#include "source/game_objects/fe/fe.h"
#include "source/game_objects/fe/screenbox.h"
#include "source/game_objects/fe/togglebutton.h"
#include "source/sim/race/tournament.h"
#include "source/utilities/system_init/systemmanager.h"
#include "tests/support/workdir.h"
#include "tools/datakit/lib/guifrontend.h"
#include "tools/datakit/lib/guilayout.h"

namespace tournamentscreen_test {

using namespace TextIds;

}  // namespace tournamentscreen_test

namespace tournamentscreen_test {

// Each entry is a label and the value its toggle reports when selected, so traffic at Lots reads
// 2. The tests select from these values, and those StartTournament() gives, such as four races,
// have to be listed for a toggle to show them.
const char* const kListsIni =
    "[<NUM_PLAYERS>]\nOne=1\nTwo=2\n"
    "[<COPS>]\nOff=0\nOn=1\n"
    "[<NUM_OPPONENTS_TOURNAMENT>]\nNone=0\nOne=1\nThree=3\nSeven=7\n"
    "[<OPPONENT_CARS_TOURNAMENT>]\nkClass1=kClass1\nkClass3=kClass3\nkRandomClass=kRandomClass\n"
    "[<OPPONENT_SKILL>]\nkBeginner=0\nkIntermediate=1\nkAdvanced=2\n"
    "[<TRAFFIC>]\nNone=0\nSome=1\nLots=2\n"
    "[<NUM_RACES>]\nTwo=2\nThree=3\nFour=4\nEight=8\n";

// The toggles that lock while a tournament is continued. The load-new toggle is left out: it stays
// enabled then, and is disabled when there is nothing to continue.
const char* const kSettingTags[] = {"<NUM_PLAYERS>", "<COPS>", "<NUM_OPPONENTS_TOURNAMENT>", "<OPPONENT_CARS_TOURNAMENT>",
                                    "<OPPONENT_SKILL>", "<TRAFFIC>", "<NUM_RACES>"};

class TournamentScreenTest : public ListsIniEnv {
protected:
    TournamentScreenTest() : ListsIniEnv(kListsIni) {}
    void SetUp() override {
        WriteLayouts(datakit::GuiChallengePages());
        ListsIniEnv::SetUp();
        fe = frontEnd();
        ASSERT_NE(fe, nullptr);
        rules->SetData(kGameMode, kSingleChallenge);
        tournament = rules->GetEventTournament();
        ASSERT_NE(tournament, nullptr);
        tournament->Reset();
        // Takes the place of the box: it notes title, text and style as one string and returns
        // answer as it stands at the time of the call, so a test may change it after set-up.
        ScreenBox_SetHook([this](const GUIStr& text, const GUIStr& title, uint32_t style) {
            asked.push_back(title.ToNarrow() + ": " + text.ToNarrow() + " " + std::to_string(style));
            return answer;
        });
    }
    void TearDown() override {
        // The hook captures this fixture, so it is removed before the fixture goes away.
        ScreenBox_SetHook({});
        for (GUI* g : made) GUI_Destroy(g);
        if (fe) fe->ClearHistory();
        ListsIniEnv::TearDown();
    }
    // The page under a screen of its own, filled as the screen's first update does.
    TournamentScreen* Page() {
        GUI* root = GUI_CreateByName("GInterface", nullptr);
        made.push_back(root);
        GUI* page = GUI_Create(GUI_InterfaceFile, "Tournament", "TournamentScreen", root);
        if (page) page->SendEvent(GEVENT_INITIALUPDATE, 0, 0);
        return static_cast<TournamentScreen*>(page);
    }
    static ToggleButton* Toggle(GUI* page, const char* tag) {
        return static_cast<ToggleButton*>(GUI_DynamicCast(&ToggleButton::ClassName, page->FindChild(tag)));
    }
    // Reads the data in column 0 from the top row down, so a comparison checks the order of the
    // entries as well as their values.
    static std::vector<int> Entries(ToggleButton* toggle) {
        std::vector<int> out;
        for (int row = 0; row < toggle->GetCount(); ++row) out.push_back(int(toggle->GetItemData(row, 0)));
        return out;
    }
    // A tournament of four races for two players, three opponents and cops, between races.
    void StartTournament() {
        tournament->Start();
        tournament->SetNumRaces(4);
        tournament->SetNumHumans(2);
        tournament->SetNumAI(3);
        tournament->SetNumCops(2);
        tournament->SetOppSkill(1);
        tournament->SetTraffic(2);
        tournament->SetOppCarClass(kClass3);
        tournament->Advance();
    }
    // One toggle that differs is enough for false. A false for on = true therefore does not mean
    // that all the settings are locked, so callers pass the state they expect.
    bool SettingsEnabled(GUI* page, bool on) {
        for (const char* tag : kSettingTags)
            if (Toggle(page, tag)->IsEnabled() != on) return false;
        return true;
    }

    ScopedWorkDir dir{"tournamentscreen"};
    FE* fe = nullptr;
    Tournament* tournament = nullptr;
    std::vector<GUI*> made;
    std::vector<std::string> asked;
    int answer = 2;
};

// A finished tournament counts the same as none: create-new is the sole entry, the load-new toggle
// is disabled and the settings are open. An unfinished one adds the continue entry as the second
// row, selects it and locks the settings.
TEST_F(TournamentScreenTest, ATournamentInProgressMayBeContinuedWithItsOwnSettings) {
    struct Case {
        const char* name;
        bool inProgress, complete;
    } cases[] = {{"none", false, false}, {"in progress", true, false}, {"complete", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tournament->Reset();
        if (c.inProgress) StartTournament();
        if (c.complete)
            while (!tournament->IsComplete()) tournament->Advance();
        const bool continuing = c.inProgress && !c.complete;
        // Zeroed so that the values checked below have to come from the tournament, not from an
        // earlier case.
        for (int field : {kNumPlayers, kNumOpps, kOppCarClass, kCops, kOppSkill, kTraffic, kNumRaces})
            rules->SetData(field, 0);
        GUI* page = Page();
        ASSERT_NE(page, nullptr);
        ToggleButton* loadNew = Toggle(page, "<TOURNAMENT_LOAD_NEW>");
        EXPECT_EQ(Entries(loadNew), (continuing ? std::vector<int>{1, 0} : std::vector<int>{1}));
        EXPECT_EQ(loadNew->GetItemText(0, 0).ToNarrow(), "kTxtCreateNew text");
        EXPECT_EQ(loadNew->GetSelectedData(), continuing ? 0 : 1);
        EXPECT_EQ(loadNew->IsEnabled(), continuing);
        EXPECT_TRUE(SettingsEnabled(page, !continuing));
        if (!continuing) continue;
        // StartTournament() sets two cops, but the cops setting is on or off, so it reads 1 here.
        const std::map<int, int> expected = {{kNumPlayers, 2}, {kNumOpps, 3}, {kOppCarClass, kClass3}, {kCops, 1},
                                             {kOppSkill, 1},   {kTraffic, 2}, {kNumRaces, 4}};
        for (const auto& [field, value] : expected) EXPECT_EQ(rules->GetData(field), value) << "field " << field;
        EXPECT_EQ(Toggle(page, "<NUM_RACES>")->GetSelectedData(), 4);

        // Choosing a new tournament opens the settings again.
        loadNew->SelectData(1);
        EXPECT_TRUE(SettingsEnabled(page, true));
    }
    EXPECT_TRUE(boxes.empty());
}

// A value that is neither continue nor create-new raises one assert; a page without children
// raises one for each toggle it looks for.
TEST_F(TournamentScreenTest, AnUnknownChoiceAndMissingTogglesAssert) {
    GUI* page = Page();
    ToggleButton* loadNew = Toggle(page, "<TOURNAMENT_LOAD_NEW>");
    loadNew->AddItem(GListItem("odd", 7));
    loadNew->SelectData(7);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("invalid value"), std::string::npos);

    boxes.clear();
    // Made by class name with no layout, so there are no toggles to find. Begin() reports them one
    // by one, in the order of the names below.
    GUI* bare = GUI_CreateByName("TournamentScreen", nullptr);
    made.push_back(bare);
    bare->Begin();
    const char* const names[] = {"mLoadNew", "mPlayerNum", "mCopOnOff", "mOpponentNum", "mOpponentClass",
                                 "mOpponentSkill", "mTrafficDensity", "mNumberOfRaces"};
    ASSERT_EQ(boxes.size(), 8u);
    for (int i = 0; i < 8; ++i)
        EXPECT_NE(boxes[size_t(i)].find(std::string("missing ") + names[i] + " ToggleButton"), std::string::npos);
}

// The question comes up when a tournament is in progress and a new one is chosen. Answer 2 lets
// the race start; 3 and 7 both refuse. The two cases that ask nothing carry answer 3, so they
// would fail if the answer were used.
TEST_F(TournamentScreenTest, ANewTournamentOverOneInProgressIsAskedAbout) {
    struct Case {
        const char* name;
        bool inProgress;
        int choice;
        int answer;
        bool asks, allowed;
    } cases[] = {
        {"nothing to lose", false, 1, 3, false, true},  {"continuing", true, 0, 3, false, true},
        {"yes", true, 1, 2, true, true},                {"no", true, 1, 3, true, false},
        {"no box", true, 1, 7, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tournament->Reset();
        if (c.inProgress) StartTournament();
        auto* page = Page();
        Toggle(page, "<TOURNAMENT_LOAD_NEW>")->SelectData(c.choice);
        asked.clear();
        answer = c.answer;
        EXPECT_EQ(page->ConfirmNew(), c.allowed);
        EXPECT_EQ(asked, c.asks ? std::vector<std::string>{"kTxtAreYouSur text: kTxtCreatTourWarn text 18"}
                                : std::vector<std::string>{});
    }
}

TEST_F(TournamentScreenTest, LeavingForTheRaceWritesTheSetupOrGoesOnToTheStandings) {
    // Apart from cops, these differ from what StartTournament() sets, for example three races
    // against four, so a value left over from the old tournament would be noticed.
    const std::map<std::string, int> choices = {{"<NUM_PLAYERS>", 1}, {"<COPS>", 1}, {"<NUM_OPPONENTS_TOURNAMENT>", 7},
                                                {"<OPPONENT_CARS_TOURNAMENT>", kRandomClass}, {"<OPPONENT_SKILL>", 2},
                                                {"<TRAFFIC>", 1}, {"<NUM_RACES>", 3}};
    struct Case {
        const char* name;
        bool inProgress;
        int choice;
        int code;
    } cases[] = {{"new", true, 1, 4}, {"continue", true, 0, 4}, {"back", true, 1, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tournament->Reset();
        if (c.inProgress) StartTournament();
        const uint32_t state = tournament->m_state;
        TournamentScreen* page = Page();
        Toggle(page, "<TOURNAMENT_LOAD_NEW>")->SelectData(c.choice);
        if (c.choice == 1) {
            for (const auto& [tag, value] : choices) ASSERT_TRUE(Toggle(page, tag.c_str())->SelectData(value)) << tag;
        }
        fe->ClearHistory();
        fe->PushScreen(GUIStr("Single"), GUIStr("SingleChallengeScreen"));
        fe->PushScreen(GUIStr("TrackSelect"), GUIStr("TrackSelectScreen"));
        // Both start out opposite to what a race exit writes, so a write, or its absence on the
        // way back, can be seen.
        rules->SetData(kRaceType, 0);
        rules->SetTournamentTracksFlag(true);
        page->GetRoot()->Exit(uint32_t(c.code));

        const std::string top = fe->PeekScreen()->GetClassName().ToNarrow();
        if (c.code != 4) {
            EXPECT_EQ(rules->GetData(kRaceType), 0);
            EXPECT_TRUE(rules->GetTournamentTracksFlag());
            EXPECT_EQ(tournament->m_state, state);
            EXPECT_EQ(top, "TrackSelectScreen");
            continue;
        }
        EXPECT_EQ(rules->GetData(kRaceType), 2);
        EXPECT_FALSE(rules->GetTournamentTracksFlag());
        if (c.choice == 0) {
            EXPECT_EQ(tournament->m_state, state) << "the tournament goes on";
            EXPECT_EQ(top, "TourneyStatus");
            // Taking the standings off shows what lies below: the track selection has been removed
            // from the history, not just covered.
            fe->PopScreen();
            EXPECT_EQ(fe->PeekScreen()->GetClassName().ToNarrow(), "SingleChallengeScreen") << "no track selection";
            continue;
        }
        EXPECT_EQ(top, "TrackSelectScreen");
        // The old tournament was one race in; the new one is back at race 0, not yet running, with
        // the race count chosen on the page.
        EXPECT_FALSE(tournament->IsRunning());
        EXPECT_EQ(tournament->GetCurrentRace(), 0);
        EXPECT_EQ(tournament->GetNumRaces(), 3);
        const std::map<int, int> expected = {{kNumPlayers, 1}, {kCops, 1}, {kNumOpps, 7}, {kOppCarClass, kRandomClass},
                                             {kOppSkill, 2},   {kTraffic, 1}, {kNumRaces, 3}};
        for (const auto& [field, value] : expected) EXPECT_EQ(rules->GetData(field), value) << "field " << field;
        EXPECT_EQ(rules->GetNumCops(), 1);
        EXPECT_EQ(rules->GetCarSlotValue(1), -1);
    }
    EXPECT_TRUE(boxes.empty());
}

}  // namespace tournamentscreen_test
