// Primitive render states. So far: the state cache reset and the run-time allocation hooks.
#pragma once

#include <cstdint>

namespace Vexl {

class DynamicLoader;

class GeoPrimState {
public:
    // Forgets the state last sent, so the next use sends everything.
    static void ResetCache();

    static void* RuntimeAlloc(const char* text, DynamicLoader* loader, uint32_t* extra, bool* owned);
    static void RuntimeFree(void* object, uint32_t extra);
};

}  // namespace Vexl
