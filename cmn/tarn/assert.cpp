/*
 * Prints a failed check through ASSERT_printf, then asks in a system-modal box whether to end the
 * process, break into the debugger (true, for Retry alone) or carry on.
 */
#include "cmn/tarn/assert.h"

#include <unistd.h>

#include <cstdio>

#include "cmn/tarn/print.h"
#include "cmn/tarn/sys.h"
#include "port/win/crt.h"
#include "port/win/win.h"

namespace {
thread_local int gDepth;  // an assert raised while reporting one is not reported again
}

// Overlong texts are cut at 512 bytes; asserting here would re-enter the assert path.
void ASSERT_printf(const char* format, ...) {
    char str[512];
    va_list a;
    va_start(a, format);
    Crt_FormatTruncV(str, sizeof(str), format, a);
    va_end(a);
    // Passed through %s so that a percent sign in an expression such as n % 2 is not formatted
    // again.
    PRINT_printf(2, "%s", str);
}

bool ASSERT_fail(const char* file, int line, const char* expression) {
    if (!file) file = "";
    if (!expression) expression = "";
    if (gDepth > 0) return false;
    ++gDepth;
    ASSERT_printf("%s(%d) : Assertion Failed: %s\n", file, line, expression);
    char text[512];
    Crt_FormatTrunc(text, sizeof(text),
                    "Assertion Failed!\n\nFile:\t%s\nLine:\t%d\n\n\n%s is FALSE\n\n\n(Press Retry to debug the application)",
                    file, line, expression);
    int answer = MessageBoxA(getmainwindow(), text, "TARN Library",
                             MB_ABORTRETRYIGNORE | MB_ICONERROR | MB_SYSTEMMODAL | MB_SETFOREGROUND);
    --gDepth;
    if (answer == IDABORT) {
        // _exit does not flush stdio, so buffered output is written out first.
        std::fflush(nullptr);
        _exit(0);
    }
    return answer == IDRETRY;
}
