// The graphics library's debug prints go to a handler the program installs.
#pragma once

#include <cstdarg>

namespace Vexl {

typedef void (*PrintHandler)(const char* format, va_list args);

// The library's own code lands later; until then the handler is kept here.
inline PrintHandler& CurrentPrintHandler() {
    static PrintHandler handler = nullptr;
    return handler;
}

inline void SetPrintHandler(PrintHandler handler) { CurrentPrintHandler() = handler; }

}  // namespace Vexl
