/*
 * Brings the graphics device and its render context up and down, and loads shape banks and model
 * files. Start-up installs the allocators, creates the device, then the context, and sets the
 * display mode last; shut-down deletes the context before the device and leaves both pointers
 * null. A model file goes from the file cache into a dynamic loader that is given the caller's
 * resolver, and models are then looked up by name in that loader.
 */
#include "source/sim/render/vexlinit.h"

#include <cstring>
#include <new>

#include "cmn/tarn/memstd.h"
#include "cmn/tarn/shape.h"
#include "pc/tarn/filesys.h"
#include "port/win/crt.h"
#include "port/win/window.h"
#include "source/sim/render/rendercapabilities.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/file/fcache.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/system_init/argmanager.h"
#include "vexl/device.h"
#include "vexl/dynamicloader.h"
#include "vexl/rendercontext.h"

Vexl::Device* gVexlDev = nullptr;
Vexl::RenderContext* gVexlDisp = nullptr;

namespace {

unsigned gDrawState = 0;

// The front-end mode until the render capabilities choose one.
constexpr float kWidth = 640, kHeight = 480;
constexpr unsigned kDepth = 32, kZDepth = 24;

void* vexlAlloc(uint32_t size, const char* name) { return MemClass_VexlAlloc(size, name); }
void vexlFree(void* block, uint32_t) { MemClass_VexlFree(block); }

// The front-end mode: windowed unless "fullscreen" asks otherwise; the dedicated server and
// the layout editor always run in a window.
int setDisplayMode() {
    gVexlDisp->SetSize(kWidth, kHeight);
    gVexlDisp->SetBackBufferDepth(kDepth);
    gVexlDisp->SetZBufferDepth(kZDepth);
    gVexlDisp->SetNumBackBuffers(1);
    gVexlDisp->SetStencilDepth(0);
    // Each of the three window arguments beats fullscreen: ARG_FULLSCREEN together with ARG_GEDIT
    // still gives a window.
    bool windowed = !ArgManager::IsSet(ARG_FULLSCREEN) || ArgManager::IsSet(ARG_DEDICATED) ||
                    ArgManager::IsSet(ARG_GEDIT) || ArgManager::IsSet(ARG_FORCEWINDOWED);
    gVexlDisp->SetWindowMode(windowed ? 1 : 0);
    RenderCapabilities::SetFullscreen(!windowed);
    if (!gVexlDisp->SetupFrameBuffers()) {
        DebugPrintf("GetlastError()  0x%08X\n", unsigned(GetLastError()));
        return 2;
    }
    ClipCursor(nullptr);
    return 0;
}

}  // namespace

int VexlInit_Startup() {
    // The allocators go in before the device is created, so its start-up already runs with them in
    // place.
    Vexl::Device::SetAllocFunction(vexlAlloc);
    Vexl::Device::SetFreeFunction(vexlFree);
    MemClass_PushName("gVexlDev", CLASS_RENDER);
    gVexlDev = new Vexl::Device;
    MemClass_PopName();
    gVexlDev->SetVertexBufferSlots(7500);
    gVexlDev->SetIndexBufferSlots(7500);
    MemClass_PushName("gVexlDev_Init", CLASS_RENDER);
    bool started = gVexlDev->Init();
    MemClass_PopName();
    // The failure returns leave what exists so far in the globals; VexlInit_Shutdown accepts a
    // device without a context.
    if (!started) return 1;
    gVexlDisp = gVexlDev->NewRenderContext();
    if (!gVexlDisp) return 3;
    gVexlDisp->SetWaitForVerticalBlank(ArgManager::IsSet(ARG_SYNCVBL) ? 1 : 0);
    // Set before the display mode is tried, so a return of 2 still leaves the draw state at 1.
    gDrawState = 1;
    return setDisplayMode();
}

void VexlInit_Shutdown() {
    gDrawState = 2;
    // The context is deleted through the device, so it has to go while the device still exists.
    if (gVexlDev && gVexlDisp) gVexlDev->DeleteRenderContext(gVexlDisp);
    gVexlDisp = nullptr;
    delete gVexlDev;
    gVexlDev = nullptr;
}

void VexlInit_LeaveDrawState() { ClipCursor(nullptr); }

unsigned VexlInit_GetDrawState() { return gDrawState; }

float gStaticShadowColorScale = 1.0f;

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
    // An empty file counts as a failure too, but its block still has to be given back.
    if (!data || size <= 0) {
        if (data) FILESYS_freemem(data);
        DebugPrintf("There was a problem in the re ad of %s\n", path);
        return nullptr;
    }
    Vexl::DynamicLoader* loader =
        new ("DynamicLoader", int(memtype & MEM_CLASSMASK)) Vexl::DynamicLoader(data, uint32_t(size), resolver);
    if (!loader || loader->IsRefused()) {
        // The loader goes before the block it was built over; deleting a null loader does nothing.
        // *fileBlock is still null here, so the caller has nothing to free.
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
    // No exact match, so the "Model" symbols are walked in turn. If several names differ only in
    // case, the first one found wins.
    int32_t index = 0;
    Vexl::SymbolRecord record;
    while (loader->FindNextSymbol("Model", &index, &record))
        if (record.mpName && _stricmp(record.mpName, name) == 0) return static_cast<Vexl::Model*>(record.mpAddress);
    return nullptr;
}
