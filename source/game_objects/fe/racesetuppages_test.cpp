/*
 * Builds the set-up pages from written layouts, picks values in their toggles, sends an exit and
 * reads back what reached the shared rules object. The first fixture makes single pages and keeps
 * the message boxes and front-end notices they raise. The second opens the whole challenge screen,
 * where a guard decides whether an exit gets through to the shown page. Marker values are put into
 * the rules before an exit, so a field the page left alone can be told from one it wrote.
 */
#include "source/game_objects/fe/racesetuppages.h"

#include "source/game_objects/fe/pc/listsenv_test.h"

#include <map>
#include <string>
#include <vector>

#include "libs/plexa/include/gui/gnames.h"
#include "port/win/win.h"
#include "source/game_objects/fe/fe.h"
#include "source/game_objects/fe/mticker.h"
#include "source/game_objects/fe/pageviews.h"
#include "source/game_objects/fe/singlechallengescreen.h"
#include "source/game_objects/fe/togglebutton.h"
#include "source/sim/race/race.h"
#include "tests/support/workdir.h"
#include "tools/datakit/lib/guifrontend.h"
#include "tools/datakit/lib/guilayout.h"

namespace racesetuppages_test {

// Each section is named by the tag of the toggle it fills, and the number after the equals sign is
// what SelectData looks for. A value chosen in a test must be listed here: 3 opponents can be
// picked for the single race, 2 cannot.
const char* const kPagesListsIni =
    "[<NUM_PLAYERS>]\nOne=1\nTwo=2\n"
    "[<COPS>]\nOff=0\nOn=1\n"
    "[<NUM_OPPONENTS_SINGLE_RACE>]\nNone=0\nOne=1\nThree=3\nSeven=7\n"
    "[<NUM_OPPONENTS_LAP_KNOCKOUT>]\nA=1\nB=2\nC=3\nD=4\nE=5\nF=6\nG=7\n"
    "[<OPPONENT_CARS_SINGLE_RACE>]\nkClass1=kClass1\nkRandomClass=kRandomClass\n"
    "[<OPP_CLASS>]\nkClass3=kClass3\nkRandomClass=kRandomClass\n"
    "[<OPPONENT_SKILL>]\nkBeginner=0\nkIntermediate=1\nkAdvanced=2\n"
    "[<TRAFFIC>]\nNone=0\nSome=1\nLots=2\n"
    "[<TIME_LIMITS>]\nThree=0\nFive=1\nSeven=2\n"
    "[<KINDS>]\nSingle=0\nKnockout=1\nTournament=2\nQuota=3\nFreeRun=4\n";

datakit::GuiObject Object(const std::string& tag, const std::string& className) {
    return datakit::GuiObject{tag, className, {{"GUI.mBounds", datakit::GuiRect(0, 0, 100, 20)}}, {}, {}, {}, {}};
}

// Pages put into made belong to the fixture and live until TearDown, so a test may hold several at
// once. They all share one rules object.
class RaceSetupPagesTest : public ListsIniEnv {
protected:
    RaceSetupPagesTest() : ListsIniEnv(kPagesListsIni) {}
    // The hooks capture this fixture, so TearDown has to take them out again before it is gone.
    void SetUp() override {
        datakit::GuiObject single = Object("Single", "SingleChallengeScreen");
        single.childrenFile = "SingleKids.gui";
        datakit::GuiObject ticker = Object("<FOCUS_STATE>", "MTicker");
        // The limit of 10 is above the five copies that the focus test expects in the ticker.
        ticker.members.push_back({"MTicker.mMaxMessages", "10"});
        single.children = {Object("<VIEW>", "TZ2SingleChallengeView"), ticker};
        std::vector<datakit::GuiObject> layouts = {single};
        for (auto& page : datakit::GuiChallengePages()) layouts.push_back(page);
        WriteLayouts(layouts);
        // The view's choices are static and would otherwise carry over from the test before.
        TZ2SingleChallengeView::ResetChoices();
        ListsIniEnv::SetUp();
        Win_SetMessageBoxHook([this](const MsgBoxInfo& box) {
            boxes.push_back(box.text);
            // Answering Ignore lets the run go on after a failed assertion, whose text can then be
            // searched with Asserted.
            return IDIGNORE;
        });
        FE::SetNotifyHook([this](const FENotice& n) { notices.push_back(n); });
    }
    void TearDown() override {
        FE::SetNotifyHook(nullptr);
        Win_SetMessageBoxHook(nullptr);
        // The pages go while the environment of the base class is still up, and after the hooks
        // are off, so destroying them records nothing.
        for (GUI* g : made) GUI_Destroy(g);
        ListsIniEnv::TearDown();
    }
    // Returns null when the page cannot be created. Events queued by the creation are handled
    // before the toggles are looked up.
    GUI* Page(const char* instance, const char* className) {
        GUI* page = GUI_Create(GUI_InterfaceFile, instance, className, nullptr);
        if (page) made.push_back(page);
        GUI_ProcessEvents();
        // The time limits edit no set-up field of their own, so the page's layout lists them.
        if (ToggleButton* limits = page ? Toggle(page, "<TIME_LIMITS>") : nullptr)
            for (int choice = 0; choice < 3; ++choice) limits->AddItem(GListItem("limit", uint32_t(choice)));
        return page;
    }
    ToggleButton* Toggle(GUI* page, const char* tag) {
        // The class check of GUI_DynamicCast comes first; the static cast behind it only restores
        // the type.
        return static_cast<ToggleButton*>(GUI_DynamicCast(&ToggleButton::ClassName, page->FindChild(tag)));
    }
    // Every field a page writes, read back after its exit; the set-up starts from marker values.
    std::map<int, int> ExitAndRead(GUI* page, bool bare = false) {
        // No page writes 99 in these tests, so a field that still reads 99 after the exit was not
        // touched.
        for (int field : kFields) rules->SetData(field, 99);
        // A page's toggles bring the exit to it; a page without toggles hears it directly.
        if (bare)
            page->OnNotify(nullptr, GEVENT_EXIT, 13, 0);
        else
            page->SendEvent(GEVENT_EXIT, 13, 0);
        std::map<int, int> out;
        for (int field : kFields) out[field] = rules->GetData(field);
        return out;
    }
    // Looks for a part of the text, so a caller need not know the rest of the box, and finds it in
    // any box since the last clear.
    bool Asserted(const std::string& text) const {
        for (const std::string& box : boxes)
            if (box.find(text) != std::string::npos) return true;
        return false;
    }

    // A field expected in the table of cases must be listed here, because the lookup there uses
    // at(), which throws on a missing key.
    static constexpr int kFields[] = {kRaceType, kRaceTime, kNumLaps, kNumRaces, kCops,
                                      kTraffic,  kNumPlayers, kNumOpps, kOppCarClass, kOppSkill};
    ScopedWorkDir dir{"racesetuppages"};
    std::vector<GUI*> made;
    std::vector<std::string> boxes;
    std::vector<FENotice> notices;
};

// The lap knockout runs one lap fewer than there are cars: 1 player and 7 opponents make 8 cars
// and 7 laps, 2 players and 5 opponents make 7 cars and 6 laps. The free run and the quota
// challenge have no toggle for some fields and must write their fixed values there.
TEST_F(RaceSetupPagesTest, EachPageWritesItsFieldsOnExit) {
    // Must equal the marker of ExitAndRead; it stands for a field the page leaves alone.
    const int kKeep = 99;
    struct Case {
        const char* instance;
        const char* className;
        // The map is ordered by tag, so toggles are set in that order and not as written: <COPS>
        // comes before <NUM_PLAYERS>. Toggles not named keep the choice the page began with.
        std::map<std::string, int> choices;  // tag and value; -1 empties the toggle
        // Only the fields listed are compared. Race times are in ticks, 60 to the second: five
        // minutes are 5 * 60 * 60 = 18000, seven are 25200. An emptied time limit reads -1 and
        // falls to the three minutes of 10800, while an emptied traffic toggle passes its -1 on to
        // the rules.
        std::map<int, int> expected;
    } cases[] = {
        {"SingleRace", "SingleRaceScreen",
         {{"<NUM_PLAYERS>", 2}, {"<COPS>", 1}, {"<NUM_OPPONENTS_SINGLE_RACE>", 3},
          {"<OPPONENT_CARS_SINGLE_RACE>", kClass1}, {"<OPPONENT_SKILL>", 2}, {"<TRAFFIC>", 1}},
         {{kRaceType, 0}, {kNumPlayers, 2}, {kCops, 1}, {kNumOpps, 3}, {kOppCarClass, kClass1}, {kOppSkill, 2},
          {kTraffic, 1}, {kNumRaces, 1}, {kNumLaps, kKeep}, {kRaceTime, kKeep}}},
        // No opponents: the class and skill stay as they were.
        {"SingleRace", "SingleRaceScreen",
         {{"<NUM_PLAYERS>", 1}, {"<COPS>", 0}, {"<NUM_OPPONENTS_SINGLE_RACE>", 0}, {"<TRAFFIC>", -1}},
         {{kRaceType, 0}, {kNumPlayers, 1}, {kCops, 0}, {kNumOpps, 0}, {kOppCarClass, kKeep}, {kOppSkill, kKeep},
          {kTraffic, -1}, {kNumRaces, 1}}},
        {"SingleRace", "SingleRaceScreen", {{"<NUM_OPPONENTS_SINGLE_RACE>", 1}}, {{kNumOpps, 1}}},
        {"LapKnockout", "LapKnockoutScreen",
         {{"<NUM_PLAYERS>", 1}, {"<COPS>", 0}, {"<NUM_OPPONENTS_LAP_KNOCKOUT>", 7}, {"<OPP_CLASS>", kClass3},
          {"<OPPONENT_SKILL>", 1}, {"<TRAFFIC>", 2}},
         {{kRaceType, 1}, {kNumPlayers, 1}, {kCops, 0}, {kNumOpps, 7}, {kNumLaps, 7}, {kOppCarClass, kClass3},
          {kOppSkill, 1}, {kTraffic, 2}, {kNumRaces, 1}, {kRaceTime, kKeep}}},
        {"LapKnockout", "LapKnockoutScreen", {{"<NUM_PLAYERS>", 2}, {"<NUM_OPPONENTS_LAP_KNOCKOUT>", 5}},
         {{kNumLaps, 6}}},
        {"FreeRun", "FreeRunScreen", {{"<NUM_PLAYERS>", 1}, {"<TRAFFIC>", 2}},
         {{kRaceType, 5}, {kNumPlayers, 1}, {kNumOpps, 0}, {kNumLaps, 100}, {kOppCarClass, 0}, {kOppSkill, 0},
          {kTraffic, 2}, {kCops, 0}, {kNumRaces, 1}, {kRaceTime, kKeep}}},
        {"QuotaChallenge", "QuotaChallengeScreen",
         {{"<NUM_PLAYERS>", 1}, {"<OPPONENT_SKILL>", 2}, {"<TRAFFIC>", 0}, {"<TIME_LIMITS>", 1}},
         {{kRaceType, 10}, {kNumPlayers, 1}, {kCops, 1}, {kNumOpps, 7}, {kNumLaps, 7}, {kOppCarClass, kRandomClass},
          {kOppSkill, 2}, {kTraffic, 0}, {kNumRaces, 1}, {kRaceTime, 18000}}},
        {"QuotaChallenge", "QuotaChallengeScreen", {{"<TIME_LIMITS>", 2}}, {{kRaceTime, 25200}}},
        {"QuotaChallenge", "QuotaChallengeScreen", {{"<TIME_LIMITS>", 0}}, {{kRaceTime, 10800}}},
        {"QuotaChallenge", "QuotaChallengeScreen", {{"<TIME_LIMITS>", -1}}, {{kRaceTime, 10800}}},
    };
    for (const Case& c : cases) {
        // The index is needed in the trace because several cases share a class name.
        SCOPED_TRACE(std::string(c.className) + " " + std::to_string(&c - cases));
        GUI* page = Page(c.instance, c.className);
        ASSERT_NE(page, nullptr);
        for (const auto& [tag, value] : c.choices) {
            ToggleButton* toggle = Toggle(page, tag.c_str());
            ASSERT_NE(toggle, nullptr) << tag;
            if (value == -1)
                toggle->ResetContent();
            else
                ASSERT_TRUE(toggle->SelectData(value)) << tag;
        }
        const std::map<int, int> fields = ExitAndRead(page);
        for (const auto& [field, value] : c.expected) EXPECT_EQ(fields.at(field), value) << "field " << field;
    }
    // With layouts in place each page finds its toggles, so no case may raise an assertion box.
    EXPECT_TRUE(boxes.empty());
}

// Two players come first so that slot 1 holds a car; the -1 after the change to one player then
// shows that the page empties the slot and does not just skip it.
TEST_F(RaceSetupPagesTest, PlayerCountsSetTheLocalCars) {
    GUI* page = Page("SingleRace", "SingleRaceScreen");
    ASSERT_NE(page, nullptr);
    Toggle(page, "<NUM_PLAYERS>")->SelectData(2);
    Toggle(page, "<COPS>")->SelectData(0);
    ExitAndRead(page);
    EXPECT_EQ(rules->GetCarSlotValue(0), 0);
    EXPECT_EQ(rules->GetCarSlotValue(1), 1);
    Toggle(page, "<NUM_PLAYERS>")->SelectData(1);
    ExitAndRead(page);
    EXPECT_EQ(rules->GetCarSlotValue(0), 0);
    EXPECT_EQ(rules->GetCarSlotValue(1), -1);
    EXPECT_EQ(rules->GetNumCops(), 0);
    Toggle(page, "<COPS>")->SelectData(1);
    ExitAndRead(page);
    EXPECT_EQ(rules->GetNumCops(), 1);
}

// The pages are made directly, without a layout, so they have no children and Begin is called by
// hand. The single race falls back to defaults in silence; the other pages name each missing
// toggle in a box.
TEST_F(RaceSetupPagesTest, PagesWithoutTogglesUseDefaultsOrAssert) {
    auto* single = new ("SingleRaceScreen") SingleRaceScreen(nullptr);
    made.push_back(single);
    single->Begin();
    rules->SetData(kOppCarClass, 42);
    // Without toggles nothing would pass the exit on to the page, hence the bare call.
    const std::map<int, int> fields = ExitAndRead(single, true);
    EXPECT_EQ(fields.at(kNumPlayers), 1);
    EXPECT_EQ(fields.at(kCops), 0);
    EXPECT_EQ(fields.at(kNumOpps), 0);
    EXPECT_EQ(fields.at(kTraffic), 0);
    EXPECT_TRUE(boxes.empty());

    // The free run keeps the traffic of the race before and the player count.
    auto* freeRun = new ("FreeRunScreen") FreeRunScreen(nullptr);
    made.push_back(freeRun);
    freeRun->Begin();
    EXPECT_TRUE(Asserted("missing mPlayerNum ToggleButton"));
    EXPECT_TRUE(Asserted("missing mTrafficDensity ToggleButton"));
    rules->SetData(kTraffic, 2);
    // ExitAndRead would overwrite the traffic value of 2 with its marker, so the exit is sent by
    // hand.
    freeRun->OnNotify(nullptr, GEVENT_EXIT, 13, 0);
    EXPECT_EQ(rules->GetData(kTraffic), 2);
    EXPECT_EQ(rules->GetData(kRaceType), 5);

    // The free run has already reported mPlayerNum and mTrafficDensity; left in place, those boxes
    // would satisfy the checks below.
    boxes.clear();
    auto* knockout = new ("LapKnockoutScreen") LapKnockoutScreen(nullptr);
    made.push_back(knockout);
    knockout->Begin();
    for (const char* member : {"mPlayerNum", "mCopOnOff", "mOpponentNum", "mOpponentClass", "mOpponentSkill",
                               "mTrafficDensity"})
        EXPECT_TRUE(Asserted(std::string("missing ") + member + " ToggleButton")) << member;
    // Without its toggles the opponent limit leaves the interface alone.
    knockout->OnIdle(1);
    EXPECT_TRUE(notices.empty());

    boxes.clear();
    auto* quota = new ("QuotaChallengeScreen") QuotaChallengeScreen(nullptr);
    made.push_back(quota);
    quota->Begin();
    for (const char* member : {"mPlayerNum", "mOpponentSkill", "mTrafficDensity", "mTimeLimits"})
        EXPECT_TRUE(Asserted(std::string("missing ") + member + " ToggleButton")) << member;
}

// Settings 3, 7 and 8 start at 1, away from the maximum of 4, so a 4 read afterwards must come
// from the page. Setting 4 is not prepared here and must still read 3, which shows that the change
// does not spread to it.
TEST_F(RaceSetupPagesTest, QuotaChallengeCallsTheSingleRaceSupportMaximum) {
    rules->SetSingleRaceSupportMax(4);
    for (int setting : {3, 7, 8}) Race::SetPresetEventLimit(setting, 1);
    GUI* page = Page("QuotaChallenge", "QuotaChallengeScreen");
    ASSERT_NE(page, nullptr);
    ExitAndRead(page);
    for (int setting : {3, 7, 8}) EXPECT_EQ(Race::GetPresetEventLimit(setting), 4) << setting;
    EXPECT_EQ(Race::GetPresetEventLimit(4), 3);
}

TEST_F(RaceSetupPagesTest, LapKnockoutLimitsOpponentsWhileCopsAreOn) {
    GUI* page = Page("LapKnockout", "LapKnockoutScreen");
    ASSERT_NE(page, nullptr);
    ToggleButton* cops = Toggle(page, "<COPS>");
    ToggleButton* opponents = Toggle(page, "<NUM_OPPONENTS_LAP_KNOCKOUT>");
    cops->SelectData(0);
    opponents->SelectData(7);
    // The first idle brings the values the page remembers up to date. Only then can the second one
    // show that an unchanged page sends nothing.
    page->OnIdle(1);
    notices.clear();
    page->OnIdle(1);
    EXPECT_TRUE(notices.empty());  // nothing changed

    cops->SelectData(1);
    // Selecting can raise notices of its own, so the record is cleared between the selection and
    // the idle.
    notices.clear();
    page->OnIdle(1);
    // The page's list comes first; the new choice's own notices follow it.
    ASSERT_GE(notices.size(), 1u);
    EXPECT_EQ(notices[0].event, 102);
    EXPECT_EQ(notices[0].field, kNumOpps);
    EXPECT_EQ(notices[0].values, (std::vector<int>{1, 2, 3, 4, 5}));
    // The 7 chosen before is over the limit and drops to the highest count still offered.
    EXPECT_EQ(opponents->GetSelectedData(), 5);

    cops->SelectData(0);
    notices.clear();
    page->OnIdle(1);
    // The full list comes back, but the choice stays at 5 and does not return to 7, so no notice
    // of a new selection follows.
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0].field, kNumOpps);
    EXPECT_EQ(notices[0].values, (std::vector<int>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(opponents->GetSelectedData(), 5);
}

// Opens the screen that SetUp wrote as "Single", with its view and ticker, so exits take the whole
// way from screen to page.
class SingleChallengeScreenTest : public RaceSetupPagesTest {
protected:
    SingleChallengeScreen* Open(int kind) {
        // The kind has to be in the rules before the screen is created, since it decides which
        // page the view shows: 0 the single race, 1 the lap knockout.
        rules->SetData(kSingleChallengeView, kind);
        auto* screen = static_cast<SingleChallengeScreen*>(GUI_Create(GUI_InterfaceFile, "Single", "SingleChallengeScreen", nullptr));
        if (screen) made.push_back(screen);
        GUI_ProcessEvents();
        return screen;
    }
};

// The second number of the exit event is the exit code and the third the handle of whoever asks.
// No page writes a race type of 77, so it marks that the exit did not get through; it is set again
// before the last exit, as the one before already wrote 0.
TEST_F(SingleChallengeScreenTest, TheExitGuardDecidesWhetherThePageWrites) {
    rules->SetData(kGameMode, 0);
    SingleChallengeScreen* screen = Open(0);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(rules->GetData(kGameMode), 1);

    // A requester that is no interface is refused, and no page hears of it.
    rules->SetData(kRaceType, 77);
    GUI* view = screen->FindChild("<VIEW>");
    screen->SendEvent(GEVENT_EXIT, 4, int(view->GetHandle()));
    EXPECT_EQ(rules->GetData(kRaceType), 77);

    // Code 5 passes without asking the view; the shown page writes.
    screen->SendEvent(GEVENT_EXIT, 5, int(screen->GetHandle()));
    EXPECT_EQ(rules->GetData(kRaceType), 0);
    EXPECT_EQ(screen->GetExitCode(), 5u);

    // The race exit asks the view, which lets the single race start.
    rules->SetData(kRaceType, 77);
    screen->SendEvent(GEVENT_EXIT, 4, int(screen->GetHandle()));
    EXPECT_EQ(rules->GetData(kRaceType), 0);
    // The later exit replaces the code 5 left by the earlier one.
    EXPECT_EQ(screen->GetExitCode(), 4u);
}

// The start check stands in for the view's answer and counts how often it is asked, which
// separates a refusal by the view from an exit that never reached it.
TEST_F(SingleChallengeScreenTest, TheRaceExitIsRefusedWhileTheViewIsNotReady) {
    SingleChallengeScreen* screen = Open(1);
    ASSERT_NE(screen, nullptr);
    int asked = 0;
    TZ2SingleChallengeView::SetStartCheck([&] {
        ++asked;
        return false;
    });
    rules->SetData(kRaceType, 77);
    rules->SetData(kNumLaps, 77);
    screen->SendEvent(GEVENT_EXIT, 4, int(screen->GetHandle()));
    // The screen stays and no page wrote its set-up.
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(screen->GetExitCode(), 0u);
    EXPECT_EQ(rules->GetData(kRaceType), 77);
    EXPECT_EQ(rules->GetData(kNumLaps), 77);

    // Back does not ask the view; the page writes all the same.
    screen->SendEvent(GEVENT_EXIT, 5, int(screen->GetHandle()));
    // The check is static and refers to a local variable, so it must be gone before the test
    // returns.
    TZ2SingleChallengeView::SetStartCheck(nullptr);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(screen->GetExitCode(), 5u);
    EXPECT_EQ(rules->GetData(kRaceType), 1);
}

TEST_F(SingleChallengeScreenTest, FocusRepeatsTheTickerTextFiveTimes) {
    SingleChallengeScreen* screen = Open(1);
    ASSERT_NE(screen, nullptr);
    auto* ticker = static_cast<MTicker*>(GUI_DynamicCast(&MTicker::ClassName, screen->FindChild("<FOCUS_STATE>")));
    ASSERT_NE(ticker, nullptr);
    // The text is only set here; the focus event below is what puts it into the ticker.
    screen->SetFocusState(TextIds::kTxtLapKnockoutDesc);
    auto* view = static_cast<TZ2SingleChallengeView*>(screen->FindChild("<VIEW>"));
    GUI* toggle = view->GetPageObject() ? view->GetPageObject()->FindChild("<COPS>") : nullptr;
    ASSERT_NE(toggle, nullptr);
    // The handler is static and gets just the toggle, deep inside the page, so it has to find the
    // screen from there.
    EXPECT_EQ(SingleChallengeScreen::UpdateDisplayData(toggle, GEVENT_FOCUSSET, 0, 0), 0u);
    // Some messages may already have moved from waiting to showing, so only the sum is fixed.
    ASSERT_EQ(ticker->GetPendingCount() + ticker->GetActiveCount(), 5u);
    for (uint32_t i = 0; i < ticker->GetPendingCount(); ++i) {
        MTickerMessage* m = ticker->GetPending(i);
        EXPECT_STREQ(m->mText.GetAnsi(), "kTxtLapKnockoutDesc text");
        EXPECT_EQ(m->mStyle, 1u);
    }
    // Outside the screen nothing happens.
    GUI loose;
    // An object without a parent leads to no screen; the handler must still return 0.
    EXPECT_EQ(SingleChallengeScreen::UpdateDisplayData(&loose, GEVENT_FOCUSSET, 0, 0), 0u);
}

}  // namespace racesetuppages_test
