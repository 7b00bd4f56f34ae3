// The graphics library's levelled print. Lines go to a handler the program installs (the debug
// log); without one they go to standard output.
#pragma once

#include <cstdarg>

namespace Vexl {

typedef void (*PrintHandler)(const char* format, va_list args);

void SetPrintHandler(PrintHandler handler);
PrintHandler GetPrintHandler();

// Lines above this level are dropped; level 0 always prints. 0 at start.
void SetPrintLevel(int level);
int GetPrintLevel();

// Returns 0 when the level suppresses the line, else the length of the formatted text.
int Printf(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

}  // namespace Vexl
