// The game's asserts and its two debug-line channels. An assert records where it stands, breaks
// into an attached debugger and asks the user (Abort/Retry/Ignore); debug lines go to the debug
// log (standard output, reopened on "c:\stdout.txt" by the program entry) and, under a
// debugger, to the debugger too.
#pragma once

#include <cstdarg>

// Exit code of a run ended by an assert's Abort or by a fatal exception. The launcher learns
// race results from its records, not from the exit code, so a crash need not pass as success.
enum { kExitAbnormal = 3 };

// Where the last assert stands; stored by SSASSERT just before it reports.
extern const char* gAssertFile;
extern const char* gAssertExpression;
extern int gAssertLine;
// Where the last debug line comes from; stored by DEBUGPRINTF.
extern const char* gPrintFile;
extern unsigned gPrintLine;

void SetDebuggerAttached(bool attached);
bool GetDebuggerAttached();

// A breakpoint when a debugger is attached, so it stops before the box.
void AssertBreak();
// Formats the message (at most 1023 characters) and reports it with the stored assert trace.
int SSAssertf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// The report: a print on the alert channel, then the box. Returns 0 when the caller is to go on.
int SSAssert(const char* file, int line, const char* expression, const char* info);

// "Printf_Capture(<file>,<line>) " and the message, one write to the debug log. The file is cut
// to the part after its last backslash. Returns the length of the line.
int Printf_Capture(const char* format, va_list args);
int DebugPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// As DebugPrintf, only with the option "aiprint"; else 0 and nothing written. The line is filed
// under the given source file and line (AIPrintf passes the caller's own).
int AIPrintfAt(const char* file, unsigned line, const char* format, ...) __attribute__((format(printf, 3, 4)));
// "printf_Link() " and the message, always ending in a line feed, every '%' shown as '.'.
int printf_Link(const char* format, ...) __attribute__((format(printf, 1, 2)));

namespace minimc {
// The platform library's error-report hook: a report becomes an assert box.
void SysPrintHook(const char* format, const char* text);
// The graphics library's print handler: its lines go to the debug log.
void VexlPrintHandler(const char* format, va_list args);
// Print device 1 ("console"): the text is dropped; the debug log already has it.
void TarnPrintCaptureFunc(int channel, const char* text);
}  // namespace minimc

// The source file as the traces record it: its name without folders.
#ifdef __FILE_NAME__
#define SSASSERT_FILE __FILE_NAME__
#else
#define SSASSERT_FILE __FILE__
#endif

// SSASSERT(condition, format, arguments...): the code after it must survive a false condition,
// since Ignore (and Retry without a debugger) go on.
#define SSASSERT(cond, ...) SSASSERT_EXPR(cond, #cond, __VA_ARGS__)

// SSASSERT_EXPR(condition, expression, format, arguments...): as SSASSERT, reporting the given
// expression text, for a check made on behalf of a caller that names its own condition.
#define SSASSERT_EXPR(cond, expression, ...) \
    do {                                     \
        if (!(cond)) {                       \
            gAssertFile = SSASSERT_FILE;     \
            gAssertLine = __LINE__;          \
            gAssertExpression = (expression); \
            AssertBreak();                   \
            SSAssertf(__VA_ARGS__);          \
        }                                    \
    } while (0)

#define DEBUGPRINTF(...) (gPrintFile = SSASSERT_FILE, gPrintLine = __LINE__, DebugPrintf(__VA_ARGS__))
#define AIPrintf(...) AIPrintfAt(SSASSERT_FILE, __LINE__, __VA_ARGS__)
