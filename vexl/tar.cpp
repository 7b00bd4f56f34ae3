#include "vexl/tar.h"

#include "vexl/calltrace.h"

namespace Vexl {

uint32_t gNumTarsCreated = 0;
uint32_t gNumTarsFreed = 0;
TAR* gBoundTextures[8] = {};

void TAR::ResetStageCache() { CallTrace::Note("TAR::ResetStageCache"); }

// No render-target textures exist yet; the notes let the reset order be checked.
void TARExtension::ReleaseRenderTargets() { CallTrace::Note("TARExtension::ReleaseRenderTargets"); }
void TARExtension::RestoreRenderTargets() { CallTrace::Note("TARExtension::RestoreRenderTargets"); }

void TAR::LoaderConstruct(void*, DynamicLoader*) {}
void TAR::LoaderDestroy(void*) {}

void* TAR::RuntimeAlloc(const char*, DynamicLoader*, uint32_t* extra, bool* owned) {
    if (extra) *extra = 0;
    if (owned) *owned = false;
    return nullptr;
}
void TAR::RuntimeFree(void*, uint32_t) {}

}  // namespace Vexl
