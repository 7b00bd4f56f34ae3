// The memory classes: one heap of fixed size, split into named classes with fixed budgets, so
// that no area of the game eats into another's memory. Every allocation of the game names its
// owner and its class; freed memory is overwritten so that use after free shows.
//
// operator new: the global operator new takes from the C library, since the C++ runtime, the
// test framework and static constructors allocate before the heap exists and after it is gone.
// The game reaches the heap through the tagged operator new (size, name, class), through
// MemClass_NewUntagged ("vexl new" in CLASS_RENDER) and the graphics library's hooks. The global
// operator new and delete are replaced together: a block inside the heap is filled and returned
// to its class, anything else goes back to the C library that made it.
#pragma once

#include <cstddef>
#include <new>
#include <cstdint>

// Class variables: the memory manager's class number, -1 while the class does not exist.
extern int CLASS_AUDIO, CLASS_TRACK, CLASS_LEVEL, CLASS_UI, CLASS_CARS, CLASS_RENDER, CLASS_CHARACTER,
    CLASS_REPLAY, CLASS_DEBUG, CLASS_INIFILE, CLASS_SCREENSHOT, CLASS_SAVELOAD;

// Set-up.
// False when the operating system refused the heap; nothing else works then.
bool MemClass_InitHeap();
bool MemClass_HeapExists();
void MemClass_CreateAll();
void MemClass_Create(uint32_t budget, const char* name, int* classVariable, bool align16);
// The heap size the options and the language ask for.
uint32_t MemClass_HeapSize();

// Allocation.
void* MemClass_NewUntagged(size_t size);  // "vexl new" in CLASS_RENDER
void* MemClass_AllocPushed(size_t size);
void MemClass_Free(void* block);  // fills with 0xCD, then frees; null does nothing
void MemClass_PushName(const char* name, int cls);
void MemClass_PopName();
void* MemClass_VexlAlloc(size_t size, const char* name);
void MemClass_VexlFree(void* block);
void MemClass_BeginHighAlloc();
void MemClass_EndHighAlloc();
// True when the block lies inside the game's heap.
bool MemClass_Owns(const void* block);

// Reports.
void MemClass_UpdateLowWater(int cls);
int32_t MemClass_LowWater(int cls);
void MemClass_ReportHighWater();
void MemClass_ReportUnused();

// Dumps: ".\<name>.TXT" in the working folder.
void MemClass_DumpAll(const char* name);
void MemClass_DumpClass(const char* name, int cls);

// Tagged allocation. A missing class or a null result asserts and gives null, which the
// new-expression passes on without constructing.
void* operator new(size_t size, const char* name, int cls) noexcept;
void* operator new[](size_t size, const char* name, int cls) noexcept;
void operator delete(void* block, const char* name, int cls) noexcept;
void operator delete[](void* block, const char* name, int cls) noexcept;
// Types that need more than the classes' alignment (16-byte transforms) get it.
void* operator new(size_t size, std::align_val_t alignment, const char* name, int cls) noexcept;
void* operator new[](size_t size, std::align_val_t alignment, const char* name, int cls) noexcept;
void operator delete(void* block, std::align_val_t alignment, const char* name, int cls) noexcept;
void operator delete[](void* block, std::align_val_t alignment, const char* name, int cls) noexcept;
