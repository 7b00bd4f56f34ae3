/*
 * Takes the process from its command line to its exit code. WinMain prepares language, arguments,
 * log and print hooks, then runs the main function under an exception guard; minimc::main takes
 * the instance mutex, builds the heap and the systems, plays the game and tears it down. A crash
 * goes through ExceptionFilter, which fills a shared report that WinMain shows and
 * writeClosingLine stores. Start-up failures are passed as a numeric code to ShowInitError. The
 * cursor functions at the end bring the system's show counter to a fixed value.
 */
#include "source/utilities/system_init/pc/winmain.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "cmn/tarn/print.h"
#include "pc/tarn/desktop.h"
#include "port/cabinet/qxminputraw.h"
#include "port/fs/path.h"
#include "port/win/clock.h"
#include "port/win/crt.h"
#include "port/win/datetime.h"
#include "port/win/module.h"
#include "port/win/mutex.h"
#include "port/win/window.h"
#include "source/game_objects/car/vehiclemanager.h"
#include "source/game_objects/track/trackmanager.h"
#include "source/sim/render/pc/vexlinit.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/input/cabinetinput.h"
#include "source/utilities/input/inputmediator.h"
#include "source/utilities/led/auditrecord.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/gameloop.h"
#include "source/utilities/system_init/pc/errormessages.h"
#include "source/utilities/system_init/platformsystem.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/utilities/text/textsys.h"
#include "vexl/print.h"

HINSTANCE gAppInstance = nullptr;
bool gOSIsWin2000 = false;
bool gOSIsWinXPOrLater = false;
double gProcessorSpeed = 0.0;

namespace {

// Counts the program name and the first argument slot too. The array gets one element more, which
// stays null as the end mark.
constexpr int kMaxArguments = 100;
constexpr int kVersionNumber = 240;
const char kMutexName[] = "tz2.exe_RUNNING_MUTEX";

char gProgramName[260];
HANDLE gInstanceMutex = nullptr;
char gExceptionReport[1024];
const char* gExceptionText = nullptr;
SYS_PRINTHOOK gPreviousPrintHook = nullptr;
minimc::MainFunction gMainFunction = minimc::main;

struct ExceptionText {
    DWORD code;
    const char* text;
};

// The breakpoint code is absent because ExceptionFilter deals with it before it searches here. The
// codes must stay distinct: the search does not stop at a match, so a later duplicate would win.
const ExceptionText kExceptionTexts[] = {
    {0xC0000005, "The thread attempted to read from or write to a virtual address for which it does not have the appropriate access. "},
    {0x80000002, " The thread attempted to read or write data that is misaligned on hardware that does not provide alignment."},
    {0x80000004, " A trace trap or other single-instruction mechanism signaled that one instruction has been executed. "},
    {0xC0000025, " The thread attempted to continue execution after a noncontinuable exception occurred. "},
    {0xC000008C, " The thread attempted to access an array element that is out of bounds."},
    {0xC000008D, " One of the operands in a floating-point operation is denormal."},
    {0xC000008E, " The thread attempted to divide a floating-point value by a floating-point divisor of zero. "},
    {0xC000008F, " The result of a floating-point operation cannot be represented exactly as a decimal fraction. "},
    {0xC0000090, " This exception represents any floating-point exception not included in this list. "},
    {0xC0000091, " The exponent of a floating-point operation is greater than the magnitude allowed by the corresponding type. "},
    {0xC0000092, " The stack overflowed or underflowed as the result of a floating-point operation. "},
    {0xC0000093, " The exponent of a floating-point operation is less than the magnitude allowed by the corresponding type. "},
    {0xC0000094, " The thread attempted to divide an integer value by an integer divisor of zero. "},
    {0xC0000095, " The result of an integer operation caused a carry out of the most significant bit of the result. "},
    {0xC0000096, " The thread attempted to execute an instruction whose operation is not allowed in the current machine mode. "},
};

// Declared apart from its body because GCC does not accept the attribute on a definition. It lets
// the compiler check the arguments against the format.
void appendReport(const char* format, ...) __attribute__((format(printf, 1, 2)));
void appendReport(const char* format, ...) {
    // Each call continues at the terminating zero of the last one, so the report must be emptied
    // before a new one begins. With 1023 characters in it there is no room left and the call does
    // nothing.
    size_t used = std::strlen(gExceptionReport);
    if (used + 1 >= sizeof(gExceptionReport)) return;
    va_list a;
    va_start(a, format);
    Crt_FormatTruncV(gExceptionReport + used, sizeof(gExceptionReport) - used, format, a);
    va_end(a);
}

// Win_TryExcept passes its body a single pointer, so the arguments and the result travel together
// in this struct.
struct MainCall {
    int count;
    char** arguments;
    int result;
};

void runMain(void* p) {
    auto* call = static_cast<MainCall*>(p);
    call->result = gMainFunction(call->count, call->arguments);
}

void shutdownBody(void*) { SystemManager_Shutdown(); }
// Whatever the shutdown raises after a failed start is dropped.
LONG dropException(EXCEPTION_POINTERS*) { return EXCEPTION_EXECUTE_HANDLER; }

void writeClosingLine() {
    FILE* f = Fs_fopen("command.txt", "a+");
    if (!f) return;
    // _strdate and _strtime each write eight characters and a zero, as in "12/31/99", which is
    // exactly nine bytes.
    char date[9], time[9];
    std::fprintf(f, "%s\t%s\t\n", _strdate(date), _strtime(time));
    // The report is empty unless ExceptionFilter has built one, so a normal run leaves just the
    // date line.
    if (gExceptionReport[0]) std::fprintf(f, "ERROR: %s\n", gExceptionReport);
    std::fclose(f);
}

}  // namespace

int WinMain(HINSTANCE instance, HINSTANCE, char* commandLine, int) {
    gAppInstance = instance;
    // Comes first because the box for missing Direct3D below already needs a language.
    TextSys_SetLanguage(TextSys_LanguageFromLocale());
    ShowCursor(TRUE);
    minimc::CheckOSVersion();
    if (!minimc::HasDirect3D8()) {
        MessageBoxW(nullptr, ErrorMessage_Get(kErrDX81Required), ErrorMessage_Get(kErrKRVTZ2Error),
                    MB_ICONEXCLAMATION | MB_OK);
        return 1;
    }

    const char* line = commandLine ? commandLine : "";
    size_t length = std::strlen(line);
    // SplitCommandLine writes zeros into the text and the arguments point into it. The copy
    // therefore spares the caller's string and has to live until the main function has returned.
    char* copy = new char[length + 1];
    std::memcpy(copy, line, length + 1);
    int count = 0;
    char** arguments = nullptr;
    minimc::SplitCommandLine(copy, &count, &arguments);

    minimc::OpenStdoutLog(false);
    gPreviousPrintHook = SYS_printhook;
    SYS_printhook = minimc::SysPrintHook;
    // ExceptionFilter reads this flag, so it is set before the guarded call.
    SetDebuggerAttached(minimc::IsDebuggerAttached());
    Vexl::SetPrintHandler(minimc::VexlPrintHandler);
    PRINT_init();
    PRINT_setdevice(1, "console", minimc::TarnPrintCaptureFunc);
    SYS_screensaver(0);

    MainCall call{count, arguments, 0};
    bool crashed = !Win_TryExcept(runMain, &call, minimc::ExceptionFilter);
    if (crashed) {
        // A crash before the graphics start or after their end has nothing to suspend.
        unsigned state = VexlInit_GetDrawState();
        if (state != 0 && state != VEXLDRAW_SHUTDOWN) VexlInit_OnFocusLost();
        minimc::UnhookKeyboard();
        MessageBoxA(nullptr, gExceptionReport, "Korvane Zelmora 2 (exception error)", MB_OK);
    }

    SYS_restorescreensaver();
    Game_EndAuditRecord();
    writeClosingLine();
    delete[] copy;
    // Frees just the array; its entries point into the copy or at gProgramName.
    delete[] arguments;
    std::fflush(stdout);
    std::fclose(stdout);
    // Tested before the result, which is still 0 after a crash and would read as success.
    // Otherwise 1 stays 1 and any other result becomes 0.
    if (crashed) return kExitAbnormal;
    return call.result == 1 ? 1 : 0;
}

namespace minimc {

// The game cannot run without its car and track tables: a missing or empty one stops the
// start-up, and the box names it.
static void CheckGameTables() {
    // An error from an earlier stage is kept, as an empty table may merely be its consequence.
    if (GetInitError()) return;
    VehicleManager* vehicles = vehicleManager();
    if (vehicles && vehicles->GetVehicleIdTable()->GetCount() == 0)
        SetInitErrorMissingFile(VehicleId::TablePath().c_str());
    TrackManager* tracks = trackManager();
    if (tracks && tracks->GetTrackCount() == 0) SetInitErrorMissingFile(TrackManager::TablePath().c_str());
}

int main(int count, char** arguments) {
    ArgManager::Parse(count, arguments);
    // A dedicated run skips the mutex, so it can start beside a running game. The arguments have
    // to be parsed before this question.
    if (!ArgManager::IsSet(ARG_DEDICATED) && !AcquireInstanceMutex()) {
        MessageBoxA(nullptr, "Korvane is already running.", "Korvane Zelmora 2", MB_ICONEXCLAMATION | MB_OK);
        return 1;
    }
    if (!MemClass_InitHeap()) {
        // Without the heap nothing can start: the box for a lack of system resources.
        ShowInitError(3);
        return 1;
    }
    SystemManager_Create();
    CheckGameTables();
    if (int code = GetInitError()) {
        // The systems may be half built at this point, so their shutdown runs under a guard and an
        // exception in it can't keep the box below from appearing.
        Win_TryExcept(shutdownBody, nullptr, dropException);
        ShowInitError(code);
        return 1;
    }
    crt_srand(unsigned(Clock::ReadTsc()));
    uint64_t before = Clock::ReadTsc();
    Sleep(250);
    uint64_t after = Clock::ReadTsc();
    // A quarter of a second of ticks times four gives ticks per second: 500 million in 250 ms make
    // 2.0e9. Sleep may last longer than asked, which raises the figure a little.
    gProcessorSpeed = double(after - before) * 4.0;
    AuditRecord_Init();
    DoGame();
    SystemManager_Shutdown();

    if (gCabinetInputActive) {
        // Clears the first byte of each lamp's record; the update after the loop sends the state
        // out, and must do so before the cleanup.
        for (int i = 0; i < QXM_LAMP_COUNT; ++i) gCabinetInputState.bytes[QXM_LAMP_OFFSET + i * QXM_LAMP_SIZE] = 0;
        QXMInputRawUpdate(&gCabinetInputState);
    }
    QXMInputRawIncButtonFault(gUntestedButtonsMask);
    QXMInputRawCleanup();

    PRINT_init();
    MemClass_DumpAll("memory");
    CInputMediator::Release();
    return 0;
}

LONG ExceptionFilter(EXCEPTION_POINTERS* pointers) {
    // With a debugger present the exception is passed on, so no report is built and the debugger
    // gets to see it.
    if (GetDebuggerAttached()) return EXCEPTION_CONTINUE_SEARCH;
    DWORD code = pointers->ExceptionRecord->ExceptionCode;
    CONTEXT* c = pointers->ContextRecord;
    if (code == EXCEPTION_BREAKPOINT) {
        gExceptionText = " A breakpoint was encountered. ";
        // The breakpoint instruction is one byte long. Without this step the thread would resume
        // on it and stop there again.
        c->Eip += 1;
        return EXCEPTION_CONTINUE_EXECUTION;
    }
    // Static because gExceptionText keeps pointing at it after the filter has returned. Code
    // 0xC00000FD, for one, is not in the table and is printed here as a number.
    static char unknown[64];
    gExceptionText = nullptr;
    for (const ExceptionText& e : kExceptionTexts)
        if (e.code == code) gExceptionText = e.text;
    if (!gExceptionText) {
        Crt_FormatTrunc(unknown, sizeof(unknown), " unknown exception code 0x%X", unsigned(code));
        gExceptionText = unknown;
    }
    gExceptionReport[0] = 0;
    appendReport("\n%s\n", gExceptionText);
    appendReport("\n Version: %d", kVersionNumber);
    appendReport("\n EIP = 0x%08X", unsigned(c->Eip));
    appendReport("\n ESP = 0x%08X  EBP = 0x%08X", unsigned(c->Esp), unsigned(c->Ebp));
    appendReport("\n EAX = 0x%08X", unsigned(c->Eax));
    appendReport("\n EBX = 0x%08X", unsigned(c->Ebx));
    appendReport("\n ECX = 0x%08X", unsigned(c->Ecx));
    appendReport("\n EDX = 0x%08X", unsigned(c->Edx));
    appendReport("\n ESI = 0x%08X  EDI = 0x%08X", unsigned(c->Esi), unsigned(c->Edi));
    return EXCEPTION_EXECUTE_HANDLER;
}

const char* ExceptionReport() { return gExceptionReport; }

// Cuts the text in place at white space. "-a -b" gives the program name, "-a" and "-b", count 3.
// Slot 1 is always the start of the text, so an empty line still counts 2, with an empty string
// there. Quotes have no special meaning.
void SplitCommandLine(char* text, int* count, char*** array) {
    GetModuleFileNameA(gAppInstance, gProgramName, sizeof(gProgramName) - 1);
    // A path that fills the buffer may come back without its zero, so the last byte is set by
    // hand.
    gProgramName[sizeof(gProgramName) - 1] = 0;
    char** slots = new char*[kMaxArguments + 1]();
    slots[0] = gProgramName;
    slots[1] = text;
    int n = 2;
    char* p = text;
    while (*p) {
        if (!std::isspace(static_cast<unsigned char>(*p))) {
            ++p;
            continue;
        }
        *p++ = 0;
        // The blank before this point is already zeroed, so the last argument taken ends properly
        // and the rest of the line is dropped.
        if (n >= kMaxArguments) break;
        while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
        if (*p) slots[n++] = p;
    }
    *count = n;
    *array = slots;
}

void OpenStdoutLog(bool toNullDevice) {
    std::fflush(stdout);
    if (toNullDevice) {
        std::freopen(Fs_MapPath("NUL").c_str(), "w", stdout);
    } else {
        std::string path = Fs_MapPath("c:\\stdout.txt");
        if (std::freopen(path.c_str(), "a", stdout)) {
            // Append mode makes each write land at the end of the file, but does not empty it, so
            // the old log is cut to zero length separately.
            if (ftruncate(fileno(stdout), 0) != 0) { /* an old log then stays; nothing is lost */ }
            std::freopen(path.c_str(), "a", stdout);
        }
    }
    DEBUGPRINTF("\n\n");
    DEBUGPRINTF("Korvane Zelmora 2 - debug log\n");
    DEBUGPRINTF("\n\n");
}

bool IsDebuggerAttached() {
    SetErrorMode(SEM_NOGPFAULTERRORBOX);
    bool attached = IsDebuggerPresent() != FALSE;
    SetErrorMode(0);
    return attached;
}

void CheckOSVersion() {
    OSVERSIONINFOA info{};
    // GetVersionExA fails unless the size is filled in. On failure both flags keep their initial
    // false.
    info.dwOSVersionInfoSize = sizeof(info);
    if (!GetVersionExA(&info)) return;
    // Version 5.0 is Windows 2000; 5.1 and up, including 6.x, counts as XP or later, so the two
    // flags exclude each other.
    gOSIsWin2000 = info.dwMajorVersion == 5 && info.dwMinorVersion == 0;
    gOSIsWinXPOrLater = (info.dwMajorVersion == 5 && info.dwMinorVersion > 0) || info.dwMajorVersion > 5;
}

bool HasDirect3D8() {
    HMODULE module = LoadLibraryA("D3D8.DLL");
    if (!module) return false;
    FreeLibrary(module);
    return true;
}

bool AcquireInstanceMutex() {
    if (gInstanceMutex) return true;
    HANDLE other = OpenMutexA(MUTEX_ALL_ACCESS, FALSE, kMutexName);
    if (other) {
        // Another instance holds it; keeping our handle would make us count as its holder.
        CloseHandle(other);
        return false;
    }
    HANDLE made = CreateMutexA(nullptr, FALSE, kMutexName);
    if (!made) return false;
    // Another instance can create the mutex between the open above and this call. CreateMutexA
    // then still returns a handle, and the last error alone tells the difference, so it is read
    // before any other call.
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(made);
        return false;
    }
    gInstanceMutex = made;
    return true;
}

bool HoldsInstanceMutex() { return gInstanceMutex != nullptr; }

bool IsMouseCursorShown() {
    int count = ShowCursor(FALSE);
    ShowCursor(TRUE);
    // ShowCursor returns the counter after its change, so adding 1 restores the value before the
    // call. From 0 it returns -1, and 0 means shown; from -1 it returns -2, and -1 means hidden.
    return count + 1 >= 0;
}

void ReleaseInstanceMutex() {
    if (gInstanceMutex) CloseHandle(gInstanceMutex);
    gInstanceMutex = nullptr;
}

void ShowInitError(int code) {
    int id;
    switch (code) {
        case 1: id = 0; break;
        case 2: id = kErrNotSetGraphUnknown; break;
        case 3: id = kErrNotEnoughFreeSpace; break;
        case 4: id = kErrNotSetGraphDepthBuff; break;
        case 5: id = kErr300MBRequired; break;
        case 6: id = kErrMissingRegistry; break;
        case 7: id = kErrCouldNotLink; break;
        case 8: id = kErrUnabletoCon; break;
        default: id = kErrCorruptFiles; break;
    }
    // Code 1 has one English text in every language, or the system's text of the device's error.
    const char16_t* text = id ? ErrorMessage_Get(id) : VexlInit_GetInitErrorText();
    // A missing table is named on a line of its own below the damaged-files text.
    std::u16string named;
    const char* file = GetInitErrorFile();
    // Codes without a case of their own end up here too, so the file name is checked as well: with
    // no name, the plain text is shown.
    if (id == kErrCorruptFiles && file[0]) {
        named = text;
        named += u"\n";
        // The cast to uint8_t prevents sign extension where char is signed: byte 0xE9 becomes
        // 0x00E9 and not 0xFFE9.
        for (const char* c = file; *c; ++c) named += char16_t(uint8_t(*c));
        text = named.c_str();
    }
    MessageBoxW(nullptr, text, ErrorMessage_Get(kErrKRVTZ2Error), MB_ICONEXCLAMATION | MB_OK);
}

// Null puts the regular main back. WinMain reads the pointer when it starts the guarded call, so a
// replacement has to be set before that.
void SetMainFunction(MainFunction function) { gMainFunction = function ? function : minimc::main; }

}  // namespace minimc

// ---- the mouse cursor -----------------------------------------------------------------------

namespace {
bool gCursorWanted;  // the visibility asked for last
}

namespace minimc {

// Ends with the counter at exactly 0, so that a single hide elsewhere takes effect. From 3 the
// first call gives 4 and the second loop counts down; from -3 the first loop counts up.
int forceCursorShown() {
    if (ArgManager::IsSet(ARG_NOGRAPHICS)) return 0;
    int count = ShowCursor(TRUE);
    while (count < 0) count = ShowCursor(TRUE);
    while (count > 0) count = ShowCursor(FALSE);
    return count;
}

// The mirror case ends at exactly -1, the highest hidden value, so one show brings the cursor
// back. From 2 it goes 1, 0, -1.
int forceCursorHidden() {
    if (ArgManager::IsSet(ARG_NOGRAPHICS)) return 0;
    int count = ShowCursor(FALSE);
    while (count > -1) count = ShowCursor(FALSE);
    while (count < -1) count = ShowCursor(TRUE);
    return count;
}

void showMouseCursor(bool show) {
    if (ArgManager::IsSet(ARG_NOGRAPHICS)) return;
    gCursorWanted = show;
    if (show)
        forceCursorShown();
    else
        forceCursorHidden();
}

void reapplyMouseCursor() {
    if (ArgManager::IsSet(ARG_NOGRAPHICS)) return;
    // Forces the counter again in case other code has moved it. Before the first showMouseCursor
    // call the stored wish is false, so this hides the cursor.
    showMouseCursor(gCursorWanted);
}

}  // namespace minimc
