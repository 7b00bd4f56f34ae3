#include "vexl/buffermanager.h"

#include <new>

#include "vexl/calltrace.h"
#include "vexl/device.h"
#include "vexl/rendercontext.h"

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

VertexBuffer* VertexBuffer::Create(uint32_t size, uint32_t vertexSize, uint32_t usage, uint32_t fvf, uint32_t,
                                   uint32_t) {
    if (!gD3DDevice) return nullptr;
    IDirect3DVertexBuffer8* buffer = nullptr;
    if (FAILED(gD3DDevice->CreateVertexBuffer(size, usage, fvf, D3DPOOL_DEFAULT, &buffer)) || !buffer) return nullptr;
    void* block = Alloc(sizeof(VertexBuffer), "Vexl::VertexBuffer new");
    if (!block) {
        buffer->Release();
        return nullptr;
    }
    return new (block) VertexBuffer{buffer, size, vertexSize, usage, fvf};
}

void VertexBuffer::Release(VertexBuffer** buffer, uint32_t) {
    if (!buffer || !*buffer) return;
    if ((*buffer)->mpBuffer) (*buffer)->mpBuffer->Release();
    Free(*buffer, sizeof(VertexBuffer));
    *buffer = nullptr;
}

uint32_t BufferManager::GetVertexBufferSlots() { return gVertexSlots; }
uint32_t BufferManager::GetIndexBufferSlots() { return gIndexSlots; }

}  // namespace Vexl
