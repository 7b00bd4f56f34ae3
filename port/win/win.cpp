/*
 * Answers the game's general Windows calls on Linux: last error, environment, process facts, time,
 * debugger output, message boxes and desktop settings. Time comes from Clock, so virtual time
 * governs it, and the same switch decides whether the process restarts itself with a fixed address
 * layout and whether the heap is asked for at a fixed address. Quit signals set a flag that the
 * program polls, and a late repeat ends the process. Message boxes go to a hook, an SDL box or an
 * answer from the environment, in that order. Most other state is small globals, atomic or under a
 * mutex where threads may share them.
 */
#include "port/win/win.h"

#include <SDL.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/personality.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <mutex>
#include <string>

#include "port/win/clock.h"
#include "port/win/crt.h"
#include "port/win/exception.h"

// ---- errors ---------------------------------------------------------------------------------
namespace {
// One value per thread, so a failing call on one thread cannot overwrite the code another is about
// to read.
thread_local DWORD gLastError = 0;
}
DWORD GetLastError() { return gLastError; }
void SetLastError(DWORD code) { gLastError = code; }

// Looks the code up in a small table and returns the length without the terminator, or 0 for an
// unknown code, a missing system flag or a buffer that is too small.
DWORD FormatMessageW(DWORD flags, const void*, DWORD code, DWORD, char16_t* buffer, DWORD size, void*) {
    static const struct {
        DWORD code;
        const char* text;
    } kTexts[] = {
        {ERROR_SUCCESS, "The operation completed successfully.\r\n"},
        {ERROR_FILE_NOT_FOUND, "The system cannot find the file specified.\r\n"},
        {ERROR_ACCESS_DENIED, "Access is denied.\r\n"},
        {ERROR_NOT_ENOUGH_MEMORY, "Not enough storage is available to process this command.\r\n"},
        {ERROR_INVALID_PARAMETER, "The parameter is incorrect.\r\n"},
        {0x80004005u, "Unspecified error\r\n"},
        {0x8007000Eu, "Ran out of memory\r\n"},
        {0x80070057u, "The parameter is incorrect.\r\n"},
    };
    if (!(flags & FORMAT_MESSAGE_FROM_SYSTEM) || !buffer || size == 0) return 0;
    for (const auto& t : kTexts) {
        if (t.code != code) continue;
        std::u16string text = Text_Cp1252ToUtf16(t.text);
        // Size counts characters and one is kept for the terminator: "Access is denied." with its
        // line end is 19 long and needs a size of 20. Nothing is cut short.
        if (text.size() >= size) return 0;
        std::copy(text.begin(), text.end(), buffer);
        buffer[text.size()] = 0;
        return DWORD(text.size());
    }
    return 0;
}

// ---- environment, process, version ---------------------------------------------------------
DWORD GetEnvironmentVariableA(const char* name, char* buf, DWORD size) {
    const char* v = name ? std::getenv(name) : nullptr;
    if (!v) {
        SetLastError(203);  // ERROR_ENVVAR_NOT_FOUND
        return 0;
    }
    DWORD len = DWORD(std::strlen(v));
    if (!buf || size <= len) return len + 1;
    std::memcpy(buf, v, len + 1);
    return len;
}

namespace {
std::string readExePath() {
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    // readlink adds no terminator, so the string is built from the count; a failure (-1) gives an
    // empty path.
    return std::string(path, n > 0 ? size_t(n) : 0);
}
// Read while the process starts: under the user-mode emulator the link is resolved against the
// working folder, so it breaks once the program changes folder.
const std::string gExePath = readExePath();
}  // namespace

DWORD GetModuleFileNameA(HINSTANCE, char* buf, DWORD size) {
    if (!buf || size == 0) return 0;
    std::string path = gExePath.empty() ? readExePath() : gExePath;
    DWORD len = DWORD(path.size());
    // A path that does not fit is cut and terminated, and the return value equals size, which a
    // full copy never returns. With size 4, "/a/bc" becomes "/a/" and the result is 4.
    if (len >= size) {
        std::memcpy(buf, path.data(), size - 1);
        buf[size - 1] = 0;
        SetLastError(122);  // ERROR_INSUFFICIENT_BUFFER
        return size;
    }
    std::memcpy(buf, path.c_str(), len + 1);
    return len;
}

// Address randomisation is settled when an image is loaded, so the flag is set and the program
// executes itself again. The second pass finds the flag set and returns, which prevents a loop.
// Call it early: a successful exec discards everything the process has built up in memory. If a
// step fails, the program goes on with the layout it has.
void Win_FixAddressLayout(char** argv) {
    if (!argv || !argv[0] || !Clock::IsVirtual()) return;
    // This argument asks for the current persona without changing it.
    int persona = personality(0xFFFFFFFF);
    if (persona == -1 || (persona & ADDR_NO_RANDOMIZE)) return;
    if (personality(unsigned(persona) | ADDR_NO_RANDOMIZE) == -1) return;
    // The new image starts with the default actions: a request to end that arrives before it
    // catches them again waits, blocked (the mask survives the exec), instead of killing it.
    sigset_t quit, before;
    sigemptyset(&quit);
    sigaddset(&quit, SIGTERM);
    sigaddset(&quit, SIGINT);
    sigprocmask(SIG_BLOCK, &quit, &before);
    execv("/proc/self/exe", argv);
    // Reached only when the exec failed; the old mask returns so that quit signals work as before.
    sigprocmask(SIG_SETMASK, &before, nullptr);
}

namespace {
// The fixed mapping, while it is held: one at a time.
void* gFixedHeap;
size_t gFixedHeapSize;
}  // namespace

// Under virtual time the block is asked for at kWinHeapBase, so its addresses can be the same from
// run to run. When that place is taken or already in use by this heap, or time is real, malloc
// serves instead. Mapped memory starts as zeros and malloc's need not, so callers cannot count on
// zeros.
void* Win_ReserveHeap(size_t size) {
    if (size == 0) return nullptr;
    if (Clock::IsVirtual() && !gFixedHeap) {
        // A plain hint, not a forced place: the kernel (or the emulator) keeps whatever is mapped
        // there already, and a block anywhere else is given back.
        void* want = reinterpret_cast<void*>(kWinHeapBase);
        void* got = mmap(want, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (got == want) {
            gFixedHeap = got;
            gFixedHeapSize = size;
            return got;
        }
        if (got != MAP_FAILED) munmap(got, size);
    }
    return std::malloc(size);
}

void Win_ReleaseHeap(void* block) {
    if (!block) return;
    // The address tells which allocator owns the block: a mapping must go to munmap with its
    // recorded size, anything else to free. Clearing the record lets a later reservation take the
    // fixed place again.
    if (block == gFixedHeap) {
        munmap(block, gFixedHeapSize);
        gFixedHeap = nullptr;
        gFixedHeapSize = 0;
        return;
    }
    std::free(block);
}

namespace {
// Shared with a signal handler, hence the volatile sig_atomic_t here and below.
volatile sig_atomic_t gQuitSignal = 0;
// When the first request came, in milliseconds of the system's own monotonic clock (the game's
// clock may stand still in a shutdown), and how long after it a repeat is the same request.
volatile sig_atomic_t gQuitAskedMs = 0;
volatile sig_atomic_t gQuitRepeatMs = 5000;

// Milliseconds since some fixed moment, never 0; safe inside a signal handler.
int monotonicMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // Seconds are widened to 64 bits before the multiplication, so it cannot overflow where time_t
    // is 32 bits wide.
    const int ms = int(int64_t(now.tv_sec) * 1000 + now.tv_nsec / 1000000);
    return ms ? ms : 1;
}

// The first signal only raises the flag, which the program has to poll through Win_QuitRequested.
// With a repeat time of 5000, a second signal 3 ms later is dropped, while one 6000 ms later ends
// the process.
void onQuitSignal(int sig) {
    Win_KeepThreadData();
    const int now = monotonicMs();
    if (!gQuitSignal) {
        gQuitSignal = 1;
        gQuitAskedMs = now;
        return;
    }
    // One request often comes twice at once (to the process and to its process group); a
    // request repeated later means the game did not end: it ends now, by the signal.
    if (unsigned(now - gQuitAskedMs) < unsigned(gQuitRepeatMs)) return;
    // The signal being handled is blocked until the handler returns, so the raised one stays
    // pending and takes the default action then. The parent sees a death by that signal, not an
    // ordinary exit.
    signal(sig, SIG_DFL);
    raise(sig);
}
}  // namespace

void Win_CatchQuitSignals(unsigned repeatMs) {
    // The cap keeps the value positive in a signed int. With 0 no repeat counts as the same
    // request, so the second signal ends the process at once.
    gQuitRepeatMs = sig_atomic_t(std::min(repeatMs, 1u << 30));
    struct sigaction sa{};
    sa.sa_handler = onQuitSignal;
    // Slow system calls that can be restarted resume after the handler instead of failing with
    // EINTR.
    sa.sa_flags = SA_RESTART;
    // The handler runs once at a time: a repeat waits for the first to be noted.
    sigemptyset(&sa.sa_mask);
    sigaddset(&sa.sa_mask, SIGTERM);
    sigaddset(&sa.sa_mask, SIGINT);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGINT, &sa, nullptr);
    // A request that came while they were blocked (across the start's exec) is taken now.
    sigset_t quit;
    sigemptyset(&quit);
    sigaddset(&quit, SIGTERM);
    sigaddset(&quit, SIGINT);
    // Must follow both sigaction calls: a pending signal let through earlier would meet the
    // default action and kill the process.
    sigprocmask(SIG_UNBLOCK, &quit, nullptr);
}

bool Win_QuitRequested() { return gQuitSignal != 0; }

// The program's own quit request. It also starts the repeat time, so a signal soon after is
// dropped and a later one ends the process. Further calls keep the first moment.
void Win_RequestQuit() {
    if (gQuitSignal) return;
    // The time is stored before the flag: a signal landing between the two would otherwise see a
    // request with no time and could take itself for a late repeat.
    gQuitAskedMs = monotonicMs();
    gQuitSignal = 1;
}

// The address of a static serves as a handle that is never null and the same on each call,
// whatever name is asked for. It is a token, not the start of a loaded image.
HINSTANCE GetModuleHandleA(const char*) {
    static int token;
    return reinterpret_cast<HINSTANCE>(&token);
}

BOOL GetVersionExA(OSVERSIONINFOA* info) {
    if (!info) return FALSE;
    info->dwMajorVersion = 5;
    info->dwMinorVersion = 1;
    info->dwBuildNumber = 2600;
    info->dwPlatformId = VER_PLATFORM_WIN32_NT;
    std::strcpy(info->szCSDVersion, "");
    return TRUE;
}

void GetSystemInfo(SYSTEM_INFO* info) {
    std::memset(info, 0, sizeof(*info));
    // sysconf can return -1; one processor is reported then, so the mask below has at least one
    // bit.
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    info->dwNumberOfProcessors = n > 0 ? DWORD(n) : 1;
    info->dwPageSize = 4096;
    info->dwAllocationGranularity = 65536;
    info->dwProcessorType = 586;
    info->wProcessorLevel = 6;
    // One bit per processor: 4 give 0xF. From 32 up all bits are set, since shifting a 32-bit
    // value by 32 is undefined.
    info->dwActiveProcessorMask = info->dwNumberOfProcessors >= 32 ? 0xFFFFFFFFu
                                                                    : ((1u << info->dwNumberOfProcessors) - 1);
}

// ---- time -----------------------------------------------------------------------------------
DWORD timeGetTime() { return DWORD(Clock::NowNs() / 1000000ull); }
DWORD GetTickCount() { return timeGetTime(); }

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
    count->QuadPart = int64_t(Clock::PerfCounter());
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* freq) {
    freq->QuadPart = int64_t(Clock::PerfFrequency());
    return TRUE;
}

void Sleep(DWORD ms) { Clock::SleepMs(ms); }

// ---- debugger -------------------------------------------------------------------------------
namespace {
std::mutex gDebugOutLock;
}

DWORD GetCurrentProcessId() { return DWORD(getpid()); }

// The target is chosen once, at the first non-null text, so changing TZ2_DEBUG_LOG later has no
// effect. A file is appended to; if none is named or it cannot be opened, stderr is used. The lock
// keeps texts from different threads whole.
void OutputDebugStringA(const char* text) {
    if (!text) return;
    std::lock_guard<std::mutex> l(gDebugOutLock);
    static FILE* log = [] {
        const char* path = std::getenv("TZ2_DEBUG_LOG");
        FILE* f = (path && *path) ? std::fopen(path, "a") : nullptr;
        return f ? f : stderr;
    }();
    std::fputs(text, log);
    // Flushed every time, so the last lines survive a crash.
    std::fflush(log);
}

// Linux reports the tracing process in this line, such as "TracerPid:", a tab and 1234; 0 means
// none. The label is 10 characters long and atoi skips the tab. An unreadable status counts as no
// debugger.
BOOL IsDebuggerPresent() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("TracerPid:", 0) == 0) return std::atoi(line.c_str() + 10) != 0;
    return FALSE;
}

void DebugBreak() {
    // Without a debugger to take it, SIGTRAP would by default end the process.
    if (IsDebuggerPresent()) raise(SIGTRAP);
}

// ---- message boxes --------------------------------------------------------------------------
namespace {
std::mutex gBoxLock;
MsgBoxHook gBoxHook;

// Tells whether a box of this kind has the given button. An unknown kind counts as a plain OK box,
// as in defaultAnswer and sdlBox; keep the three in step.
bool boxHas(UINT kind, int id) {
    switch (kind) {
        case MB_OK: return id == IDOK;
        case MB_OKCANCEL: return id == IDOK || id == IDCANCEL;
        case MB_ABORTRETRYIGNORE: return id == IDABORT || id == IDRETRY || id == IDIGNORE;
        case MB_YESNOCANCEL: return id == IDYES || id == IDNO || id == IDCANCEL;
        case MB_YESNO: return id == IDYES || id == IDNO;
        case MB_RETRYCANCEL: return id == IDRETRY || id == IDCANCEL;
        default: return id == IDOK;
    }
}

// The answer when nobody can press a button. Each one must be a button that boxHas grants to the
// same kind.
int defaultAnswer(UINT kind) {
    switch (kind) {
        case MB_ABORTRETRYIGNORE: return IDIGNORE;
        case MB_YESNO:
        case MB_YESNOCANCEL: return IDNO;
        case MB_RETRYCANCEL: return IDCANCEL;
        default: return IDOK;
    }
}

// TZ2_MSGBOX names the wanted button, in any letter case, and counts only where the box has it:
// "yes" answers a yes/no box with IDYES, but an OK box still gets IDOK.
int policyAnswer(UINT kind) {
    static const struct {
        const char* name;
        int id;
    } kNames[] = {{"ok", IDOK},         {"cancel", IDCANCEL}, {"abort", IDABORT}, {"retry", IDRETRY},
                  {"ignore", IDIGNORE}, {"yes", IDYES},       {"no", IDNO}};
    const char* p = std::getenv("TZ2_MSGBOX");
    if (p)
        for (auto& n : kNames)
            if (_stricmp(p, n.name) == 0 && boxHas(kind, n.id)) return n.id;
    return defaultAnswer(kind);
}

// The table is indexed by button id, so its order must follow the ids 1 to 7. A hook may return
// any number, hence the range check.
const char* answerName(int id) {
    static const char* names[] = {"?", "OK", "Cancel", "Abort", "Retry", "Ignore", "Yes", "No"};
    return (id >= 1 && id <= 7) ? names[id] : "?";
}

// Shows the box and returns the pressed button's id, or -1 if it could not be shown or was closed
// without a button; showBox then falls back to the policy. SDL gets pointers into box, which must
// outlive the call.
int sdlBox(const MsgBoxInfo& box) {
    UINT kind = box.type & MB_TYPEMASK;
    SDL_MessageBoxButtonData buttons[3];
    int n = 0;
    // Each button carries the Windows id, so SDL's result needs no translation. No kind adds more
    // than the three the array holds.
    auto add = [&](int id, const char* text) { buttons[n++] = {0, id, text}; };
    switch (kind) {
        case MB_OKCANCEL: add(IDOK, "OK"); add(IDCANCEL, "Cancel"); break;
        case MB_ABORTRETRYIGNORE: add(IDABORT, "Abort"); add(IDRETRY, "Retry"); add(IDIGNORE, "Ignore"); break;
        case MB_YESNOCANCEL: add(IDYES, "Yes"); add(IDNO, "No"); add(IDCANCEL, "Cancel"); break;
        case MB_YESNO: add(IDYES, "Yes"); add(IDNO, "No"); break;
        case MB_RETRYCANCEL: add(IDRETRY, "Retry"); add(IDCANCEL, "Cancel"); break;
        default: add(IDOK, "OK"); break;
    }
    Uint32 flags = SDL_MESSAGEBOX_INFORMATION;
    UINT icon = box.type & MB_ICONMASK;
    if (icon == MB_ICONERROR) flags = SDL_MESSAGEBOX_ERROR;
    if (icon == MB_ICONEXCLAMATION) flags = SDL_MESSAGEBOX_WARNING;
    SDL_MessageBoxData data{flags, nullptr, box.title.c_str(), box.text.c_str(), n, buttons, nullptr};
    int pressed = -1;
    if (SDL_ShowMessageBox(&data, &pressed) != 0 || pressed < 0) return -1;
    return pressed;
}

int showBox(const MsgBoxInfo& box) {
    std::unique_lock<std::mutex> l(gBoxLock);
    UINT kind = box.type & MB_TYPEMASK;
    int answer;
    if (gBoxHook) {
        // The hook is copied and called with the lock released: it may open another box or replace
        // the hook, and either would deadlock on this mutex. An SDL box is shown with the lock
        // held, so boxes from other threads wait their turn.
        MsgBoxHook hook = gBoxHook;
        l.unlock();
        answer = hook(box);
        l.lock();
    } else if (Win_HasDisplay()) {
        answer = sdlBox(box);
        if (answer < 0) answer = policyAnswer(kind);
    } else {
        answer = policyAnswer(kind);
    }
    std::fprintf(stderr, "MessageBox \"%s\": %s -> %s\n", box.title.c_str(), box.text.c_str(),
                 answerName(answer));
    return answer;
}
}  // namespace

// Takes the same lock as showBox, so it waits while an SDL box is open. An empty hook brings back
// the usual path.
void Win_SetMessageBoxHook(MsgBoxHook hook) {
    std::lock_guard<std::mutex> l(gBoxLock);
    gBoxHook = std::move(hook);
}

// TZ2_HEADLESS set to anything but "0" or nothing wins over the rest. Otherwise a non-empty X11 or
// Wayland variable counts as a display; no connection is tried.
bool Win_HasDisplay() {
    const char* h = std::getenv("TZ2_HEADLESS");
    if (h && *h && std::strcmp(h, "0") != 0) return false;
    const char* d = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (d && *d) || (w && *w);
}

int MessageBoxA(HWND, const char* text, const char* title, UINT type) {
    return showBox({Text_Cp1252ToUtf8(title ? title : "Error"), Text_Cp1252ToUtf8(text ? text : ""), type});
}

int MessageBoxW(HWND, const char16_t* text, const char16_t* title, UINT type) {
    return showBox({title ? Text_Utf16ToUtf8(title) : std::string("Error"), Text_Utf16ToUtf8(text), type});
}

// ---- desktop settings -----------------------------------------------------------------------
namespace {
std::atomic<int> gScreenSaver{1};
std::atomic<int> gPowerOff{1};
std::atomic<int> gLockToggles{0};  // bit per lock key: 0 caps, 1 num, 2 scroll

// Gives the key's mask, not its bit number. Other keys get 0, which leaves the toggles unchanged
// in the callers below.
int lockBit(int vk) {
    switch (vk) {
        case VK_CAPITAL: return 1;
        case VK_NUMLOCK: return 2;
        case VK_SCROLL: return 4;
        default: return 0;
    }
}

// SDL has one switch for both settings, so the saver is held off only when both are 0. Until SDL
// video is up nothing is applied; the values stay stored, and the next change after that applies
// them.
void applySaver() {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    if (gScreenSaver.load() || gPowerOff.load())
        SDL_EnableScreenSaver();
    else
        SDL_DisableScreenSaver();
}
}  // namespace

// The get actions write through pvParam, the set actions take uiParam, with any non-zero value
// stored as 1. Unlisted actions fail with ERROR_INVALID_PARAMETER.
BOOL SystemParametersInfoA(UINT action, UINT uiParam, void* pvParam, UINT) {
    switch (action) {
        case SPI_GETSCREENSAVEACTIVE:
            if (!pvParam) return FALSE;
            *static_cast<BOOL*>(pvParam) = gScreenSaver.load();
            return TRUE;
        case SPI_GETPOWEROFFACTIVE:
            if (!pvParam) return FALSE;
            *static_cast<BOOL*>(pvParam) = gPowerOff.load();
            return TRUE;
        case SPI_SETSCREENSAVEACTIVE:
            gScreenSaver = uiParam ? 1 : 0;
            applySaver();
            return TRUE;
        case SPI_SETPOWEROFFACTIVE:
            gPowerOff = uiParam ? 1 : 0;
            applySaver();
            return TRUE;
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return FALSE;
    }
}

// Only the low bit, the toggle state, is reported; the high bit that means "held down" is never
// set.
short GetKeyState(int vk) { return (gLockToggles.load() & lockBit(vk)) ? 1 : 0; }

void keybd_event(BYTE vk, BYTE, DWORD flags, uintptr_t) {
    // A press and its release flip the toggle once; count the releases.
    if (flags & KEYEVENTF_KEYUP) gLockToggles.fetch_xor(lockBit(vk));
}

// Forces the state instead of flipping it, so repeating a call changes nothing.
void Win_SetKeyToggle(int vk, bool on) {
    if (on)
        gLockToggles.fetch_or(lockBit(vk));
    else
        gLockToggles.fetch_and(~lockBit(vk));
}

namespace {
// A time setting: the environment's number of milliseconds once, until a program sets one.
struct TimeSetting {
    const char* name;
    UINT fallback;
    // -1 means not settled yet. The 64-bit type leaves room for it beside every UINT value.
    std::atomic<int64_t> value{-1};
};
TimeSetting gCaretBlinkTime{"TZ2_CARET_BLINK_MS", 530};
TimeSetting gDoubleClickTime{"TZ2_DOUBLE_CLICK_MS", 500};

// Returns the stored value, or settles it from the environment or the fallback and stores it, so
// later calls skip the parsing and its message.
UINT readSetting(TimeSetting& setting) {
    int64_t v = setting.value.load();
    if (v >= 0) return UINT(v);
    v = setting.fallback;
    if (const char* e = std::getenv(setting.name)) {
        char* end = nullptr;
        const long n = std::strtol(e, &end, 10);
        // The whole text must be a number: "250" is taken, while "250ms", an empty text and "-1"
        // print the message and leave the fallback.
        if (end != e && *end == 0 && n >= 0 && n <= 0x7FFFFFFF)
            v = n;
        else
            std::fprintf(stderr, "%s: not a number of milliseconds, %u taken\n", setting.name, setting.fallback);
    }
    setting.value = v;
    return UINT(v);
}
}  // namespace

UINT GetCaretBlinkTime() { return readSetting(gCaretBlinkTime); }
// Replaces whatever was stored; if it comes before the first read, the environment is not
// consulted at all.
BOOL SetCaretBlinkTime(UINT milliseconds) {
    gCaretBlinkTime.value = milliseconds;
    return TRUE;
}
UINT GetDoubleClickTime() { return readSetting(gDoubleClickTime); }
// Kept apart from the caret time: setting one leaves the other as it was.
BOOL SetDoubleClickTime(UINT milliseconds) {
    gDoubleClickTime.value = milliseconds;
    return TRUE;
}
