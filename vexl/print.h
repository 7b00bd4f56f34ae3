// The graphics library's print channel. Lines go to a handler the program installs (the debug
// log); without one they go to standard output. Levelled prints above the print level are
// dropped.
#pragma once

#include <cstdarg>

namespace Vexl {

typedef void (*PrintHandler)(const char* format, va_list args);

void SetPrintHandler(PrintHandler handler);
PrintHandler GetPrintHandler();

// 10 at start.
void SetPrintLevel(int level);
int GetPrintLevel();

// The length of the formatted text.
int VPrintf(const char* format, va_list args);
int Printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// 0 and nothing printed when the level is above the print level; else as Printf.
int LevelPrintf(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace Vexl
