// The render context's own render states and the library-wide switches beside them.
#include <cmath>
#include <cstring>

#include "cmn/tarn/print.h"
#include "vexl/geoprimstate.h"
#include "vexl/print.h"
#include "vexl/rendercontext.h"
#include "vexl/rendercontrol.h"

namespace Vexl {

// The filter overrides are signed so that -1 can stand for no override. Zero could not, because it
// is D3DTEXF_NONE, a filter that a caller may really ask for.
int32_t gTextureFilterOverride = -1;
int32_t gMipFilterOverride = -1;
float gMipMapLODBias = 0.0f;

namespace {

// Sends a state when a device exists; a failure is reported and the caller goes on.
void Send(D3DRENDERSTATETYPE state, uint32_t value, const char* failure) {
    // With no device the value is dropped without a report, so callers store it before they come
    // here.
    if (!gD3DDevice) return;
    HRESULT hr = gD3DDevice->SetRenderState(state, value);
    // A null message means that a failure is ignored. Nothing is returned either way, so a setter
    // cannot pass the failure on.
    if (FAILED(hr) && failure) SYS_printf("%s", failure);
}

// Render states travel as 32-bit integers, so a float must go as its bit pattern: 0.25f becomes
// 0x3E800000, where a plain cast would send 0.
uint32_t FloatBits(float f) {
    uint32_t u;
    std::memcpy(&u, &f, 4);
    return u;
}

// Whether the device (when one exists) has all of the raster capability bits.
bool DeviceLacksRasterCaps(DWORD bits) {
    // True means that the caller must refuse. With no device there is nothing to ask, so the
    // answer is false and the mode is accepted unchecked.
    if (!gD3DDevice) return false;
    D3DCAPS8 caps{};
    // A failed query counts as lacking the bits.
    if (FAILED(gD3DDevice->GetDeviceCaps(&caps))) return true;
    return (caps.RasterCaps & bits) != bits;
}

}  // namespace

// Makes a setter that stores first and sends second, so the getter reports the requested value
// even when the device is absent or fails. The setter returns true in those cases too. The cast
// widens the uint8_t flags to the 32 bits that Send takes.
#define SENT_SETTING(Name, Type, field, state, failure)              \
    bool RenderContextExtension::Set##Name(Type value) {             \
        mpOwner->field = value;                                      \
        Send(state, (uint32_t)value, failure);                       \
        return true;                                                 \
    }                                                                \
    bool RenderContextExtension::Get##Name(Type* value) const {      \
        *value = mpOwner->field;                                     \
        return true;                                                 \
    }

SENT_SETTING(StencilZFailOperation, uint32_t, mStencilZFail, D3DRS_STENCILZFAIL,
             "Set stencil Z fail operation call failed")
SENT_SETTING(StencilPassOperation, uint32_t, mStencilPass, D3DRS_STENCILPASS, "Set stencil pass operation call failed")
SENT_SETTING(StencilFailOperation, uint32_t, mStencilFail, D3DRS_STENCILFAIL, "Set stencil fail operation call failed")
SENT_SETTING(StencilCompareMode, uint32_t, mStencilFunc, D3DRS_STENCILFUNC, "Set stencil compare mode call failed")
SENT_SETTING(StencilTestValue, uint32_t, mStencilRef, D3DRS_STENCILREF, "Set stencil test value call failed")
SENT_SETTING(StencilMask, uint32_t, mStencilMask, D3DRS_STENCILMASK, "Set stencil mask call failed")
SENT_SETTING(StencilWriteMask, uint32_t, mStencilWriteMask, D3DRS_STENCILWRITEMASK, "Set stencil write mask call failed")
SENT_SETTING(StencilEnable, uint8_t, mStencilEnable, D3DRS_STENCILENABLE, "Set stencil enable call failed")
SENT_SETTING(FogColour, Colour, mFogColour, D3DRS_FOGCOLOR, nullptr)

#undef SENT_SETTING

bool RenderContextExtension::SetFogDensity(float density) {
    mpOwner->mFogDensity = density;
    Send(D3DRS_FOGDENSITY, FloatBits(density), nullptr);
    return true;
}
bool RenderContextExtension::GetFogDensity(float* density) const {
    *density = mpOwner->mFogDensity;
    return true;
}

// Makes a setter that only stores: a change made while the device runs sends nothing by itself.
// The field is pasted in as an expression, so one macro serves both the extension, which goes
// through mpOwner, and the context's own members.
#define STORED_SETTING(Class, Name, Type, field) \
    bool Class::Set##Name(Type value) {          \
        field = value;                           \
        return true;                             \
    }                                            \
    bool Class::Get##Name(Type* value) const {   \
        *value = field;                          \
        return true;                             \
    }

STORED_SETTING(RenderContextExtension, FogEnable, uint8_t, mpOwner->mFogEnable)
STORED_SETTING(RenderContextExtension, FogStart, float, mpOwner->mFogStart)
STORED_SETTING(RenderContextExtension, FogEnd, float, mpOwner->mFogEnd)
STORED_SETTING(RenderContext, CullMode, uint32_t, mCullMode)
STORED_SETTING(RenderContext, ZEnable, uint32_t, mZEnable)
#undef STORED_SETTING

bool RenderContextExtension::SetFogTableMode(uint32_t mode) {
    // The check comes before the store, so a refused mode leaves the earlier one in place. An
    // accepted mode is stored but not sent from here.
    if (DeviceLacksRasterCaps(D3DPRASTERCAPS_FOGTABLE)) return false;
    mpOwner->mFogTableMode = mode;
    return true;
}
bool RenderContextExtension::GetFogTableMode(uint32_t* mode) const {
    *mode = mpOwner->mFogTableMode;
    return true;
}

// Follows the same steps as the table mode, but tests the vertex fog bit, so a device may accept
// one kind of fog and refuse the other.
bool RenderContextExtension::SetFogVertexMode(uint32_t mode) {
    if (DeviceLacksRasterCaps(D3DPRASTERCAPS_FOGVERTEX)) return false;
    mpOwner->mFogVertexMode = mode;
    return true;
}
bool RenderContextExtension::GetFogVertexMode(uint32_t* mode) const {
    *mode = mpOwner->mFogVertexMode;
    return true;
}

bool RenderContextExtension::SetColorWriteEnable(uint32_t mask) {
    // Stored before either check, so the getter returns this mask even after a call that returned
    // false.
    mpOwner->mColourWriteMask = mask;
    if (!gD3DDevice) {
        LevelPrintf(0, "******* WARNING *******\nBe sure to call SetupFrameBuffers before making a call to "
                  "SetColorWriteEnable.\n");
        return false;
    }
    // Zeroed first, so that a query which fills nothing in reads as a device without the
    // capability.
    D3DCAPS8 caps{};
    gD3DDevice->GetDeviceCaps(&caps);
    if (!(caps.PrimitiveMiscCaps & D3DPMISCCAPS_COLORWRITEENABLE)) {
        LevelPrintf(0, "******* WARNING *******\nThis device does not support the SetColorWriteEnable operation.\n");
        return false;
    }
    // No message is passed, so a device failure here is neither reported nor reflected in the
    // result.
    Send(D3DRS_COLORWRITEENABLE, mask, nullptr);
    return true;
}
bool RenderContextExtension::GetColorWriteEnable(uint32_t* mask) const {
    *mask = mpOwner->mColourWriteMask;
    return true;
}

bool RenderContext::SetDitherEnable(uint8_t on) {
    mDitherEnable = on;
    Send(D3DRS_DITHERENABLE, on, "Set dither enable call failed");
    return true;
}
bool RenderContext::GetDitherEnable(uint8_t* on) const {
    *on = mDitherEnable;
    return true;
}

bool RenderContext::SetZWritesEnable(uint8_t on) {
    mZWriteEnable = on;
    // The context's own flag is stored on every call, but the device is spoken to only when the
    // value differs from gZWritesCache. That cache is a global shared with other code that changes
    // depth writes, so any code that sends D3DRS_ZWRITEENABLE must keep it up to date, or a needed
    // call is skipped here.
    if ((int32_t)on != gZWritesCache) {
        gZWritesCache = on;
        Send(D3DRS_ZWRITEENABLE, on, "Set z-writes enable call failed");
    }
    return true;
}
bool RenderContext::GetZWritesEnable(uint8_t* on) const {
    *on = mZWriteEnable;
    return true;
}

// ---- library-wide switches -------------------------------------------------------------------

bool RenderContextExtension::SetSoftwareVertexProcessing(uint32_t on) {
    // Asking for the current mode returns early, which spares the cached state a needless reset.
    if ((int32_t)on == gSoftwareVertexProcessing) return true;
    // The cached shaders and streams belong to the other processing mode.
    RenderControl::Reset();
    gSoftwareVertexProcessing = (int32_t)on;
    Send(D3DRS_SOFTWAREVERTEXPROCESSING, on, "Unable to set software vertex processing");
    return true;
}

// Only the global changes; no device call is made. The cast turns 0xFFFFFFFF into -1, the same
// value that the reset stores.
bool RenderContextExtension::SetTextureFilterOverride(uint32_t filter) {
    gTextureFilterOverride = (int32_t)filter;
    return true;
}
bool RenderContextExtension::ResetTextureFilterOverride() {
    gTextureFilterOverride = -1;
    return true;
}
bool RenderContextExtension::GetTextureFilterOverride(int32_t* filter) {
    *filter = gTextureFilterOverride;
    return true;
}

bool RenderContextExtension::SetMipFilterOverride(uint32_t filter) {
    gMipFilterOverride = (int32_t)filter;
    return true;
}
bool RenderContextExtension::ResetMipFilterOverride() {
    gMipFilterOverride = -1;
    return true;
}
bool RenderContextExtension::GetMipFilterOverride(int32_t* filter) {
    *filter = gMipFilterOverride;
    return true;
}

bool RenderContextExtension::SetMipMapLODBias(float bias) {
    gMipMapLODBias = bias;
    return true;
}
// Unlike the filters, the bias has no separate unset value: a reset is the same as setting 0.
bool RenderContextExtension::ResetMipMapLODBias() {
    gMipMapLODBias = 0.0f;
    return true;
}
bool RenderContextExtension::GetMipMapLODBias(float* bias) {
    *bias = gMipMapLODBias;
    return true;
}

// The ramp must hold 768 entries: 256 red, then 256 green, then 256 blue. Without a device or a
// ramp nothing changes, the saved copy included.
void RenderContextExtension::SetGammaRamp(const uint16_t* ramp) {
    if (!gD3DDevice || !ramp) return;
    D3DGAMMARAMP r;
    std::memcpy(r.red, ramp, sizeof(r.red));
    std::memcpy(r.green, ramp + 256, sizeof(r.green));
    std::memcpy(r.blue, ramp + 512, sizeof(r.blue));
    gD3DDevice->SetGammaRamp(D3DSGR_NO_CALIBRATION, &r);
    // Read back from the device so that SetGammaScale starts from the ramp the device reports.
    gD3DDevice->GetGammaRamp(&gSavedGammaRamp);
}

// Entries are the device's 16-bit values: scaled, rounded and kept within 0..65535.
void RenderContextExtension::SetGammaScale(float red, float green, float blue) {
    if (!gD3DDevice) return;
    auto scale = [](const WORD* from, WORD* to, float factor) {
        for (int i = 0; i < 256; ++i) {
            // Adding 0.5 before the floor rounds to nearest: 257 * 0.5 = 128.5 gives 129. The
            // limits are applied while the value is still a float, because converting one outside
            // the WORD range is undefined.
            const float v = std::floor((float)from[i] * factor + 0.5f);
            to[i] = v <= 0.0f ? 0 : v >= 65535.0f ? 65535 : (WORD)v;
        }
    };
    // Built in a local ramp, leaving gSavedGammaRamp untouched. Each call therefore scales the
    // same base, and a factor of 0.5 used twice gives half, not a quarter.
    D3DGAMMARAMP r;
    scale(gSavedGammaRamp.red, r.red, red);
    scale(gSavedGammaRamp.green, r.green, green);
    scale(gSavedGammaRamp.blue, r.blue, blue);
    gD3DDevice->SetGammaRamp(D3DSGR_NO_CALIBRATION, &r);
}

}  // namespace Vexl
