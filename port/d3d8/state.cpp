// Device state: render and stage states, transforms, material and lights, textures, palettes,
// streams, shaders and their constants, and the draw calls.
#include <algorithm>
#include <cstring>

#include "port/d3d8/d3d8.h"
#include "port/d3d8/d3dx.h"
#include "port/d3d8/format.h"
#include "port/d3d8/profile.h"
#include "port/d3d8/recorder.h"
#include "port/d3d8/shader.h"

namespace {

// Keeps the device's current settings in m_state and answers the API calls that read and change
// them. Each API call first builds a D3D8Call from its name and arguments, returns the injected
// failure if there is one, checks its arguments, and reports its result through Done, so a refused
// setter leaves the state as it was. SetDefaultState fills the state with its starting values. The
// draw calls validate what earlier calls have bound and pass one description of the work to Draw.
// Shaders and palettes live in tables beside m_state, which refers to them only by handle or
// number.
const D3DMATRIX kIdentity = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}};

// The render states the device knows, with their values after creation and Reset.
struct StateDefault {
    // Used directly as the index into renderStates, by SetDefaultState as well as by the get and
    // set calls.
    D3DRENDERSTATETYPE state;
    // Float-valued states hold the bit pattern of the float, because every state travels as a
    // DWORD.
    DWORD value;
};
// This table serves two purposes: it gives the starting values, and its keys are the only states
// validRenderState accepts. A state added here therefore becomes settable and gets its default in
// one step. 0x3F800000 is the bit pattern of 1.0f. The two rows with remarks are overwritten by
// SetDefaultState from the device's own parameters.
const StateDefault kRenderStates[] = {
    {D3DRS_ZENABLE, D3DZB_FALSE},  // TRUE with an automatic depth surface
    {D3DRS_FILLMODE, D3DFILL_SOLID},
    {D3DRS_SHADEMODE, D3DSHADE_GOURAUD},
    {D3DRS_LINEPATTERN, 0},
    {D3DRS_ZWRITEENABLE, TRUE},
    {D3DRS_ALPHATESTENABLE, FALSE},
    {D3DRS_LASTPIXEL, TRUE},
    {D3DRS_SRCBLEND, D3DBLEND_ONE},
    {D3DRS_DESTBLEND, D3DBLEND_ZERO},
    {D3DRS_CULLMODE, D3DCULL_CCW},
    {D3DRS_ZFUNC, D3DCMP_LESSEQUAL},
    {D3DRS_ALPHAREF, 0},
    {D3DRS_ALPHAFUNC, D3DCMP_ALWAYS},
    {D3DRS_DITHERENABLE, FALSE},
    {D3DRS_ALPHABLENDENABLE, FALSE},
    {D3DRS_FOGENABLE, FALSE},
    {D3DRS_SPECULARENABLE, FALSE},
    {D3DRS_ZVISIBLE, 0},
    {D3DRS_FOGCOLOR, 0},
    {D3DRS_FOGTABLEMODE, D3DFOG_NONE},
    {D3DRS_FOGSTART, 0},  // 0.0f
    {D3DRS_FOGEND, 0x3F800000},
    {D3DRS_FOGDENSITY, 0x3F800000},
    {D3DRS_EDGEANTIALIAS, FALSE},
    {D3DRS_ZBIAS, 0},
    {D3DRS_RANGEFOGENABLE, FALSE},
    {D3DRS_STENCILENABLE, FALSE},
    {D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP},
    {D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP},
    {D3DRS_STENCILPASS, D3DSTENCILOP_KEEP},
    {D3DRS_STENCILFUNC, D3DCMP_ALWAYS},
    {D3DRS_STENCILREF, 0},
    {D3DRS_STENCILMASK, 0xFFFFFFFF},
    {D3DRS_STENCILWRITEMASK, 0xFFFFFFFF},
    {D3DRS_TEXTUREFACTOR, 0xFFFFFFFF},
    {(D3DRENDERSTATETYPE)128, 0},
    {(D3DRENDERSTATETYPE)129, 0},
    {(D3DRENDERSTATETYPE)130, 0},
    {(D3DRENDERSTATETYPE)131, 0},
    {(D3DRENDERSTATETYPE)132, 0},
    {(D3DRENDERSTATETYPE)133, 0},
    {(D3DRENDERSTATETYPE)134, 0},
    {(D3DRENDERSTATETYPE)135, 0},
    {D3DRS_CLIPPING, TRUE},
    {D3DRS_LIGHTING, TRUE},
    {D3DRS_AMBIENT, 0},
    {D3DRS_FOGVERTEXMODE, D3DFOG_NONE},
    {D3DRS_COLORVERTEX, TRUE},
    {D3DRS_LOCALVIEWER, TRUE},
    {D3DRS_NORMALIZENORMALS, FALSE},
    {D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1},
    {D3DRS_SPECULARMATERIALSOURCE, D3DMCS_COLOR2},
    {D3DRS_AMBIENTMATERIALSOURCE, D3DMCS_MATERIAL},
    {D3DRS_EMISSIVEMATERIALSOURCE, D3DMCS_MATERIAL},
    {D3DRS_VERTEXBLEND, 0},
    {D3DRS_CLIPPLANEENABLE, 0},
    {D3DRS_SOFTWAREVERTEXPROCESSING, FALSE},  // TRUE on a software device
    {D3DRS_POINTSIZE, 0x3F800000},
    {D3DRS_POINTSIZE_MIN, 0},
    {D3DRS_POINTSPRITEENABLE, FALSE},
    {D3DRS_POINTSCALEENABLE, FALSE},
    {D3DRS_POINTSCALE_A, 0x3F800000},
    {D3DRS_POINTSCALE_B, 0},
    {D3DRS_POINTSCALE_C, 0},
    {D3DRS_MULTISAMPLEANTIALIAS, TRUE},
    {D3DRS_MULTISAMPLEMASK, 0xFFFFFFFF},
    {D3DRS_PATCHEDGESTYLE, 0},
    {D3DRS_PATCHSEGMENTS, 0x3F800000},
    {D3DRS_DEBUGMONITORTOKEN, 0},
    {D3DRS_POINTSIZE_MAX, 0x42800000},  // 64.0f
    {D3DRS_INDEXEDVERTEXBLENDENABLE, FALSE},
    {D3DRS_COLORWRITEENABLE, 0xF},
    {D3DRS_TWEENFACTOR, 0},
    {D3DRS_BLENDOP, D3DBLENDOP_ADD},
    {D3DRS_POSITIONORDER, 3},
    {D3DRS_NORMALORDER, 1},
};

// Searches the table rather than testing a range, because the state numbers have gaps.
// SetRenderState and GetRenderState rely on it to keep an arbitrary caller's number from indexing
// renderStates.
bool validRenderState(DWORD s) {
    for (const StateDefault& d : kRenderStates)
        if (d.state == s) return true;
    // Reached for a number in a gap as well as for one beyond the last state.
    return false;
}

// Stage state numbers run without a break from COLOROP to RESULTARG except for 12, which is
// refused although it lies inside the range. The accepted number then indexes a row of stageStates
// directly.
bool validStageState(DWORD t) { return t >= D3DTSS_COLOROP && t <= D3DTSS_RESULTARG && t != 12; }

// Turns a primitive count into the number of vertices, or of indices in an indexed draw, that the
// draw consumes. Four triangles take 12 in a list but 6 in a strip or fan, where each triangle
// after the first adds one. A strip or fan of zero primitives still gives 2 (a line strip 1), so
// the callers test primitiveCount itself before drawing. The arithmetic is 32-bit, and the callers
// run DrawChecks first to cap the count.
UINT verticesOf(D3DPRIMITIVETYPE type, UINT count) {
    switch (type) {
        case D3DPT_POINTLIST: return count;
        case D3DPT_LINELIST: return count * 2;
        case D3DPT_LINESTRIP: return count + 1;
        case D3DPT_TRIANGLELIST: return count * 3;
        case D3DPT_TRIANGLESTRIP:
        case D3DPT_TRIANGLEFAN: return count + 2;
    }
    // The draw calls do not get here, since DrawChecks has already refused types outside the list.
    return 0;
}

// Checks a vertex format code given to SetVertexShader in place of a shader handle. Zero passes,
// which is how a caller can clear the current vertex shader.
bool validFVF(DWORD fvf) {
    if (fvf & (D3DFVF_RESERVED0 | D3DFVF_RESERVED2)) return false;
    // The count field is four bits wide and could hold up to 15, but at most eight coordinate sets
    // are allowed: 0x800 passes and 0x900 is refused.
    return ((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT) <= 8;
}

// Token streams longer than any program or declaration the card takes are refused.
constexpr size_t kTokenLimit = 65536;

}  // namespace

// Reads m_params, m_softwareVP, m_backBuffers and m_autoDepth, so these must hold their new values
// before the call. Texture, stream and index bindings, the palettes and the shader tables are not
// touched here.
void IDirect3DDevice8::SetDefaultState() {
    D3D8State& s = m_state;
    // Clears the slots that have no row in the table, so that the whole array has known contents.
    std::memset(s.renderStates, 0, sizeof(s.renderStates));
    for (const StateDefault& d : kRenderStates) s.renderStates[d.state] = d.value;
    // These two overrides depend on how the device was created and must follow the loop, which
    // would otherwise put the table's fixed values back.
    s.renderStates[D3DRS_ZENABLE] = m_params.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
    s.renderStates[D3DRS_SOFTWAREVERTEXPROCESSING] = m_softwareVP ? TRUE : FALSE;
    for (DWORD st = 0; st < D3D8_STAGE_COUNT; ++st) {
        DWORD* t = s.stageStates[st];
        // States not named below, such as the bump matrix and the border colour, start at zero.
        std::memset(t, 0, sizeof(s.stageStates[st]));
        // Only stage 0 is active at first. The cascade ends at the first stage whose colour op is
        // DISABLE, so stage 1 stops it.
        t[D3DTSS_COLOROP] = st == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        t[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        t[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        t[D3DTSS_ALPHAOP] = st == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        t[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        t[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        // Each stage starts with the coordinate set of its own number, so stage 2 reads set 2.
        t[D3DTSS_TEXCOORDINDEX] = st;
        t[D3DTSS_ADDRESSU] = t[D3DTSS_ADDRESSV] = t[D3DTSS_ADDRESSW] = D3DTADDRESS_WRAP;
        t[D3DTSS_MAGFILTER] = t[D3DTSS_MINFILTER] = D3DTEXF_POINT;
        t[D3DTSS_MIPFILTER] = D3DTEXF_NONE;
        t[D3DTSS_MAXANISOTROPY] = 1;
        t[D3DTSS_COLORARG0] = t[D3DTSS_ALPHAARG0] = t[D3DTSS_RESULTARG] = D3DTA_CURRENT;
    }
    s.view = s.projection = kIdentity;
    for (D3DMATRIX& m : s.texture) m = kIdentity;
    for (D3DMATRIX& m : s.world) m = kIdentity;
    std::memset(&s.material, 0, sizeof(s.material));
    s.lights.clear();
    s.baseVertexIndex = 0;
    s.vertexShader = 0;
    s.pixelShader = 0;
    std::memset(s.vertexConstants, 0, sizeof(s.vertexConstants));
    std::memset(s.pixelConstants, 0, sizeof(s.pixelConstants));
    // Just a starting number: Palette returns null for it unless a palette has been stored under
    // 0xFFFF.
    s.currentPalette = 0xFFFF;
    // Without back buffers the render target slot is bound to null instead of indexing an empty
    // list.
    BindSlot(s.renderTarget, m_backBuffers.empty() ? nullptr : m_backBuffers[0]);
    BindSlot(s.depthStencil, m_autoDepth);
    FullViewport();
}

// ---- transforms, material, lights -----------------------------------------------------------
namespace {

// Maps a transform number to its matrix inside the state, or to null when the number names none.
// The result points at the live matrix, so writing through it changes the device at once. Texture
// and world numbers become array indices by subtracting their base: D3DTS_TEXTURE0 + 2 gives
// texture[2], and D3DTS_WORLD + 255 gives the last world matrix.
D3DMATRIX* transformSlot(D3D8State& s, DWORD which) {
    if (which == D3DTS_VIEW) return &s.view;
    if (which == D3DTS_PROJECTION) return &s.projection;
    if (which >= D3DTS_TEXTURE0 && which <= D3DTS_TEXTURE7) return &s.texture[which - D3DTS_TEXTURE0];
    if (which >= D3DTS_WORLD && which < D3DTS_WORLD + 256) return &s.world[which - D3DTS_WORLD];
    return nullptr;
}

}  // namespace

// The matrix is copied, so the caller may change or free its own afterwards.
HRESULT IDirect3DDevice8::SetTransform(D3DTRANSFORMSTATETYPE which, const D3DMATRIX* m) {
    D3D8Call call("SetTransform", {which, D3D8Arg(m)});
    if (call.Injected()) return call.Failure();
    // Looked up before the null test on m, which is harmless because transformSlot only computes
    // an address.
    D3DMATRIX* slot = transformSlot(m_state, which);
    if (!slot || !m) return call.Done(D3DERR_INVALIDCALL);
    *slot = *m;
    return call.Done(D3D_OK);
}

// On failure the caller's matrix is left unwritten, unlike the getters for bound objects, which
// clear their output first.
HRESULT IDirect3DDevice8::GetTransform(D3DTRANSFORMSTATETYPE which, D3DMATRIX* m) {
    D3D8Call call("GetTransform", {which, D3D8Arg(m)});
    if (call.Injected()) return call.Failure();
    D3DMATRIX* slot = transformSlot(m_state, which);
    if (!slot || !m) return call.Done(D3DERR_INVALIDCALL);
    *m = *slot;
    return call.Done(D3D_OK);
}

// Accumulates onto whatever the slot holds, so the outcome depends on the calls before it. After a
// fresh SetDefaultState the slot is the identity and the result is simply m.
HRESULT IDirect3DDevice8::MultiplyTransform(D3DTRANSFORMSTATETYPE which, const D3DMATRIX* m) {
    D3D8Call call("MultiplyTransform", {which, D3D8Arg(m)});
    if (call.Injected()) return call.Failure();
    D3DMATRIX* slot = transformSlot(m_state, which);
    if (!slot || !m) return call.Done(D3DERR_INVALIDCALL);
    // The new matrix is m times the current one (row vectors: m is applied first).
    D3DXMatrixMultiply(slot, m, slot);
    return call.Done(D3D_OK);
}

// The whole material is replaced; there is no way here to change a single colour of it.
HRESULT IDirect3DDevice8::SetMaterial(const D3DMATERIAL8* material) {
    D3D8Call call("SetMaterial", {D3D8Arg(material)});
    if (call.Injected()) return call.Failure();
    if (!material) return call.Done(D3DERR_INVALIDCALL);
    m_state.material = *material;
    return call.Done(D3D_OK);
}

HRESULT IDirect3DDevice8::GetMaterial(D3DMATERIAL8* material) {
    D3D8Call call("GetMaterial", {D3D8Arg(material)});
    if (call.Injected()) return call.Failure();
    if (!material) return call.Done(D3DERR_INVALIDCALL);
    *material = m_state.material;
    return call.Done(D3D_OK);
}

// Stores a light under any index the caller likes, since the lights are kept in a map and not in a
// fixed array.
HRESULT IDirect3DDevice8::SetLight(DWORD index, const D3DLIGHT8* light) {
    D3D8Call call("SetLight", {index, D3D8Arg(light)});
    if (call.Injected()) return call.Failure();
    // The type is the only field checked. Positions, ranges and attenuation are stored as given.
    if (!light || light->Type < D3DLIGHT_POINT || light->Type > D3DLIGHT_DIRECTIONAL)
        return call.Done(D3DERR_INVALIDCALL);
    // Creates the slot if the index is new, and otherwise replaces only the light. The enabled
    // flag of an existing slot survives, so a lit light can be edited without being switched on
    // again.
    m_state.lights[index].light = *light;
    return call.Done(D3D_OK);
}

// Fails for an index that neither SetLight nor LightEnable has created.
HRESULT IDirect3DDevice8::GetLight(DWORD index, D3DLIGHT8* light) {
    D3D8Call call("GetLight", {index, D3D8Arg(light)});
    if (call.Injected()) return call.Failure();
    auto it = m_state.lights.find(index);
    if (!light || it == m_state.lights.end()) return call.Done(D3DERR_INVALIDCALL);
    *light = it->second.light;
    return call.Done(D3D_OK);
}

// Switching a light that does not exist creates it first, even when enable is FALSE. After
// LightEnable(5, FALSE) on an empty map, GetLight(5) therefore succeeds and returns the default
// light.
HRESULT IDirect3DDevice8::LightEnable(DWORD index, BOOL enable) {
    D3D8Call call("LightEnable", {index, (uint32_t)enable});
    if (call.Injected()) return call.Failure();
    auto it = m_state.lights.find(index);
    if (it == m_state.lights.end()) {
        // A light never set is a white directional light along +z.
        D3D8LightSlot slot{};
        slot.light.Type = D3DLIGHT_DIRECTIONAL;
        slot.light.Diffuse = {1.0f, 1.0f, 1.0f, 0.0f};
        slot.light.Direction = {0.0f, 0.0f, 1.0f};
        it = m_state.lights.emplace(index, slot).first;
    }
    // The flag is normalised to a bool, so GetLightEnable reports TRUE for any nonzero value
    // passed here.
    it->second.enabled = enable != 0;
    return call.Done(D3D_OK);
}

// Looks the index up without creating it, so asking about an unknown light leaves the map
// unchanged.
HRESULT IDirect3DDevice8::GetLightEnable(DWORD index, BOOL* enable) {
    D3D8Call call("GetLightEnable", {index, D3D8Arg(enable)});
    if (call.Injected()) return call.Failure();
    auto it = m_state.lights.find(index);
    if (!enable || it == m_state.lights.end()) return call.Done(D3DERR_INVALIDCALL);
    *enable = it->second.enabled ? TRUE : FALSE;
    return call.Done(D3D_OK);
}

// ---- render and stage states, textures, palettes --------------------------------------------
HRESULT IDirect3DDevice8::SetRenderState(D3DRENDERSTATETYPE state, DWORD value) {
    // The value is not checked against the meaning of the state. Unsupported blends are accepted
    // here and are reported only by ValidateDevice.
    D3D8Call call("SetRenderState", {state, value});
    if (call.Injected()) return call.Failure();
    if (!validRenderState(state)) return call.Done(D3DERR_INVALIDCALL);
    if (state == D3DRS_SOFTWAREVERTEXPROCESSING) {
        // Only a mixed device may switch; the others keep their one kind of processing.
        bool mixed = (m_creation.BehaviorFlags & D3DCREATE_MIXED_VERTEXPROCESSING) != 0;
        // Writing the mode the device already has is accepted. On a hardware device 0 passes and 1
        // is refused; on a software device it is the other way round.
        if (!mixed && (value != 0) != m_softwareVP) return call.Done(D3DERR_INVALIDCALL);
    }
    m_state.renderStates[state] = value;
    return call.Done(D3D_OK);
}

// Returns the stored DWORD, so float states come back as bit patterns.
HRESULT IDirect3DDevice8::GetRenderState(D3DRENDERSTATETYPE state, DWORD* value) {
    D3D8Call call("GetRenderState", {state, D3D8Arg(value)});
    if (call.Injected()) return call.Failure();
    if (!value || !validRenderState(state)) return call.Done(D3DERR_INVALIDCALL);
    *value = m_state.renderStates[state];
    return call.Done(D3D_OK);
}

// A null texture is valid and empties the stage. A texture made by another device is refused.
HRESULT IDirect3DDevice8::SetTexture(DWORD stage, IDirect3DBaseTexture8* texture) {
    D3D8Call call("SetTexture", {stage, D3D8Arg(texture)});
    if (call.Injected()) return call.Failure();
    if (stage >= D3D8_STAGE_COUNT || (texture && texture->Device() != this)) return call.Done(D3DERR_INVALIDCALL);
    BindSlot(m_state.textures[stage], texture);
    return call.Done(D3D_OK);
}

// The caller receives its own reference and must release it.
HRESULT IDirect3DDevice8::GetTexture(DWORD stage, IDirect3DBaseTexture8** texture) {
    D3D8Call call("GetTexture", {stage, D3D8Arg(texture)});
    // Cleared before the injected failure is handled, so the caller has no stale pointer to
    // release on any failing path.
    if (texture) *texture = nullptr;
    if (call.Injected()) return call.Failure();
    if (!texture || stage >= D3D8_STAGE_COUNT) return call.Done(D3DERR_INVALIDCALL);
    *texture = m_state.textures[stage];
    if (*texture) (*texture)->AddRef();
    return call.Done(D3D_OK);
}

// Only the stage and the state number are checked, because both index stageStates. The combination
// of values is judged by ValidateDevice.
HRESULT IDirect3DDevice8::SetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD value) {
    D3D8Call call("SetTextureStageState", {stage, type, value});
    if (call.Injected()) return call.Failure();
    if (stage >= D3D8_STAGE_COUNT || !validStageState(type)) return call.Done(D3DERR_INVALIDCALL);
    m_state.stageStates[stage][type] = value;
    return call.Done(D3D_OK);
}

HRESULT IDirect3DDevice8::GetTextureStageState(DWORD stage, D3DTEXTURESTAGESTATETYPE type, DWORD* value) {
    D3D8Call call("GetTextureStageState", {stage, type, D3D8Arg(value)});
    if (call.Injected()) return call.Failure();
    if (!value || stage >= D3D8_STAGE_COUNT || !validStageState(type)) return call.Done(D3DERR_INVALIDCALL);
    *value = m_state.stageStates[stage][type];
    return call.Done(D3D_OK);
}

// Checks the current stage and blend states against the profile's caps. The pass count is 0 on
// every failure except a scripted one, which supplies its own count.
HRESULT IDirect3DDevice8::ValidateDevice(DWORD* passes) {
    D3D8Call call("ValidateDevice", {D3D8Arg(passes)});
    if (passes) *passes = 0;
    if (call.Injected()) return call.Failure();
    if (!passes) return call.Done(D3DERR_INVALIDCALL);
    HRESULT scripted;
    DWORD scriptedPasses;
    // A scripted answer replaces the whole check, so neither the stages nor the blend states are
    // looked at.
    if (D3D8Rec::TakeScriptedValidate(&scripted, &scriptedPasses)) {
        *passes = scriptedPasses;
        return call.Done(scripted);
    }
    // One pass when every active stage uses ops, arguments and blends the caps claim.
    const D3DCAPS8& caps = D3D8Test::Profile().caps;
    // The low four bits select the source and must not exceed D3DTA_TEMP; above them only the
    // complement and alpha-replicate bits may be set. Texture with complement, 0x12, passes. 0x06
    // fails for its selector and 0x42 for the extra bit.
    auto argOk = [](DWORD a) { return (a & D3DTA_SELECTMASK) <= D3DTA_TEMP && (a & ~0x3Fu) == 0; };
    for (DWORD st = 0; st < D3D8_STAGE_COUNT; ++st) {
        const DWORD* t = m_state.stageStates[st];
        // Stages after the first disabled one take no part in blending, so their states may hold
        // anything.
        if (t[D3DTSS_COLOROP] == D3DTOP_DISABLE) break;
        // Tested after the DISABLE check, so a cascade that uses exactly MaxTextureBlendStages
        // stages is accepted.
        if (st >= caps.MaxTextureBlendStages) return call.Done(D3DERR_TOOMANYOPERATIONS);
        DWORD cop = t[D3DTSS_COLOROP], aop = t[D3DTSS_ALPHAOP];
        // The range test stands before D3D8_CAPBIT so that a bit is formed only for op numbers 1
        // to 26. Any DWORD may be stored in the state, including 0.
        if (cop < 1 || cop > 26 || !(caps.TextureOpCaps & D3D8_CAPBIT(cop)))
            return call.Done(D3DERR_UNSUPPORTEDCOLOROPERATION);
        // The colour-and-alpha combining ops have no meaning on alpha alone.
        if (aop < 1 || aop > 26 || !(caps.TextureOpCaps & D3D8_CAPBIT(aop)) ||
            (aop >= D3DTOP_MODULATEALPHA_ADDCOLOR && aop <= D3DTOP_MODULATEINVCOLOR_ADDALPHA))
            return call.Done(D3DERR_UNSUPPORTEDALPHAOPERATION);
        // All three arguments are checked, even those the chosen op does not read.
        if (!argOk(t[D3DTSS_COLORARG0]) || !argOk(t[D3DTSS_COLORARG1]) || !argOk(t[D3DTSS_COLORARG2]))
            return call.Done(D3DERR_UNSUPPORTEDCOLORARG);
        if (!argOk(t[D3DTSS_ALPHAARG0]) || !argOk(t[D3DTSS_ALPHAARG1]) || !argOk(t[D3DTSS_ALPHAARG2]))
            return call.Done(D3DERR_UNSUPPORTEDALPHAARG);
    }
    const DWORD* rs = m_state.renderStates;
    // With blending off the factors have no effect, so odd values in them do not fail the check.
    if (rs[D3DRS_ALPHABLENDENABLE]) {
        DWORD src = rs[D3DRS_SRCBLEND], dst = rs[D3DRS_DESTBLEND];
        // As with the ops, the factors are confined to 1 to 13 before their cap bits are formed.
        // BLENDOP has a range test only.
        if (src < 1 || src > 13 || dst < 1 || dst > 13 || !(caps.SrcBlendCaps & D3D8_CAPBIT(src)) ||
            !(caps.DestBlendCaps & D3D8_CAPBIT(dst)) || rs[D3DRS_BLENDOP] < 1 || rs[D3DRS_BLENDOP] > 5)
            return call.Done(D3DERR_CONFLICTINGRENDERSTATE);
    }
    *passes = 1;
    return call.Done(D3D_OK);
}

// Copies exactly 256 entries, so the caller's array must hold that many. Storing under an existing
// number replaces that palette.
HRESULT IDirect3DDevice8::SetPaletteEntries(UINT number, const PALETTEENTRY* entries) {
    D3D8Call call("SetPaletteEntries", {number, D3D8Arg(entries)});
    if (call.Injected()) return call.Failure();
    if (!entries) return call.Done(D3DERR_INVALIDCALL);
    m_palettes[number].assign(entries, entries + 256);
    // Raised on every successful store, even if the colours are the same, so a reader can tell
    // that palettes may have changed by comparing numbers.
    ++m_paletteGeneration;
    return call.Done(D3D_OK);
}

// Writes all the stored entries, which are 256, so the caller must provide room for them.
HRESULT IDirect3DDevice8::GetPaletteEntries(UINT number, PALETTEENTRY* entries) {
    D3D8Call call("GetPaletteEntries", {number, D3D8Arg(entries)});
    if (call.Injected()) return call.Failure();
    auto it = m_palettes.find(number);
    if (!entries || it == m_palettes.end()) return call.Done(D3DERR_INVALIDCALL);
    std::copy(it->second.begin(), it->second.end(), entries);
    return call.Done(D3D_OK);
}

HRESULT IDirect3DDevice8::SetCurrentTexturePalette(UINT number) {
    D3D8Call call("SetCurrentTexturePalette", {number});
    if (call.Injected()) return call.Failure();
    // A palette has to be stored with SetPaletteEntries before it can be made current.
    if (!m_palettes.count(number)) return call.Done(D3DERR_INVALIDCALL);
    m_state.currentPalette = number;
    return call.Done(D3D_OK);
}

// May return the initial 0xFFFF, a number under which no palette need exist.
HRESULT IDirect3DDevice8::GetCurrentTexturePalette(UINT* number) {
    D3D8Call call("GetCurrentTexturePalette", {D3D8Arg(number)});
    if (call.Injected()) return call.Failure();
    if (!number) return call.Done(D3DERR_INVALIDCALL);
    *number = m_state.currentPalette;
    return call.Done(D3D_OK);
}

// Returns the stored entries themselves without copying, or null for an unknown number, which
// callers must test for.
const PALETTEENTRY* IDirect3DDevice8::Palette(UINT number) const {
    auto it = m_palettes.find(number);
    return it == m_palettes.end() ? nullptr : it->second.data();
}

// ---- streams and draws ----------------------------------------------------------------------
HRESULT IDirect3DDevice8::SetStreamSource(UINT stream, IDirect3DVertexBuffer8* vb, UINT stride) {
    D3D8Call call("SetStreamSource", {stream, D3D8Arg(vb), stride});
    if (call.Injected()) return call.Failure();
    const D3DCAPS8& caps = D3D8Test::Profile().caps;
    // Two limits apply to the stream number: 16 is the bound GetStreamSource also uses, and the
    // profile may allow fewer. A stride of 0 is accepted here, but the buffer draws refuse it.
    if (stream >= 16 || stream >= caps.MaxStreams || stride > caps.MaxStreamStride || (vb && vb->Device() != this))
        return call.Done(D3DERR_INVALIDCALL);
    // A null buffer unbinds the stream, while the stride is still stored as given.
    BindSlot(m_state.streams[stream].buffer, vb);
    m_state.streams[stream].stride = stride;
    return call.Done(D3D_OK);
}

// Both outputs are required. On failure the buffer pointer is null and the stride is left
// unwritten.
HRESULT IDirect3DDevice8::GetStreamSource(UINT stream, IDirect3DVertexBuffer8** vb, UINT* stride) {
    D3D8Call call("GetStreamSource", {stream, D3D8Arg(vb), D3D8Arg(stride)});
    if (vb) *vb = nullptr;
    if (call.Injected()) return call.Failure();
    if (!vb || !stride || stream >= 16) return call.Done(D3DERR_INVALIDCALL);
    *vb = m_state.streams[stream].buffer;
    *stride = m_state.streams[stream].stride;
    // The reference is taken for the caller, who must release it; an empty stream gives null and
    // takes none.
    if (*vb) (*vb)->AddRef();
    return call.Done(D3D_OK);
}

// The base vertex is stored with the buffer and used by DrawIndexedPrimitive. It is not checked
// here, since the vertex buffer may still change before the draw.
HRESULT IDirect3DDevice8::SetIndices(IDirect3DIndexBuffer8* ib, UINT baseVertexIndex) {
    D3D8Call call("SetIndices", {D3D8Arg(ib), baseVertexIndex});
    if (call.Injected()) return call.Failure();
    if (ib && ib->Device() != this) return call.Done(D3DERR_INVALIDCALL);
    BindSlot(m_state.indices, ib);
    m_state.baseVertexIndex = baseVertexIndex;
    return call.Done(D3D_OK);
}

// Follows GetStreamSource: the buffer comes back with a reference added for the caller.
HRESULT IDirect3DDevice8::GetIndices(IDirect3DIndexBuffer8** ib, UINT* baseVertexIndex) {
    D3D8Call call("GetIndices", {D3D8Arg(ib), D3D8Arg(baseVertexIndex)});
    if (ib) *ib = nullptr;
    if (call.Injected()) return call.Failure();
    if (!ib || !baseVertexIndex) return call.Done(D3DERR_INVALIDCALL);
    *ib = m_state.indices;
    *baseVertexIndex = m_state.baseVertexIndex;
    if (*ib) (*ib)->AddRef();
    return call.Done(D3D_OK);
}

// The checks common to all four draw calls: a known primitive type, a call between BeginScene and
// EndScene, a vertex shader or format set, and a count within the profile's limit. It runs before
// verticesOf so that the count is already capped when it is multiplied.
HRESULT IDirect3DDevice8::DrawChecks(D3DPRIMITIVETYPE type, UINT primitiveCount) const {
    if (type < D3DPT_POINTLIST || type > D3DPT_TRIANGLEFAN || !m_inScene || m_state.vertexShader == 0 ||
        primitiveCount > D3D8Test::Profile().caps.MaxPrimitiveCount)
        return D3DERR_INVALIDCALL;
    return D3D_OK;
}

// The user-memory draws call this once their arguments have passed, so a refused call keeps the
// bindings. It takes effect even when nothing is drawn, for a count of zero or a lost device.
void IDirect3DDevice8::UnbindAfterUserDraw() {
    // Drawing from user memory leaves stream 0 and the indices unset, as the platform does.
    BindSlot(m_state.streams[0].buffer, (IDirect3DVertexBuffer8*)nullptr);
    m_state.streams[0].stride = 0;
    BindSlot(m_state.indices, (IDirect3DIndexBuffer8*)nullptr);
    m_state.baseVertexIndex = 0;
}

// Draws consecutive vertices from stream 0, which is the only stream checked here.
HRESULT IDirect3DDevice8::DrawPrimitive(D3DPRIMITIVETYPE type, UINT startVertex, UINT primitiveCount) {
    D3D8Call call("DrawPrimitive", {type, startVertex, primitiveCount});
    if (call.Injected()) return call.Failure();
    HRESULT hr = DrawChecks(type, primitiveCount);
    if (FAILED(hr)) return call.Done(hr);
    const D3D8Stream& s = m_state.streams[0];
    UINT count = verticesOf(type, primitiveCount);
    // The end of the range is worked out in 64 bits so that a large startVertex cannot wrap round
    // and pass. With start 10, four listed triangles and stride 32, the buffer must hold at least
    // (10 + 12) * 32 = 704 bytes.
    if (!s.buffer || s.stride == 0 || ((uint64_t)startVertex + count) * s.stride > s.buffer->Length())
        return call.Done(D3DERR_INVALIDCALL);
    // On a lost device the call still succeeds but draws nothing. The data pointer is already
    // advanced to startVertex, so Draw counts vertices from 0 and gets startVertex separately as
    // the last value.
    if (primitiveCount && m_lost == LOST_NONE)
        Draw({type, primitiveCount, count, false, s.buffer->Data() + (size_t)startVertex * s.stride, s.stride,
              nullptr, 0, 0, 0, count, startVertex});
    return call.Done(D3D_OK);
}

HRESULT IDirect3DDevice8::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices,
                                               UINT startIndex, UINT primitiveCount) {
    D3D8Call call("DrawIndexedPrimitive", {type, minIndex, numVertices, startIndex, primitiveCount});
    if (call.Injected()) return call.Failure();
    HRESULT hr = DrawChecks(type, primitiveCount);
    if (FAILED(hr)) return call.Done(hr);
    const D3D8Stream& s = m_state.streams[0];
    IDirect3DIndexBuffer8* ib = m_state.indices;
    UINT count = verticesOf(type, primitiveCount);
    // Only the index range is measured here, in bytes: 16-bit indices take 2 each, so start 6 with
    // 12 indices needs 36 bytes. The index values themselves are not read.
    if (!s.buffer || s.stride == 0 || !ib || ((uint64_t)startIndex + count) * ib->IndexSize() > ib->Length())
        return call.Done(D3DERR_INVALIDCALL);
    // The vertex count is a hint: callers pass the index count there, larger than the vertices
    // a shared-vertex list has. The range ends with the buffer; indices past it draw nothing.
    const uint64_t held = s.buffer->Length() / s.stride;
    // Added in 64 bits, so a large base vertex cannot wrap to a small one.
    const uint64_t firstUsed = (uint64_t)m_state.baseVertexIndex + minIndex;
    if (firstUsed >= held) return call.Done(D3DERR_INVALIDCALL);
    // The test above guarantees that at least one vertex is left, so the subtraction cannot go
    // below zero. A 3200-byte buffer with stride 32 holds 100 vertices; with base 90 and minIndex
    // 4 the range starts at 94, and a numVertices of 36 is cut to 6.
    numVertices = (UINT)std::min<uint64_t>(numVertices, held - firstUsed);
    // Unlike DrawPrimitive, the vertex pointer stays at the start of the buffer and the base
    // vertex is passed along for Draw to apply. The index pointer is the one advanced, by
    // startIndex.
    if (primitiveCount && m_lost == LOST_NONE)
        Draw({type, primitiveCount, count, true, s.buffer->Data(), s.stride,
              ib->Data() + (size_t)startIndex * ib->IndexSize(), ib->IndexSize(), (int)m_state.baseVertexIndex,
              minIndex, numVertices});
    return call.Done(D3D_OK);
}

// Draws from the caller's memory. Its size is not known here, so the caller must supply at least
// verticesOf(type, primitiveCount) vertices of stride bytes.
HRESULT IDirect3DDevice8::DrawPrimitiveUP(D3DPRIMITIVETYPE type, UINT primitiveCount, const void* data,
                                          UINT stride) {
    D3D8Call call("DrawPrimitiveUP", {type, primitiveCount, D3D8Arg(data), stride});
    if (call.Injected()) return call.Failure();
    HRESULT hr = DrawChecks(type, primitiveCount);
    if (SUCCEEDED(hr) && (!data || stride == 0)) hr = D3DERR_INVALIDCALL;
    if (FAILED(hr)) return call.Done(hr);
    UINT count = verticesOf(type, primitiveCount);
    // Can run before the draw because the vertices come from data and not from stream 0.
    UnbindAfterUserDraw();
    if (primitiveCount && m_lost == LOST_NONE)
        Draw({type, primitiveCount, count, false, static_cast<const uint8_t*>(data), stride, nullptr, 0, 0, 0,
              count});
    return call.Done(D3D_OK);
}

// Both arrays belong to the caller, and neither their sizes nor the index values are checked.
// numVertices is passed on as given, since there is no buffer length to cut it to.
HRESULT IDirect3DDevice8::DrawIndexedPrimitiveUP(D3DPRIMITIVETYPE type, UINT minIndex, UINT numVertices,
                                                 UINT primitiveCount, const void* indices, D3DFORMAT indexFormat,
                                                 const void* data, UINT stride) {
    D3D8Call call("DrawIndexedPrimitiveUP", {type, minIndex, numVertices, primitiveCount, D3D8Arg(indices),
                                             indexFormat, D3D8Arg(data), stride});
    if (call.Injected()) return call.Failure();
    HRESULT hr = DrawChecks(type, primitiveCount);
    // The index format must be one of these two, because the index size passed to Draw is chosen
    // from it as 4 or 2 bytes.
    if (SUCCEEDED(hr) && (!data || !indices || stride == 0 ||
                          (indexFormat != D3DFMT_INDEX16 && indexFormat != D3DFMT_INDEX32)))
        hr = D3DERR_INVALIDCALL;
    if (FAILED(hr)) return call.Done(hr);
    UINT count = verticesOf(type, primitiveCount);
    UnbindAfterUserDraw();
    // The base vertex is 0: one set earlier by SetIndices does not apply to user memory, and
    // UnbindAfterUserDraw has just cleared it.
    if (primitiveCount && m_lost == LOST_NONE)
        Draw({type, primitiveCount, count, true, static_cast<const uint8_t*>(data), stride,
              static_cast<const uint8_t*>(indices), indexFormat == D3DFMT_INDEX32 ? 4u : 2u, 0, minIndex,
              numVertices});
    return call.Done(D3D_OK);
}

// ---- shaders --------------------------------------------------------------------------------
// Handles have bit 0 set, so they never look like vertex format codes (whose bit 0 is clear).
HRESULT IDirect3DDevice8::CreateVertexShader(const DWORD* declaration, const DWORD* function, DWORD* handle,
                                             DWORD usage) {
    D3D8Call call("CreateVertexShader", {D3D8Arg(declaration), D3D8Arg(function), D3D8Arg(handle), usage});
    // Cleared first so that a failed call leaves 0, which is never a created shader's handle.
    if (handle) *handle = 0;
    if (call.Injected()) return call.Failure();
    if (!declaration || !handle || (usage & ~(DWORD)D3DUSAGE_SOFTWAREPROCESSING)) return call.Done(D3DERR_INVALIDCALL);
    // Built up locally and moved into the table only when everything has been read, so a failure
    // leaves no half-made shader and uses up no handle.
    Shader sh;
    sh.usage = usage;
    auto decl = std::make_shared<D3D8VsDecl>();
    if (!D3D8_ReadDeclaration(declaration, kTokenLimit, decl.get(), &sh.declaration))
        return call.Done(D3DERR_INVALIDCALL);
    // The function is optional. A shader with a declaration alone has a null program, which users
    // of the shader must allow for.
    if (function) {
        // Programs run only at the versions the profile claims, in software too.
        auto prog = std::make_shared<D3D8ShaderProgram>();
        if (!D3D8_CompileShader(function, kTokenLimit, false, D3D8Test::Profile().caps.VertexShaderVersion, prog.get(),
                                &sh.function))
            return call.Done(D3DERR_INVALIDCALL);
        sh.program = prog;
    }
    sh.decl = decl;
    // Shifting the counter and setting bit 0 gives odd handles: counter 3 gives handle 7. Vertex
    // and pixel shaders share the counter, so a handle from one table does not turn up in the
    // other.
    DWORD h = (m_nextShader++ << 1) | 1u;
    m_vertexShaders[h] = std::move(sh);
    *handle = h;
    return call.Done(D3D_OK);
}

// Takes either kind of value: bit 0 set means a created shader, which must exist, and clear means
// a vertex format code. Setting 0 is accepted and leaves no vertex shader, after which DrawChecks
// refuses draws.
HRESULT IDirect3DDevice8::SetVertexShader(DWORD handle) {
    D3D8Call call("SetVertexShader", {handle});
    if (call.Injected()) return call.Failure();
    if (handle & 1u) {
        // Looked up before any constant is written, so an unknown handle changes nothing. Setting
        // the same handle again reloads the declaration's constants over any values set since.
        auto it = m_vertexShaders.find(handle);
        if (it == m_vertexShaders.end()) return call.Done(D3DERR_INVALIDCALL);
        // Constants in the declaration load when the shader is set.
        if (it->second.decl)
            for (const auto& c : it->second.decl->constants)
                std::memcpy(m_state.vertexConstants[c.first], c.second.data(), c.second.size() * sizeof(float));
    } else if (!validFVF(handle)) {
        return call.Done(D3DERR_INVALIDCALL);
    }
    m_state.vertexShader = handle;
    return call.Done(D3D_OK);
}

// Returns whatever was set, be it a shader handle, a vertex format code or 0.
HRESULT IDirect3DDevice8::GetVertexShader(DWORD* handle) {
    D3D8Call call("GetVertexShader", {D3D8Arg(handle)});
    if (call.Injected()) return call.Failure();
    if (!handle) return call.Done(D3DERR_INVALIDCALL);
    *handle = m_state.vertexShader;
    return call.Done(D3D_OK);
}

HRESULT IDirect3DDevice8::DeleteVertexShader(DWORD handle) {
    D3D8Call call("DeleteVertexShader", {handle});
    if (call.Injected()) return call.Failure();
    // Format codes are not in the table, so trying to delete one fails.
    if (!m_vertexShaders.erase(handle)) return call.Done(D3DERR_INVALIDCALL);
    // A deleted shader must not stay current, or draws would refer to a handle with no entry. With
    // 0 in its place, draws are refused until another is set.
    if (m_state.vertexShader == handle) m_state.vertexShader = 0;
    return call.Done(D3D_OK);
}

// Writes count registers of four floats, 16 bytes each, starting at reg. The data must hold count
// * 16 bytes.
HRESULT IDirect3DDevice8::SetVertexShaderConstant(DWORD reg, const void* data, DWORD count) {
    D3D8Call call("SetVertexShaderConstant", {reg, D3D8Arg(data), count});
    if (call.Injected()) return call.Failure();
    // Testing reg first keeps 96 - reg from wrapping, and comparing count with the remainder
    // avoids an overflowing sum. reg 94 takes at most 2 registers; reg 96 is accepted only with a
    // count of 0, which copies nothing.
    if (!data || reg > 96 || count > 96 - reg) return call.Done(D3DERR_INVALIDCALL);
    std::memcpy(m_state.vertexConstants[reg], data, (size_t)count * 16);
    return call.Done(D3D_OK);
}

// Also returns values that a shader's declaration loaded, since both are kept in the same
// registers.
HRESULT IDirect3DDevice8::GetVertexShaderConstant(DWORD reg, void* data, DWORD count) {
    D3D8Call call("GetVertexShaderConstant", {reg, D3D8Arg(data), count});
    if (call.Injected()) return call.Failure();
    if (!data || reg > 96 || count > 96 - reg) return call.Done(D3DERR_INVALIDCALL);
    std::memcpy(data, m_state.vertexConstants[reg], (size_t)count * 16);
    return call.Done(D3D_OK);
}

// Works like CreateVertexShader but without a declaration, so here the function is required.
HRESULT IDirect3DDevice8::CreatePixelShader(const DWORD* function, DWORD* handle) {
    D3D8Call call("CreatePixelShader", {D3D8Arg(function), D3D8Arg(handle)});
    if (handle) *handle = 0;
    if (call.Injected()) return call.Failure();
    if (!function || !handle) return call.Done(D3DERR_INVALIDCALL);
    Shader sh;
    auto prog = std::make_shared<D3D8ShaderProgram>();
    // The true argument selects pixel programs, and the version limit is the profile's pixel
    // shader version.
    if (!D3D8_CompileShader(function, kTokenLimit, true, D3D8Test::Profile().caps.PixelShaderVersion, prog.get(),
                            &sh.function))
        return call.Done(D3DERR_INVALIDCALL);
    sh.program = prog;
    DWORD h = (m_nextShader++ << 1) | 1u;
    m_pixelShaders[h] = std::move(sh);
    *handle = h;
    return call.Done(D3D_OK);
}

HRESULT IDirect3DDevice8::SetPixelShader(DWORD handle) {
    D3D8Call call("SetPixelShader", {handle});
    if (call.Injected()) return call.Failure();
    // 0 means no pixel shader and needs no entry in the table. Vertex shader handles are refused
    // because they are kept in the other table.
    if (handle != 0 && !m_pixelShaders.count(handle)) return call.Done(D3DERR_INVALIDCALL);
    m_state.pixelShader = handle;
    return call.Done(D3D_OK);
}

HRESULT IDirect3DDevice8::GetPixelShader(DWORD* handle) {
    D3D8Call call("GetPixelShader", {D3D8Arg(handle)});
    if (call.Injected()) return call.Failure();
    if (!handle) return call.Done(D3DERR_INVALIDCALL);
    *handle = m_state.pixelShader;
    return call.Done(D3D_OK);
}

HRESULT IDirect3DDevice8::DeletePixelShader(DWORD handle) {
    D3D8Call call("DeletePixelShader", {handle});
    if (call.Injected()) return call.Failure();
    // Must come before the erase, which drops the table's hold on the program. It runs even if the
    // handle then proves unknown.
    D3D8_FinishDraws();  // queued draws run its program
    if (!m_pixelShaders.erase(handle)) return call.Done(D3DERR_INVALIDCALL);
    if (m_state.pixelShader == handle) m_state.pixelShader = 0;
    return call.Done(D3D_OK);
}

// Same scheme as the vertex constants, with eight registers. The values are stored as given,
// without clamping here.
HRESULT IDirect3DDevice8::SetPixelShaderConstant(DWORD reg, const void* data, DWORD count) {
    D3D8Call call("SetPixelShaderConstant", {reg, D3D8Arg(data), count});
    if (call.Injected()) return call.Failure();
    // reg 6 takes at most 2 registers, so a count of 3 is refused.
    if (!data || reg > 8 || count > 8 - reg) return call.Done(D3DERR_INVALIDCALL);
    std::memcpy(m_state.pixelConstants[reg], data, (size_t)count * 16);
    return call.Done(D3D_OK);
}

// The destination must have room for count * 16 bytes.
HRESULT IDirect3DDevice8::GetPixelShaderConstant(DWORD reg, void* data, DWORD count) {
    D3D8Call call("GetPixelShaderConstant", {reg, D3D8Arg(data), count});
    if (call.Injected()) return call.Failure();
    if (!data || reg > 8 || count > 8 - reg) return call.Done(D3DERR_INVALIDCALL);
    std::memcpy(data, m_state.pixelConstants[reg], (size_t)count * 16);
    return call.Done(D3D_OK);
}

// Returns null for a vertex format code as well as for a deleted handle, so the caller can tell a
// programmed or declared shader from a plain format. The pointer leads into the table and must not
// be kept past DeleteVertexShader for that handle.
const IDirect3DDevice8::Shader* IDirect3DDevice8::VertexShader(DWORD handle) const {
    auto it = m_vertexShaders.find(handle);
    return it == m_vertexShaders.end() ? nullptr : &it->second;
}

// Null stands for no pixel shader, including handle 0. The pointer is good only until that shader
// is deleted.
const IDirect3DDevice8::Shader* IDirect3DDevice8::PixelShader(DWORD handle) const {
    auto it = m_pixelShaders.find(handle);
    return it == m_pixelShaders.end() ? nullptr : &it->second;
}
