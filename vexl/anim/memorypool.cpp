/*
 * Hands out small blocks for animation objects from one fixed pool, and starts and stops the
 * animation library around that pool. New blocks are cut by moving gpCurrent forward; freed ones
 * go onto singly linked lists, by type or by size class, and a request tries its list before it
 * cuts. All of that state is static, so MemoryPoolManager::Init() must come before the first
 * request, and after Shutdown() no block may be used.
 */
#include "cmn/vexl/anim/memorypool.h"

#include <new>

#include "cmn/tarn/print.h"
#include "cmn/vexl/anim/animbank.h"
#include "cmn/vexl/anim/animstat.h"
#include "cmn/vexl/anim/scratchbuffer.h"
#include "vexl/device.h"
#include "vexl/dynamicloader.h"
#include "vexl/print.h"

namespace VexlAnim {

uint8_t* MemoryPoolManager::gpBase = nullptr;
uint32_t MemoryPoolManager::gSize = 0;
uint8_t* MemoryPoolManager::gpCurrent = nullptr;
// Counts blocks handed out and not yet given back, typed and sized ones together.
int32_t MemoryPoolManager::gOutstanding = 0;
void* MemoryPoolManager::gTypeLists[kNumTypes];
void* MemoryPoolManager::gClassLists[kNumClasses];

namespace {

const char kOutOfPool[] = "ran out of pool memory, increase VexlAnim::Init() value";

// The first bytes of a free block hold the pointer to the next one, so the lists need no memory of
// their own. An empty list gives null.
void* Pop(void** list) {
    void* block = *list;
    if (block) *list = *static_cast<void**>(block);
    return block;
}
void Push(void** list, void* block) {
    *static_cast<void**>(block) = *list;
    *list = block;
}

}  // namespace

void MemoryPoolManager::Init(uint32_t size) {
    gSize = size;
    gpBase = static_cast<uint8_t*>(Vexl::Alloc(size, "VexlAnim Memory Pool"));
    // Cleared before Reset(), which would otherwise report blocks left over from an earlier pool.
    gOutstanding = 0;
    Reset();
}

void MemoryPoolManager::Shutdown() {
    // Free() is given the size as well, so gSize must keep its value until after this call.
    Vexl::Free(gpBase, gSize);
    gpBase = nullptr;
    gpCurrent = nullptr;
    gSize = 0;
}

void MemoryPoolManager::Reset() {
    if (gOutstanding != 0)
        SYS_printf("VexlAnim::MemoryPoolManager::Reset() - Pool can not have outstanding blocks when reset");
    gpCurrent = gpBase;
    // The lists link through memory that will now be cut again, so they have to be emptied
    // together with the rewind.
    for (void*& l : gClassLists) l = nullptr;
    for (void*& l : gTypeLists) l = nullptr;
}

// Freed blocks still count as used, since deleting a block does not move gpCurrent back.
uint32_t MemoryPoolManager::GetUsedSize() { return static_cast<uint32_t>(gpCurrent - gpBase); }

uint32_t MemoryPoolManager::GetFreePoolSize() {
    uint32_t used = GetUsedSize();
    // Keeps the unsigned subtraction below from wrapping round to a huge free size.
    if (used > gSize) {
        SYS_printf("MemoryPoolManager::GetFreePoolSize() - exceeded maximum tool size, increase VexlAnim::Init() value");
        return 0;
    }
    return gSize - used;
}

void MemoryPoolManager::AllocateIdxBlock(int type) {
    if (type < 0 || type >= kNumTypes) {
        SYS_printf("MemoryPoolManager::AllocateIdxBlock() - block idx out of range");
        return;
    }
    // Never cut beyond the pool's end.
    if (kTypeBlockSize[type] > GetFreePoolSize()) {
        SYS_printf("MemoryPoolManager::AllocateIdxBlock() - %s", kOutOfPool);
        return;
    }
    Push(&gTypeLists[type], gpCurrent);
    gpCurrent += kTypeBlockSize[type];
}

void* MemoryPoolManager::NewBlockByIdx(int type) {
    if (type < 0 || type >= kNumTypes) {
        AllocateIdxBlock(type);  // reports the index
        return nullptr;
    }
    // A failed cut shows by the list still being empty, so an exhausted pool gives two reports,
    // one from each method.
    if (!gTypeLists[type]) {
        AllocateIdxBlock(type);
        if (!gTypeLists[type]) {
            SYS_printf("MemoryPoolManager::NewBlockByIdx() - %s", kOutOfPool);
            return nullptr;
        }
    }
    ++gOutstanding;
    return Pop(&gTypeLists[type]);
}

static bool InPool(const void* block, const uint8_t* base, uint32_t size) {
    const uint8_t* p = static_cast<const uint8_t*>(block);
    return base && p >= base && p < base + size;
}

// Typed blocks carry no header, so the caller has to pass the type the block was requested with;
// it picks the list the block will be reused from.
void MemoryPoolManager::DeleteBlockByIdx(int type, void* block) {
    // A foreign block or an unknown type would corrupt the lists: refuse it.
    if (!InPool(block, gpBase, gSize) || type < 0 || type >= kNumTypes) {
        SYS_printf("MemoryPoolManager::DeleteBlockByIdx() - pointer is not part of the pool");
        return;
    }
    Push(&gTypeLists[type], block);
    --gOutstanding;
}

void* MemoryPoolManager::NewBlock(uint32_t size) {
    if (size >= kMaxBlockSize) {
        SYS_printf("MemoryPoolManager::NewBlock() - size too big to allocate");
        return nullptr;
    }
    // Rounds down to a class, and the cut below adds one step, so the room always exceeds the
    // request. With 16-byte steps and a 4-byte header, 100 gives class 6, 112 usable bytes and 116
    // taken from the pool.
    uint32_t c = size / kClassBytes;
    // A recycled block still has its class number in front, because the list link overwrites only
    // bytes after the header.
    void* block = Pop(&gClassLists[c]);
    if (!block) {
        uint32_t bytes = (c + 1) * kClassBytes + kHeaderBytes;
        if (bytes > GetFreePoolSize()) {
            SYS_printf("MemoryPoolManager::NewBlock() - %s", kOutOfPool);
            return nullptr;
        }
        *reinterpret_cast<uint32_t*>(gpCurrent) = c;
        block = gpCurrent + kHeaderBytes;
        gpCurrent += bytes;
    }
    ++gOutstanding;
    return block;
}

void MemoryPoolManager::DeleteBlock(void* block) {
    const char kForeign[] = "MemoryPoolManager::DeleteBlock() - pointer is not part of the pool";
    uint8_t* p = static_cast<uint8_t*>(block);
    // The second test keeps the header read below from reaching in front of the pool.
    if (!InPool(block, gpBase, gSize) || p < gpBase + kHeaderBytes) {
        SYS_printf("%s", kForeign);
        return;
    }
    uint32_t c = *reinterpret_cast<uint32_t*>(p - kHeaderBytes);
    if (c >= kNumClasses) {
        SYS_printf("%s", kForeign);
        return;
    }
    Push(&gClassLists[c], block);
    --gOutstanding;
}

// ---------------------------------------------------------------------------------------------

AllStat* gpAllStat = nullptr;
static FnAnimFactory* gpFactory = nullptr;

template <class T>
static Vexl::ConstructorRegistry::Function AsFunction(T f) {
    return reinterpret_cast<Vexl::ConstructorRegistry::Function>(f);
}

void Init(uint32_t poolSize, bool statistics) {
    MemoryPoolManager::Init(poolSize);
    void* f = Vexl::Alloc(sizeof(FnAnimFactory), "VexlAnim::FnAnimFactory new");
    gpFactory = f ? new (f) FnAnimFactory : nullptr;
    if (statistics) {
        void* s = Vexl::Alloc(sizeof(AllStat), "VexlAnim::AllStat new");
        gpAllStat = s ? new (s) AllStat : nullptr;
    }
    // Registered after the pool and the statistics are set up, since loaded banks are linked to a
    // statistics record. Shutdown() unregisters by the same name.
    Vexl::DynamicLoader::gSymbolTypeRegistry.Register("AnimationBank", AsFunction(&AnimBank::LoadCallback),
                                                      AsFunction(&AnimBank::UnloadCallback));
}

void Shutdown() {
    Vexl::DynamicLoader::gSymbolTypeRegistry.Unregister("AnimationBank");
    ScratchBuffer::ShutdownAll();
    if (gpFactory) Vexl::Free(gpFactory, sizeof(FnAnimFactory));
    gpFactory = nullptr;
    if (gpAllStat) {
        // Placement new built the object in memory from Vexl::Alloc(), so the destructor has to be
        // called by hand before that memory is freed.
        gpAllStat->~AllStat();
        Vexl::Free(gpAllStat, sizeof(AllStat));
        gpAllStat = nullptr;
    }
    MemoryPoolManager::Shutdown();
}

void ResetPool() { MemoryPoolManager::Reset(); }
uint32_t GetUsedPoolSize() { return MemoryPoolManager::GetUsedSize(); }

void ResetStatistics() {
    if (gpAllStat) gpAllStat->Reset();
}
void PrintStatistics() {
    if (gpAllStat) gpAllStat->Print();
}
void PrintStatisticsTo(int channel) {
    if (gpAllStat) gpAllStat->Print(channel);
}

}  // namespace VexlAnim
