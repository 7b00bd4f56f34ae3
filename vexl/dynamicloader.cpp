#include "vexl/dynamicloader.h"

namespace Vexl {

SymbolPool DynamicLoader::gSymbolPool;
TypeRegistry DynamicLoader::gSymbolTypeRegistry;
TypeRegistry DynamicLoader::gRuntimeAllocRegistry;

void DynamicLoader::RegisterGlobalSymbol(const char* name, const void* address) {
    gSymbolPool.Insert(name, (uint32_t)(uintptr_t)address);
}

void DynamicLoader::UnregisterGlobalSymbol(const char* name) { gSymbolPool.Remove(name); }

void* DynamicLoader::FindGlobalSymbol(const char* name, bool* found) {
    return (void*)(uintptr_t)gSymbolPool.Find(name, found);
}

}  // namespace Vexl
