// The pixel pipeline's state for one draw (Pipe, with a Stage per texture stage), what the span
// loop's copies may fix of it at compile time (FixedState, Needed), and a triangle as its pixels
// read it (Tri). buildPipe (pipe.cpp) makes the state from the device's.
#pragma once

#include "port/d3d8/draw/sampler.h"
#include "port/d3d8/shader.h"

namespace D3D8Raster {

// What the texture stages read for one pixel, by IN_ index.
enum { IN_DIFFUSE, IN_SPECULAR, IN_CURRENT, IN_TEMP, IN_TEX, IN_TFACTOR };

// A stage operation of simpleStages: the texture (T), the diffuse (D) or the current colour (C)
// selected, or two of them multiplied (in either order: the product is the same).
enum { KIND_T, KIND_D, KIND_C, KIND_TT, KIND_TD, KIND_TC, KIND_DD, KIND_DC, KIND_CC, KIND_KEEP };

struct Stage {
    DWORD cop, aop, carg[3], aarg[3], result;
    bool textured = false, usesTexture = false, needLod = false, projected = false;
    // Read through quadTexels: unprojected, wrapping by mask, bilinear, at most the nearest level.
    bool quadSampled = false;
    // Or read through quadTexels at two levels blended by the level's fraction: unprojected,
    // wrapping by mask, bilinear, linear between levels (trilinearQuad).
    bool quadTrilinear = false;
    // Or read through clampedTexels: unprojected, clamped both ways, bilinear, the top level only.
    bool quadClamped = false;
    bool vectorOps = false;  // both operations known to stageOpV
    uint8_t cSel[3], aSel[3];  // the arguments for stageArgV
    uint8_t cKind = 0, aKind = 0;  // the operations for simpleStages
    Sampler smp;
};

struct Pipe {
    uint8_t* rtBits;
    UINT rtPitch;
    D3DFORMAT rtFmt;
    int rtBytes;
    bool rt32, rtAlpha;
    uint8_t* dsBits = nullptr;
    UINT dsPitch = 0;
    D3DFORMAT dsFmt = D3DFMT_UNKNOWN;
    std::atomic<int>* copyLeft = nullptr;  // a queued copy's tiles still to copy, if counted
    int dsBytes = 0, depthShift = 0;
    uint32_t depthMax = 0, stencilMax = 0;
    int clipX0, clipY0, clipX1, clipY1;  // pixels [x0, x1) x [y0, y1)
    bool zTest = false, zWrite = false;
    DWORD zFunc;
    bool stencil = false;
    DWORD sFunc, sFail, sZFail, sPass;
    uint32_t sRef, sMask, sWMask;
    bool alphaTest;
    DWORD aFunc;
    uint32_t aRef;
    bool blend;
    DWORD srcBlend, dstBlend, blendOp;
    DWORD writeMask;
    bool specular;
    int fog;  // 0 none, 1 vertex (interpolated factor), 2 table (per pixel)
    DWORD tableMode;
    float fogStart, fogEnd, fogDensity, fogColour[3];
    bool fogUseW;
    float tfactor[4];
    int stageCount;
    Stage stages[8];
    int varyCount;
    // The values this draw reads; the others are neither set up nor interpolated.
    int need[kMaxVary];
    int needCount;
    bool fixedNeed;  // `need` is the list Needed fixes for the draw's stage count and fog
    bool psFixedNeed = false;  // ... or, under a pixel program, the list it fixes for two coordinate sets
    bool psFixedOne = false;   // ... or the one it fixes for coordinate set 0 alone
    // Of those, the ones plain spans copy out per pixel: not the diffuse, nor the coordinates
    // of quad-sampled stages.
    int pixelNeed[kMaxVary];
    int pixelNeedCount = 0;
    bool quadShaded = false;  // every stage fit for shadeQuad
    // Of those, every stage selects or modulates the texture, the diffuse or the current colour
    // as they are and leaves its result in the current colour, and there is no specular sum.
    bool quadSimple = false;
    // Of those, blending adds the colour by its alpha (SRCALPHA) to what is there by ONE or
    // INVSRCALPHA, with no alpha test, after stages whose alpha is 0 wherever the diffuse alpha
    // is: pixels of diffuse alpha 0 leave the target as it is, but for its alpha, which becomes
    // 255 without an alpha channel (see zeroAlphaQuad).
    bool zeroAlphaKeeps = false;
    // A pixel shader replaces the texture stages and the specular sum.
    const D3D8ShaderProgram* ps = nullptr;
    bool psKills = false;
    float psConst[8][4];
    float bump[4][6];
};

// A plain, quad-shaded and simple draw's state fixed at compile time, for copies of the span
// code made for the states drawn most (see chooseTri); the default fixes nothing. With `fixed`:
// depth is tested by zFunc and written, 24 bits above 8 others in 4 bytes, with no alpha test;
// every stage reads its texture, whose format has no alpha, through the quad sampler and
// combines it as cKind and aKind say (the simpleStages kinds). With `depth` instead: the depth
// alone, as `fixed` has it but written as zWrite says, for any quad-shaded stages.
struct FixedState {
    bool fixed = false;
    DWORD zFunc = 0;
    uint8_t cKind[2] = {}, aKind[2] = {};
    bool depth = false;
    bool zWrite = true;
    constexpr bool depthFixed() const { return fixed || depth; }
};

// How many of the diffuse channels (r, g, b, a) a state reads: without a FixedState, all; with one,
// the alpha only when a stage's alpha takes in the diffuse, or the first stage's the colour so far
// (which is the diffuse there).
template <FixedState S>
constexpr int diffuseChannels();

template <FixedState S>
constexpr int diffuseChannels() {
    if (!S.fixed) return 4;
    for (int s = 0; s < 2; ++s) {
        const int a = S.aKind[s];
        if (a == KIND_D || a == KIND_TD || a == KIND_DD || a == KIND_DC) return 4;
        if (s == 0 && (a == KIND_C || a == KIND_TC || a == KIND_CC || a == KIND_KEEP)) return 4;
    }
    return 3;
}

// The values the quad paths work out: those `need` lists, or, in a plain copy made for draws that
// read only the diffuse, the fog factor when fog is on and each stage's u and v (Fixed 1), that
// list as the copy is made, so that the loops over it unroll with every value's place known.
// Fixed 2 is the like list of a pixel program that reads u and v of coordinate sets 0 and 1
// (kPsFixedSets) and nothing else, Fixed 3 that of one reading u and v of set 0 alone.
constexpr int kPsFixedSets = 2;
template <int Stages, int Fog, int Fixed>
struct Needed {
    static PIXEL_INLINE int count(const Pipe& p) {
        return Fixed == 1 ? 4 + Fog + 2 * Stages : Fixed == 2 ? 4 + Fog + 2 * kPsFixedSets
                          : Fixed == 3 ? 4 + Fog + 2
                                       : p.needCount;
    }
    static PIXEL_INLINE int at(const Pipe& p, int i) {
        if (!Fixed) return p.need[i];
        if (i < 4) return V_DIFFUSE + i;
        if (Fog && i == 4) return V_FOG;
        return V_TEX + (Fixed >= 2 ? 4 : 3) * ((i - 4 - Fog) >> 1) + ((i - 4 - Fog) & 1);
    }
};
#define NEEDED_UNROLL _Pragma("GCC unroll 8")

// A triangle ready to rasterise: edge functions in sub-pixel units (inside when all >= 0)
// and planes value = a x + b y + c for depth, 1/w and every value over w.
struct Tri {
    int64_t A[3], B[3], C[3];
    int minX, maxX, minY, maxY;
    // Per quad-sampled stage of the first two: no pixel's slope measure rho, as the quads work it
    // out, reaches this (infinite when unknown).
    float rhoBound[2];
    float z[3], iw[3];
    float vary[kMaxVary][3];
};

// Asks for the part of a triangle its pixels read first (edges, box, depth, 1/w, the colours,
// fog and two coordinate sets), ahead of its turn: the tile threads read triangles another
// thread set up, mostly from memory.
inline void prefetchTri(const Tri* t) {
    const char* at = reinterpret_cast<const char*>(t);
    const char* end = reinterpret_cast<const char*>(&t->vary[V_TEX + 6]);
    for (; at < end; at += 64) _mm_prefetch(at, _MM_HINT_T0);
    _mm_prefetch(end - 1, _MM_HINT_T0);
}

// A triangle's pixels within the tile [x0, x1] x [y0, y1], by a copy of the span loop (copies.h).
using TriFn = void (*)(const Pipe&, const Tri&, int, int, int, int);

struct SetUp;

// Builds the pixel pipeline's state from the device state; false when nothing can be drawn.
bool buildPipe(const D3D8State& s, IDirect3DDevice8* dev, SetUp& f);

// Sets up the stages' mip-level steps for a draw that covers at least kSteppedArea pixels.
void stepLevelsIfLarge(Pipe& p, int64_t area);

}  // namespace D3D8Raster
