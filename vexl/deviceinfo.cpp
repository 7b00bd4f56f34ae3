// Adapters and device information: what the card can do, probed once with a hidden window and
// a temporary device when the library starts, then refreshed by every device creation or reset.
#include <cstring>

#include "cmn/tarn/print.h"
#include "pc/tarn/devinfo.h"
#include "port/win/window.h"
#include "vexl/device.h"
#include "vexl/print.h"
#include "vexl/rendercontext.h"
#include "vexl/tar.h"

namespace Vexl {

namespace {

// Full-screen and windowed answers are kept apart: the query fills one shared record, and the
// second query would otherwise overwrite what the first one found.
DEVINFO gFullScreenRecord;
DEVINFO gWindowedRecord;
// A null pointer here means that this mode has not been queried yet or its answer was dropped.
// Otherwise it points at the record of the same mode above, so callers of GetDeviceInfo hold
// pointers into static storage that the next StoreDeviceInfo for that mode overwrites.
DEVINFO* gFullScreenInfo = nullptr;
DEVINFO* gWindowedInfo = nullptr;
uint8_t gHardwareVertexShaders = 0;
uint8_t gHardwareTransformAndLight = 0;

const char kProbeClass[] = "Vexl PC Caps Retrieval";

// Cards whose vertex shaders are not trusted in hardware.
const uint32_t kNoHardwareShaders[] = {0x10024C57, 0x10025157, 0x10DE0171, 0x53339102};

const D3DFORMAT k8Bit[] = {D3DFMT_R3G3B2};
// Order is preference: the searches below take the first entry the card accepts. The lengths 1, 5,
// 1 and 2 are repeated by hand in TexturePreferences and FindBackBufferFormat, so a format added
// here needs those counts changed too.
const D3DFORMAT k16Bit[] = {D3DFMT_R5G6B5, D3DFMT_A1R5G5B5, D3DFMT_X1R5G5B5, D3DFMT_A8R3G3B2, D3DFMT_X4R4G4B4};
const D3DFORMAT k24Bit[] = {D3DFMT_R8G8B8};
const D3DFORMAT k32Bit[] = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8};

struct FormatList {
    const D3DFORMAT* formats;
    size_t count;
};

// An unsupported depth gives a count of 0, which the callers use to skip GetDeviceInfo and with it
// a possible probe.
FormatList TexturePreferences(uint32_t bits) {
    switch (bits) {
        case 8: return {k8Bit, 1};
        case 16: return {k16Bit, 5};
        case 24: return {k24Bit, 1};
        case 32: return {k32Bit, 2};
        default: return {nullptr, 0};
    }
}

bool Accepted(const DEVINFO* info, D3DFORMAT f) {
    if (!info) return false;
    // Zero entries are skipped rather than taken as the end of the list. Without the test for
    // zero, a request for D3DFMT_UNKNOWN, whose value is 0, would match an empty slot.
    for (uint32_t t : info->texformats)
        if (t && t == (uint32_t)f) return true;
    return false;
}

LRESULT ProbeWindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    return DefWindowProcA(window, message, wparam, lparam);
}

}  // namespace

// Called by the device creation and reset with the query's result.
void StoreDeviceInfo(uint32_t windowMode, DEVINFO* info) {
    bool windowed = windowMode == 1 || windowMode == 3;
    // A reference to the pointer itself, so the assignments below change the global slot of the
    // chosen mode and leave the other mode alone.
    DEVINFO*& slot = windowed ? gWindowedInfo : gFullScreenInfo;
    if (!info) {
        slot = nullptr;
        return;
    }
    DEVINFO& record = windowed ? gWindowedRecord : gFullScreenRecord;
    // The whole structure is copied because the caller's record is shared between queries. The
    // slot is set after the copy, so it points at a filled record.
    record = *info;
    slot = &record;
}

// Counts stored bits, including unused ones: X1R5G5B5 gives 16 and X8R8G8B8 gives 32.
// Depth-stencil and other unlisted formats give 0, which callers must read as unknown and not
// divide by.
uint32_t GetFormatBitsPerPixel(D3DFORMAT format) {
    switch (format) {
        case D3DFMT_R8G8B8: return 24;
        case D3DFMT_A8R8G8B8:
        case D3DFMT_X8R8G8B8: return 32;
        case D3DFMT_R5G6B5:
        case D3DFMT_X1R5G5B5:
        case D3DFMT_A1R5G5B5:
        case D3DFMT_A4R4G4B4:
        case D3DFMT_A8R3G3B2:
        case D3DFMT_X4R4G4B4: return 16;
        case D3DFMT_R3G3B2:
        case D3DFMT_A8: return 8;
        default: return 0;
    }
}

HRESULT gStartResult = 0;

HRESULT GetStartResult() { return gStartResult; }

DEVINFO* RenderContextExtension::GetDeviceInfo() {
    Device* device = Device::Get();
    if (!device)
        SYS_printf("Must have created and initialized an Vexl::Device object prior to calling GetDeviceInfo\n");
    bool windowedCaps = device && device->GetWindowedCaps();
    // The probe's own device set-up asks again; it gets what is known so far instead of probing
    // without end.
    static bool sProbing = false;
    // A probe runs when the slot that is needed is empty; a gap in the other slot alone does not
    // start one. For example, with full-screen data known and windowed data missing, a full-screen
    // request sets probed to true without opening a window.
    if ((!gFullScreenInfo || !gWindowedInfo) && !sProbing) {
        DEVINFO* needed = windowedCaps ? gWindowedInfo : gFullScreenInfo;
        sProbing = true;
        bool probed = needed || ProbeDeviceInformation(windowedCaps);
        sProbing = false;
        if (!probed) return nullptr;
    }
    // Windowed capabilities, when asked for and known, win over the mode of the current context.
    if (windowedCaps && gWindowedInfo) return gWindowedInfo;
    RenderContext* rc = device ? device->GetCurrentRenderContext() : nullptr;
    // Without a live device or a current context there is no window mode to go by, so the
    // full-screen record answers. It also stands in when windowed data was asked for but is still
    // missing. The result can be null, for instance during a nested call from the probe.
    if (!gD3DDevice || !rc || windowedCaps) return gFullScreenInfo;
    switch (rc->GetWindowMode()) {
        case 0:
        case 2: return gFullScreenInfo;
        case 1:
        case 3: return gWindowedInfo;
        default: return nullptr;
    }
}

void RenderContextExtension::ForgetDeviceInfo() {
    // Only the pointers are cleared; the records keep their bytes. The next GetDeviceInfo probes
    // again, while the two hardware flags stay 0 until the Detect methods are run again.
    gFullScreenInfo = gWindowedInfo = nullptr;
    gHardwareVertexShaders = gHardwareTransformAndLight = 0;
}

HWND RenderContextExtension::CreateProbeWindow() {
    // The window class must already be registered, as ProbeDeviceInformation does. The style is 0,
    // without WS_VISIBLE, so the window never appears on screen.
    HWND window = CreateWindowExA(0, kProbeClass, kProbeClass, 0, CW_USEDEFAULT, CW_USEDEFAULT, 100, 100,
                                  GetDesktopWindow(), nullptr, GetModuleHandleA(nullptr), nullptr);
    if (window) UpdateWindow(window);
    return window;
}

// Runs a full device set-up on a throwaway context and then removes it. The answers are not
// returned from here: device creation passes them to StoreDeviceInfo, and the result only says
// whether the set-up succeeded.
bool RenderContextExtension::ProbeDeviceInformation(bool windowed) {
    Device* device = Device::Get();
    RenderContext* rc = device ? device->NewRenderContext() : nullptr;
    if (!rc) return false;
    rc->SetSize(640, 480);
    rc->SetFrontBufferDepth(16);
    rc->SetBackBufferDepth(16);
    rc->SetZBufferDepth(16);

    WNDCLASSA cls = {};
    cls.style = CS_CLASSDC;
    cls.lpfnWndProc = ProbeWindowProc;
    cls.hInstance = GetModuleHandleA(nullptr);
    cls.lpszClassName = kProbeClass;
    RegisterClassA(&cls);
    HWND window = CreateProbeWindow();
    // The context is given the address of a local variable, so it must not outlive this function;
    // it is deleted below before the return.
    rc->SetCallerWindow(&window);
    // Mode 3 counts as windowed and mode 2 as full-screen, matching the split in StoreDeviceInfo,
    // so the result lands in the slot that GetDeviceInfo found empty.
    rc->SetWindowMode(windowed ? 3 : 2);
    uint32_t result = rc->SetupCallerWindow(windowed, true);
    // Has to be read before the context is deleted, since the error code lives in it. Success is
    // stored as 0.
    gStartResult = result >= 1 ? 0 : rc->GetLastResult();

    device->DeleteRenderContext(rc);
    if (gWindow == window) gWindow = nullptr;  // borrowed for the probe only
    // The order matters: the context that uses the window goes first, then the window, then the
    // class, because Windows refuses to unregister a class that still has windows.
    if (window) DestroyWindow(window);
    UnregisterClassA(kProbeClass, GetModuleHandleA(nullptr));
    return result >= 1;
}

void RenderContextExtension::DetectHardwareTransformAndLight() {
    const DEVINFO* info = GetDeviceInfo();
    const DWORD need = D3DDEVCAPS_HWRASTERIZATION | D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    // Comparing with the whole mask demands both bits; a plain non-zero test would accept a card
    // that rasterises in hardware but transforms in software.
    gHardwareTransformAndLight = info && (info->caps.DevCaps & need) == need;
}

void RenderContextExtension::DetectHardwareVertexShaders() {
    const DEVINFO* info = GetDeviceInfo();
    // Cleared first so that each early return below leaves the answer at no, even if an earlier
    // call had set it.
    gHardwareVertexShaders = 0;
    if (!info) return;
    const DWORD need = D3DDEVCAPS_HWRASTERIZATION | D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_PUREDEVICE;
    if ((info->caps.DevCaps & need) != need) return;
    for (uint32_t card : kNoHardwareShaders)
        if (info->vendordevice == card) return;
    // The major version sits in bits 8 to 15. A version word of 0xFFFE0101 gives 1 and passes,
    // while 0xFFFE0000 gives 0 and fails.
    gHardwareVertexShaders = ((info->caps.VertexShaderVersion >> 8) & 0xFF) >= 1;
}

uint8_t RenderContextExtension::HasHardwareVertexShaders() { return gHardwareVertexShaders; }
uint8_t RenderContextExtension::HasHardwareTransformAndLight() { return gHardwareTransformAndLight; }

uint32_t RenderContextExtension::GetAdapterCount() const { return gD3D ? gD3D->GetAdapterCount() : 0; }

char* RenderContextExtension::GetAdapterName(uint32_t adapter) const {
    if (!gD3D) return nullptr;
    D3DADAPTER_IDENTIFIER8 id;
    if (FAILED(gD3D->GetAdapterIdentifier(adapter, D3DENUM_NO_WHQL_LEVEL, &id))) return nullptr;
    // The caller receives a new 512-byte block and has to release it; no pointer to it is kept
    // here. The size matches the Description field of the Direct3D 8 identifier, so the copy below
    // reads exactly that field.
    char* name = (char*)Alloc(512, "Vexl Adapter Name");
    if (!name) return nullptr;
    std::memcpy(name, id.Description, 512);
    name[511] = 0;
    return name;
}

bool RenderContextExtension::SetAdapter(uint32_t adapter) {
    // With no Direct3D object the count is 0, so any adapter number is refused. The choice is just
    // recorded in the owner; nothing here moves an existing device to the new adapter.
    if (adapter >= GetAdapterCount()) return false;
    mpOwner->mAdapter = adapter;
    return true;
}

uint32_t RenderContextExtension::GetAdapter() const { return mpOwner->mAdapter; }
D3DDEVTYPE RenderContextExtension::GetDeviceType() const { return mpOwner->mDeviceType; }
D3DFORMAT RenderContextExtension::GetBackBufferFormat() const { return mpOwner->mBackBufferFormat; }

D3DFORMAT RenderContextExtension::FindTextureFormat(uint32_t bits) const {
    FormatList list = TexturePreferences(bits);
    const DEVINFO* info = list.count ? GetDeviceInfo() : nullptr;
    // If a card lists A1R5G5B5 but not R5G6B5, a request for 16 bits passes over the first entry
    // and returns the second. Missing device information makes Accepted fail for each entry, so
    // the result is D3DFMT_UNKNOWN.
    for (size_t i = 0; i < list.count; ++i)
        if (Accepted(info, list.formats[i])) return list.formats[i];
    return D3DFMT_UNKNOWN;
}

D3DFORMAT RenderContextExtension::FindRenderTargetFormat(uint32_t bits) const {
    const RenderContext* rc = mpOwner;
    FormatList list = TexturePreferences(bits);
    const DEVINFO* info = list.count ? GetDeviceInfo() : nullptr;
    for (size_t i = 0; i < list.count; ++i) {
        D3DFORMAT f = list.formats[i];
        // Being a texture format is not enough: the driver is also asked whether it can be drawn
        // into under the owner's current display format, so the answer can change with
        // mDisplayFormat.
        if (Accepted(info, f) && gD3D &&
            SUCCEEDED(gD3D->CheckDeviceFormat(rc->mAdapter, rc->mDeviceType, rc->mDisplayFormat,
                                              D3DUSAGE_RENDERTARGET, D3DRTYPE_TEXTURE, f)))
            return f;
    }
    return D3DFMT_UNKNOWN;
}

D3DFORMAT RenderContextExtension::FindBackBufferFormat(uint32_t adapter, uint32_t depth, bool windowed) {
    RenderContext* rc = mpOwner;
    if (!gD3D) return D3DFMT_UNKNOWN;
    // A windowed back buffer takes the desktop's format, so depth is ignored. This branch also
    // stores the format in the owner, which means that the check methods calling this function
    // change mBackBufferFormat in windowed mode; the full-screen branch just returns its result.
    // If the mode query fails, the zeroed structure yields D3DFMT_UNKNOWN.
    if (windowed) {
        D3DDISPLAYMODE mode = {};
        gD3D->GetAdapterDisplayMode(adapter, &mode);
        rc->mBackBufferFormat = mode.Format;
        return mode.Format;
    }
    auto search = [&](const D3DFORMAT* list, size_t n) {
        for (size_t i = 0; i < n; ++i)
            if (SUCCEEDED(gD3D->CheckDeviceType(adapter, rc->mDeviceType, list[i], list[i], FALSE))) return list[i];
        return D3DFMT_UNKNOWN;
    };
    // Any depth above 16, such as 24, searches the 32-bit list and then falls back to the 16-bit
    // one. A depth of 16 or less has no second attempt and fails without a message.
    D3DFORMAT f = depth <= 16 ? search(k16Bit, 5) : search(k32Bit, 2);
    if (f == D3DFMT_UNKNOWN && depth > 16) {
        f = search(k16Bit, 5);
        // The game routes the library's prints to its debug log.
        if (f == D3DFMT_UNKNOWN) LevelPrintf(0, "ERROR -- CheckForValidZBufferFormats -- invalid backbufferdepth\n");
    }
    return f;
}

D3DFORMAT RenderContextExtension::FindDepthStencilFormat(uint32_t adapter, D3DFORMAT colour, uint32_t zbits,
                                                         uint32_t stencilbits) const {
    const RenderContext* rc = mpOwner;
    D3DFORMAT f = D3DFMT_UNKNOWN;
    // Bit counts must match one of these pairs exactly, except that 32 depth bits ignore the
    // stencil count. A pair such as 16 and 8 stays unknown and is not rounded to a near format.
    if (zbits == 16 && stencilbits == 0) f = D3DFMT_D16;
    else if (zbits == 15 && stencilbits == 1) f = D3DFMT_D15S1;
    else if (zbits == 24 && stencilbits == 0) f = D3DFMT_D24X8;
    else if (zbits == 24 && stencilbits == 8) f = D3DFMT_D24S8;
    else if (zbits == 24 && stencilbits == 4) f = D3DFMT_D24X4S4;
    else if (zbits == 32) f = D3DFMT_D32;
    if (f == D3DFMT_UNKNOWN || !gD3D) return D3DFMT_UNKNOWN;
    // Two separate questions: whether the format works as a depth surface at all in this display
    // format, and whether it can be paired with a colour buffer of that format. Either one failing
    // rules it out.
    if (FAILED(gD3D->CheckDeviceFormat(adapter, rc->mDeviceType, colour, D3DUSAGE_DEPTHSTENCIL, D3DRTYPE_SURFACE, f)) ||
        FAILED(gD3D->CheckDepthStencilMatch(adapter, rc->mDeviceType, colour, colour, f)))
        return D3DFMT_UNKNOWN;
    return f;
}

bool RenderContextExtension::CheckForValidZBufferFormats(uint32_t adapter, uint32_t depth, uint32_t zbits,
                                                         uint32_t stencilbits, bool windowed) {
    if (!gD3D) {
        SYS_printf("ERROR -- Device::Init must be called prior to calling "
                   "RenderContextExtension::CheckAndSetZBufferFormats\n");
        return false;
    }
    // The colour format has to be settled first, because the depth format is judged against it.
    D3DFORMAT colour = FindBackBufferFormat(adapter, depth, windowed);
    if (colour == D3DFMT_UNKNOWN) return false;
    return FindDepthStencilFormat(adapter, colour, zbits, stencilbits) != D3DFMT_UNKNOWN;
}

bool RenderContextExtension::CheckMultiSampleType(uint32_t adapter, uint32_t depth, uint32_t zbits,
                                                  uint32_t stencilbits, uint32_t type, bool windowed) {
    if (!gD3D) return false;
    D3DFORMAT colour = FindBackBufferFormat(adapter, depth, windowed);
    D3DFORMAT z = FindDepthStencilFormat(adapter, colour, zbits, stencilbits);
    D3DDEVTYPE devtype = mpOwner->mDeviceType;
    // Colour and depth surfaces must both support the sample type, since Direct3D requires them to
    // use the same one when bound together.
    return SUCCEEDED(gD3D->CheckDeviceMultiSampleType(adapter, devtype, colour, windowed,
                                                      (D3DMULTISAMPLE_TYPE)type)) &&
           SUCCEEDED(gD3D->CheckDeviceMultiSampleType(adapter, devtype, z, windowed, (D3DMULTISAMPLE_TYPE)type));
}

// Two small textures bound straight to the device: the library's texture objects only carry
// what the device is given here (linear filters, their own stage binding).
bool RenderContextExtension::ValidateTwoStageBlend() const {
    if (!gD3DDevice) return false;
    // What the device's stages hold is unknown here: let the textures send all of it.
    TARExtension::ResetStageCache();
    TAR* textures[2] = {};
    for (uint32_t stage = 0; stage < 2; ++stage) {
        textures[stage] = TARExtension::CreateTAR(8, 8, 32);
        if (!textures[stage]) continue;
        textures[stage]->GetExtension()->SetStage(stage);
        textures[stage]->SetFilterMode(D3DTEXF_LINEAR);
        textures[stage]->SetMIPMAPMode(D3DTEXF_LINEAR);
        textures[stage]->Use();
    }
    // Stage 0 passes its texture through and stage 1 multiplies it by its own. ValidateDevice
    // judges the states and textures set at that moment, so all of them must be in place before
    // the call.
    gD3DDevice->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    gD3DDevice->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    gD3DDevice->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_MODULATE);
    gD3DDevice->SetTextureStageState(1, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    gD3DDevice->SetTextureStageState(1, D3DTSS_COLORARG2, D3DTA_CURRENT);
    DWORD passes = 0;
    // A card that could do the blend by drawing twice reports 2 passes and is answered with false.
    bool ok = SUCCEEDED(gD3DDevice->ValidateDevice(&passes)) && passes == 1;
    // Deleting a bound texture unbinds it from its stage.
    for (TAR* tar : textures) TAR::Delete(tar, true);
    // The stage caches no longer say what the device holds.
    TARExtension::ResetStageCache();
    return ok;
}

uint32_t RenderContextExtension::GetAvailableTextureMemory() const {
    return gD3DDevice ? gD3DDevice->GetAvailableTextureMem() : 0;
}

}  // namespace Vexl
