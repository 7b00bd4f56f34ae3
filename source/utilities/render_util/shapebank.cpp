/*
 * Passes a bank to the loader's shape registration; registering runs inside a high-allocation
 * bracket whose Begin and End calls must stay paired.
 */
#include "source/utilities/render_util/shapebank.h"

#include "source/utilities/memory/memclass.h"
#include "vexl/dynamicloader.h"

void RegisterShapeBank(void* shapeBank) {
    if (!shapeBank) return;
    // The pool's entries outlive the level's own heap.
    MemClass_BeginHighAlloc();
    Vexl::DynamicLoader::RegisterShapes(shapeBank);
    MemClass_EndHighAlloc();
}

void UnregisterShapeBank(void* shapeBank) {
    if (!shapeBank) return;
    Vexl::DynamicLoader::UnregisterShapes(shapeBank);
}
