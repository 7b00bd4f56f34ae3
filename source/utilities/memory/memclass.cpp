#include "source/utilities/memory/memclass.h"

namespace {
bool gHeapBuilt = false;
}

void MemClass_InitHeap() { gHeapBuilt = true; }
bool MemClass_HeapExists() { return gHeapBuilt; }
// No classes exist yet, so there is nothing to report.
void MemClass_DumpAll(const char*) {}
