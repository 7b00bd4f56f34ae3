#include "source/sim/render/vexlinit.h"

#include "port/win/window.h"
#include "source/sim/render/rendercapabilities.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/system_init/argmanager.h"
#include "vexl/device.h"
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
    Vexl::SetAllocHook(vexlAlloc);
    Vexl::SetFreeHook(vexlFree);
    MemClass_PushName("gVexlDev", CLASS_RENDER);
    gVexlDev = new Vexl::Device;
    MemClass_PopName();
    gVexlDev->SetVertexBufferSlots(7500);
    gVexlDev->SetIndexBufferSlots(7500);
    MemClass_PushName("gVexlDev_Init", CLASS_RENDER);
    bool started = gVexlDev->Init();
    MemClass_PopName();
    if (!started) return 1;
    gVexlDisp = gVexlDev->NewRenderContext();
    if (!gVexlDisp) return 3;
    gVexlDisp->SetWaitForVerticalBlank(ArgManager::IsSet(ARG_SYNCVBL) ? 1 : 0);
    gDrawState = 1;
    return setDisplayMode();
}

void VexlInit_Shutdown() {
    gDrawState = 2;
    if (gVexlDev && gVexlDisp) gVexlDev->DeleteRenderContext(gVexlDisp);
    gVexlDisp = nullptr;
    delete gVexlDev;
    gVexlDev = nullptr;
}

void VexlInit_LeaveDrawState() { ClipCursor(nullptr); }

unsigned VexlInit_GetDrawState() { return gDrawState; }
