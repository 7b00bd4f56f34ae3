#include "vexl/print.h"

#include <cstdio>

namespace Vexl {

namespace {
PrintHandler gPrintHandler = nullptr;
int gPrintLevel = 0;
}  // namespace

void SetPrintHandler(PrintHandler handler) { gPrintHandler = handler; }
PrintHandler GetPrintHandler() { return gPrintHandler; }
void SetPrintLevel(int level) { gPrintLevel = level; }
int GetPrintLevel() { return gPrintLevel; }

int Printf(int level, const char* format, ...) {
    if (!format || (level != 0 && level > gPrintLevel)) return 0;
    va_list a;
    va_start(a, format);
    va_list sized;
    va_copy(sized, a);
    int length = std::vsnprintf(nullptr, 0, format, sized);
    va_end(sized);
    if (gPrintHandler)
        gPrintHandler(format, a);
    else
        std::vprintf(format, a);
    va_end(a);
    return length;
}

}  // namespace Vexl
