// The loader of the game's relocatable data files. So far: the process-wide registries it
// resolves names through.
#pragma once

#include <cstdint>

#include "vexl/symbolpool.h"

namespace Vexl {

class DynamicLoader {
public:
    // Functions of the symbol-type registry: make a live object of a loaded symbol, and end it.
    typedef void (*ConstructFunction)(void* symbol, DynamicLoader* loader);
    typedef void (*DestroyFunction)(void* object);
    // Functions of the run-time allocation registry.
    typedef void* (*AllocateFunction)(const char* text, DynamicLoader* loader, uint32_t* extra, bool* owned);
    typedef void (*FreeFunction)(void* object, uint32_t extra);

    // Name to address: the library's globals and what callers register.
    static SymbolPool gSymbolPool;
    // Type name to (construct, destroy).
    static TypeRegistry gSymbolTypeRegistry;
    // Type name to (allocate, free).
    static TypeRegistry gRuntimeAllocRegistry;

    static void RegisterGlobalSymbol(const char* name, const void* address);
    static void UnregisterGlobalSymbol(const char* name);
    static void* FindGlobalSymbol(const char* name, bool* found);
};

}  // namespace Vexl
