// The platform library's own assert report: an Abort/Retry/Ignore box titled "TARN Library".
#pragma once

void ASSERT_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Abort ends the process (exit code 0, no exit callbacks); Retry returns true, Ignore false.
bool ASSERT_fail(const char* file, int line, const char* expression);

// A platform check: when the condition fails and the box says Retry, break into the debugger;
// either way execution goes on after the check, so the code after it must survive.
// A source file may define TARN_ASSERT_FILE (such as "cmn\\printstr") before including this.
#ifndef TARN_ASSERT_FILE
#define TARN_ASSERT_FILE __FILE__
#endif
#define TARN_ASSERT(cond)                                                               \
    do {                                                                                \
        if (!(cond) && ASSERT_fail(TARN_ASSERT_FILE, __LINE__, #cond)) SYS_debugbreak(); \
    } while (0)
