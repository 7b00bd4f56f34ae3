/*
 * Drives the platform start and stop through the whole system manager and compares what happened
 * with fixed lists. The call-trace hook of the fixture fills `steps` while Start() and Stop() run,
 * so the start tests check that list together with the init error. The focus tests feed keys,
 * window messages or a timed script into the window layer and read the answers back from the focus
 * functions and the cabinet call log. The arrow-key test stands alone: it sets key states directly
 * and starts nothing.
 */
#include "source/utilities/system_init/platformsystem.h"

#include "source/utilities/system_init/platformtestenv_test.h"

#include "cmn/tarn/sys.h"
#include "pc/tarn/filesys.h"
#include "port/win/window.h"
#include "source/sim/render/pc/vexlinit.h"
#include "source/utilities/input/inputmediator.h"
#include "source/utilities/input/pcdevice.h"

namespace platformsystem_test {

using Steps = std::vector<std::string>;
// A name listed here must also stand in PlatformEnv::kSteps, because the trace hook drops the
// names it does not find there.
const Steps kStart = {"TIMER_init", "FILESYS_init", "ASYNCFILE_init", "VexlInit_Startup", "InstallKeyboardHook",
                      "QXMInputRawInit", "KEY_init", "ReadyViv_Init", "ArgManager::ReadArgsIni", "FCache_Start"};
// Not a strict mirror of kStart: the unhook comes before FCache_Stop although the cache started
// last, and INPUT_restore and FONT_destroydefault have no start step of their own.
const Steps kStop = {"UnhookKeyboard", "FCache_Stop", "ReadyViv_Shutdown", "INPUT_restore", "FONT_destroydefault",
                     "VexlInit_Shutdown", "ASYNCFILE_shutdown", "TIMER_restore"};

// The part of kStart up to and including `last`: "VexlInit_Startup" gives the first four names. A
// name that is not in kStart gives the whole list.
Steps upTo(const char* last) {
    Steps s;
    for (const std::string& step : kStart) {
        s.push_back(step);
        if (step == last) break;
    }
    return s;
}

class PlatformStartTest : public PlatformEnv {};

TEST_F(PlatformStartTest, StartsInOrderAndStopsInReverse) {
    Start();
    EXPECT_EQ(GetInitError(), 0);
    EXPECT_EQ(steps, kStart);
    EXPECT_NE(gVexlDev, nullptr);
    EXPECT_TRUE(FILESYS_isrunning());
    EXPECT_EQ(cabinetCalls.calls(), (std::vector<std::string>{"Init KRVTZ2"}));
    EXPECT_EQ(gCabinetInputActive, 0);
    // Without this the stop steps would be appended to the ten start steps and could not equal
    // kStop.
    steps.clear();
    Stop();
    EXPECT_EQ(steps, kStop);
    EXPECT_EQ(gVexlDev, nullptr);
}

TEST_F(PlatformStartTest, FirstFailingStepEndsTheStartWithItsError) {
    const struct {
        const char* what;
        const char* d3dCall;
        int d3dSkip;
        const char* missingModules;
        bool noHookOption;
        int error;
        const char* lastStep;
    } cases[] = {
        {"no Direct3D object", "Direct3DCreate8", 0, nullptr, false, 1, "VexlInit_Startup"},
        // The library's probe of the card makes the first device.
        {"no device for the mode", "CreateDevice", 1, nullptr, false, 2, "VexlInit_Startup"},
        {"hook library missing", nullptr, 0, "Win2kHook.dll", false, 7, "InstallKeyboardHook"},
        {"hook library missing, not wanted", nullptr, 0, "Win2kHook.dll", true, 0, "FCache_Start"},
    };
    for (const auto& c : cases) {
        // The fixture's own SetUp and TearDown run once per test, so each row calls them by hand
        // to begin with no error, no options and an empty step list.
        SetUp();
        if (c.d3dCall) {
            D3D8Rec::Enable(true);
            // The skip count lets that many calls through first: with 1 the probe still gets its
            // device and the next creation fails, which gives error 2 and not 1.
            D3D8Rec::Fail(c.d3dCall, E_FAIL, c.d3dSkip, -1);
        }
        if (c.missingModules) setenv("TZ2_MISSING_MODULES", c.missingModules, 1);
        if (c.noHookOption) ArgManager::SetFlag(ARG_NOWIN2KHOOK, 1);
        Start();
        EXPECT_EQ(GetInitError(), c.error) << c.what;
        EXPECT_EQ(steps, upTo(c.lastStep)) << c.what;
        if (c.error == 7) {
            // 126 is the Windows code ERROR_MOD_NOT_FOUND, kept from loading the hook library.
            EXPECT_EQ(minimc::KeyboardHookInstallError(), 126u) << c.what;
        }
        D3D8Rec::ClearFailures();
        // TearDown stops the systems. Clearing first leaves only the stop steps in the list, which
        // can be read afterwards because only SetUp empties it.
        steps.clear();
        TearDown();
        // Every stop step runs after a failed start as well.
        EXPECT_EQ(steps, kStop) << c.what;
        EXPECT_EQ(gVexlDev, nullptr) << c.what;
    }
}

TEST_F(PlatformStartTest, VirtualCabinetIsFoundAndSleepsWithTheFocus) {
    // Set after SetUp, which selects no cabinet, and before Start, whose QXMInputRawInit step
    // looks for one.
    QXMInputRaw_SetSimulated(true);
    Start();
    ASSERT_EQ(GetInitError(), 0);
    EXPECT_EQ(gCabinetInputActive, 1);
    EXPECT_EQ(cabinetCalls.calls(), (std::vector<std::string>{"Init KRVTZ2", "Update lamps 0 0 0"}));

    cabinetCalls.clear();
    PostMessageA(getmainwindow(), WM_ACTIVATE, WA_INACTIVE, 0);
    EXPECT_TRUE(GetSawFocusSwitch());
    EXPECT_TRUE(QXMInputRaw_IsAsleep());
    PostMessageA(getmainwindow(), WM_ACTIVATEAPP, 1, 0);
    PostMessageA(getmainwindow(), WM_ACTIVATE, WA_CLICKACTIVE, 0);
    EXPECT_FALSE(GetSawFocusSwitch());
    EXPECT_FALSE(QXMInputRaw_IsAsleep());
    PostMessageA(getmainwindow(), WM_ACTIVATEAPP, 0, 0);
    EXPECT_TRUE(GetSawFocusSwitch());
    // The return of the focus is announced by two messages and each one wakes the cabinet, hence
    // two Wake entries between the Sleep entries.
    EXPECT_EQ(cabinetCalls.calls(), (std::vector<std::string>{"Sleep", "Wake", "Wake", "Sleep"}));

    // The flag stays for the run.
    Stop();
    QXMInputRaw_SetSimulated(false);
    Start();
    EXPECT_EQ(gCabinetInputActive, 1);
}

// Presses in order and releases in reverse, so Alt is still down while Tab is hit. The question
// comes after the last release, so a true answer rests on what was intercepted and not on keys
// still held. Only the output of the question is captured.
std::string pressAndAsk(std::vector<SDL_Scancode> keys, bool* saw) {
    for (SDL_Scancode k : keys) Win_InjectKey(k, true);
    for (auto k = keys.rbegin(); k != keys.rend(); ++k) Win_InjectKey(*k, false);
    testing::internal::CaptureStdout();
    *saw = GetSawFocusSwitch();
    return testing::internal::GetCapturedStdout();
}

TEST_F(PlatformStartTest, InterceptedKeysWarnOfAFocusLoss) {
    Start();
    ASSERT_EQ(GetInitError(), 0);
    // The lone Tab comes last on purpose: it must answer false without a modifier, and also right
    // after three rows that answered true.
    const struct {
        std::vector<SDL_Scancode> keys;
        bool saw;
        const char* line;
    } cases[] = {
        {{SDL_SCANCODE_LALT, SDL_SCANCODE_TAB}, true, "GetSawFocusSwitch()  Alt-tab --- focus loss coming!\n"},
        {{SDL_SCANCODE_LCTRL, SDL_SCANCODE_ESCAPE}, true, "GetSawFocusSwitch()  cntrl-ESC --- focus loss coming!\n"},
        {{SDL_SCANCODE_RGUI}, true, "GetSawFocusSwitch()  app key pressed --- focus loss coming!\n"},
        {{SDL_SCANCODE_TAB}, false, nullptr},
    };
    for (const auto& c : cases) {
        bool saw;
        std::string log = pressAndAsk(c.keys, &saw);
        EXPECT_EQ(saw, c.saw) << log;
        if (c.line) {
            EXPECT_NE(log.find(c.line), std::string::npos) << log;
        }
    }
    // In a window nothing waits.
    bool saw;
    pressAndAsk({SDL_SCANCODE_LALT, SDL_SCANCODE_TAB}, &saw);
    pressAndAsk({SDL_SCANCODE_LALT, SDL_SCANCODE_TAB}, &saw);
    EXPECT_FALSE(WaitForFocusSwitch());
}

TEST_F(PlatformStartTest, OldSystemStartsWithoutAHook) {
    // Must come before Start, which installs the hook; SetUp has set it to true.
    gOSIsWinXPOrLater = false;
    Start();
    EXPECT_EQ(GetInitError(), 0);
    // Starts as true so that the false below can only come from the call.
    bool saw = true;
    pressAndAsk({SDL_SCANCODE_LALT, SDL_SCANCODE_TAB}, &saw);
    EXPECT_FALSE(saw);
    EXPECT_TRUE(minimc::UnhookKeyboard());
}

TEST_F(PlatformStartTest, FullScreenWaitsUntilTheWindowIsBack) {
    QXMInputRaw_SetSimulated(true);
    Start();
    ASSERT_EQ(GetInitError(), 0);
    // The wait applies to full screen only, so the display leaves window mode before the first
    // question.
    gVexlDisp->SetWindowMode(0);
    cabinetCalls.clear();
    EXPECT_FALSE(WaitForFocusSwitch());

    Win_InjectKey(SDL_SCANCODE_LALT, true);
    Win_InjectKey(SDL_SCANCODE_TAB, true);
    Win_InjectKey(SDL_SCANCODE_TAB, false);
    Win_InjectKey(SDL_SCANCODE_LALT, false);
    // The system takes the focus away a little later and gives it back later still.
    std::string script = Fs_Root() + "/focus.txt";
    FILE* f = std::fopen(script.c_str(), "w");
    ASSERT_NE(f, nullptr);
    // The script takes the focus away at 100 and returns it at 300, so the wait below has an end
    // to reach.
    std::fputs("100 focus 0\n300 focus 1\n", f);
    std::fclose(f);
    ASSERT_TRUE(Win_LoadInputScript(script.c_str()));

    testing::internal::CaptureStdout();
    // A single call covers the whole wait: both log lines, the start and the "Done", come out of
    // it.
    EXPECT_TRUE(WaitForFocusSwitch());
    std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("WaitForFocusSwitch() !\n"), std::string::npos) << log;
    EXPECT_NE(log.find("WaitForFocusSwitch() Done !\n"), std::string::npos) << log;
    // Two sleeps are undone by one wake: the cabinet is awake in the next check.
    EXPECT_EQ(cabinetCalls.calls(), (std::vector<std::string>{"Sleep", "Sleep", "Wake"}));
    EXPECT_FALSE(QXMInputRaw_IsAsleep());
    // The rest of the frame is skipped; the frame's end clears the wait.
    EXPECT_TRUE(WaitForFocusSwitch());
    EndFrameAfterFocusSwitch();
    EXPECT_FALSE(WaitForFocusSwitch());
}

TEST(ArrowKeys, BitsAndPadFromTheHeldKeys) {
    // DirectInput key codes; the right-hand Alt is the left one's code plus 0x80.
    enum { UP = 0xC8, DOWN = 0xD0, LEFT = 0xCB, RIGHT = 0xCD, LALT = 0x38, RALT = 0xB8 };
    const struct {
        std::vector<int> held;
        unsigned bits;
        uint8_t pad[4];
    } cases[] = {
        {{}, 0, {0x80, 0x80, 0x80, 0x80}},
        {{UP}, 1, {0x80, 0x80, 0x80, 0}},
        {{UP, DOWN}, 3, {0x80, 0x80, 0x80, 255}},
        {{LEFT, RIGHT}, 12, {0x80, 0x80, 255, 0x80}},
        {{LEFT}, 4, {0x80, 0x80, 0, 0x80}},
        {{LALT, UP, RIGHT}, 9, {255, 255, 0x80, 0x80}},
        {{RALT, DOWN, LEFT}, 6, {0, 0, 0x80, 0x80}},
        {{LALT, UP, DOWN}, 3, {0x80, 0, 0x80, 0x80}},
    };
    // Worked row: left Alt with Up and Right gives bits 1 + 8 = 9 and moves bytes 1 and 0 to 255,
    // while bytes 2 and 3 stay centred. With Alt, Up and Down, Up writes 255 to byte 1 and Down
    // then overwrites it with 0.
    for (const auto& c : cases) {
        for (int k : c.held) PCDevice_SetKeyState(k, true);
        EXPECT_EQ(PlatformInput_GetArrowKeys(), c.bits) << c.bits;
        const uint8_t* pad = PlatformInput_GetArrowPad();
        EXPECT_EQ(std::vector<int>(pad, pad + 4), std::vector<int>(c.pad, c.pad + 4)) << c.bits;
        // Key states outlive the row, so they are released before the next one.
        for (int k : c.held) PCDevice_SetKeyState(k, false);
    }
}

}  // namespace platformsystem_test
