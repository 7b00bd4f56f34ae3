/*
 * Builds the description the device reports about itself: capabilities, adapter identity, display
 * modes and format lists. A profile starts from the defaults and is then changed by a
 * comma-separated list of names, applied from left to right. The first call to Profile builds one
 * from TZ2_D3D_PROFILE and caches it for the process, so later changes to the variable go unseen
 * until ResetProfile. SetProfile replaces the cached profile whole, without reading the variable.
 */
#include "port/d3d8/profile.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

namespace {

DWORD textureOpsImplemented() {
    // Every op but the bump-map ops and PREMODULATE.
    DWORD caps = 0;
    // The loop relies on the D3DTOP values being consecutive from DISABLE to LERP.
    for (DWORD op = D3DTOP_DISABLE; op <= D3DTOP_LERP; ++op)
        if (op != D3DTOP_PREMODULATE && op != D3DTOP_BUMPENVMAP && op != D3DTOP_BUMPENVMAPLUMINANCE)
            caps |= D3D8_CAPBIT(op);
    return caps;
}

D3D8Profile defaultProfile() {
    // Everything starts at zero, so a capability not set below is reported as absent.
    D3D8Profile p{};
    D3DCAPS8& c = p.caps;
    c.DeviceType = D3DDEVTYPE_HAL;
    c.Caps2 = D3DCAPS2_CANRENDERWINDOWED | D3DCAPS2_FULLSCREENGAMMA | D3DCAPS2_DYNAMICTEXTURES;
    c.PresentationIntervals = D3DPRESENT_INTERVAL_ONE | D3DPRESENT_INTERVAL_IMMEDIATE;
    c.CursorCaps = D3DCURSORCAPS_COLOR;
    c.DevCaps = D3DDEVCAPS_EXECUTESYSTEMMEMORY | D3DDEVCAPS_TLVERTEXSYSTEMMEMORY | D3DDEVCAPS_TEXTURESYSTEMMEMORY |
                D3DDEVCAPS_DRAWPRIMTLVERTEX | D3DDEVCAPS_CANRENDERAFTERFLIP | D3DDEVCAPS_DRAWPRIMITIVES2 |
                D3DDEVCAPS_DRAWPRIMITIVES2EX | D3DDEVCAPS_HWTRANSFORMANDLIGHT | D3DDEVCAPS_HWRASTERIZATION;
    c.PrimitiveMiscCaps = D3DPMISCCAPS_MASKZ | D3DPMISCCAPS_CULLNONE | D3DPMISCCAPS_CULLCW |
                          D3DPMISCCAPS_CULLCCW | D3DPMISCCAPS_COLORWRITEENABLE | D3DPMISCCAPS_BLENDOP;
    c.RasterCaps = D3DPRASTERCAPS_ZTEST | D3DPRASTERCAPS_FOGVERTEX | D3DPRASTERCAPS_FOGTABLE |
                   D3DPRASTERCAPS_MIPMAPLODBIAS | D3DPRASTERCAPS_FOGRANGE | D3DPRASTERCAPS_ZFOG |
                   D3DPRASTERCAPS_WFOG;
    c.ZCmpCaps = c.AlphaCmpCaps = 0xFF;               // NEVER .. ALWAYS
    c.SrcBlendCaps = c.DestBlendCaps = 0x1FFF;        // ZERO .. BOTHINVSRCALPHA
    c.ShadeCaps = D3DPSHADECAPS_COLORGOURAUDRGB | D3DPSHADECAPS_SPECULARGOURAUDRGB |
                  D3DPSHADECAPS_ALPHAGOURAUDBLEND | D3DPSHADECAPS_FOGGOURAUD;
    c.TextureCaps = D3DPTEXTURECAPS_PERSPECTIVE | D3DPTEXTURECAPS_POW2 | D3DPTEXTURECAPS_ALPHA |
                    D3DPTEXTURECAPS_ALPHAPALETTE | D3DPTEXTURECAPS_MIPMAP;
    c.TextureFilterCaps = D3DPTFILTERCAPS_MINFPOINT | D3DPTFILTERCAPS_MINFLINEAR | D3DPTFILTERCAPS_MIPFPOINT |
                          D3DPTFILTERCAPS_MIPFLINEAR | D3DPTFILTERCAPS_MAGFPOINT | D3DPTFILTERCAPS_MAGFLINEAR;
    c.TextureAddressCaps = D3DPTADDRESSCAPS_WRAP | D3DPTADDRESSCAPS_MIRROR | D3DPTADDRESSCAPS_CLAMP |
                           D3DPTADDRESSCAPS_BORDER | D3DPTADDRESSCAPS_INDEPENDENTUV | D3DPTADDRESSCAPS_MIRRORONCE;
    c.LineCaps = D3DLINECAPS_TEXTURE | D3DLINECAPS_ZTEST | D3DLINECAPS_BLEND | D3DLINECAPS_ALPHACMP | D3DLINECAPS_FOG;
    c.MaxTextureWidth = c.MaxTextureHeight = 2048;
    c.MaxTextureRepeat = 8192;
    c.MaxTextureAspectRatio = 2048;
    c.MaxAnisotropy = 1;
    c.MaxVertexW = 1e10f;
    c.GuardBandLeft = c.GuardBandTop = -8192.0f;
    c.GuardBandRight = c.GuardBandBottom = 8191.0f;
    c.StencilCaps = 0xFF;  // KEEP .. DECR
    // The low bits hold the number of texture coordinate sets, here 8, and the flag is added
    // beside them.
    c.FVFCaps = 8 | D3DFVFCAPS_DONOTSTRIPELEMENTS;
    c.TextureOpCaps = textureOpsImplemented();
    c.MaxTextureBlendStages = 8;
    c.MaxSimultaneousTextures = 8;
    c.VertexProcessingCaps = D3DVTXPCAPS_MATERIALSOURCE7 | D3DVTXPCAPS_DIRECTIONALLIGHTS |
                             D3DVTXPCAPS_POSITIONALLIGHTS | D3DVTXPCAPS_LOCALVIEWER;
    c.MaxActiveLights = 8;
    c.MaxPointSize = 1.0f;  // points are single pixels: no sizes, no sprites
    c.MaxPrimitiveCount = 0xFFFFF;
    c.MaxVertexIndex = 0xFFFFF;
    c.MaxStreams = 16;
    c.MaxStreamStride = 256;
    c.VertexShaderVersion = D3DVS_VERSION(1, 1);
    c.MaxVertexShaderConst = 96;
    c.PixelShaderVersion = D3DPS_VERSION(1, 1);
    c.MaxPixelShaderValue = 1.0f;

    D3DADAPTER_IDENTIFIER8& id = p.identifier;
    std::snprintf(id.Driver, sizeof(id.Driver), "tz2soft.drv");
    std::snprintf(id.Description, sizeof(id.Description), "tz2 software renderer");
    id.DriverVersion.QuadPart = 0x0001000000000001LL;
    // Synthetic identifiers outside every card list the game keeps.
    id.VendorId = 0x7A32;
    id.DeviceId = 0x0008;
    id.Revision = 1;
    id.DeviceIdentifier = {0x747A3264, 0x3364, 0x0038, {0x73, 0x6F, 0x66, 0x74, 0x64, 0x65, 0x76, 0x31}};

    p.adapterCount = 1;
    p.desktop = {1024, 768, 60, D3DFMT_X8R8G8B8};
    const UINT sizes[][2] = {{640, 480}, {800, 600}, {1024, 768}};
    // Two formats, three sizes and two rates give 12 modes, grouped by format.
    for (D3DFORMAT f : {D3DFMT_R5G6B5, D3DFMT_X8R8G8B8})
        for (const auto& s : sizes)
            for (UINT rate : {60u, 75u}) p.modes.push_back({s[0], s[1], rate, f});
    p.displayPairs = {{D3DFMT_R5G6B5, D3DFMT_R5G6B5},
                      {D3DFMT_X8R8G8B8, D3DFMT_X8R8G8B8},
                      {D3DFMT_X8R8G8B8, D3DFMT_A8R8G8B8}};
    p.textureFormats = {D3DFMT_R8G8B8,   D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5,
                        D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_R3G3B2,   D3DFMT_A8,     D3DFMT_A8R3G3B2,
                        D3DFMT_X4R4G4B4, D3DFMT_P8,       D3DFMT_DXT1,     D3DFMT_DXT3,   D3DFMT_DXT5};
    p.renderTargetFormats = {D3DFMT_A8R8G8B8, D3DFMT_X8R8G8B8, D3DFMT_R5G6B5, D3DFMT_X1R5G5B5, D3DFMT_A1R5G5B5};
    p.depthFormats = {D3DFMT_D16_LOCKABLE, D3DFMT_D32, D3DFMT_D15S1, D3DFMT_D24S8,
                      D3DFMT_D24X8,        D3DFMT_D24X4S4, D3DFMT_D16};
    p.textureMemory = 64u << 20;
    return p;
}

template <class T, class Pred>
void eraseIf(std::vector<T>& v, Pred pred) {
    // remove_if moves the kept elements forward in their old order, and erase then cuts off the
    // leftover tail.
    v.erase(std::remove_if(v.begin(), v.end(), pred), v.end());
}

bool applyName(D3D8Profile& p, const std::string& name) {
    if (name == "default") {
        // This replaces the whole profile, so names before it in the list lose their effect:
        // "nort,default" equals "default".
        p = defaultProfile();
    } else if (name == "16bit") {
        p.desktop = {1024, 768, 60, D3DFMT_R5G6B5};
        // The lists are cut to match the 16-bit desktop: 6 of the 12 default modes remain, 1 of
        // the 3 display pairs and 3 of the 5 render target formats. Texture and depth formats stay
        // as they are.
        eraseIf(p.modes, [](const D3DDISPLAYMODE& m) { return D3D8Fmt16(m.Format) == false; });
        eraseIf(p.displayPairs, [](const auto& pr) { return !D3D8Fmt16(pr.first) || !D3D8Fmt16(pr.second); });
        eraseIf(p.renderTargetFormats, [](D3DFORMAT f) { return !D3D8Fmt16(f); });
    } else if (name == "nostencil") {
        eraseIf(p.depthFormats, [](D3DFORMAT f) {
            return f == D3DFMT_D15S1 || f == D3DFMT_D24S8 || f == D3DFMT_D24X4S4;
        });
        // The capability is cleared together with the formats, so the profile does not offer
        // stencil operations without a stencil buffer.
        p.caps.StencilCaps = 0;
    } else if (name == "nod24x8") {
        eraseIf(p.depthFormats, [](D3DFORMAT f) { return f == D3DFMT_D24X8; });
    } else if (name == "shaders") {
        // These equal the default versions, so the name matters only after "noshaders" in the same
        // list.
        p.caps.VertexShaderVersion = D3DVS_VERSION(1, 1);
        p.caps.PixelShaderVersion = D3DPS_VERSION(1, 1);
    } else if (name == "noshaders") {
        p.caps.VertexShaderVersion = 0;
        p.caps.PixelShaderVersion = 0;
    } else if (name == "swvp") {
        // Only this bit is cleared; the other device capabilities stay.
        p.caps.DevCaps &= ~(DWORD)D3DDEVCAPS_HWTRANSFORMANDLIGHT;
    } else if (name == "nort") {
        p.renderTargetFormats.clear();
    } else {
        // An unknown name leaves the profile unchanged, and MakeProfile reports it.
        return false;
    }
    return true;
}

// Being local to the function, the cache is constructed on first use, so code running during
// static initialisation can call it too.
std::optional<D3D8Profile>& current() {
    static std::optional<D3D8Profile> p;
    return p;
}

}  // namespace

// Formats are matched by total pixel size, so A8R3G3B2 counts although its colour takes only 8
// bits.
bool D3D8Fmt16(D3DFORMAT f) {
    return f == D3DFMT_R5G6B5 || f == D3DFMT_X1R5G5B5 || f == D3DFMT_A1R5G5B5 || f == D3DFMT_A4R4G4B4 ||
           f == D3DFMT_X4R4G4B4 || f == D3DFMT_A8R3G3B2;
}

namespace D3D8Test {

D3D8Profile MakeProfile(const std::string& names) {
    D3D8Profile p = defaultProfile();
    size_t pos = 0;
    // For "16bit,nort", 10 characters long, pos goes 0, 6, 11 and the loop ends. An empty string
    // gets one pass with an empty name, which is skipped silently.
    while (pos <= names.size()) {
        size_t end = names.find(',', pos);
        if (end == std::string::npos) end = names.size();
        std::string name = names.substr(pos, end - pos);
        while (!name.empty() && name.front() == ' ') name.erase(name.begin());
        while (!name.empty() && name.back() == ' ') name.pop_back();
        // Names are matched exactly, including case, once the surrounding spaces are gone.
        if (!name.empty() && !applyName(p, name))
            std::fprintf(stderr, "d3d8: unknown device profile \"%s\" ignored\n", name.c_str());
        pos = end + 1;
    }
    return p;
}

const D3D8Profile& Profile() {
    std::optional<D3D8Profile>& p = current();
    if (!p) {
        const char* e = std::getenv("TZ2_D3D_PROFILE");
        // An unset variable gives the same result as an empty one: the plain defaults.
        p = MakeProfile(e ? e : "");
    }
    return *p;
}

void SetProfile(const D3D8Profile& profile) { current() = profile; }
// This destroys the cached profile, so a reference obtained from Profile must not be used
// afterwards.
void ResetProfile() { current().reset(); }

}  // namespace D3D8Test
