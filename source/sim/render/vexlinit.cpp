#include "source/sim/render/vexlinit.h"

#include <cstring>
#include <new>

#include "cmn/tarn/memstd.h"
#include "cmn/tarn/shape.h"
#include "pc/tarn/filesys.h"
#include "port/win/crt.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/file/fcache.h"
#include "source/utilities/memory/memclass.h"
#include "vexl/dynamicloader.h"

// No graphics device is made yet.
Vexl::Device* gVexlDev = nullptr;
float gStaticShadowColorScale = 1.0f;

// No window or draw state exists yet.
void VexlInit_LeaveDrawState() {}

bool VexlInit_LoadShapeFile(const char* path, void** textures, void** bank, uint32_t memtype) {
    *textures = nullptr;
    *bank = path ? SHAPE_loadfilequiet(path, memtype) : nullptr;
    return *bank != nullptr;
}

Vexl::DynamicLoader* VexlInit_CreateDynamicLoader(const char* path, void* (*resolver)(const char*, bool*),
                                                  void** fileBlock, uint32_t memtype) {
    *fileBlock = nullptr;
    if (!gVexlDev) return nullptr;
    int32_t size = 0;
    void* data = FCache_LoadFileSized(path, &size, memtype);
    if (!data || size <= 0) {
        if (data) FILESYS_freemem(data);
        DebugPrintf("There was a problem in the re ad of %s\n", path);
        return nullptr;
    }
    Vexl::DynamicLoader* loader =
        new ("DynamicLoader", int(memtype & MEM_CLASSMASK)) Vexl::DynamicLoader(data, uint32_t(size), resolver);
    if (!loader || loader->IsRefused()) {
        delete loader;
        FILESYS_freemem(data);
        DebugPrintf("There was a problem in dlopen\n");
        return nullptr;
    }
    DebugPrintf("created dynamic loader\n");
    *fileBlock = data;
    return loader;
}

void* VexlInit_ResolveSymbol(const char* name, bool* found) {
    if (name && std::strcmp(name, "gStaticShadowColorScale") == 0) {
        *found = true;
        return &gStaticShadowColorScale;
    }
    *found = false;
    return nullptr;
}

Vexl::Model* VexlInit_FindModel(const Vexl::DynamicLoader* loader, const char* name) {
    if (!loader || !name) return nullptr;
    void* address = nullptr;
    if (loader->GetAddr("Model", name, &address)) return static_cast<Vexl::Model*>(address);
    int32_t index = 0;
    Vexl::SymbolRecord record;
    while (loader->FindNextSymbol("Model", &index, &record))
        if (record.mpName && _stricmp(record.mpName, name) == 0) return static_cast<Vexl::Model*>(record.mpAddress);
    return nullptr;
}
