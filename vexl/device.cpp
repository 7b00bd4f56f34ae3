/*
 * Starts and ends the graphics library and keeps its process-wide state: memory hooks, shared
 * constants, the current device and the current contexts. Device::Init checks the platform
 * version, registers types and constants with the loader, then creates the Direct3D object and
 * probes the card. Shutdown goes the other way, emptying the registries, deleting the contexts and
 * effects and only then releasing Direct3D. Contexts are built in memory from the Alloc hook and
 * kept in linked lists with the newest at the head.
 */
#include "vexl/device.h"

#include <cstdlib>
#include <new>

#include "cmn/tarn/print.h"
#include "cmn/tarn/sys.h"
#include "pc/tarn/cpu.h"
#include "vexl/constructors.h"
#include "vexl/dynamicloader.h"
#include "vexl/ettobject.h"
#include "vexl/geoprimstate.h"
#include "vexl/model.h"
#include "vexl/print.h"
#include "vexl/rendercontext.h"
#include "vexl/rendermethod.h"
#include "vexl/tar.h"
#include "vexl/texturerendercontext.h"
#include "vexl/viewport.h"

#ifndef VEXL_BUILDER
// Printed in the start banner; a build can define its own text before this point.
#define VEXL_BUILDER "tz2"
#endif

namespace Vexl {

// ---- memory hooks ---------------------------------------------------------------------------

namespace {
// malloc(0) may return null, which callers such as NewRenderContext read as failure, so an empty
// request asks for one byte.
void* DefaultAlloc(uint32_t size, const char*) { return std::malloc(size ? size : 1); }
void DefaultFree(void* block, uint32_t) { std::free(block); }

// Set from the start, so Alloc and Free work before a Device exists.
AllocHook gAllocHook = DefaultAlloc;
FreeHook gFreeHook = DefaultFree;
}  // namespace

// A block is freed through the hook in force at that moment, not the one that made it. Change the
// two hooks together, and while no library block is live.
void Device::SetAllocFunction(AllocHook hook) { gAllocHook = hook ? hook : DefaultAlloc; }
void Device::SetFreeFunction(FreeHook hook) { gFreeHook = hook ? hook : DefaultFree; }
void* Alloc(uint32_t size, const char* name) { return gAllocHook(size, name); }

namespace {
uint8_t gDriverCapabilityFlag = 0;
}
uint8_t GetDriverCapabilityFlag() { return gDriverCapabilityFlag; }
void SetDriverCapabilityFlag(uint8_t flag) { gDriverCapabilityFlag = flag; }
void Free(void* block, uint32_t size) {
    // A hook is not called for null, so a caller's own free function need not handle it.
    if (block) gFreeHook(block, size);
}

// ---- library globals ------------------------------------------------------------------------

IDirect3D8* gD3D = nullptr;
Transform gIdentityTransform;

namespace RenderMethodConstants {
float gReflectionConstants[4] = {1.0f, -1.0f, 1.0f, 1.0f};
float gSkinningConstants[4] = {1.0f, 2.0f, 3.0f, 4.0f};
float gZeroOneTwoThree[4] = {0.0f, 1.0f, 2.0f, 3.0f};
float gShadowColour[5] = {1.0f, 0.01f, 0.01f, 0.01f, 0.0f};
Transform gShadowProjectionMatrix;
float gEnvMapConstants[4] = {1.0f, 0.25f, 0.5f, 0.75f};
float gScreenInfo[4] = {};
float gFogParameters[4] = {};
}  // namespace RenderMethodConstants

namespace {

Device* gDevice = nullptr;
RenderContext* gCurrentRenderContext = nullptr;
TextureRenderContext* gCurrentTextureRenderContext = nullptr;

struct Constant {
    const char* name;
    const void* address;
};
// Init registers from this table and Shutdown removes by it, so a new constant needs only a new
// row here, plus its name in the set device_test.cpp expects. The leading "&" is part of the name
// and a lookup must include it. The addresses are those of the live arrays, so a change to a
// constant is seen by whoever holds its address.
const Constant kConstants[] = {
    {"&Vexl::RenderMethodConstants::gReflectionConstants", RenderMethodConstants::gReflectionConstants},
    {"&Vexl::RenderMethodConstants::gSkinningConstants", RenderMethodConstants::gSkinningConstants},
    {"&Vexl::RenderMethodConstants::gZeroOneTwoThree", RenderMethodConstants::gZeroOneTwoThree},
    {"&Vexl::RenderMethodConstants::gShadowColour", RenderMethodConstants::gShadowColour},
    {"&Vexl::RenderMethodConstants::gShadowProjectionMatrix", &RenderMethodConstants::gShadowProjectionMatrix},
    {"&Vexl::RenderMethodConstants::gEnvMapConstants", RenderMethodConstants::gEnvMapConstants},
    {"&Vexl::RenderMethodConstants::gScreenInfo", RenderMethodConstants::gScreenInfo},
    {"&Vexl::RenderMethodConstants::gFogParameters", RenderMethodConstants::gFogParameters},
};

template <class T>
ConstructorRegistry::Function AsFunction(T f) {
    // The registry stores functions of different signatures under one pointer type. Such a pointer
    // must be cast back to its real type before it is called.
    return reinterpret_cast<ConstructorRegistry::Function>(f);
}

// The pools outlive every device; they are emptied for good when the platform library ends,
// while the memory hooks still work.
void DestroyGlobalPools() {
    // Each pool is destroyed and at once rebuilt empty in the same place. A Device that outlives
    // the platform's exit functions still runs Shutdown on these objects, and it must find valid
    // ones.
    DynamicLoader::gSymbolPool.~SymbolPool();
    new (&DynamicLoader::gSymbolPool) SymbolPool();
    DynamicLoader::gSymbolTypeRegistry.~ConstructorRegistry();
    new (&DynamicLoader::gSymbolTypeRegistry) ConstructorRegistry();
    DynamicLoader::gRuntimeAllocRegistry.~ConstructorRegistry();
    new (&DynamicLoader::gRuntimeAllocRegistry) ConstructorRegistry();
}

// Versions 4.30 patch 0 to 5.01 patch 28 are the ones this library was built against.
bool VersionAccepted(int32_t version, int32_t patch) {
    // The number is major times 100 plus minor, and the patch matters only at the two ends: 430
    // with patch 0, 450 with patch 99 and 501 with patch 28 pass, while 429 and 501 with patch 29
    // do not.
    if (version < 430 || version > 501) return false;
    if (version == 430) return patch >= 0;
    if (version == 501) return patch <= 28;
    return true;
}

}  // namespace

extern HRESULT gStartResult;

Device* Device::Get() { return gDevice; }

Device::Device()
    : mpSettings(this),
      mVertexBufferSlots(255),
      mIndexBufferSlots(255),
      mTextCapacity(1024),
      mWindowedCaps(0),
      mpRenderContexts(nullptr),
      mpTextureRenderContexts(nullptr),
      mInitialised(0),
      mShutDown(0) {
    // The device is current from construction on, but nothing is registered and no Direct3D object
    // exists until Init.
    gDevice = this;
    gCurrentRenderContext = nullptr;
    CPU_getinfo();
}
void Device::AddStatistic(uint32_t index, uint32_t amount) {
    // An index past the table is ignored, so it cannot write outside the counters.
    if (index < FrameStats::kCount) FrameStats::gCurrent[index] += amount;
}


bool Device::Init() {
    // A repeated call is only reported; the start then runs again in full.
    if (mInitialised) SYS_printf("Vexl::Device::Init - Only call Init once");
    mInitialised = 1;
    mShutDown = 0;  // a device started again is ended again
    gIdentityTransform = Transform();
    gStartResult = 0;

    LevelPrintf(0, "Vexl graphics library\n");
    LevelPrintf(0, "Compiled on %s at %s by %s ...\n", __DATE__, __TIME__, VEXL_BUILDER);
    LevelPrintf(0, "Report graphics problems with the log of the run to the game's developers.\n");

    // Every start: the platform library's end forgets its exit functions once it has run them,
    // and a device started after it would leave its pools at the next end. The list keeps one.
    SYS_addexitfunc(DestroyGlobalPools);

    const SYS_VERSION& v = SYS_version;
    // Passing null to a %s is undefined, so an absent comment prints as empty text.
    const char* comment = v.comment ? v.comment : "";
    // The same field is labelled a build number up to 4.20 and a patch number after it.
    if (v.version <= 420)
        LevelPrintf(0, "TARN version : %d\nbuild : %d\ncomment : %s\n", (int)v.version, (int)v.build, comment);
    else
        LevelPrintf(0, "TARN version : %d\npatch : %d\ncomment : %s\n", (int)v.version, (int)v.build, comment);
    // An unexpected version only warns; the start goes on and can still succeed.
    if (!VersionAccepted(v.version, v.build)) {
        LevelPrintf(0, "/// WARNING ///\n\t");
        if (v.version <= 420)
            LevelPrintf(0,
                   "TARN version %i.%i patch %i to %i.%i patch %i is needed.  You are running on TARN version "
                   "%i.%i build %i\n",
                   4, 30, 0, 5, 1, 28, (int)(v.version / 100), (int)(v.version % 100), (int)v.build);
        else
            LevelPrintf(0,
                   "TARN version %i.%i patch %i to %i.%i patch %i is needed.  You are running on TARN version "
                   "%i.%i patch %i\n",
                   4, 30, 0, 5, 1, 28, (int)(v.version / 100), (int)(v.version % 100), (int)v.build);
        LevelPrintf(0, "\tThe version of TARN you are using may be incompatible.\n\tProceed with Caution\n");
    }

    // Needed again here, because Shutdown clears the pointer and another Device may have been
    // constructed since.
    gDevice = this;

    // These types serve objects that already lie in a loaded file, while the run-time registry
    // below serves those a file asks to have allocated. "Vexl::TAR" is in both, with different
    // functions. A file must be loaded after this point for its objects to find their
    // constructors.
    ConstructorRegistry& types = DynamicLoader::gSymbolTypeRegistry;
    types.Register("Vexl::TAR", AsFunction(&Constructors::TARConstructor), AsFunction(&Constructors::TARDestructor));
    types.Register("RenderMethod", AsFunction(&RenderMethod::LoaderConstruct),
                   AsFunction(&RenderMethod::LoaderDestroy));
    types.Register("Model", AsFunction(&Model::LoaderConstruct), AsFunction(&Model::LoaderDestroy));
    ConstructorRegistry& runtime = DynamicLoader::gRuntimeAllocRegistry;
    runtime.Register("Vexl::GeoPrimState", AsFunction(&GeoPrimState::CreateFromText),
                     AsFunction(&GeoPrimState::DestroyFromText));
    runtime.Register("Vexl::TAR", AsFunction(&Constructors::RuntimeAllocTARConstructor),
                     AsFunction(&Constructors::RuntimeAllocTARDestructor));

    ViewPort::RegisterMatrixSymbols();
    for (const Constant& c : kConstants) DynamicLoader::RegisterGlobalSymbol(c.name, c.address);

    if (gD3D) gD3D->Release();  // a repeated Init makes a fresh object
    gD3D = Direct3DCreate8(D3D_SDK_VERSION);
    // A failure here or in the probe below leaves the registrations in place; Shutdown, at the
    // latest from the destructor, removes them.
    if (!gD3D) return false;
    return RenderContextExtension::GetDeviceInfo() != nullptr;
}

Device::~Device() { Shutdown(); }

void Device::Shutdown() {
    // The pools and gD3D are shared by all devices. Without this test, deleting a device that was
    // shut down earlier would strip a newer one of its symbols.
    if (mShutDown) return;
    mShutDown = 1;
    for (const Constant& c : kConstants) DynamicLoader::gSymbolPool.RemoveSymbol(c.name);
    DynamicLoader::gSymbolTypeRegistry.Unregister("Vexl::TAR");
    DynamicLoader::gSymbolTypeRegistry.Unregister("RenderMethod");
    DynamicLoader::gSymbolTypeRegistry.Unregister("Model");
    DynamicLoader::gRuntimeAllocRegistry.Unregister("Vexl::TAR");
    DynamicLoader::gRuntimeAllocRegistry.Unregister("Vexl::GeoPrimState");
    // Takes what was not removed by name above: the matrix symbols of ViewPort and whatever
    // callers registered themselves.
    DynamicLoader::gSymbolPool.Clear();
    DynamicLoader::gRuntimeAllocRegistry.Clear();
    DynamicLoader::gSymbolTypeRegistry.Clear();

    while (mpRenderContexts) DeleteRenderContext(mpRenderContexts);
    while (mpTextureRenderContexts) DeleteTextureRenderContext(mpTextureRenderContexts);
    // The program's own methods built their effects (and shaders) on this device: they go with
    // it, and the next device's first set-up builds them again.
    for (RenderMethod* m = gRenderMethodList; m; m = m->myLink) {
        // Runs before the release of gD3D below, so the effects are gone by the time its reference
        // count is checked.
        RenderMethod::Destruct(m);
        delete m->myETT;
        // Null marks the effect as not built; a stale pointer here would be deleted a second time
        // at the next shutdown.
        m->myETT = nullptr;
    }

    if (gD3D) {
        // Release returns the references still held. Anything above 0 means someone else keeps the
        // object, which is reported, but the library drops its pointer either way.
        ULONG left = gD3D->Release();
        if (left != 0) SYS_printf("Vexl Error -- D3D Object not released because ref count not 0\n");
        LevelPrintf(0, "D3D Object ref count is %i\n", (int)left);
        gD3D = nullptr;
    }
    // What was learnt about the card belonged to that Direct3D object.
    RenderContextExtension::ForgetDeviceInfo();
    // A device constructed later has taken this pointer over and must keep it.
    if (gDevice == this) gDevice = nullptr;
    gCurrentRenderContext = nullptr;
    gCurrentTextureRenderContext = nullptr;
}

RenderContext* Device::NewRenderContext() {
    void* block = Alloc(sizeof(RenderContext), "Vexl::RenderContext new");
    if (!block) return nullptr;
    // Built in hook memory, so the context must end through DeleteRenderContext, which runs the
    // destructor and frees the block; a plain delete would bypass the hook.
    RenderContext* rc = new (block) RenderContext(this);
    rc->mpNext = mpRenderContexts;
    mpRenderContexts = rc;
    gCurrentRenderContext = rc;
    return rc;
}

void Device::DeleteRenderContext(RenderContext* context) {
    // link is the address of the pointer that leads to the node, so the head and a later node are
    // unlinked by the same assignment.
    RenderContext** link = &mpRenderContexts;
    while (*link && *link != context) link = &(*link)->mpNext;
    // The search compares addresses and reads only nodes still in the list, so a context deleted
    // before is reported without being touched.
    if (!context || !*link) {
        SYS_printf("Trying to delete a non-existent RenderContext\n");
        return;
    }
    *link = context->mpNext;
    // Comes after the unlinking, so the head is a live context or null. With a made first and then
    // b, deleting b makes a current.
    if (gCurrentRenderContext == context) gCurrentRenderContext = mpRenderContexts;
    context->~RenderContext();
    Free(context, sizeof(RenderContext));
}

RenderContext* Device::GetCurrentRenderContext() const { return gCurrentRenderContext; }
void Device::SetCurrentRenderContext(RenderContext* context) { gCurrentRenderContext = context; }

TextureRenderContext* Device::NewTextureRenderContext() {
    void* block = Alloc(sizeof(TextureRenderContext), "Vexl::TextureRenderContext new");
    if (!block) return nullptr;
    // Unlike a new render context, this one does not become current; its BeginFrame does that.
    TextureRenderContext* trc = new (block) TextureRenderContext(this);
    trc->mpNext = mpTextureRenderContexts;
    mpTextureRenderContexts = trc;
    return trc;
}

void Device::DeleteTextureRenderContext(TextureRenderContext* context) {
    TextureRenderContext** link = &mpTextureRenderContexts;
    while (*link && *link != context) link = &(*link)->mpNext;
    if (!context || !*link) {
        SYS_printf("Trying to delete a non-existent TextureRenderContext\n");
        return;
    }
    *link = context->mpNext;
    // No other texture context takes its place, since being current lasts only for a frame.
    if (gCurrentTextureRenderContext == context) gCurrentTextureRenderContext = nullptr;
    context->~TextureRenderContext();
    Free(context, sizeof(TextureRenderContext));
}

TextureRenderContext* Device::GetCurrentTextureRenderContext() const { return gCurrentTextureRenderContext; }
void Device::SetCurrentTextureRenderContext(TextureRenderContext* context) { gCurrentTextureRenderContext = context; }

}  // namespace Vexl
