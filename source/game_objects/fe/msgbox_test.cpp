/*
 * Runs real message boxes against layouts written into a scratch directory and checks their look,
 * results and geometry. DoModal blocks until the box ends, so a test can't inspect or press
 * anything after calling it. Instead it stores its step in gAction and passes LookAndAct as the
 * start callback, which records the box in gSeen and then runs that step. Each test first calls
 * StartWith, which writes the files and starts the systems, and only then creates boxes.
 */
#include "source/game_objects/fe/msgbox.h"
#include "source/game_objects/fe/feguifiles_test.h"

#include "source/utilities/system_init/platformtestenv_test.h"

#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "libs/plexa/include/gui/gbutton.h"
#include "libs/plexa/include/gui/gdialog.h"
#include "libs/plexa/include/gui/gedittext.h"
#include "libs/plexa/include/gui/gnames.h"
#include "libs/plexa/include/gui/gtext.h"
#include "port/fs/path.h"
#include "port/win/clock.h"
#include "source/game_objects/fe/fe.h"
#include "source/sim/race/gamerules.h"
#include "source/utilities/text/textids.h"
#include "tests/support/workdir.h"
#include "tools/datakit/lib/font.h"
#include "tools/datakit/lib/guifrontend.h"
#include "tools/datakit/lib/guilayout.h"
#include "tools/datakit/lib/guimsgbox.h"

namespace msgbox_test {

using namespace TextIds;

// Keyboard scan codes, sent with GEVENT_KEYDOWN. Typed characters go through GEVENT_CHAR instead.
enum { kScanEsc = 1, kScanEnter = 28 };

// What the box looked like when its modal run began, and what the test then did to it.
struct Seen {
    std::string layout;
    std::vector<uint32_t> buttons;  // visible buttons' text ids in tab order
    int height = 0;
    int lineSpacing = 0;
    std::vector<int> buttonTops;
};
// Globals, because the start callback is a plain function pointer and can't carry captured state.
Seen gSeen;
std::function<void(GUI*)> gAction;

std::string Narrow(const GUIStr& s) {
    GUIStr copy(s);
    copy.MakeNarrow();
    return copy.IsEmpty() ? "" : copy.GetAnsi();
}

// Has to run while the box is up: DoModal hides it again before returning, and MsgBox_InputText
// destroys it.
void Look(GUI* box) {
    gSeen = Seen();
    gSeen.layout = Narrow(box->GetName());
    gSeen.height = box->GetBounds().height;
    if (auto* text = static_cast<GText*>(GUI_DynamicCast(&GText::ClassName, box->FindChild("<TEXT>"))))
        gSeen.lineSpacing = text->mLineSpacing;
    // Walks in tab order, not creation order, so that the effect of MSGBOX_SECONDFIRST shows in
    // the recorded list. Hidden buttons are skipped, as those are the ones the style didn't name.
    for (GUI* b = box->GetChild(0, GUI_ORDER_TAB); b; b = b->GetNextSibling(false, GUI_ORDER_TAB)) {
        if (!b->IsKindOfClass(&GButton::ClassName) || !b->IsVisible()) continue;
        gSeen.buttons.push_back(b->GetText().GetResourceId());
        gSeen.buttonTops.push_back(b->GetBounds().y);
    }
}

void LookAndAct(GUI* box) {
    Look(box);
    if (gAction) gAction(box);
}

// Presses the visible button with the text.
std::function<void(GUI*)> Press(int textId) {
    // The id is captured by value, since the returned function runs long after Press has returned.
    // If no visible child has the text, nothing is pressed and the box keeps running.
    return [textId](GUI* box) {
        for (uint32_t i = 0; i < box->GetChildCount(); ++i) {
            GUI* b = box->GetChild(int(i), GUI_ORDER_CREATION);
            if (b->IsVisible() && b->GetText().GetResourceId() == uint32_t(textId)) b->SendEvent(BEVENT_PRESSED, 0, 0);
        }
    };
}

// SetUp leaves the systems unstarted, so that a test can first alter the layouts it hands to
// StartWith.
class MsgBoxTest : public PlatformEnv {
protected:
    void SetUp() override {
        PlatformEnv::SetUp();
        // The time-outs in these tests, 0.5 and 0.25 seconds, run on the virtual clock.
        Clock::SetVirtual(true);
        // Both globals outlive a test, so they are cleared to keep one test's record or action out
        // of the next.
        gSeen = Seen();
        gAction = nullptr;
    }
    // The demo's fonts and front-end layouts, the dialogs file replaced by these boxes when given;
    // then the systems start.
    void StartWith(const std::vector<datakit::GuiObject>& dialogs = {}) {
        std::string error;
        ASSERT_TRUE(datakit::WriteDemoFonts(Fs_MapPath("FRONTEND"), &error)) << error;
        std::vector<datakit::BigEntry> files;
        ASSERT_TRUE(datakit::GuiFrontEndFiles(&files, &error)) << error;
        for (const datakit::BigEntry& f : files) WriteLoose(f.name, std::string(f.data.begin(), f.data.end()));
        // Comes after the demo files, so that the given boxes replace the dialogs file just
        // written.
        if (!dialogs.empty()) WriteDialogs(dialogs);
        Start();
        // A failed ASSERT leaves just this helper, not the test that called it.
        ASSERT_EQ(GetInitError(), 0);
    }
    void TearDown() override {
        gAction = nullptr;
        // One test switches to language 6, which would change the line spacing of later boxes. The
        // rules may be absent if a test failed before the systems started.
        if (gameRules()) gameRules()->SetData(kLanguage, 0);
        PlatformEnv::TearDown();
    }
    void WriteLoose(const std::string& name, const std::string& text) { FETest_WriteGuiFile(name, text); }
    // Replaces the dialogs file with these boxes.
    void WriteDialogs(const std::vector<datakit::GuiObject>& boxes) {
        std::vector<datakit::BigEntry> files;
        std::string error;
        ASSERT_TRUE(datakit::GuiLayoutFiles("system\\GDialogs.gui", boxes, &files, &error)) << error;
        for (const datakit::BigEntry& f : files) WriteLoose(f.name, std::string(f.data.begin(), f.data.end()));
    }
    // Returns a copy the test may edit freely, or an empty object when no demo box has the name.
    datakit::GuiObject DemoBox(const std::string& name) {
        for (datakit::GuiObject& box : datakit::GuiMessageBoxes())
            if (box.instance == name) return box;
        return {};
    }

    ScopedWorkDir dir{"msgbox"};
};

// Each case gives a style, the button to press, and the layout, tab order and result expected.
// 0x4042 is Yes and No (0x42) with the second button first (0x4000), so No leads the list while
// Yes still answers 2.
TEST_F(MsgBoxTest, TheStylePicksTheLayoutTheButtonsAndTheirOrder) {
    StartWith();
    const uint32_t ok = kTxtOK, cancel = kTxtCancel, yes = kTxtYes, no = kTxtNo, cont = kTxtContinue;
    struct Case {
        uint32_t style;
        int press;
        const char* layout;
        std::vector<uint32_t> buttons;
        int result;
    } cases[] = {
        {0x4042, kTxtYes, "Message2b", {no, yes}, 2},  // the exit question: No first
        {0x4042, kTxtNo, "Message2b", {no, yes}, 3},
        {0x12, kTxtCancel, "Message2b", {ok, cancel}, 3},
        {0x22, kTxtContinue, "Message2b", {cont, cancel}, 2},
        {0x1081, kTxtContinue, "Message1b_lg", {cont}, 2},
        {0x201, kTxtCancel, "Message1b", {cancel}, 3},
        {257, kTxtOK, "Message1b", {ok}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        MsgBox box(GUIStr("Leave the game?"), GUIStr("Exit"), c.style);
        gAction = Press(c.press);
        EXPECT_EQ(box.DoModal(LookAndAct), c.result);
        EXPECT_EQ(gSeen.layout, c.layout);
        EXPECT_EQ(gSeen.buttons, c.buttons);
        // The dialog still exists after its run; it is merely hidden.
        EXPECT_FALSE(box.GetInstance()->IsVisible());
    }
    // No buttons: the zero-button layout, ended here by Esc.
    MsgBox none(GUIStr("Loading"), 0x20);
    // Style 0x20 has a button count of 0 and lacks the 0x02 bit of the Continue and Cancel
    // pattern, so no button is named. Esc is then the way to end the box, and it answers 3 like
    // Cancel.
    gAction = [](GUI* box) { box->SendEvent(GEVENT_KEYDOWN, kScanEsc, 0); };
    EXPECT_EQ(none.DoModal(LookAndAct), 3);
    EXPECT_EQ(gSeen.layout, "Message0b");
    EXPECT_TRUE(gSeen.buttons.empty());
}

TEST_F(MsgBoxTest, ALayoutWithOneButtonTakesOnlyTheFirstAndSetButtonSkipsTheRest) {
    datakit::GuiObject box = DemoBox("Message2b");
    box.children.pop_back();  // "<B1>" goes
    StartWith({box});
    MsgBox msg(GUIStr("Sure?"), GUIStr(""), 0x12);
    EXPECT_EQ(msg.GetButtonHandle(1), 0u);
    // The two calls are refused at different points: index 1 is within the style's count of 2 but
    // has no handle, while 7 fails the range check.
    msg.SetButton(1, GUIStr("More"), 5);
    msg.SetButton(7, GUIStr("More"), 5);
    gAction = Press(kTxtOK);
    EXPECT_EQ(msg.DoModal(LookAndAct), 2);
    EXPECT_EQ(gSeen.buttons, std::vector<uint32_t>{kTxtOK});

    // Relabelled buttons answer with their own results.
    MsgBox relabelled(GUIStr("Sure?"), GUIStr(""), 0x12);
    relabelled.SetButton(0, GUIStr("Again"), 24);
    // Found by name, because the new label no longer carries the text id that Press looks for.
    gAction = [](GUI* b) { b->FindChild("<B0>")->SendEvent(BEVENT_PRESSED, 0, 0); };
    EXPECT_EQ(relabelled.DoModal(LookAndAct), 24);
}

TEST_F(MsgBoxTest, TheTextGrowsTheBoxAndMovesTheButtonsDown) {
    StartWith();
    MsgBox empty(GUIStr(""), 0x101);
    ASSERT_NE(empty.GetInstance(), nullptr);
    // An empty text leaves the layout's own height and button position, which makes this box the
    // baseline for the others. They share style 0x101 and therefore the layout.
    const int baseHeight = empty.GetInstance()->GetBounds().height;
    const int baseTop = empty.GetInstance()->FindChild("<B0>")->GetBounds().y;

    MsgBox one(GUIStr("One line"), 0x101);
    MsgBox three(GUIStr("First line\nSecond line\nThird line"), 0x101);
    const int oneLine = one.GetInstance()->GetBounds().height - baseHeight;
    const int threeLines = three.GetInstance()->GetBounds().height - baseHeight;
    // Without this check a text that took no height would pass the next comparison as 0 == 3 * 0.
    EXPECT_GT(oneLine, 0);
    EXPECT_EQ(threeLines, 3 * oneLine);
    EXPECT_EQ(three.GetInstance()->FindChild("<B0>")->GetBounds().y, baseTop + threeLines);
    EXPECT_EQ(three.GetInstance()->FindChild("<TEXT>")->GetBounds().height, threeLines);

    // In language 6 every box spaces its lines by half a font height.
    gameRules()->SetData(kLanguage, 6);
    MsgBox spaced(GUIStr("First line\nSecond line\nThird line"), 0x42);
    EXPECT_NE(spaced.GetStyle() & MSGBOX_HALFSPACING, 0u);
    gAction = Press(kTxtYes);
    EXPECT_EQ(spaced.DoModal(LookAndAct), 2);
    EXPECT_EQ(gSeen.lineSpacing, oneLine / 2);
    EXPECT_EQ(gSeen.height - baseHeight, 3 * (oneLine + oneLine / 2));
}

TEST_F(MsgBoxTest, AMissingLayoutGives7AndATimeOutGives8) {
    datakit::GuiObject timed = DemoBox("Message1b");
    // The time-out comes from the layout file here; MsgBox itself doesn't set one.
    timed.members.push_back({"GDialog.mTimeOut", "0.50"});
    StartWith({timed});
    // Style 0x42 asks for "Message2b", but the dialogs file now holds just "Message1b".
    MsgBox missing(GUIStr("Nobody sees this"), 0x42);
    EXPECT_EQ(missing.GetInstance(), nullptr);
    missing.SetButton(0, GUIStr("x"), 2);
    EXPECT_EQ(missing.DoModal(), 7);

    MsgBox box(GUIStr("Wait"), 0x101);
    EXPECT_EQ(box.DoModal(), 8);

    // Without a layout of either name there is no text-entry box, and the result stays.
    GUIStr result("kept");
    // Both "Other" and the fallback "Generic2b1e" are absent, so the function returns before it
    // touches result.
    EXPECT_EQ(MsgBox_InputText(nullptr, GUIStr(""), GUIStr(""), &result, GUIStr(""), 0, "Other", 0, nullptr, 0.0f, 0),
              7);
    EXPECT_EQ(Narrow(result), "kept");
}

TEST_F(MsgBoxTest, TheDialogUnderneathHidesWhileTheBoxRunsWhenAsked) {
    StartWith();
    GUI* root = GUI_CreateByName("GWidget", nullptr);
    GUI* pause = GUI_CreateByName("GDialog", root);
    ASSERT_NE(pause, nullptr);
    root->Begin();
    pause->Show(true);
    // Unlike MsgBox::DoModal this returns at once, leaving pause as the running modal dialog for
    // the boxes below.
    ASSERT_TRUE(pause->DoModal());
    ASSERT_EQ(GUI_GetModal(), pause);
    static bool shownMeanwhile;
    // The second style is the first plus MSGBOX_HIDEUNDER, 0x10000.
    for (uint32_t style : {0x4042u, 0x14042u}) {
        SCOPED_TRACE(style);
        MsgBox box(GUIStr("Quit?"), style);
        // The box hangs on the modal dialog's root, beside pause and not under it, so pause can be
        // hidden without hiding the box.
        EXPECT_EQ(box.GetInstance()->GetParent(), root);
        gAction = [pause](GUI* b) {
            // Read during the run, because DoModal shows pause again before it returns.
            shownMeanwhile = pause->IsVisible();
            Press(kTxtNo)(b);
        };
        EXPECT_EQ(box.DoModal(LookAndAct), 3);
        EXPECT_EQ(shownMeanwhile, style == 0x4042u);
        EXPECT_TRUE(pause->IsVisible());
    }
    pause->EndModal();
    GUI_Destroy(root);
}

TEST_F(MsgBoxTest, CreatingTwiceAssertsAndKeepsOneDialog) {
    StartWith();
    MsgBox box(GUIStr("Once"), 0x101);
    GUI* first = box.GetInstance();
    ASSERT_NE(first, nullptr);
    const uint32_t objects = GUI_GetObjectCount();
    // The list comes from the base class. Emptied here, it should hold just the assert's message
    // after the second Create.
    boxes.clear();
    box.Create(GUIStr("Twice"), GUIStr(""), 0x101);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("ERROR: MsgBox::Create called when instance is non null"), std::string::npos);
    // An unchanged count shows that the first dialog was destroyed: the second has the same layout
    // and so the same number of objects.
    EXPECT_EQ(GUI_GetObjectCount(), objects);
}

// ---- the text-entry box ---------------------------------------------------------------------

void Type(GUI* box, const char* keys, int last) {
    GUI* edit = box->FindChild("<EDIT>");
    for (const char* k = keys; *k; ++k) edit->SendEvent(GEVENT_CHAR, *k, 0);
    box->SendEvent(GEVENT_KEYDOWN, last, 0);
}

TEST_F(MsgBoxTest, TheInputBoxReturnsTheTypedTextOnlyWhenAccepted) {
    StartWith();
    GUIStr result("before");
    gAction = [](GUI* box) { Type(box, "Bob", kScanEnter); };
    EXPECT_EQ(MsgBox_InputText(nullptr, GUIStr("Your name"), GUIStr("New driver"), &result, GUIStr(""), 0, "",
                               0, LookAndAct, 0.0f, 0),
              2);
    EXPECT_EQ(Narrow(result), "Bob");
    EXPECT_EQ(gSeen.layout, "Generic2b1e");
    EXPECT_EQ(gSeen.buttons, (std::vector<uint32_t>{kTxtOK, kTxtCancel}));

    gAction = [](GUI* box) { Type(box, "Al", kScanEsc); };
    // Typing "Al" over the initial "x" changes just the field. Esc gives 3, so result still holds
    // "Bob" from the run before.
    EXPECT_EQ(MsgBox_InputText(nullptr, GUIStr("Your name"), GUIStr(""), &result, GUIStr("x"), 0, "NoSuchBox", 0,
                               LookAndAct, 0.0f, 0),
              3);
    EXPECT_EQ(Narrow(result), "Bob");
    EXPECT_EQ(gSeen.layout, "Generic2b1e");  // the unknown layout fell back

    // File names refuse '.'; the length limit holds; OK answers like Enter.
    gAction = [](GUI* box) {
        // The filter drops both dots, leaving "abcdef", and the limit of 3 cuts that to "abc". No
        // closing key is sent, so the press on "<B1>" ends the box.
        Type(box, "a.b.cdef", 0);
        box->FindChild("<B1>")->SendEvent(BEVENT_PRESSED, 0, 0);
    };
    EXPECT_EQ(MsgBox_InputText(nullptr, GUIStr(""), GUIStr(""), &result, GUIStr(""), 3, nullptr, FILTER_FORFILENAME,
                               LookAndAct, 0.0f, 0),
              2);
    EXPECT_EQ(Narrow(result), "abc");
}

TEST_F(MsgBoxTest, TheInputBoxPutsTheFieldBelowTheTextAndGrowsAroundIt) {
    StartWith();
    // The checks run inside the start callback because the box is gone once MsgBox_InputText
    // returns.
    gAction = [](GUI* box) {
        GUI* text = box->FindChild("<TEXT>");
        GUI* edit = box->FindChild("<EDIT>");
        EXPECT_EQ(edit->GetBounds().y, text->GetBounds().Bottom() + 8);
        EXPECT_TRUE(edit->IsVisible());
        EXPECT_NE(edit->GetStyle() & GS_TAB, 0u);
        EXPECT_FALSE(box->FindChild("<B2>")->IsVisible());
        // 0.25 is exact in binary floating point, so comparing for equality holds.
        EXPECT_EQ(static_cast<GDialog*>(box)->mTimeOut, 0.25f);
        EXPECT_EQ(box->GetUserData(), 77u);
    };
    GUIStr result;
    // Nothing answers the box, so its time-out ends it with 8. The field holds "Al", yet result
    // stays empty because that text is copied on 2 alone.
    EXPECT_EQ(MsgBox_InputText(nullptr, GUIStr("Two\nlines"), GUIStr(""), &result, GUIStr("Al"), 0, "Generic2b1e", 0,
                               LookAndAct, 0.25f, 77),
              8);
    EXPECT_TRUE(result.IsEmpty());
}

}  // namespace msgbox_test
