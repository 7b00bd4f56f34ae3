// The table of the library's vertex and index buffers. So far: start and shutdown, and vertex
// buffers made and released one by one.
#pragma once

#include <cstddef>
#include <cstdint>

#include "port/d3d8/d3d8.h"

namespace Vexl {

// A Direct3D vertex buffer with the shape it was made with.
class VertexBuffer {
public:
    // (bytes, vertex size, Direct3D usage, flexible vertex format, two further flags): the new
    // buffer, or null when the device refuses it.
    static VertexBuffer* Create(uint32_t size, uint32_t vertexSize, uint32_t usage, uint32_t fvf, uint32_t flagA,
                                uint32_t flagB);
    // Releases the buffer and clears the pointer.
    static void Release(VertexBuffer** buffer, uint32_t flags);

    IDirect3DVertexBuffer8* mpBuffer;
    uint32_t mSize;
    uint32_t mStride;
    uint32_t mUsage;
    uint32_t mFVF;
};

// A Direct3D index buffer of 16-bit indices.
class IndexBuffer {
public:
    IDirect3DIndexBuffer8* mpBuffer;
    uint32_t mSize;
};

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
