// The table of the library's vertex and index buffers. So far: start and shutdown.
#pragma once

#include <cstdint>

namespace Vexl {

class BufferManager {
public:
    // Once: sizes the tables; later calls do nothing.
    static void Init(uint32_t vertexBufferSlots, uint32_t indexBufferSlots);
    // Releases every buffer and frees the tables; a second call does nothing.
    static void Shutdown();
    // Around a device reset: the Direct3D objects of the registered buffers go, then come back.
    static void ReleaseBuffers();
    static void RestoreBuffers();
    static uint32_t GetVertexBufferSlots();
    static uint32_t GetIndexBufferSlots();
};

}  // namespace Vexl
