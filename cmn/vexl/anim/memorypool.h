// The animation library's memory: one pool taken at start-up, cut into blocks of a fixed size
// per anim type (the anim objects) and blocks in 16-byte size classes (channels' buffers), so
// that creating and deleting anims during play never touches the general heap. Also the
// library's start-up and shutdown.
#pragma once

#include <cstdint>

namespace VexlAnim {

class FnAnim;

class MemoryPoolManager {
public:
    enum { kNumTypes = 22, kNumClasses = 256, kClassBytes = 16, kMaxBlockSize = 4096, kHeaderBytes = 4 };
    // Bytes of one block of each anim type; each anim class asserts that it fits its type's.
    static constexpr uint32_t kTypeBlockSize[kNumTypes] = {20, 24, 20, 28, 44, 20, 128, 28, 128, 92, 24,
                                                           24, 24, 24, 24, 24, 20, 48, 64, 48, 48, 48};

    // Takes the pool from the graphics library's allocation hook and empties it.
    static void Init(uint32_t size);
    // Gives the pool back. Outstanding blocks are not checked.
    static void Shutdown();
    // Empties the pool for reuse; all anims and buffers must be gone.
    static void Reset();

    // A block of the anim type's size; null when the type is unknown or the pool is full.
    static void* NewBlockByIdx(int type);
    static void DeleteBlockByIdx(int type, void* block);
    // Cuts one block of the type from the unused part onto the type's list.
    static void AllocateIdxBlock(int type);

    // A block of at least size bytes (below 4096); null when too big or the pool is full.
    static void* NewBlock(uint32_t size);
    static void DeleteBlock(void* block);

    static uint32_t GetFreePoolSize();
    static uint32_t GetUsedSize();
    static int32_t GetOutstanding() { return gOutstanding; }

    // The anim factory: an anim of type 0..21 in a block of its type; null for an unknown type.
    static FnAnim* NewFnAnim(int type);
    // One-time preparation of one anim's loaded data.
    static void InitAnimMemoryMap(void* data);

private:
    static uint8_t* gpBase;
    static uint32_t gSize;
    static uint8_t* gpCurrent;
    static int32_t gOutstanding;
    static void* gTypeLists[kNumTypes];
    static void* gClassLists[kNumClasses];
};

// The factory object; it has no state but lives from Init to Shutdown.
class FnAnimFactory {};

class AllStat;
// The statistics root; null when the library runs without statistics.
extern AllStat* gpAllStat;

// Library start-up: the pool, the factory, the statistics on request, and the loader type of
// animation banks.
void Init(uint32_t poolSize, bool statistics);
void Shutdown();
void ResetPool();
uint32_t GetUsedPoolSize();
void ResetStatistics();
// To the graphics library's print.
void PrintStatistics();
void PrintStatisticsTo(int channel);

}  // namespace VexlAnim
