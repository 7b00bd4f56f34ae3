/*
 * Runs the event dialog and the career tree screen against demo front end files, with modal boxes
 * answered by a hook. While a modal object idles, AnswerWhenIdle notes what it shows in gShown and
 * then presses the next button queued in gAnswers, so OnExit and Run return without a player. The
 * fixture also collects assert texts and played sounds through hooks and writes a small tree of
 * three events. Dialog tests work on an event built in place, while screen tests send keys and
 * watch selection, focus, sounds and exit code.
 */
#include "source/game_objects/fe/treescreen.h"

#include "source/game_objects/fe/pc/listsenv_test.h"

#include <deque>
#include <string>
#include <vector>

#include "libs/plexa/include/gui/gbutton.h"
#include "libs/plexa/include/gui/gdc.h"
#include "libs/plexa/include/gui/gnames.h"
#include "libs/plexa/include/gui/gtext.h"
#include "port/win/win.h"
#include "source/game_objects/fe/fe.h"
#include "source/game_objects/fe/feguifiles_test.h"
#include "source/game_objects/fe/treewidget.h"
#include "source/sim/race/playersetup.h"
#include "source/sim/race/tournament.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/system_init/argmanager.h"
#include "tests/support/workdir.h"
#include "tools/datakit/lib/careertree.h"
#include "tools/datakit/lib/guiresources.h"
#include "tools/datakit/lib/texttable.h"

namespace treeeventdlg_test {

using namespace TextIds;

// Keyboard scan codes in the form that the tree screen's OnKeyDown takes.
enum { KEY_ENTER = 0x1C, KEY_HOME = 0xC7, KEY_UP = 0xC8, KEY_LEFT = 0xCB, KEY_RIGHT = 0xCD, KEY_DOWN = 0xD0 };

// Objectives with thresholds are formats of minutes and seconds.
const char kTimesFormat[] = "%d:%02d %d:%02d %d:%02d";

// What a modal run showed: a message box's text, title and visible buttons, or the event
// dialog's four texts.
struct Shown {
    // For the event dialog, text holds the race type and title the status, and buttons stays
    // empty.
    std::string className, text, title;
    std::vector<uint32_t> buttons;
};

// Kept outside the fixture because the idle hook is a plain function with no object to reach.
// SetUp empties both containers, so nothing carries over between tests.
std::vector<Shown> gShown;
// The buttons (by text id) pressed in the boxes, in order; the event dialog is cancelled.
std::deque<int> gAnswers;

std::string TextOf(GUI* parent, const char* tag) {
    // A missing parent or tag gives an empty string, so a comparison fails instead of the test
    // crashing.
    GUI* child = parent ? parent->FindChild(tag) : nullptr;
    return child ? child->GetText().ToNarrow() : "";
}

// Each modal object is looked at once and then answered.
uint32_t AnswerWhenIdle(GUI* object, int, int, int) {
    // The hook keeps being called while a box idles. A code that is already set means the object
    // was answered, and skipping it keeps gShown at one entry per run.
    if (!object || object->GetExitCode()) return 0;
    if (object->IsKindOfClass(&TreeEventDlg::ClassName) && object->IsInModal()) {
        // The texts are read before Exit, while the dialog is still open. Code 3 cancels it, so
        // Run returns false.
        gShown.push_back({"TreeEventDlg", TextOf(object, "<EVENT_ID>"), TextOf(object, "<EVENT_STATUS>"), {}});
        object->Exit(3);
        return 0;
    }
    if (!object->IsKindOfClass(&GMsgBox::ClassName) || !object->IsModal()) return 0;
    Shown box{"GMsgBox", TextOf(object, "<TEXT>"), TextOf(object, "<TITLE>"), {}};
    // Buttons are listed in tab order and hidden ones are left out, so an expected list such as
    // Yes, No also checks the order.
    for (GUI* b = object->GetChild(0, GUI_ORDER_TAB); b; b = b->GetNextSibling(false, GUI_ORDER_TAB))
        if (b->IsKindOfClass(&GButton::ClassName) && b->IsVisible()) box.buttons.push_back(b->GetText().GetResourceId());
    gShown.push_back(box);
    // An empty queue gives 0, which stands for no chosen button.
    const int answer = gAnswers.empty() ? 0 : gAnswers.front();
    if (!gAnswers.empty()) gAnswers.pop_front();
    for (GUI* b = object->GetChild(0, GUI_ORDER_TAB); b; b = b->GetNextSibling(false, GUI_ORDER_TAB))
        if (b->IsVisible() && b->GetText().GetResourceId() == uint32_t(answer)) {
            // Presses the button through its event instead of setting an exit code, so the code
            // that the dialog gave to that button is tested too.
            b->SendEvent(BEVENT_PRESSED, 0, 0);
            return 0;
        }
    // An answer that matches no visible button closes the box with 3, so the modal run ends
    // instead of waiting forever.
    object->Exit(3);
    return 0;
}

// Gives the text that BeforeStart stores for an id, for example "kTxtGold text" for kTxtGold.
// Expected strings therefore show which id was used, whatever the wording.
std::string Named(int id) { return std::string(kTextIdNames[id]) + " text"; }

// The demo front end's dialogs and message boxes, the race-type names of "lists.ini", a text
// table whose texts are their names (and one format), a font for Korean text and a career tree
// of three events.
class TreeEventDlgTest : public ListsIniEnv {
protected:
    TreeEventDlgTest() : ListsIniEnv(ListsIni()) {}
    void BeforeStart() override {
        std::string error;
        ASSERT_TRUE(FETest_WriteDemoFrontEnd(&error)) << error;
        std::vector<datakit::GuiFontSpec> fonts = datakit::GuiFonts();
        // The name has to be the one UseKoreanLayout looks up; without this entry the Korean test
        // would have no body font to find.
        fonts.push_back({"Xbodycopy", "arial16", 2.0f, 2.0f, ""});
        FETest_WriteGuiFile("system\\fonts.gdc", datakit::FontsGdcText(fonts));
        std::vector<std::string> texts(datakit::TEXT_STRING_COUNT);
        for (int id = 0; id < datakit::TEXT_STRING_COUNT; ++id) texts[size_t(id)] = Named(id);
        // One id gets a real format in place of its name, so that an event can have an objective
        // that takes thresholds.
        texts[kTxtNumOfNum] = kTimesFormat;
        const datakit::Bytes table = datakit::WriteTextTable(texts, false);
        Write(".\\TEXT\\text.ENG", std::string(table.begin(), table.end()));
    }
    void SetUp() override {
        ListsIniEnv::SetUp();
        // A failed assert would open a message box and hold up the test. The hook stores its text
        // and answers Ignore, so the code goes on and the test can inspect what was raised.
        Win_SetMessageBoxHook([this](const MsgBoxInfo& box) {
            asserts.push_back(box.text);
            return IDIGNORE;
        });
        GUI_AddGlobalHook(GEVENT_IDLE, AnswerWhenIdle);
        CallTrace_SetHook([this](const char* name, int sound) {
            // Other traced calls are dropped, so sounds lists just the front end sounds in the
            // order they were played.
            if (std::string(name) == "AudioClc_PlayFESound") sounds.push_back(sound);
        });
        gShown.clear();
        gAnswers.clear();
        rules->SetData(kGameMode, 2);
        profile = rules->GetPlayerSetup(0);
        *profile = PlayerSetup();
        profile->SetZelmoraIntroPending(false);
        fe = frontEnd();
        ASSERT_NE(fe, nullptr);
        // The screen history is emptied so that Top starts as an empty string and a pushed screen
        // is plain to see.
        fe->ClearHistory();
        std::vector<datakit::CareerTreeEvent> events(3);
        // The four neighbours of a node are up, right, down and left, in index order. Here right
        // leads to node 1, and left names the node itself, which means no move.
        events[0].keys = {{"m_NavNode[1]", "1"}, {"m_NavNode[3]", "0"}};
        // Both right and up lead to node 2, while left goes back to node 0.
        events[1].keys = {{"m_NavNode[1]", "2"}, {"m_NavNode[3]", "0"}, {"m_NavNode[0]", "2"}};
        // Node 2 leads nowhere but back left.
        events[2].keys = {{"m_raceType", "2"}, {"m_NavNode[0]", "2"}, {"m_NavNode[1]", "2"}, {"m_NavNode[2]", "2"},
                          {"m_NavNode[3]", "1"}};
        Write(".\\FRONTEND\\Zelmora.ini", datakit::IniText(datakit::CareerTreeSections(events)));
    }
    void TearDown() override {
        rules->SetData(kLanguage, 0);
        // The flag is static state and would otherwise leave the tree open for later tests.
        ArgManager::SetFlag(ARG_OPENTREE, 0);
        // This hook and the message box hook capture the fixture, so they are removed before it is
        // destroyed.
        CallTrace_SetHook({});
        GUI_AddGlobalHook(GEVENT_IDLE, nullptr);
        Win_SetMessageBoxHook(nullptr);
        if (screen) GUI_Destroy(screen);
        if (dialog) GUI_Destroy(dialog);
        if (fe) fe->ClearHistory();
        ListsIniEnv::TearDown();
    }

    TreeEventDlg* Dialog(TreeNodeInfo* event, int index) {
        // The fixture owns one dialog at a time. A second call destroys the first, so widget
        // pointers taken from the earlier dialog must not be used after it.
        if (dialog) GUI_Destroy(dialog);
        dialog = static_cast<TreeEventDlg*>(GUI_DynamicCast(
            &TreeEventDlg::ClassName, GUI_Create("system\\GDialogs.gui", "TreeEvent", "TreeEventDlg", nullptr)));
        EXPECT_NE(dialog, nullptr);
        // Only the event is set; tests that read the texts call FillTexts or Run themselves. A
        // null event is passed on as it is.
        if (dialog) dialog->SetEvent(event, index);
        return dialog;
    }
    std::string Text(const char* tag) const { return TextOf(dialog, tag); }
    std::string Top() const {
        // Joins layout and class name, as in "CarSelect.CarSelectScreen", so one comparison checks
        // both. An empty history gives an empty string.
        FEScreenEntry* top = fe->PeekScreen();
        return top ? top->GetLayoutName().ToNarrow() + "." + top->GetClassName().ToNarrow() : "";
    }
    // The career's tree screen with its node buttons between a first and a last control, and
    // a tree widget that moves only when told when withTree is set.
    TreeScreen* OpenScreen(bool withTree) {
        screen = new ("TreeScreen") TreeScreen(nullptr);
        // Without the widget the screen has nodes and keys but no tree, which is the case where
        // Enter must do nothing.
        if (withTree) {
            auto* tree = new TreeWidget(screen);
            tree->SetName("<TREE>");
            tree->SetActorName(GUIStr());
        }
        // The array index becomes the tab order: the first control is 0, the nodes are 1 to 3 and
        // the last control is 4. Tests for leaving the tree rely on controls lying on both sides
        // of the nodes.
        const char* const names[] = {"<FIRST>", "bt_00", "bt_01", "bt_02", "<LAST>"};
        for (int i = 0; i < 5; ++i) {
            GUI* control = GUI_Create("", names[i], "GButton", screen);
            control->ModifyStyle(0, GS_TAB);
            control->SetTabOrder(i);
        }
        screen->Begin();
        // The controls exist before this call, after which node 0 is selected and its button has
        // the focus.
        screen->OnInitialUpdate();
        // Sounds made while opening are dropped, so tests count only those that a key caused.
        sounds.clear();
        return screen;
    }
    bool Focused(const char* name) const {
        GUI* control = screen->FindChild(name);
        return control && control->HasFocus();
    }

    static const char* ListsIni() {
        // The string is static because the pointer must outlive this call. The function is static
        // too, since the constructor passes its result to the base class before the fixture's own
        // members exist.
        static const std::string text = datakit::IniText({datakit::RaceTypeListSection()});
        return text.c_str();
    }

    ScopedWorkDir dir{"treeeventdlg"};
    PlayerSetup* profile = nullptr;
    FE* fe = nullptr;
    TreeScreen* screen = nullptr;
    TreeEventDlg* dialog = nullptr;
    std::vector<std::string> asserts;
    std::vector<int> sounds;
};

TEST_F(TreeEventDlgTest, TheDialogNamesTheRaceTypeAndTheEventsStatus) {
    // The rows go through both unlocked states, the three medals and the fallbacks. Type 14 lies
    // just past the fourteen names and -1 before them, so both read as a single race, while states
    // 6 and -1 read as locked.
    const struct {
        int type, state;
        int name, status;
    } cases[] = {
        {0, 1, kTxtSingleRace, kTxtUnlocked},   {1, 2, kTxtLapKnockout, kTxtUnlocked},
        {2, 3, kTxtTournament, kTxtBronze},     {4, 4, kTxtQuota, kTxtSilver},
        {10, 5, kTxtQuota, kTxtGold},           {13, 0, kTxtHound, kTxtLocked},
        {14, 6, kTxtSingleRace, kTxtLocked},    {-1, -1, kTxtSingleRace, kTxtLocked},
    };
    for (const auto& c : cases) {
        TreeNodeInfo event;
        event.SetRaceType(c.type);
        event.SetState(c.state);
        // A new dialog for each row means that no text can be left over from the row before.
        Dialog(&event, 0)->FillTexts();
        EXPECT_EQ(Text("<EVENT_ID>"), Named(c.name)) << c.type;
        EXPECT_EQ(Text("<EVENT_STATUS>"), Named(c.status)) << c.state;
    }

    // A tournament already under way says so, whatever its medal.
    rules->SetTreeEvent(2);
    Tournament* tournament = rules->GetEventTournament();
    tournament->SetNumRaces(3);
    tournament->Start();
    TreeNodeInfo event;
    event.SetRaceType(2);
    // The silver state is there to be hidden: the running tournament has to win over it.
    event.SetState(4);
    Dialog(&event, 2)->FillTexts();
    EXPECT_EQ(Text("<EVENT_STATUS>"), Named(kTxtInProgress));
    // The tournament is still running, but the event is now a single race, so the status falls
    // back to the medal.
    event.SetRaceType(0);
    dialog->FillTexts();
    EXPECT_EQ(Text("<EVENT_STATUS>"), Named(kTxtSilver));
}

TEST_F(TreeEventDlgTest, ObjectivesOfTimedEventsShowTheirThresholdsAndTheRewardsTheirPoints) {
    TreeNodeInfo event;
    event.SetObjective(kTxtNumOfNum);
    // The two sets differ, so the result tells which one was used. For k = 1 the lap time is 125 -
    // 20 = 105 seconds, or 1:45, and the race time 600 + 61 = 661 seconds, or 11:01.
    for (int k = 0; k < TreeNodeInfo::kNumMedals; ++k) {
        event.SetLapTime(125 - 20 * k, k);  // 2:05, 1:45, 1:25
        event.SetRaceTime(600 + 61 * k, k);  // 10:00, 11:01, 12:02
        event.SetReward(100 * (k + 1), k);
    }
    const struct {
        // Types 3 and 7 fill in the thresholds. Types 0 and 8 show the same text with its percent
        // signs untouched, which proves that no formatting took place.
        int type;
        std::string objective;
    } cases[] = {{3, "2:05 1:45 1:25"}, {7, "10:00 11:01 12:02"}, {0, kTimesFormat}, {8, kTimesFormat}};
    for (const auto& c : cases) {
        event.SetRaceType(c.type);
        Dialog(&event, 0)->FillTexts();
        EXPECT_EQ(Text("<EVENT_OBJECTIVE>"), c.objective) << c.type;
    }
    // The colon is followed by the space text twice, and the blank after the number comes from the
    // number's own format.
    const std::string gap = Named(kTxtColon) + Named(kTxtSpace) + Named(kTxtSpace);
    EXPECT_EQ(Text("<REWARD>"), Named(kTxtBronze) + gap + "100 " + Named(kTxtPoints) + "\n" + Named(kTxtSilver) + gap +
                                    "200 " + Named(kTxtPoints) + "\n" + Named(kTxtGold) + gap + "300 " +
                                    Named(kTxtPoints));
}

TEST_F(TreeEventDlgTest, KoreanObjectivesTakeTheBodyFontWithHalfAFontOfSpacing) {
    GDC* dc = GUI::GetDC();
    ASSERT_NE(dc, nullptr);
    const uint32_t body = dc->FindFont(GUIStr("Xbodycopy"));
    ASSERT_NE(body, 0u);
    TreeNodeInfo event;
    event.SetObjective(kTxtSingleRace);
    Dialog(&event, 0)->FillTexts();
    auto* objective = static_cast<GText*>(dialog->FindChild("<EVENT_OBJECTIVE>"));
    // The default language is checked first, so the later match with the body font can only come
    // from the Korean layout.
    EXPECT_NE(objective->GetFont(), body);
    EXPECT_EQ(objective->mLineSpacing, 0);

    rules->SetData(kLanguage, 6);
    Dialog(&event, 0)->FillTexts();
    // Dialog destroyed the earlier widget, so the pointer has to be fetched again.
    objective = static_cast<GText*>(dialog->FindChild("<EVENT_OBJECTIVE>"));
    EXPECT_EQ(objective->GetFont(), body);
    // Measures the height the way the dialog does, and puts the old font back so the shared device
    // context is unchanged.
    const uint32_t old = dc->SelectFont(body);
    const int32_t height = dc->GetFontHeight();
    dc->SelectFont(old);
    // A height of 0 or 1 would halve to 0, which is also the default spacing, and the next check
    // would then prove nothing.
    EXPECT_GT(height, 1);
    EXPECT_EQ(objective->mLineSpacing, height / 2);
    // The other texts keep their look.
    EXPECT_NE(dialog->FindChild("<REWARD>")->GetFont(), body);
}

TEST_F(TreeEventDlgTest, ALockedEventRefusesWithASoundAndABoxUnlessTheTreeIsOpened) {
    // No state is set, so the test relies on a new event being locked.
    TreeNodeInfo event;
    event.SetRaceType(0);
    event.SetNumRaces(1);
    Dialog(&event, 1);
    gAnswers = {kTxtOK};
    // OnExit is called directly, without a modal run for the dialog itself; only the message box
    // it opens runs modally and takes the queued answer.
    EXPECT_FALSE(dialog->OnExit(2, dialog));
    // A refused exit must leave the code at 0, or a surrounding modal run would end anyway.
    EXPECT_EQ(dialog->GetExitCode(), 0u);
    EXPECT_EQ(sounds, std::vector<int>{66});
    ASSERT_EQ(gShown.size(), 1u);
    EXPECT_EQ(gShown[0].text, Named(kTxtEventLocked));
    EXPECT_EQ(gShown[0].buttons, std::vector<uint32_t>{kTxtOK});
    EXPECT_EQ(Top(), "");

    // Any other code closes the dialog as it is.
    EXPECT_TRUE(dialog->OnExit(3, dialog));
    EXPECT_EQ(dialog->GetExitCode(), 3u);
    // Without an event nothing can be accepted.
    TreeEventDlg* empty = Dialog(nullptr, 0);
    // The missing event is refused before the lock is looked at, and no box is opened.
    EXPECT_FALSE(empty->OnExit(2, empty));

    // With the tree opened from the command line the race is set up and the cars come next.
    ArgManager::SetFlag(ARG_OPENTREE, 1);
    sounds.clear();
    gShown.clear();
    Dialog(&event, 1);
    EXPECT_TRUE(dialog->OnExit(2, dialog));
    EXPECT_EQ(dialog->GetExitCode(), 2u);
    EXPECT_TRUE(sounds.empty());
    EXPECT_TRUE(gShown.empty());
    // The index given to Dialog has reached the rules, which shows that SetupRace ran.
    EXPECT_EQ(rules->GetTreeEvent(), 1);
    EXPECT_EQ(Top(), "CarSelect.CarSelectScreen");
}

TEST_F(TreeEventDlgTest, ATournamentUnderWayIsContinuedRestartedOrLeftAsItIs) {
    // Button order matters here: Continue, Restart, Cancel for the question and Yes, No for the
    // warning.
    const Shown question{"GMsgBox", Named(kTxtTournInProgress), "", {kTxtContinue, kTxtRestartTourn, kTxtCancel}};
    const Shown warning{"GMsgBox", Named(kTxtCreatTourWarn), Named(kTxtAreYouSur), {kTxtYes, kTxtNo}};
    // The race column tells Reset from no change: Advance moves the tournament to race 1, and only
    // a confirmed restart brings it back to 0. The boxes column is 2 when Restart led on to the
    // warning.
    const struct {
        const char* what;
        std::deque<int> answers;
        bool accepted, running;
        int race;
        size_t boxes;
    } cases[] = {
        {"continue", {kTxtContinue}, true, true, 1, 1},
        {"restart", {kTxtRestartTourn, kTxtYes}, true, false, 0, 2},
        {"restart, then no", {kTxtRestartTourn, kTxtNo}, false, true, 1, 2},
        {"cancel", {kTxtCancel}, false, true, 1, 1},
    };
    TreeNodeInfo event;
    event.SetRaceType(2);
    // The event is unlocked, so the first box is the tournament question and not the refusal.
    event.SetState(1);
    event.SetNumRaces(3);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fe->ClearHistory();
        gShown.clear();
        rules->SetTreeEvent(2);
        Tournament* tournament = rules->GetEventTournament();
        // The rows share one tournament, so each begins with a reset before it is brought to the
        // second of three races.
        tournament->Reset();
        tournament->SetNumRaces(3);
        tournament->Start();
        tournament->Advance();
        gAnswers = c.answers;
        Dialog(&event, 2);
        EXPECT_EQ(dialog->OnExit(2, dialog), c.accepted);
        // A refusal leaves the code at 0 and the history empty, so the player stays in the dialog.
        EXPECT_EQ(dialog->GetExitCode(), c.accepted ? 2u : 0u);
        EXPECT_EQ(tournament->IsRunning(), c.running);
        EXPECT_EQ(tournament->GetCurrentRace(), c.race);
        EXPECT_EQ(Top(), c.accepted ? "TourneyStatus.TourneyStatus" : "");
        ASSERT_EQ(gShown.size(), c.boxes);
        EXPECT_EQ(gShown[0].text, question.text);
        EXPECT_EQ(gShown[0].buttons, question.buttons);
        // Rows with one box have no second entry to compare.
        if (c.boxes < 2) continue;
        EXPECT_EQ(gShown[1].text, warning.text);
        EXPECT_EQ(gShown[1].title, warning.title);
        EXPECT_EQ(gShown[1].buttons, warning.buttons);
    }

    // A tournament not yet started asks nothing.
    fe->ClearHistory();
    gShown.clear();
    // After the reset the tournament is not running, so ConfirmTournament returns before it builds
    // a box.
    rules->GetEventTournament()->Reset();
    Dialog(&event, 2);
    EXPECT_TRUE(dialog->OnExit(2, dialog));
    EXPECT_TRUE(gShown.empty());
    EXPECT_EQ(Top(), "TourneyStatus.TourneyStatus");
}

TEST_F(TreeEventDlgTest, AnAcceptedEventEndsTheRunAndTheTreeScreen) {
    TreeNodeInfo event;
    event.SetState(1);
    event.SetNumRaces(1);
    Dialog(&event, 0);
    gAnswers = {};
    // The dialog is looked at and cancelled once it idles.
    EXPECT_FALSE(dialog->Run(&event, 0));
    ASSERT_EQ(gShown.size(), 1u);
    EXPECT_EQ(gShown[0].className, "TreeEventDlg");
    EXPECT_EQ(gShown[0].text, Named(kTxtSingleRace));
    EXPECT_EQ(gShown[0].title, Named(kTxtUnlocked));

    // This hook accepts with code 2 where AnswerWhenIdle cancels. The exit code check keeps it
    // from sending the code again while the run winds down.
    GUI_AddGlobalHook(GEVENT_IDLE, [](GUI* object, int, int, int) -> uint32_t {
        if (object && object->IsKindOfClass(&TreeEventDlg::ClassName) && object->IsInModal() && !object->GetExitCode())
            object->Exit(2);
        return 0;
    });
    Dialog(&event, 0);
    // The exit passes through OnExit, so a true result comes together with the pushed car
    // selection screen.
    EXPECT_TRUE(dialog->Run(&event, 0));
    EXPECT_EQ(Top(), "CarSelect.CarSelectScreen");

    OpenScreen(true);
    // Enter opens the dialog for node 0, the hook accepts it, and the tree screen then closes
    // itself with code 4.
    screen->OnKeyDown(KEY_ENTER, 0);
    EXPECT_EQ(screen->GetExitCode(), 4u);
}

TEST_F(TreeEventDlgTest, EnterOpensTheEventOnlyOnItsFirstPressAndOnlyWithATree) {
    OpenScreen(false);
    screen->OnKeyDown(KEY_ENTER, 0);
    EXPECT_TRUE(gShown.empty()) << "no tree, no dialog";
    // The pointer is reused by the next OpenScreen, so the first screen has to be destroyed here.
    GUI_Destroy(screen);

    OpenScreen(true);
    // The second argument is the repeat count, and 1 stands for a key that is being held down.
    screen->OnKeyDown(KEY_ENTER, 1);
    EXPECT_TRUE(gShown.empty()) << "a held key";
    screen->OnKeyDown(KEY_ENTER, 0);
    ASSERT_EQ(gShown.size(), 1u);
    EXPECT_EQ(gShown[0].className, "TreeEventDlg");
    // The hook cancelled the dialog, so the tree screen has to stay open.
    EXPECT_EQ(screen->GetExitCode(), 0u);

    // Home opens the locked node for this visit, and its dialog says so.
    screen->GetNodeButton(0)->SetFocus();
    screen->OnKeyDown(KEY_RIGHT, 0);
    ASSERT_EQ(screen->GetSelected(), 1);
    screen->OnKeyDown(KEY_ENTER, 0);
    EXPECT_EQ(gShown.back().title, Named(kTxtLocked));
    screen->OnKeyDown(KEY_HOME, 0);
    screen->OnKeyDown(KEY_ENTER, 0);
    EXPECT_EQ(gShown.back().title, Named(kTxtUnlocked));
    // The node was opened on the screen only; the status stored in the profile is still 0.
    EXPECT_EQ(profile->GetCareerEvent(2, 1)->mStatus, 0);
}

TEST_F(TreeEventDlgTest, ArrowsFirstTakeTheFocusThenMoveOrLeaveTheTree) {
    OpenScreen(false);
    ASSERT_EQ(screen->GetSelected(), 0);
    ASSERT_TRUE(Focused("bt_00"));

    // Another control has the focus: the first press only brings it back.
    screen->FindChild("<LAST>")->SetFocus();
    // This press is used up by the focus: the selection stays on node 0 and no sound is played.
    screen->OnKeyDown(KEY_RIGHT, 0);
    EXPECT_TRUE(Focused("bt_00"));
    EXPECT_EQ(screen->GetSelected(), 0);
    EXPECT_TRUE(sounds.empty());

    screen->OnKeyDown(KEY_RIGHT, 0);
    EXPECT_EQ(screen->GetSelected(), 1);
    EXPECT_TRUE(Focused("bt_01"));
    // Sound 32 is played once for a move from one node to another.
    EXPECT_EQ(sounds, std::vector<int>{32});

    // Node 1 goes up to node 2; node 2 cannot go up, so the focus leaves for the last control.
    screen->OnKeyDown(KEY_UP, 0);
    EXPECT_EQ(screen->GetSelected(), 2);
    // Up from node 2 names node 2 itself, so the selection stays while the focus goes to the
    // control after the nodes.
    screen->OnKeyDown(KEY_UP, 0);
    EXPECT_EQ(screen->GetSelected(), 2);
    EXPECT_TRUE(Focused("<LAST>"));
    // Still two entries, as leaving the tree makes no sound of its own.
    EXPECT_EQ(sounds, (std::vector<int>{32, 32}));

    // Back on the node; Down cannot move either and goes to the first control.
    screen->OnKeyDown(KEY_DOWN, 0);
    EXPECT_TRUE(Focused("bt_02"));
    screen->OnKeyDown(KEY_DOWN, 0);
    EXPECT_TRUE(Focused("<FIRST>"));
    EXPECT_EQ(screen->GetSelected(), 2);

    // Right that cannot move does nothing, not even a sound.
    screen->OnKeyDown(KEY_RIGHT, 0);
    // The press before this only brought the focus back from the first control. From here the same
    // key meets a neighbour that is the node itself.
    sounds.clear();
    screen->OnKeyDown(KEY_RIGHT, 0);
    EXPECT_TRUE(Focused("bt_02"));
    EXPECT_TRUE(sounds.empty());
    // Left from node 2 leads to node 1, which shows that the screen still moves after a press that
    // did nothing.
    screen->OnKeyDown(KEY_LEFT, 0);
    EXPECT_EQ(screen->GetSelected(), 1);
    EXPECT_EQ(sounds, std::vector<int>{32});
}

// A longer section than the screen keeps is cut to its first 14 names.
TEST_F(TreeEventDlgTest, AnOverlongRaceTypeListKeepsItsFirstFourteenNames) {
    screen = new ("TreeScreen") TreeScreen(nullptr);
    for (int type = 0; type < TreeScreen::kMaxRaceTypeNames; ++type)
        EXPECT_NE(screen->GetRaceTypeName(type), 0) << type;
    EXPECT_EQ(screen->GetRaceTypeName(10), int(kTxtQuota));
    // A list of the expected length is read without an assert, so the one found below comes from
    // the longer list.
    EXPECT_TRUE(asserts.empty());
    GUI_Destroy(screen);

    // The screen reads the list when it is built, so the file is rewritten before the second one
    // is made.
    Write(".\\FRONTEND\\GUI\\lists.ini", datakit::IniText({datakit::RaceTypeListSection(true)}));
    screen = new ("TreeScreen") TreeScreen(nullptr);
    EXPECT_EQ(screen->GetRaceTypeName(13), int(kTxtHound));
    // Index 14 lies past the names that are kept and gives 0, while index 13 still holds the last
    // of them.
    EXPECT_EQ(screen->GetRaceTypeName(14), 0);
    ASSERT_EQ(asserts.size(), 1u);
    EXPECT_NE(asserts[0].find("attempted to read too many display strings"), std::string::npos);
}

}  // namespace treeeventdlg_test
