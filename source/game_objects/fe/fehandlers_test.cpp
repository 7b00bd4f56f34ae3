/*
 * Runs the front end's handlers against real screens and reads the result from two places: the
 * exit code of the screen and the top entry of the screen history. Each test puts both into a
 * known state through Reset before it sends an event. Message boxes and modal screens are answered
 * by an idle hook, since no player is there to press a button. The demo layouts and fonts are
 * written to disk before the game starts, because it reads them from there. Clock texts, screen
 * navigation and pause navigation are covered too.
 */
#include "source/game_objects/fe/fe.h"
#include "source/game_objects/fe/feguifiles_test.h"

#include "source/utilities/system_init/platformtestenv_test.h"

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "libs/plexa/include/gui/gbutton.h"
#include "libs/plexa/include/gui/gdialog.h"
#include "libs/plexa/include/gui/gnames.h"
#include "libs/plexa/include/gui/gtext.h"
#include "port/fs/path.h"
#include "port/win/clock.h"
#include "source/game_objects/fe/fewidgettest_test.h"
#include "source/game_objects/fe/navbuttons.h"
#include "source/game_objects/fe/pageviews.h"
#include "source/game_objects/fe/singlechallengescreen.h"
#include "source/game_objects/fe/treescreen.h"
#include "source/sim/race/gamerules.h"
#include "source/utilities/text/textids.h"
#include "tests/support/workdir.h"
#include "tools/datakit/lib/font.h"
#include "tools/datakit/lib/guifrontend.h"
#include "tools/datakit/lib/guilayout.h"

namespace fehandlers_test {

using namespace TextIds;

enum { KEY_ESCAPE = 1, KEY_ENTER = 28, KEY_SPACE = 57 };

class FEClockTimeTest : public FEWidgetTest {};

// 5999.999 must stay at 99:59.99, where rounding would turn it into 100 minutes. From 6000 seconds
// on, the minutes simply take a third digit.
TEST_F(FEClockTimeTest, ClockTimesAreMinutesSecondsAndTruncatedHundredths) {
    struct Case {
        float seconds;
        const char* text;
    } cases[] = {
        {83.456f, "01:23.45"}, {5999.999f, "99:59.99"}, {6000.0f, "100:00.00"}, {0.0f, "00:00.00"}, {59.999f, "00:59.99"},
    };
    for (const Case& c : cases) {
        char buffer[kClockTextSize];
        FE_FormatClockTime(c.seconds, buffer, sizeof(buffer));
        EXPECT_STREQ(buffer, c.text) << c.seconds;
    }
    // 2.9999995 lies so close to 3 that it counts as 3, while 2.9 and -2.9 both lose their
    // fraction towards zero.
    struct Truncation {
        float x;
        int whole;
    } truncations[] = {{2.9f, 2}, {2.5f, 2}, {2.9999995f, 3}, {-2.9f, -2}, {0.0f, 0}};
    for (const Truncation& t : truncations) EXPECT_EQ(FE_TruncateFloat(t.x), t.whole) << t.x;

    char buffer[kClockTextSize];
    // 5008 ticks are 83.4667 seconds, which leaves 46 whole hundredths.
    FE_FormatClockTicks(5008, buffer, sizeof(buffer));
    EXPECT_STREQ(buffer, "01:23.46");
    GUIStr text("Best ");
    FE_AppendClockTime(83.456f, text);
    FE_AppendClockTicks(60, text);
    // The second time follows the first directly because appending adds no separator.
    EXPECT_STREQ(text.GetAnsi(), "Best 01:23.4500:01.00");
    // A short buffer is cut, never overrun.
    char small[6];
    // Six bytes hold five characters and the terminator, so 100:00.00 ends after its fifth
    // character.
    FE_FormatClockTime(6000.0f, small, sizeof(small));
    EXPECT_STREQ(small, "100:0");
}

// Presses a button of a message box or a navigation button once it idles in a modal run.
int gAnswer = 0;
// Works as a global idle hook, so it sees many kinds of objects and acts on two of them. A box
// button is picked by the text id in gAnswer, which does not depend on the language, and hidden
// buttons are passed over. With gAnswer at 0 it presses neither Yes nor No.
uint32_t PressWhenIdle(GUI* object, int, int, int) {
    if (object && object->IsKindOfClass(&GMsgBox::ClassName)) {
        for (uint32_t i = 0; i < object->GetChildCount(); ++i) {
            GUI* b = object->GetChild(int(i), GUI_ORDER_CREATION);
            if (b->IsVisible() && b->GetText().GetResourceId() == uint32_t(gAnswer)) b->SendEvent(BEVENT_PRESSED, 0, 0);
        }
    }
    if (object && object->IsKindOfClass(&CmnScreenNav::ClassName)) object->SendEvent(BEVENT_PRESSED, 0, 0);
    return 0;
}

// Starts the game on freshly written layouts and offers a root screen with one button on it. The
// button belongs to the root, so TearDown destroys only the root.
class FEHandlersTest : public PlatformEnv {
protected:
    void SetUp() override {
        PlatformEnv::SetUp();
        // Virtual time is switched on before the game starts, so the run does not depend on the
        // real clock.
        Clock::SetVirtual(true);
        std::string error;
        ASSERT_TRUE(FETest_WriteDemoFrontEnd(&error)) << error;
        // This navigation button names a next screen but no class for it, which the stack test at
        // the end of the navigation checks relies on.
        datakit::GuiObject nav{"<NEXT>", "CmnScreenNav", {{"GUI.mBounds", datakit::GuiRect(10, 10, 100, 20)}}, {}, {}, {}, {}};
        nav.members.push_back({"CmnScreenNav.mNextScreen", "Next"});
        datakit::GuiObject screen{"Nav", "OptionsScreen", {{"GUI.mBounds", datakit::GuiRect(0, 0, 640, 480)}}, {}, {}, "NavKids.gui", {nav}};
        std::vector<datakit::BigEntry> more;
        ASSERT_TRUE(datakit::GuiLayoutFiles("System\\GInterface.gui", {screen}, &more, &error)) << error;
        FETest_WriteGuiFiles(more);
        Start();
        ASSERT_EQ(GetInitError(), 0);
        fe = frontEnd();
        ASSERT_NE(fe, nullptr);
        // Whatever the start left in the history is dropped, so the tests begin with an empty one.
        fe->ClearHistory();
        root = GUI_Create("", "Root", "OptionsScreen", nullptr);
        ASSERT_NE(root, nullptr);
        button = new ("GButton") GButton(root);
    }
    void TearDown() override {
        // The hook is taken out first, so nothing is pressed while the screens are being
        // destroyed.
        GUI_AddGlobalHook(GEVENT_IDLE, nullptr);
        if (root) GUI_Destroy(root);
        if (fe) fe->ClearHistory();
        PlatformEnv::TearDown();
    }
    // Gives layout and class joined by a point, such as First.Screen, or an empty string for an
    // empty history.
    std::string Top() const {
        FEScreenEntry* top = fe->PeekScreen();
        return top ? std::string(top->GetLayoutName().GetAnsi()) + "." + top->GetClassName().GetAnsi() : "";
    }
    // A fresh history of two screens and a screen that has not exited.
    void Reset(GUI* screen) {
        fe->ClearHistory();
        fe->PushScreen(GUIStr("First"), GUIStr("Screen"));
        fe->PushScreen(GUIStr("Second"), GUIStr("Screen"));
        // Writes 0 over the exit code of an earlier step, so a later check cannot pass on a stale
        // value.
        screen->Exit(0);
    }

    ScopedWorkDir dir{"fehandlers"};
    FE* fe = nullptr;
    GUI* root = nullptr;
    GButton* button = nullptr;
};

// Each case lists whether the key counts as handled, the exit code and the history top afterwards.
// A refused key has to leave both the code and the history as Reset set them.
TEST_F(FEHandlersTest, KeyHandlersActOnTheFirstPressOfARunningScreen) {
    typedef uint32_t (*Handler)(GUI*, int, int, int);
    struct Case {
        Handler handler;
        int key, repeat;
        uint32_t handled, exit;
        const char* top;
    } cases[] = {
        {FE_KeyDownCancelToPrevious, KEY_ESCAPE, 0, 1, 5, "First.Screen"},
        {FE_KeyDownCancelToPrevious, KEY_ESCAPE, 1, 0, 0, "Second.Screen"},  // held: once only
        {FE_KeyDownCancelToPrevious, KEY_ENTER, 0, 0, 0, "Second.Screen"},
        {FE_KeyDownOKCancelToPrevious, KEY_ENTER, 0, 1, 5, "First.Screen"},
        {FE_KeyDownOKCancelToPrevious, KEY_SPACE, 0, 0, 0, "Second.Screen"},
        {FE_KeyDownCancelToPrevious_SingleToCarSelect, KEY_ENTER, 0, 1, 4, "CarSelect.CarSelectScreen"},
        {FE_KeyDownCancelToPrevious_SingleToCarSelect, KEY_ESCAPE, 0, 1, 5, "First.Screen"},
        {FE_KeyDownCancelToPrevious_SingleToTrackSelect, KEY_ENTER, 0, 1, 4, "TrackSelect.TrackSelectScreen"},
        {FE_KeyDownCancelToPrevious_SingleToTrackSelect, KEY_ENTER, 3, 0, 0, "Second.Screen"},
        // Only on the career tree.
        {FE_KeyDownCancelToPrevious_TreeToCarSelect, KEY_ESCAPE, 0, 0, 0, "Second.Screen"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.top);
        Reset(root);
        // The repeat column is passed as the modifiers; 1 and 3 both mark a held key, so neither
        // may act.
        EXPECT_EQ(c.handler(root, GEVENT_KEYDOWN, c.key, c.repeat), c.handled);
        EXPECT_EQ(root->GetExitCode(), c.exit);
        EXPECT_EQ(Top(), c.top);
        // Keys reaching anything but a screen are not these handlers' business.
        EXPECT_EQ(c.handler(button, GEVENT_KEYDOWN, c.key, 0), 0u);
    }

    auto* tree = new ("TreeScreen") TreeScreen(nullptr);
    gameRules()->SetTreeEvent(12);
    Reset(tree);
    // Enter ends the tree with 4 but pushes nothing, so the history top stays as it was.
    EXPECT_EQ(FE_KeyDownCancelToPrevious_TreeToCarSelect(tree, GEVENT_KEYDOWN, KEY_ENTER, 0), 1u);
    EXPECT_EQ(tree->GetExitCode(), 4u);
    EXPECT_EQ(Top(), "Second.Screen");
    // No Reset comes in between, so this also shows that Enter left the tree event and both
    // history entries for Esc to take back.
    EXPECT_EQ(FE_KeyDownCancelToPrevious_TreeToCarSelect(tree, GEVENT_KEYDOWN, KEY_ESCAPE, 0), 1u);
    EXPECT_EQ(tree->GetExitCode(), 5u);
    EXPECT_EQ(gameRules()->GetTreeEvent(), -1);
    EXPECT_EQ(Top(), "First.Screen");
    GUI_Destroy(tree);

    // On the single-challenge screen Enter asks its view first; a race page lets it go on.
    auto* single = static_cast<SingleChallengeScreen*>(GUI_Create("", "Single", "SingleChallengeScreen", nullptr));
    ASSERT_NE(single, nullptr);
    // The name matters, because the handler looks its view up as <VIEW>.
    GUI* view = GUI_Create("", "<VIEW>", "TZ2SingleChallengeView", single);
    ASSERT_NE(view, nullptr);
    Reset(single);
    EXPECT_EQ(FE_KeyDownCancelToPrevious_SingleToTrackSelect(single, GEVENT_KEYDOWN, KEY_ENTER, 0), 1u);
    EXPECT_EQ(single->GetExitCode(), 4u);
    GUI_Destroy(single);
}

TEST_F(FEHandlersTest, ButtonHandlersEndTheScreenTheButtonSitsOn) {
    Reset(root);
    // Going on to the race touches only the exit code; going back also takes one entry off the
    // history.
    FE_Race(button, BEVENT_PRESSED, 0, 0);
    EXPECT_EQ(root->GetExitCode(), 4u);
    Reset(root);
    FE_PreviousScreen(button, BEVENT_PRESSED, 0, 0);
    EXPECT_EQ(root->GetExitCode(), 5u);
    EXPECT_EQ(Top(), "First.Screen");

    // Under a root that is not a screen nothing happens.
    GDialog dialog;
    // The button has a root here too, but a dialog is not a GInterface, so the handlers have to
    // leave it alone.
    GButton loose(&dialog);
    Reset(root);
    FE_PreviousScreen(&loose, BEVENT_PRESSED, 0, 0);
    FE_Race(&loose, BEVENT_PRESSED, 0, 0);
    EXPECT_EQ(dialog.GetExitCode(), 0u);
    EXPECT_EQ(Top(), "Second.Screen");
}

TEST_F(FEHandlersTest, ExitAsksFirstUnlessTheOptionSaysNoAndOnlyYesLeaves) {
    GUI_AddGlobalHook(GEVENT_IDLE, PressWhenIdle);
    // After No, both the exit code and the history must be untouched.
    gAnswer = kTxtNo;
    Reset(root);
    FE_Exit(button, BEVENT_PRESSED, 0, 0);
    EXPECT_EQ(root->GetExitCode(), 0u);
    EXPECT_EQ(Top(), "Second.Screen");

    gAnswer = kTxtYes;
    // Pressed again without a Reset, since the refusal is expected to have changed nothing.
    FE_Exit(button, BEVENT_PRESSED, 0, 0);
    // 6 is the value of GAMESTATE_QUIT, which the handler passes to Exit in place of its own
    // codes.
    EXPECT_EQ(root->GetExitCode(), 6u);
    EXPECT_TRUE(fe->IsHistoryEmpty());

    // With "nofrustration" no box is shown, so nobody answers it.
    gAnswer = 0;
    ArgManager::SetFlag(ARG_NOFRUSTRATION, 1);
    Reset(root);
    FE_Exit(button, BEVENT_PRESSED, 0, 0);
    EXPECT_EQ(root->GetExitCode(), 6u);
    EXPECT_TRUE(fe->IsHistoryEmpty());
}

TEST_F(FEHandlersTest, TextHandlersLabelLayOutAndReloadTheLanguage) {
    auto* text = static_cast<GText*>(GUI_Create("", "<BUILD>", "GText", root));
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(FE_SetBuildInfo(text, GEVENT_INITIALUPDATE, 0, 0), 0u);
    EXPECT_STREQ(text->GetText().GetAnsi(), "v 1.0.240");

    // The parent's width of 640 is what the centring is measured against.
    root->SetBounds(GRect(0, 0, 640, 480));
    text->SetBounds(GRect(0, 100, 600, 20));
    FE_LayoutNoticeMessage(text, GEVENT_BEGIN, 0, 0);
    const GRect& laidOut = text->GetBounds();
    // The expected position is worked out from the shrunken width, so the check does not depend on
    // the size of the font.
    EXPECT_EQ(laidOut.x, (640 - laidOut.width) / 2 + 20);

    EXPECT_EQ(FE_DisableIfNoP2(text, GEVENT_IDLE, 0, 0), 0u);

    // The language is reloaded and the running screen is built again.
    EXPECT_EQ(root->RunModal([](GUI* screen) { FE_SaveLanguage(screen, BEVENT_PRESSED, 0, 0); }), 16u);
    // A text that can be looked up again shows that the tables were loaded after being released.
    EXPECT_FALSE(GUIStr(kTxtExit).IsEmpty());
}

TEST_F(FEHandlersTest, ScreenNavigationPushesItsScreenAndExitsWith4) {
    auto* nav = new ("CmnScreenNav") CmnScreenNav(root);
    Reset(root);
    // The button has no next screen yet, so the press must change neither the exit code nor the
    // history.
    nav->SendEvent(BEVENT_PRESSED, 0, 0);
    EXPECT_EQ(root->GetExitCode(), 0u);  // no next screen: a plain button
    EXPECT_EQ(Top(), "Second.Screen");

    nav->mNextScreen = "Nav";
    nav->mNextScreenClass = "OptionsScreen";
    // In edit mode a press must not leave the screen, even though a valid target is set.
    nav->SetEditMode(true);
    nav->SendEvent(BEVENT_PRESSED, 0, 0);
    EXPECT_EQ(root->GetExitCode(), 0u);
    EXPECT_EQ(Top(), "Second.Screen");
    nav->SetEditMode(false);
    nav->SendEvent(BEVENT_PRESSED, 0, 0);
    EXPECT_EQ(root->GetExitCode(), 4u);
    EXPECT_EQ(Top(), "Nav.OptionsScreen");

    // A screen the interface file has no layout for is not entered.
    Reset(root);
    nav->mNextScreen = "Options";
    nav->SendEvent(BEVENT_PRESSED, 0, 0);
    EXPECT_EQ(root->GetExitCode(), 0u);
    EXPECT_EQ(Top(), "Second.Screen");

    // A screen that refuses to go on keeps its history as it was.
    GUI* single = GUI_Create("", "Single", "SingleChallengeScreen", nullptr);
    ASSERT_NE(single, nullptr);
    GUI_Create("", "<VIEW>", "TZ2SingleChallengeView", single);
    auto* go = new ("CmnScreenNav") CmnScreenNav(single);
    go->mNextScreen = "Nav";
    go->mNextScreenClass = "OptionsScreen";
    // The check is shared by all views of this class, so it is withdrawn straight after the press
    // and cannot refuse starts in later tests.
    TZ2SingleChallengeView::SetStartCheck([] { return false; });
    go->SendEvent(BEVENT_PRESSED, 0, 0);
    TZ2SingleChallengeView::SetStartCheck(nullptr);
    EXPECT_EQ(single->GetExitCode(), 0u);
    EXPECT_EQ(Top(), "Second.Screen");
    GUI_Destroy(single);

    // A next screen without its class is pushed as it is; the stack then finds it corrupted.
    fe->ClearHistory();
    GUI_AddGlobalHook(GEVENT_IDLE, PressWhenIdle);
    // The hook presses the <NEXT> button of the layout written in SetUp, which pushes a screen
    // without a class. The stack then reports this in a box and returns 7.
    EXPECT_EQ(fe->RunInterfaceStack("Nav", "OptionsScreen"), 7);
    EXPECT_TRUE(std::find_if(boxes.begin(), boxes.end(), [](const std::string& b) {
                    return b.find("FE interface stack corrupted.") != std::string::npos;
                }) != boxes.end());
}

TEST_F(FEHandlersTest, PauseNavigationNamesTheNextMenuAndEndsItsOwn) {
    GDialog menu;
    auto* nav = new ("CmnPauseNav") CmnPauseNav(&menu);
    // Starts from an empty name, so a press without a target can be seen to leave it empty.
    fe->SetNextPauseMenu("");
    nav->SendEvent(BEVENT_PRESSED, 0, 0);
    EXPECT_EQ(menu.GetExitCode(), 0u);
    // IsEmpty is asked first, so the characters are read only when the text is not empty.
    EXPECT_TRUE(fe->GetNextPauseMenu().IsEmpty() || !*fe->GetNextPauseMenu().GetAnsi());

    nav->mNextPauseMenu = "<PAUSEOPTIONS>";
    nav->SendEvent(BEVENT_PRESSED, 0, 0);
    // The menu ends with the same code 4 as a screen that goes on, and the next menu is named in
    // the front end instead of being pushed on the history.
    EXPECT_EQ(menu.GetExitCode(), 4u);
    EXPECT_STREQ(fe->GetNextPauseMenu().GetAnsi(), "<PAUSEOPTIONS>");
}

}  // namespace fehandlers_test
