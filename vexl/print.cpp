/*
 * Formats messages for one replaceable handler or standard output, with both variadic functions
 * ending in VPrintf.
 */
#include "vexl/print.h"

#include <cstdio>

namespace Vexl {

namespace {
PrintHandler gPrintHandler = nullptr;
int gPrintLevel = 10;
}  // namespace

void SetPrintHandler(PrintHandler handler) { gPrintHandler = handler; }
PrintHandler GetPrintHandler() { return gPrintHandler; }
void SetPrintLevel(int level) { gPrintLevel = level; }
int GetPrintLevel() { return gPrintLevel; }

int VPrintf(const char* format, va_list args) {
    if (!format) return 0;
    // Measuring uses up a va_list, so it works on a copy and leaves args fresh for the real print.
    // The handler returns nothing, which is why the length is measured here.
    va_list sized;
    va_copy(sized, args);
    const int length = std::vsnprintf(nullptr, 0, format, sized);
    va_end(sized);
    if (!gPrintHandler) return std::vprintf(format, args);
    gPrintHandler(format, args);
    return length;
}

int Printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int length = VPrintf(format, args);
    va_end(args);
    return length;
}

int LevelPrintf(int level, const char* format, ...) {
    if (level > gPrintLevel) return 0;
    va_list args;
    va_start(args, format);
    const int length = VPrintf(format, args);
    va_end(args);
    return length;
}

}  // namespace Vexl
