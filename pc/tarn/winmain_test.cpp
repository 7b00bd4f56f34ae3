/*
 * Drives the TARN main-window layer from outside: a test injects SDL events or posts window
 * messages, Pump runs the thread's queue through GameWindowProc, and the test then reads back the
 * key ring, key states, mouse state or handler table. All of that state is global, so the
 * MainWindow fixture puts it into a known condition before each test and releases keys and filter
 * afterwards. The order matters: a window must be made the main window before WINDOW_dispatch
 * takes its messages, and an injected event shows no effect until Pump has run. The last two tests
 * work without the fixture, one on a real SDL window and one on the window that TARN opens on its
 * own thread.
 */
#include "pc/tarn/winmain.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "pc/tarn/threads.h"
#include "pc/tarn/timer.h"

namespace tarn_winmain_test {

// Offers the message to the handler table first; what no handler claims falls through to the
// system's default procedure. The close test depends on that fallthrough.
LRESULT GameWindowProc(HWND h, UINT m, WPARAM w, LPARAM l) {
    LRESULT r = 0;
    if (WINDOW_dispatch(h, m, w, l, &r)) return r;
    return DefWindowProcA(h, m, w, l);
}

int gQuits;
// Empties the queue without blocking. WM_QUIT is counted rather than obeyed, so a test can check
// that a quit was asked for and the remaining messages are still delivered.
void Pump() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_QUIT) {
            ++gQuits;
            continue;
        }
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

// The name serves as both class name and title. The result of registering is not looked at; the
// caller learns of a failure from a null window. At 640 x 480 the size fits the clip that SetUp
// sets, 0 to 639 by 0 to 479.
HWND MakeWindow(const char* cls) {
    WNDCLASSA wc{};
    wc.style = CS_CLASSDC;
    wc.lpfnWndProc = GameWindowProc;
    wc.lpszClassName = cls;
    RegisterClassA(&wc);
    return CreateWindowExA(WS_EX_TOPMOST, cls, cls, WS_POPUP | WS_VISIBLE | WS_CAPTION, 0, 0, 640, 480, nullptr,
                           nullptr, nullptr, nullptr);
}

// Shares one window among its tests and resets the global input state around each of them.
class MainWindow : public testing::Test {
protected:
    static void SetUpTestSuite() {
        THREAD_init();
        if (!window) window = MakeWindow("tz2 test window");
    }
    void SetUp() override {
        setmainwindow(window, window, 1);
        Pump();
        // Zeroed after the pump, so a quit left in the queue by an earlier test is not counted in
        // this one.
        gQuits = 0;
        SendMessageA(window, WM_ACTIVATE, WA_ACTIVE, 0);
        WINDOW_setkeybuffer(32);
        MOUSE_setclip(0, 0, 639, 479);
    }
    // Releases every key that has a translation, since a key left down would still show in
    // WINDOW_keystate in the next test. The filter goes first; otherwise it could swallow some of
    // the releases.
    void TearDown() override {
        KEY_clearsystemkeyfilter();
        for (int sc = 0; sc < SDL_NUM_SCANCODES; ++sc) {
            WinKey k;
            if (Win_TranslateScancode(SDL_Scancode(sc), &k)) Win_InjectKey(SDL_Scancode(sc), false);
        }
        Pump();
    }
    // Drains the ring, oldest key first, until KEY_getkey returns 0.
    static std::vector<uint32_t> Keys() {
        std::vector<uint32_t> keys;
        while (uint32_t k = KEY_getkey()) keys.push_back(k);
        return keys;
    }
    // Made once for the suite and kept between tests; a test that makes another window the main
    // one has to hand the role back.
    static inline HWND window;
};

// Special keys carry the scan code twice: Up, scan 0x48, gives 0x48 << 16 | 0x4800 = 0x00484800,
// and a repeat count of 3 gives three entries. The A key only sets its key state; the ring gets
// 'a' from the text event, with no scan code. Peeking must leave the key in place, so Keys still
// starts with it.
TEST_F(MainWindow, SpecialKeysFillTheRingWithTheirRepeatCount) {
    Win_InjectKey(SDL_SCANCODE_UP, true, 3);
    Win_InjectKey(SDL_SCANCODE_F11, true);
    Win_InjectKey(SDL_SCANCODE_A, true);  // its character comes as text
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::strcpy(text.text.text, "a");
    Win_InjectEvent(text);
    Pump();
    EXPECT_EQ(KEY_peekkey(), 0x00484800u);
    EXPECT_EQ(Keys(), (std::vector<uint32_t>{0x00484800, 0x00484800, 0x00484800, 0x00578700, 'a'}));
    EXPECT_EQ(KEY_getkey(), 0u);
    EXPECT_EQ(WINDOW_keystate[0x48], 1);
    EXPECT_EQ(WINDOW_keystate[0x1E], 1);
}

// 33 characters go into 32 places: 'A' is lost, 'B' becomes the oldest, and the last is 'A' + 32 =
// 'a'. In the second part a repeat count of 9 meets a ring of 4 and leaves four copies, each with
// scan code 0x2D in its high word.
TEST_F(MainWindow, FullRingDropsTheOldest) {
    for (int i = 0; i < 33; ++i) PostMessageA(window, WM_CHAR, 'A' + i, 1);
    Pump();
    std::vector<uint32_t> keys = Keys();
    ASSERT_EQ(keys.size(), 32u);
    EXPECT_EQ(keys.front(), uint32_t('B'));
    EXPECT_EQ(keys.back(), uint32_t('A' + 32));
    WINDOW_setkeybuffer(4);
    PostMessageA(window, WM_CHAR, 'x', (0x2D << 16) | 9);  // a repeat count beyond the size
    Pump();
    EXPECT_EQ(Keys(), (std::vector<uint32_t>(4, 0x002D0000u | 'x')));
}

// Only the right shift is released, yet the states of both 0x2A and 0x36 must drop. The left one
// is still held as far as the injected input goes, until TearDown releases it.
TEST_F(MainWindow, ReleasingEitherShiftClearsBoth) {
    Win_InjectKey(SDL_SCANCODE_LSHIFT, true);
    Win_InjectKey(SDL_SCANCODE_RSHIFT, true);
    Pump();
    EXPECT_EQ(WINDOW_keystate[0x2A], 1);
    EXPECT_EQ(WINDOW_keystate[0x36], 1);
    Win_InjectKey(SDL_SCANCODE_RSHIFT, false);
    Pump();
    EXPECT_EQ(WINDOW_keystate[0x2A], 0);
    EXPECT_EQ(WINDOW_keystate[0x36], 0);
}

TEST_F(MainWindow, DeactivationClearsKeysAndShowsTheCursor) {
    Win_InjectKey(SDL_SCANCODE_SPACE, true);
    Win_InjectKey(SDL_SCANCODE_LEFT, true);
    Pump();
    MOUSE_setpos(10, 10);  // hides the cursor
    // ShowCursor returns the new display count, and the cursor is visible from 0 upwards. A result
    // below 1 after adding one means that the count was negative, so the cursor was hidden; the
    // next call takes the one back.
    EXPECT_LT(ShowCursor(TRUE), 1);
    ShowCursor(FALSE);
    SDL_Event focus{};
    focus.type = SDL_WINDOWEVENT;
    focus.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
    Win_InjectEvent(focus);
    Pump();
    for (uint8_t s : WINDOW_keystate) EXPECT_EQ(s, 0);
    EXPECT_FALSE(WINDOW_isactive());
    EXPECT_EQ(ShowCursor(FALSE), -1);  // it was exactly 0: shown
    ShowCursor(TRUE);
    focus.window.event = SDL_WINDOWEVENT_FOCUS_GAINED;
    Win_InjectEvent(focus);
    Pump();
    EXPECT_TRUE(WINDOW_isactive());
}

// Each case posts a position and compares it with its clamped form: (700, -5) becomes (639, 0).
// Buttons come out as bits of their own, 1 for left and 4 for middle, not as the MK_ values.
TEST_F(MainWindow, MouseIsClampedIntoTheClip) {
    struct {
        int x, y, wantX, wantY;
    } cases[] = {{700, -5, 639, 0}, {320, 200, 320, 200}, {-1, 480, 0, 479}};
    for (auto c : cases) {
        // Parks the system cursor far from every expected point, so finding it at the wanted
        // position later proves that the mouse handler moved it.
        SetCursorPos(5000, 5000);
        // Coordinates travel as 16-bit halves: -5 is sent as 0xFFFB and has to be read back as
        // signed, or it would clamp to the bottom edge instead of 0.
        PostMessageA(window, WM_MOUSEMOVE, MK_LBUTTON | MK_MBUTTON, LPARAM(uint16_t(c.x) | (uint32_t(uint16_t(c.y)) << 16)));
        Pump();
        int b, x, y;
        WINDOW_getmousestate(&b, &x, &y);
        EXPECT_EQ(x, c.wantX);
        EXPECT_EQ(y, c.wantY);
        EXPECT_EQ(b, 1 | 4);
        POINT p;
        GetCursorPos(&p);
        POINT want{c.wantX, c.wantY};
        ClientToScreen(window, &want);
        bool clamped = c.x != c.wantX || c.y != c.wantY;
        EXPECT_EQ(p.x == want.x && p.y == want.y, clamped) << c.x;  // the system cursor only follows a clamp
    }
    // The last case left (0, 479), so the new clip must pull y to 99 without another mouse
    // message.
    MOUSE_setclip(0, 0, 99, 99);  // the stored position moves into a smaller clip
    int x, y;
    WINDOW_getmousestate(nullptr, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 99);
}

TEST_F(MainWindow, InjectedMouseButtonsAndWheel) {
    // Static so that the handler, which must convert to a plain function pointer and so cannot
    // capture, can reach it. It is zeroed by hand because it outlives the test.
    static int wheel;
    wheel = 0;
    WINDOW_sethandler(WM_MOUSEWHEEL, [](WINDISPLAY*, HWND, UINT, WPARAM w, LPARAM, LRESULT*) {
        // The wheel distance is the signed high word of wparam. Two notches back at 120 each make
        // -240. Returning 0 leaves the message unhandled, so it travels on.
        wheel += int16_t(w >> 16);
        return 0;
    });
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = 30;
    e.motion.y = 40;
    Win_InjectEvent(e);
    e = SDL_Event{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_RIGHT;
    e.button.clicks = 1;
    e.button.x = 31;
    e.button.y = 41;
    Win_InjectEvent(e);
    e = SDL_Event{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = -2;
    Win_InjectEvent(e);
    Pump();
    int b, x, y;
    WINDOW_getmousestate(&b, &x, &y);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(x, 31);
    EXPECT_EQ(y, 41);
    EXPECT_EQ(wheel, -240);
    WINDOW_sethandler(WM_MOUSEWHEEL, nullptr);
    e = SDL_Event{};
    e.type = SDL_MOUSEBUTTONUP;  // later tests start with no button held
    e.button.button = SDL_BUTTON_RIGHT;
    Win_InjectEvent(e);
    Pump();
}

// With the default handler in place, closing asks for a quit and leaves the window alive. Without
// it, WM_CLOSE reaches DefWindowProcA, which destroys the window and posts no quit. The second
// half uses a window of its own because that window is lost.
TEST_F(MainWindow, CloseBecomesQuitUnlessItsHandlerIsRemoved) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    Win_InjectEvent(quit);
    Pump();
    EXPECT_EQ(gQuits, 1);
    EXPECT_TRUE(IsWindow(window));

    WINDOW_HANDLER close = WINDOW_gethandler(WM_CLOSE);
    ASSERT_NE(close, nullptr);
    HWND other = MakeWindow("tz2 second window");
    setmainwindow(other, other, 0);
    WINDOW_sethandler(WM_CLOSE, nullptr);
    EXPECT_EQ(WINDOW_gethandler(WM_CLOSE), nullptr);
    PostMessageA(other, WM_CLOSE, 0, 0);
    Pump();
    EXPECT_EQ(gQuits, 1);
    EXPECT_FALSE(IsWindow(other));  // the default procedure closed it
    // The handler table outlives the test, so the saved handler goes back in.
    WINDOW_sethandler(WM_CLOSE, close);
    setmainwindow(window, window, 1);
}

TEST_F(MainWindow, PowerSuspensionIsRefusedAndPrivateCloseIsNoted) {
    EXPECT_EQ(SendMessageA(window, WM_POWERBROADCAST, PBT_APMQUERYSUSPEND, 0), LRESULT(BROADCAST_QUERY_DENY));
    EXPECT_FALSE(WINDOW_closerequested());
    EXPECT_TRUE(WINDOW_postmessage(WINDOW_CLOSE_MESSAGE, 0, 0, 0));
    Pump();
    EXPECT_TRUE(WINDOW_closerequested());
    LRESULT r = 0;
    WINDOW_disabledispatch();
    EXPECT_FALSE(WINDOW_dispatch(window, WM_POWERBROADCAST, 0, 0, &r));
    // Switched on again before the next check, so that the refusal there is due to the foreign
    // window handle and not to the disabled dispatch.
    WINDOW_enabledispatch();
    HWND stranger = reinterpret_cast<HWND>(0x1234);
    EXPECT_FALSE(WINDOW_dispatch(stranger, WM_POWERBROADCAST, 0, 0, &r));  // not the main window
}

// The (modifier, key) pairs the filter was called with, in order of arrival.
std::vector<std::pair<int, int>> gFiltered;
int Swallow(int modifier, int key) {
    gFiltered.push_back({modifier, key});
    return 1;
}

// Tab and Escape reach the filter as scan codes (0x0F and 1) with the held modifier's scan code;
// the Windows and menu keys come as virtual-key codes with modifier 0.
TEST_F(MainWindow, SystemKeysGoThroughTheFilter) {
    KEY_setsystemkeyfilter(1, Swallow);
    SendMessageA(window, WM_ACTIVATE, WA_ACTIVE, 0);  // installs the hooks now that a filter exists
    struct {
        SDL_Scancode held;
        SDL_Scancode key;
        int modifier, code;
    } cases[] = {
        {SDL_SCANCODE_LALT, SDL_SCANCODE_TAB, 0x38, 0x0F},
        {SDL_SCANCODE_LALT, SDL_SCANCODE_ESCAPE, 0x38, 1},
        {SDL_SCANCODE_LCTRL, SDL_SCANCODE_ESCAPE, 0x1D, 1},
        {SDL_SCANCODE_UNKNOWN, SDL_SCANCODE_LGUI, 0, VK_LWIN},
        {SDL_SCANCODE_UNKNOWN, SDL_SCANCODE_APPLICATION, 0, VK_APPS},
    };
    for (auto c : cases) {
        gFiltered.clear();
        // The modifier is pumped through before the second key, so it already counts as held when
        // that key arrives. SDL_SCANCODE_UNKNOWN stands for no modifier.
        if (c.held != SDL_SCANCODE_UNKNOWN) Win_InjectKey(c.held, true);
        Pump();
        Win_InjectKey(c.key, true);
        Pump();
        ASSERT_FALSE(gFiltered.empty()) << c.key;
        EXPECT_EQ(gFiltered[0], std::make_pair(c.modifier, c.code)) << c.key;
        WinKey k;
        Win_TranslateScancode(c.key, &k);
        EXPECT_EQ(WINDOW_keystate[k.scan], 0) << c.key;  // swallowed before the window saw it
        Win_InjectKey(c.key, false);
        if (c.held != SDL_SCANCODE_UNKNOWN) Win_InjectKey(c.held, false);
        Pump();
    }
    gFiltered.clear();
    Win_InjectKey(SDL_SCANCODE_TAB, true);  // plain Tab passes
    Pump();
    EXPECT_TRUE(gFiltered.empty());
    EXPECT_EQ(WINDOW_keystate[0x0F], 1);
    KEY_clearsystemkeyfilter();
    Win_InjectKey(SDL_SCANCODE_LGUI, true);
    Pump();
    EXPECT_TRUE(gFiltered.empty());
}

TEST_F(MainWindow, AltWithScan45IsTheUserBreakKey) {
    Win_InjectKey(SDL_SCANCODE_LALT, true);
    Pump();
    // Capturing starts after Alt was handled and ends after the pump, since the message is printed
    // while the key is being processed.
    testing::internal::CaptureStderr();
    Win_InjectKey(SDL_SCANCODE_NUMLOCKCLEAR, true);
    Pump();
    std::string out = testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find("User break key\n"), std::string::npos);
}

// Offers 200 handlers to a table of 128 that already holds the defaults. Some get in, the last
// does not, and no default is displaced. The removal loop covers all 200 messages, so it also asks
// to remove ones that never got in.
TEST_F(MainWindow, HandlerTableKeepsOrderAndHoldsAtMost128) {
    auto h = [](WINDISPLAY*, HWND, UINT, WPARAM, LPARAM, LRESULT* r) {
        *r = 77;
        return 1;
    };
    for (UINT m = 0x800; m < 0x800 + 200; ++m) WINDOW_sethandler(m, h);
    int present = 0;
    for (UINT m = 0x800; m < 0x800 + 200; ++m) present += WINDOW_gethandler(m) != nullptr;
    EXPECT_GT(present, 0);
    EXPECT_LT(present, 128);                             // the defaults hold some of the 128
    EXPECT_EQ(WINDOW_gethandler(0x800 + 199), nullptr);  // dropped silently
    EXPECT_NE(WINDOW_gethandler(WM_KEYDOWN), nullptr);  // the defaults stay
    EXPECT_EQ(SendMessageA(window, 0x800, 0, 0), 77);
    for (UINT m = 0x800; m < 0x800 + 200; ++m) WINDOW_sethandler(m, nullptr);
    EXPECT_EQ(WINDOW_gethandler(0x800), nullptr);
    EXPECT_NE(WINDOW_gethandler(WM_POWERBROADCAST), nullptr);
}

TEST_F(MainWindow, InputScriptLinesArriveOnTimeAndABadLineRefusesTheScript) {
    std::string path = std::string(std::getenv("TZ2_ROOT")) + "/input.txt";
    FILE* f = std::fopen(path.c_str(), "w");
    std::fputs("# keys\n0 key Up down 2\n5 key Up up\nfoo\n10 key NoSuchKey down\n", f);
    std::fclose(f);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Win_LoadInputScript(path.c_str()));
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("line 4"), std::string::npos) << err;
    f = std::fopen(path.c_str(), "w");
    std::fputs("# keys\n0 key Up down 2\n5 key Up up\n20 text hi\n30 quit\n", f);
    std::fclose(f);
    ASSERT_TRUE(Win_LoadInputScript(path.c_str()));
    WINDOW_setkeybuffer(32);
    Pump();
    EXPECT_EQ(KEY_getkey(), 0x00484800u);
    EXPECT_EQ(KEY_getkey(), 0x00484800u);
    EXPECT_EQ(KEY_getkey(), 0u);
    Sleep(25);
    Pump();
    EXPECT_EQ(KEY_getkey(), uint32_t('h'));
    EXPECT_EQ(KEY_getkey(), uint32_t('i'));
    // Remembered before the last wait, so that just the quit arriving after it is counted.
    int quits = gQuits;
    Sleep(10);
    Pump();
    EXPECT_EQ(gQuits, quits + 1);
}

// A scripted click lands where the script's moves left the pointer, not where the pointer was
// when the script was read.
TEST_F(MainWindow, ScriptedClicksLandWhereTheScriptMovedThePointer) {
    std::string path = std::string(std::getenv("TZ2_ROOT")) + "/clicks.txt";
    FILE* f = std::fopen(path.c_str(), "w");
    std::fputs("0 move 150 110\n0 button left down\n0 move 520 83\n0 button left up\n0 button right down\n", f);
    std::fclose(f);
    // A starting point that no script line names; a click that took its position at load time
    // would show up as (5, 5).
    SetCursorPos(5, 5);
    ASSERT_TRUE(Win_LoadInputScript(path.c_str()));
    Pump();
    int b, x, y;
    WINDOW_getmousestate(&b, &x, &y);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(x, 520);
    EXPECT_EQ(y, 83);
    // TearDown releases keys but no mouse buttons, so the test lets go of the right button itself.
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_RIGHT;
    e.button.x = 520;
    e.button.y = 83;
    Win_InjectEvent(e);
    Pump();
}

// A real SDL2 window (SDL2's dummy video driver): an event from SDL2's own queue reaches the
// key ring.
TEST(VideoWindow, SdlKeyEventReachesTheKeyRing) {
    THREAD_init();
    // Both variables have to be set before the window is made, and both are undone at the end for
    // the tests that follow.
    setenv("TZ2_HEADLESS", "0", 1);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    HWND w = MakeWindow("tz2 video window");
    ASSERT_NE(w, nullptr);
    SDL_Window* sdl = Win_SdlWindow(w);
    ASSERT_NE(sdl, nullptr);
    HWND old = getmainwindow();
    setmainwindow(w, w, 0);
    SetFocus(w);
    WINDOW_setkeybuffer(32);
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    // Names the SDL window the event belongs to, as a real key event would.
    e.key.windowID = SDL_GetWindowID(sdl);
    e.key.keysym.scancode = SDL_SCANCODE_PAGEDOWN;
    e.key.state = SDL_PRESSED;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
    Pump();
    EXPECT_EQ(KEY_getkey(), 0x00515100u);
    EXPECT_GT(GetSystemMetrics(SM_CXSCREEN), 0);
    DestroyWindow(w);
    if (old) setmainwindow(old, old, 1);
    setenv("TZ2_HEADLESS", "1", 1);
    unsetenv("SDL_VIDEODRIVER");
}

// TARN's own window lives on a thread of its own and is taken down by closemainwindow, class
// and message MUTEX with its last use; it can be opened again afterwards.
TEST(OwnWindow, OpensOnItsOwnThreadAndClosesCompletely) {
    THREAD_init();
    TIMER_init(100);  // closing waits through the sync tasks
    HWND old = getmainwindow();
    // The second round shows that closing left nothing behind that stops a new window from
    // opening.
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(openmainwindow(320, 200, 0), 1);
        HWND own = getmainwindow();
        ASSERT_NE(own, nullptr);
        EXPECT_NE(own, old);
        EXPECT_TRUE(IsWindow(own));
        EXPECT_EQ(windisplay.ownwindow, 1);
        EXPECT_TRUE(WINDOW_isactive());
        RECT r{};
        GetClientRect(own, &r);
        EXPECT_EQ(r.right, 320);
        EXPECT_EQ(r.bottom, 200);

        // Its loop, not the caller's, hands its messages on.
        WINDOW_setkeybuffer(32);
        // This function takes lparam before wparam: 0x00250001 is scan code 0x25 with a repeat
        // count of 1, and 'k' is 0x6B, which gives 0x0025006B.
        ASSERT_TRUE(WINDOW_postmessage(WM_CHAR, 0x00250001, 'k', 0));
        // Another thread handles the message, so the test polls for up to 100 short sleeps rather
        // than calling Pump.
        for (int i = 0; i < 100 && !KEY_peekkey(); ++i) Sleep(1);
        EXPECT_EQ(KEY_getkey(), 0x0025006Bu);

        closemainwindow();
        EXPECT_FALSE(IsWindow(own));
        EXPECT_EQ(getmainwindow(), nullptr);
        EXPECT_FALSE(WINDOW_isactive());
        // The close it was sent is not asked of the next main window.
        EXPECT_FALSE(WINDOW_closerequested());
    }
    // The class went with the last window: its name is free again.
    char path[260];
    GetModuleFileNameA(nullptr, path, sizeof(path));
    std::string name = path;
    // The class is named after the program file. Where the path has no separator, npos + 1 wraps
    // to 0 and the whole name is kept.
    name = name.substr(name.find_last_of("/\\") + 1);
    WNDCLASSA wc{};
    wc.lpfnWndProc = GameWindowProc;
    wc.lpszClassName = name.c_str();
    // Registering a name that is still taken returns 0, so a non-zero result proves that the class
    // is gone.
    EXPECT_NE(RegisterClassA(&wc), 0);
    UnregisterClassA(name.c_str(), nullptr);
    if (old) setmainwindow(old, old, 1);
    TIMER_restore();
}

}  // namespace tarn_winmain_test
