// The memory classes by which the game's allocations are tagged, over the platform heap.
#pragma once

// Builds the heap and the memory classes. Until the heap lands this only records that it was
// asked for.
void MemClass_InitHeap();
bool MemClass_HeapExists();
// Writes the memory report of every class to "<name>.TXT" in the working folder.
void MemClass_DumpAll(const char* name);
