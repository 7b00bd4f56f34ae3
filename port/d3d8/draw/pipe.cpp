// A draw's pixel state from the device's: the target, depth and stencil, the tests, blending and
// fog, every texture stage's sampler and operations, and what the draw lets the quads and the
// span loop's copies skip.
#include "port/d3d8/draw/pipe.h"

#include "port/d3d8/format.h"
#include "port/d3d8/draw/pixel.h"
#include "port/d3d8/draw/queue.h"
#include "port/d3d8/draw/setup.h"

namespace D3D8Raster {

namespace {

// A stage argument as an input index with the complement (8) and alpha-replicate (16) bits,
// worked out once per draw.
uint8_t argSelector(DWORD arg) {
    uint8_t sel;
    switch (arg & D3DTA_SELECTMASK) {
        case D3DTA_DIFFUSE: sel = IN_DIFFUSE; break;
        case D3DTA_TEXTURE: sel = IN_TEX; break;
        case D3DTA_TFACTOR: sel = IN_TFACTOR; break;
        case D3DTA_SPECULAR: sel = IN_SPECULAR; break;
        case D3DTA_TEMP: sel = IN_TEMP; break;
        default: sel = IN_CURRENT; break;
    }
    if (arg & D3DTA_COMPLEMENT) sel |= 8;
    if (arg & D3DTA_ALPHAREPLICATE) sel |= 16;
    return sel;
}

// The operations the vector path knows; the others go through stageOp.
PIXEL_INLINE bool vectorOp(DWORD op) {
    switch (op) {
        case D3DTOP_SELECTARG1:
        case D3DTOP_SELECTARG2:
        case D3DTOP_MODULATE:
        case D3DTOP_MODULATE2X:
        case D3DTOP_MODULATE4X:
        case D3DTOP_ADD:
        case D3DTOP_ADDSIGNED:
        case D3DTOP_SUBTRACT:
        case D3DTOP_BLENDDIFFUSEALPHA:
        case D3DTOP_BLENDTEXTUREALPHA:
        case D3DTOP_BLENDFACTORALPHA:
        case D3DTOP_BLENDCURRENTALPHA: return true;
        default: return false;
    }
}

// The kind of an operation with arguments `sel`, or -1 when it is none of them.
int simpleKind(DWORD op, const uint8_t* sel) {
    auto input = [](uint8_t s) { return s == IN_TEX ? 0 : s == IN_DIFFUSE ? 1 : s == IN_CURRENT ? 2 : -1; };
    const int a = input(sel[1]), b = input(sel[2]);
    if (op == D3DTOP_SELECTARG1) return a;
    if (op == D3DTOP_SELECTARG2) return b;
    if (op != D3DTOP_MODULATE || a < 0 || b < 0) return -1;
    static const int kPairs[3][3] = {{KIND_TT, KIND_TD, KIND_TC}, {KIND_TD, KIND_DD, KIND_DC}, {KIND_TC, KIND_DC, KIND_CC}};
    return kPairs[a][b];
}

// The target and the viewport's pixels on it; false when nothing can be drawn there.
bool bindTarget(const D3D8State& s, SetUp& f) {
    Pipe& p = f.pipe;
    IDirect3DSurface8* rt = s.renderTarget;
    if (!rt || rt->IsLocked() || rt->MultiSample() != D3DMULTISAMPLE_NONE) return false;
    p.rtFmt = rt->Format();
    if (!D3D8Fmt_IsColour(p.rtFmt) || p.rtFmt == D3DFMT_A8) return false;
    p.rtBits = rt->DrawBits();
    p.rtPitch = rt->Pitch();
    p.rtBytes = (int)D3D8Fmt_Bits(p.rtFmt) / 8;
    p.rt32 = p.rtFmt == D3DFMT_A8R8G8B8 || p.rtFmt == D3DFMT_X8R8G8B8;
    p.rtAlpha = p.rtFmt == D3DFMT_A8R8G8B8 || p.rtFmt == D3DFMT_A1R5G5B5 || p.rtFmt == D3DFMT_A4R4G4B4 ||
                p.rtFmt == D3DFMT_A8R3G3B2;
    f.vp = s.viewport;
    p.clipX0 = (int)f.vp.X;
    p.clipY0 = (int)f.vp.Y;
    p.clipX1 = (int)std::min<UINT>(f.vp.X + f.vp.Width, rt->Width());
    p.clipY1 = (int)std::min<UINT>(f.vp.Y + f.vp.Height, rt->Height());
    if (f.vp.Width == 0 || f.vp.Height == 0 || p.clipX0 >= p.clipX1 || p.clipY0 >= p.clipY1) return false;
    return true;
}

// The depth and stencil surface, its tests and writes; none when it does not cover the viewport
// or nothing tests it.
void bindDepthStencil(const D3D8State& s, Pipe& p) {
    const DWORD* rs = s.renderStates;
    IDirect3DSurface8* ds = s.depthStencil;
    if (ds && !ds->IsLocked() && ds->Width() >= (UINT)p.clipX1 && ds->Height() >= (UINT)p.clipY1) {
        D3DFORMAT df = ds->Format();
        UINT db = D3D8Fmt_DepthBits(df), sb = D3D8Fmt_StencilBits(df);
        p.dsBits = ds->DrawBits();
        p.dsPitch = ds->Pitch();
        p.dsFmt = df;
        p.dsBytes = (int)D3D8Fmt_Bits(df) / 8;
        p.depthShift = (int)(D3D8Fmt_Bits(df) - db);
        p.depthMax = db == 32 ? 0xFFFFFFFFu : (1u << db) - 1;
        p.stencilMax = sb ? (1u << sb) - 1 : 0;
        p.zTest = rs[D3DRS_ZENABLE] != D3DZB_FALSE;
        p.zWrite = p.zTest && rs[D3DRS_ZWRITEENABLE];
        p.zFunc = rs[D3DRS_ZFUNC];
        p.stencil = rs[D3DRS_STENCILENABLE] && sb > 0;
        p.sFunc = rs[D3DRS_STENCILFUNC];
        p.sFail = rs[D3DRS_STENCILFAIL];
        p.sZFail = rs[D3DRS_STENCILZFAIL];
        p.sPass = rs[D3DRS_STENCILPASS];
        p.sRef = rs[D3DRS_STENCILREF] & p.stencilMax;
        p.sMask = rs[D3DRS_STENCILMASK] & p.stencilMax;
        p.sWMask = rs[D3DRS_STENCILWRITEMASK] & p.stencilMax;
        if (!p.zTest && !p.stencil) p.dsBits = nullptr;
    }
}

// The alpha test, blending, the colour write mask, the specular sum, fog and the texture factor.
void readTestsAndFog(const D3D8State& s, SetUp& f) {
    Pipe& p = f.pipe;
    const DWORD* rs = s.renderStates;
    p.alphaTest = rs[D3DRS_ALPHATESTENABLE] != 0;
    p.aFunc = rs[D3DRS_ALPHAFUNC];
    p.aRef = rs[D3DRS_ALPHAREF] & 0xFF;
    p.blend = rs[D3DRS_ALPHABLENDENABLE] != 0;
    p.srcBlend = rs[D3DRS_SRCBLEND];
    p.dstBlend = rs[D3DRS_DESTBLEND];
    p.blendOp = rs[D3DRS_BLENDOP];
    p.writeMask = rs[D3DRS_COLORWRITEENABLE] & 0xF;
    p.specular = rs[D3DRS_SPECULARENABLE] != 0 && !f.passDiffuse;
    p.fog = 0;
    if (rs[D3DRS_FOGENABLE]) {
        p.tableMode = rs[D3DRS_FOGTABLEMODE];
        p.fog = p.tableMode != D3DFOG_NONE ? 2 : 1;
        p.fogStart = asFloat(rs[D3DRS_FOGSTART]);
        p.fogEnd = asFloat(rs[D3DRS_FOGEND]);
        p.fogDensity = asFloat(rs[D3DRS_FOGDENSITY]);
        float fc[4];
        unpack(rs[D3DRS_FOGCOLOR], fc);
        std::memcpy(p.fogColour, fc, 12);
        // Eye distance when the projection keeps it in w; screen depth otherwise.
        p.fogUseW = f.pretransformed || (s.projection.m[2][3] != 0.0f && s.projection.m[3][3] == 0.0f);
    }
    unpack(rs[D3DRS_TEXTUREFACTOR], p.tfactor);
}

// Stage st's texture: its sampler over the levels the draw reads, and the ways the quads may
// read it; the stage's coordinate set and transform.
void setupTexture(const D3D8State& s, IDirect3DDevice8* dev, SetUp& f, int st, Stage& g) {
    const DWORD* t = s.stageStates[st];
    g.textured = false;
    g.quadSampled = g.quadTrilinear = g.quadClamped = false;
    g.smp.stepped = false;  // set once the draw is known to be big enough
    IDirect3DBaseTexture8* base = s.textures[st];
    if (base && base->GetType() == D3DRTYPE_TEXTURE) {
        IDirect3DTexture8* tex = static_cast<IDirect3DTexture8*>(base);
        Sampler& smp = g.smp;
        int first = (int)std::min<DWORD>(std::max<DWORD>(t[D3DTSS_MAXMIPLEVEL], tex->GetLOD()),
                                         tex->GetLevelCount() - 1);
        smp.levelCount = 0;
        for (int l = first; l < (int)tex->GetLevelCount() && smp.levelCount < 16; ++l) {
            IDirect3DSurface8* lv = tex->Level((UINT)l);
            if (!lv || lv->IsLocked()) break;
            smp.levels[smp.levelCount] = sampledLevel(lv, dev->Palette(s.currentPalette), dev->PaletteGeneration());
            smp.w[smp.levelCount] = (int)lv->Width();
            smp.h[smp.levelCount] = (int)lv->Height();
            ++smp.levelCount;
        }
        if (smp.levelCount > 0) {
            g.textured = true;
            smp.addrU = t[D3DTSS_ADDRESSU];
            smp.addrV = t[D3DTSS_ADDRESSV];
            smp.border = t[D3DTSS_BORDERCOLOR];
            smp.mag = t[D3DTSS_MAGFILTER];
            smp.min = t[D3DTSS_MINFILTER];
            smp.mip = t[D3DTSS_MIPFILTER];
            smp.lodBias = asFloat(t[D3DTSS_MIPMAPLODBIAS]);
            smp.wrapPow2 = smp.addrU == D3DTADDRESS_WRAP && smp.addrV == D3DTADDRESS_WRAP;
            // Colour formats without an alpha channel decode every texel with alpha 255.
            smp.opaque = D3D8Fmt_IsColour(tex->Level((UINT)first)->Format()) &&
                         D3D8Fmt_ToArgb(tex->Level((UINT)first)->Format(), 0) >> 24 == 0xFF;
            for (int l = 0; l < smp.levelCount; ++l)
                smp.wrapPow2 = smp.wrapPow2 && (smp.w[l] & (smp.w[l] - 1)) == 0 && (smp.h[l] & (smp.h[l] - 1)) == 0;
            bool mipped = smp.levelCount > 1 && smp.mip != D3DTEXF_NONE;
            g.needLod = mipped || smp.min != smp.mag;
            g.quadSampled = smp.wrapPow2 && smp.mag == D3DTEXF_LINEAR && smp.min == D3DTEXF_LINEAR &&
                            (!mipped || smp.mip == D3DTEXF_POINT);
            g.quadTrilinear = smp.wrapPow2 && smp.mag == D3DTEXF_LINEAR && smp.min == D3DTEXF_LINEAR && mipped &&
                              smp.mip == D3DTEXF_LINEAR;
        }
    }
    f.coordSet[st] = (int)(t[D3DTSS_TEXCOORDINDEX] & 7);
    f.ttff[st] = t[D3DTSS_TEXTURETRANSFORMFLAGS];
    f.texMatrix[st] = s.texture[st];
    g.projected = (f.ttff[st] & 256) != 0;
    g.quadSampled = g.quadSampled && g.textured && !g.projected;
    g.quadTrilinear = g.quadTrilinear && g.textured && !g.projected;
    if (g.quadTrilinear) setMagnifyLimit(g.smp);
    g.quadClamped = g.textured && !g.projected && !g.needLod && g.smp.addrU == D3DTADDRESS_CLAMP &&
                    g.smp.addrV == D3DTADDRESS_CLAMP && g.smp.mag == D3DTEXF_LINEAR;
}

// A pixel program's stages: it reads coordinate sets 0-3 and samples their stages, whatever the
// stage operations say; the values it reads.
void programStages(const D3D8State& s, IDirect3DDevice8* dev, SetUp& f) {
    Pipe& p = f.pipe;
    for (int st = 0; st < 4; ++st) {
        Stage& g = p.stages[st];
        setupTexture(s, dev, f, st, g);
        const DWORD* t = s.stageStates[st];
        for (int k = 0; k < 4; ++k) p.bump[st][k] = asFloat(t[D3DTSS_BUMPENVMAT00 + k]);
        p.bump[st][4] = asFloat(t[D3DTSS_BUMPENVLSCALE]);
        p.bump[st][5] = asFloat(t[D3DTSS_BUMPENVLOFFSET]);
    }
    p.stageCount = 4;
    p.needCount = 0;
    for (int k = 0; k < 4; ++k) p.need[p.needCount++] = V_DIFFUSE + k;
    if (p.ps->readsSpecular)
        for (int k = 0; k < 4; ++k) p.need[p.needCount++] = V_SPECULAR + k;
    if (p.fog == 1) p.need[p.needCount++] = V_FOG;
    for (int st = 0; st < 4; ++st)
        for (int k = 0; k < 4; ++k)
            if (p.ps->coordsRead[st] & (1u << k)) p.need[p.needCount++] = V_TEX + 4 * st + k;
    const bool fog = p.fog == 1;
    p.psFixedNeed = p.needCount == (fog ? Needed<0, 1, 2>::count(p) : Needed<0, 0, 2>::count(p));
    for (int i = 0; i < p.needCount && p.psFixedNeed; ++i)
        p.psFixedNeed = p.need[i] == (fog ? Needed<0, 1, 2>::at(p, i) : Needed<0, 0, 2>::at(p, i));
    p.psFixedOne = p.needCount == (fog ? Needed<0, 1, 3>::count(p) : Needed<0, 0, 3>::count(p));
    for (int i = 0; i < p.needCount && p.psFixedOne; ++i)
        p.psFixedOne = p.need[i] == (fog ? Needed<0, 1, 3>::at(p, i) : Needed<0, 0, 3>::at(p, i));
    p.varyCount = V_TEX + 16;
    p.quadShaded = true;  // for the copies that run the program on four pixels
}

// The fixed-function stages up to the first disabled one: operations, arguments and textures.
void fixedStages(const D3D8State& s, IDirect3DDevice8* dev, SetUp& f) {
    Pipe& p = f.pipe;
    p.stageCount = 0;
    for (int st = 0; st < 8 && !f.passDiffuse; ++st) {
        const DWORD* t = s.stageStates[st];
        if (t[D3DTSS_COLOROP] == D3DTOP_DISABLE || t[D3DTSS_COLOROP] > D3DTOP_LERP) break;
        Stage& g = p.stages[st];
        g.cop = t[D3DTSS_COLOROP];
        g.aop = t[D3DTSS_ALPHAOP];
        g.carg[0] = t[D3DTSS_COLORARG0];
        g.carg[1] = t[D3DTSS_COLORARG1];
        g.carg[2] = t[D3DTSS_COLORARG2];
        g.aarg[0] = t[D3DTSS_ALPHAARG0];
        g.aarg[1] = t[D3DTSS_ALPHAARG1];
        g.aarg[2] = t[D3DTSS_ALPHAARG2];
        g.result = t[D3DTSS_RESULTARG] == D3DTA_TEMP ? D3DTA_TEMP : D3DTA_CURRENT;
        auto uses = [](DWORD a) { return (a & D3DTA_SELECTMASK) == D3DTA_TEXTURE; };
        g.usesTexture = uses(g.carg[0]) || uses(g.carg[1]) || uses(g.carg[2]) || uses(g.aarg[0]) ||
                        uses(g.aarg[1]) || uses(g.aarg[2]) || g.cop == D3DTOP_BLENDTEXTUREALPHA ||
                        g.cop == D3DTOP_BLENDTEXTUREALPHAPM || g.aop == D3DTOP_BLENDTEXTUREALPHA ||
                        g.aop == D3DTOP_BLENDTEXTUREALPHAPM;
        setupTexture(s, dev, f, st, g);
        p.stageCount = st + 1;
    }
}

// The values the fixed-function stages read, and whether they are the list Needed fixes.
void listNeeded(Pipe& p) {
    p.varyCount = V_TEX + 3 * p.stageCount;
    // Unread values stay 0 (the specular) or 1 (the fog factor).
    bool specular = p.specular;
    for (int st = 0; st < p.stageCount; ++st)
        for (DWORD a : {p.stages[st].carg[0], p.stages[st].carg[1], p.stages[st].carg[2], p.stages[st].aarg[0],
                        p.stages[st].aarg[1], p.stages[st].aarg[2]})
            specular = specular || (a & D3DTA_SELECTMASK) == D3DTA_SPECULAR;
    p.needCount = 0;
    for (int k = 0; k < 4; ++k) p.need[p.needCount++] = V_DIFFUSE + k;
    if (specular)
        for (int k = 0; k < 4; ++k) p.need[p.needCount++] = V_SPECULAR + k;
    if (p.fog == 1) p.need[p.needCount++] = V_FOG;
    p.fixedNeed = !specular;
    for (int st = 0; st < p.stageCount; ++st) {
        const Stage& g = p.stages[st];
        p.fixedNeed = p.fixedNeed && g.textured && g.usesTexture && !g.projected;
        if (!g.textured || !g.usesTexture) continue;
        p.need[p.needCount++] = V_TEX + 3 * st;
        p.need[p.needCount++] = V_TEX + 3 * st + 1;
        if (g.projected) p.need[p.needCount++] = V_TEX + 3 * st + 2;
    }
}

// What the stages let the quads and the copies skip: which stages run in vectors, fit the quads
// or are simple, which pixels blending by zero alpha leaves, and the values plain spans copy out
// per pixel.
void classifyStages(Pipe& p) {
    for (int st = 0; st < p.stageCount; ++st) {
        Stage& g = p.stages[st];
        g.vectorOps = vectorOp(g.cop) && (g.aop == D3DTOP_DISABLE || vectorOp(g.aop));
        for (int k = 0; k < 3; ++k) {
            g.cSel[k] = argSelector(g.carg[k]);
            g.aSel[k] = argSelector(g.aarg[k]);
        }
    }
    p.quadShaded = true;
    p.quadSimple = !p.specular;
    for (int st = 0; st < p.stageCount; ++st) {
        Stage& g = p.stages[st];
        p.quadShaded = p.quadShaded && g.vectorOps &&
                       (!(g.textured && g.usesTexture) || g.quadSampled || g.quadTrilinear || g.quadClamped);
        int c = simpleKind(g.cop, g.cSel), a = g.aop == D3DTOP_DISABLE ? KIND_KEEP : simpleKind(g.aop, g.aSel);
        p.quadSimple = p.quadSimple && c >= 0 && a >= 0 && g.result != D3DTA_TEMP;
        g.cKind = (uint8_t)std::max(c, 0);
        g.aKind = (uint8_t)std::max(a, 0);
    }
    // See Pipe::zeroAlphaKeeps: the current alpha is 0 where the diffuse alpha is until a stage
    // takes its alpha from the texture alone.
    bool zeroFollows = true;
    for (int st = 0; st < p.stageCount; ++st) {
        const int a = p.stages[st].aKind;
        zeroFollows = a == KIND_D || a == KIND_TD || a == KIND_DD || a == KIND_DC ||
                      (zeroFollows && (a == KIND_C || a == KIND_TC || a == KIND_CC || a == KIND_KEEP));
    }
    DWORD sb, db;
    blendFactors(p, &sb, &db);
    p.zeroAlphaKeeps = p.quadShaded && p.quadSimple && zeroFollows && p.blend && !p.alphaTest &&
                       p.blendOp == D3DBLENDOP_ADD && sb == D3DBLEND_SRCALPHA &&
                       (db == D3DBLEND_ONE || db == D3DBLEND_INVSRCALPHA);
    p.pixelNeedCount = 0;
    for (int i = 0; i < p.needCount; ++i) {
        int k = p.need[i];
        int st = k >= V_TEX ? (k - V_TEX) / 3 : -1;
        if (k < V_DIFFUSE + 4 || (st >= 0 && p.stages[st].quadSampled)) continue;
        p.pixelNeed[p.pixelNeedCount++] = k;
    }
}

}  // namespace

// Builds the pixel pipeline's state from the device state; false when nothing can be drawn.
bool buildPipe(const D3D8State& s, IDirect3DDevice8* dev, SetUp& f) {
    if (!bindTarget(s, f)) return false;
    bindDepthStencil(s, f.pipe);
    readTestsAndFog(s, f);
    if (f.pipe.ps) {
        programStages(s, dev, f);
        return true;
    }
    fixedStages(s, dev, f);
    listNeeded(f.pipe);
    classifyStages(f.pipe);
    return true;
}

// Sets up the stages' mip-level steps for a draw that covers at least kSteppedArea pixels.
void stepLevelsIfLarge(Pipe& p, int64_t area) {
    if (area < kSteppedArea) return;
    for (int st = 0; st < p.stageCount; ++st) {
        Stage& g = p.stages[st];
        if (g.quadSampled && g.needLod) setLevelSteps(g.smp);
    }
}

}  // namespace D3D8Raster
