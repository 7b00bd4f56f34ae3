#include "vexl/buffermanager.h"

#include "vexl/calltrace.h"

namespace Vexl {

namespace {
bool gInitialised = false;
uint32_t gVertexSlots = 0, gIndexSlots = 0;
}  // namespace

void BufferManager::Init(uint32_t vertexBufferSlots, uint32_t indexBufferSlots) {
    if (gInitialised) return;
    gInitialised = true;
    gVertexSlots = vertexBufferSlots;
    gIndexSlots = indexBufferSlots;
}

void BufferManager::Shutdown() {
    CallTrace::Note("BufferManager::Shutdown");
    gInitialised = false;
    gVertexSlots = gIndexSlots = 0;
}

// No buffer registers yet; the notes let the reset order be checked.
void BufferManager::ReleaseBuffers() { CallTrace::Note("BufferManager::ReleaseBuffers"); }
void BufferManager::RestoreBuffers() { CallTrace::Note("BufferManager::RestoreBuffers"); }

uint32_t BufferManager::GetVertexBufferSlots() { return gVertexSlots; }
uint32_t BufferManager::GetIndexBufferSlots() { return gIndexSlots; }

}  // namespace Vexl
