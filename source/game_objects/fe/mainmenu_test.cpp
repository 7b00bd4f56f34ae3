/*
 * Drives the main menu, the title screen and the multiplayer screen through layout files written
 * to a work directory, on a clock that moves only when told to. Most menu tests call Open() to
 * build and enter a menu, send events or let time pass with RunFor(), and look at the exit code,
 * the game rules and the focus. Open() replaces the menu pointer, so a test calls Close() before
 * opening another; TearDown() destroys the one still open. Two tests load the layouts supplied by
 * datakit instead of the small ones below.
 */
#include "source/game_objects/fe/mainmenu.h"
#include "port/sock/sock.h"
#include "source/game_objects/fe/pc/multiplayerscreen.h"
#include "source/sim/gamespyapp/gamespybrowser.h"
#include "source/sim/network/netprefs.h"
#include "source/game_objects/fe/feguifiles_test.h"

#include "source/utilities/system_init/platformtestenv_test.h"

#include <fstream>
#include <string>
#include <vector>

#include "libs/plexa/include/gui/gbutton.h"
#include "libs/plexa/include/gui/gdialog.h"
#include "libs/plexa/include/gui/ginput.h"
#include "libs/plexa/include/gui/gnames.h"
#include "libs/plexa/include/gui/gtext.h"
#include "port/fs/path.h"
#include "port/win/clock.h"
#include "port/win/mutex.h"
#include "source/game_objects/fe/fe.h"
#include "source/game_objects/fe/fedc.h"
#include "source/game_objects/fe/mticker.h"
#include "source/game_objects/fe/screens.h"
#include "source/game_objects/fe/titlescreen.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/render/pc/vexlinit.h"
#include "source/utilities/system_init/systemmanager.h"
#include "tests/support/workdir.h"
#include "tools/datakit/lib/guifrontend.h"

namespace mainmenu_test {

// The main menu's layout: a ticker and the buttons of the modes, quick race first.
const char* const kInterfaceFile =
    "[Main.MainMenu]\nGUI.mBounds=[0, 0] 640, 480\nCHILDREN=MainKids.gui\n"
    "[Plain.MainMenu]\nGUI.mBounds=[0, 0] 640, 480\nCHILDREN=PlainKids.gui\n";
// A star line binds a handler to an event and a hash line binds a command message. <LABEL> carries
// both on purpose: it is a text, so the button handler must not attach, and NOTAMESSAGE is no
// registered message.
const char* const kMainKids =
    "[<QUICK>.GButton]\nGUI.mBounds=[10, 10] 100, 20\nGUI.mStyle=GS_TAB|GS_NOTIFY\nGUI.mToolTip=Race now\n"
    "*BEVENT_PRESSED=MainMenu_QuickRace\n*GEVENT_FOCUSSET=MainMenu_SetTitleText\n"
    "[<SINGLE>.GButton]\nGUI.mBounds=[10, 40] 100, 20\nGUI.mStyle=GS_TAB|GS_NOTIFY\nGUI.mToolTip=One event\n"
    "*BEVENT_PRESSED=MainMenu_SingleChallenge\n*GEVENT_FOCUSSET=MainMenu_SetTitleText\n"
    "#BEVENT_PRESSED=MODIFYCONTROL\n"
    "[<LABEL>.GText]\nGUI.mBounds=[10, 70] 100, 20\n*BEVENT_PRESSED=MainMenu_QuickRace\n#BEVENT_PRESSED=NOTAMESSAGE\n"
    "[<TITLEDATA>.MTicker]\nMTicker.mMaxMessages=10\nMTicker.mSpacing=60\nMTicker.mSpeed=1.00\nGUI.mBounds=[0, 400] 640, 20\n";
// The same buttons, without a ticker.
const char* const kPlainKids =
    "[<QUICK>.GButton]\nGUI.mBounds=[10, 10] 100, 20\nGUI.mStyle=GS_TAB\n*GEVENT_FOCUSSET=MainMenu_SetTitleText\n"
    "[<TITLEDATA>.GText]\nGUI.mBounds=[0, 400] 640, 20\n";

class MainMenuTest : public PlatformEnv {
protected:
    void SetUp() override {
        PlatformEnv::SetUp();
        // Waits of a minute cost no real time, and idle times come out the same on each run.
        Clock::SetVirtual(true);
        WriteLoose("System\\GInterface.gui", kInterfaceFile);
        WriteLoose("MainKids.gui", kMainKids);
        WriteLoose("PlainKids.gui", kPlainKids);
        Start();
        ASSERT_EQ(GetInitError(), 0);
        fe = frontEnd();
        rules = gameRules();
        ASSERT_NE(fe, nullptr);
        ASSERT_NE(rules, nullptr);
        // The remembered name is static, so a button focused in an earlier test would otherwise
        // decide the focus here.
        MainMenu::SetRememberedFocus("");
    }
    void TearDown() override {
        // Runs for a menu the test left open, also after a failed ASSERT. The menu has to go
        // before the environment it lives in is taken down.
        if (menu) {
            if (menu->IsInModal()) menu->EndModal();
            GUI_Destroy(menu);
        }
        PlatformEnv::TearDown();
    }
    void WriteLoose(const std::string& name, const std::string& text) { FETest_WriteGuiFile(name, text); }
    // The menu made from its layout and entered modally, as the front end runs it.
    MainMenu* Open(const char* instance = "Main") {
        GUI* made = GUI_CreateInterface(instance, "MainMenu");
        // A layout that yields another class gives null here, which callers catch with
        // ASSERT_NE(Open(), nullptr).
        menu = static_cast<MainMenu*>(GUI_DynamicCast(&MainMenu::ClassName, made));
        if (menu && menu->DoModal()) menu->SetStyle(menu->GetStyle() | GS_MODAL);
        return menu;
    }
    void Close() {
        menu->EndModal();
        GUI_Destroy(menu);
        // Cleared so that TearDown() does not destroy the same menu again.
        menu = nullptr;
    }
    // Frames of the menu, each after the given virtual time, until it ends or time runs out.
    uint32_t RunFor(float seconds, float step = 1.0f) {
        // Stops early once an exit code is set, so a long limit does not run past the end of the
        // menu.
        for (float t = 0.0f; t < seconds && !menu->GetExitCode(); t += step) {
            Clock::AdvanceNs(uint64_t(double(step) * 1e9));
            GUI_Update(menu);
        }
        // One more frame with no time added. RunFor(0.0f) skips the loop and relies on this one to
        // give the menu its idle pass.
        GUI_Update(menu);
        return menu->GetExitCode();
    }

    ScopedWorkDir dir{"mainmenu"};
    FE* fe = nullptr;
    GameRules* rules = nullptr;
    MainMenu* menu = nullptr;
};

TEST_F(MainMenuTest, ClassesAnswerTheKindTestsAlongTheirBaseChain) {
    struct Row {
        const char* name;
        std::vector<GUIClassId> kinds;  // the class and its bases, the class first
        std::vector<const char*> names;
    } rows[] = {
        {"MainMenu", {&MainMenu::ClassName, &GInterface::ClassName, &GUI::ClassName}, {"MainMenu", "GInterface", "GUI"}},
        {"TitleScreen", {&TitleScreen::ClassName, &GDialog::ClassName, &GWidget::ClassName}, {"TitleScreen", "GDialog"}},
        {"SimGUIInterface", {&SimGUIInterface::ClassName, &GInterface::ClassName}, {"SimGUIInterface", "GInterface"}},
        {"TZ2Pause", {&TZ2Pause::ClassName, &GDialog::ClassName}, {"TZ2Pause", "GDialog", "GWidget"}},
        {"MTicker", {&MTicker::ClassName, &GWidget::ClassName}, {"MTicker", "GWidget"}},
        {"TZ2CountDown", {&TZ2CountDown::ClassName, &GWidget::ClassName}, {"TZ2CountDown", "GWidget"}},
        {"TZ2LetterBox", {&TZ2LetterBox::ClassName, &GWidget::ClassName}, {"TZ2LetterBox", "GWidget"}},
        {"TZ2DebugHud", {&TZ2DebugHud::ClassName, &GWidget::ClassName}, {"TZ2DebugHud", "GWidget"}},
        {"ChyronCtl", {&ChyronCtl::ClassName, &GWidget::ClassName}, {"ChyronCtl", "GWidget"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Looks the class up in the registered list, so a class missing from it fails the
        // assertion below instead of being created directly.
        const GClassReg* reg = GUI_GetClassList();
        while (reg && std::string(reg->mName) != row.name) reg = reg->mNext;
        ASSERT_NE(reg, nullptr);
        GUI* object = reg->mCreate(nullptr);
        ASSERT_NE(object, nullptr);
        EXPECT_STREQ(object->GetClassName(), row.name);
        for (GUIClassId id : row.kinds) EXPECT_TRUE(object->IsKindOfClass(id));
        for (const char* name : row.names) EXPECT_TRUE(object->IsKindOf(name)) << name;
        // Exact names only, and nothing off the chain.
        EXPECT_FALSE(object->IsKindOf(std::string(row.name).append("x").c_str()));
        // GButton is on none of the chains in the table, so it stands for an unrelated class: the
        // kind test must say no and the cast must give null.
        EXPECT_FALSE(object->IsKindOfClass(&GButton::ClassName));
        EXPECT_EQ(GUI_DynamicCast(&GButton::ClassName, object), nullptr);
        EXPECT_EQ(GUI_DynamicCast(row.kinds[0], object), object);
        // Made without a parent, so the test has to delete it.
        delete object;
    }
    // Ids are distinct even where the names' functions would compile alike.
    EXPECT_NE(GUIClassId(&TZ2LetterBox::ClassName), GUIClassId(&TZ2DebugHud::ClassName));
    EXPECT_STREQ(MainMenu::BaseClassName(), "GInterface");
    EXPECT_STREQ(TitleScreen::BaseClassName(), "GDialog");
}

TEST_F(MainMenuTest, TheLayoutMakesTheMenuByClassNameAndAnUnknownClassGivesNull) {
    ASSERT_NE(Open(), nullptr);
    EXPECT_NE(menu->FindChild("<QUICK>"), nullptr);
    EXPECT_EQ(GUI_CreateInterface("Main", "NoSuchMenu"), nullptr);
    // The class is registered as MainMenu; the lower-case spelling finding nothing shows that
    // names are matched with case.
    EXPECT_EQ(GUI_CreateByName("mainmenu", nullptr), nullptr);
}

TEST_F(MainMenuTest, QuickRaceEndsTheMenuWith2InGameMode0WithAnEmptyHistory) {
    rules->SetData(kGameMode, 3);
    // Puts an entry in the history first; otherwise its being empty at the end would prove
    // nothing.
    fe->PushScreen(GUIStr("Main"), GUIStr("MainMenu"));
    ASSERT_NE(Open(), nullptr);
    GUI* quick = menu->FindChild("<QUICK>");
    ASSERT_NE(quick, nullptr);
    // The key-down binding of the same handler acts on presses only.
    EXPECT_EQ(MainMenu_QuickRace(quick, GEVENT_KEYDOWN, 28, 0), 0u);
    EXPECT_EQ(menu->GetExitCode(), 0u);
    // Goes through the hook the layout attached rather than calling the handler, so the binding is
    // tested along with the exit code 2 and the change from mode 3 to 0.
    quick->SendEvent(BEVENT_PRESSED, 0, 0);
    EXPECT_EQ(menu->GetExitCode(), 2u);
    EXPECT_EQ(rules->GetData(kGameMode), 0);
    EXPECT_TRUE(fe->IsHistoryEmpty());
}

TEST_F(MainMenuTest, HookKeysAttachOnlyMatchingBindingsAndRegisteredMessages) {
    ASSERT_NE(Open(), nullptr);
    GUI* quick = menu->FindChild("<QUICK>");
    GUI* single = menu->FindChild("<SINGLE>");
    GUI* label = menu->FindChild("<LABEL>");
    ASSERT_TRUE(quick && single && label);
    EXPECT_TRUE(quick->HasHook(BEVENT_PRESSED, MainMenu_QuickRace));
    // The layout binds the handler to presses only, and the hook is kept per event.
    EXPECT_FALSE(quick->HasHook(GEVENT_KEYDOWN, MainMenu_QuickRace));
    // A text is no button: the button's handler does not attach to it.
    EXPECT_FALSE(label->HasHooks() && label->HasHook(BEVENT_PRESSED, MainMenu_QuickRace));
    EXPECT_EQ(GUI_FindBinding(label, "BEVENT_PRESSED", "MainMenu_QuickRace"), nullptr);
    // A second handler for one event replaces the first.
    EXPECT_EQ(quick->BindHandler("BEVENT_PRESSED", "MainMenu_Zelmora"), GUI_OK);
    EXPECT_TRUE(quick->HasHook(BEVENT_PRESSED, MainMenu_Zelmora));
    EXPECT_FALSE(quick->HasHook(BEVENT_PRESSED, MainMenu_QuickRace));
    // Registered message names hook commands; others are ignored.
    for (const char* name : {"MODIFYCONTROL", "TEST1", "TEST2", "TEST3"}) EXPECT_EQ(GUI_FindCommandId(name), GNameHash(name));
    // A command hook is stored as the hash of the message's name; 0 means none, as on the label
    // whose message is not registered.
    EXPECT_EQ(single->GetCommandHook(BEVENT_PRESSED), GNameHash("MODIFYCONTROL"));
    EXPECT_EQ(label->GetCommandHook(BEVENT_PRESSED), 0u);
}

TEST_F(MainMenuTest, SingleChallengeGivesALonePlayerOneOpponent) {
    struct Case {
        int players, opponents, expected;
    } cases[] = {{1, 0, 1}, {2, 0, 0}, {1, 3, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.players) + " players " + std::to_string(c.opponents) + " opponents");
        rules->SetData(kNumPlayers, c.players);
        rules->SetData(kNumOpps, c.opponents);
        MainMenu_SingleChallenge(nullptr, BEVENT_PRESSED, 0, 0);
        EXPECT_EQ(rules->GetData(kGameMode), 1);
        EXPECT_EQ(rules->GetData(kNumOpps), c.expected);
    }
    struct Mode {
        GHookFunc handler;
        int mode;
    } modes[] = {{MainMenu_Zelmora, 2}, {MainMenu_TopCop, 3}, {MainMenu_Championship, 4}, {MainMenu_Multiplayer, 5}};
    for (const Mode& m : modes) {
        // These handlers use neither the object nor the event, so null will do.
        EXPECT_EQ(m.handler(nullptr, BEVENT_PRESSED, 0, 0), 0u);
        EXPECT_EQ(rules->GetData(kGameMode), m.mode);
    }
}

TEST_F(MainMenuTest, TheFocusedButtonsTipRunsNineTimesOnTheTicker) {
    ASSERT_NE(Open(), nullptr);
    auto* ticker = static_cast<MTicker*>(menu->FindChild("<TITLEDATA>"));
    ASSERT_NE(ticker, nullptr);
    GUI* single = menu->FindChild("<SINGLE>");
    MainMenu_SetTitleText(single, GEVENT_FOCUSSET, 0, 0);
    // The handler asks for nine repeats. All nine must hold this button's tip, so a message left
    // over from another button would fail the loop.
    ASSERT_EQ(ticker->GetPendingCount(), 9u);
    for (uint32_t i = 0; i < ticker->GetPendingCount(); ++i) {
        const MTickerMessage* m = ticker->GetPending(i);
        EXPECT_TRUE(m->mText.Equals("One event"));
        EXPECT_EQ(m->mStyle, 1u);
        EXPECT_EQ(m->mDuration, GUI_SecondsToTicks(100.0f));
    }
    // A text in the ticker's place: nothing happens.
    Close();
    ASSERT_NE(Open("Plain"), nullptr);
    // In the Plain layout <TITLEDATA> is a GText. The handler finds the sibling, fails to cast it
    // to a ticker and must leave its text empty.
    GUI* quick = menu->FindChild("<QUICK>");
    EXPECT_EQ(MainMenu_SetTitleText(quick, GEVENT_FOCUSSET, 0, 0), 0u);
    EXPECT_TRUE(menu->FindChild("<TITLEDATA>")->GetText().IsEmpty());
}

TEST_F(MainMenuTest, SixtySecondsWithoutInputEndTheMenuWith8) {
    fe->PushScreen(GUIStr("Main"), GUIStr("MainMenu"));
    ASSERT_NE(Open(), nullptr);
    ASSERT_NE(GUI_GetFocus(), 0u) << "a button holds the focus";
    EXPECT_EQ(RunFor(50.0f), 0u);
    // Input restarts the count.
    GUI_MarkInput();
    // By now 100 seconds have passed since opening but only 50 since the input, below the limit of
    // 60.
    EXPECT_EQ(RunFor(50.0f), 0u);
    // These 15 seconds bring the idle time past 60, so the loop ends before using them all.
    EXPECT_EQ(RunFor(15.0f), 8u);
    EXPECT_TRUE(fe->IsHistoryEmpty());
}

TEST_F(MainMenuTest, ASecondHolderOfTheInstanceLockEndsTheMenuWith6) {
    // The game took the lock at start. It is let go so that the handle made next is the only
    // holder of the name.
    minimc::ReleaseInstanceMutex();
    // FALSE creates the mutex without owning it; the name existing is enough to make the menu
    // quit.
    HANDLE other = CreateMutexA(nullptr, FALSE, "tz2.exe_RUNNING_MUTEX");
    ASSERT_NE(other, nullptr);
    ASSERT_NE(Open(), nullptr);
    EXPECT_TRUE(menu->IsQuitPending());
    // No time passes: the pending quit is acted on in the first frame, without waiting for the
    // idle limit.
    EXPECT_EQ(RunFor(0.0f), 6u);
    EXPECT_TRUE(boxes.empty());
    Close();
    // Closing the last handle removes the named mutex, which must happen before the next Open()
    // tries to take it.
    CloseHandle(other);
    // Without the other holder the menu takes the lock itself and stays.
    ASSERT_NE(Open(), nullptr);
    EXPECT_FALSE(menu->IsQuitPending());
    EXPECT_TRUE(minimc::HoldsInstanceMutex());
    minimc::ReleaseInstanceMutex();
}

TEST_F(MainMenuTest, TheFocusReturnsToTheButtonLastUsed) {
    ASSERT_NE(Open(), nullptr);
    GUI* first = GUI_FromHandle(GUI_GetFocus());
    ASSERT_NE(first, nullptr);
    // Copied to a string of its own, because the menu it comes from is destroyed before the name
    // is used again.
    const std::string layoutFocus = first->GetName().GetAnsi();
    // Takes the button the layout does not focus, so finding the focus there later can only come
    // from the remembered name.
    const char* used = layoutFocus == "<QUICK>" ? "<SINGLE>" : "<QUICK>";
    menu->FindChild(used)->SetFocus();
    // The code 5 is none of the menu's own; the focus is remembered whatever the code.
    menu->Exit(5);
    EXPECT_EQ(MainMenu::GetRememberedFocus(), used);
    Close();
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(GUI_GetFocus(), menu->FindChildHandle(used));
    Close();
    // A name no child carries leaves the layout's own focus.
    MainMenu::SetRememberedFocus("<GONE>");
    ASSERT_NE(Open(), nullptr);
    EXPECT_EQ(GUI_GetFocus(), menu->FindChildHandle(layoutFocus.c_str()));
}

TEST_F(MainMenuTest, TheTitleTakesAFirstKeyAfterAQuarterSecondAndAClickAtOnce) {
    fe->SetTitleMode(false);
    // A key counts only as a first press, with repeat 0, and after the title has been shown for a
    // quarter of a second: 0.3 s ends it with 3, 0.2 s does not. A click counts even at 0.0 s.
    // While starting up, neither does anything.
    struct Case {
        bool startingUp;
        bool click;
        uint32_t repeat;
        float shown;
        uint32_t code;
    } cases[] = {
        {false, false, 0, 0.3f, 3}, {false, false, 1, 0.3f, 0}, {false, false, 0, 0.2f, 0},
        {false, true, 0, 0.0f, 3},  {true, false, 0, 0.3f, 0},  {true, true, 0, 0.3f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(&c - cases));
        fe->SetTitleMode(c.startingUp);
        // A new title for each case, so no exit code or shown time carries over.
        TitleScreen title;
        title.Begin();
        title.mDialogStyle = 0;
        // The shown time is handed over as idle ticks, so the clock need not move.
        title.OnIdle(uint32_t(GUI_SecondsToTicks(c.shown)));
        if (c.click)
            title.OnMouseDown(0, 0);
        else
            title.OnSysKeyDown(57, c.repeat);
        EXPECT_EQ(title.GetExitCode(), c.code);
        title.End();
    }
    fe->SetTitleMode(false);
}

// A title that notes, each time it is drawn, whether the frame began with a clear.
class DrawnTitle : public TitleScreen {
public:
    void OnDraw(GDC* dc) override {
        FEDC* fedc = frontEnd()->GetDrawContext();
        // Noted before the base class draws, so the entry tells the state at the start of the
        // frame. A missing draw context counts as not clearing.
        draws.push_back(fedc && fedc->IsClearing());
        TitleScreen::OnDraw(dc);
    }
    std::vector<bool> draws;
};

TEST_F(MainMenuTest, TheTitlesFirstFramesDrawTwiceUnclearedAroundTheSystemsAfterStartWork) {
    ASSERT_NE(gVexlDev, nullptr);
    fe->UseMenuDrawContext();
    FEDC* dc = fe->GetDrawContext();
    ASSERT_NE(dc, nullptr);
    fe->SetTitleMode(true);
    DrawnTitle title;
    title.SetBounds(GRect(0, 0, 640, 480));
    title.Begin();
    title.EnableAndShow(true);
    title.mDialogStyle = 0;
    // Draws before the systems' after-start work, and the flushes that end that work.
    std::vector<size_t> drawnBeforePostInit;
    int flushes = 0;
    SystemManager_SetCallHook([&](const SystemCall& call) {
        // Counts slot 0 only, giving one entry for each pass over the systems instead of one per
        // system. The entry is the number of draws made by then.
        if (call.op == SYSOP_POSTINIT && call.slot == 0) drawnBeforePostInit.push_back(title.draws.size());
        if (call.op == SYSOP_INICACHEFLUSH) ++flushes;
        return true;
    });
    TitleScreen_FirstFrames(&title);
    // The hook captures local variables by reference, so it must be removed before they go out of
    // scope.
    SystemManager_SetCallHook({});
    // The update's own frame clears; the two that follow do not, and the work comes after them.
    EXPECT_EQ(title.draws, (std::vector<bool>{true, false, false}));
    // A single entry of 3 means the work ran once, after all three draws.
    EXPECT_EQ(drawnBeforePostInit, std::vector<size_t>{3});
    EXPECT_EQ(flushes, 1);
    // Clearing was switched off for the two later frames and has to be on again, or later screens
    // would draw over old pixels.
    EXPECT_TRUE(dc->IsClearing());
    // Without a dialog nothing is drawn, and the work still runs once.
    drawnBeforePostInit.clear();
    flushes = 0;
    SystemManager_SetCallHook([&](const SystemCall& call) {
        if (call.op == SYSOP_INICACHEFLUSH) ++flushes;
        return true;
    });
    TitleScreen_FirstFrames(nullptr);
    SystemManager_SetCallHook({});
    // Still the three draws from before: the null call added none, though its work was flushed
    // once.
    EXPECT_EQ(title.draws.size(), 3u);
    EXPECT_EQ(flushes, 1);
    EXPECT_TRUE(dc->IsClearing());
    title.End();
    fe->SetTitleMode(false);
}

TEST_F(MainMenuTest, TheDemoLayoutsMakeTheTitleAndTheMenu) {
    std::vector<datakit::BigEntry> files;
    std::string error;
    ASSERT_TRUE(datakit::GuiFrontEndFiles(&files, &error)) << error;
    // Loose files written after the start are still picked up, since Open() reads its layout when
    // it creates the menu.
    for (const datakit::BigEntry& f : files) WriteLoose(f.name, std::string(f.data.begin(), f.data.end()));
    for (const char* instance : {"Main", "MainF"}) {
        SCOPED_TRACE(instance);
        ASSERT_NE(Open(instance), nullptr);
        GUI* quick = menu->FindChild("<QUICK>");
        ASSERT_NE(quick, nullptr);
        EXPECT_TRUE(quick->HasHook(BEVENT_PRESSED, MainMenu_QuickRace));
        EXPECT_NE(GUI_DynamicCast(&MTicker::ClassName, menu->FindChild("<TITLEDATA>")), nullptr);
        EXPECT_EQ(GUI_FromHandle(GUI_GetFocus()), quick);
        Close();
    }
    // The title at start-up: keys do nothing, the time-out ends it, the result is 2.
    fe->SetTitleMode(true);
    EXPECT_EQ(fe->ShowTitle(), 2);
    // Empties the dialog layouts, so the title has none to be made from; ShowTitle() must still
    // come back with 2.
    WriteLoose("system\\GDialogs.gui", "");
    EXPECT_EQ(fe->ShowTitle(), 2);
    fe->SetTitleMode(false);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(MainMenuTest, TheDemoLayoutsMakeTheMultiplayerScreenAndTheSpinRebuildsItsView) {
    std::vector<datakit::BigEntry> files;
    std::string error;
    ASSERT_TRUE(datakit::GuiFrontEndFiles(&files, &error)) << error;
    for (const datakit::BigEntry& f : files) WriteLoose(f.name, std::string(f.data.begin(), f.data.end()));
    // Keeps the browser's sockets on this machine, so the test does not depend on a network.
    Sock::SetLoopbackOnly(true);
    NetPrefs::ResetForTest();
    NetPrefs::SetGuiMode(GameSpyBrowser::kGameKindPrivate);
    auto* screen = static_cast<MultiplayerScreen*>(
        GUI_DynamicCast(&MultiplayerScreen::ClassName, GUI_CreateInterface("Multiplayer", "MultiplayerScreen")));
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(screen->DoModal());
    // The screen takes its first view from the mode saved in NetPrefs and copies it to the rules,
    // where later changes are watched for.
    EXPECT_EQ(rules->GetData(kMPBrowserView), GameSpyBrowser::kGameKindPrivate);
    ASSERT_NE(GUI_DynamicCast(&PrivateView::ClassName, screen->GetView()), nullptr);
    // The private view is a view but no browser view, so GetView() is set while this one is null.
    EXPECT_EQ(screen->GetBrowserView(), nullptr);
    GUI* count = screen->FindChild("<NUMSERVERS>");
    ASSERT_NE(count, nullptr);
    // The screen looks at the field on its idle pass, which comes once a display frame has passed.
    const auto nextFrame = [screen] {
        // The division gives 16,666,666 ns, one frame at 60 a second.
        Clock::AdvanceNs(1000000000ull / 60);
        GUI_Update(screen);
    };

    // Writing the rule stands in for turning the spin control; the view changes only on the next
    // idle pass.
    rules->SetData(kMPBrowserView, GameSpyBrowser::kGameKindLan);
    nextFrame();
    ASSERT_NE(screen->GetBrowserView(), nullptr);
    EXPECT_EQ(GameSpyBrowser::GetGameKind(), GameSpyBrowser::kGameKindLan);
    EXPECT_TRUE(count->IsVisible());
    EXPECT_FALSE(screen->FindChild("<RETEST>")->IsVisible());
    // Empty text may come back as a null pointer, which EXPECT_STREQ does not treat as equal to
    // "".
    EXPECT_STREQ(screen->FindChild("<SYSMSG>")->GetText().GetAnsi() ? screen->FindChild("<SYSMSG>")->GetText().GetAnsi() : "", "");

    rules->SetData(kMPBrowserView, 7);  // no such view: nothing is built
    nextFrame();
    EXPECT_EQ(screen->GetView(), nullptr);
    // The unknown view 7 removes the old view but leaves the game kind alone, which is why the
    // mode saved below is LAN and not 7.
    EXPECT_EQ(GameSpyBrowser::GetGameKind(), GameSpyBrowser::kGameKindLan);

    screen->OnNotify(screen->FindChild("<BACK>"), BEVENT_PRESSED, 0, 0);
    EXPECT_EQ(screen->GetExitCode(), uint32_t(MultiplayerScreen::kExitBack));
    // This screen is not the fixture's menu, so TearDown() will not end or destroy it; the test
    // does both, in this order.
    screen->EndModal();
    GUI_Destroy(screen);
    EXPECT_EQ(MultiplayerScreen::GetInstance(), nullptr);
    EXPECT_EQ(NetPrefs::GetGuiMode(), uint32_t(GameSpyBrowser::kGameKindLan)) << "the last mode is kept for next time";
    // The preferences and the loopback setting outlast the screen and are put back for the tests
    // that follow.
    NetPrefs::ResetForTest();
    Sock::SetLoopbackOnly(false);
}

}  // namespace mainmenu_test
