/*
 * Runs short script texts against a small widget tree and checks the results: positions,
 * visibility, text, colours, image events and printed lines. The fixture holds a recording root
 * widget with one script as its child, and commands act on the root until a script picks another
 * target. Start compiles a text and takes the first step with no time passed; from there a test
 * moves time by calling Run with ticks, 120 to the second. Widget state, script variables and the
 * target carry over from one Start to the next within a test, so later expectations build on
 * earlier scripts.
 */
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "libs/plexa/include/gui/gio.h"
#include "libs/plexa/include/gui/gscript.h"
#include "libs/plexa/source/guitest.h"
#include "pc/tarn/filesys.h"
#include "pc/tarn/filetestkit.h"
#include "port/fs/path.h"
#include "tools/datakit/lib/guilayout.h"

namespace gscript_test {

// An image widget stand-in: records the image events it receives.
class Recorder : public GUI {
public:
    using GUI::GUI;
    std::vector<std::pair<int, int>> images;  // (id, first parameter)

protected:
    int EventProc(int id, int p1, int p2) override {
        // The range test leans on the order of the event ids: the frame rate and transform events
        // must lie between these two ends, since the timed test expects to find them here.
        if (id >= IEVENT_SETANIM && id <= IEVENT_SETFRAME) images.push_back({id, p1});
        return GUI::EventProc(id, p1, p2);
    }
};

class GScriptTest : public GuiFrameTest {
protected:
    Recorder* root = nullptr;
    GScript* script = nullptr;
    void SetUp() override {
        GuiFrameTest::SetUp();
        root = new Recorder;
        root->SetName("root");
        // Made as a child of the root, the script acts on the root by default, and TearDown has
        // only the root to destroy.
        script = new GScript(root);
        root->Begin();
        printed.clear();
    }
    void TearDown() override {
        GUI_Destroy(root);
        GuiFrameTest::TearDown();
    }
    // Compiles and triggers (one step with 0 ticks).
    void Start(const char* text) {
        script->Compile(GUIStr(text));
        // Cleared between the two calls, so Said() shows only what the first step printed. A test
        // that wants the compiler's messages calls Compile itself.
        printed.clear();
        script->Trigger(false);
    }
    std::string Pos() const {
        return std::to_string(root->GetBounds().x) + "," + std::to_string(root->GetBounds().y);
    }
    // Printed lines other than the trigger reports.
    static std::string Said() {
        std::string out, line;
        for (char ch : printed) {
            line += ch;
            if (ch != '\n') continue;
            // Searching backwards from position 0 can match only at the start of the line, so this
            // is a prefix test.
            if (line.rfind("GScript: Triggering", 0) != 0) out += line;
            line.clear();
        }
        return out;
    }
};

TEST_F(GScriptTest, CommentsCoverOnlyTheirOwnPiece) {
    root->Show(false);
    // Semicolons split the text into Show(), // Hide() and Hide(). The comment swallows the middle
    // piece alone, which leaves two commands and a hidden root.
    Start("Show(); // Hide(); Hide()");
    ASSERT_EQ(script->GetCommandCount(), 2);
    EXPECT_STREQ(script->GetCommand(0)->GetEntry()->mName, "Show");
    EXPECT_FALSE(root->IsVisible());
    EXPECT_TRUE(script->IsFinished());
    EXPECT_NE(printed.find("GScript: Triggering  <unknown>\n"), std::string::npos);
}

TEST_F(GScriptTest, MissingParametersBareNamesAndUnknownCommands) {
    // The report names param2, so parameter 0 was found filled: the blank before the comma is not
    // kept as an empty parameter, and 20 takes the first place.
    Start("SetPos(,20); SetLeft(7)");
    EXPECT_EQ(Said(), "GST_SetPos param2 missing\n");
    EXPECT_EQ(Pos(), "7,0");  // the script went on
    EXPECT_TRUE(script->IsFinished());

    // A name without brackets compiles without a message but stops the script when reached, here
    // at index 0 before Show().
    Start("Hide; Show()");
    EXPECT_EQ(Said(), "");
    EXPECT_EQ(script->GetRunState(), SCRIPT_STOPPED);
    EXPECT_EQ(script->GetSP(), 0u);

    // The unknown name is reported while compiling yet keeps its place in the list, so the run
    // stops at index 1 and Hide() is not reached.
    script->Compile(GUIStr("Show(); Jump(3); Hide()"));
    EXPECT_EQ(Said(), "Unknown Script Cmd: Jump\n");
    script->Trigger(false);
    EXPECT_EQ(script->GetRunState(), SCRIPT_STOPPED);
    EXPECT_EQ(script->GetSP(), 1u);

    // A negative size changes nothing; the first failing check is the one reported.
    root->SetSize(GSize(5, 5));
    Start("SetSize(-1, 9); SetColor(); Move(1, 2)");
    EXPECT_EQ(root->GetBounds().width, 5);
    EXPECT_EQ(Said(), "GST_SetColor param1 missing\nGST_Move param3 missing\n");
}

TEST_F(GScriptTest, ParametersResolveThroughLocalThenGlobalVariables) {
    GScript_SetGlobal(GUIStr("x"), GUIStr("40"));
    GScript_SetGlobal(GUIStr("y"), GUIStr("50"));
    Start("SetPos(x, y)");
    EXPECT_EQ(Pos(), "40,50");
    // The local y hides the global 50, x still comes from the globals, and a word that names no
    // variable is used as it stands.
    Start("Set(y, 9); SetPos(x, y); SetText(neither)");
    EXPECT_EQ(Pos(), "40,9");
    EXPECT_TRUE(root->GetText().Equals("neither"));

    // The local y is still 9 although a new text has been compiled, so w becomes 9, and g receives
    // that value rather than the letter w.
    Start("Set(z, z); Set(w, y); UnSetGlobal(x); SetGlobal(g, w)");
    EXPECT_TRUE(script->GetVariable(GUIStr("z")).IsEmpty());  // a value equal to the name
    EXPECT_TRUE(script->GetVariable(GUIStr("w")).Equals("9"));
    EXPECT_TRUE(GScript_GetGlobal(GUIStr("x")).IsEmpty());
    EXPECT_TRUE(GScript_GetGlobal(GUIStr("g")).Equals("9"));

    // Game code reaches the variables through events.
    EXPECT_EQ(script->SendEvent(SCREVENT_SETVARIABLE, int(reinterpret_cast<intptr_t>("k")),
                                int(reinterpret_cast<intptr_t>("v"))), 1);
    EXPECT_STREQ(reinterpret_cast<const char*>(script->SendEvent(SCREVENT_GETVARIABLE,
                                                                 int(reinterpret_cast<intptr_t>("k")), 0)), "v");
    EXPECT_EQ(script->SendEvent(SCREVENT_GETVARIABLE, 0, 0), 0);
}

TEST_F(GScriptTest, TimedCommandsStepWithTheTicks) {
    // The first step passes no ticks, so the move stands at its start and Hide() must wait. After
    // 30 of 120 ticks a quarter is done: 100 gives 25 and 50 gives 12.5.
    Start("Move(0, 0, 100, 50, 1.0); Hide()");
    EXPECT_EQ(Pos(), "0,0");
    script->Run(30);
    EXPECT_EQ(Pos(), "25,12");  // 12.5 to even
    EXPECT_TRUE(root->IsVisible());
    script->Run(90);
    EXPECT_EQ(Pos(), "100,50");
    EXPECT_FALSE(root->IsVisible());  // the step that finished the move went on
    EXPECT_TRUE(script->IsFinished());

    Start("Move(0, 0, 8, 9, 0)");
    EXPECT_EQ(Pos(), "8,9");
    Start("Fade(ff102030, ff102030, 2.0)");
    EXPECT_EQ(root->GetColor().mValue, 0xFF102030u);
    EXPECT_TRUE(script->IsFinished());
    Start("Fade(00000000, 000000ff, 1.0)");
    script->Run(60);
    EXPECT_EQ(root->GetColor().mValue, 0x80u);  // 127.5 to even

    // Values travel as fixed point: 2.5 * 65536 = 163840 and 0.5 * 65536 = 32768. Transform sends
    // 0 in the first step and its end value twice in the last one, hence five events.
    Start("SetFPS(2.5); SetTransform(0.5); Transform(0, 1, 1.0)");
    script->Run(120);
    const std::vector<std::pair<int, int>> sent = {
        {IEVENT_SETFPS, 163840}, {IEVENT_SETTRANSFORM, 32768}, {IEVENT_SETTRANSFORM, 0},
        {IEVENT_SETTRANSFORM, 65536}, {IEVENT_SETTRANSFORM, 65536}};
    EXPECT_EQ(root->images, sent);
}

TEST_F(GScriptTest, IfSkipsTheTwoFollowingCommandsWhenFalse) {
    Start("If(10, <, 9); SetLeft(1); SetTop(2); SetText(after)");
    EXPECT_EQ(Pos(), "1,2");  // numbers compare as text: "10" before "9"
    root->SetPosition(GPoint(0, 0));
    // A false If at index 0 sets the index to 2; finishing the command then moves it to 3, which
    // is SetText.
    Start("If(b, <, a); SetLeft(1); SetTop(2); SetText(after)");
    EXPECT_EQ(Pos(), "0,0");
    EXPECT_TRUE(root->GetText().Equals("after"));
    Start("If(a, =>, a); SetLeft(3)");
    EXPECT_EQ(Said(), "GST_If Invalid param2, must be >, <, =, !=, >=, or <=\n");
    EXPECT_EQ(Pos(), "3,0");
}

TEST_F(GScriptTest, FlowCommands) {
    Start("Goto(9); Show()");
    EXPECT_TRUE(script->IsFinished());

    Start("Set(n, 1); Restart()");
    EXPECT_TRUE(script->IsRunning());
    EXPECT_EQ(script->GetSP(), 0u);  // the next step begins again

    script->mUID = GUIStr("me");
    Start("TriggerScript(me); SetLeft(4); SetTop(5)");
    EXPECT_EQ(Pos(), "4,5");  // went on with command 1
    EXPECT_TRUE(script->IsFinished());

    // Starting itself again further on: one lap per step, not a hang.
    Start("SetText(lap); TriggerScript(me); Hide()");
    EXPECT_TRUE(script->IsRunning());
    EXPECT_EQ(script->GetSP(), 0u);
    EXPECT_TRUE(root->IsVisible());

    // A Wait interrupted by End and restarted waits only the rest.
    Start("Wait(1.0); Hide()");
    script->Run(80);
    script->Stop();
    script->Trigger(false);
    // The 80 ticks counted before the stop are kept; 39 more make 119, one short of the second.
    script->Run(39);
    EXPECT_TRUE(root->IsVisible());
    script->Run(1);
    EXPECT_FALSE(root->IsVisible());

    // A time that cannot be read finishes the Wait at once. The 5 is left over from SetTop(5)
    // above.
    Start("Wait(soon); SetLeft(6)");
    EXPECT_EQ(Pos(), "6,5");
}

TEST_F(GScriptTest, TargetSiblingThatIsMissingStopsAndATriggerRestarts) {
    GUI* other = new GUI(root);
    other->SetName("other");
    Start("TargetSibling(other); SetLeft(3)");
    EXPECT_EQ(other->GetBounds().x, 3);
    Start("TargetSibling(nobody); SetLeft(4)");
    EXPECT_EQ(Said(), "GST_TargetSibling Error sibling not found, script break\n");
    EXPECT_EQ(script->GetRunState(), SCRIPT_STOPPED);
    // The failed lookup left the earlier target in place, and neither compiling nor triggering
    // resets it.
    script->Compile(GUIStr("SetLeft(5)"));
    script->SendEvent(SCREVENT_TRIGGER, 0, 0);
    EXPECT_EQ(other->GetBounds().x, 5);  // at 0, with the previous target
}

TEST_F(GScriptTest, AMissingScriptFileFinishesAtOnce) {
    MapFile file;
    file.values = {{"GScript.mScript", "scripts\\none.txt"}, {"GScript.mScriptStyle", "SCS_TRIGGERONEXIT|SCS_TRIGGERMODAL"}};
    script->LoadMembers(&file);
    EXPECT_EQ(script->GetCommandCount(), 0);
    EXPECT_EQ(script->mScriptStyle, SCS_TRIGGERONEXIT | SCS_TRIGGERMODAL);
    script->Trigger(false);
    EXPECT_TRUE(script->IsFinished());
    EXPECT_NE(printed.find("GScript: Triggering  scripts\\none.txt\n"), std::string::npos);

    MapFile out;
    script->SaveMembers(&out);
    EXPECT_EQ(out.values["GScript.mScript"], "scripts\\none.txt");
}

TEST_F(GScriptTest, TheModalLoopWantsAScript) {
    GScript_RunModalLoop(root);
    EXPECT_NE(printed.find("DYNACAST(GScript,gui)"), std::string::npos) << printed;
}

int TickEachFrame(int, int) {
    // Exit does not return while the modal script waits, so the test cannot move the clock from
    // outside. This task does it from within, one tick per call.
    GuiClockTest::Tick(1);
    return 0;
}

TEST_F(GScriptTest, LoadAndExitTriggers) {
    GUI_SetIdleRate(1);
    script->mScriptStyle = SCS_TRIGGERONLOAD;
    script->Compile(GUIStr("SetLeft(8)"));
    script->PostEvent(GEVENT_INITIALUPDATE, 0, 0);
    EXPECT_EQ(Pos(), "0,0");
    GUI_ProcessEvents();
    EXPECT_EQ(Pos(), "8,0");  // in the frame after

    // On exit, modally: the dialog's exit returns only after the script finished.
    SYNCTASK_add(TickEachFrame, -1, 0);
    script->mScriptStyle = SCS_TRIGGERONEXIT | SCS_TRIGGERMODAL;
    script->Compile(GUIStr("Wait(0.1); SetTop(9)"));
    root->Exit(2);
    EXPECT_EQ(Pos(), "8,9");
    EXPECT_TRUE(script->IsFinished());
    EXPECT_FALSE(root->IsInModalTree());

    // Not modally: started, still waiting.
    script->mScriptStyle = SCS_TRIGGERONEXIT;
    script->Compile(GUIStr("Wait(0.1); SetTop(10)"));
    root->Exit(2);
    EXPECT_TRUE(script->IsRunning());
    EXPECT_EQ(Pos(), "8,9");

    // Its own modal exit triggers nothing.
    script->Stop();
    // The second parameter carries the handle of the script itself, which is how it can tell its
    // own exit from another's.
    script->SendEvent(GEVENT_EXIT, 1, int(script->GetHandle()));
    EXPECT_EQ(script->GetRunState(), SCRIPT_STOPPED);
    SYNCTASK_remove(TickEachFrame);
}

TEST_F(GScriptTest, ALayoutCompilesItsScriptFileAndStartsItOnLoad) {
    const std::string host = Fs_Root() + "/c/scripttest/";
    std::filesystem::remove_all(host);
    Fs_MakeDirs(host);
    FILESYS_setmemcallbacks(filetestkit::Alloc, filetestkit::Free);
    ASSERT_TRUE(FILESYS_init(0, 0, 0));
    GIO_SetDataPath("c:\\scripttest\\");
    datakit::GuiObject panel{"Panel", "GWidget", {{"GUI.mBounds", datakit::GuiRect(0, 0, 50, 50)}}};
    panel.childrenFile = "PanelKids.gui";
    datakit::GuiObject intro{"Intro", "GScript", {{"GScript.mUID", "intro"}, {"GScript.mScriptStyle", "SCS_TRIGGERONLOAD"}}};
    intro.scriptFile = "scripts\\intro.txt";
    // Three pieces, one of them a comment, give the two commands expected below; the move takes
    // half a second, or 60 ticks.
    intro.scriptText = "SetText(hello);\r\n// not this: Hide();\r\nMove(0, 0, 10, 20, 0.5);\r\n";
    panel.children = {intro};
    std::string error;
    ASSERT_TRUE(datakit::GuiWriteLoose(host, "Panel.gui", {panel}, &error)) << error;

    GUI* made = GUI_Create("Panel.gui", "Panel", "GWidget", nullptr);
    ASSERT_NE(made, nullptr) << printed;
    GScript* loaded = GScript_FindChildScript(made);
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(GScript_FindByUID(GUIStr("intro")), loaded);
    EXPECT_EQ(loaded->GetCommandCount(), 2);
    GUI_ProcessEvents();
    EXPECT_TRUE(made->GetText().Equals("hello"));
    EXPECT_TRUE(loaded->IsRunning());
    loaded->Run(60);
    EXPECT_EQ(made->GetBounds().x, 10);
    EXPECT_TRUE(loaded->IsFinished());
    GUI_Destroy(made);
    GIO_SetDataPath(nullptr);
    FILESYS_shutdown();
}

}  // namespace gscript_test
