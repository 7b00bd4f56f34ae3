// The library's three shared, reference-counted working buffers.
#pragma once

#include <cstdint>

namespace VexlAnim {

struct ScratchBuffer {
    uint8_t* mBuffer;
    uint32_t mCapacity;
    int32_t mRefCount;

    // Counts a user; a larger size replaces the buffer, dropping its contents.
    void Acquire(uint32_t size);
    // The last user frees the buffer.
    void Release();

    enum { kNumBuffers = 3 };
    // Frees every buffer that still exists; run by the library's shutdown.
    static void ShutdownAll();
};

// Index 0..2; null otherwise.
ScratchBuffer* GetScratchBuffer(int index);

}  // namespace VexlAnim
