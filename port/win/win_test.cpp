#include "port/win/win.h"

#include <gtest/gtest.h>

#include <sys/mman.h>

#include <csignal>
#include <cstdlib>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "port/fs/path.h"
#include "port/win/clock.h"
#include "port/win/crt.h"
#include "port/win/window.h"
#include "port/win/process.h"
#include "tests/support/freshdeath.h"

namespace win_test {

TEST(Crt, VsnprintfIsNegativeOnTruncation) {
    char buf[8];
    EXPECT_EQ(_snprintf(buf, sizeof(buf), "%s", "abc"), 3);
    EXPECT_STREQ(buf, "abc");
    EXPECT_EQ(_snprintf(buf, 4, "%s", "abcd"), 4);  // fits exactly, unterminated
    EXPECT_EQ(std::string(buf, 4), "abcd");
    EXPECT_EQ(_snprintf(buf, 4, "%s", "abcdefgh"), -1);
    EXPECT_EQ(std::string(buf, 4), "abcd");
    char small[6];
    EXPECT_EQ(Crt_FormatTrunc(small, sizeof(small), "%d", 1234567), 5);
    EXPECT_STREQ(small, "12345");
}

TEST(Crt, RandFollowsTheWindowsSequence) {
    crt_srand(1);
    const int expected[] = {41, 18467, 6334, 26500, 19169};
    for (int e : expected) EXPECT_EQ(crt_rand(), e);
    crt_srand(12345);
    for (int i = 0; i < 1000; ++i) {
        int r = crt_rand();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, CRT_RAND_MAX);
    }
}

TEST(Crt, CaseInsensitiveCompares) {
    EXPECT_EQ(_stricmp("TRACKS", "tracks"), 0);
    EXPECT_LT(_stricmp("abc", "ABD"), 0);
    EXPECT_EQ(_strnicmp("Foo.INI", "foo.txt", 4), 0);
    EXPECT_NE(_strnicmp("Foo.INI", "foo.txt", 5), 0);
}

TEST(Crt, WideTextConversions) {
    const char16_t wide[] = {u'A', 0x00E9, 0x20AC, 0xD83D, 0xDE00, 0};
    EXPECT_EQ(wstrlen16(wide), 5u);
    std::string utf8 = Text_Utf16ToUtf8(wide);
    EXPECT_EQ(utf8, "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    EXPECT_EQ(Text_Utf8ToUtf16(utf8.c_str()), std::u16string(wide));
    EXPECT_EQ(Text_Cp1252ToUtf8("\x80 caf\xE9"), "\xE2\x82\xAC caf\xC3\xA9");
}

TEST(Registry, ReadsWritesAndKeepsTheFile) {
    std::string file = Fs_Root() + "/registry.ini";
    std::ofstream(file) << "[HKEY_LOCAL_MACHINE\\HARDWARE\\DESCRIPTION\\System\\CentralProcessor\\0]\n"
                           "\"~MHz\"=dword:000002dd\n"
                           "garbage line\n\n"
                           "[HKEY_LOCAL_MACHINE\\Software\\Test]\n"
                           "\"Install Dir\"=\"C:\\\\Games\\\\tz2\"\n";
    Reg_Reload();
    HKEY key;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "hardware\\description\\system\\centralprocessor\\0", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    DWORD mhz = 0, size = 4, type = 0;
    ASSERT_EQ(RegQueryValueExA(key, "~mhz", nullptr, &type, reinterpret_cast<BYTE*>(&mhz), &size), ERROR_SUCCESS);
    EXPECT_EQ(type, DWORD(REG_DWORD));
    EXPECT_EQ(mhz, 733u);
    RegCloseKey(key);

    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Test", 0, KEY_READ, &key), ERROR_SUCCESS);
    char dir[8];
    size = sizeof(dir);
    EXPECT_EQ(RegQueryValueExA(key, "Install Dir", nullptr, &type, reinterpret_cast<BYTE*>(dir), &size), ERROR_MORE_DATA);
    EXPECT_EQ(size, 13u);
    char big[64];
    size = sizeof(big);
    ASSERT_EQ(RegQueryValueExA(key, "Install Dir", nullptr, &type, reinterpret_cast<BYTE*>(big), &size), ERROR_SUCCESS);
    EXPECT_STREQ(big, "C:\\Games\\tz2");
    const char* v = "D:\\\"quoted\"";
    ASSERT_EQ(RegSetValueExA(key, "Installed From", 0, REG_SZ, reinterpret_cast<const BYTE*>(v), 11), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Missing", 0, KEY_READ, &key), LONG(ERROR_FILE_NOT_FOUND));

    Reg_Reload();  // what was written comes back from the file
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\Test", 0, KEY_READ, &key), ERROR_SUCCESS);
    size = sizeof(big);
    ASSERT_EQ(RegQueryValueExA(key, "Installed From", nullptr, &type, reinterpret_cast<BYTE*>(big), &size), ERROR_SUCCESS);
    EXPECT_STREQ(big, v);
    size = sizeof(big);
    EXPECT_EQ(RegQueryValueExA(key, "Install Dir", nullptr, &type, reinterpret_cast<BYTE*>(big), &size), ERROR_SUCCESS);
    RegCloseKey(key);
}

TEST(MessageBox, HeadlessAnswersFollowThePolicy) {
    unsetenv("TZ2_MSGBOX");
    EXPECT_EQ(MessageBoxA(nullptr, "t", "T", MB_OK), IDOK);
    EXPECT_EQ(MessageBoxA(nullptr, "t", "T", MB_ABORTRETRYIGNORE), IDIGNORE);
    EXPECT_EQ(MessageBoxA(nullptr, "t", "T", MB_YESNO), IDNO);
    setenv("TZ2_MSGBOX", "retry", 1);
    EXPECT_EQ(MessageBoxA(nullptr, "t", "T", MB_ABORTRETRYIGNORE), IDRETRY);
    EXPECT_EQ(MessageBoxA(nullptr, "t", "T", MB_YESNO), IDNO);  // not a button of this box
    setenv("TZ2_MSGBOX", "YES", 1);
    EXPECT_EQ(MessageBoxW(nullptr, u"t", u"T", MB_YESNO), IDYES);
    unsetenv("TZ2_MSGBOX");
}

TEST(MessageBox, HookSeesTextAndAnswers) {
    MsgBoxInfo seen;
    Win_SetMessageBoxHook([&](const MsgBoxInfo& b) {
        seen = b;
        return IDABORT;
    });
    const char16_t text[] = {u'K', 0xC5D0, 0};
    EXPECT_EQ(MessageBoxW(nullptr, text, u"Title", MB_ABORTRETRYIGNORE | MB_ICONERROR), IDABORT);
    Win_SetMessageBoxHook(nullptr);
    EXPECT_EQ(seen.title, "Title");
    EXPECT_EQ(seen.text, "K\xEC\x97\x90");
    EXPECT_EQ(seen.type & MB_ICONMASK, UINT(MB_ICONERROR));
}

TEST(Clock, EveryCounterReadsTheVirtualClock) {
    ASSERT_TRUE(Clock::IsVirtual());
    DWORD t0 = timeGetTime();
    LARGE_INTEGER c0, c1, f;
    QueryPerformanceCounter(&c0);
    EXPECT_EQ(timeGetTime(), t0);
    Sleep(250);
    QueryPerformanceCounter(&c1);
    QueryPerformanceFrequency(&f);
    EXPECT_EQ(timeGetTime() - t0, 250u);
    EXPECT_EQ((c1.QuadPart - c0.QuadPart) * 1000 / f.QuadPart, 250);
}

TEST(Clock, ThreadsThePortDidNotStartWakeAtTheirDeadlines) {
    uint64_t start = Clock::NowNs();
    std::atomic<bool> done{false};
    std::thread t([&] {
        Clock::WaitUntilNs(start + 100000000ull);
        done = true;
    });
    for (int i = 0; i < 99; ++i) Clock::SleepMs(1);
    // 99 ms have passed; the other thread's deadline has not.
    EXPECT_FALSE(done.load());
    Clock::SleepMs(1);
    t.join();
    EXPECT_TRUE(done.load());
    EXPECT_EQ(Clock::NowNs() - start, 100000000ull);
}

// Under virtual time the game's heap sits at its fixed place however much the process mapped
// before it (the loader's libraries grow or shrink between runs); where the place is taken the C
// heap serves; only one block holds the place at a time, and it is free again once released.
TEST(ProcessHeap, TheFixedPlaceHoldsWhateverWasMappedBefore) {
    ASSERT_TRUE(Clock::IsVirtual());
    void* const place = reinterpret_cast<void*>(kWinHeapBase);
    const size_t size = 3 << 20;
    for (size_t before : {size_t(0), size_t(4096), size_t(5 << 20)}) {
        void* other = before ? mmap(nullptr, before, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                             : nullptr;
        ASSERT_NE(other, MAP_FAILED);
        char* heap = static_cast<char*>(Win_ReserveHeap(size));
        EXPECT_EQ(heap, place) << before;
        char* second = static_cast<char*>(Win_ReserveHeap(4096));
        ASSERT_NE(second, nullptr);
        EXPECT_NE(second, place);
        heap[0] = heap[size - 1] = second[4095] = 1;
        Win_ReleaseHeap(second);
        Win_ReleaseHeap(heap);
        if (other) munmap(other, before);
    }
    // The place taken by something else: the block comes from elsewhere and is whole.
    void* blocker = mmap(place, 4096, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_EQ(blocker, place);
    char* heap = static_cast<char*>(Win_ReserveHeap(size));
    ASSERT_NE(heap, nullptr);
    EXPECT_NE(heap, place);
    heap[0] = heap[size - 1] = 1;
    Win_ReleaseHeap(heap);
    munmap(blocker, 4096);
    EXPECT_EQ(Win_ReserveHeap(0), nullptr);
}

TEST(System, VersionAndProcessors) {
    OSVERSIONINFOA v{};
    ASSERT_TRUE(GetVersionExA(&v));
    EXPECT_EQ(v.dwMajorVersion, 5u);
    EXPECT_EQ(v.dwMinorVersion, 1u);
    SYSTEM_INFO si;
    GetSystemInfo(&si);
    EXPECT_GE(si.dwNumberOfProcessors, 1u);
    char buf[4];
    setenv("TZ2_TEST_VAR", "abcdef", 1);
    EXPECT_EQ(GetEnvironmentVariableA("TZ2_TEST_VAR", buf, sizeof(buf)), 7u);  // size needed
    EXPECT_EQ(GetEnvironmentVariableA("TZ2_NO_SUCH_VAR", buf, sizeof(buf)), 0u);
}

// A termination request is only noted, so the game can shut down in order. The same request
// often arrives twice at once (a kill of the process and of its process group): the repeat is
// noted too. A request repeated after the game has had its time ends the process as usual.
void askTwiceToEnd(unsigned repeatMs) {
    Win_CatchQuitSignals(repeatMs);
    if (Win_QuitRequested()) std::exit(2);
    raise(SIGTERM);
    if (!Win_QuitRequested()) std::exit(3);
    raise(SIGINT);
    raise(SIGTERM);
    std::exit(Win_QuitRequested() ? 0 : 4);
}

TEST(QuitSignals, ARequestRepeatedAtOnceIsTheSameRequest) {
    EXPECT_EXIT(askTwiceToEnd(5000), testing::ExitedWithCode(0), "");
}

TEST(QuitSignals, ARequestRepeatedLaterEndsTheProcess) {
    EXPECT_EXIT(askTwiceToEnd(0), testing::KilledBySignal(SIGINT), "");
}

// A request that arrives while the requests are blocked (the start's exec keeps them so) is
// taken, not lost, once the game catches them.
void askWhileBlocked() {
    sigset_t quit;
    sigemptyset(&quit);
    sigaddset(&quit, SIGTERM);
    sigprocmask(SIG_BLOCK, &quit, nullptr);
    raise(SIGTERM);
    Win_CatchQuitSignals();
    std::exit(Win_QuitRequested() ? 0 : 6);
}

TEST(QuitSignals, ARequestMadeBeforeTheyAreCaughtIsTaken) {
    EXPECT_EXIT(askWhileBlocked(), testing::ExitedWithCode(0), "");
}

thread_local int tWinMine = 1;
// Out of line, so that the thread-data address is worked out again at each call.
__attribute__((noipa)) int* WinMineAt() { return &tWinMine; }

// A noted request leaves the thread that took it with its own thread-local data (the user-mode
// emulator handed it the data of the last thread started).
void noteRequest(int* before) {
    Win_CatchQuitSignals();
    raise(SIGTERM);
    std::exit(WinMineAt() == before && *WinMineAt() == 1 ? 0 : 5);
}

TEST(QuitSignals, TheThreadThatTookTheRequestKeepsItsOwnData) {
    // The thread starts here: the emulator cannot start threads in a child of the death test.
    std::thread([] { *WinMineAt() = 2; }).join();
    EXPECT_EXIT(noteRequest(WinMineAt()), testing::ExitedWithCode(0), "");
}

// The immediate exit: the status reaches the hook, or ends the process with buffered output kept.
UINT gExitSeen = 0;
void printAndExit() {
    std::printf("on the way out");
    ExitProcess(1);
    std::exit(5);
}

TEST(ProcessExit, TheHookTakesTheStatusElseTheProcessEndsWithIt) {
    Win_SetExitProcessHook([](UINT status) { gExitSeen = status; });
    ExitProcess(1);
    Win_SetExitProcessHook(nullptr);
    EXPECT_EQ(gExitSeen, 1u);
    EXPECT_EXIT(printAndExit(), testing::ExitedWithCode(1), "");
}

// A script with a line it does not understand is refused whole, naming the line; its good lines
// do not play either.
TEST(InputScript, AMalformedLineRefusesTheScript) {
    const std::string path = Fs_Root() + "/bad_script.txt";
    std::ofstream(path) << "0 key Up down\n10 key Up sideways\n";
    testing::internal::CaptureStderr();
    EXPECT_FALSE(Win_LoadInputScript(path.c_str()));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("line 2: not understood: 10 key Up sideways; the script is refused"), std::string::npos) << err;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
    }
    BYTE keys[256];
    Win_GetRawKeyboard(keys);
    WinKey up;
    ASSERT_TRUE(Win_TranslateScancode(SDL_SCANCODE_UP, &up));
    EXPECT_EQ(keys[up.dik], 0) << "the good line before the bad one played";
}

// A scripted button goes down and up where the script's last move put the pointer.
TEST(InputScript, ButtonsPressWhereTheLastMoveLeftThePointer) {
    const std::string path = Fs_Root() + "/click_script.txt";
    std::ofstream(path) << "0 move 120 80\n0 button left down\n0 move 30 40\n0 button left up\n";
    ASSERT_TRUE(Win_LoadInputScript(path.c_str()));
    std::vector<std::pair<UINT, LPARAM>> clicks;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        if (msg.message == WM_LBUTTONDOWN || msg.message == WM_LBUTTONUP) clicks.emplace_back(msg.message, msg.lParam);
    EXPECT_EQ(clicks, (std::vector<std::pair<UINT, LPARAM>>{{WM_LBUTTONDOWN, (80 << 16) | 120}, {WM_LBUTTONUP, (40 << 16) | 30}}));
}

// The window thread takes the jobs one after the other, in the order given, on a thread of its
// own; a wait returns once the last has run, and what the jobs wrote is then the caller's to read.
TEST(WindowThread, RunsJobsInOrderOffTheCallersThreadAndWaitsForThem) {
    std::vector<int> ran;
    std::vector<std::thread::id> on;
    for (int job = 1; job <= 3; ++job)
        Win_RunWindowJob([&, job] {
            ran.push_back(job);
            on.push_back(std::this_thread::get_id());
        });
    Win_WaitWindowJobs();
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    for (const std::thread::id& id : on) EXPECT_NE(id, std::this_thread::get_id());
    Win_WaitWindowJobs();  // with nothing left, at once
    EXPECT_EQ(ran.size(), 3u);
    // A forked child has none of its parent's threads: it runs its jobs itself, at once.
    EXPECT_EXIT(
        {
            std::thread::id on;
            Win_RunWindowJob([&] { on = std::this_thread::get_id(); });
            std::exit(on == std::this_thread::get_id() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

// While the window thread shows a frame (which first waits for the frame's drawing), the message
// functions do not wait for it: the window's events are left in SDL2's queue and taken when the
// device waits for the frame to be shown. In a process of its own: the video driver stays up.
void PeekWhileTheWindowThreadIsBusy() {
    setenv("TZ2_HEADLESS", "0", 1);
    setenv("DISPLAY", ":0", 1);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "busy window test";
    RegisterClassA(&wc);
    HWND window = CreateWindowExA(0, wc.lpszClassName, wc.lpszClassName, WS_POPUP | WS_VISIBLE, 0, 0, 8, 8, nullptr,
                                  nullptr, nullptr, nullptr);
    SDL_Window* sdl = window ? Win_SdlWindow(window) : nullptr;
    WinKey a;
    if (!sdl || !Win_TranslateScancode(SDL_SCANCODE_A, &a)) std::exit(2);
    std::mutex m;
    std::condition_variable cv;
    bool release = false, waitedOut = false;
    // The job gives up after a while, so that a message function that waits for it is seen.
    Win_RunWindowJob([&] {
        std::unique_lock<std::mutex> l(m);
        waitedOut = !cv.wait_for(l, std::chrono::seconds(5), [&] { return release; });
    });
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.state = SDL_PRESSED;
    key.key.keysym.scancode = SDL_SCANCODE_A;
    key.key.windowID = SDL_GetWindowID(sdl);
    SDL_PushEvent(&key);
    MSG msg;
    const bool during = PeekMessageA(&msg, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE) != 0;
    BYTE keys[256];
    Win_GetRawKeyboard(keys);
    const bool downDuring = keys[a.dik] != 0;
    {
        std::lock_guard<std::mutex> l(m);
        release = true;
    }
    cv.notify_all();
    Win_WaitWindowJobs();
    Win_GetRawKeyboard(keys);
    const bool downAfter = keys[a.dik] != 0;
    const bool queued = PeekMessageA(&msg, nullptr, WM_KEYDOWN, WM_KEYDOWN, PM_REMOVE) != 0;
    std::fprintf(stderr, "during %d/%d, after %d/%d, job waited out %d\n", during, downDuring, downAfter, queued,
                 waitedOut);
    std::exit(!during && !downDuring && downAfter && queued && !waitedOut ? 0 : 1);
}

TEST(WindowThread, MessagesDoNotWaitForAFrameBeingShown) {
    FreshProcessDeathTests fresh;
    EXPECT_EXIT(PeekWhileTheWindowThreadIsBusy(), testing::ExitedWithCode(0), "");
}

// An 800 x 600 picture stretched over windows of other sizes: the pointer lands on the picture's pixel
// under it, points off the window clamp to the picture's edge, and a picture pixel sent to the window
// comes back as the same pixel.
TEST(PointerScale, WindowPointsLandOnThePicturePixelUnderThem) {
    struct Case {
        int w, h;          // window
        POINT at, want;    // window point, picture pixel
    };
    const Case cases[] = {
        {800, 600, {400, 300}, {400, 300}},   {800, 600, {799, 599}, {799, 599}},
        {1024, 768, {512, 384}, {400, 300}},  {1024, 768, {1000, 700}, {781, 546}},
        {1024, 768, {1023, 767}, {799, 599}}, {1024, 768, {-7, 2000}, {0, 599}},
        {1280, 720, {640, 360}, {400, 300}},  {1280, 720, {1279, 719}, {799, 599}},
        {1280, 720, {1300, -1}, {799, 0}},    {640, 480, {320, 240}, {400, 300}},
        {640, 480, {639, 479}, {798, 598}},   {640, 480, {0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " at " << c.at.x << "," << c.at.y);
        const POINT v = Win_WindowToView(c.w, c.h, 800, 600, c.at);
        EXPECT_EQ(v.x, c.want.x);
        EXPECT_EQ(v.y, c.want.y);
        if (c.w < 800) continue;  // a smaller window cannot reach every picture pixel
        for (POINT p : {POINT{0, 0}, POINT{799, 599}, c.want}) {
            const POINT back = Win_WindowToView(c.w, c.h, 800, 600, Win_ViewToWindow(c.w, c.h, 800, 600, p));
            EXPECT_EQ(back.x, p.x);
            EXPECT_EQ(back.y, p.y);
        }
    }
}

// A window's mouse messages and cursor moves speak the picture's pixels once the picture's size is known.
TEST(PointerScale, MessagesAndCursorMovesUseThePicturesPixels) {
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.lpszClassName = "pointer scale test";
    RegisterClassA(&wc);
    HWND window = CreateWindowExA(0, "pointer scale test", "pointer scale test", WS_POPUP | WS_VISIBLE, 0, 0, 1024,
                                  768, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    Win_SetViewSize(window, 800, 600);
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = 1000, e.motion.y = 700;
    Win_InjectEvent(e);
    e = SDL_Event{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = SDL_BUTTON_LEFT, e.button.clicks = 1, e.button.x = 1023, e.button.y = 767;
    Win_InjectEvent(e);
    e.type = SDL_MOUSEBUTTONUP;
    Win_InjectEvent(e);
    std::vector<std::pair<UINT, LPARAM>> seen;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        if (msg.hwnd == window && msg.message >= WM_MOUSEMOVE && msg.message <= WM_LBUTTONUP)
            seen.emplace_back(msg.message, msg.lParam);
    EXPECT_EQ(seen, (std::vector<std::pair<UINT, LPARAM>>{
                        {WM_MOUSEMOVE, (546 << 16) | 781}, {WM_LBUTTONDOWN, (599 << 16) | 799}, {WM_LBUTTONUP, (599 << 16) | 799}}));
    // The game holds the pointer inside its picture by moving the cursor to a client point.
    POINT p{799, 599};
    ASSERT_TRUE(ClientToScreen(window, &p));
    EXPECT_EQ(p.x, 1023);
    EXPECT_EQ(p.y, 767);
    ASSERT_TRUE(ScreenToClient(window, &p));
    EXPECT_EQ(p.x, 799);
    EXPECT_EQ(p.y, 599);
    // A script points in the picture's pixels whatever the window's size.
    const std::string path = Fs_Root() + "/scaled_click_script.txt";
    std::ofstream(path) << "0 move 781 546\n0 button left down\n";
    ASSERT_TRUE(Win_LoadInputScript(path.c_str()));
    seen.clear();
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE))
        if (msg.hwnd == window && msg.message >= WM_MOUSEMOVE && msg.message <= WM_LBUTTONUP)
            seen.emplace_back(msg.message, msg.lParam);
    EXPECT_EQ(seen, (std::vector<std::pair<UINT, LPARAM>>{{WM_MOUSEMOVE, (546 << 16) | 781},
                                                           {WM_LBUTTONDOWN, (546 << 16) | 781}}));
    e = SDL_Event{};
    e.type = SDL_MOUSEBUTTONUP;
    e.button.button = SDL_BUTTON_LEFT;
    Win_InjectEvent(e);  // later tests start with no button held
    Win_SetViewSize(window, 0, 0);  // unknown again: client points are the window's
    p = POINT{1000, 700};
    ASSERT_TRUE(ScreenToClient(window, &p));
    EXPECT_EQ(p.x, 1000);
    DestroyWindow(window);
}

}  // namespace win_test
