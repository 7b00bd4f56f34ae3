#include "vexl/geoprimstate.h"

#include "vexl/calltrace.h"

namespace Vexl {

void GeoPrimState::ResetCache() { CallTrace::Note("GeoPrimState::ResetCache"); }

void* GeoPrimState::RuntimeAlloc(const char*, DynamicLoader*, uint32_t* extra, bool* owned) {
    if (extra) *extra = 0;
    if (owned) *owned = false;
    return nullptr;
}
void GeoPrimState::RuntimeFree(void*, uint32_t) {}

}  // namespace Vexl
