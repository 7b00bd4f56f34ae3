/*
 * Starts and stops the services that the game's other systems stand on: timer, files, graphics,
 * keyboard hook, cabinet and input devices. While the game runs, it also finds out when a
 * full-screen window loses the focus and turns debug keys into button bits and pad positions. The
 * hook library reports intercepted keys, GetSawFocusSwitch combines them with window messages, and
 * WaitForFocusSwitch holds the game until the window is active again. Its flag stays set until
 * EndFrameAfterFocusSwitch or PlatformSystem_ResetFocus clears it. A failed start is reported
 * through SetInitError, not by a return value.
 */
#include "source/utilities/system_init/platformsystem.h"

#include "cmn/tarn/font.h"
#include "cmn/tarn/memstd.h"
#include "cmn/tarn/sys.h"
#include "pc/tarn/asyncfile.h"
#include "pc/tarn/filesys.h"
#include "pc/tarn/input.h"
#include "pc/tarn/key.h"
#include "pc/tarn/mouse.h"
#include "pc/tarn/threads.h"
#include "pc/tarn/timer.h"
#include "port/cabinet/qxminputraw.h"
#include "port/win/module.h"
#include "port/win/window.h"
#include "source/game_objects/cameras/debugkeys.h"
#include "vexl/rendercontext.h"
#include "source/sim/render/pc/vexlinit.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/file/fcache.h"
#include "source/utilities/file/readyviv.h"
#include "source/utilities/input/cabinetinput.h"
#include "source/utilities/input/pcdevice.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/pc/winmain.h"
#include "source/utilities/system_init/systemmanager.h"

namespace {

typedef void (*SetHookHandleProc)(HHOOK hook);
typedef void (*GetValuesProc)(DWORD* intercepted, DWORD* unused, DWORD* virtualKey, DWORD* message);

HMODULE gHookLibrary = nullptr;
HOOKPROC gHookProc = nullptr;
SetHookHandleProc gSetHookHandle = nullptr;
GetValuesProc gGetValues = nullptr;
HHOOK gKeyboardHook = nullptr;
unsigned long gHookInstallError = 0;
unsigned long gHookRemoveError = 0;

// Set once a focus loss has been waited out. While it is 1, further calls of WaitForFocusSwitch
// return true without waiting again.
uint8_t gWaitingForFocus = 0;
bool gOwnsFileSystem = false;
// Two axis pairs, one byte per axis: 0 and 255 are the ends and 0x80 is the middle.
uint8_t gArrowPad[4] = {0x80, 0x80, 0x80, 0x80};

// Input-device scan codes of the arrow and Alt keys.
enum { DIK_LALT = 0x38, DIK_RALT = 0xB8, DIK_UP = 0xC8, DIK_LEFT = 0xCB, DIK_RIGHT = 0xCD, DIK_DOWN = 0xD0 };
enum { DIK_MINUS = 0x0C, DIK_EQUALS = 0x0D, DIK_LBRACKET = 0x1A, DIK_RBRACKET = 0x1B };

bool active(WPARAM wparam) {
    // The low word holds the activation state; the high word tells whether the window is minimised
    // and must not enter the comparison.
    WORD state = WORD(wparam & 0xFFFF);
    return state == WA_ACTIVE || state == WA_CLICKACTIVE;
}

// The procedure of a loaded module as the type it has.
template <class F>
F entryPoint(HMODULE module, const char* name) {
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

void dispatchWaiting() {
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
}

}  // namespace

// Runs in a fixed order and returns at the first error, so later services may not have been
// started when SystemDeInit is called.
void PlatformSystem::SystemInit() {
    CallTrace_Note("TIMER_init", 120);
    TIMERhz = 120;
    THREAD_init();
    TIMER_init(120);

    CallTrace_Note("FILESYS_init");
    // A file system someone else started keeps its own allocator and owner.
    gOwnsFileSystem = !FILESYS_isrunning();
    if (gOwnsFileSystem) {
        // The allocator has to be in place before FILESYS_init, so that the file system's memory
        // comes from MEM_alloc from the start.
        FILESYS_setmemcallbacks(MEM_alloc, MEM_free);
        FILESYS_init(0, 1000, 0);
    }
    CallTrace_Note("ASYNCFILE_init", 16);
    ASYNCFILE_init(16, CLASS_LEVEL);

    CallTrace_Note("VexlInit_Startup");
    SetInitError(VexlInit_Startup());
    if (GetInitError()) return;

    CallTrace_Note("InstallKeyboardHook");
    if (!minimc::InstallKeyboardHook()) {
        // Code 7 selects the init error box that names the hook library.
        SetInitError(7);
        return;
    }

    // A cabinet that was found earlier stays in use and is not opened a second time.
    if (!gCabinetInputActive) {
        CallTrace_Note("QXMInputRawInit");
        uint32_t kind = 0;
        if (QXMInputRawInit(getmainwindow(), &gCabinetInputState, kCabinetGameId) == 0) {
            // Copied byte by byte, because the kind lies inside a byte array and need not be
            // aligned for a 32-bit read.
            MEM_copy(&kind, gCabinetInputState.bytes + QXM_KIND_OFFSET, 4);
            if (kind == QXM_KIND_CABINET) {
                gCabinetInputActive = 1;
                QXMInputRawUpdate(&gCabinetInputState);
                gCabinetFaultMask = Cabinet_GetFaultMask();
            }
        }
    }

    CallTrace_Note("KEY_init");
    // The input devices are opened only after the graphics start, since they hold the window that
    // it provides.
    KEY_init();
    MOUSE_init();
    INPUT_init();

    CallTrace_Note("ReadyViv_Init");
    ReadyViv_Init();
    CallTrace_Note("ArgManager::ReadArgsIni");
    ArgManager::ReadArgsIni();

    CallTrace_Note("FCache_Start");
    SetInitError(FCache_Start());
}

// Also has to cope with a start that stopped half-way. The hook goes first, the devices go before
// the graphics, and the file system goes after everything that reads through it.
void PlatformSystem::SystemDeInit() {
    CallTrace_Note("UnhookKeyboard");
    minimc::UnhookKeyboard();
    CallTrace_Note("FCache_Stop");
    FCache_Stop();
    CallTrace_Note("ReadyViv_Shutdown");
    ReadyViv_Shutdown();
    // The devices would otherwise go only with the process; they hold the window that the
    // graphics shut-down destroys, and a later start opens them afresh.
    CallTrace_Note("INPUT_restore");
    INPUT_restore();
    MOUSE_restore();
    if (KEYinitialized) KEY_restore();
    CallTrace_Note("FONT_destroydefault");
    FONT_destroydefault();
    CallTrace_Note("VexlInit_Shutdown");
    VexlInit_Shutdown();
    // The requests, the file system and the timer thread end with the platform too, so that a
    // later start (the tests start the systems again and again) begins afresh.
    CallTrace_Note("ASYNCFILE_shutdown");
    ASYNCFILE_shutdown();
    // A file system that was already running before SystemInit belongs to someone else and is left
    // alone.
    if (gOwnsFileSystem) FILESYS_shutdown();
    gOwnsFileSystem = false;
    CallTrace_Note("TIMER_restore");
    TIMER_restore();
}

// ---- the keyboard hook ------------------------------------------------------------------------

namespace minimc {

// Returns true when the game may go on, which does not always mean that a hook exists: the option
// and an older system both give true without one. GetSawFocusSwitch then reports no switch at all.
bool InstallKeyboardHook() {
    if (ArgManager::IsSet(ARG_NOWIN2KHOOK)) return true;
    gHookLibrary = LoadLibraryA("Win2kHook.dll");
    if (gHookLibrary) {
        gHookProc = entryPoint<HOOKPROC>(gHookLibrary, "_LowLevelKeyboardProc@12");
        gSetHookHandle = entryPoint<SetHookHandleProc>(gHookLibrary, "SetHookHandle");
        gGetValues = entryPoint<GetValuesProc>(gHookLibrary, "GetValues");
    }
    // The library is useful only with all three procedures. On failure it stays loaded until
    // UnhookKeyboard frees it.
    if (!gHookLibrary || !gHookProc || !gSetHookHandle || !gGetValues) {
        gHookInstallError = GetLastError();
        return false;
    }
    // Low-level hooks exist from Windows 2000 on; older systems run without one.
    if (!gOSIsWin2000 && !gOSIsWinXPOrLater) return true;
    // Thread 0 makes the hook cover the whole desktop, which is needed to see keys such as Alt+Tab
    // that the system handles itself.
    gKeyboardHook = SetWindowsHookExA(WH_KEYBOARD_LL, gHookProc, reinterpret_cast<HINSTANCE>(gHookLibrary), 0);
    gSetHookHandle(gKeyboardHook);
    gHookInstallError = GetLastError();
    return gKeyboardHook != nullptr;
}

// Works from any state: without a hook it returns true, and a second call finds only null
// pointers.
bool UnhookKeyboard() {
    bool removed = true;
    if (gKeyboardHook) {
        // The hook must be removed before the library is freed, because the system would otherwise
        // still call a procedure that is no longer in memory.
        removed = UnhookWindowsHookEx(gKeyboardHook) != FALSE;
        gHookRemoveError = GetLastError();
    }
    gKeyboardHook = nullptr;
    if (gHookLibrary) FreeLibrary(gHookLibrary);
    gHookLibrary = nullptr;
    gHookProc = nullptr;
    gSetHookHandle = nullptr;
    gGetValues = nullptr;
    return removed;
}

unsigned long KeyboardHookInstallError() { return gHookInstallError; }
unsigned long KeyboardHookRemoveError() { return gHookRemoveError; }

}  // namespace minimc

// ---- focus switches ---------------------------------------------------------------------------

bool GetSawFocusSwitch() {
    // Both are needed: on an older system the procedures are loaded but no hook feeds them.
    if (!gGetValues || !gKeyboardHook) return false;
    DWORD intercepted = 0, unused = 0, virtualKey = 0, message = 0;
    gGetValues(&intercepted, &unused, &virtualKey, &message);
    if (intercepted) {
        // With Alt held, a key press arrives as a system key message. Tab then means a switch; any
        // other key is ignored.
        if (message == WM_SYSKEYDOWN) {
            if (virtualKey != VK_TAB) return false;
            DEBUGPRINTF("<><> GetSawFocusSwitch()  Alt-tab --- focus loss coming!\n");
            return true;
        }
        if (message == WM_KEYDOWN && virtualKey == VK_ESCAPE) {
            DEBUGPRINTF("<><> GetSawFocusSwitch()  cntrl-ESC --- focus loss coming!\n");
            return true;
        }
        // Either Windows key counts, whatever the message, because system key presses have already
        // been dealt with above.
        if (virtualKey == VK_LWIN || virtualKey == VK_RWIN) {
            DEBUGPRINTF("<><> GetSawFocusSwitch()  app key pressed --- focus loss coming!\n");
            return true;
        }
        return false;
    }
    // Reached only when the hook intercepted nothing. The loop stops at the first message that
    // reports a loss and leaves the rest in the queue; a message that reports a gain wakes the
    // cabinet input and the loop goes on.
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessageA(&msg);
        if (msg.message == WM_ACTIVATE) {
            if (!active(msg.wParam)) {
                QXMInputRawSleep(&gCabinetInputState);
                return true;
            }
            QXMInputRawWake();
        } else if (msg.message == WM_ACTIVATEAPP) {
            if (!msg.wParam) {
                QXMInputRawSleep(&gCabinetInputState);
                return true;
            }
            QXMInputRawWake();
        }
    }
    return false;
}

namespace {
// What the display shows now, not what the settings ask for: a forced window never waits.
bool presentingFullScreen() {
    // Before the display exists nothing is shown full screen, so the callers return early.
    if (!gVexlDisp) return false;
    uint32_t mode = gVexlDisp->GetWindowMode();
    return mode == 0 || mode == 2;
}
}  // namespace

// Returns true if the focus was lost, and by then it is back or the window is gone. The call
// blocks in between. A window that is not full screen gives false at once.
bool WaitForFocusSwitch() {
    if (!presentingFullScreen()) return false;
    if (gWaitingForFocus) return true;
    if (!GetSawFocusSwitch()) return false;
    // Handles the messages that GetSawFocusSwitch left behind when it returned early.
    dispatchWaiting();
    gWaitingForFocus = 1;
    DEBUGPRINTF("WaitForFocusSwitch() !\n");
    VexlInit_OnFocusLost();
    for (bool done = false; !done;) {
        VexlInit_OnFocusLost();
        MSG msg;
        if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // Nothing to do until the window hears from the system; let the clock move.
            Sleep(1);
            continue;
        }
        DispatchMessageA(&msg);
        switch (msg.message) {
            // A window that is gone will never be activated again, so the wait has to end here.
            case WM_DESTROY:
            case WM_QUIT:
                done = true;
                break;
            case WM_ACTIVATE:
                if (active(msg.wParam))
                    QXMInputRawWake();
                else
                    QXMInputRawSleep(&gCabinetInputState);
                // Any activation state except 0 ends the wait, whether the window was activated by
                // a click or in another way.
                done = (msg.wParam & 0xFFFF) != 0;
                break;
            case WM_ACTIVATEAPP:
                if (msg.wParam) {
                    QXMInputRawWake();
                    done = true;
                } else {
                    QXMInputRawSleep(&gCabinetInputState);
                }
                break;
            default:
                break;
        }
    }
    DEBUGPRINTF("WaitForFocusSwitch() Done !\n");
    return true;
}

void EndFrameAfterFocusSwitch() {
    if (!presentingFullScreen()) return;
    if (GetSawFocusSwitch()) DEBUGPRINTF("-----EndFrameAfterFocusSwitch() \n");
    // From here on, the next loss of focus is waited for again.
    gWaitingForFocus = 0;
}

void PlatformSystem_ResetFocus() { gWaitingForFocus = 0; }

// ---- arrow keys -------------------------------------------------------------------------------

unsigned PlatformInput_GetArrowKeys() {
    // The bits add up, so Up together with Left gives 1 + 4 = 5.
    unsigned bits = 0;
    if (DebugKeys::IsKeyDown(DIK_UP)) bits |= 1;
    if (DebugKeys::IsKeyDown(DIK_DOWN)) bits |= 2;
    if (DebugKeys::IsKeyDown(DIK_LEFT)) bits |= 4;
    if (DebugKeys::IsKeyDown(DIK_RIGHT)) bits |= 8;
    return bits;
}

unsigned Platform_GetDebugButtons() {
    const struct {
        int key;
        unsigned bit;
    } kButtons[] = {{DIK_MINUS, 0x01}, {DIK_EQUALS, 0x02}, {DIK_LBRACKET, 0x10}, {DIK_RBRACKET, 0x40}};
    // Minus and the right bracket together give 0x01 + 0x40 = 0x41.
    unsigned bits = 0;
    for (const auto& b : kButtons)
        if (DebugKeys::IsKeyDown(b.key)) bits |= b.bit;
    return bits;
}

// Returns a shared buffer that the next call overwrites, so it has to be read before then. Of two
// opposite keys the one tested later wins: Down over Up, Right over Left.
const uint8_t* PlatformInput_GetArrowPad() {
    for (uint8_t& b : gArrowPad) b = 0x80;
    if (!DebugKeys::IsKeyDown(DIK_LALT) && !DebugKeys::IsKeyDown(DIK_RALT)) {
        if (DebugKeys::IsKeyDown(DIK_UP)) gArrowPad[3] = 0;
        if (DebugKeys::IsKeyDown(DIK_DOWN)) gArrowPad[3] = 255;
        if (DebugKeys::IsKeyDown(DIK_LEFT)) gArrowPad[2] = 0;
        if (DebugKeys::IsKeyDown(DIK_RIGHT)) gArrowPad[2] = 255;
    } else {
        // With Alt held, the arrows move the first pair and leave the second at 0x80. The vertical
        // direction is the reverse of the one above: Up gives 255 here and 0 there. Alt with Up
        // and Right gives 255, 255, 0x80, 0x80.
        if (DebugKeys::IsKeyDown(DIK_UP)) gArrowPad[1] = 255;
        if (DebugKeys::IsKeyDown(DIK_DOWN)) gArrowPad[1] = 0;
        if (DebugKeys::IsKeyDown(DIK_LEFT)) gArrowPad[0] = 0;
        if (DebugKeys::IsKeyDown(DIK_RIGHT)) gArrowPad[0] = 255;
    }
    return gArrowPad;
}
