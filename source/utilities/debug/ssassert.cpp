/*
 * Turns failed checks into a report box and debug prints into lines on standard output. A failed
 * check stores its place in the gAssert globals first; SSAssertf formats the message and passes
 * both to SSAssert, which prints, asks, and then exits, breaks or returns. Debug lines likewise
 * take their place from gPrintFile and gPrintLine, which must be set before Printf_Capture runs.
 * The debugger flag decides on breakpoints, box buttons and the extra debugger output.
 */
#include "source/utilities/debug/ssassert.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cmn/tarn/assert.h"
#include "cmn/tarn/print.h"
#include "port/win/crt.h"
#include "port/win/win.h"
#include "source/utilities/system_init/argmanager.h"

const char* gAssertFile = "";
const char* gAssertExpression = "";
int gAssertLine = 0;
const char* gPrintFile = "";
unsigned gPrintLine = 0;

namespace {
bool gDebuggerAttached = false;

// Line number given to graphics-library prints, which carry no place of their own.
constexpr unsigned kVexlPrintLine = 0;

// Flushes after each line, so that the log is complete up to the last print if the program dies
// right after it.
void toDebugLog(const char* line) {
    if (gDebuggerAttached) PRINT_todevice(2, PRINT_ALERT, line);
    std::fputs(line, stdout);
    std::fflush(stdout);
}
}  // namespace

void SetDebuggerAttached(bool attached) { gDebuggerAttached = attached; }
bool GetDebuggerAttached() { return gDebuggerAttached; }

void AssertBreak() {
    if (gDebuggerAttached) DebugBreak();
}

// Takes the place from the gAssert globals, so a direct call without the macro reports whichever
// assert stored them last.
int SSAssertf(const char* format, ...) {
    char message[1024];
    va_list a;
    va_start(a, format);
    Crt_FormatTruncV(message, sizeof(message), format ? format : "", a);
    va_end(a);
    return SSAssert(gAssertFile, gAssertLine, gAssertExpression, message);
}

int SSAssert(const char* file, int line, const char* expression, const char* info) {
    file = file ? file : "";
    expression = expression ? expression : "";
    info = info ? info : "";
    ASSERT_printf("Assertion Failed: %s(%d) : %s : %s\n", file, line, expression, info);
    char text[512];
    // The box text holds at most 511 characters; a longer report is cut at its end.
    Crt_FormatTrunc(text, sizeof(text), "Assert:\t%s\nFile:\t%s\nLine:\t%d\nInfo:\t%s\n%s", expression, file, line,
                    info, gDebuggerAttached ? "Abort?" : "(Press Retry to debug the application)");
    // The same two decisions under other names: Yes stands for Abort and No for Retry. Only the
    // form without a debugger offers Ignore.
    UINT buttons = gDebuggerAttached ? MB_YESNO : MB_ABORTRETRYIGNORE;
    int answer = MessageBoxA(nullptr, text, "SSAssert - Assertion Failed",
                             buttons | MB_ICONERROR | MB_TASKMODAL | MB_SETFOREGROUND);
    switch (answer) {
        case IDABORT:
        case IDYES:
            std::exit(kExitAbnormal);
        case IDRETRY:
        case IDNO:
            // Without a debugger there is nothing to break into; going on is what Retry does.
            DebugBreak();
            break;
        default:
            break;
    }
    return 0;
}

int Printf_Capture(const char* format, va_list args) {
    const char* file = gPrintFile ? gPrintFile : "";
    const char* slash = std::strrchr(file, '\\');
    if (slash) file = slash + 1;
    char line[1024];
    int n = Crt_FormatTrunc(line, sizeof(line), "Printf_Capture(%s,%u) ", file, gPrintLine);
    // n counts the characters stored, not those wanted: an overlong message ends at 1023, leaving
    // one byte for the terminator. The second call therefore appends exactly behind the prefix.
    n += Crt_FormatTruncV(line + n, sizeof(line) - size_t(n), format ? format : "", args);
    toDebugLog(line);
    return n;
}

int DebugPrintf(const char* format, ...) {
    va_list a;
    va_start(a, format);
    int n = Printf_Capture(format, a);
    va_end(a);
    return n;
}

// Sets the shared place only when the option is on, so a suppressed print leaves the last debug
// line's place untouched.
int AIPrintfAt(const char* file, unsigned line, const char* format, ...) {
    if (!ArgManager::IsSet(ARG_AIPRINT)) return 0;
    gPrintFile = file;
    gPrintLine = line;
    va_list a;
    va_start(a, format);
    int n = Printf_Capture(format, a);
    va_end(a);
    return n;
}

int printf_Link(const char* format, ...) {
    char line[2048];
    int n = Crt_FormatTrunc(line, sizeof(line), "printf_Link() ");
    va_list a;
    va_start(a, format);
    n += Crt_FormatTruncV(line + n, sizeof(line) - size_t(n), format ? format : "", a);
    va_end(a);
    if (n == 0 || line[n - 1] != '\n') {
        // Makes room for the line feed and the terminator in a full buffer: n = 2047 drops to
        // 2046, the line feed goes to index 2046 and the zero to 2047, losing the last character
        // of the message.
        if (n > int(sizeof(line)) - 2) n = int(sizeof(line)) - 2;
        line[n++] = '\n';
        line[n] = 0;
    }
    for (char* p = line; *p; ++p)
        if (*p == '%') *p = '.';
    // Holds after the steps above: the prefix alone is longer than one character, and a missing
    // line feed has just been added.
    SSASSERT(std::strlen(line) > 1 && line[std::strlen(line) - 1] == '\n', "printf_Link line without line feed");
    toDebugLog(line);
    return n;
}

namespace minimc {

void SysPrintHook(const char*, const char* text) {
    // The platform library always hands over ("%s", text).
    char report[512];
    Crt_FormatTrunc(report, sizeof(report), "%s", text ? text : "");
    // The report is the message, never a format of its own.
    SSAssertf("%s", report);
}

void VexlPrintHandler(const char* format, va_list args) {
    gPrintFile = "minimc::VexlPrintHandler";
    // The name set above has no backslash, so Printf_Capture shows it whole, as if it were a file.
    gPrintLine = kVexlPrintLine;
    Printf_Capture(format, args);
}

void TarnPrintCaptureFunc(int, const char*) {}

}  // namespace minimc
