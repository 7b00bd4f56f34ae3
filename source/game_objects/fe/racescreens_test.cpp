/*
 * These tests run the race interface with the simulation clock, pause pages, network overlay,
 * debug menu, countdown and starting grid around it. Each test calls StartRace, which makes the
 * interface the front end's root and lets it process its first update. Keys and idle passes are
 * then sent by hand, and the outcome is read from exit codes, the clock and recorded calls. A
 * scripted page stands in for the pause menu and a hook takes process exits, so nothing waits for
 * a player. Much of the state is global, so TearDown puts it back for the next test.
 */
#include "source/utilities/system_init/platformtestenv_test.h"

#include <string>
#include <vector>

#include "libs/plexa/include/gui/gbutton.h"
#include "libs/plexa/include/gui/gdialog.h"
#include "libs/plexa/include/gui/gui.h"
#include "port/serial/serial.h"
#include "port/win/win.h"
#include "source/game_objects/ai/aicopdispatcher.h"
#include "source/game_objects/common/newton.h"
#include "source/game_objects/fe/fe.h"
#include "source/game_objects/fe/screens.h"
#include "source/sim/network/netgame.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/audio/audioclc.h"
#include "source/utilities/audio/pc/audio.h"
#include "source/utilities/debug_console/commanditems.h"
#include "source/utilities/debug_console/menu.h"
#include "source/utilities/debug_console/menusys.h"
#include "source/utilities/led/ledsign.h"
#include "source/utilities/system_init/argmanager.h"
#include "tests/support/workdir.h"
#include "port/win/process.h"

namespace racescreens_test {

// A pause page that ends at its first idle pass with the code the test chose, noting what the
// race looked like behind it.
int gPageCode = 2;
// Names of the pages opened, in order. gPauseSeen gets one entry alongside each name, but tests
// clear the two lists separately.
std::vector<std::string> gPages;
struct PauseSeen {
    bool clockPaused, audioPaused;
};
std::vector<PauseSeen> gPauseSeen;

// ScriptPauseMenu registers this under the name "TZ2Pause", so code that opens a pause page gets
// one that closes itself.
class ScriptedPage : public GDialog {
public:
    explicit ScriptedPage(GUI* parent) : GDialog(parent) {}
    void OnIdle(uint32_t) override {
        // A page that has its exit code may still get an idle pass and must not be noted twice.
        // This relies on gPageCode not being 0.
        if (GetExitCode()) return;
        gPages.push_back(GetName().GetAnsi() ? GetName().GetAnsi() : "");
        gPauseSeen.push_back({SimClock::Get().IsPaused(), gAudioPaused});
        Exit(uint32_t(gPageCode));
    }
    static GUI* Create(GUI* parent) { return new ScriptedPage(parent); }
};
// A set mName means the class is registered; TearDown goes by that and then empties the record.
GClassReg gScriptedPage;

UINT gExitStatus = 0;
int gExits = 0;

class RaceScreensTest : public PlatformEnv {
protected:
    void SetUp() override {
        PlatformEnv::SetUp();
        gPages.clear();
        gPauseSeen.clear();
        gPageCode = 2;
        gExits = 0;
        // The hook only notes the exit, so the test can go on after F9 and check the status and
        // the count.
        Win_SetExitProcessHook([](UINT status) {
            gExitStatus = status;
            ++gExits;
        });
    }
    void TearDown() override {
        if (gScriptedPage.mName) GUI_UnregisterClass(&gScriptedPage);
        gScriptedPage = GClassReg{};
        // A test that destroys the interface itself has to clear this pointer, or it would be
        // destroyed a second time here.
        if (race) GUI_Destroy(race);
        race = nullptr;
        if (netgame()) netgame()->SetState(false, false);
        // The dispatcher is a single shared object. A flag left set would make Esc skip an arrest
        // in the next test instead of pausing.
        AI::CopDispatcher::instance()->setArrestInProgress(false);
        // The starting grid pauses the clock until a countdown that these tests do not run.
        SimClock::Get().Reset();
        Win_SetExitProcessHook(nullptr);
        PlatformEnv::TearDown();
    }
    void StartRace() {
        Start();
        ASSERT_EQ(GetInitError(), 0);
        fe = frontEnd();
        ASSERT_NE(fe, nullptr);
        // As at a level's start: no bodies or close cars left over from other tests.
        Newton_InitPool();
        AudioClc_LevelInit();
        SimClock::Get().Reset();
        race = static_cast<SimGUIInterface*>(GUI_CreateInterface("SimGUI", "SimGUIInterface"));
        ASSERT_NE(race, nullptr);
        // The interface becomes the root before its first update is processed, as it would be in a
        // real run.
        fe->mInterface = race;
        // The interface's first update, as its modal run would give it.
        GUI_ProcessEvents();
        // The hook is set last, so the trace holds none of the calls made while the race was being
        // set up.
        CallTrace_SetHook([this](const char* name, int) { trace.push_back(name); });
    }
    int Traced(const char* name) {
        int n = 0;
        // The comparison is made before the addition, so each matching name adds 1.
        for (const std::string& t : trace) n += t == name;
        return n;
    }
    std::vector<std::string> trace;
    void ScriptPauseMenu(int code) {
        gPageCode = code;
        GUI_RegisterClass(&gScriptedPage, "TZ2Pause", &ScriptedPage::Create, "GDialog");
    }
    // The low bits of flags tell a held key's repeats (1 and 2 in these tests) from a fresh press
    // (0). The result says whether the interface handled the key.
    bool Key(int key, uint32_t flags) { return race->SendEvent(GEVENT_KEYDOWN, key, int(flags)) != 0; }

    ScopedWorkDir dir{"racescreens"};
    FE* fe = nullptr;
    SimGUIInterface* race = nullptr;
};

TEST_F(RaceScreensTest, EachIdlePassRunsOneFrameUntilAPendingResultEndsTheInterface) {
    StartRace();
    SimClock& clock = SimClock::Get();
    // At 60 ticks a second, half a second of wall time is 30 ticks. The first pass stops at its
    // limit of 15 and the second runs the remaining 15; the 16 passed to OnIdle does not decide
    // this.
    clock.SetWallSeconds(0.5f);
    race->OnIdle(16);
    EXPECT_EQ(clock.GetTicks(), 15);  // at most 15 steps a frame
    race->OnIdle(16);
    EXPECT_EQ(clock.GetTicks(), 30);

    // A result set during a frame ends the run at the next idle pass, with no further frame.
    fe->SetResult(21);
    race->OnIdle(16);
    EXPECT_EQ(race->GetExitCode(), 21u);
    EXPECT_EQ(clock.GetTicks(), 30);
    // Once the interface has an exit code, a later result does not replace it.
    fe->SetResult(6);
    race->OnIdle(16);
    EXPECT_EQ(race->GetExitCode(), 21u);
    EXPECT_EQ(clock.GetTicks(), 30);
}

TEST_F(RaceScreensTest, TheRaceInterfaceRunsModallyWithItsOverlaysAndReturnsThePendingResult) {
    StartRace();
    // DoSimGUI brings up its own interface, so the one from StartRace goes first, and both
    // pointers to it are cleared.
    GUI_Destroy(race);
    race = nullptr;
    fe->mInterface = nullptr;
    SimClock::Get().Pause();
    // The result is pending before the run starts, so the modal loop ends by itself.
    fe->SetResult(28);
    EXPECT_EQ(fe->DoSimGUI(), 28);
    EXPECT_EQ(fe->GetRootGUI(), nullptr);
    // The first update started the clock whatever pause was left behind.
    EXPECT_FALSE(SimClock::Get().IsPaused());
    // The front end outlasts the run, so the result is taken back.
    fe->SetResult(0);
}

TEST_F(RaceScreensTest, EscPausesOnceAndThePauseMenusCodeDecides) {
    StartRace();
    // Codes 2 and 3 go back to the race and leave its exit code at 0; the others end the interface
    // with the same code. The audio is resumed once in every case but 19, whereas the clock runs
    // again in all of them.
    struct Case {
        int code;
        uint32_t exit;
        int audioResumed;
    } cases[] = {{2, 0, 1}, {3, 0, 1}, {19, 19, 0}, {17, 17, 1}, {18, 18, 1}, {6, 6, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        ScriptPauseMenu(c.code);
        // Puts the exit code back to 0. A code once set stays, so without this the 19 of one case
        // would hide the 17 of the next.
        race->OnExit(0, nullptr);
        gAudioPaused = false;
        gPauseSeen.clear();
        // Emptied just before the key, so the count below covers this one pause.
        trace.clear();
        Key(1, 0x30000000u);  // device 3: not needed on this machine
        ASSERT_EQ(gPauseSeen.size(), 1u);
        EXPECT_TRUE(gPauseSeen[0].clockPaused);
        EXPECT_TRUE(gPauseSeen[0].audioPaused);
        EXPECT_FALSE(SimClock::Get().IsPaused());
        EXPECT_EQ(Traced("AudioClc_ResumeAll"), c.audioResumed);
        EXPECT_EQ(race->GetExitCode(), c.exit);
        // The class is taken out again because ScriptPauseMenu registers it anew for the next
        // case.
        GUI_UnregisterClass(&gScriptedPage);
        gScriptedPage = GClassReg{};
    }
    // Held Esc pauses once; Enter and Space pause nothing outside an arrest.
    ScriptPauseMenu(2);
    // The cases above left their page names here; the checks below need an empty list.
    gPages.clear();
    Key(1, 1);
    Key(28, 0);
    Key(57, 0);
    EXPECT_TRUE(gPages.empty());
    Key(1, 0);
    ASSERT_EQ(gPages.size(), 1u);
    EXPECT_EQ(gPages[0], "<PAUSE>");
}

TEST_F(RaceScreensTest, DuringAnArrestEscEnterAndSpaceSkipItInsteadOfPausing) {
    StartRace();
    ScriptPauseMenu(2);
    AI::CopDispatcher* cops = AI::CopDispatcher::instance();
    cops->setArrestInProgress(true);
    // The keys are Esc, Enter and Space, all sent as fresh presses.
    for (int key : {1, 28, 57}) Key(key, 0);
    EXPECT_TRUE(gPages.empty());
    EXPECT_FALSE(SimClock::Get().IsPaused());
    // Once the sequence is over only Esc pauses.
    cops->setArrestInProgress(false);
    Key(28, 0);
    EXPECT_TRUE(gPages.empty());
    Key(1, 0);
    EXPECT_EQ(gPages.size(), 1u);
}

TEST_F(RaceScreensTest, InANetworkGameTheKeysOpenDialogsAndChatButNeverPause) {
    StartRace();
    ScriptPauseMenu(2);
    NetGame* net = netgame();
    net->SetState(true, true);
    Key(1, 0);
    EXPECT_TRUE(gPages.empty());
    ASSERT_NE(race->FindChild("<DEBUG_HUD>"), nullptr);
    // Esc leaves <DEBUG_HUD> visible here, and key 199 further down hides it.
    EXPECT_TRUE(race->FindChild("<DEBUG_HUD>")->IsVisible());
    int id = 0;
    EXPECT_TRUE(race->PeekEvent(&id, nullptr, nullptr, 113, 113, true));

    // Backspace opens the chat overlay's quick chat, the grave key its chat window in its
    // place: the flags the overlay shows them by, which also hold the car's controls back.
    Key(14, 0);
    EXPECT_TRUE(net->GetOverlayFlag(NetGame::kOverlayQuickChatOpen));
    EXPECT_TRUE(net->IsInputBlocked());
    Key(14, 2);  // repeats change nothing
    EXPECT_TRUE(net->GetOverlayFlag(NetGame::kOverlayQuickChatOpen));
    // The chat window takes the place of the quick chat, so only one of the two flags is up at a
    // time. The same key again closes the window, and the controls are free once neither is open.
    Key(41, 0);
    EXPECT_TRUE(net->GetOverlayFlag(NetGame::kOverlayChatWindowOpen));
    EXPECT_FALSE(net->GetOverlayFlag(NetGame::kOverlayQuickChatOpen));
    Key(41, 0);
    EXPECT_FALSE(net->GetOverlayFlag(NetGame::kOverlayChatWindowOpen));
    EXPECT_FALSE(net->IsInputBlocked());
    // Under a network dialog it opens nothing.
    net->SetOverlayFlag(NetGame::kOverlayNetDialogOpen, true);
    Key(41, 0);
    EXPECT_FALSE(net->GetOverlayFlag(NetGame::kOverlayChatWindowOpen));
    // The flag is lowered again so that the keys that follow are not tested under a dialog.
    net->SetOverlayFlag(NetGame::kOverlayNetDialogOpen, false);
    Key(199, 0);
    EXPECT_FALSE(race->FindChild("<DEBUG_HUD>")->IsVisible());

    // F9 aborts only with the option.
    Key(67, 0);
    EXPECT_EQ(gExits, 0);
    ArgManager::SetFlag(ARG_NOFRUSTRATION, 1);
    // The abort message goes to standard output, so it is captured around this one key press.
    testing::internal::CaptureStdout();
    Key(67, 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(gExits, 1);
    EXPECT_EQ(gExitStatus, 1u);
    EXPECT_NE(out.find("F9 immediate abort requested."), std::string::npos);
    // Outside a network game F9 does nothing at all.
    net->SetState(false, false);
    // The option is still set, so leaving the network game is the only difference, and the exit
    // count stays at 1.
    Key(67, 0);
    EXPECT_EQ(gExits, 1);
}

TEST_F(RaceScreensTest, KeysGoToTheDebugMenuFirstWhileItIsOpen) {
    StartRace();
    ScriptPauseMenu(2);
    // Any menu system already there is replaced by a new one, so no earlier menu or modifier state
    // counts.
    DestroyMenuSys();
    gMenuSys = new MenuSys;
    // The menu and its row live on the stack. The menu system that points to them is destroyed at
    // the end of the test, before they go.
    Menu root;
    cBackMenuItem row("Back");
    root.insert(&row, 0);
    gMenuSys->Open(&root);
    gMenuSys->Show(true);
    ASSERT_TRUE(gMenuSys->IsOpen());
    race->SendEvent(GEVENT_KEYDOWN, 42, 0);  // left Shift
    EXPECT_TRUE(gMenuSys->IsModifierLeft());
    // The release has to reach the menu as well, or it would go on taking Shift as held.
    race->SendEvent(GEVENT_KEYUP, 42, 0);
    EXPECT_FALSE(gMenuSys->IsModifierLeft());
    // Esc closes the console rather than pausing the race.
    Key(1, 0);
    EXPECT_FALSE(gMenuSys->IsOpen());
    EXPECT_TRUE(gPages.empty());
    DestroyMenuSys();
}

TEST_F(RaceScreensTest, PausePagesResumeOnlyFromTheFirstPageAndGoBackToTheirParent) {
    StartRace();
    auto page = [&](const char* name, const char* parent) {
        TZ2Pause* p = static_cast<TZ2Pause*>(GUI_Create(GUI_InterfaceFile, name, "TZ2Pause", race));
        p->mParentMenu = parent;
        return p;
    };
    TZ2Pause* options = page("<PAUSEOPTIONS>", "<PAUSE>");
    // Code 2 is refused on the options page, so its exit code stays 0. Code 3 is accepted and
    // names the parent as the next pause menu.
    options->Exit(2);
    EXPECT_EQ(options->GetExitCode(), 0u);
    options->Exit(3);
    EXPECT_EQ(options->GetExitCode(), 3u);
    EXPECT_STREQ(fe->GetNextPauseMenu().GetAnsi(), "<PAUSE>");

    TZ2Pause* first = page("<PAUSE>", "");
    // With no parent, going back names no next page; an unset string and an empty one both count
    // as none.
    first->Exit(3);
    EXPECT_EQ(first->GetExitCode(), 3u);
    EXPECT_TRUE(fe->GetNextPauseMenu().IsEmpty() || !*fe->GetNextPauseMenu().GetAnsi());

    // Buttons: a question answered No leaves the page; quit to system asks nothing.
    TZ2Pause* third = page("<PAUSE>", "");
    // The handlers are given only the button, so it has to be a child of the page they are to end.
    GButton* button = static_cast<GButton*>(GUI_Create(GUI_InterfaceFile, "<QUIT>", "GButton", third));
    Pause_QuitRace(button, BEVENT_PRESSED, 0, 0);
    EXPECT_EQ(third->GetExitCode(), 0u);
    Pause_QuitToSystem(button, BEVENT_PRESSED, 0, 0);
    EXPECT_EQ(third->GetExitCode(), 6u);

    // Quit to the replay only after strictly more than 30 seconds of race time.
    SimClock& clock = SimClock::Get();
    // One tick and a countdown check start the race time, so the 1800 ticks that follow are
    // counted from 0. They make exactly 30 seconds, which is not enough; tick 1801 enables the
    // button.
    clock.Tick();
    clock.CheckCountdown();
    for (int i = 0; i < 1800; ++i) clock.Tick();
    ASSERT_EQ(clock.GetRaceTicks(), 1800);
    Pause_Enable_QuitToReplay(button, GEVENT_IDLE, 0, 0);
    EXPECT_FALSE(button->IsEnabled());
    clock.Tick();
    Pause_Enable_QuitToReplay(button, GEVENT_IDLE, 0, 0);
    EXPECT_TRUE(button->IsEnabled());
    Pause_LabelP1Vibration(button, GEVENT_BEGIN, 0, 0);
    EXPECT_FALSE(button->GetText().IsEmpty());
}

TEST_F(RaceScreensTest, ExitToTheSystemEndsTheModalPageWithSixAndTellsTheLauncher) {
    StartRace();
    ArgManager::SetFlag(ARG_NOFRUSTRATION, 1);
    gGameEndCode = 0;
    GUI* page = GUI_Create(GUI_InterfaceFile, "<PAUSE>", "TZ2Pause", race);
    GUI_Create(GUI_InterfaceFile, "<EXIT>", "GButton", page);
    // The press happens inside the modal run. The lambda captures nothing and finds the button
    // through the page it is given.
    EXPECT_EQ(page->RunModal([](GUI* p) { Pause_ExitToWindows(p->FindChild("<EXIT>"), BEVENT_PRESSED, 0, 0); }), 6u);
    EXPECT_EQ(gGameEndCode, 1);
    EXPECT_TRUE(boxes.empty());
    gGameEndCode = 0;
}

// Every frame written to the sign, as text.
class SignRecorder : public SerialTap {
public:
    // The frames contain zero bytes, so the text is appended by its count and not as a terminated
    // string.
    void Written(const void* bytes, size_t count) override { all.append(static_cast<const char*>(bytes), count); }
    std::string all;
};

TEST_F(RaceScreensTest, TheCountdownShowsEachStepOnceEvenWhenTheClockJumps) {
    StartRace();
    SignRecorder sign;
    // The tap is in place before the port opens, so the recording misses nothing.
    Serial_SetTap(&sign);
    ASSERT_TRUE(gLEDSign.Open("com1"));
    GUI* widget = GUI_Create(GUI_InterfaceFile, "<COUNTDOWN>", "TZ2CountDown", race);
    ASSERT_NE(widget, nullptr);
    FlashText* text = static_cast<FlashText*>(GUI_Create(GUI_InterfaceFile, "<COUNT>", "FlashText", widget));
    // The text child was added after the widget was made, so the widget is ended and begun again
    // with the child in place.
    widget->SendEvent(GEVENT_END, 0, 0);
    widget->SendEvent(GEVENT_BEGIN, 0, 0);
    TZ2CountDown* countdown = static_cast<TZ2CountDown*>(widget);

    SimClock& clock = SimClock::Get();
    // Ticks the clock down to the given distance from the mark, then gives the widget a single
    // idle pass. It never sees the ticks in between, which is how a jump is made.
    auto at = [&](int32_t ticksToMark) {
        while (clock.GetTicksToMark() > ticksToMark) clock.Tick();
        countdown->OnIdle(16);
        return std::string(text->GetText().GetAnsi() ? text->GetText().GetAnsi() : "");
    };
    EXPECT_EQ(at(0), "");  // no mark, nothing shown
    clock.SetCountdown(300);
    EXPECT_EQ(at(180), "");
    // The number shown is the whole seconds left plus one: 179 / 60 + 1 = 3, 119 gives 2 and 59
    // gives 1. At 180 it would be 4, which is not shown.
    EXPECT_EQ(at(179), "3");
    EXPECT_EQ(at(119), "2");
    EXPECT_EQ(at(100), "2");
    EXPECT_EQ(at(59), "1");
    EXPECT_EQ(countdown->GetCount(), 1);
    // Just past the mark the count is 0, the step that sends "GO!" to the sign. A second later, at
    // -61, the text is blank and the count is -1.
    at(-1);
    EXPECT_EQ(countdown->GetCount(), 0);
    EXPECT_EQ(at(-61), "");
    EXPECT_EQ(countdown->GetCount(), -1);
    EXPECT_TRUE(text->IsFlashing());
    // The length is given because the text begins with zero bytes and would otherwise come out
    // empty.
    const std::string head("\0\0\0\0\0\x01Z00\x02", 10);
    // Five frames for five steps: the pass at 100 repeats "2" and sends nothing. The literals are
    // split after \x1c and \x09 because a digit right behind would be read as part of the escape.
    EXPECT_EQ(sign.all, head + "A0\x1b b\x1c" "1\x09" "3\x04" + head + "A0\x1b b\x1c" "1\x09" "2\x04" + head +
                            "A0\x1b b\x1c" "1\x09" "1\x04" + head + "A0\x1b c\x1c" "1\x09GO!\x04" + head + "A0\x04");

    // A cleared mark re-arms it; a jump from beyond three seconds shows only "1".
    clock.SetCountdown(0);
    clock.Reset();
    // An idle pass without a mark is what sets the count back to 4, ready for the next countdown.
    at(0);
    EXPECT_EQ(countdown->GetCount(), 4);
    clock.SetCountdown(400);
    // Going from 400 to 30 in one pass skips "3" and "2", since 30 / 60 + 1 = 1.
    EXPECT_EQ(at(30), "1");
    EXPECT_EQ(countdown->GetCount(), 1);
    EXPECT_TRUE(text->IsFlashing());
    // The sign is closed while the tap still listens, and the tap is removed before the local
    // recorder goes.
    gLEDSign.Close();
    Serial_SetTap(nullptr);
}

TEST_F(RaceScreensTest, TheGridListsRacersByStartOrderAndItsRaceButtonStartsTheRace) {
    StartRace();
    GameRules* rules = gameRules();
    rules->SetNumCars(5);
    struct Slot {
        int human, cop, traffic, order;
    } slots[] = {{1, 0, 0, 1}, {0, 1, 0, 9}, {0, 0, 1, 8}, {0, 0, 0, 5}, {1, 1, 0, 3}};
    for (int i = 0; i < 5; ++i) {
        CarSlot* slot = rules->GetCarSlot(i);
        slot->mHuman = slots[i].human;
        slot->mCop = slots[i].cop;
        slot->mTraffic = slots[i].traffic;
        slot->mStartPosition = slots[i].order;
    }
    rules->SetRaceType(0);
    int32_t cars[8];
    // Slots 1 and 2 drop out as police without a player and as traffic; the police car in slot 4
    // stays because a human drives it. The rest come with the highest start position first: car 3
    // (5), car 4 (3), car 0 (1).
    ASSERT_EQ(TZ2StartingGrid::CollectCars(cars, 8), 3);
    EXPECT_EQ(cars[0], 3);
    EXPECT_EQ(cars[1], 4);
    EXPECT_EQ(cars[2], 0);

    GUI* grid = GUI_Create(GUI_InterfaceFile, "<STARTINGGRID>", "TZ2StartingGrid", race);
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(SimClock::Get().IsPaused());
    GUI* button = GUI_Create(GUI_InterfaceFile, "<RACE>", "GButton", grid);
    // The handler is given the begin event by hand, ahead of the key and press events sent to the
    // button below.
    TZ2StartingGrid::RaceButton(button, GEVENT_BEGIN, 0, 0);
    // A repeat of a held Enter is taken but starts nothing, so an Enter still held down from
    // before cannot skip the grid.
    EXPECT_EQ(button->SendEvent(GEVENT_KEYDOWN, 28, 1), 1);
    EXPECT_EQ(grid->GetExitCode(), 0u);
    // A press on a disabled button leaves the grid open; once enabled, a fresh Enter ends it with
    // 20.
    button->Enable(false);
    button->SendEvent(BEVENT_PRESSED, 0, 0);
    EXPECT_EQ(grid->GetExitCode(), 0u);
    button->Enable(true);
    button->SendEvent(GEVENT_KEYDOWN, 28, 0);
    EXPECT_EQ(grid->GetExitCode(), 20u);
}

}  // namespace racescreens_test
