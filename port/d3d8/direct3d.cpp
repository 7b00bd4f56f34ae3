// The Direct3D object: adapters, display modes, format checks and device creation, all
// answered from the device profile.
#include <algorithm>
#include <cstring>

#include "port/d3d8/d3d8.h"
#include "port/d3d8/format.h"
#include "port/d3d8/profile.h"
#include "port/d3d8/recorder.h"

namespace {

// Linear search by ==. For the pair lists both halves must match in the same order, so a reversed
// pair is not found.
template <class T>
bool contains(const std::vector<T>& v, const T& x) {
    return std::find(v.begin(), v.end(), x) != v.end();
}

}  // namespace

// Both a wrong SDK version and an injected failure are noted as E_FAIL but reach the caller only
// as null, since there is no HRESULT to return. On success the caller owns the new object and must
// release it.
IDirect3D8* Direct3DCreate8(UINT sdk) {
    D3D8Call call("Direct3DCreate8", {sdk});
    if (call.Injected() || sdk != D3D_SDK_VERSION) {
        call.Done(E_FAIL);
        return nullptr;
    }
    call.Done(D3D_OK);
    return new IDirect3D8();
}

// Ordinals run from 0: with an adapterCount of 2, adapters 0 and 1 pass and 2 fails. With a count
// of 0 none passes.
bool IDirect3D8::ValidAdapter(UINT adapter) const { return adapter < D3D8Test::Profile().adapterCount; }

// Accepts the desktop format or the first half of a display pair. A format that appears only as
// the second half, the back buffer, is not a display format.
bool IDirect3D8::IsDisplayFormat(D3DFORMAT f) const {
    const D3D8Profile& p = D3D8Test::Profile();
    if (f == p.desktop.Format) return true;
    for (const auto& pr : p.displayPairs)
        if (pr.first == f) return true;
    return false;
}

UINT IDirect3D8::GetAdapterCount() { return D3D8Test::Profile().adapterCount; }

HRESULT IDirect3D8::GetAdapterIdentifier(UINT adapter, DWORD flags, D3DADAPTER_IDENTIFIER8* id) {
    D3D8Call call("GetAdapterIdentifier", {adapter, flags, D3D8Arg(id)});
    // An injected failure is taken before the arguments are looked at, so it wins over
    // D3DERR_INVALIDCALL and leaves the output unwritten.
    if (call.Injected()) return call.Failure();
    if (!id || !ValidAdapter(adapter)) return call.Done(D3DERR_INVALIDCALL);
    *id = D3D8Test::Profile().identifier;
    return call.Done(D3D_OK);
}

// An unknown adapter gives 0 modes, as there is no error code to return. All valid adapters share
// the one list in the profile.
UINT IDirect3D8::GetAdapterModeCount(UINT adapter) {
    return ValidAdapter(adapter) ? (UINT)D3D8Test::Profile().modes.size() : 0;
}

HRESULT IDirect3D8::EnumAdapterModes(UINT adapter, UINT mode, D3DDISPLAYMODE* out) {
    D3D8Call call("EnumAdapterModes", {adapter, mode, D3D8Arg(out)});
    if (call.Injected()) return call.Failure();
    const D3D8Profile& p = D3D8Test::Profile();
    // The mode is an index into the list counted by GetAdapterModeCount: with 3 modes, 2 is the
    // last valid one and 3 ends an enumeration with D3DERR_INVALIDCALL.
    if (!out || !ValidAdapter(adapter) || mode >= p.modes.size()) return call.Done(D3DERR_INVALIDCALL);
    *out = p.modes[mode];
    return call.Done(D3D_OK);
}

HRESULT IDirect3D8::GetAdapterDisplayMode(UINT adapter, D3DDISPLAYMODE* out) {
    D3D8Call call("GetAdapterDisplayMode", {adapter, D3D8Arg(out)});
    if (call.Injected()) return call.Failure();
    if (!out || !ValidAdapter(adapter)) return call.Done(D3DERR_INVALIDCALL);
    *out = D3D8Test::Profile().desktop;
    return call.Done(D3D_OK);
}

HRESULT IDirect3D8::CheckDeviceType(UINT adapter, D3DDEVTYPE type, D3DFORMAT displayFormat,
                                    D3DFORMAT backBufferFormat, BOOL windowed) {
    D3D8Call call("CheckDeviceType", {adapter, type, displayFormat, backBufferFormat, (uint32_t)windowed});
    if (call.Injected()) return call.Failure();
    if (!ValidAdapter(adapter)) return call.Done(D3DERR_INVALIDCALL);
    if (type != D3DDEVTYPE_HAL) return call.Done(D3DERR_NOTAVAILABLE);
    // Must run before the desktop format is compared below, so that a change applied here already
    // counts for this answer. Calls refused above do not reach it.
    D3D8Test::ApplyDesktopChangeAtCreate();
    const D3D8Profile& p = D3D8Test::Profile();
    // A windowed device has to use the desktop's current format; a full-screen one is judged by
    // the pair list alone.
    if (windowed && displayFormat != p.desktop.Format) return call.Done(D3DERR_NOTAVAILABLE);
    std::pair<D3DFORMAT, D3DFORMAT> pair(displayFormat, backBufferFormat);
    return call.Done(contains(p.displayPairs, pair) ? D3D_OK : D3DERR_NOTAVAILABLE);
}

HRESULT IDirect3D8::CheckDeviceFormat(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat, DWORD usage,
                                      D3DRESOURCETYPE rtype, D3DFORMAT format) {
    D3D8Call call("CheckDeviceFormat", {adapter, type, adapterFormat, usage, rtype, format});
    if (call.Injected()) return call.Failure();
    if (!ValidAdapter(adapter) || !IsDisplayFormat(adapterFormat)) return call.Done(D3DERR_INVALIDCALL);
    if (type != D3DDEVTYPE_HAL) return call.Done(D3DERR_NOTAVAILABLE);
    const D3D8Profile& p = D3D8Test::Profile();
    bool ok;
    // The depth usage is tested first, so a call with both usage bits set is judged by
    // depthFormats alone. Other usage bits do not affect the answer, and resource types without a
    // branch here end as not available.
    if (usage & D3DUSAGE_DEPTHSTENCIL)
        ok = (rtype == D3DRTYPE_SURFACE || rtype == D3DRTYPE_TEXTURE) && contains(p.depthFormats, format);
    else if (usage & D3DUSAGE_RENDERTARGET)
        ok = (rtype == D3DRTYPE_SURFACE || rtype == D3DRTYPE_TEXTURE) && contains(p.renderTargetFormats, format);
    else if (rtype == D3DRTYPE_TEXTURE || rtype == D3DRTYPE_SURFACE)
        ok = contains(p.textureFormats, format);
    else if (rtype == D3DRTYPE_VERTEXBUFFER)
        ok = format == D3DFMT_VERTEXDATA;
    else if (rtype == D3DRTYPE_INDEXBUFFER)
        ok = format == D3DFMT_INDEX16 || format == D3DFMT_INDEX32;
    else
        ok = false;
    return call.Done(ok ? D3D_OK : D3DERR_NOTAVAILABLE);
}

HRESULT IDirect3D8::CheckDeviceMultiSampleType(UINT adapter, D3DDEVTYPE type, D3DFORMAT format, BOOL windowed,
                                               D3DMULTISAMPLE_TYPE ms) {
    D3D8Call call("CheckDeviceMultiSampleType", {adapter, type, format, (uint32_t)windowed, ms});
    if (call.Injected()) return call.Failure();
    if (!ValidAdapter(adapter)) return call.Done(D3DERR_INVALIDCALL);
    if (type != D3DDEVTYPE_HAL) return call.Done(D3DERR_NOTAVAILABLE);
    // No multisampling is accepted without being listed in the profile. The format and the
    // windowed flag are recorded but do not change the result.
    if (ms == D3DMULTISAMPLE_NONE) return call.Done(D3D_OK);
    return call.Done(contains(D3D8Test::Profile().multiSampleTypes, ms) ? D3D_OK : D3DERR_NOTAVAILABLE);
}

HRESULT IDirect3D8::CheckDepthStencilMatch(UINT adapter, D3DDEVTYPE type, D3DFORMAT adapterFormat,
                                           D3DFORMAT renderTargetFormat, D3DFORMAT depthFormat) {
    D3D8Call call("CheckDepthStencilMatch", {adapter, type, adapterFormat, renderTargetFormat, depthFormat});
    if (call.Injected()) return call.Failure();
    if (!ValidAdapter(adapter) || !IsDisplayFormat(adapterFormat)) return call.Done(D3DERR_INVALIDCALL);
    if (type != D3DDEVTYPE_HAL) return call.Done(D3DERR_NOTAVAILABLE);
    const D3D8Profile& p = D3D8Test::Profile();
    if (!contains(p.depthFormats, depthFormat)) return call.Done(D3DERR_NOTAVAILABLE);
    std::pair<D3DFORMAT, D3DFORMAT> pair(renderTargetFormat, depthFormat);
    // The list holds exceptions, so here being found means failure: a supported depth format
    // matches every render target format it is not listed against.
    return call.Done(contains(p.depthMismatches, pair) ? D3DERR_NOTAVAILABLE : D3D_OK);
}

HRESULT IDirect3D8::GetDeviceCaps(UINT adapter, D3DDEVTYPE type, D3DCAPS8* caps) {
    D3D8Call call("GetDeviceCaps", {adapter, type, D3D8Arg(caps)});
    if (call.Injected()) return call.Failure();
    if (!caps || !ValidAdapter(adapter)) return call.Done(D3DERR_INVALIDCALL);
    if (type != D3DDEVTYPE_HAL) return call.Done(D3DERR_NOTAVAILABLE);
    *caps = D3D8Test::Profile().caps;
    // The profile has one set of caps for all adapters, so the ordinal is put in after the copy,
    // which would otherwise overwrite it.
    caps->AdapterOrdinal = adapter;
    return call.Done(D3D_OK);
}

HRESULT IDirect3D8::CreateDevice(UINT adapter, D3DDEVTYPE type, HWND focus, DWORD behaviour,
                                 D3DPRESENT_PARAMETERS* params, IDirect3DDevice8** device) {
    D3D8Call call("CreateDevice", {adapter, type, D3D8Arg(focus), behaviour, D3D8Arg(params), D3D8Arg(device)});
    // Cleared before the first failure return, so every failed call that was given a pointer
    // leaves null in it.
    if (device) *device = nullptr;
    if (call.Injected()) return call.Failure();
    if (!device || !params || !ValidAdapter(adapter)) return call.Done(D3DERR_INVALIDCALL);
    if (type != D3DDEVTYPE_HAL) return call.Done(D3DERR_NOTAVAILABLE);
    const D3D8Profile& p = D3D8Test::Profile();
    DWORD vp = behaviour & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                            D3DCREATE_MIXED_VERTEXPROCESSING);
    // Exactly one of the three modes must be set. Software with hardware, 0x20 | 0x40, gives 0x60,
    // which equals none of them and is refused, as is 0.
    if (vp != D3DCREATE_SOFTWARE_VERTEXPROCESSING && vp != D3DCREATE_HARDWARE_VERTEXPROCESSING &&
        vp != D3DCREATE_MIXED_VERTEXPROCESSING)
        return call.Done(D3DERR_INVALIDCALL);
    // Mixed processing needs the hardware transform capability just as pure hardware processing
    // does.
    if (vp != D3DCREATE_SOFTWARE_VERTEXPROCESSING && !(p.caps.DevCaps & D3DDEVCAPS_HWTRANSFORMANDLIGHT))
        return call.Done(D3DERR_INVALIDCALL);
    // A pure device needs hardware vertex processing itself, mixed not being enough, as well as
    // its own capability bit.
    if ((behaviour & D3DCREATE_PUREDEVICE) &&
        (vp != D3DCREATE_HARDWARE_VERTEXPROCESSING || !(p.caps.DevCaps & D3DDEVCAPS_PUREDEVICE)))
        return call.Done(D3DERR_INVALIDCALL);
    // The parameter check and the swap chain are methods of the device, so it has to exist before
    // the parameters can be refused.
    IDirect3DDevice8* dev = new IDirect3DDevice8(this, adapter, type, focus, behaviour);
    HRESULT hr = dev->CheckPresentParameters(params);
    // The swap chain is built only from parameters that passed the check; hr then carries
    // whichever step failed first.
    if (SUCCEEDED(hr)) hr = dev->BuildSwapChain(*params);
    if (FAILED(hr)) {
        // Gives up the device made above, which the caller never sees: the output pointer is still
        // null from the start of the call.
        dev->Release();
        return call.Done(hr);
    }
    *device = dev;
    return call.Done(D3D_OK);
}
