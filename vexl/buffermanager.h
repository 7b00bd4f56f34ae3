// Vertex and index buffers and the table that holds every live one. Buffers live in the
// default pool: around a device reset the manager releases them all and makes them again,
// refilled from the memory each was filled from (its source copy, not owned).
#pragma once

#include <cstddef>
#include <cstdint>

#include "port/d3d8/d3d8.h"

namespace Vexl {

class SkinnedVertexBuffer;

class VertexBuffer {
public:
    // FVF code kept for a fixed-function stream only; software processing when the device
    // lacks the capability the stream needs.
    VertexBuffer(uint32_t length, uint32_t stride, uint32_t usage, bool fixedFunction, uint32_t fvf);
    virtual ~VertexBuffer();
    // Through the library's free hook: the deleting destructor frees what Alloc gave.
    static void operator delete(void* block, size_t size);
    VertexBuffer(const VertexBuffer&) = delete;
    VertexBuffer& operator=(const VertexBuffer&) = delete;
    virtual void Backup();
    virtual void Restore();

    bool Lock(uint32_t offset, uint32_t size, uint8_t** data, uint32_t flags);
    bool Unlock();
    // Replaces the contents with length bytes.
    void InsertData(const void* data, uint32_t length);
    // Whether count vertices fit after the first start vertices.
    bool HasRoom(uint32_t start, uint32_t count) const;
    uint32_t GetBytesUsed() const { return mBytesUsed; }
    uint32_t GetLength() const { return mLength; }
    uint32_t GetStride() const { return mStride; }
    uint32_t GetUsage() const { return mUsage; }
    uint32_t GetFVF() const { return mFVF; }
    const void* GetSourceData() const { return mpSourceData; }

    IDirect3DVertexBuffer8* mpBuffer;
    uint32_t mBytesUsed;
    uint32_t mLength;
    uint32_t mStride;
    const void* mpSourceData;
    uint32_t mUsage;
    uint32_t mFVF;

private:
    friend class BufferManager;
    void Create(const char* hardwareFailure, const char* softwareFailure);
};

// 16-bit indices.
class IndexBuffer {
public:
    IndexBuffer(uint32_t length, uint32_t usage);
    ~IndexBuffer();
    IndexBuffer(const IndexBuffer&) = delete;
    IndexBuffer& operator=(const IndexBuffer&) = delete;
    void Backup();
    void Restore();
    bool Lock(uint32_t offset, uint32_t size, uint8_t** data, uint32_t flags);
    bool Unlock();
    uint32_t GetBytesUsed() const { return mBytesUsed; }

    IDirect3DIndexBuffer8* mpBuffer;
    uint32_t mBytesUsed;
    uint32_t mLength;
    uint32_t mUsage;
    const void* mpSourceData;

private:
    friend class BufferManager;
    bool Create(const char* failure);
};

// The scratch record of a render method's buffer creation: a stream's vertex format and stride,
// how many earlier streams share both, a spare word, and one word per possible vertex buffer.
// Two records are equal when their formats and strides are.
class VertexBufferType {
public:
    enum : uint32_t { kSlots = 255 };  // the buffer manager's limit
    // Stores the four words; the per-slot words are allocated when the record has none yet.
    void Set(uint32_t format, uint32_t stride, uint32_t earlier, uint32_t spare);
    void Allocate();
    void Free();
    bool operator==(const VertexBufferType& other) const {
        return mFormat == other.mFormat && mStride == other.mStride;
    }

    uint32_t mFormat;
    uint32_t mStride;
    uint32_t mEarlier;
    uint32_t mSpare;
    uint32_t* mpSlots;
};

class BufferManager {
public:
    // Once, with the device's maxima: sizes the tables; later calls do nothing.
    static void Init(uint32_t maxVertexBuffers, uint32_t maxIndexBuffers);
    // Deletes every buffer still held and frees the tables.
    static void Cleanup();
    // Counts the Cleanups: a buffer handed out before the last one is gone.
    static uint32_t GetGeneration();
    static void Shutdown();

    // An empty buffer of bufferSize bytes (0: dataSize).
    static VertexBuffer* GetVertexBuffer(uint32_t dataSize, uint32_t stride, uint32_t usage, uint32_t fvf,
                                         bool fixedFunction, uint32_t bufferSize);
    // A buffer of exactly dataSize bytes holding the data, which stays its source copy.
    static VertexBuffer* GetVertexBuffer(uint32_t dataSize, uint32_t stride, uint32_t usage, uint32_t fvf,
                                         const void* data, bool fixedFunction);
    // A skinned buffer of one segment (segmentLength bytes) holding the data's first segment;
    // the data (one segment per instance) stays its source copy.
    static SkinnedVertexBuffer* GetSkinnedVertexBuffer(int32_t instances, uint32_t segmentLength, uint32_t stride,
                                                       uint32_t usage, uint32_t fvf, const void* data,
                                                       bool fixedFunction, bool singleSegment);
    static IndexBuffer* GetIndexBuffer(uint32_t size, bool fixedFunction, uint32_t usage);
    // Write-only, filled from the data; *offset becomes 0.
    static IndexBuffer* GetIndexBuffer(uint32_t size, const void* data, uint32_t* offset, bool fixedFunction);
    // Deletes the buffer held in *buffer and clears the variable; the render control's binding
    // of it (at that stream, or as the pending index buffer) is forgotten.
    static void FreeVertexBuffer(VertexBuffer** buffer, uint32_t stream);
    static void FreeIndexBuffer(IndexBuffer** buffer);
    // A skinned buffer, wherever it is bound.
    static void FreeSkinnedVertexBuffer(SkinnedVertexBuffer** buffer);

    // Around a device reset: every buffer gives up its Direct3D buffer, then makes it again.
    static void BackupBuffers();
    static void RestoreBuffers();

    static uint32_t GetVertexBufferSlots();
    static uint32_t GetIndexBufferSlots();
    static int32_t GetNumVertexBuffers();
    static int32_t GetNumIndexBuffers();
    static bool IsInitialised();
};

}  // namespace Vexl
