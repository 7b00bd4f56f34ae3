/*
 * Creates Direct3D 8 vertex and index buffers and records them in two file-wide slot tables, so
 * that they can be released, rebuilt or deleted together. Init must run first, because a table
 * without slots records nothing. The Get functions take a block from Alloc, construct the object
 * in it, create and perhaps fill the Direct3D buffer, then add the object to its table; the Free
 * functions first drop the render control's binding, then the slot, then the object. Around a
 * device reset, BackupBuffers must come before the reset and RestoreBuffers after it. Cleanup
 * empties both tables and permits another Init.
 */
#include "vexl/buffermanager.h"

#include <cstring>
#include <new>

#include "cmn/tarn/print.h"
#include "vexl/calltrace.h"
#include "vexl/device.h"
#include "vexl/rendercontext.h"
#include "vexl/rendercontrol.h"
#include "vexl/skinnedvertexbuffer.h"

namespace Vexl {

namespace {

const uint32_t kDefaultSlots = 255;

// One slot table per kind of buffer; a null entry is a free slot.
template <typename Buffer>
struct SlotTable {
    Buffer** slots = nullptr;
    uint32_t size = kDefaultSlots;
    int32_t live = 0;
    const char* tag;
    const char* spaceMessage;

    // Sets size even when Alloc fails, so callers that can go on without a new table, such as
    // Grow, must put the old size back themselves.
    void Allocate(uint32_t count) {
        size = count;
        slots = static_cast<Buffer**>(Alloc(size * sizeof(Buffer*), tag));
        if (slots) std::memset(slots, 0, size * sizeof(Buffer*));
    }
    void Release() {
        // Free is given the byte count, so size must still be the one the block was allocated
        // with; Cleanup resets it to the default only after this call.
        if (slots) Free(slots, size * sizeof(Buffer*));
        slots = nullptr;
    }
    // A full table grows, so that every buffer is backed up, restored and cleaned up.
    void Grow() {
        // Allocate overwrites both slots and size, so the old pair is kept for the copy, for
        // freeing the old block, and for going back if the allocation fails. A table of 255 slots
        // grows to 510, and the upper 255 entries stay null from the memset.
        Buffer** old = slots;
        const uint32_t oldSize = size;
        Allocate(oldSize ? oldSize * 2 : kDefaultSlots);
        if (!slots) {
            slots = old;
            size = oldSize;
            return;
        }
        if (old) std::memcpy(slots, old, oldSize * sizeof(Buffer*));
        if (old) Free(old, oldSize * sizeof(Buffer*));
    }
    // Takes the first free slot, so slots emptied by Remove are used again before the table grows.
    // live counts filled slots and is raised only once the buffer is really stored.
    void Add(Buffer* buffer) {
        if (!slots) return;
        uint32_t i = 0;
        while (i < size && slots[i]) ++i;
        if (i == size) {
            Grow();
            // After a failed Grow the size is unchanged and i still lies one past the end; storing
            // there would write outside the table.
            if (i >= size) return;
        }
        slots[i] = buffer;
        // The message comes when the last slot is filled, not when a buffer fails to fit. With 255
        // slots the 255th buffer prints it; the 256th doubles the table to 510 and is silent,
        // since 256 is below 510.
        if (uint32_t(++live) >= size) SYS_printf("%s", spaceMessage);
    }
    // True when the buffer was held (and is now out of the table).
    bool Remove(Buffer* buffer, const char* negative) {
        // Compares addresses only and doesn't read the object, so the answer tells the caller
        // whether the table still holds that pointer before anything is deleted through it.
        if (!slots) return false;
        for (uint32_t i = 0; i < size; ++i)
            if (slots[i] == buffer) {
                slots[i] = nullptr;
                if (--live < 0) SYS_printf("%s", negative);
                return true;
            }
        return false;
    }
};

// Aggregate initialisation: the values follow the field order of SlotTable. The size here is only
// a placeholder until Init passes the real maximum to Allocate.
SlotTable<VertexBuffer> gVertexBuffers = {
    nullptr, kDefaultSlots, 0, "Vexl::BufferManager::mVertexBufferArray",
    "Insufficient space allocated for vertex buffers\nDefault is 255\nIncrease space by calling "
    "Device::SetMaxNumVertexBuffers prior to calling Device::Init\n"};
SlotTable<IndexBuffer> gIndexBuffers = {
    nullptr, kDefaultSlots, 0, "Vexl::BufferManager::mIndexBufferArray",
    "Insufficient space allocated for index buffers\nDefault is 255\nIncrease space by calling "
    "Device::SetMaxNumIndexBuffers prior to calling Device::Init\n"};
bool gInitialised = false;

// Programmable streams need hardware vertex shaders, fixed-function ones hardware T&L.
bool Hardware(bool fixedFunction) {
    // The choice depends on the kind of stream, so a device may give hardware buffers to one kind
    // and software ones to the other.
    return fixedFunction ? RenderContextExtension::HasHardwareTransformAndLight() != 0
                         : RenderContextExtension::HasHardwareVertexShaders() != 0;
}

// Used when restoring, where the buffer no longer knows whether it was made for a fixed-function
// stream. It is therefore stricter than Hardware: one of the two capabilities is enough to make it
// false.
bool NoHardwareAtAll() {
    return !RenderContextExtension::HasHardwareTransformAndLight() && !RenderContextExtension::HasHardwareVertexShaders();
}

}  // namespace

// ---- vertex buffers ----------------------------------------------------------------------------

VertexBuffer::VertexBuffer(uint32_t length, uint32_t stride, uint32_t usage, bool fixedFunction, uint32_t fvf)
    : mpBuffer(nullptr),
      mBytesUsed(0),
      mLength(length),
      mStride(stride),
      mpSourceData(nullptr),
      mUsage(usage),
      mFVF(fixedFunction ? fvf : 0) {
    if (Hardware(fixedFunction)) {
        Create("Hardware vertex buffer creation failed", "Hardware vertex buffer creation failed");
    } else {
        // The flag is stored in mUsage, not just passed on, so a later Restore creates the buffer
        // with software processing again. It must be set before Create, which reads mUsage.
        mUsage |= D3DUSAGE_SOFTWAREPROCESSING;
        Create("Software vertex buffer creation failed", "Software vertex buffer creation failed");
    }
}

// Releases the Direct3D buffer but only forgets the source data, which belongs to the caller.
VertexBuffer::~VertexBuffer() {
    if (mpBuffer) mpBuffer->Release();
    mpBuffer = nullptr;
    mpSourceData = nullptr;
}

// The destructor is virtual, so deleting through a VertexBuffer pointer passes the size of the
// real object. That lets a skinned buffer held in the same table be freed with its own size.
void VertexBuffer::operator delete(void* block, size_t size) { Free(block, uint32_t(size)); }

// Leaves mpBuffer either valid or null, and the other methods rely on that test. Any previous
// buffer must have been released already, because the pointer is overwritten. A missing device is
// treated like a failed call.
void VertexBuffer::Create(const char* hardwareFailure, const char* softwareFailure) {
    if (!gD3DDevice ||
        FAILED(gD3DDevice->CreateVertexBuffer(mLength, mUsage, mFVF, D3DPOOL_DEFAULT, &mpBuffer))) {
        SYS_printf("%s", (mUsage & D3DUSAGE_SOFTWAREPROCESSING) ? softwareFailure : hardwareFailure);
        mpBuffer = nullptr;
    }
}

// Keeps length, usage, FVF and source pointer, which is what Restore needs to build an equal
// buffer.
void VertexBuffer::Backup() {
    if (mpBuffer) mpBuffer->Release();
    mpBuffer = nullptr;
}

void VertexBuffer::Restore() {
    if (NoHardwareAtAll()) mUsage |= D3DUSAGE_SOFTWAREPROCESSING;
    Create("Hardware vertex buffer creation failed", "Software vertex buffer creation failed");
    uint8_t* into = nullptr;
    // Copies mLength bytes, so the source must still be alive and at least that long. A buffer
    // without a source is created again but not refilled, and its owner has to write the contents
    // anew.
    if (mpSourceData && mpBuffer && Lock(0, mLength, &into, 0)) {
        std::memcpy(into, mpSourceData, mLength);
        Unlock();
    }
}

bool VertexBuffer::Lock(uint32_t offset, uint32_t size, uint8_t** data, uint32_t flags) {
    if (!mpBuffer) {
        SYS_printf("VertexBuffer::Lock failed -- buffer pointer");
        return false;
    }
    // Flags go straight to Direct3D. On success the pointer in *data may be used until Unlock.
    if (FAILED(mpBuffer->Lock(offset, size, reinterpret_cast<BYTE**>(data), flags))) {
        SYS_printf("VertexBuffer::Lock -- call failed");
        return false;
    }
    return true;
}

bool VertexBuffer::Unlock() {
    if (!mpBuffer) {
        SYS_printf("VertexBuffer::Unlock failed -- buffer pointer");
        return false;
    }
    if (FAILED(mpBuffer->Unlock())) {
        SYS_printf("VertexBuffer::Unlock -- call failed");
        return false;
    }
    return true;
}

void VertexBuffer::InsertData(const void* data, uint32_t length) {
    if (length > mLength) {
        SYS_printf("Vexl Error -- VertexBuffer::InsertData -- data length to copy greater than VB size\n");
        return;  // copying on would write past the buffer
    }
    uint8_t* into = nullptr;
    // Discard lets the driver hand out fresh memory, so earlier contents can't be counted on even
    // beyond length. Inserting 32 bytes into a 64-byte buffer leaves only those 32 defined, and
    // mBytesUsed becomes 32.
    if (!Lock(0, length, &into, D3DLOCK_DISCARD)) return;
    std::memcpy(into, data, length);
    Unlock();
    mBytesUsed = length;
}

bool VertexBuffer::HasRoom(uint32_t start, uint32_t count) const {
    // The products are 64-bit so that large counts can't wrap around and appear to fit. The
    // comparison is strict: in 64 bytes with stride 16, three vertices from 0 need 48 and pass,
    // while four need exactly 64 and are refused.
    return uint64_t(count) * mStride + uint64_t(start) * mStride < mLength;
}

// ---- index buffers -----------------------------------------------------------------------------

IndexBuffer::IndexBuffer(uint32_t length, uint32_t usage)
    : mpBuffer(nullptr), mBytesUsed(0), mLength(length), mUsage(usage), mpSourceData(nullptr) {}

IndexBuffer::~IndexBuffer() {
    if (mpBuffer) mpBuffer->Release();
    mpBuffer = nullptr;
    mpSourceData = nullptr;
}

// mLength is in bytes, so with 16-bit indices a 12-byte buffer holds six. On failure the pointer
// is null, which Lock and Unlock check.
bool IndexBuffer::Create(const char* failure) {
    if (gD3DDevice && SUCCEEDED(gD3DDevice->CreateIndexBuffer(mLength, mUsage, D3DFMT_INDEX16, D3DPOOL_DEFAULT,
                                                              &mpBuffer)))
        return true;
    SYS_printf("%s", failure);
    mpBuffer = nullptr;
    return false;
}

void IndexBuffer::Backup() {
    if (mpBuffer) mpBuffer->Release();
    mpBuffer = nullptr;
}

void IndexBuffer::Restore() {
    // mUsage isn't changed here: GetIndexBuffer settled the software flag before construction. The
    // capability test only picks the message.
    Create(NoHardwareAtAll() ? "Software indexd buffer creation failed" : "Hardware index buffer creation failed");
    uint8_t* into = nullptr;
    if (mpSourceData && mpBuffer && Lock(0, mLength, &into, 0)) {
        std::memcpy(into, mpSourceData, mLength);
        Unlock();
    }
}

bool IndexBuffer::Lock(uint32_t offset, uint32_t size, uint8_t** data, uint32_t flags) {
    if (!mpBuffer || FAILED(mpBuffer->Lock(offset, size, reinterpret_cast<BYTE**>(data), flags))) {
        SYS_printf("IndexBuffer::Lock -- call failed");
        return false;
    }
    return true;
}

bool IndexBuffer::Unlock() {
    if (!mpBuffer || FAILED(mpBuffer->Unlock())) {
        SYS_printf("IndexBuffer::Unlock -- call failed");
        return false;
    }
    return true;
}

// ---- the manager -------------------------------------------------------------------------------

void BufferManager::Init(uint32_t maxVertexBuffers, uint32_t maxIndexBuffers) {
    // A second call returns before Allocate, which would otherwise replace the tables and lose
    // track of the buffers in them. New maxima take effect only after a Cleanup.
    if (gInitialised) return;
    gVertexBuffers.Allocate(maxVertexBuffers);
    gIndexBuffers.Allocate(maxIndexBuffers);
    gVertexBuffers.live = gIndexBuffers.live = 0;
    gInitialised = true;
}

namespace {
// Never reset, not even by a later Init, so a holder can compare a remembered value with the
// current one to learn that its pointers are stale.
uint32_t gGeneration = 0;
}  // namespace

uint32_t BufferManager::GetGeneration() { return gGeneration; }

void BufferManager::Cleanup() {
    CallTrace::Note("BufferManager::Cleanup");
    // Returning here also leaves the generation alone, so a repeated Cleanup, or a Shutdown after
    // one, doesn't count twice.
    if (!gInitialised) return;
    ++gGeneration;
    for (uint32_t i = 0; i < gIndexBuffers.size; ++i) {
        IndexBuffer* b = gIndexBuffers.slots ? gIndexBuffers.slots[i] : nullptr;
        if (!b) continue;
        // IndexBuffer has no operator delete of its own, so the destructor and Free are called
        // separately to match the Alloc and placement new in GetIndexBuffer. Vertex buffers reach
        // Free through their own operator delete.
        b->~IndexBuffer();
        Free(b, sizeof(IndexBuffer));
        gIndexBuffers.slots[i] = nullptr;
        if (--gIndexBuffers.live < 0) SYS_printf("Vexl Error Freeing index buffer in BufferManager::Cleanup\n");
    }
    for (uint32_t i = 0; i < gVertexBuffers.size; ++i) {
        VertexBuffer* b = gVertexBuffers.slots ? gVertexBuffers.slots[i] : nullptr;
        if (!b) continue;
        delete b;
        gVertexBuffers.slots[i] = nullptr;
        if (--gVertexBuffers.live < 0) SYS_printf("Vexl Error Freeing vertex buffer in BufferManager::Cleanup\n");
    }
    gIndexBuffers.Release();
    gVertexBuffers.Release();
    gVertexBuffers.size = gIndexBuffers.size = kDefaultSlots;
    // The render control may still remember pointers to the buffers just deleted; a new buffer at
    // an old address would then look as if it were already bound.
    RenderControl::ClearStreamCache();
    RenderControl::ResetIndexStream();
    gInitialised = false;
}

void BufferManager::Shutdown() {
    CallTrace::Note("BufferManager::Shutdown");
    Cleanup();
}

VertexBuffer* BufferManager::GetVertexBuffer(uint32_t dataSize, uint32_t stride, uint32_t usage, uint32_t fvf,
                                             bool fixedFunction, uint32_t bufferSize) {
    // The size checks only report; creation goes on with the sizes given. A bufferSize of 0 is
    // replaced by dataSize before the comparison, so it doesn't trigger the second message.
    if (dataSize == 0) SYS_printf("Cannot create vertex buffer of size 0\n");
    if (bufferSize == 0) bufferSize = dataSize;
    if (bufferSize < dataSize)
        SYS_printf("BufferManager::GetVertexBuffer -- The buffer size must be at least as large as the data set\n");
    void* block = Alloc(sizeof(VertexBuffer), "Vexl::VertexBuffer new");
    if (!block) return nullptr;
    // If Direct3D refuses the buffer, the object is still returned and tracked with a null
    // mpBuffer, so a non-null result doesn't prove that there is a buffer to lock.
    VertexBuffer* buffer = new (block) VertexBuffer(bufferSize, stride, usage, fixedFunction, fvf);
    gVertexBuffers.Add(buffer);
    return buffer;
}

VertexBuffer* BufferManager::GetVertexBuffer(uint32_t dataSize, uint32_t stride, uint32_t usage, uint32_t fvf,
                                             const void* data, bool fixedFunction) {
    void* block = Alloc(sizeof(VertexBuffer), "Vexl::VertexBuffer new");
    if (!block) return nullptr;
    VertexBuffer* buffer = new (block) VertexBuffer(dataSize, stride, usage, fixedFunction, fvf);
    uint8_t* into = nullptr;
    if (data && buffer->mpBuffer && buffer->Lock(0, dataSize, &into, 0)) {
        std::memcpy(into, data, dataSize);
        buffer->Unlock();
        buffer->mBytesUsed += dataSize;
    }
    // Only the pointer is stored. The caller must keep the data alive and unchanged in size for as
    // long as the buffer may be restored.
    buffer->mpSourceData = data;
    gVertexBuffers.Add(buffer);
    return buffer;
}

SkinnedVertexBuffer* BufferManager::GetSkinnedVertexBuffer(int32_t instances, uint32_t segmentLength, uint32_t stride,
                                                           uint32_t usage, uint32_t fvf, const void* data,
                                                           bool fixedFunction, bool singleSegment) {
    void* block = Alloc(sizeof(SkinnedVertexBuffer), "Vexl::SkinnedVertexBuffer new");
    if (!block) return nullptr;
    SkinnedVertexBuffer* buffer =
        new (block) SkinnedVertexBuffer(segmentLength, stride, usage, fixedFunction, fvf, instances, singleSegment);
    uint8_t* into = nullptr;
    // Names the base class's Lock, so a Lock declared in SkinnedVertexBuffer can't be picked
    // instead; this fill always starts at byte 0 of the first segment.
    if (data && buffer->mpBuffer && buffer->VertexBuffer::Lock(0, segmentLength, &into, 0)) {
        std::memcpy(into, data, segmentLength);
        buffer->Unlock();
        buffer->mBytesUsed = segmentLength;
    }
    buffer->mpSourceData = data;
    // Runs after the first segment and the source pointer are in place, so Init can find both.
    buffer->Init();
    gVertexBuffers.Add(buffer);
    return buffer;
}

IndexBuffer* BufferManager::GetIndexBuffer(uint32_t size, bool fixedFunction, uint32_t usage) {
    void* block = Alloc(sizeof(IndexBuffer), "Vexl::IndexBuffer new");
    if (!block) return nullptr;
    const bool hardware = Hardware(fixedFunction);
    IndexBuffer* buffer = new (block) IndexBuffer(size, hardware ? usage : usage | D3DUSAGE_SOFTWAREPROCESSING);
    buffer->Create(hardware ? "Hardware index buffer creation failed" : "Software index buffer creation failed");
    gIndexBuffers.Add(buffer);
    return buffer;
}

IndexBuffer* BufferManager::GetIndexBuffer(uint32_t size, const void* data, uint32_t* offset, bool fixedFunction) {
    void* block = Alloc(sizeof(IndexBuffer), "Vexl::IndexBuffer new");
    if (!block) return nullptr;
    const bool hardware = Hardware(fixedFunction);
    IndexBuffer* buffer = new (block)
        IndexBuffer(size, hardware ? D3DUSAGE_WRITEONLY : D3DUSAGE_WRITEONLY | D3DUSAGE_SOFTWAREPROCESSING);
    buffer->Create(hardware ? "Hardware index buffer creation failed" : "Software indexd buffer creation failed");
    uint8_t* into = nullptr;
    if (data && buffer->mpBuffer && buffer->Lock(0, size, &into, 0)) {
        std::memcpy(into, data, size);
        buffer->Unlock();
    }
    buffer->mBytesUsed = size;
    buffer->mpSourceData = data;
    // The indices have a Direct3D buffer to themselves, so they begin at its start.
    if (offset) *offset = 0;
    gIndexBuffers.Add(buffer);
    return buffer;
}

void BufferManager::FreeVertexBuffer(VertexBuffer** buffer, uint32_t stream) {
    if (!buffer || !*buffer) return;
    // A new buffer at the same address must reach the device again.
    if (RenderControl::GetStreamCacheEntry(stream) == *buffer) RenderControl::ClearStreamCacheEntry(stream);
    // A pointer the table doesn't hold is neither deleted nor cleared, so the caller's variable
    // stays non-null in that case.
    if (!gVertexBuffers.Remove(*buffer, "Vexl Error Freeing vertex buffer\n")) return;
    delete *buffer;
    *buffer = nullptr;
}

void BufferManager::FreeSkinnedVertexBuffer(SkinnedVertexBuffer** buffer) {
    if (!buffer || !*buffer) return;
    // The caller gives no stream, and the buffer may be bound to several, so each entry is checked
    // before the object goes away.
    for (uint32_t stream = 0; stream < RenderControl::kNumStreams; ++stream)
        if (RenderControl::GetStreamCacheEntry(stream) == *buffer) RenderControl::ClearStreamCacheEntry(stream);
    // A SkinnedVertexBuffer** can't be converted to a VertexBuffer**, hence the local copy. Its
    // null value afterwards shows that the buffer was really deleted, and only then is the
    // caller's variable cleared.
    VertexBuffer* plain = *buffer;
    FreeVertexBuffer(&plain, 0);
    if (!plain) *buffer = nullptr;
}

void BufferManager::FreeIndexBuffer(IndexBuffer** buffer) {
    if (!buffer || !*buffer) return;
    // A new buffer at the same address must reach the device again.
    RenderControl::ForgetIndexBuffer(*buffer);
    if (!gIndexBuffers.Remove(*buffer, "Vexl Error Freeing index buffer\n")) return;
    (*buffer)->~IndexBuffer();
    Free(*buffer, sizeof(IndexBuffer));
    *buffer = nullptr;
}

// Direct3D 8 refuses to reset a device while default-pool buffers exist, so both tables are
// walked. The null test on slots matters before Init and after Cleanup, when size is still 255.
void BufferManager::BackupBuffers() {
    CallTrace::Note("BufferManager::BackupBuffers");
    for (uint32_t i = 0; gVertexBuffers.slots && i < gVertexBuffers.size; ++i)
        if (gVertexBuffers.slots[i]) gVertexBuffers.slots[i]->Backup();
    for (uint32_t i = 0; gIndexBuffers.slots && i < gIndexBuffers.size; ++i)
        if (gIndexBuffers.slots[i]) gIndexBuffers.slots[i]->Backup();
}

void BufferManager::RestoreBuffers() {
    CallTrace::Note("BufferManager::RestoreBuffers");
    for (uint32_t i = 0; gVertexBuffers.slots && i < gVertexBuffers.size; ++i)
        if (gVertexBuffers.slots[i]) gVertexBuffers.slots[i]->Restore();
    for (uint32_t i = 0; gIndexBuffers.slots && i < gIndexBuffers.size; ++i)
        if (gIndexBuffers.slots[i]) gIndexBuffers.slots[i]->Restore();
}

// This is the table's capacity, not the number of buffers: it can exceed the maximum given to Init
// once the table has grown, and it is 0 while the manager is not initialised.
uint32_t BufferManager::GetVertexBufferSlots() { return gInitialised ? gVertexBuffers.size : 0; }
uint32_t BufferManager::GetIndexBufferSlots() { return gInitialised ? gIndexBuffers.size : 0; }
int32_t BufferManager::GetNumVertexBuffers() { return gVertexBuffers.live; }
int32_t BufferManager::GetNumIndexBuffers() { return gIndexBuffers.live; }
bool BufferManager::IsInitialised() { return gInitialised; }


// ---- buffer types ------------------------------------------------------------------------------

void VertexBufferType::Set(uint32_t format, uint32_t stride, uint32_t earlier, uint32_t spare) {
    mFormat = format;
    mStride = stride;
    mEarlier = earlier;
    mSpare = spare;
    Allocate();
}

void VertexBufferType::Allocate() {
    // Keeps an existing table together with its contents; only a new one is zeroed.
    if (mpSlots) return;
    mpSlots = static_cast<uint32_t*>(Alloc(kSlots * 4, "VertexBufferType"));
    if (mpSlots) std::memset(mpSlots, 0, kSlots * 4);
}

void VertexBufferType::Free() {
    // Qualified because the plain name would find this class's own Free. Clearing the pointer
    // afterwards makes a second call do nothing and lets Set allocate again.
    if (mpSlots) Vexl::Free(mpSlots, kSlots * 4);
    mpSlots = nullptr;
}

}  // namespace Vexl
