// The device: creation, the swap chain, Present and device loss, Reset with the pool rules,
// resources, render targets, Clear and surface copies.
#include <emmintrin.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "port/d3d8/d3d8.h"
#include "port/d3d8/drawrecord.h"
#include "port/d3d8/format.h"
#include "port/d3d8/profile.h"
#include "port/d3d8/raster.h"
#include "port/d3d8/recorder.h"
#include "port/win/clock.h"
#include "port/win/window.h"

namespace {

// Devices in creation order. The constructor adds to the list and the destructor removes from it,
// so its last entry is the newest device still alive. Being a function-local static, the list
// exists from its first use, whatever the order of static initialisation.
std::vector<IDirect3DDevice8*>& liveDevices() {
    static std::vector<IDirect3DDevice8*> v;
    return v;
}

// Checked by Present. With it off, frames are still copied to the front image and offered to the
// dump; they just do not go to the window.
bool gShowFrames = true;
D3D8StageHook gStageHook;

template <class T>
bool contains(const std::vector<T>& v, const T& x) {
    return std::find(v.begin(), v.end(), x) != v.end();
}

// A power of two shares no bit with the number below it: 8 & 7 is 0, while 6 & 5 is 4. Zero is
// refused separately, since 0 & (0 - 1) is also 0.
bool isPow2(UINT v) { return v && !(v & (v - 1)); }

const char* typeName(D3DRESOURCETYPE t) {
    switch (t) {
        case D3DRTYPE_SURFACE: return "surface";
        case D3DRTYPE_TEXTURE: return "texture";
        case D3DRTYPE_VERTEXBUFFER: return "vertex buffer";
        case D3DRTYPE_INDEXBUFFER: return "index buffer";
        default: return "resource";
    }
}

// Sets [x1, x2) of rows [y1, y2) of a 32-bit surface to value: the first row value by value, the
// others copied from it, which costs far less under an emulator than a store per value.
void fillRows32(uint8_t* bits, UINT pitch, LONG x1, LONG x2, LONG y1, LONG y2, uint32_t value) {
    // An empty or inverted area, as a clear rectangle outside the viewport gives, must stop here:
    // x2 - x1 would turn into a huge size_t in the copy below.
    if (x1 >= x2 || y1 >= y2) return;
    uint8_t* first = bits + (size_t)y1 * pitch + (size_t)x1 * 4;
    std::fill((uint32_t*)first, (uint32_t*)first + (x2 - x1), value);
    for (LONG y = y1 + 1; y < y2; ++y) std::memcpy(first + (size_t)(y - y1) * pitch, first, (size_t)(x2 - x1) * 4);
}

}  // namespace

void D3D8_SetStageHook(D3D8StageHook hook) { gStageHook = hook; }

void D3D8_StageMark(int stage, bool begin) {
    if (gStageHook) gStageHook(stage, begin);
}

namespace D3D8Test {

IDirect3DDevice8* CurrentDevice() { return liveDevices().empty() ? nullptr : liveDevices().back(); }

void SetLost(IDirect3DDevice8::LostState state, int pollsUntilNotReset) {
    if (IDirect3DDevice8* d = CurrentDevice()) d->SetLostState(state, pollsUntilNotReset);
}

void SetShowFrames(bool on) { gShowFrames = on; }

namespace {
bool gDesktopChangePending;
int gDesktopChange[3];
}  // namespace

// Holds one change for later: a second call before it is applied replaces the first.
void SetDesktopChangeAtCreate(int width, int height, int bitsPerPixel) {
    gDesktopChangePending = true;
    gDesktopChange[0] = width;
    gDesktopChange[1] = height;
    gDesktopChange[2] = bitsPerPixel;
}

void ApplyDesktopChangeAtCreate() {
    if (!gDesktopChangePending) return;
    // Cleared before the mode change, so one request is applied once and later calls leave the
    // desktop alone.
    gDesktopChangePending = false;
    Win_ChangeCurrentDesktopMode(gDesktopChange[0], gDesktopChange[1], gDesktopChange[2]);
}

}  // namespace D3D8Test

// The device holds an internal reference on its IDirect3D8 until the destructor. No swap chain is
// made here; BuildSwapChain has to run before Present can succeed.
IDirect3DDevice8::IDirect3DDevice8(IDirect3D8* d3d, UINT adapter, D3DDEVTYPE type, HWND focus, DWORD behaviour)
    : m_d3d(d3d), m_creation{adapter, type, focus, behaviour} {
    m_d3d->AddInternalRef();
    m_softwareVP = (behaviour & D3DCREATE_SOFTWARE_VERTEXPROCESSING) != 0;
    // An identity ramp: 257 stretches 8 bits to 16 exactly, so 0 stays 0 and 255 becomes 65535.
    for (int i = 0; i < 256; ++i) m_gamma.red[i] = m_gamma.green[i] = m_gamma.blue[i] = (WORD)(i * 257);
    liveDevices().push_back(this);
    // A game that waits for the display's pace leaves its queued drawing to go on meanwhile.
    Clock::SetBeforeWait(D3D8_SendQueued);
}

IDirect3DDevice8::~IDirect3DDevice8() {
    // Queued draws are finished first, because they may still use the surfaces and buffers that
    // are let go below.
    D3D8_FinishDraws();
    m_destroying = true;
    UnbindAll();
    DropSwapChain();
    // Objects callers still hold outlive the device; they must not call back into it.
    for (IDirect3DResource8* r : m_resources) r->m_device = nullptr;
    m_resources.clear();
    auto& live = liveDevices();
    live.erase(std::remove(live.begin(), live.end(), this), live.end());
    m_d3d->ReleaseInternal();
}

void IDirect3DDevice8::AddResource(IDirect3DResource8* r) { m_resources.push_back(r); }

void IDirect3DDevice8::RemoveResource(IDirect3DResource8* r) {
    m_resources.erase(std::remove(m_resources.begin(), m_resources.end(), r), m_resources.end());
}

// The poll count matters only for LOST_LOST; the other states store -1, which TestCooperativeLevel
// does not count down.
void IDirect3DDevice8::SetLostState(LostState state, int pollsUntilNotReset) {
    m_lost = state;
    m_lostPolls = state == LOST_LOST ? pollsUntilNotReset : -1;
}

// ---- presentation parameters and the swap chain ----------------------------------------------
HRESULT IDirect3DDevice8::CheckPresentParameters(D3DPRESENT_PARAMETERS* pp) const {
    // Fills defaults into *pp as well as checking it, so a caller that must leave its own
    // structure alone on failure passes a copy, as Reset does.
    const D3D8Profile& p = D3D8Test::Profile();
    if (pp->BackBufferCount > 3) return D3DERR_INVALIDCALL;
    if (pp->BackBufferCount == 0) pp->BackBufferCount = 1;
    if (pp->SwapEffect < D3DSWAPEFFECT_DISCARD || pp->SwapEffect > D3DSWAPEFFECT_COPY_VSYNC)
        return D3DERR_INVALIDCALL;
    // The range test above leaves COPY and COPY_VSYNC here, and both work with exactly one back
    // buffer.
    if (pp->SwapEffect >= D3DSWAPEFFECT_COPY && pp->BackBufferCount != 1) return D3DERR_INVALIDCALL;
    if (pp->Flags & ~(DWORD)D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) return D3DERR_INVALIDCALL;
    // Multisampling is taken only with DISCARD and a back buffer that cannot be locked, and for a
    // sample type the profile lists.
    if (pp->MultiSampleType != D3DMULTISAMPLE_NONE &&
        (!contains(p.multiSampleTypes, pp->MultiSampleType) || pp->SwapEffect != D3DSWAPEFFECT_DISCARD ||
         (pp->Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER)))
        return D3DERR_INVALIDCALL;
    D3DFORMAT display;
    if (pp->Windowed) {
        // The window's size when none is given; there is no window to measure here.
        if (pp->BackBufferWidth == 0) pp->BackBufferWidth = 640;
        if (pp->BackBufferHeight == 0) pp->BackBufferHeight = 480;
        if (pp->FullScreen_RefreshRateInHz != 0 || pp->FullScreen_PresentationInterval != 0)
            return D3DERR_INVALIDCALL;
        display = p.desktop.Format;
        if (!contains(p.displayPairs, std::make_pair(display, pp->BackBufferFormat))) return D3DERR_INVALIDCALL;
    } else {
        // Full screen, the display format follows from the back buffer format: the first pair in
        // the profile that has it wins.
        display = D3DFMT_UNKNOWN;
        for (const auto& pr : p.displayPairs)
            if (pr.second == pp->BackBufferFormat) {
                display = pr.first;
                break;
            }
        if (display == D3DFMT_UNKNOWN) return D3DERR_INVALIDCALL;
        // Size and rate are judged over the whole mode list. A rate of 0 accepts whatever the
        // matching modes offer; another rate must belong to a mode with this size and display
        // format.
        bool sizeOk = false, rateOk = pp->FullScreen_RefreshRateInHz == 0;
        for (const D3DDISPLAYMODE& m : p.modes)
            if (m.Width == pp->BackBufferWidth && m.Height == pp->BackBufferHeight && m.Format == display) {
                sizeOk = true;
                rateOk = rateOk || m.RefreshRate == pp->FullScreen_RefreshRateInHz;
            }
        if (!sizeOk || !rateOk) return D3DERR_INVALIDCALL;
        UINT iv = pp->FullScreen_PresentationInterval;
        // A single interval bit that the caps contain, or 0 for the default: 3 has two bits set
        // and is refused.
        if (iv != 0 && (!isPow2(iv) || !(p.caps.PresentationIntervals & iv))) return D3DERR_INVALIDCALL;
    }
    if (pp->BackBufferWidth > 8192 || pp->BackBufferHeight > 8192) return D3DERR_INVALIDCALL;
    if (pp->EnableAutoDepthStencil) {
        D3DFORMAT df = pp->AutoDepthStencilFormat;
        if (!D3D8Fmt_IsDepth(df) || !contains(p.depthFormats, df) ||
            contains(p.depthMismatches, std::make_pair(pp->BackBufferFormat, df)))
            return D3DERR_INVALIDCALL;
    }
    return D3D_OK;
}

// Appends to m_backBuffers and overwrites m_autoDepth without releasing either, so DropSwapChain
// must have emptied a previous chain. The parameters must have passed CheckPresentParameters,
// which also makes the back buffer count at least 1.
HRESULT IDirect3DDevice8::BuildSwapChain(const D3DPRESENT_PARAMETERS& pp) {
    m_params = pp;
    bool lockable = (pp.Flags & D3DPRESENTFLAG_LOCKABLE_BACKBUFFER) != 0;
    for (UINT i = 0; i < pp.BackBufferCount; ++i) {
        IDirect3DSurface8* s = new IDirect3DSurface8(this, pp.BackBufferWidth, pp.BackBufferHeight,
                                                     pp.BackBufferFormat, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT,
                                                     pp.MultiSampleType, lockable,
                                                     IDirect3DResource8::OWNER_DEVICE, nullptr);
        // The device's own hold on the surface, given back in DropSwapChain.
        s->AddInternalRef();
        m_backBuffers.push_back(s);
    }
    if (pp.EnableAutoDepthStencil) {
        m_autoDepth = new IDirect3DSurface8(this, pp.BackBufferWidth, pp.BackBufferHeight, pp.AutoDepthStencilFormat,
                                            D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, pp.MultiSampleType,
                                            pp.AutoDepthStencilFormat == D3DFMT_D16_LOCKABLE,
                                            IDirect3DResource8::OWNER_DEVICE, nullptr);
        m_autoDepth->AddInternalRef();
    }
    // The window thread may still be reading the front image, whose storage the assign below can
    // replace.
    D3D8_WaitFrameShown();
    m_frontWidth = pp.BackBufferWidth;
    m_frontHeight = pp.BackBufferHeight;
    // Before the first Present the front image is opaque black and needs no correction, hence
    // m_frontFinished.
    m_front.assign((size_t)m_frontWidth * m_frontHeight, 0xFF000000u);
    m_frontFinished = true;
    SetDefaultState();
    return D3D_OK;
}

void IDirect3DDevice8::DropSwapChain() {
    AwaitFront();           // a queued copy may still write the front image
    D3D8_WaitFrameShown();  // the window thread may still read it
    for (IDirect3DSurface8* s : m_backBuffers) s->ReleaseInternal();
    m_backBuffers.clear();
    if (m_autoDepth) m_autoDepth->ReleaseInternal();
    m_autoDepth = nullptr;
}

// The new object is referenced before the old one is released, and the slot is changed in between,
// so whatever the release sets off finds the slot already pointing at the new object. Binding the
// object already there returns early and leaves the counts as they are.
void IDirect3DDevice8::Bind(D3D8Object*& slot, D3D8Object* obj) {
    if (slot == obj) return;
    if (obj) obj->AddInternalRef();
    D3D8Object* old = slot;
    slot = obj;
    if (old) old->ReleaseInternal();
}

// Empties textures, streams, indices and both targets, dropping the references the state holds;
// the destructor and Reset do this before the swap chain goes, since its surfaces may be bound.
void IDirect3DDevice8::UnbindAll() {
    for (auto& t : m_state.textures) BindSlot(t, (IDirect3DBaseTexture8*)nullptr);
    for (auto& s : m_state.streams) {
        BindSlot(s.buffer, (IDirect3DVertexBuffer8*)nullptr);
        s.stride = 0;
    }
    BindSlot(m_state.indices, (IDirect3DIndexBuffer8*)nullptr);
    BindSlot(m_state.renderTarget, (IDirect3DSurface8*)nullptr);
    BindSlot(m_state.depthStencil, (IDirect3DSurface8*)nullptr);
}

// Spans the whole current target with depth range 0 to 1; without a target the size is 0 by 0.
void IDirect3DDevice8::FullViewport() {
    IDirect3DSurface8* rt = m_state.renderTarget;
    m_state.viewport = {0, 0, rt ? rt->Width() : 0, rt ? rt->Height() : 0, 0.0f, 1.0f};
}

// ---- device and display ---------------------------------------------------------------------
HRESULT IDirect3DDevice8::TestCooperativeLevel() {
    D3D8Call call("TestCooperativeLevel", {});
    if (call.Injected()) return call.Failure();
    switch (m_lost) {
        case LOST_NONE: return call.Done(D3D_OK);
        case LOST_NOTRESET: return call.Done(D3DERR_DEVICENOTRESET);
        case LOST_LOST:
            // The poll that uses up the count still reports DEVICELOST. With a count of 2, the
            // first two polls return it and the third returns DEVICENOTRESET. A count of 0 or less
            // is not counted down, so polling does not end the loss.
            if (m_lostPolls > 0 && --m_lostPolls == 0) m_lost = LOST_NOTRESET;
            return call.Done(D3DERR_DEVICELOST);
    }
    return call.Done(D3D_OK);
}

UINT IDirect3DDevice8::GetAvailableTextureMem() { return D3D8Test::Profile().textureMemory; }

HRESULT IDirect3DDevice8::ResourceManagerDiscardBytes(DWORD) { return D3D_OK; }

// The order used by the calls here that hand out an object: open the D3D8Call, null the output,
// honour an injected failure, then check the arguments. A failed call, injected or not, therefore
// leaves null behind, and a returned object carries a reference the caller must release.
HRESULT IDirect3DDevice8::GetDirect3D(IDirect3D8** d3d) {
    D3D8Call call("GetDirect3D", {D3D8Arg(d3d)});
    if (d3d) *d3d = nullptr;
    if (call.Injected()) return call.Failure();
    if (!d3d) return call.Done(D3DERR_INVALIDCALL);
    *d3d = m_d3d;
    m_d3d->AddRef();
    return call.Done(D3D_OK);
}

HRESULT IDirect3DDevice8::GetDeviceCaps(D3DCAPS8* caps) {
    D3D8Call call("GetDeviceCaps", {D3D8Arg(caps)});
    if (call.Injected()) return call.Failure();
    if (!caps) return call.Done(D3DERR_INVALIDCALL);
    *caps = D3D8Test::Profile().caps;
    // The profile's caps are shared, so the ordinal is filled in from this device's creation.
    caps->AdapterOrdinal = m_creation.AdapterOrdinal;
    return call.Done(D3D_OK);
}

HRESULT IDirect3DDevice8::GetDisplayMode(D3DDISPLAYMODE* mode) {
    D3D8Call call("GetDisplayMode", {D3D8Arg(mode)});
    if (call.Injected()) return call.Failure();
    if (!mode) return call.Done(D3DERR_INVALIDCALL);
    const D3D8Profile& p = D3D8Test::Profile();
    if (m_params.Windowed) {
        *mode = p.desktop;
    } else {
        D3DFORMAT display = m_params.BackBufferFormat;
        for (const auto& pr : p.displayPairs)
            if (pr.second == m_params.BackBufferFormat) {
                display = pr.first;
                break;
            }
        UINT rate = m_params.FullScreen_RefreshRateInHz;
        // No rate was asked for, so the first listed mode of this size and format supplies one;
        // without a match it stays 0.
        if (rate == 0)
            for (const D3DDISPLAYMODE& m : p.modes)
                if (m.Width == m_params.BackBufferWidth && m.Height == m_params.BackBufferHeight &&
                    m.Format == display) {
                    rate = m.RefreshRate;
                    break;
                }
        *mode = {m_params.BackBufferWidth, m_params.BackBufferHeight, rate, display};
    }
    return call.Done(D3D_OK);
}

HRESULT IDirect3DDevice8::GetCreationParameters(D3DDEVICE_CREATION_PARAMETERS* params) {
    D3D8Call call("GetCreationParameters", {D3D8Arg(params)});
    if (call.Injected()) return call.Failure();
    if (!params) return call.Done(D3DERR_INVALIDCALL);
    *params = m_creation;
    return call.Done(D3D_OK);
}

// Nothing is torn down until the held objects and the new parameters have passed. A refusal on
// either ground leaves the old swap chain in place but the device in LOST_NOTRESET, so Present
// then returns DEVICELOST.
HRESULT IDirect3DDevice8::Reset(D3DPRESENT_PARAMETERS* params) {
    D3D8Call call("Reset", {D3D8Arg(params)});
    if (call.Injected()) return call.Failure();
    if (!params) return call.Done(D3DERR_INVALIDCALL);
    if (m_lost == LOST_LOST) return call.Done(D3DERR_DEVICELOST);
    D3D8_FinishDraws();
    // Every default-pool object must be gone first, as on the real platform: this is what
    // catches a forgotten release.
    int blocking = 0;
    for (IDirect3DResource8* r : m_resources)
        if (r->BlocksReset()) {
            if (blocking++ == 0) std::fprintf(stderr, "d3d8: Reset refused, default-pool objects still held:");
            std::fprintf(stderr, " %s %ux", typeName(r->GetType()), r->PublicRefs());
        }
    if (blocking) {
        std::fprintf(stderr, "\n");
        m_lost = LOST_NOTRESET;
        return call.Done(D3DERR_INVALIDCALL);
    }
    // Checked on a copy, so the caller sees filled-in defaults only when the parameters are
    // accepted.
    D3DPRESENT_PARAMETERS pp = *params;
    HRESULT hr = CheckPresentParameters(&pp);
    if (FAILED(hr)) {
        m_lost = LOST_NOTRESET;
        return call.Done(hr);
    }
    *params = pp;
    m_inScene = false;
    // Bindings go before the chain they may refer to; the new chain then starts from default
    // state, which BuildSwapChain sets.
    UnbindAll();
    DropSwapChain();
    BuildSwapChain(pp);
    m_lost = LOST_NONE;
    return call.Done(D3D_OK);
}

HRESULT IDirect3DDevice8::Present(const RECT* src, const RECT* dst, HWND window, const void* dirty) {
    D3D8Call call("Present", {D3D8Arg(src), D3D8Arg(dst), D3D8Arg(window), D3D8Arg(dirty)});
    if (call.Injected()) return call.Failure();
    // Both lost states answer DEVICELOST here; TestCooperativeLevel is what tells them apart.
    if (m_lost != LOST_NONE) return call.Done(D3DERR_DEVICELOST);
    if (m_backBuffers.empty()) return call.Done(D3DERR_INVALIDCALL);
    // m_presents is raised further down, so the frame being finished is number m_presents + 1, the
    // same number Clear uses while it is being drawn.
    if (D3D8DrawRecord::RecordsFrame(m_presents + 1)) D3D8DrawRecord::Present(this);
    IDirect3DSurface8* bb = m_backBuffers[0];
    D3DFORMAT f = bb->Format();
    UINT bytes = D3D8Fmt_Bits(f) / 8;
    bool direct = f == D3DFMT_X8R8G8B8 || f == D3DFMT_A8R8G8B8;
    // The window thread may still be reading m_front from the last Present, and the copy below
    // overwrites it.
    D3D8_WaitFrameShown();
    // The copy waits in the draw queue behind the frame's draws, while the next frame is set up;
    // whoever reads the image waits for it (FinishFront). The window thread, which shows it,
    // waits for its parts to be copied (m_frontLeft), which the threads copy without waiting for
    // more draws; the count starts again once an earlier copy is done. (A forked child shows
    // its frames itself, at once.)
    const bool shows = gShowFrames && Win_HasDisplay();
    if (shows && m_frontLeft.load(std::memory_order_acquire) != 0) AwaitFront();
    const bool queued = direct && !(shows && Win_WindowJobsInline()) &&
                        D3D8_QueueCopy(bb, m_front.data(), m_frontWidth, m_frontHeight, &m_frontScene,
                                       shows ? &m_frontLeft : nullptr);
    if (!queued) {
        D3D8Stage copying(D3D8_PRESENT_FRONT_COPY);
        // An earlier queued copy has to land first, or it could overwrite this frame with an older
        // one.
        AwaitFront();
        for (UINT y = 0; y < m_frontHeight; ++y) {
            const uint8_t* row = bb->Bits() + (size_t)y * bb->Pitch();
            uint32_t* out = &m_front[(size_t)y * m_frontWidth];
            if (direct) {
                std::memcpy(out, row, (size_t)m_frontWidth * 4);
            } else {
                // Other formats are widened to 32-bit ARGB here, pixel by pixel, so the front
                // image has one layout whatever the back buffer's.
                for (UINT x = 0; x < m_frontWidth; ++x) out[x] = D3D8Fmt_ToArgb(f, D3D8Fmt_Read(f, row + x * bytes));
            }
        }
    }
    // A flip chain hands every back buffer's contents one place on.
    if (m_params.SwapEffect == D3DSWAPEFFECT_FLIP) D3D8_FinishDraws();
    // Neighbouring swaps rotate the contents: A, B, C becomes B, A, C and then B, C, A, so buffer
    // 0 holds what was next and the presented image goes last. The surface objects stay put, so
    // pointers from GetBackBuffer keep their index in the chain. With one buffer nothing moves.
    if (m_params.SwapEffect == D3DSWAPEFFECT_FLIP)
        for (size_t i = 0; i + 1 < m_backBuffers.size(); ++i)
        {
            std::swap(m_backBuffers[i]->m_bits, m_backBuffers[i + 1]->m_bits);
            m_backBuffers[i]->Touch();
            m_backBuffers[i + 1]->Touch();
        }
    ++m_presents;
    // The image is made opaque and gamma-corrected now when it is dumped, else by whoever reads
    // it first: headless runs look at few of their frames, and a window takes it corrected on
    // its way there.
    m_frontFinished = false;
    // The ramp is kept with the image, so a SetGammaRamp after this Present does not alter a frame
    // that is corrected later.
    m_frontGamma = m_gamma;
    if (D3D8_FrameDumped(m_presents)) {
        D3D8Stage finishing(D3D8_PRESENT_FRONT_FINISH);
        FinishFront();
    }
    D3D8_DumpFrame(m_front.data(), m_frontWidth, m_frontHeight, m_presents);
    // The window given in the call wins, then the one in the presentation parameters, then the
    // focus window from creation.
    HWND shown = window ? window : m_params.hDeviceWindow ? m_params.hDeviceWindow : m_creation.hFocusWindow;
    // A finished image is passed with no ramp, since correcting it again would apply the gamma
    // twice. The copy counter goes along only for a queued copy; a direct one is already complete.
    if (shows)
        D3D8_ShowFrame(shown, m_front.data(), m_frontWidth, m_frontHeight, m_frontFinished ? nullptr : &m_frontGamma,
                       queued ? &m_frontLeft : nullptr);
    return call.Done(D3D_OK);
}

// Waits for the queued copy into m_front, if one is outstanding. m_frontScene numbers the scene
// the copy belongs to: with m_frontScene at 12, a count of 11 drawn scenes waits and a count of 12
// returns at once.
void IDirect3DDevice8::AwaitFront() const {
    if (m_frontScene > D3D8_DrawnScenes.load(std::memory_order_relaxed)) D3D8_FinishScenes(m_frontScene);
}

// Makes the front image fit to be read: copied, opaque and gamma-corrected. The correction is done
// in place, so m_frontFinished keeps it to one pass per presented frame.
void IDirect3DDevice8::FinishFront() const {
    AwaitFront();
    if (m_frontFinished) return;
    // The window thread may be reading these pixels and applying the ramp itself, so they must not
    // change under it.
    D3D8_WaitFrameShown();
    m_frontFinished = true;
    for (uint32_t& pixel : m_front) pixel |= 0xFF000000u;
    D3D8_ApplyGamma(m_frontGamma, m_front.data(), m_front.size());
}

HRESULT IDirect3DDevice8::GetBackBuffer(UINT index, D3DBACKBUFFER_TYPE type, IDirect3DSurface8** surface) {
    D3D8Call call("GetBackBuffer", {index, type, D3D8Arg(surface)});
    if (surface) *surface = nullptr;
    if (call.Injected()) return call.Failure();
    if (!surface || type != D3DBACKBUFFER_TYPE_MONO || index >= m_backBuffers.size())
        return call.Done(D3DERR_INVALIDCALL);
    *surface = m_backBuffers[index];
    (*surface)->AddRef();
    return call.Done(D3D_OK);
}

HRESULT IDirect3DDevice8::GetRasterStatus(D3DRASTER_STATUS* status) {
    D3D8Call call("GetRasterStatus", {D3D8Arg(status)});
    if (call.Injected()) return call.Failure();
    if (!status || !(D3D8Test::Profile().caps.Caps & D3DCAPS_READ_SCANLINE)) return call.Done(D3DERR_INVALIDCALL);
    *status = {FALSE, 0};
    return call.Done(D3D_OK);
}

void IDirect3DDevice8::SetGammaRamp(DWORD flags, const D3DGAMMARAMP* ramp) {
    D3D8Call call("SetGammaRamp", {flags, D3D8Arg(ramp)});
    // Only stored here; Present copies it for the next frame presented.
    if (!call.Injected() && ramp) m_gamma = *ramp;
    call.Done(D3D_OK);
}

void IDirect3DDevice8::GetGammaRamp(D3DGAMMARAMP* ramp) {
    if (ramp) *ramp = m_gamma;
}

// ---- resources ------------------------------------------------------------------------------
HRESULT IDirect3DDevice8::CreateTexture(UINT width, UINT height, UINT levels, DWORD usage, D3DFORMAT format,
                                        D3DPOOL pool, IDirect3DTexture8** texture) {
    D3D8Call call("CreateTexture", {width, height, levels, usage, format, pool, D3D8Arg(texture)});
    if (texture) *texture = nullptr;
    if (call.Injected()) return call.Failure();
    const D3D8Profile& p = D3D8Test::Profile();
    // The pools are ordered default, managed, system memory, scratch, so this comparison refuses
    // scratch.
    if (!texture || width == 0 || height == 0 || pool > D3DPOOL_SYSTEMMEM) return call.Done(D3DERR_INVALIDCALL);
    if ((usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)) && pool != D3DPOOL_DEFAULT)
        return call.Done(D3DERR_INVALIDCALL);
    if (width > p.caps.MaxTextureWidth || height > p.caps.MaxTextureHeight) return call.Done(D3DERR_INVALIDCALL);
    if ((p.caps.TextureCaps & D3DPTEXTURECAPS_POW2) && !(p.caps.TextureCaps & D3DPTEXTURECAPS_NONPOW2CONDITIONAL) &&
        (!isPow2(width) || !isPow2(height)))
        return call.Done(D3DERR_INVALIDCALL);
    if ((p.caps.TextureCaps & D3DPTEXTURECAPS_SQUAREONLY) && width != height) return call.Done(D3DERR_INVALIDCALL);
    // The usage picks the list the format must be in; depth-stencil is tested first, so it decides
    // when both usage flags are set.
    bool ok = (usage & D3DUSAGE_DEPTHSTENCIL)   ? contains(p.depthFormats, format)
              : (usage & D3DUSAGE_RENDERTARGET) ? contains(p.renderTargetFormats, format)
                                                : contains(p.textureFormats, format);
    if (!ok || D3D8Fmt_Bits(format) == 0) return call.Done(D3DERR_INVALIDCALL);
    *texture = new IDirect3DTexture8(this, width, height, levels, usage, format, pool);
    return call.Done(D3D_OK);
}

HRESULT IDirect3DDevice8::CreateVertexBuffer(UINT length, DWORD usage, DWORD fvf, D3DPOOL pool,
                                             IDirect3DVertexBuffer8** vb) {
    D3D8Call call("CreateVertexBuffer", {length, usage, fvf, pool, D3D8Arg(vb)});
    if (vb) *vb = nullptr;
    if (call.Injected()) return call.Failure();
    if (!vb || length == 0 || pool > D3DPOOL_SYSTEMMEM || (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)))
        return call.Done(D3DERR_INVALIDCALL);
    // Dynamic buffers cannot be managed; the index buffer call applies the same rule.
    if ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED) return call.Done(D3DERR_INVALIDCALL);
    *vb = new IDirect3DVertexBuffer8(this, length, usage, fvf, pool);
    return call.Done(D3D_OK);
}

HRESULT IDirect3DDevice8::CreateIndexBuffer(UINT length, DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                            IDirect3DIndexBuffer8** ib) {
    D3D8Call call("CreateIndexBuffer", {length, usage, format, pool, D3D8Arg(ib)});
    if (ib) *ib = nullptr;
    if (call.Injected()) return call.Failure();
    if (!ib || length == 0 || pool > D3DPOOL_SYSTEMMEM || (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32) ||
        (usage & (D3DUSAGE_RENDERTARGET | D3DUSAGE_DEPTHSTENCIL)))
        return call.Done(D3DERR_INVALIDCALL);
    if ((usage & D3DUSAGE_DYNAMIC) && pool == D3DPOOL_MANAGED) return call.Done(D3DERR_INVALIDCALL);
    *ib = new IDirect3DIndexBuffer8(this, length, usage, format, pool);
    return call.Done(D3D_OK);
}

HRESULT IDirect3DDevice8::CreateRenderTarget(UINT width, UINT height, D3DFORMAT format, D3DMULTISAMPLE_TYPE ms,
                                             BOOL lockable, IDirect3DSurface8** surface) {
    D3D8Call call("CreateRenderTarget", {width, height, format, ms, (uint32_t)lockable, D3D8Arg(surface)});
    if (surface) *surface = nullptr;
    if (call.Injected()) return call.Failure();
    const D3D8Profile& p = D3D8Test::Profile();
    // A multisampled target cannot be lockable, and its sample type has to be in the profile. The
    // new surface belongs to the caller, unlike the back buffers, which are made with
    // OWNER_DEVICE.
    if (!surface || width == 0 || height == 0 || !contains(p.renderTargetFormats, format) ||
        (ms != D3DMULTISAMPLE_NONE && (!contains(p.multiSampleTypes, ms) || lockable)))
        return call.Done(D3DERR_INVALIDCALL);
    *surface = new IDirect3DSurface8(this, width, height, format, D3DUSAGE_RENDERTARGET, D3DPOOL_DEFAULT, ms,
                                     lockable != 0, IDirect3DResource8::OWNER_CALLER, nullptr);
    return call.Done(D3D_OK);
}

HRESULT IDirect3DDevice8::CreateDepthStencilSurface(UINT width, UINT height, D3DFORMAT format,
                                                    D3DMULTISAMPLE_TYPE ms, IDirect3DSurface8** surface) {
    D3D8Call call("CreateDepthStencilSurface", {width, height, format, ms, D3D8Arg(surface)});
    if (surface) *surface = nullptr;
    if (call.Injected()) return call.Failure();
    const D3D8Profile& p = D3D8Test::Profile();
    if (!surface || width == 0 || height == 0 || !contains(p.depthFormats, format) ||
        (ms != D3DMULTISAMPLE_NONE && !contains(p.multiSampleTypes, ms)))
        return call.Done(D3DERR_INVALIDCALL);
    *surface = new IDirect3DSurface8(this, width, height, format, D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT, ms,
                                     format == D3DFMT_D16_LOCKABLE, IDirect3DResource8::OWNER_CALLER, nullptr);
    return call.Done(D3D_OK);
}

HRESULT IDirect3DDevice8::CreateImageSurface(UINT width, UINT height, D3DFORMAT format,
                                             IDirect3DSurface8** surface) {
    D3D8Call call("CreateImageSurface", {width, height, format, D3D8Arg(surface)});
    if (surface) *surface = nullptr;
    if (call.Injected()) return call.Failure();
    // Image surfaces are plain system-memory pixels that can be locked, so depth, index and
    // unknown formats are refused, and sides stop at 16384.
    if (!surface || width == 0 || height == 0 || width > 16384 || height > 16384 || D3D8Fmt_Bits(format) == 0 ||
        D3D8Fmt_IsDepth(format) || format == D3DFMT_INDEX16 || format == D3DFMT_INDEX32)
        return call.Done(D3DERR_INVALIDCALL);
    *surface = new IDirect3DSurface8(this, width, height, format, 0, D3DPOOL_SYSTEMMEM, D3DMULTISAMPLE_NONE, true,
                                     IDirect3DResource8::OWNER_CALLER, nullptr);
    return call.Done(D3D_OK);
}

HRESULT IDirect3DDevice8::CopyRects(IDirect3DSurface8* src, const RECT* rects, UINT count, IDirect3DSurface8* dst,
                                    const POINT* points) {
    D3D8Call call("CopyRects", {D3D8Arg(src), D3D8Arg(rects), count, D3D8Arg(dst), D3D8Arg(points)});
    if (call.Injected()) return call.Failure();
    // count and rects go together: both given, or both zero for the whole source. Formats must
    // match because bytes are moved without conversion.
    if (!src || !dst || src == dst || src->Format() != dst->Format() || D3D8Fmt_IsDepth(src->Format()) ||
        src->IsLocked() || dst->IsLocked() || src->MultiSample() != D3DMULTISAMPLE_NONE ||
        (count > 0 && !rects) || (count == 0 && rects))
        return call.Done(D3DERR_INVALIDCALL);
    D3DFORMAT f = src->Format();
    bool block = D3D8Fmt_IsBlock(f);
    UINT unit = block ? 4 : 1;
    UINT bytes = block ? (f == D3DFMT_DXT1 ? 8 : 16) : D3D8Fmt_Bits(f) / 8;
    RECT whole = {0, 0, (LONG)src->Width(), (LONG)src->Height()};
    UINT n = count ? count : 1;
    const RECT* list = count ? rects : &whole;
    // Check every rectangle before copying any, so a refused call changes nothing.
    for (UINT pass = 0; pass < 2; ++pass)
        for (UINT i = 0; i < n; ++i) {
            const RECT& r = list[i];
            // Without points a rectangle keeps its source position. With count 0, points[0] places
            // the whole surface.
            LONG dx = points ? points[i].x : r.left, dy = points ? points[i].y : r.top;
            if (pass == 0) {
                // Adding in 64 bits keeps a large destination offset from wrapping around and
                // passing the test.
                if (r.left < 0 || r.top < 0 || r.left >= r.right || r.top >= r.bottom ||
                    (UINT)r.right > src->Width() || (UINT)r.bottom > src->Height() || dx < 0 || dy < 0 ||
                    (uint64_t)dx + (r.right - r.left) > dst->Width() ||
                    (uint64_t)dy + (r.bottom - r.top) > dst->Height())
                    return call.Done(D3DERR_INVALIDCALL);
                if (block && (r.left % 4 || r.top % 4 || dx % 4 || dy % 4)) return call.Done(D3DERR_INVALIDCALL);
                continue;
            }
            // Rounds up to whole blocks: 10 pixels are (10 + 3) / 4 = 3 blocks, which is 24 bytes
            // in DXT1. With unit 1 the size is unchanged.
            UINT cols = ((UINT)(r.right - r.left) + unit - 1) / unit;
            UINT rows = ((UINT)(r.bottom - r.top) + unit - 1) / unit;
            for (UINT y = 0; y < rows; ++y)
                std::memmove(dst->Bits() + (size_t)(dy / unit + y) * dst->Pitch() + (size_t)(dx / unit) * bytes,
                             src->Bits() + (size_t)(r.top / unit + y) * src->Pitch() + (size_t)(r.left / unit) * bytes,
                             (size_t)cols * bytes);
        }
    dst->Touch();
    return call.Done(D3D_OK);
}

HRESULT IDirect3DDevice8::GetFrontBuffer(IDirect3DSurface8* dst) {
    D3D8Call call("GetFrontBuffer", {D3D8Arg(dst)});
    if (call.Injected()) return call.Failure();
    if (!dst || dst->Format() != D3DFMT_A8R8G8B8 || dst->IsLocked()) return call.Done(D3DERR_INVALIDCALL);
    // The destination covers the whole display; a window shows at its top-left corner.
    UINT dw = m_params.Windowed ? D3D8Test::Profile().desktop.Width : m_frontWidth;
    UINT dh = m_params.Windowed ? D3D8Test::Profile().desktop.Height : m_frontHeight;
    // The size must match exactly: a 640x480 window on a 1024x768 desktop needs a 1024x768
    // surface, which gets black from column 640 and row 480 on.
    if (dst->Width() != dw || dst->Height() != dh) return call.Done(D3DERR_INVALIDCALL);
    if (m_lost != LOST_NONE) return call.Done(D3DERR_DEVICELOST);
    FinishFront();
    for (UINT y = 0; y < dh; ++y) {
        uint32_t* out = reinterpret_cast<uint32_t*>(dst->Bits() + (size_t)y * dst->Pitch());
        for (UINT x = 0; x < dw; ++x)
            out[x] = (x < m_frontWidth && y < m_frontHeight) ? m_front[(size_t)y * m_frontWidth + x] : 0xFF000000u;
    }
    return call.Done(D3D_OK);
}

// ---- targets, scene, clear ------------------------------------------------------------------
HRESULT IDirect3DDevice8::SetRenderTarget(IDirect3DSurface8* target, IDirect3DSurface8* depth) {
    D3D8Call call("SetRenderTarget", {D3D8Arg(target), D3D8Arg(depth)});
    if (call.Injected()) return call.Failure();
    // A null target keeps the current one, whereas a null depth surface removes the depth buffer.
    IDirect3DSurface8* rt = target ? target : m_state.renderTarget;
    if (!rt || !(rt->Usage() & D3DUSAGE_RENDERTARGET) || rt->Device() != this) return call.Done(D3DERR_INVALIDCALL);
    // The depth surface may be larger than the target but not smaller on either side, and must
    // have the same sample type and device.
    if (depth && (!(depth->Usage() & D3DUSAGE_DEPTHSTENCIL) || depth->Device() != this ||
                  depth->Width() < rt->Width() || depth->Height() < rt->Height() ||
                  depth->MultiSample() != rt->MultiSample()))
        return call.Done(D3DERR_INVALIDCALL);
    // The checks have passed, so the pair changes together or not at all. The viewport returns to
    // full size even when the target stays the same.
    BindSlot(m_state.renderTarget, rt);
    BindSlot(m_state.depthStencil, depth);
    FullViewport();
    return call.Done(D3D_OK);
}

HRESULT IDirect3DDevice8::GetRenderTarget(IDirect3DSurface8** target) {
    D3D8Call call("GetRenderTarget", {D3D8Arg(target)});
    if (target) *target = nullptr;
    if (call.Injected()) return call.Failure();
    if (!target || !m_state.renderTarget) return call.Done(D3DERR_INVALIDCALL);
    *target = m_state.renderTarget;
    (*target)->AddRef();
    return call.Done(D3D_OK);
}

HRESULT IDirect3DDevice8::GetDepthStencilSurface(IDirect3DSurface8** depth) {
    D3D8Call call("GetDepthStencilSurface", {D3D8Arg(depth)});
    if (depth) *depth = nullptr;
    if (call.Injected()) return call.Failure();
    if (!depth) return call.Done(D3DERR_INVALIDCALL);
    if (!m_state.depthStencil) return call.Done(D3DERR_NOTFOUND);
    *depth = m_state.depthStencil;
    (*depth)->AddRef();
    return call.Done(D3D_OK);
}

HRESULT IDirect3DDevice8::BeginScene() {
    D3D8Call call("BeginScene", {});
    if (call.Injected()) return call.Failure();
    // Scenes do not nest; a second BeginScene is refused until EndScene or a successful Reset
    // clears the flag.
    if (m_inScene) return call.Done(D3DERR_INVALIDCALL);
    m_inScene = true;
    return call.Done(D3D_OK);
}

HRESULT IDirect3DDevice8::EndScene() {
    D3D8Call call("EndScene", {});
    if (call.Injected()) return call.Failure();
    if (!m_inScene) return call.Done(D3DERR_INVALIDCALL);
    m_inScene = false;
    return call.Done(D3D_OK);
}

HRESULT IDirect3DDevice8::Clear(DWORD count, const D3DRECT* rects, DWORD flags, D3DCOLOR colour, float z,
                                DWORD stencil) {
    D3D8Call call("Clear", {count, D3D8Arg(rects), flags, colour, D3D8Arg(z), stencil});
    if (call.Injected()) return call.Failure();
    IDirect3DSurface8* rt = m_state.renderTarget;
    IDirect3DSurface8* ds = m_state.depthStencil;
    // As in CopyRects, rectangles and count are given together or not at all; without them the
    // whole viewport is cleared.
    if (flags == 0 || (flags & ~(DWORD)(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) ||
        (count > 0 && !rects) || (count == 0 && rects) || !rt)
        return call.Done(D3DERR_INVALIDCALL);
    if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !ds) return call.Done(D3DERR_INVALIDCALL);
    if ((flags & D3DCLEAR_STENCIL) && D3D8Fmt_StencilBits(ds->Format()) == 0) return call.Done(D3DERR_INVALIDCALL);
    // On a lost device a valid clear succeeds and does nothing, while a bad one has already been
    // refused above.
    if (m_lost != LOST_NONE) return call.Done(D3D_OK);
    if (D3D8DrawRecord::RecordsFrame(m_presents + 1)) D3D8DrawRecord::Clear(this, count, rects, flags, colour, z, stencil);

    const D3DVIEWPORT8& vp = m_state.viewport;
    D3DRECT view = {(LONG)vp.X, (LONG)vp.Y, (LONG)(vp.X + vp.Width), (LONG)(vp.Y + vp.Height)};
    uint32_t colourValue = D3D8Fmt_FromArgb(rt->Format(), colour);
    UINT colourBytes = D3D8Fmt_Bits(rt->Format()) / 8;
    uint32_t depthValue = 0, keepMask = 0;
    UINT depthBytes = 0;
    if (ds) {
        D3DFORMAT df = ds->Format();
        depthValue = D3D8Fmt_PackDepth(df, z, stencil);
        // The stencil sits in the low bits of the packed value. With 8 stencil bits the mask is
        // 0xFF: a depth-only clear keeps 0x000000FF, a stencil-only clear keeps 0xFFFFFF00, and
        // clearing both keeps nothing.
        UINT sb = D3D8Fmt_StencilBits(df);
        uint32_t stencilMask = sb ? (1u << sb) - 1 : 0;
        if (!(flags & D3DCLEAR_ZBUFFER)) keepMask |= ~stencilMask;  // depth bits stay
        if (!(flags & D3DCLEAR_STENCIL)) keepMask |= stencilMask;
        depthBytes = D3D8Fmt_Bits(df) / 8;
    }
    UINT n = count ? count : 1;
    const bool clearsDepth = ds && (flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL));
    // 32-bit pixels are cleared in the draw queue, in order with the draws, by the threads that
    // draw them: the clear need not wait for the draws before it.
    const bool queued = (!(flags & D3DCLEAR_TARGET) || colourBytes == 4) && (!clearsDepth || depthBytes == 4) &&
                        D3D8_ClearsQueue(flags & D3DCLEAR_TARGET ? rt : nullptr, clearsDepth ? ds : nullptr);
    for (UINT i = 0; i < n; ++i) {
        // Rectangles are in target coordinates and are cut to the viewport; one that lies outside
        // it comes out empty, with x1 >= x2 or y1 >= y2.
        D3DRECT r = count ? rects[i] : view;
        LONG x1 = std::max(r.x1, view.x1), y1 = std::max(r.y1, view.y1);
        LONG x2 = std::min(r.x2, view.x2), y2 = std::min(r.y2, view.y2);
        if (queued) {
            if (flags & D3DCLEAR_TARGET) rt->Touch();
            // Colour and depth are cut separately, since the two surfaces may differ in size. One
            // queue entry carries both; a surface that is not being cleared is passed as null.
            const D3DRECT colourRect = {x1, y1, std::min(x2, (LONG)rt->Width()), std::min(y2, (LONG)rt->Height())};
            const D3DRECT depthRect = {x1, y1, clearsDepth ? std::min(x2, (LONG)ds->Width()) : 0,
                                       clearsDepth ? std::min(y2, (LONG)ds->Height()) : 0};
            D3D8_QueueClear(flags & D3DCLEAR_TARGET ? rt : nullptr, colourRect, colourValue, clearsDepth ? ds : nullptr,
                            depthRect, depthValue, keepMask);
            continue;
        }
        if (flags & D3DCLEAR_TARGET) {
            rt->Touch();
            LONG cx2 = std::min(x2, (LONG)rt->Width()), cy2 = std::min(y2, (LONG)rt->Height());
            if (colourBytes == 4) {
                fillRows32(rt->Bits(), rt->Pitch(), x1, cx2, y1, cy2, colourValue);
            } else {
                for (LONG y = y1; y < cy2; ++y) {
                    uint8_t* row = rt->Bits() + (size_t)y * rt->Pitch();
                    for (LONG x = x1; x < cx2; ++x)
                        D3D8Fmt_Write(rt->Format(), row + (size_t)x * colourBytes, colourValue);
                }
            }
        }
        if (ds && (flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL))) {
            LONG dx2 = std::min(x2, (LONG)ds->Width()), dy2 = std::min(y2, (LONG)ds->Height());
            // With nothing to keep, the whole value is written without reading the old one;
            // otherwise the kept bits have to be merged in.
            if (depthBytes == 4 && keepMask == 0) {
                fillRows32(ds->Bits(), ds->Pitch(), x1, dx2, y1, dy2, depthValue);
            } else {
                for (LONG y = y1; y < dy2; ++y) {
                    if (depthBytes == 4) {  // four at a time
                        uint32_t* d = reinterpret_cast<uint32_t*>(ds->Bits() + (size_t)y * ds->Pitch());
                        // Trimmed to the bits being cleared, so or-ing it in cannot disturb the
                        // kept ones. With keepMask 0xFF and depthValue 0xFFFFFF00, an old
                        // 0x12345607 becomes 0xFFFFFF07.
                        const uint32_t set = depthValue & ~keepMask;
                        const __m128i keep4 = _mm_set1_epi32((int)keepMask), set4 = _mm_set1_epi32((int)set);
                        LONG x = x1;
                        // Loads are unaligned because x1 can be any column. For x1 = 0 and dx2 =
                        // 10 this covers columns 0 to 7, and the loop after it finishes 8 and 9.
                        for (; x + 4 <= dx2; x += 4) {
                            __m128i* at = reinterpret_cast<__m128i*>(d + x);
                            _mm_storeu_si128(at, _mm_or_si128(_mm_and_si128(_mm_loadu_si128(at), keep4), set4));
                        }
                        for (; x < dx2; ++x) d[x] = (d[x] & keepMask) | set;
                        continue;
                    }
                    for (LONG x = x1; x < dx2; ++x) {
                        uint8_t* p = ds->Bits() + (size_t)y * ds->Pitch() + (size_t)x * depthBytes;
                        uint32_t old = D3D8Fmt_Read(ds->Format(), p);
                        D3D8Fmt_Write(ds->Format(), p, (old & keepMask) | (depthValue & ~keepMask));
                    }
                }
            }
        }
    }
    return call.Done(D3D_OK);
}

HRESULT IDirect3DDevice8::SetViewport(const D3DVIEWPORT8* vp) {
    D3D8Call call("SetViewport", {D3D8Arg(vp)});
    if (call.Injected()) return call.Failure();
    IDirect3DSurface8* rt = m_state.renderTarget;
    // The sums are taken in 64 bits: X = 0xFFFFFFFF with Width = 2 would wrap to 1 in 32 bits and
    // pass. The depth limits are tested in negated form so that a NaN, which fails both
    // comparisons, is refused.
    if (!vp || !rt || vp->Width == 0 || vp->Height == 0 || (uint64_t)vp->X + vp->Width > rt->Width() ||
        (uint64_t)vp->Y + vp->Height > rt->Height() || !(vp->MinZ >= 0.0f && vp->MinZ <= 1.0f) ||
        !(vp->MaxZ >= 0.0f && vp->MaxZ <= 1.0f))
        return call.Done(D3DERR_INVALIDCALL);
    m_state.viewport = *vp;
    return call.Done(D3D_OK);
}

HRESULT IDirect3DDevice8::GetViewport(D3DVIEWPORT8* vp) {
    D3D8Call call("GetViewport", {D3D8Arg(vp)});
    if (call.Injected()) return call.Failure();
    if (!vp) return call.Done(D3DERR_INVALIDCALL);
    *vp = m_state.viewport;
    return call.Done(D3D_OK);
}
