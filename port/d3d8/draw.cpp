// Drawing: primitive assembly, clipping, triangle set-up and the pixel pipeline (texture
// stages, specular, fog, alpha test, stencil and depth, blending, colour write mask).
//
// Pixel centres sit on integer coordinates and edges follow the top-left rule, so a quad from
// (-0.5, -0.5) to (w - 0.5, h - 0.5) covers every pixel once. A draw's triangles are set up
// once and binned into 64 x 64 screen tiles that worker threads take whole: every pixel belongs
// to one tile, and each tile sees its triangles in draw order, so the image does not depend on
// the thread count.
#include <emmintrin.h>
#include <sched.h>
#include <sys/mman.h>
#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "port/d3d8/drawrecord.h"
#include "port/d3d8/format.h"
#include "port/d3d8/profile.h"
#include "port/d3d8/raster.h"
#include "port/d3d8/shader.h"
#include "port/d3d8/shaderquad.h"

// The per-pixel helpers must fold into the span loop; the sanitizer builds, which make a few of the
// loop's copies (see spanCopy), leave that to the compiler, whose instrumented inlining would
// take most of their build's time.
#ifdef TZ2_FEW_SPAN_COPIES
#define PIXEL_INLINE inline
#else
#define PIXEL_INLINE inline __attribute__((always_inline))
#endif
// ... and their loops over the channels unroll, so that four pixels' colours stay in registers.
#define PIXEL_UNROLL _Pragma("GCC unroll 4")

namespace {

constexpr int kSubBits = 8;  // sub-pixel precision of the edge functions
constexpr float kSubScale = 256.0f;
constexpr int kTileShift = 6;  // 64 x 64 pixel tiles
constexpr int kInlineArea = 16384;  // below this many covered pixels a draw stays on one thread
constexpr int kSteppedArea = 4096;  // from this many covered pixels on, mip levels are stepped

// Interpolated values: diffuse rgba, specular rgba, fog, then u, v, q for every stage; under a
// pixel shader u, v, w, q for each of the four texture coordinate sets it reads.
enum { V_DIFFUSE = 0, V_SPECULAR = 4, V_FOG = 8, V_TEX = 9 };
constexpr int kMaxVary = V_TEX + 3 * 8;

float asFloat(DWORD v) {
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}

PIXEL_INLINE float clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

PIXEL_INLINE int toByte(float v) { return (int)(clamp01(v) * 255.0f + 0.5f); }

PIXEL_INLINE void unpack(uint32_t c, float* out) {
    static const float k = 1.0f / 255.0f;
    out[0] = (float)((c >> 16) & 0xFF) * k;
    out[1] = (float)((c >> 8) & 0xFF) * k;
    out[2] = (float)(c & 0xFF) * k;
    out[3] = (float)(c >> 24) * k;
}

PIXEL_INLINE bool compare(DWORD func, uint32_t a, uint32_t b) {
    switch (func) {
        case D3DCMP_NEVER: return false;
        case D3DCMP_LESS: return a < b;
        case D3DCMP_EQUAL: return a == b;
        case D3DCMP_LESSEQUAL: return a <= b;
        case D3DCMP_GREATER: return a > b;
        case D3DCMP_NOTEQUAL: return a != b;
        case D3DCMP_GREATEREQUAL: return a >= b;
        default: return true;
    }
}

// ---- textures -------------------------------------------------------------------------------
struct Sampler {
    const uint32_t* levels[16];
    int w[16], h[16];
    int levelCount = 0;
    DWORD addrU, addrV, mag, min, mip;
    uint32_t border;
    float lodBias;
    bool wrapPow2;  // wrapping both ways on every level, all sides powers of two: a mask wraps
    bool opaque = false;  // every texel's alpha is 255 (formats without alpha)
    // When `stepped`, the nearest level for the quads follows from the slope measure rho alone:
    // level k from rho's bits levelSteps[k - 1] on (see setLevelSteps).
    bool stepped = false;
    int32_t levelSteps[16];
    float firstStep;  // levelSteps[0] as a float
    // When `magnifies`, the level of detail of blended levels (trilinearQuad) is at or below 0, and
    // every pixel reads the top level alone, wherever rho's bits do not exceed magnifyBits.
    bool magnifies = false;
    int32_t magnifyBits;
};

PIXEL_INLINE int address(int i, int n, DWORD mode, bool* outside) {
    switch (mode) {
        case D3DTADDRESS_MIRROR: {
            int m = i % (2 * n);
            if (m < 0) m += 2 * n;
            return m < n ? m : 2 * n - 1 - m;
        }
        case D3DTADDRESS_CLAMP: return i < 0 ? 0 : (i >= n ? n - 1 : i);
        case D3DTADDRESS_BORDER:
            if (i < 0 || i >= n) {
                *outside = true;
                return 0;
            }
            return i;
        case D3DTADDRESS_MIRRORONCE: {
            int m = i < 0 ? -i - 1 : i;
            return m >= n ? n - 1 : m;
        }
        default: {
            if ((n & (n - 1)) == 0) return i & (n - 1);  // the same as below, without a division
            int m = i % n;
            return m < 0 ? m + n : m;
        }
    }
}

// Texel coordinates far outside the texture lose their meaning before they overflow an int.
PIXEL_INLINE float limitCoord(float v) {
    if (!(v > -1.0e7f)) return -1.0e7f;  // also NaN
    return v > 1.0e7f ? 1.0e7f : v;
}

PIXEL_INLINE int floorInt(float v) {
    int i = (int)v;
    return i - (v < (float)i ? 1 : 0);
}

// log2 from the float's exponent and a straight line through the mantissa: exact at powers
// of two, within 0.09 between them, which is all level selection needs.
PIXEL_INLINE float fastLog2(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    int e = (int)((bits >> 23) & 0xFF) - 127;
    uint32_t mbits = (bits & 0x007FFFFFu) | 0x3F800000u;
    float m;
    std::memcpy(&m, &mbits, 4);
    return (float)e + (m - 1.0f);
}

// A texel's channels as r, g, b, a floats 0..1.
PIXEL_INLINE __m128 texelToFloat(uint32_t c) {
    __m128i bytes = _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128((int)c), _mm_setzero_si128()),
                                       _mm_setzero_si128());
    bytes = _mm_shuffle_epi32(bytes, _MM_SHUFFLE(3, 0, 1, 2));  // b, g, r, a -> r, g, b, a
    return _mm_mul_ps(_mm_cvtepi32_ps(bytes), _mm_set1_ps(1.0f / 255.0f));
}

// Two texels blended across with weights (256 - a, a), per channel in 32-bit lanes (b, g, r, a).
PIXEL_INLINE __m128i lerpTexels(uint32_t c0, uint32_t c1, uint32_t a) {
    const __m128i zero = _mm_setzero_si128();
    __m128i p0 = _mm_unpacklo_epi8(_mm_cvtsi32_si128((int)c0), zero);
    __m128i p1 = _mm_unpacklo_epi8(_mm_cvtsi32_si128((int)c1), zero);
    __m128i w = _mm_set1_epi32((int)(((256u - a) & 0xFFFF) | (a << 16)));
    return _mm_madd_epi16(_mm_unpacklo_epi16(p0, p1), w);
}

// Four texels weighted by (256 - ax, ax) across and (256 - ay, ay) down, as r, g, b, a.
PIXEL_INLINE __m128 bilinear(uint32_t c00, uint32_t c10, uint32_t c01, uint32_t c11, uint32_t ax, uint32_t ay) {
    __m128 top = _mm_cvtepi32_ps(lerpTexels(c00, c10, ax)), bottom = _mm_cvtepi32_ps(lerpTexels(c01, c11, ax));
    __m128 sum = _mm_add_ps(_mm_mul_ps(top, _mm_set1_ps((float)(256 - ay))), _mm_mul_ps(bottom, _mm_set1_ps((float)ay)));
    sum = _mm_shuffle_ps(sum, sum, _MM_SHUFFLE(3, 0, 1, 2));
    return _mm_mul_ps(sum, _mm_set1_ps(1.0f / (255.0f * 65536.0f)));
}

PIXEL_INLINE __m128 fetch(const Sampler& s, int level, DWORD filter, float u, float v) {
    const int w = s.w[level], h = s.h[level];
    const uint32_t* texels = s.levels[level];
    const size_t pitch = (size_t)w + 1;  // see D3D8_SurfaceArgb
    float fu = limitCoord(u * (float)w), fv = limitCoord(v * (float)h);
    if (filter != D3DTEXF_LINEAR && filter != D3DTEXF_ANISOTROPIC) {
        bool outside = false;
        int x = address(floorInt(fu), w, s.addrU, &outside), y = address(floorInt(fv), h, s.addrV, &outside);
        return texelToFloat(outside ? s.border : texels[(size_t)y * pitch + x]);
    }
    fu -= 0.5f;
    fv -= 0.5f;
    int x0 = floorInt(fu), y0 = floorInt(fv);
    // Weights in 1/256ths. The sums are whole numbers below 2^24, so blending across in
    // integers and down in floats is exact.
    uint32_t ax = (uint32_t)((fu - (float)x0) * 256.0f), ay = (uint32_t)((fv - (float)y0) * 256.0f);
    if (ax > 256) ax = 256;
    if (ay > 256) ay = 256;
    uint32_t c00, c10, c01, c11;
    if (s.wrapPow2) {
        const uint32_t* rowA = texels + (size_t)(y0 & (h - 1)) * pitch;
        const uint32_t* rowB = texels + (size_t)((y0 + 1) & (h - 1)) * pitch;
        int xa = x0 & (w - 1), xb = (x0 + 1) & (w - 1);
        c00 = rowA[xa];
        c10 = rowA[xb];
        c01 = rowB[xa];
        c11 = rowB[xb];
    } else {
        bool ox0 = false, ox1 = false, oy0 = false, oy1 = false;
        int xa = address(x0, w, s.addrU, &ox0), xb = address(x0 + 1, w, s.addrU, &ox1);
        int ya = address(y0, h, s.addrV, &oy0), yb = address(y0 + 1, h, s.addrV, &oy1);
        const uint32_t* rowA = texels + (size_t)ya * pitch;
        const uint32_t* rowB = texels + (size_t)yb * pitch;
        c00 = ox0 || oy0 ? s.border : rowA[xa];
        c10 = ox1 || oy0 ? s.border : rowA[xb];
        c01 = ox0 || oy1 ? s.border : rowB[xa];
        c11 = ox1 || oy1 ? s.border : rowB[xb];
    }
    return bilinear(c00, c10, c01, c11, ax, ay);
}

PIXEL_INLINE void sample(const Sampler& s, float u, float v, float lod, float* out) {
    lod += s.lodBias;
    // A NaN level (from a NaN bias) reads the top level, as the quads do, not a level that is not there.
    if (!(lod > 0.0f) || s.mip == D3DTEXF_NONE || s.levelCount == 1) {
        _mm_storeu_ps(out, fetch(s, 0, lod <= 0.0f ? s.mag : s.min, u, v));
        return;
    }
    float top = (float)(s.levelCount - 1);
    if (lod > top) lod = top;
    if (s.mip == D3DTEXF_POINT) {
        _mm_storeu_ps(out, fetch(s, (int)(lod + 0.5f), s.min, u, v));
        return;
    }
    int l0 = (int)lod;
    float t = lod - (float)l0;
    __m128 a = fetch(s, l0, s.min, u, v);
    if (t > 0.0f && l0 + 1 < s.levelCount) {
        __m128 b = fetch(s, l0 + 1, s.min, u, v);
        a = _mm_add_ps(a, _mm_mul_ps(_mm_sub_ps(b, a), _mm_set1_ps(t)));
    }
    _mm_storeu_ps(out, a);
}

// ---- the pixel pipeline's state for one draw ---------------------------------------------------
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

PIXEL_INLINE uint32_t depthValue(const Pipe& p, float z) {
    z = clamp01(z);
    return (uint32_t)((double)z * (double)p.depthMax + 0.5);
}

uint32_t stencilOp(DWORD op, uint32_t s, uint32_t ref, uint32_t max) {
    switch (op) {
        case D3DSTENCILOP_ZERO: return 0;
        case D3DSTENCILOP_REPLACE: return ref & max;
        case D3DSTENCILOP_INCRSAT: return s < max ? s + 1 : max;
        case D3DSTENCILOP_DECRSAT: return s > 0 ? s - 1 : 0;
        case D3DSTENCILOP_INVERT: return ~s & max;
        case D3DSTENCILOP_INCR: return (s + 1) & max;
        case D3DSTENCILOP_DECR: return (s - 1) & max;
        default: return s;
    }
}

// Argument of a stage: the source with its complement and alpha-replicate modifiers.
PIXEL_INLINE void stageArg(DWORD arg, const float* diffuse, const float* specular, const float* current, const float* tex,
                     const float* temp, const float* tfactor, float* out) {
    const float* src;
    switch (arg & D3DTA_SELECTMASK) {
        case D3DTA_DIFFUSE: src = diffuse; break;
        case D3DTA_TEXTURE: src = tex; break;
        case D3DTA_TFACTOR: src = tfactor; break;
        case D3DTA_SPECULAR: src = specular; break;
        case D3DTA_TEMP: src = temp; break;
        default: src = current; break;
    }
    if (arg & D3DTA_COMPLEMENT)
        for (int k = 0; k < 4; ++k) out[k] = 1.0f - src[k];
    else
        std::memcpy(out, src, 16);
    if (arg & D3DTA_ALPHAREPLICATE) out[0] = out[1] = out[2] = out[3];
}

// One texture operation on channels [from, to) of the arguments.
PIXEL_INLINE void stageOp(DWORD op, const float* a0, const float* a1, const float* a2, float diffuseA, float texA,
                    float factorA, float currentA, int from, int to, float* out) {
    for (int k = from; k < to; ++k) {
        float r;
        switch (op) {
            case D3DTOP_SELECTARG2: r = a2[k]; break;
            case D3DTOP_MODULATE: r = a1[k] * a2[k]; break;
            case D3DTOP_MODULATE2X: r = 2.0f * a1[k] * a2[k]; break;
            case D3DTOP_MODULATE4X: r = 4.0f * a1[k] * a2[k]; break;
            case D3DTOP_ADD: r = a1[k] + a2[k]; break;
            case D3DTOP_ADDSIGNED: r = a1[k] + a2[k] - 0.5f; break;
            case D3DTOP_ADDSIGNED2X: r = 2.0f * (a1[k] + a2[k] - 0.5f); break;
            case D3DTOP_SUBTRACT: r = a1[k] - a2[k]; break;
            case D3DTOP_ADDSMOOTH: r = a1[k] + a2[k] - a1[k] * a2[k]; break;
            case D3DTOP_BLENDDIFFUSEALPHA: r = a1[k] * diffuseA + a2[k] * (1.0f - diffuseA); break;
            case D3DTOP_BLENDTEXTUREALPHA: r = a1[k] * texA + a2[k] * (1.0f - texA); break;
            case D3DTOP_BLENDFACTORALPHA: r = a1[k] * factorA + a2[k] * (1.0f - factorA); break;
            case D3DTOP_BLENDTEXTUREALPHAPM: r = a1[k] + a2[k] * (1.0f - texA); break;
            case D3DTOP_BLENDCURRENTALPHA: r = a1[k] * currentA + a2[k] * (1.0f - currentA); break;
            case D3DTOP_MODULATEALPHA_ADDCOLOR: r = a1[k] + a1[3] * a2[k]; break;
            case D3DTOP_MODULATECOLOR_ADDALPHA: r = a1[k] * a2[k] + a1[3]; break;
            case D3DTOP_MODULATEINVALPHA_ADDCOLOR: r = (1.0f - a1[3]) * a2[k] + a1[k]; break;
            case D3DTOP_MODULATEINVCOLOR_ADDALPHA: r = (1.0f - a1[k]) * a2[k] + a1[3]; break;
            case D3DTOP_DOTPRODUCT3:
                r = 4.0f * ((a1[0] - 0.5f) * (a2[0] - 0.5f) + (a1[1] - 0.5f) * (a2[1] - 0.5f) +
                            (a1[2] - 0.5f) * (a2[2] - 0.5f));
                break;
            case D3DTOP_MULTIPLYADD: r = a0[k] + a1[k] * a2[k]; break;
            case D3DTOP_LERP: r = a0[k] * a1[k] + (1.0f - a0[k]) * a2[k]; break;
            default: r = a1[k]; break;  // SELECTARG1
        }
        out[k] = clamp01(r);
    }
}

// Depth and stencil for one pixel: true when the pixel goes on. Stencil results are written
// here; the depth write waits for the caller.
template <bool NoStencil = false>
PIXEL_INLINE bool depthStencil(const Pipe& p, uint8_t* dsp, uint32_t newDepth, uint32_t* stored) {
    uint32_t v = p.dsBytes == 4 ? *reinterpret_cast<uint32_t*>(dsp) : (uint32_t)*reinterpret_cast<uint16_t*>(dsp);
    *stored = v;
    uint32_t oldDepth = v >> p.depthShift;
    bool zPass = !p.zTest || compare(p.zFunc, newDepth, oldDepth);
    if (NoStencil || !p.stencil) return zPass;
    uint32_t s = v & p.stencilMax;
    bool sPass = compare(p.sFunc, p.sRef & p.sMask, s & p.sMask);
    DWORD op = !sPass ? p.sFail : (!zPass ? p.sZFail : p.sPass);
    uint32_t ns = stencilOp(op, s, p.sRef, p.stencilMax);
    ns = (s & ~p.sWMask) | (ns & p.sWMask);
    if (ns != s) {
        v = (v & ~p.stencilMax) | (ns & p.stencilMax);
        *stored = v;
        if (p.dsBytes == 4)
            *reinterpret_cast<uint32_t*>(dsp) = v;
        else
            *reinterpret_cast<uint16_t*>(dsp) = (uint16_t)v;
    }
    return sPass && zPass;
}

template <FixedState S = FixedState{}>
PIXEL_INLINE void writeDepth(const Pipe& p, uint8_t* dsp, uint32_t stored, uint32_t newDepth) {
    auto dsBytes = [&]() __attribute__((always_inline)) { return S.depthFixed() ? 4 : p.dsBytes; };
    auto depthShift = [&]() __attribute__((always_inline)) { return S.depthFixed() ? 8 : p.depthShift; };
    uint32_t v;
    if (dsBytes() == 4 && depthShift() == 0)
        v = newDepth;
    else
        v = (newDepth << depthShift()) | (stored & ((1u << depthShift()) - 1));
    if (dsBytes() == 4)
        *reinterpret_cast<uint32_t*>(dsp) = v;
    else
        *reinterpret_cast<uint16_t*>(dsp) = (uint16_t)v;
}

// ---- pixel shaders ----------------------------------------------------------------------------
struct PsContext {
    const Pipe* p;
    const Tri* t;
    float w;
};

// Samples for a pixel program. Reads straight from a coordinate set pick their level from the
// set's slope on screen, as the stages do; dependent reads take the top level. Only flat
// textures are drawn, so a three-coordinate read uses the first two.
void psSample(void* context, int stage, const float* c, bool direct, float* out) {
    const PsContext& x = *static_cast<const PsContext*>(context);
    const Stage& st = x.p->stages[stage];
    if (!st.textured) {
        out[0] = out[1] = out[2] = 0.0f;
        out[3] = 1.0f;
        return;
    }
    float lod = 0.0f;
    if (direct && st.needLod) {
        const float* pu = x.t->vary[V_TEX + 4 * stage];
        const float* pv = x.t->vary[V_TEX + 4 * stage + 1];
        const Tri& t = *x.t;
        float dudx = (pu[0] - c[0] * t.iw[0]) * x.w * (float)st.smp.w[0];
        float dudy = (pu[1] - c[0] * t.iw[1]) * x.w * (float)st.smp.w[0];
        float dvdx = (pv[0] - c[1] * t.iw[0]) * x.w * (float)st.smp.h[0];
        float dvdy = (pv[1] - c[1] * t.iw[1]) * x.w * (float)st.smp.h[0];
        float rho = std::max(dudx * dudx + dvdx * dvdx, dudy * dudy + dvdy * dvdy);
        lod = rho > 0.0f ? 0.5f * fastLog2(rho) : -100.0f;
    }
    sample(st.smp, c[0], c[1], lod, out);
}

bool shadePixel(const Pipe& p, const Tri& t, const float* v, float w, const float* diffuse, const float* specular,
                float* col) {
    D3D8PixelIn in;
    std::memcpy(in.colour[0], diffuse, 16);
    std::memcpy(in.colour[1], specular, 16);
    for (int s = 0; s < 4; ++s) std::memcpy(in.tex[s], v + V_TEX + 4 * s, 16);
    in.constants = p.psConst;
    std::memcpy(in.bump, p.bump, sizeof(in.bump));
    PsContext x{&p, &t, w};
    in.sample = psSample;
    in.context = &x;
    return D3D8_RunPixelProgram(*p.ps, in, col);
}

// ---- the pixel stages ---------------------------------------------------------------------
// Colours travel as r, g, b, a in one SSE register; every operation keeps the order of the
// per-channel arithmetic it stands for, so the results are the same to the bit.
PIXEL_INLINE __m128 clampV(__m128 v) {
    // NaN stays NaN and -0 stays -0, as with clamp01.
    return _mm_min_ps(_mm_set1_ps(1.0f), _mm_max_ps(_mm_setzero_ps(), v));
}
PIXEL_INLINE __m128 splat(__m128 v, int lane) {
    switch (lane) {
        case 0: return _mm_shuffle_ps(v, v, 0x00);
        case 1: return _mm_shuffle_ps(v, v, 0x55);
        case 2: return _mm_shuffle_ps(v, v, 0xAA);
        default: return _mm_shuffle_ps(v, v, 0xFF);
    }
}
// Lanes 0-2 of `rgb` with lane 3 of `alpha`.
PIXEL_INLINE __m128 withAlpha(__m128 rgb, __m128 alpha) {
    const __m128 mask = _mm_castsi128_ps(_mm_set_epi32(-1, 0, 0, 0));
    return _mm_or_ps(_mm_andnot_ps(mask, rgb), _mm_and_ps(mask, alpha));
}
PIXEL_INLINE float lane(__m128 v, int k) {
    alignas(16) float f[4];
    _mm_store_ps(f, v);
    return f[k];
}

// What the texture stages read for one pixel, by IN_ index.
enum { IN_DIFFUSE, IN_SPECULAR, IN_CURRENT, IN_TEMP, IN_TEX, IN_TFACTOR };
struct StageInputs {
    __m128 r[6];
};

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

PIXEL_INLINE __m128 stageArgV(uint8_t sel, const StageInputs& in) {
    __m128 v = in.r[sel & 7];
    if (sel & 8) v = _mm_sub_ps(_mm_set1_ps(1.0f), v);
    if (sel & 16) v = splat(v, 3);
    return v;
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

PIXEL_INLINE __m128 blendBy(__m128 a1, __m128 a2, __m128 f) {
    return _mm_add_ps(_mm_mul_ps(a1, f), _mm_mul_ps(a2, _mm_sub_ps(_mm_set1_ps(1.0f), f)));
}

// One operation on all four channels (the caller keeps the ones it needs), clamped.
PIXEL_INLINE __m128 stageOpV(DWORD op, uint8_t a1Arg, uint8_t a2Arg, const StageInputs& in) {
    __m128 a1 = stageArgV(a1Arg, in);
    if (op == D3DTOP_SELECTARG1) return clampV(a1);
    __m128 a2 = stageArgV(a2Arg, in);
    __m128 r;
    switch (op) {
        case D3DTOP_SELECTARG2: r = a2; break;
        case D3DTOP_MODULATE: r = _mm_mul_ps(a1, a2); break;
        case D3DTOP_MODULATE2X: r = _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(2.0f), a1), a2); break;
        case D3DTOP_MODULATE4X: r = _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(4.0f), a1), a2); break;
        case D3DTOP_ADD: r = _mm_add_ps(a1, a2); break;
        case D3DTOP_ADDSIGNED: r = _mm_sub_ps(_mm_add_ps(a1, a2), _mm_set1_ps(0.5f)); break;
        case D3DTOP_SUBTRACT: r = _mm_sub_ps(a1, a2); break;
        case D3DTOP_BLENDDIFFUSEALPHA: r = blendBy(a1, a2, splat(in.r[IN_DIFFUSE], 3)); break;
        case D3DTOP_BLENDTEXTUREALPHA: r = blendBy(a1, a2, splat(in.r[IN_TEX], 3)); break;
        case D3DTOP_BLENDFACTORALPHA: r = blendBy(a1, a2, splat(in.r[IN_TFACTOR], 3)); break;
        default: r = blendBy(a1, a2, splat(in.r[IN_CURRENT], 3)); break;  // BLENDCURRENTALPHA
    }
    return clampV(r);
}

// A stage the vector path does not know, through the per-channel code.
__m128 scalarStage(const Stage& st, const StageInputs& in) {
    alignas(16) float diffuse[4], specular[4], cur[4], tex[4], temp[4], tfactor[4];
    _mm_store_ps(diffuse, in.r[IN_DIFFUSE]);
    _mm_store_ps(specular, in.r[IN_SPECULAR]);
    _mm_store_ps(cur, in.r[IN_CURRENT]);
    _mm_store_ps(tex, in.r[IN_TEX]);
    _mm_store_ps(temp, in.r[IN_TEMP]);
    _mm_store_ps(tfactor, in.r[IN_TFACTOR]);
    float c1[4], c2[4], c0[4], out[4];
    stageArg(st.carg[1], diffuse, specular, cur, tex, temp, tfactor, c1);
    stageArg(st.carg[2], diffuse, specular, cur, tex, temp, tfactor, c2);
    if (st.cop == D3DTOP_MULTIPLYADD || st.cop == D3DTOP_LERP)
        stageArg(st.carg[0], diffuse, specular, cur, tex, temp, tfactor, c0);
    stageOp(st.cop, c0, c1, c2, diffuse[3], tex[3], tfactor[3], cur[3], 0, 3, out);
    if (st.aop == D3DTOP_DISABLE) {
        out[3] = cur[3];
    } else if (st.cop == D3DTOP_DOTPRODUCT3) {
        out[3] = out[0];  // the dot product fills all four channels
    } else {
        float a1[4], a2[4], a0[4];
        stageArg(st.aarg[1], diffuse, specular, cur, tex, temp, tfactor, a1);
        stageArg(st.aarg[2], diffuse, specular, cur, tex, temp, tfactor, a2);
        if (st.aop == D3DTOP_MULTIPLYADD || st.aop == D3DTOP_LERP)
            stageArg(st.aarg[0], diffuse, specular, cur, tex, temp, tfactor, a0);
        stageOp(st.aop, a0, a1, a2, diffuse[3], tex[3], tfactor[3], cur[3], 3, 4, out);
    }
    return _mm_loadu_ps(out);
}

// The level of detail of stage `s` at texture coordinates (u, v): screen-space derivatives of
// u and v from the planes of u/w, v/w and 1/w.
PIXEL_INLINE float stageLod(const Stage& st, const Tri& t, int s, float u, float vv, float w) {
    const float* pu = t.vary[V_TEX + 3 * s];
    const float* pv = t.vary[V_TEX + 3 * s + 1];
    float dudx = (pu[0] - u * t.iw[0]) * w * (float)st.smp.w[0];
    float dudy = (pu[1] - u * t.iw[1]) * w * (float)st.smp.w[0];
    float dvdx = (pv[0] - vv * t.iw[0]) * w * (float)st.smp.h[0];
    float dvdy = (pv[1] - vv * t.iw[1]) * w * (float)st.smp.h[0];
    float rho = std::max(dudx * dudx + dvdx * dvdx, dudy * dudy + dvdy * dvdy);
    return rho > 0.0f ? 0.5f * fastLog2(rho) : -100.0f;
}

// Four pixels side by side from x on: depth, w, the values the draw reads and the level of
// detail of each unprojected textured stage, with the same arithmetic as one pixel at a time.
struct Quad {
    alignas(16) float z[4];
    alignas(16) float w[4];
    alignas(16) float v[kMaxVary][4];
    alignas(16) float lod[2][4];
    // Per quad-sampled stage: each pixel's four texels (left and right on the upper row, then
    // on the lower) and weights.
    struct Texels {
        __m128i c00, c10, c01, c11;
        __m128i ax, ay;
    } tex[2];
};

PIXEL_INLINE __m128 limitCoordV(__m128 v) {
    __m128 lo = _mm_set1_ps(-1.0e7f), hi = _mm_set1_ps(1.0e7f);
    __m128 ok = _mm_cmpgt_ps(v, lo);  // false for NaN too
    v = _mm_or_ps(_mm_and_ps(ok, v), _mm_andnot_ps(ok, lo));
    __m128 big = _mm_cmpgt_ps(v, hi);
    return _mm_or_ps(_mm_and_ps(big, hi), _mm_andnot_ps(big, v));
}

PIXEL_INLINE __m128i floorIntV(__m128 v) {
    __m128i i = _mm_cvttps_epi32(v);
    return _mm_add_epi32(i, _mm_castps_si128(_mm_cmplt_ps(v, _mm_cvtepi32_ps(i))));
}

// The low 32 bits of each lane's product.
PIXEL_INLINE __m128i mulLo32(__m128i a, __m128i b) {
    __m128i even = _mm_mul_epu32(a, b), odd = _mm_mul_epu32(_mm_srli_epi64(a, 32), _mm_srli_epi64(b, 32));
    return _mm_unpacklo_epi32(_mm_shuffle_epi32(even, _MM_SHUFFLE(0, 0, 2, 0)), _mm_shuffle_epi32(odd, _MM_SHUFFLE(0, 0, 2, 0)));
}

// Lanes of `v` where `mask` is set, of `w` elsewhere.
PIXEL_INLINE __m128i selectI(__m128i mask, __m128i v, __m128i w) {
    return _mm_or_si128(_mm_and_si128(mask, v), _mm_andnot_si128(mask, w));
}

// As sample and fetch for a quad-sampled stage, up to the filter: the level, the four texels
// and the weights of four pixels.
PIXEL_INLINE __m128i quadLevel(const Sampler& s, __m128 lod) {
    __m128i level = _mm_setzero_si128();
    if (s.mip != D3DTEXF_NONE && s.levelCount > 1) {
        lod = _mm_add_ps(lod, _mm_set1_ps(s.lodBias));
        const __m128i top = _mm_set1_epi32(s.levelCount - 1);
        __m128i l = _mm_cvttps_epi32(_mm_add_ps(_mm_min_ps(_mm_cvtepi32_ps(top), lod), _mm_set1_ps(0.5f)));
        l = _mm_andnot_si128(_mm_castps_si128(_mm_cmple_ps(lod, _mm_setzero_ps())), l);  // level 0 at lod <= 0
        // Within [0, top]; a NaN bias reads level 0.
        l = selectI(_mm_cmpgt_epi32(l, top), top, l);
        level = _mm_andnot_si128(_mm_cmplt_epi32(l, _mm_setzero_si128()), l);
    }
    return level;
}

// The texel columns x0 and rows y0 and the weights of four pixels at su, sv (the texture
// coordinates scaled by each pixel's level size).
PIXEL_INLINE void texelCorners(__m128 su, __m128 sv, Quad::Texels& out, __m128i& x0, __m128i& y0) {
    const __m128 half = _mm_set1_ps(0.5f), scale = _mm_set1_ps(256.0f);
    // Mostly the coordinates lie within 2^22 texels (NaN does not): limitCoord leaves them, and
    // the texel and its weight come from one fixed-point value in 1/256ths. fu - floor(fu) and
    // the scaling by 256 are exact there, so floor(256 fu) splits into floor(fu) and the weight
    // that is cut from the fraction, as below.
    const __m128 range = _mm_set1_ps(4194304.0f), sign = _mm_set1_ps(-0.0f);
    const __m128 inside = _mm_and_ps(_mm_cmplt_ps(_mm_andnot_ps(sign, su), range),
                                     _mm_cmplt_ps(_mm_andnot_ps(sign, sv), range));
    if (_mm_movemask_ps(inside) == 0xF) {
        const __m128i fx = floorIntV(_mm_mul_ps(_mm_sub_ps(su, half), scale));
        const __m128i fy = floorIntV(_mm_mul_ps(_mm_sub_ps(sv, half), scale));
        const __m128i frac = _mm_set1_epi32(0xFF);
        x0 = _mm_srai_epi32(fx, 8);
        y0 = _mm_srai_epi32(fy, 8);
        out.ax = _mm_and_si128(fx, frac);
        out.ay = _mm_and_si128(fy, frac);
    } else {
        __m128 fu = _mm_sub_ps(limitCoordV(su), half), fv = _mm_sub_ps(limitCoordV(sv), half);
        x0 = floorIntV(fu);
        y0 = floorIntV(fv);
        const __m128i limit = _mm_set1_epi32(256);
        __m128i ax = _mm_cvttps_epi32(_mm_mul_ps(_mm_sub_ps(fu, _mm_cvtepi32_ps(x0)), scale));
        __m128i ay = _mm_cvttps_epi32(_mm_mul_ps(_mm_sub_ps(fv, _mm_cvtepi32_ps(y0)), scale));
        out.ax = selectI(_mm_cmpgt_epi32(ax, limit), limit, ax);
        out.ay = selectI(_mm_cmpgt_epi32(ay, limit), limit, ay);
    }
}

// One mip level of a wrapping sampler as the quads address it: its texels, its size as floats
// and the masks and row shift of its power-of-two sides. A triangle that reads only the top
// level works these out once.
struct TexLevel {
    __m128 wf, hf;
    __m128i wm, hm, shift;
    const uint32_t* texels;
    int width;
};

PIXEL_INLINE TexLevel texLevel(const Sampler& s, int level) {
    TexLevel l;
    l.width = s.w[level];
    l.texels = s.levels[level];
    l.wf = _mm_set1_ps((float)s.w[level]);
    l.hf = _mm_set1_ps((float)s.h[level]);
    l.wm = _mm_set1_epi32(s.w[level] - 1);
    l.hm = _mm_set1_epi32(s.h[level] - 1);
    l.shift = _mm_cvtsi32_si128(__builtin_ctz((unsigned)s.w[level]));  // widths are powers of two
    return l;
}

// quadTexelsAt for four pixels that all read level `l`. The level's rows repeat their first
// texel at the end and its first row follows the last (see D3D8_SurfaceArgb), so each row's
// two texels of a pixel lie side by side, wrapping or not, and the lower row a row further
// on: a pixel's four texels come in two loads.
PIXEL_INLINE void quadTexelsOn(const TexLevel& l, __m128 u, __m128 v, Quad::Texels& out) {
    __m128i x0, y0;
    texelCorners(_mm_mul_ps(u, l.wf), _mm_mul_ps(v, l.hf), out, x0, y0);
    const int pitch = l.width + 1;
    const __m128i xa = _mm_and_si128(x0, l.wm), ya = _mm_and_si128(y0, l.hm);
    // Row ya starts at ya (width + 1): the width is a power of two.
    const __m128i rowA = _mm_add_epi32(_mm_sll_epi32(ya, l.shift), ya);
    // The offsets are never negative: unsigned, they index without a sign extension, and the
    // lower row's loads share them.
    const uint32_t* upper = l.texels;
    const uint32_t* lower = upper + pitch;
    alignas(16) uint32_t i00[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(i00), _mm_add_epi32(rowA, xa));
    // Two pixels' pairs fill a register (left, right, left, right): one shuffle each way sorts
    // four pixels' lefts from their rights.
    auto pairs = [&](const uint32_t* row, int k) __attribute__((always_inline)) {
        const __m128 lo = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + i00[k])));
        return _mm_loadh_pi(lo, reinterpret_cast<const __m64*>(row + i00[k + 1]));
    };
    const __m128 top01 = pairs(upper, 0), top23 = pairs(upper, 2);
    const __m128 bottom01 = pairs(lower, 0), bottom23 = pairs(lower, 2);
    out.c00 = _mm_castps_si128(_mm_shuffle_ps(top01, top23, _MM_SHUFFLE(2, 0, 2, 0)));
    out.c10 = _mm_castps_si128(_mm_shuffle_ps(top01, top23, _MM_SHUFFLE(3, 1, 3, 1)));
    out.c01 = _mm_castps_si128(_mm_shuffle_ps(bottom01, bottom23, _MM_SHUFFLE(2, 0, 2, 0)));
    out.c11 = _mm_castps_si128(_mm_shuffle_ps(bottom01, bottom23, _MM_SHUFFLE(3, 1, 3, 1)));
}

// The texel numbers of four pixels' four corners (top left, top right, bottom left, bottom
// right) from the rows' first texels and the columns.
PIXEL_INLINE void cornerIndices(__m128i rowA, __m128i rowB, __m128i xa, __m128i xb, int32_t (&i)[4][4]) {
    _mm_store_si128(reinterpret_cast<__m128i*>(i[0]), _mm_add_epi32(rowA, xa));
    _mm_store_si128(reinterpret_cast<__m128i*>(i[1]), _mm_add_epi32(rowA, xb));
    _mm_store_si128(reinterpret_cast<__m128i*>(i[2]), _mm_add_epi32(rowB, xa));
    _mm_store_si128(reinterpret_cast<__m128i*>(i[3]), _mm_add_epi32(rowB, xb));
}

PIXEL_INLINE void quadTexelsAt(const Sampler& s, __m128 u, __m128 v, __m128i level, Quad::Texels& out) {
    // Mostly the four pixels share a level.
    const int first = _mm_cvtsi128_si32(level);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(level, _mm_shuffle_epi32(level, 0))) == 0xFFFF) {
        quadTexelsOn(texLevel(s, first), u, v, out);
        return;
    }
    alignas(16) int32_t lv[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lv), level);
    const __m128i w = _mm_setr_epi32(s.w[lv[0]], s.w[lv[1]], s.w[lv[2]], s.w[lv[3]]);
    const __m128i h = _mm_setr_epi32(s.h[lv[0]], s.h[lv[1]], s.h[lv[2]], s.h[lv[3]]);
    __m128i x0, y0;
    texelCorners(_mm_mul_ps(u, _mm_cvtepi32_ps(w)), _mm_mul_ps(v, _mm_cvtepi32_ps(h)), out, x0, y0);
    const __m128i one = _mm_set1_epi32(1);
    const __m128i wm = _mm_sub_epi32(w, one), hm = _mm_sub_epi32(h, one);
    const __m128i xa = _mm_and_si128(x0, wm), ya = _mm_and_si128(y0, hm);
    const __m128i xb = _mm_and_si128(_mm_add_epi32(x0, one), wm), yb = _mm_and_si128(_mm_add_epi32(y0, one), hm);
    const __m128i pitch = _mm_add_epi32(w, one);  // see D3D8_SurfaceArgb
    const __m128i rowA = mulLo32(ya, pitch), rowB = mulLo32(yb, pitch);
    alignas(16) int32_t i[4][4];
    cornerIndices(rowA, rowB, xa, xb, i);
    const uint32_t* tx[4] = {s.levels[lv[0]], s.levels[lv[1]], s.levels[lv[2]], s.levels[lv[3]]};
    auto gather = [&](const int32_t* k) __attribute__((always_inline)) {
        return _mm_setr_epi32((int)tx[0][k[0]], (int)tx[1][k[1]], (int)tx[2][k[2]], (int)tx[3][k[3]]);
    };
    out.c00 = gather(i[0]);
    out.c10 = gather(i[1]);
    out.c01 = gather(i[2]);
    out.c11 = gather(i[3]);
}

PIXEL_INLINE void quadTexels(const Sampler& s, __m128 u, __m128 v, __m128 lod, Quad::Texels& out) {
    quadTexelsAt(s, u, v, quadLevel(s, lod), out);
}

// The texel columns (or rows) a and b = a + 1 of four pixels on a side of n texels, clamped to
// the side or wrapped, as address has them.
PIXEL_INLINE void clampedPair(__m128i a, int n, DWORD mode, __m128i& ia, __m128i& ib) {
    const __m128i last = _mm_set1_epi32(n - 1);
    __m128i b = _mm_add_epi32(a, _mm_set1_epi32(1));
    if (mode == D3DTADDRESS_WRAP) {
        ia = _mm_and_si128(a, last);
        ib = _mm_and_si128(b, last);
        return;
    }
    const __m128i zero = _mm_setzero_si128();
    a = _mm_andnot_si128(_mm_cmplt_epi32(a, zero), a);
    b = _mm_andnot_si128(_mm_cmplt_epi32(b, zero), b);
    ia = selectI(_mm_cmpgt_epi32(a, last), last, a);
    ib = selectI(_mm_cmpgt_epi32(b, last), last, b);
}

// fetch's bilinear reads of the top level for four pixels, each way clamped or wrapping by mask (a
// quadClamped stage, or a pixel program's clampedStage), up to the filter.
PIXEL_INLINE void clampedTexels(const Sampler& s, __m128 u, __m128 v, Quad::Texels& out) {
    const int w = s.w[0], h = s.h[0];
    __m128i x0, y0;
    texelCorners(_mm_mul_ps(u, _mm_set1_ps((float)w)), _mm_mul_ps(v, _mm_set1_ps((float)h)), out, x0, y0);
    __m128i xa, xb, ya, yb;
    clampedPair(x0, w, s.addrU, xa, xb);
    clampedPair(y0, h, s.addrV, ya, yb);
    const __m128i pitch = _mm_set1_epi32(w + 1);  // see D3D8_SurfaceArgb
    const __m128i rowA = mulLo32(ya, pitch), rowB = mulLo32(yb, pitch);
    alignas(16) int32_t i[4][4];
    cornerIndices(rowA, rowB, xa, xb, i);
    const uint32_t* tx = s.levels[0];
    auto gather = [&](const int32_t* k) __attribute__((always_inline)) {
        return _mm_setr_epi32((int)tx[k[0]], (int)tx[k[1]], (int)tx[k[2]], (int)tx[k[3]]);
    };
    out.c00 = gather(i[0]);
    out.c10 = gather(i[1]);
    out.c01 = gather(i[2]);
    out.c11 = gather(i[3]);
}

PIXEL_INLINE __m128 fastLog2V(__m128 v) {
    __m128i bits = _mm_castps_si128(v);
    __m128i e = _mm_sub_epi32(_mm_and_si128(_mm_srli_epi32(bits, 23), _mm_set1_epi32(0xFF)), _mm_set1_epi32(127));
    __m128 m = _mm_castsi128_ps(
        _mm_or_si128(_mm_and_si128(bits, _mm_set1_epi32(0x007FFFFF)), _mm_set1_epi32(0x3F800000)));
    return _mm_add_ps(_mm_cvtepi32_ps(e), _mm_sub_ps(m, _mm_set1_ps(1.0f)));
}

// The level of detail from the slope measure rho, as stageLod has it.
PIXEL_INLINE __m128 lodFromRho(__m128 rho) {
    __m128 lod = _mm_mul_ps(_mm_set1_ps(0.5f), fastLog2V(rho));
    __m128 positive = _mm_cmpgt_ps(rho, _mm_setzero_ps());
    return _mm_or_ps(_mm_and_ps(positive, lod), _mm_andnot_ps(positive, _mm_set1_ps(-100.0f)));
}

// quadLevel(lodFromRho(rho)) for a stepped sampler. That chain only ever rises with rho, and
// positive floats order as their bits do, so the level is how many steps rho's bits reach; a
// NaN, zero or negative rho reads level 0, as it does through the chain.
PIXEL_INLINE __m128i steppedLevel(const Sampler& s, __m128 rho) {
    const __m128i bits = _mm_castps_si128(rho);
    // Mostly no pixel reaches the first step: all read level 0, a NaN too.
    __m128i level = _mm_cmpgt_epi32(bits, _mm_set1_epi32(s.levelSteps[0] - 1));
    if (_mm_movemask_epi8(level) == 0) return level;
    level = _mm_sub_epi32(_mm_setzero_si128(), level);
    // The steps never fall, so once no pixel reaches one, none reaches the next.
    for (int k = 2; k < s.levelCount; ++k) {
        const __m128i reached = _mm_cmpgt_epi32(bits, _mm_set1_epi32(s.levelSteps[k - 1] - 1));
        if (_mm_movemask_epi8(reached) == 0) break;
        level = _mm_sub_epi32(level, reached);
    }
    return _mm_and_si128(level, _mm_castps_si128(_mm_cmpord_ps(rho, rho)));
}

// Works out the steps of steppedLevel by bisection over rho's bits, with the very chain the
// quads take, or leaves the sampler unstepped when a slope of zero would not read level 0.
void setLevelSteps(Sampler& s) {
    s.stepped = false;
    if (s.mip == D3DTEXF_NONE || s.levelCount <= 1) return;
    auto levelAt = [&](int32_t bits) {
        return _mm_cvtsi128_si32(quadLevel(s, lodFromRho(_mm_castsi128_ps(_mm_set1_epi32(bits)))));
    };
    if (levelAt(0) != 0 || _mm_cvtsi128_si32(quadLevel(s, _mm_set1_ps(-100.0f))) != 0) return;
    const int32_t inf = 0x7F800000;
    for (int k = 1; k < s.levelCount; ++k) {
        if (levelAt(inf) < k) {
            s.levelSteps[k - 1] = INT32_MAX;  // no finite rho, nor infinity, reaches it
            continue;
        }
        int32_t lo = 1, hi = inf;  // the first bits reaching level k lie in [lo, hi]
        while (lo < hi) {
            const int32_t mid = lo + (hi - lo) / 2;
            if (levelAt(mid) >= k)
                hi = mid;
            else
                lo = mid + 1;
        }
        s.levelSteps[k - 1] = lo;
    }
    std::memcpy(&s.firstStep, &s.levelSteps[0], 4);
    s.stepped = true;
}

// Works out Sampler::magnifyBits by bisection over rho's bits, with the very chain trilinearQuad
// takes (which only ever rises with rho), or leaves `magnifies` false when a rho of zero, NaN or a
// negative one would not read the top level alone (a bias above 100).
void setMagnifyLimit(Sampler& s) {
    const __m128 bias = _mm_set1_ps(s.lodBias);
    auto above = [&](int32_t bits) {
        const __m128 lod = _mm_add_ps(lodFromRho(_mm_castsi128_ps(_mm_set1_epi32(bits))), bias);
        return (_mm_movemask_ps(_mm_cmpgt_ps(lod, _mm_setzero_ps())) & 1) != 0;
    };
    s.magnifies = false;
    if (above(0) || above((int32_t)0xFFC00000u) || above((int32_t)0x80000000u)) return;
    const int32_t inf = 0x7F800000;
    int32_t lo = 0, hi = inf;  // above(lo) is false; above(hi) is true unless lo reaches it
    if (!above(inf)) lo = inf;
    while (hi - lo > 1) {
        const int32_t mid = lo + (hi - lo) / 2;
        if (above(mid))
            hi = mid;
        else
            lo = mid;
    }
    s.magnifyBits = lo;
    s.magnifies = true;
}

// A triangle's planes as vectors for the four-pixel paths, set up once per triangle: every
// lane holds the same value.
struct QuadPlanes {
    __m128 z[3], iw[3];
    __m128 vary[kMaxVary][3];
    __m128 size[2][2];  // per stage: the top level's width and height
    TexLevel top[2];  // per stage reading only the top level (TEX_TOP, TEX_FLAT): that level
    uint8_t texMode[2];  // per stage: how quadValues samples it
};

// How quadValues treats a stage: not at all; quad-sampled from the top level, which every pixel
// of the triangle reads (see Tri::rhoBound), without a level of detail, by stepped levels or by
// the level of detail; or only the level of detail, for the stage's pixel-by-pixel sampling or
// trilinearQuad; or clamped on the top level (quadClamped).
enum { TEX_NONE, TEX_TOP, TEX_FLAT, TEX_STEPPED, TEX_LOD, TEX_LOD_ONLY, TEX_CLAMPED };

// The planes' values at the start of a row.
struct QuadRow {
    __m128 z, iw;
    __m128 v[kMaxVary];
};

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

template <int Stages = 0, int Fog = 0, int Fixed = 0>
PIXEL_INLINE void quadPlanes(const Pipe& p, int stageCount, const Tri& t, QuadPlanes& out) {
    using N = Needed<Stages, Fog, Fixed>;
    for (int k = 0; k < 3; ++k) {
        out.z[k] = _mm_set1_ps(t.z[k]);
        out.iw[k] = _mm_set1_ps(t.iw[k]);
    }
    for (int i = 0; i < N::count(p); ++i) {
        const int v = N::at(p, i);
        for (int k = 0; k < 3; ++k) out.vary[v][k] = _mm_set1_ps(t.vary[v][k]);
    }
    for (int s = 0; s < stageCount; ++s) {
        const Stage& st = p.stages[s];
        out.size[s][0] = _mm_set1_ps((float)st.smp.w[0]);
        out.size[s][1] = _mm_set1_ps((float)st.smp.h[0]);
        int mode = TEX_NONE;
        if (st.textured && st.usesTexture) {
            if (st.quadSampled && !st.needLod)
                mode = TEX_FLAT;
            else if (st.quadSampled && st.smp.stepped)  // below the first step no pixel leaves the top level
                mode = t.rhoBound[s] < st.smp.firstStep ? TEX_TOP : TEX_STEPPED;
            else if (st.quadSampled)
                mode = TEX_LOD;
            else if (st.quadClamped)
                mode = TEX_CLAMPED;
            else if (st.needLod && !st.projected)
                mode = TEX_LOD_ONLY;
        }
        // Without mip levels a flat stage reads the top level too.
        if (mode == TEX_TOP || mode == TEX_FLAT) out.top[s] = texLevel(st.smp, 0);
        out.texMode[s] = (uint8_t)mode;
    }
}

// The planes' values at rows fy, a row a pixel.
template <int Stages = 0, int Fog = 0, int Fixed = 0, FixedState S = FixedState{}>
PIXEL_INLINE void quadRow(const Pipe& p, const QuadPlanes& t, __m128 fy, QuadRow& out) {
    using N = Needed<Stages, Fog, Fixed>;
    out.z = _mm_add_ps(_mm_mul_ps(t.z[1], fy), t.z[2]);
    out.iw = _mm_add_ps(_mm_mul_ps(t.iw[1], fy), t.iw[2]);
    // Every draw reads the diffuse first, the rest as `need` lists them.
    PIXEL_UNROLL
    for (int k = V_DIFFUSE; k < V_DIFFUSE + diffuseChannels<S>(); ++k) out.v[k] = _mm_add_ps(_mm_mul_ps(t.vary[k][1], fy), t.vary[k][2]);
    const int count = N::count(p);
    NEEDED_UNROLL
    for (int i = 4; i < count; ++i) {
        const int k = N::at(p, i);
        out.v[k] = _mm_add_ps(_mm_mul_ps(t.vary[k][1], fy), t.vary[k][2]);
    }
}

// w at four pixels at columns fx of the rows in r (0 where 1/w is 0).
PIXEL_INLINE __m128 quadW(const QuadPlanes& t, const QuadRow& r, __m128 fx) {
    __m128 iw = _mm_add_ps(_mm_mul_ps(t.iw[0], fx), r.iw);
    return _mm_and_ps(_mm_cmpneq_ps(iw, _mm_setzero_ps()), _mm_div_ps(_mm_set1_ps(1.0f), iw));
}

// Value k at those pixels.
PIXEL_INLINE __m128 quadValue(const QuadPlanes& t, const QuadRow& r, int k, __m128 fx, __m128 w) {
    return _mm_mul_ps(_mm_add_ps(_mm_mul_ps(t.vary[k][0], fx), r.v[k]), w);
}

// The slope measure rho at four pixels with coordinates u, v, from the planes pu and pv of u/w
// and v/w and a texture of sw x sh texels, as stageLod has it.
PIXEL_INLINE __m128 rhoAt(const QuadPlanes& t, const __m128* pu, const __m128* pv, __m128 sw, __m128 sh, __m128 u,
                          __m128 v, __m128 w) {
    const __m128 iwx = t.iw[0], iwy = t.iw[1];
    __m128 dudx = _mm_mul_ps(_mm_mul_ps(_mm_sub_ps(pu[0], _mm_mul_ps(u, iwx)), w), sw);
    __m128 dudy = _mm_mul_ps(_mm_mul_ps(_mm_sub_ps(pu[1], _mm_mul_ps(u, iwy)), w), sw);
    __m128 dvdx = _mm_mul_ps(_mm_mul_ps(_mm_sub_ps(pv[0], _mm_mul_ps(v, iwx)), w), sh);
    __m128 dvdy = _mm_mul_ps(_mm_mul_ps(_mm_sub_ps(pv[1], _mm_mul_ps(v, iwy)), w), sh);
    __m128 ax = _mm_add_ps(_mm_mul_ps(dudx, dudx), _mm_mul_ps(dvdx, dvdx));
    __m128 ay = _mm_add_ps(_mm_mul_ps(dudy, dudy), _mm_mul_ps(dvdy, dvdy));
    return _mm_max_ps(ay, ax);  // std::max(ax, ay), NaN alike
}

// The slope measure rho of stage s at four pixels with coordinates u, v, as stageLod has it.
PIXEL_INLINE __m128 quadRho(const QuadPlanes& t, int s, __m128 u, __m128 v, __m128 w) {
    return rhoAt(t, t.vary[V_TEX + 3 * s], t.vary[V_TEX + 3 * s + 1], t.size[s][0], t.size[s][1], u, v, w);
}

// The values of four pixels at columns fx of the rows in r.
template <int Stages = 0, int Fog = 0, int Fixed = 0, FixedState S = FixedState{}>
PIXEL_INLINE void quadValues(const Pipe& p, int stageCount, const QuadPlanes& t, const QuadRow& r, __m128 fx, Quad& q) {
    using N = Needed<Stages, Fog, Fixed>;
    _mm_store_ps(q.z, _mm_add_ps(_mm_mul_ps(t.z[0], fx), r.z));
    const __m128 w = quadW(t, r, fx);
    _mm_store_ps(q.w, w);
    PIXEL_UNROLL
    for (int k = V_DIFFUSE; k < V_DIFFUSE + diffuseChannels<S>(); ++k) _mm_store_ps(q.v[k], quadValue(t, r, k, fx, w));
    const int count = N::count(p);
    NEEDED_UNROLL
    for (int i = 4; i < count; ++i) {
        const int k = N::at(p, i);
        _mm_store_ps(q.v[k], quadValue(t, r, k, fx, w));
    }
    _Pragma("GCC unroll 2")
    for (int s = 0; s < stageCount; ++s) {
        const Stage& st = p.stages[s];
        const int mode = t.texMode[s];
        if (!S.fixed && mode == TEX_NONE) continue;  // a fixed state's stages are all quad-sampled
        const __m128 u = _mm_load_ps(q.v[V_TEX + 3 * s]), v = _mm_load_ps(q.v[V_TEX + 3 * s + 1]);
        if (mode == TEX_TOP || mode == TEX_FLAT) {
            quadTexelsOn(t.top[s], u, v, q.tex[s]);
            continue;
        }
        if (!S.fixed && mode == TEX_CLAMPED) {
            clampedTexels(st.smp, u, v, q.tex[s]);
            continue;
        }
        const __m128 rho = quadRho(t, s, u, v, w);
        if (mode == TEX_STEPPED) {
            quadTexelsAt(st.smp, u, v, steppedLevel(st.smp, rho), q.tex[s]);
            continue;
        }
        const __m128 lod = lodFromRho(rho);
        _mm_store_ps(q.lod[s], lod);  // what a stage that is not quad-sampled samples by, pixel by pixel
        if (mode == TEX_LOD) quadTexels(st.smp, u, v, lod, q.tex[s]);
    }
}

// Texture and combine: the fixed-function stages, then the specular sum.
// `lods` holds the unprojected stages' levels when the caller worked them out for a row of pixels.
PIXEL_INLINE __m128 combineStages(const Pipe& p, int stageCount, const Tri& t, const float* v, float w, __m128 diffuse,
                                   __m128 specular, const float* lods, const Quad* q, int qi) {
    StageInputs in{{diffuse, specular, diffuse, _mm_setzero_ps(), _mm_set1_ps(1.0f), _mm_loadu_ps(p.tfactor)}};
    for (int s = 0; s < stageCount; ++s) {
        const Stage& st = p.stages[s];
        in.r[IN_TEX] = _mm_set1_ps(1.0f);
        if (q && st.quadSampled && st.usesTexture) {
            const Quad::Texels& tx = q->tex[s];
            alignas(16) uint32_t c[6][4];
            const __m128i parts[6] = {tx.c00, tx.c10, tx.c01, tx.c11, tx.ax, tx.ay};
            for (int k = 0; k < 6; ++k) _mm_store_si128(reinterpret_cast<__m128i*>(c[k]), parts[k]);
            in.r[IN_TEX] = bilinear(c[0][qi], c[1][qi], c[2][qi], c[3][qi], c[4][qi], c[5][qi]);
        } else if (st.textured && st.usesTexture) {
            const float* tc = v + V_TEX + 3 * s;
            float u = tc[0], vv = tc[1];
            if (st.projected && tc[2] != 0.0f) {
                u /= tc[2];
                vv /= tc[2];
            }
            alignas(16) float tex[4];
            float lod = 0.0f;
            if (st.needLod) lod = lods && !st.projected ? lods[s] : stageLod(st, t, s, u, vv, w);
            sample(st.smp, u, vv, lod, tex);
            in.r[IN_TEX] = _mm_load_ps(tex);
        }
        __m128 out;
        if (st.vectorOps) {
            out = stageOpV(st.cop, st.cSel[1], st.cSel[2], in);
            out = withAlpha(out, st.aop == D3DTOP_DISABLE ? in.r[IN_CURRENT] : stageOpV(st.aop, st.aSel[1], st.aSel[2], in));
        } else {
            out = scalarStage(st, in);
        }
        (st.result == D3DTA_TEMP ? in.r[IN_TEMP] : in.r[IN_CURRENT]) = out;
    }
    __m128 col = in.r[IN_CURRENT];
    if (p.specular) col = withAlpha(clampV(_mm_add_ps(col, specular)), col);
    return col;
}

// Fog: the colour towards the fog colour, alpha kept.
PIXEL_INLINE __m128 applyFog(const Pipe& p, int mode, __m128 col, const float* v, float w, float z) {
    float f = mode == 1 ? clamp01(v[V_FOG])
                         : D3D8_FogFactor(p.tableMode, p.fogStart, p.fogEnd, p.fogDensity, p.fogUseW ? w : z);
    const __m128 fog = _mm_setr_ps(p.fogColour[0], p.fogColour[1], p.fogColour[2], 0.0f);
    __m128 mixed = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(f), col), _mm_mul_ps(_mm_set1_ps(1.0f - f), fog));
    return withAlpha(mixed, col);
}

PIXEL_INLINE __m128 blendFactorV(DWORD f, __m128 src, __m128 dst) {
    const __m128 one = _mm_set1_ps(1.0f);
    switch (f) {
        case D3DBLEND_ZERO: return _mm_setzero_ps();
        case D3DBLEND_SRCCOLOR: return src;
        case D3DBLEND_INVSRCCOLOR: return _mm_sub_ps(one, src);
        case D3DBLEND_SRCALPHA: return splat(src, 3);
        case D3DBLEND_INVSRCALPHA: return _mm_sub_ps(one, splat(src, 3));
        case D3DBLEND_DESTALPHA: return splat(dst, 3);
        case D3DBLEND_INVDESTALPHA: return _mm_sub_ps(one, splat(dst, 3));
        case D3DBLEND_DESTCOLOR: return dst;
        case D3DBLEND_INVDESTCOLOR: return _mm_sub_ps(one, dst);
        case D3DBLEND_SRCALPHASAT: {
            float f2 = std::min(lane(src, 3), 1.0f - lane(dst, 3));
            return _mm_setr_ps(f2, f2, f2, 1.0f);
        }
        default: return one;
    }
}

// The source and destination blend factors: the BOTH factors name the source's and set the
// destination's to match.
PIXEL_INLINE void blendFactors(const Pipe& p, DWORD* sb, DWORD* db) {
    *sb = p.srcBlend;
    *db = p.dstBlend;
    if (*sb == D3DBLEND_BOTHSRCALPHA) {
        *sb = D3DBLEND_SRCALPHA;
        *db = D3DBLEND_INVSRCALPHA;
    } else if (*sb == D3DBLEND_BOTHINVSRCALPHA) {
        *sb = D3DBLEND_INVSRCALPHA;
        *db = D3DBLEND_SRCALPHA;
    }
}

// Blending with the colour already there (as 0..1 floats, alpha 1 without an alpha channel).
PIXEL_INLINE __m128 blendStage(const Pipe& p, __m128 col, uint32_t old) {
    __m128 d = texelToFloat(old);
    if (!p.rtAlpha) d = withAlpha(d, _mm_set1_ps(1.0f));
    DWORD sb, db;
    blendFactors(p, &sb, &db);
    __m128 s = _mm_mul_ps(col, blendFactorV(sb, col, d)), dd = _mm_mul_ps(d, blendFactorV(db, col, d));
    switch (p.blendOp) {
        case D3DBLENDOP_SUBTRACT: return _mm_sub_ps(s, dd);
        case D3DBLENDOP_REVSUBTRACT: return _mm_sub_ps(dd, s);
        case D3DBLENDOP_MIN: return _mm_min_ps(d, col);  // std::min(col, d), NaN and zeros alike
        case D3DBLENDOP_MAX: return _mm_max_ps(d, col);
        default: return _mm_add_ps(s, dd);
    }
}

// Packing to A8R8G8B8 and the write, through the colour write mask.
PIXEL_INLINE void writeColour(const Pipe& p, bool plain, uint8_t* px, __m128 col, uint32_t old) {
    // toByte on the four channels at once (a NaN converts to the same integer either way).
    __m128i bytes = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(clampV(col), _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f)));
    uint32_t out;
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(bytes, _mm_set1_epi32(INT32_MIN))) == 0) {
        // 0..255 each: packed as b, g, r, a bytes.
        bytes = _mm_shuffle_epi32(bytes, _MM_SHUFFLE(3, 0, 1, 2));
        bytes = _mm_packs_epi32(bytes, bytes);
        out = (uint32_t)_mm_cvtsi128_si32(_mm_packus_epi16(bytes, bytes));
    } else {  // a NaN channel, shifted as toByte's integer would be
        alignas(16) int32_t c[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(c), bytes);
        out = ((uint32_t)c[3] << 24) | ((uint32_t)c[0] << 16) | ((uint32_t)c[1] << 8) | (uint32_t)c[2];
    }
    if (!plain && p.writeMask != 0xF) {
        uint32_t keep = 0;
        if (!(p.writeMask & D3DCOLORWRITEENABLE_RED)) keep |= 0x00FF0000u;
        if (!(p.writeMask & D3DCOLORWRITEENABLE_GREEN)) keep |= 0x0000FF00u;
        if (!(p.writeMask & D3DCOLORWRITEENABLE_BLUE)) keep |= 0x000000FFu;
        if (!(p.writeMask & D3DCOLORWRITEENABLE_ALPHA)) keep |= 0xFF000000u;
        out = (out & ~keep) | (old & keep);
    }
    if (plain || p.rt32)
        *reinterpret_cast<uint32_t*>(px) = out;
    else
        D3D8Fmt_Write(p.rtFmt, px, D3D8Fmt_FromArgb(p.rtFmt, out));
}

// depthValue of a 24-bit depth for four depths z already clamped to [0, 1] (no NaN), without
// doubles: round(z (2^24 - 1)), halves up, is I + floor(f - z + 1/2) for Z = z 2^24 = I + f (Z
// exact, I its whole part, f in [0, 1) exact as Z - I). That floor lies in {-1, 0, 1}: 1 where
// f - 1/2 >= z, -1 where z > 1/2 (Z is then whole, f = 0), 0 otherwise. f - 1/2 is exact: from
// z >= 2^-25 on, f is a multiple of 2^-24; below, Z < 1/2 and f - 1/2 stays negative.
PIXEL_INLINE __m128i depth24Quad(__m128 z) {
    const __m128 scale = _mm_set1_ps(16777216.0f);
    const __m128 Z = _mm_mul_ps(z, scale);
    const __m128i whole = _mm_cvttps_epi32(Z);
    const __m128 f = _mm_sub_ps(Z, _mm_cvtepi32_ps(whole));
    const __m128i up = _mm_castps_si128(_mm_cmple_ps(z, _mm_sub_ps(f, _mm_set1_ps(0.5f))));  // -1 where it rounds up
    const __m128i down = _mm_castps_si128(_mm_cmplt_ps(scale, _mm_add_ps(Z, Z)));  // z > 1/2
    return _mm_add_epi32(_mm_sub_epi32(whole, up), down);
}

// Depth of four pixels at once: the depth values as depthValue gives them and, unless the
// draw does not test, which of the first n pass as depthStencil without stencil has them.
// False (nothing written) when a lane needs the one-pixel code: a NaN depth, or a format whose
// values do not fit 31 bits.
// A FixedState that fixes the state fixes the format, the test and its function.
template <FixedState S = FixedState{}>
PIXEL_INLINE bool depthQuad(const Pipe& p, __m128 z, const uint8_t* dsp, int n, uint32_t* newDepth, uint32_t* stored,
                            int* passMask) {
    auto depthMax = [&]() __attribute__((always_inline)) { return S.depthFixed() ? 0xFFFFFFu : p.depthMax; };
    auto dsBytes = [&]() __attribute__((always_inline)) { return S.depthFixed() ? 4 : p.dsBytes; };
    auto depthShift = [&]() __attribute__((always_inline)) { return S.depthFixed() ? 8 : p.depthShift; };
    if (depthMax() >= 0x80000000u || (dsBytes() == 4 && depthShift() == 0)) return false;
    z = clampV(z);
    if (_mm_movemask_ps(_mm_cmpunord_ps(z, z))) return false;
    __m128i nd;
    if (depthMax() == 0xFFFFFFu) {
        nd = depth24Quad(z);
    } else {
        const __m128d scale = _mm_set1_pd((double)depthMax()), half = _mm_set1_pd(0.5);
        __m128i lo = _mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(_mm_cvtps_pd(z), scale), half));
        __m128i hi = _mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(_mm_cvtps_pd(_mm_movehl_ps(z, z)), scale), half));
        nd = _mm_unpacklo_epi64(lo, hi);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(newDepth), nd);
    __m128i v;
    if (dsBytes() == 4 && n == 4) {
        v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dsp));
    } else if (dsBytes() == 2 && n == 4) {
        v = _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(dsp)), _mm_setzero_si128());
    } else if (dsBytes() == 4) {
        // The first n values straight into a register, reading no further (scalar stores read
        // back as one vector would wait for the stores to land).
        const uint32_t* d = reinterpret_cast<const uint32_t*>(dsp);
        if (n == 1)
            v = _mm_cvtsi32_si128((int)d[0]);
        else if (n == 2)
            v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(d));
        else
            v = _mm_unpacklo_epi64(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(d)), _mm_cvtsi32_si128((int)d[2]));
    } else {
        const uint16_t* d = reinterpret_cast<const uint16_t*>(dsp);
        v = _mm_setzero_si128();
        for (int i = 0; i < n; ++i) {
            switch (i) {
                case 0: v = _mm_insert_epi16(v, d[0], 0); break;
                case 1: v = _mm_insert_epi16(v, d[1], 2); break;
                default: v = _mm_insert_epi16(v, d[2], 4); break;
            }
        }
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(stored), v);
    if (!(S.depthFixed() || p.zTest)) {
        *passMask = 0xF;
        return true;
    }
    const __m128i old = _mm_srl_epi32(v, _mm_cvtsi32_si128(depthShift()));
    const __m128i all = _mm_set1_epi32(-1);
    __m128i pass;
    switch (S.depthFixed() ? S.zFunc : p.zFunc) {
        case D3DCMP_NEVER: pass = _mm_setzero_si128(); break;
        case D3DCMP_LESS: pass = _mm_cmpgt_epi32(old, nd); break;
        case D3DCMP_EQUAL: pass = _mm_cmpeq_epi32(nd, old); break;
        case D3DCMP_LESSEQUAL: pass = _mm_xor_si128(_mm_cmpgt_epi32(nd, old), all); break;
        case D3DCMP_GREATER: pass = _mm_cmpgt_epi32(nd, old); break;
        case D3DCMP_NOTEQUAL: pass = _mm_xor_si128(_mm_cmpeq_epi32(nd, old), all); break;
        case D3DCMP_GREATEREQUAL: pass = _mm_xor_si128(_mm_cmpgt_epi32(old, nd), all); break;
        default: pass = all; break;
    }
    *passMask = _mm_movemask_ps(_mm_castsi128_ps(pass));
    return true;
}

// The alpha test of four pixels' alphas at once, a bit per pixel that passes: compare's unsigned
// order, from the signed one with the sign bits flipped.
PIXEL_INLINE int alphaQuad(DWORD func, __m128i alpha, uint32_t ref) {
    const __m128i flip = _mm_set1_epi32(INT32_MIN), all = _mm_set1_epi32(-1);
    const __m128i a = _mm_xor_si128(alpha, flip), r = _mm_set1_epi32((int)(ref ^ 0x80000000u));
    __m128i pass;
    switch (func) {
        case D3DCMP_NEVER: return 0;
        case D3DCMP_LESS: pass = _mm_cmpgt_epi32(r, a); break;
        case D3DCMP_EQUAL: pass = _mm_cmpeq_epi32(a, r); break;
        case D3DCMP_LESSEQUAL: pass = _mm_xor_si128(_mm_cmpgt_epi32(a, r), all); break;
        case D3DCMP_GREATER: pass = _mm_cmpgt_epi32(a, r); break;
        case D3DCMP_NOTEQUAL: pass = _mm_xor_si128(_mm_cmpeq_epi32(a, r), all); break;
        case D3DCMP_GREATEREQUAL: pass = _mm_xor_si128(_mm_cmpgt_epi32(r, a), all); break;
        default: return 0xF;
    }
    return _mm_movemask_ps(_mm_castsi128_ps(pass));
}

// ---- four pixels by channel -------------------------------------------------------------------
// Plain draws whose stages all run in vectors and read textures through quadTexels shade four
// pixels at once, a register per channel (lane i: pixel i), with the same arithmetic per value.
struct Col4 {
    __m128 c[4];  // r, g, b, a
};

// A stage argument: straight from the inputs, or through `scratch` with the complement and
// alpha-replicate modifiers.
PIXEL_INLINE const Col4& arg4(uint8_t sel, const Col4* in, Col4& scratch) {
    const Col4& src = in[sel & 7];
    if (!(sel & 24)) return src;
    PIXEL_UNROLL
    for (int k = 0; k < 4; ++k) scratch.c[k] = sel & 8 ? _mm_sub_ps(_mm_set1_ps(1.0f), src.c[k]) : src.c[k];
    if (sel & 16) scratch.c[0] = scratch.c[1] = scratch.c[2] = scratch.c[3];
    return scratch;
}

// stageOpV on channels [from, to) of four pixels.
PIXEL_INLINE void op4(DWORD op, const Col4& a1, const Col4& a2, const Col4* in, int from, int to, Col4& out) {
    __m128 f;
    switch (op) {
        case D3DTOP_SELECTARG1:
            PIXEL_UNROLL
            for (int k = from; k < to; ++k) out.c[k] = clampV(a1.c[k]);
            return;
        case D3DTOP_SELECTARG2:
            PIXEL_UNROLL
            for (int k = from; k < to; ++k) out.c[k] = clampV(a2.c[k]);
            return;
        case D3DTOP_MODULATE:
            PIXEL_UNROLL
            for (int k = from; k < to; ++k) out.c[k] = clampV(_mm_mul_ps(a1.c[k], a2.c[k]));
            return;
        case D3DTOP_MODULATE2X:
            PIXEL_UNROLL
            for (int k = from; k < to; ++k) out.c[k] = clampV(_mm_mul_ps(_mm_mul_ps(_mm_set1_ps(2.0f), a1.c[k]), a2.c[k]));
            return;
        case D3DTOP_MODULATE4X:
            PIXEL_UNROLL
            for (int k = from; k < to; ++k) out.c[k] = clampV(_mm_mul_ps(_mm_mul_ps(_mm_set1_ps(4.0f), a1.c[k]), a2.c[k]));
            return;
        case D3DTOP_ADD:
            PIXEL_UNROLL
            for (int k = from; k < to; ++k) out.c[k] = clampV(_mm_add_ps(a1.c[k], a2.c[k]));
            return;
        case D3DTOP_ADDSIGNED:
            PIXEL_UNROLL
            for (int k = from; k < to; ++k)
                out.c[k] = clampV(_mm_sub_ps(_mm_add_ps(a1.c[k], a2.c[k]), _mm_set1_ps(0.5f)));
            return;
        case D3DTOP_SUBTRACT:
            PIXEL_UNROLL
            for (int k = from; k < to; ++k) out.c[k] = clampV(_mm_sub_ps(a1.c[k], a2.c[k]));
            return;
        case D3DTOP_BLENDDIFFUSEALPHA: f = in[IN_DIFFUSE].c[3]; break;
        case D3DTOP_BLENDTEXTUREALPHA: f = in[IN_TEX].c[3]; break;
        case D3DTOP_BLENDFACTORALPHA: f = in[IN_TFACTOR].c[3]; break;
        default: f = in[IN_CURRENT].c[3]; break;  // BLENDCURRENTALPHA
    }
    PIXEL_UNROLL
    for (int k = from; k < to; ++k) out.c[k] = clampV(blendBy(a1.c[k], a2.c[k], f));
}

// The bilinear filter of four pixels, as bilinear gives it for each: across in 16-bit integers
// (two channels a lane, each sum at most 255 x 256), down in floats. The weights across and
// down each add up to 256, so four alphas of 255 always filter to 255 x 65536 before scaling:
// an opaque sampler's alpha is that constant.
PIXEL_INLINE void bilinearQuad(const Quad::Texels& tx, Col4& out, bool opaque) {
    const __m128i pairs = _mm_set1_epi32(0x00FF00FF), low = _mm_set1_epi32(0xFFFF);
    const __m128i c00 = tx.c00, c10 = tx.c10, c01 = tx.c01, c11 = tx.c11;
    const __m128i ax = tx.ax, ay = tx.ay;
    // Each half of a lane holds a weight across (both at most 256, so the lefts' never borrow).
    const __m128i wx1 = _mm_or_si128(ax, _mm_slli_epi32(ax, 16)), wx0 = _mm_sub_epi32(_mm_set1_epi32(0x01000100), wx1);
    auto across = [&](__m128i a, __m128i b) {
        return _mm_add_epi16(_mm_mullo_epi16(a, wx0), _mm_mullo_epi16(b, wx1));
    };
    // b and r, g and a: the low and high halves of each lane (g and a the high bytes of its halves).
    const __m128i topBR = across(_mm_and_si128(c00, pairs), _mm_and_si128(c10, pairs));
    const __m128i topGA = across(_mm_srli_epi16(c00, 8), _mm_srli_epi16(c10, 8));
    const __m128i bottomBR = across(_mm_and_si128(c01, pairs), _mm_and_si128(c11, pairs));
    const __m128i bottomGA = across(_mm_srli_epi16(c01, 8), _mm_srli_epi16(c11, 8));
    const __m128 wy1 = _mm_cvtepi32_ps(ay), wy0 = _mm_cvtepi32_ps(_mm_sub_epi32(_mm_set1_epi32(256), ay));
    const __m128 scale = _mm_set1_ps(1.0f / (255.0f * 65536.0f));
    auto down = [&](__m128i top, __m128i bottom) {
        __m128 sum = _mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(top), wy0), _mm_mul_ps(_mm_cvtepi32_ps(bottom), wy1));
        return _mm_mul_ps(sum, scale);
    };
    out.c[0] = down(_mm_srli_epi32(topBR, 16), _mm_srli_epi32(bottomBR, 16));
    out.c[1] = down(_mm_and_si128(topGA, low), _mm_and_si128(bottomGA, low));
    out.c[2] = down(_mm_and_si128(topBR, low), _mm_and_si128(bottomBR, low));
    out.c[3] = opaque ? _mm_mul_ps(_mm_set1_ps(255.0f * 65536.0f), scale)
                      : down(_mm_srli_epi32(topGA, 16), _mm_srli_epi32(bottomGA, 16));
}

// sample for four pixels of a quadTrilinear stage at levels of detail `lod`: each pixel's level
// and fraction as sample works them out, the lower level's bilinear filter and, where the fraction
// is above 0, the next level's, blended by the fraction with sample's arithmetic.
// levelOf(k) gives texLevel(s, k).
// `bias` and `last` hold the sampler's level of detail bias and its last level as floats.
template <class LevelOf>
PIXEL_INLINE void trilinearQuadBy(const Sampler& s, __m128 bias, __m128 last, __m128 u, __m128 v, __m128 lod, Col4& out,
                                  const LevelOf& levelOf) {
    lod = _mm_add_ps(lod, bias);
    // At or below 0 (NaN too) a pixel reads the top level alone, as at level 0 with fraction 0;
    // above, the level is at most the last.
    const __m128 above = _mm_cmpgt_ps(lod, _mm_setzero_ps());
    lod = _mm_and_ps(above, _mm_min_ps(lod, last));
    const __m128i l0 = _mm_cvttps_epi32(lod);
    const __m128 t = _mm_sub_ps(lod, _mm_cvtepi32_ps(l0));
    // A fraction above 0 leaves l0 below the last level (at the last, lod is that level exactly).
    const __m128 two = _mm_cmpgt_ps(t, _mm_setzero_ps());
    const int twos = _mm_movemask_ps(two);
    Quad::Texels tx;
    Col4 b;
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(l0, _mm_shuffle_epi32(l0, 0))) == 0xFFFF) {
        // Mostly the four share the lower level, and then the upper one too where all four blend.
        const int first = _mm_cvtsi128_si32(l0);
        quadTexelsOn(levelOf(first), u, v, tx);
        bilinearQuad(tx, out, s.opaque);
        if (twos == 0) return;
        if (twos == 0xF) {
            quadTexelsOn(levelOf(first + 1), u, v, tx);
            bilinearQuad(tx, b, s.opaque);
            PIXEL_UNROLL
            for (int k = 0; k < 4; ++k) out.c[k] = _mm_add_ps(out.c[k], _mm_mul_ps(_mm_sub_ps(b.c[k], out.c[k]), t));
            return;
        }
    } else {
        quadTexelsAt(s, u, v, l0, tx);
        bilinearQuad(tx, out, s.opaque);
        if (twos == 0) return;
    }
    quadTexelsAt(s, u, v, _mm_sub_epi32(l0, _mm_castps_si128(two)), tx);
    bilinearQuad(tx, b, s.opaque);
    PIXEL_UNROLL
    for (int k = 0; k < 4; ++k) {
        const __m128 mixed = _mm_add_ps(out.c[k], _mm_mul_ps(_mm_sub_ps(b.c[k], out.c[k]), t));
        out.c[k] = _mm_or_ps(_mm_and_ps(two, mixed), _mm_andnot_ps(two, out.c[k]));
    }
}

template <class LevelOf>
PIXEL_INLINE void trilinearQuad(const Sampler& s, __m128 u, __m128 v, __m128 lod, Col4& out, const LevelOf& levelOf) {
    trilinearQuadBy(s, _mm_set1_ps(s.lodBias), _mm_set1_ps((float)(s.levelCount - 1)), u, v, lod, out, levelOf);
}

// A stage operation of simpleStages: the texture (T), the diffuse (D) or the current colour (C)
// selected, or two of them multiplied (in either order: the product is the same).
enum { KIND_T, KIND_D, KIND_C, KIND_TT, KIND_TD, KIND_TC, KIND_DD, KIND_DC, KIND_CC, KIND_KEEP };

// The texture of stage s at the four pixels of a quad-shaded draw's quad: trilinearQuad for a
// quadTrilinear stage at the levels quadValues left, the bilinear filter of its texels otherwise.
template <FixedState S = FixedState{}>
PIXEL_INLINE void stageTexture(const Stage& st, int s, const Quad& q, Col4& out) {
    if (!S.fixed && st.quadTrilinear) {
        TexLevel level;
        const auto levelOf = [&](int k) __attribute__((always_inline)) -> const TexLevel& {
            return level = texLevel(st.smp, k);
        };
        trilinearQuad(st.smp, _mm_load_ps(q.v[V_TEX + 3 * s]), _mm_load_ps(q.v[V_TEX + 3 * s + 1]), _mm_load_ps(q.lod[s]),
                      out, levelOf);
    } else
        bilinearQuad(q.tex[s], out, S.fixed || st.smp.opaque);
}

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

// Channels [from, to) of a simple stage operation, as op4 works them out. The diffuse and the
// current colour come clamped (each value within [0, 1], or -0 or NaN, which clampV keeps), and
// so does the product of two of them; the texture is never below 0, so what it takes part in
// needs only the upper bound (clampV's lower one leaves such values, NaN and -0 alike).
PIXEL_INLINE void simpleOp(int kind, const Col4& t, const Col4& d, const Col4& c, int from, int to, Col4& out) {
    auto mul = [&](const Col4& x, const Col4& y) __attribute__((always_inline)) {
        PIXEL_UNROLL
        for (int k = from; k < to; ++k) out.c[k] = _mm_mul_ps(x.c[k], y.c[k]);
    };
    auto mulTex = [&](const Col4& y) __attribute__((always_inline)) {
        PIXEL_UNROLL
        for (int k = from; k < to; ++k) out.c[k] = _mm_min_ps(_mm_set1_ps(1.0f), _mm_mul_ps(t.c[k], y.c[k]));
    };
    auto sel = [&](const Col4& x) __attribute__((always_inline)) {
        PIXEL_UNROLL
        for (int k = from; k < to; ++k) out.c[k] = x.c[k];
    };
    switch (kind) {
        case KIND_T:
            PIXEL_UNROLL
            for (int k = from; k < to; ++k) out.c[k] = _mm_min_ps(_mm_set1_ps(1.0f), t.c[k]);
            break;
        case KIND_D: sel(d); break;
        case KIND_C: sel(c); break;
        case KIND_TT: mulTex(t); break;
        case KIND_TD: mulTex(d); break;
        case KIND_TC: mulTex(c); break;
        case KIND_DD: mul(d, d); break;
        case KIND_DC: mul(d, c); break;
        case KIND_CC: mul(c, c); break;
        default: out.c[3] = c.c[3]; break;  // KIND_KEEP, the alpha left alone
    }
}

// The stages of a quadSimple draw, their few inputs held in registers rather than indexed.
template <FixedState S = FixedState{}>
PIXEL_INLINE Col4 simpleStages(const Pipe& p, int stageCount, const Quad& q) {
    Col4 d, c, t;
    PIXEL_UNROLL
    for (int k = 0; k < 4; ++k)
        d.c[k] = k < diffuseChannels<S>() ? clampV(_mm_load_ps(q.v[V_DIFFUSE + k])) : _mm_setzero_ps();
    c = d;
    _Pragma("GCC unroll 2")
    for (int s = 0; s < stageCount; ++s) {
        const Stage& st = p.stages[s];
        if (S.fixed || (st.textured && st.usesTexture)) {
            stageTexture<S>(st, s, q, t);
        } else {
            PIXEL_UNROLL
            for (int k = 0; k < 4; ++k) t.c[k] = _mm_set1_ps(1.0f);
        }
        Col4 out = c;
        simpleOp(S.fixed ? S.cKind[s] : st.cKind, t, d, c, 0, 3, out);
        simpleOp(S.fixed ? S.aKind[s] : st.aKind, t, d, c, 3, 4, out);
        c = out;
    }
    return c;
}

PIXEL_INLINE Col4 fogQuad(const Pipe& p, int fog, const Quad& q, Col4 col) {
    if (fog == 1) {
        __m128 f = clampV(_mm_load_ps(q.v[V_FOG])), g = _mm_sub_ps(_mm_set1_ps(1.0f), f);
        PIXEL_UNROLL
        for (int k = 0; k < 3; ++k)
            col.c[k] = _mm_add_ps(_mm_mul_ps(f, col.c[k]), _mm_mul_ps(g, _mm_set1_ps(p.fogColour[k])));
    }
    return col;
}

// combineStages and applyFog for the four pixels of `q`.
template <FixedState S = FixedState{}>
PIXEL_INLINE Col4 shadeQuad(const Pipe& p, int stageCount, int fog, const Quad& q) {
    if (S.fixed || p.quadSimple) return fogQuad(p, fog, q, simpleStages<S>(p, stageCount, q));
    Col4 in[6];
    PIXEL_UNROLL
    for (int k = 0; k < 4; ++k) {
        in[IN_DIFFUSE].c[k] = clampV(_mm_load_ps(q.v[V_DIFFUSE + k]));
        in[IN_SPECULAR].c[k] = clampV(_mm_load_ps(q.v[V_SPECULAR + k]));
        in[IN_TEMP].c[k] = _mm_setzero_ps();
        in[IN_TFACTOR].c[k] = _mm_set1_ps(p.tfactor[k]);
    }
    in[IN_CURRENT] = in[IN_DIFFUSE];
    for (int s = 0; s < stageCount; ++s) {
        const Stage& st = p.stages[s];
        if (st.textured && st.usesTexture) {
            stageTexture(st, s, q, in[IN_TEX]);
        } else {
            PIXEL_UNROLL
            for (int k = 0; k < 4; ++k) in[IN_TEX].c[k] = _mm_set1_ps(1.0f);
        }
        Col4 out, s1, s2;
        op4(st.cop, arg4(st.cSel[1], in, s1), arg4(st.cSel[2], in, s2), in, 0, 3, out);
        if (st.aop == D3DTOP_DISABLE)
            out.c[3] = in[IN_CURRENT].c[3];
        else
            op4(st.aop, arg4(st.aSel[1], in, s1), arg4(st.aSel[2], in, s2), in, 3, 4, out);
        in[st.result == D3DTA_TEMP ? IN_TEMP : IN_CURRENT] = out;
    }
    Col4 col = in[IN_CURRENT];
    if (p.specular)
        PIXEL_UNROLL
        for (int k = 0; k < 3; ++k) col.c[k] = clampV(_mm_add_ps(col.c[k], in[IN_SPECULAR].c[k]));
    return fogQuad(p, fog, q, col);
}

// ---- pixel programs on four pixels ----------------------------------------------------------
struct PsQuadContext {
    const Pipe* p;
    const QuadPlanes* planes;
    __m128 w;
    int top;  // bit per stage whose direct reads keep to the top level all over the triangle (Tri::rhoBound)
    int clamped;  // bit per stage read bilinear from its top level alone, clamped or wrapped by mask (clampedTexels)
    TexLevel topLevel[2];  // the top level of each stage in `top`
    // Stages 0 and 1: their levels as trilinearQuad has read them so far (a bit per level in `have`).
    mutable uint32_t have[2];
    mutable TexLevel levels[2][16];
    // Bit per stage of the first two whose direct reads psSampleTrilinear makes (quadTrilinear
    // stages not in `top` nor `clamped`), with their top level's size, bias and last level as vectors.
    int trilinear;
    __m128 size[2][2], bias[2], last[2];
    // The stage whose direct read a program multiplies the diffuse colour by and does nothing else,
    // read through the bilinear filter (psModulateQuad), or -1; bit per stage whose direct reads take
    // the top level as psSampleQuad's `top` reads do.
    int modulate;
    int topDirect;
};

// Whether stage st's every read is bilinear at its top level, each way clamped or wrapping by
// mask, as clampedTexels reads it; the quad-sampled stages have their own way.
bool clampedStage(const Stage& st) {
    const Sampler& s = st.smp;
    auto axis = [](DWORD mode, int n) {
        return mode == D3DTADDRESS_CLAMP || (mode == D3DTADDRESS_WRAP && (n & (n - 1)) == 0);
    };
    return st.textured && !st.projected && !st.quadSampled && !st.quadTrilinear && s.mag == D3DTEXF_LINEAR &&
           s.min == D3DTEXF_LINEAR && (s.levelCount == 1 || s.mip == D3DTEXF_NONE) && axis(s.addrU, s.w[0]) &&
           axis(s.addrV, s.h[0]);
}

// Level k of stage 0 or 1's texture, read once a triangle and then kept in the context.
PIXEL_INLINE const TexLevel& keptLevel(const PsQuadContext& x, int stage, int k) {
    if (!(x.have[stage] >> k & 1)) {
        x.levels[stage][k] = texLevel(x.p->stages[stage].smp, k);
        x.have[stage] |= 1u << k;
    }
    return x.levels[stage][k];
}

// psSample for four pixels: quad-sampled stages through the quad sampler, the others a pixel at
// a time; the levels of direct reads from the slopes of the coordinate set's planes.
__attribute__((noinline)) void psSampleQuad(const PsQuadContext& x, int stage, __m128 u, __m128 v, bool direct, Col4& out) {
    const Stage& st = x.p->stages[stage];
    if (!st.textured) {
        out.c[0] = out.c[1] = out.c[2] = _mm_setzero_ps();
        out.c[3] = _mm_set1_ps(1.0f);
        return;
    }
    if (x.clamped >> stage & 1) {
        Quad::Texels tx;
        clampedTexels(st.smp, u, v, tx);
        bilinearQuad(tx, out, st.smp.opaque);
        return;
    }
    const bool slope = direct && st.needLod;
    if (slope && (x.top >> stage & 1)) {
        Quad::Texels tx;
        quadTexelsOn(x.topLevel[stage], u, v, tx);
        bilinearQuad(tx, out, st.smp.opaque);
        return;
    }
    __m128 rho = _mm_setzero_ps(), lod = _mm_setzero_ps();
    if (slope) {
        const QuadPlanes& t = *x.planes;
        rho = rhoAt(t, t.vary[V_TEX + 4 * stage], t.vary[V_TEX + 4 * stage + 1], _mm_set1_ps((float)st.smp.w[0]),
                    _mm_set1_ps((float)st.smp.h[0]), u, v, x.w);
        lod = lodFromRho(rho);
    }
    if (st.quadTrilinear) {
        TexLevel other;
        auto levelOf = [&](int k) __attribute__((always_inline)) -> const TexLevel& {
            if (stage >= 2) return other = texLevel(st.smp, k);
            return keptLevel(x, stage, k);
        };
        trilinearQuad(st.smp, u, v, lod, out, levelOf);
        return;
    }
    if (st.quadSampled) {
        Quad::Texels tx;
        if (slope && st.smp.stepped)
            quadTexelsAt(st.smp, u, v, steppedLevel(st.smp, rho), tx);
        else
            quadTexels(st.smp, u, v, lod, tx);
        bilinearQuad(tx, out, st.smp.opaque);
        return;
    }
    alignas(16) float us[4], vs[4], lods[4], texel[4][4];
    _mm_store_ps(us, u);
    _mm_store_ps(vs, v);
    _mm_store_ps(lods, lod);
    for (int i = 0; i < 4; ++i) sample(st.smp, us[i], vs[i], lods[i], texel[i]);
    for (int k = 0; k < 4; ++k) out.c[k] = _mm_load_ps(texel[k]);
    _MM_TRANSPOSE4_PS(out.c[0], out.c[1], out.c[2], out.c[3]);
}

// psSampleQuad's direct read of a stage blended between two levels (PsQuadContext::trilinear). Where no
// pixel's rho exceeds the sampler's magnification limit (Sampler::magnifyBits), all four read the
// top level alone, as trilinearQuad would.
// The stage is known to the copy, so that its planes, sampler and levels lie at fixed places.
template <int stage>
__attribute__((noinline)) void psSampleTrilinearOn(const PsQuadContext& x, __m128 u, __m128 v, Col4& out) {
    const Stage& st = x.p->stages[stage];
    const QuadPlanes& t = *x.planes;
    const __m128 rho = rhoAt(t, t.vary[V_TEX + 4 * stage], t.vary[V_TEX + 4 * stage + 1], x.size[stage][0],
                             x.size[stage][1], u, v, x.w);
    auto levelOf = [&](int k) __attribute__((always_inline)) -> const TexLevel& { return keptLevel(x, stage, k); };
    if (st.smp.magnifies &&
        _mm_movemask_epi8(_mm_cmpgt_epi32(_mm_castps_si128(rho), _mm_set1_epi32(st.smp.magnifyBits))) == 0) {
        Quad::Texels tx;
        quadTexelsOn(levelOf(0), u, v, tx);
        bilinearQuad(tx, out, st.smp.opaque);
        return;
    }
    trilinearQuadBy(st.smp, x.bias[stage], x.last[stage], u, v, lodFromRho(rho), out, levelOf);
}

PIXEL_INLINE void psSampleTrilinear(const PsQuadContext& x, int stage, __m128 u, __m128 v, Col4& out) {
    if (stage == 0)
        psSampleTrilinearOn<0>(x, u, v, out);
    else
        psSampleTrilinearOn<1>(x, u, v, out);
}

// psSampleQuad(x, stage, u, v, true, out) with the triangle's choice for the stage made before.
PIXEL_INLINE void psSampleDirect(const PsQuadContext& x, int stage, __m128 u, __m128 v, Col4& out) {
    if (x.trilinear >> stage & 1)
        psSampleTrilinear(x, stage, u, v, out);
    else
        psSampleQuad(x, stage, u, v, true, out);
}

// psSampleQuad for the operation list.
void psQuadSample(void* context, int stage, __m128 u, __m128 v, bool direct, __m128* out) {
    Col4 c;
    psSampleQuad(*static_cast<const PsQuadContext*>(context), stage, u, v, direct, c);
    for (int k = 0; k < 4; ++k) out[k] = c.c[k];
}

// A product program (D3D8ShaderProgram::productCount) on the four pixels of `q` with clamped
// diffuse colours `diffuse`, with the arithmetic of its instructions: r0 before the final clamp.
PIXEL_INLINE Col4 psProduct(const D3D8ShaderProgram& ps, const Quad& q, const Col4& diffuse, const PsQuadContext& x) {
    // Factor k: the diffuse as it is, the others worked out in `scratch`.
    auto factor = [&](int k, Col4& scratch) __attribute__((always_inline)) -> const Col4& {
        const int reg = ps.product[k];
        if (reg == D3D8QuadRun::IN) return diffuse;
        if (reg == D3D8QuadRun::IN + 1) {
            PIXEL_UNROLL
            for (int c = 0; c < 4; ++c) scratch.c[c] = clampV(_mm_load_ps(q.v[V_SPECULAR + c]));
        } else {  // a texture, read where its tex reads it
            const int s = reg - D3D8QuadRun::TEX;
            psSampleDirect(x, s, _mm_load_ps(q.v[V_TEX + 4 * s]), _mm_load_ps(q.v[V_TEX + 4 * s + 1]), scratch);
        }
        return scratch;
    };
    // Each product as the interpreter stores it: held to [-1, 1] ([0, 1] saturated), NaN to 0.
    auto held = [](__m128 v, bool sat) __attribute__((always_inline)) {
        return _mm_and_ps(_mm_cmpord_ps(v, v),
                          _mm_max_ps(_mm_set1_ps(sat ? 0.0f : -1.0f), _mm_min_ps(_mm_set1_ps(1.0f), v)));
    };
    Col4 r, f0, f1;
    {
        const Col4 &a = factor(0, f0), &b = factor(1, f1);
        PIXEL_UNROLL
        for (int k = 0; k < 4; ++k) r.c[k] = held(_mm_mul_ps(a.c[k], b.c[k]), ps.productSat[0]);
    }
    for (int i = 2; i < ps.productCount; ++i) {
        const Col4& c = factor(i, f0);
        PIXEL_UNROLL
        for (int k = 0; k < 4; ++k) r.c[k] = held(_mm_mul_ps(r.c[k], c.c[k]), ps.productSat[i - 1]);
    }
    return r;
}

// A pixel program and fog on the four pixels of `q`: their colours in `col`, and which of them
// texkill left (a bit each). run.context is the triangle's PsQuadContext.
PIXEL_INLINE int psQuad(const Pipe& p, int fog, const Quad& q, D3D8QuadRun& run, Col4& col) {
    PsQuadContext& x = *static_cast<PsQuadContext*>(run.context);
    x.w = _mm_load_ps(q.w);
    if (p.ps->productCount) {
        Col4 diffuse;
        PIXEL_UNROLL
        for (int k = 0; k < 4; ++k) diffuse.c[k] = clampV(_mm_load_ps(q.v[V_DIFFUSE + k]));
        const Col4 r = psProduct(*p.ps, q, diffuse, x);
        // A saturated last product is held to [0, 1] without NaN already, where clampV changes no bit.
        const bool held01 = p.ps->productSat[p.ps->productCount - 2];
        PIXEL_UNROLL
        for (int k = 0; k < 4; ++k) col.c[k] = held01 ? r.c[k] : clampV(r.c[k]);
        col = fogQuad(p, fog, q, col);
        return 0xF;
    }
    PIXEL_UNROLL
    for (int k = 0; k < 4; ++k) {
        run.r[D3D8QuadRun::IN][k] = clampV(_mm_load_ps(q.v[V_DIFFUSE + k]));
        if (p.ps->readsSpecular) run.r[D3D8QuadRun::IN + 1][k] = clampV(_mm_load_ps(q.v[V_SPECULAR + k]));
    }
    run.coords = q.v + V_TEX;
    const int alive = D3D8_RunPixelQuad(*p.ps, run);
    PIXEL_UNROLL
    for (int k = 0; k < 4; ++k) col.c[k] = clampV(run.r[D3D8QuadRun::TEMP][k]);
    col = fogQuad(p, fog, q, col);
    return alive;
}

// psQuad for PsQuadContext::modulate in a copy without fog whose colours go to packQuad and
// nothing else (no blend, no alpha test, no texkill): the colours differ from psQuad's, but not
// their bytes. The texels are finite, at least 0 and at most 1 (the bilinear filter's scaled sums)
// or, blended between two levels, 1 + 2^-22. psQuad clamps the diffuse keeping a NaN, which the
// product's hold makes 0, and a -0, which stays -0 through to the end; here the diffuse is held to
// [0, 1] with NaN as 0 and -0 as 0 at once. The product is then finite and in [+0, 1 + 2^-21],
// where the hold and the last clamp change no bit but above 1, and packQuad gives the same bytes
// for -0 and +0 (0) and for anything in [1, 1 + 2^-9] (255).
PIXEL_INLINE void psModulateQuad(const Quad& q, PsQuadContext& x, Col4& col) {
    const int s = x.modulate;
    x.w = _mm_load_ps(q.w);
    const __m128 u = _mm_load_ps(q.v[V_TEX + 4 * s]), v = _mm_load_ps(q.v[V_TEX + 4 * s + 1]);
    Col4 t;
    if (x.topDirect >> s & 1) {  // psSampleQuad's top-level read, without the call
        Quad::Texels tx;
        quadTexelsOn(x.topLevel[s], u, v, tx);
        bilinearQuad(tx, t, x.p->stages[s].smp.opaque);
    } else {
        psSampleDirect(x, s, u, v, t);
    }
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f);
    PIXEL_UNROLL
    for (int k = 0; k < 4; ++k)
        col.c[k] = _mm_mul_ps(_mm_min_ps(one, _mm_max_ps(_mm_load_ps(q.v[V_DIFFUSE + k]), zero)), t.c[k]);
}

// toByte on every channel and the A8R8G8B8 words; the shifts match writeColour's for any integer.
// The stages leave every channel clamped, and fog mixes two clamped colours by a clamped factor,
// which stays within [0, 1 + 2^-22]: toByte's clamp would not change the byte there.
PIXEL_INLINE void packQuad(const Col4& col, uint32_t* words, int32_t* alpha) {
    __m128i b[4];
    PIXEL_UNROLL
    for (int k = 0; k < 4; ++k)
        b[k] = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(col.c[k], _mm_set1_ps(255.0f)), _mm_set1_ps(0.5f)));
    __m128i w = _mm_or_si128(_mm_or_si128(_mm_slli_epi32(b[3], 24), _mm_slli_epi32(b[0], 16)),
                             _mm_or_si128(_mm_slli_epi32(b[1], 8), b[2]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(words), w);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(alpha), b[3]);
}

// blendFactorV for four pixels by channel; SRCALPHASAT as min(source alpha, 1 - destination alpha)
// with std::min's NaN rule (the first argument unless the second is less).
PIXEL_INLINE Col4 blendFactor4(DWORD f, const Col4& src, const Col4& dst) {
    const __m128 one = _mm_set1_ps(1.0f);
    Col4 r;
    switch (f) {
        case D3DBLEND_ZERO: r.c[0] = r.c[1] = r.c[2] = r.c[3] = _mm_setzero_ps(); break;
        case D3DBLEND_SRCCOLOR: r = src; break;
        case D3DBLEND_INVSRCCOLOR:
            PIXEL_UNROLL
            for (int k = 0; k < 4; ++k) r.c[k] = _mm_sub_ps(one, src.c[k]);
            break;
        case D3DBLEND_SRCALPHA: r.c[0] = r.c[1] = r.c[2] = r.c[3] = src.c[3]; break;
        case D3DBLEND_INVSRCALPHA: r.c[0] = r.c[1] = r.c[2] = r.c[3] = _mm_sub_ps(one, src.c[3]); break;
        case D3DBLEND_DESTALPHA: r.c[0] = r.c[1] = r.c[2] = r.c[3] = dst.c[3]; break;
        case D3DBLEND_INVDESTALPHA: r.c[0] = r.c[1] = r.c[2] = r.c[3] = _mm_sub_ps(one, dst.c[3]); break;
        case D3DBLEND_DESTCOLOR: r = dst; break;
        case D3DBLEND_INVDESTCOLOR:
            PIXEL_UNROLL
            for (int k = 0; k < 4; ++k) r.c[k] = _mm_sub_ps(one, dst.c[k]);
            break;
        case D3DBLEND_SRCALPHASAT:
            r.c[0] = r.c[1] = r.c[2] = _mm_min_ps(_mm_sub_ps(one, dst.c[3]), src.c[3]);
            r.c[3] = one;
            break;
        default: r.c[0] = r.c[1] = r.c[2] = r.c[3] = one; break;
    }
    return r;
}

// blendStage for four pixels by channel, over the colours `old` already there.
PIXEL_INLINE Col4 blendQuad(const Pipe& p, const Col4& col, const uint32_t* old) {
    const __m128i o = _mm_loadu_si128(reinterpret_cast<const __m128i*>(old)), mask = _mm_set1_epi32(0xFF);
    const __m128 scale = _mm_set1_ps(1.0f / 255.0f);
    Col4 d;
    d.c[0] = _mm_mul_ps(_mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(o, 16), mask)), scale);
    d.c[1] = _mm_mul_ps(_mm_cvtepi32_ps(_mm_and_si128(_mm_srli_epi32(o, 8), mask)), scale);
    d.c[2] = _mm_mul_ps(_mm_cvtepi32_ps(_mm_and_si128(o, mask)), scale);
    d.c[3] = p.rtAlpha ? _mm_mul_ps(_mm_cvtepi32_ps(_mm_srli_epi32(o, 24)), scale) : _mm_set1_ps(1.0f);
    DWORD sb, db;
    blendFactors(p, &sb, &db);
    const Col4 fs = blendFactor4(sb, col, d), fd = blendFactor4(db, col, d);
    Col4 out;
    PIXEL_UNROLL
    for (int k = 0; k < 4; ++k) {
        const __m128 s = _mm_mul_ps(col.c[k], fs.c[k]), dd = _mm_mul_ps(d.c[k], fd.c[k]);
        __m128 r;
        switch (p.blendOp) {
            case D3DBLENDOP_SUBTRACT: r = _mm_sub_ps(s, dd); break;
            case D3DBLENDOP_REVSUBTRACT: r = _mm_sub_ps(dd, s); break;
            case D3DBLENDOP_MIN: r = _mm_min_ps(d.c[k], col.c[k]); break;
            case D3DBLENDOP_MAX: r = _mm_max_ps(d.c[k], col.c[k]); break;
            default: r = _mm_add_ps(s, dd); break;
        }
        out.c[k] = clampV(r);
    }
    return out;
}

// Whether the four pixels of `q` blend to what is there under Pipe::zeroAlphaKeeps: every
// diffuse alpha 0 (of either sign), the other values no NaN. The colour is then finite, the zero
// factor takes it to 0, and the target's channels come back as they were: a byte over 255 and
// then by 255, plus a half, cuts back to the byte.
PIXEL_INLINE bool zeroAlphaQuad(int fog, const Quad& q) {
    const __m128 zero = _mm_setzero_ps();
    __m128 ok = _mm_cmpeq_ps(_mm_load_ps(q.v[V_DIFFUSE + 3]), zero);
    PIXEL_UNROLL
    for (int k = 0; k < 3; ++k) ok = _mm_and_ps(ok, _mm_cmpord_ps(_mm_load_ps(q.v[V_DIFFUSE + k]), zero));
    if (fog == 1) ok = _mm_and_ps(ok, _mm_cmpord_ps(_mm_load_ps(q.v[V_FOG]), zero));
    return _mm_movemask_ps(ok) == 0xF;
}

PIXEL_INLINE __m128 quadColumns(int x) {
    return _mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(x), _mm_setr_epi32(0, 1, 2, 3)));
}

// Values a quad does not read, as unreadValues leaves them, and no texels yet.
PIXEL_INLINE void unreadQuadValues(Quad& q) {
    for (int i = 0; i < 4; ++i) {
        q.v[V_FOG][i] = 1.0f;
        for (int k = 0; k < 4; ++k) q.v[V_SPECULAR + k][i] = 0.0f;
    }
    for (Quad::Texels& t : q.tex) t.c00 = t.c10 = t.c01 = t.c11 = t.ax = t.ay = _mm_setzero_si128();
}

// A triangle's pixels from the ends of its spans that passed the depth test (and have their
// depth written), gathered into whole quads: each pixel takes its values from its own row and
// column, with the same arithmetic as a quad along a row.
struct PackedPixels {
    alignas(16) int32_t x[4], y[4];
    int n = 0;
    Quad q;
};

// Shades and writes the n pixels waiting in `pk` (the draw writes every pixel it shades as it is).
template <int Stages, int Fog, int Fixed, bool Ps, FixedState S = FixedState{}>
PIXEL_INLINE void shadePacked(const Pipe& p, int stageCount, int fog, const QuadPlanes& t, D3D8QuadRun* run,
                              PackedPixels& pk) {
    for (int i = pk.n; i < 4; ++i) {  // the lanes left over repeat the first pixel
        pk.x[i] = pk.x[0];
        pk.y[i] = pk.y[0];
    }
    QuadRow row;
    quadRow<Stages, Fog, Fixed, S>(p, t, _mm_cvtepi32_ps(_mm_load_si128(reinterpret_cast<const __m128i*>(pk.y))), row);
    quadValues<Stages, Fog, Fixed, S>(p, stageCount, t, row, _mm_cvtepi32_ps(_mm_load_si128(reinterpret_cast<const __m128i*>(pk.x))), pk.q);
    Col4 col;
    constexpr bool modulates = Ps && Fixed == 3 && S.depthFixed() && !Fog;  // the colours go to packQuad alone
    if (modulates && static_cast<PsQuadContext*>(run->context)->modulate >= 0)
        psModulateQuad(pk.q, *static_cast<PsQuadContext*>(run->context), col);
    else if (Ps)
        psQuad(p, fog, pk.q, *run, col);  // packed only when texkill is not in the program
    else
        col = shadeQuad<S>(p, stageCount, fog, pk.q);
    alignas(16) uint32_t words[4];
    alignas(16) int32_t alpha[4];
    packQuad(col, words, alpha);
    for (int i = 0; i < pk.n; ++i)
        reinterpret_cast<uint32_t*>(p.rtBits + (size_t)pk.y[i] * p.rtPitch)[pk.x[i]] = words[i];
    pk.n = 0;
}

// Values a draw does not read: no specular, no fog (the diffuse is always read).
PIXEL_INLINE void unreadValues(float* v) {
    v[V_DIFFUSE] = v[V_DIFFUSE + 1] = v[V_DIFFUSE + 2] = v[V_DIFFUSE + 3] = 0.0f;
    v[V_SPECULAR] = v[V_SPECULAR + 1] = v[V_SPECULAR + 2] = v[V_SPECULAR + 3] = 0.0f;
    v[V_FOG] = 1.0f;
}

// Shades and writes the pixels [xl, xr] of row y: depth (early unless alpha test or a pixel
// program may drop the pixel; the quads, which have no stencil, test it early all the same and
// wait only to write it), interpolation, texture and combine, fog, alpha test, blend, write.
//
// Plain draws (fixed-function stages, at most two, no table fog, 32-bit target, no stencil, every
// channel written) have their own copies with the stage count, fog and blending fixed
// (Stages, Fog, Blend, and Fixed for the values they read, see Needed); the others take the
// general copy, Plain false. Pixel programs on such targets run four pixels at once in the plain
// copies with Ps set (and no stages).
template <bool Plain, int Stages, int Fog, bool Blend, int Fixed, bool Ps, FixedState S = FixedState{}>
PIXEL_INLINE void drawSpanT(const Pipe& p, const Tri& t, const QuadPlanes* planes, Quad* quad, PackedPixels* packed,
                            D3D8QuadRun* run, int y, int xl, int xr) {
    const int stageCount = Plain ? Stages : p.stageCount;
    const int fog = Plain ? Fog : p.fog;
    const bool blend = Plain ? Blend : p.blend;
    const bool rt32 = Plain || p.rt32;
    const float fy = (float)y;
    float zRow = t.z[1] * fy + t.z[2], iwRow = t.iw[1] * fy + t.iw[2];
    float vRow[kMaxVary];
    if (!Plain)  // the plain copies have theirs in vectors
        for (int i = 0; i < p.needCount; ++i) {
            int k = p.need[i];
            vRow[k] = t.vary[k][1] * fy + t.vary[k][2];
        }
    uint8_t* rtRow = p.rtBits + (size_t)y * p.rtPitch;
    uint8_t* dsRow = S.depthFixed() || p.dsBits ? p.dsBits + (size_t)y * p.dsPitch : nullptr;
    // Depth and stencil wait until the pixel is sure.
    const bool late = !S.depthFixed() && (p.alphaTest || ((Ps || !Plain) && p.psKills));
    const bool dsOn = S.depthFixed() || (dsRow && (p.zTest || p.zWrite || p.stencil));
    // What a FixedState fixes, read from the draw at each use otherwise.
    auto zWrite = [&]() __attribute__((always_inline)) { return S.depthFixed() ? S.zWrite : p.zWrite; };
    auto alphaTest = [&]() __attribute__((always_inline)) { return !S.depthFixed() && p.alphaTest; };
    auto dsBytes = [&]() __attribute__((always_inline)) { return S.depthFixed() ? 4 : p.dsBytes; };
    auto depthShift = [&]() __attribute__((always_inline)) { return S.depthFixed() ? 8 : p.depthShift; };
    // One pixel from its depth, w and values; false when it is dropped.
    auto shade = [&](int x, float z, float w, float* v, __m128 diffuse, const float* lods, const Quad* q, int qi,
                     uint8_t* dsp, uint32_t newDepth, uint32_t stored) __attribute__((always_inline)) {
        diffuse = clampV(diffuse);
        __m128 specular = clampV(_mm_loadu_ps(v + V_SPECULAR));
        __m128 col;
        if (!Plain && p.ps) {
            alignas(16) float d[4], sp[4], c[4];
            _mm_store_ps(d, diffuse);
            _mm_store_ps(sp, specular);
            if (!shadePixel(p, t, v, w, d, sp, c)) return;
            col = _mm_load_ps(c);
        } else {
            col = combineStages(p, stageCount, t, v, w, diffuse, specular, lods, q, qi);
        }
        if (fog) col = applyFog(p, fog, col, v, w, z);
        if (p.alphaTest && !compare(p.aFunc, (uint32_t)toByte(lane(col, 3)), p.aRef)) return;
        if (dsOn && late && !depthStencil<Plain>(p, dsp, newDepth, &stored)) return;
        if (dsOn && p.zWrite) writeDepth(p, dsp, stored, newDepth);

        uint8_t* px = rtRow + (size_t)x * p.rtBytes;
        uint32_t old = rt32 ? *reinterpret_cast<uint32_t*>(px) : D3D8Fmt_ToArgb(p.rtFmt, D3D8Fmt_Read(p.rtFmt, px));
        if (blend) col = blendStage(p, col, old);
        writeColour(p, Plain, px, col, old);
    };
    if (Plain) {
        // Four pixels' values at once, then each pixel through the stages.
        Quad& q = *quad;
        QuadRow row;
        if (S.depthFixed() || p.quadShaded) {
            // The row's values wait for its first whole quad: hidden and packed pixels need only depth.
            bool rowDone = false;
            const __m128 zx = planes->z[0], zr = _mm_add_ps(_mm_mul_ps(planes->z[1], _mm_set1_ps(fy)), planes->z[2]);
            // The depths of the pixels still on among the n from x0, four in one store where the
            // vector test left them whole.
            alignas(16) uint32_t newDepth[4] = {}, stored[4] = {};
            bool depthVector = false;  // newDepth and stored in vector form are sound
            const auto writeDepths = [&](int x0, int on, int n) {
                uint8_t* dsp = dsRow + (size_t)x0 * dsBytes();
                if ((on & 0xF) == 0xF && depthVector && dsBytes() == 4) {  // the depth sits above other bits
                    const __m128i nd = _mm_load_si128(reinterpret_cast<const __m128i*>(newDepth));
                    const __m128i old = _mm_load_si128(reinterpret_cast<const __m128i*>(stored));
                    const __m128i keep = _mm_set1_epi32((int)((1u << depthShift()) - 1));
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(dsp),
                                     _mm_or_si128(_mm_sll_epi32(nd, _mm_cvtsi32_si128(depthShift())),
                                                  _mm_and_si128(old, keep)));
                } else {
                    for (int i = 0; i < n; ++i)
                        if (on & (1 << i)) writeDepth<S>(p, dsp + (size_t)i * dsBytes(), stored[i], newDepth[i]);
                }
            };
            for (int x0 = xl; x0 <= xr; x0 += 4) {
                const int n = std::min(4, xr - x0 + 1);
                // Depth first: with no stencil the test only reads, so a hidden quad is not shaded,
                // and a pixel that fails it is dropped whatever the alpha test or texkill say. The
                // write waits until the pixel is sure.
                _mm_store_si128(reinterpret_cast<__m128i*>(newDepth), _mm_setzero_si128());
                _mm_store_si128(reinterpret_cast<__m128i*>(stored), _mm_setzero_si128());
                int on = (1 << n) - 1;  // the pixels still going on, a bit each
                depthVector = false;
                if (dsOn) {
                    const __m128 fx = _mm_cvtepi32_ps(_mm_add_epi32(_mm_set1_epi32(x0), _mm_setr_epi32(0, 1, 2, 3)));
                    const __m128 z = _mm_add_ps(_mm_mul_ps(zx, fx), zr);
                    uint8_t* dsp = dsRow + (size_t)x0 * dsBytes();
                    int pass = 0;
                    if (depthQuad<S>(p, z, dsp, n, newDepth, stored, &pass)) {
                        depthVector = true;
                        on &= pass;
                    } else {
                        alignas(16) float zs[4];
                        _mm_store_ps(zs, z);
                        for (int i = 0; i < n; ++i) {
                            newDepth[i] = depthValue(p, zs[i]);
                            if (!depthStencil<true>(p, dsp + (size_t)i * p.dsBytes, newDepth[i], &stored[i]))
                                on &= ~(1 << i);
                        }
                    }
                    if (on == 0) continue;
                }
                if (packed && on != 0xF) {
                    // A part quad's pixels wait to fill a quad with the triangle's next ones.
                    for (int i = 0; i < n; ++i) {
                        if (!(on & (1 << i))) continue;
                        if (dsOn && zWrite()) writeDepth<S>(p, dsRow + (size_t)(x0 + i) * dsBytes(), stored[i], newDepth[i]);
                        packed->x[packed->n] = x0 + i;
                        packed->y[packed->n] = y;
                        if (++packed->n == 4)
                            shadePacked<Stages, Fog, Fixed, Ps, S>(p, stageCount, fog, *planes, run, *packed);
                    }
                    continue;
                }
                if (!rowDone) {
                    quadRow<Stages, Fog, Fixed, S>(p, *planes, _mm_set1_ps(fy), row);
                    rowDone = true;
                }
                quadValues<Stages, Fog, Fixed, S>(p, stageCount, *planes, row, quadColumns(x0), q);
                if (Blend && !Ps && diffuseChannels<S>() == 4 && p.zeroAlphaKeeps && zeroAlphaQuad(fog, q)) {
                    // Nothing to shade: what is there stays, with the alpha of a target without one.
                    if (dsOn && zWrite()) writeDepths(x0, on, n);
                    if (!p.rtAlpha) {
                        uint32_t* row32 = reinterpret_cast<uint32_t*>(rtRow) + x0;
                        for (int i = 0; i < n; ++i)
                            if (on & (1 << i)) row32[i] |= 0xFF000000u;
                    }
                    continue;
                }
                Col4 col;
                // No fog, blend nor alpha test: the colours go to packQuad alone.
                constexpr bool modulates = Ps && Fixed == 3 && S.depthFixed() && !Fog && !Blend;
                if (modulates && static_cast<PsQuadContext*>(run->context)->modulate >= 0) {
                    psModulateQuad(q, *static_cast<PsQuadContext*>(run->context), col);
                } else if (Ps) {
                    on &= psQuad(p, fog, q, *run, col);
                    if (on == 0) continue;
                } else {
                    col = shadeQuad<S>(p, stageCount, fog, q);
                }
                alignas(16) uint32_t words[4];
                alignas(16) int32_t alpha[4];
                packQuad(col, words, alpha);
                if (on == 0xF && !blend && !alphaTest() && !late) {
                    // All four written as they are: colours and depths in one go.
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(reinterpret_cast<uint32_t*>(rtRow) + x0),
                                     _mm_load_si128(reinterpret_cast<const __m128i*>(words)));
                    if (dsOn && zWrite()) writeDepths(x0, on, 4);
                    continue;
                }
                if (alphaTest()) {
                    on &= alphaQuad(p.aFunc, _mm_load_si128(reinterpret_cast<const __m128i*>(alpha)), p.aRef);
                    if (on == 0) continue;
                }
                uint32_t* row32 = reinterpret_cast<uint32_t*>(rtRow) + x0;
                __m128i out = _mm_load_si128(reinterpret_cast<const __m128i*>(words));
                if (blend) {
                    // The four pixels blended with what is there by channel (lanes past the span
                    // blend with nothing and are not written).
                    alignas(16) uint32_t old[4] = {};
                    if (n == 4)
                        _mm_store_si128(reinterpret_cast<__m128i*>(old), _mm_loadu_si128(reinterpret_cast<const __m128i*>(row32)));
                    else
                        for (int i = 0; i < n; ++i) old[i] = row32[i];
                    alignas(16) int32_t unused[4];
                    packQuad(blendQuad(p, col, old), words, unused);
                    out = _mm_load_si128(reinterpret_cast<const __m128i*>(words));
                    if (n == 4 && on != 0xF) {
                        // The pixels that stay keep what is there: all four go in one store.
                        const __m128i keep = _mm_cmpeq_epi32(
                            _mm_and_si128(_mm_set1_epi32(on), _mm_setr_epi32(1, 2, 4, 8)), _mm_setzero_si128());
                        out = selectI(keep, _mm_load_si128(reinterpret_cast<const __m128i*>(old)), out);
                        on |= 0x10;  // written whole below
                    }
                }
                if (dsOn && zWrite()) writeDepths(x0, on, n);
                if ((on & 0xF) == 0xF || (on & 0x10)) {
                    _mm_storeu_si128(reinterpret_cast<__m128i*>(row32), out);
                } else {
                    for (int i = 0; i < n; ++i)
                        if (on & (1 << i)) row32[i] = words[i];
                }
            }
            return;
        }
        quadRow<Stages, Fog, Fixed>(p, *planes, _mm_set1_ps(fy), row);
        for (int x0 = xl; x0 <= xr; x0 += 4) {
            quadValues<Stages, Fog, Fixed>(p, stageCount, *planes, row, quadColumns(x0), q);
            // The diffuse colours by pixel, not by channel.
            __m128 d[4] = {_mm_load_ps(q.v[V_DIFFUSE]), _mm_load_ps(q.v[V_DIFFUSE + 1]), _mm_load_ps(q.v[V_DIFFUSE + 2]),
                           _mm_load_ps(q.v[V_DIFFUSE + 3])};
            _MM_TRANSPOSE4_PS(d[0], d[1], d[2], d[3]);
            const int n = std::min(4, xr - x0 + 1);
            for (int i = 0; i < n; ++i) {
                const int x = x0 + i;
                uint8_t* dsp = dsOn ? dsRow + (size_t)x * p.dsBytes : nullptr;
                uint32_t newDepth = 0, stored = 0;
                if (dsOn) newDepth = depthValue(p, q.z[i]);
                if (dsOn && !late && !depthStencil<Plain>(p, dsp, newDepth, &stored)) continue;
                float v[kMaxVary];
                unreadValues(v);
                for (int j = 0; j < p.pixelNeedCount; ++j) {
                    int k = p.pixelNeed[j];
                    v[k] = q.v[k][i];
                }
                const float lods[2] = {q.lod[0][i], q.lod[1][i]};
                shade(x, q.z[i], q.w[i], v, d[i], lods, &q, i, dsp, newDepth, stored);
            }
        }
        return;
    }
    for (int x = xl; x <= xr; ++x) {
        const float fx = (float)x;
        float z = t.z[0] * fx + zRow;
        uint8_t* dsp = dsOn ? dsRow + (size_t)x * p.dsBytes : nullptr;
        uint32_t newDepth = 0, stored = 0;
        if (dsOn) newDepth = depthValue(p, z);
        if (dsOn && !late && !depthStencil<Plain>(p, dsp, newDepth, &stored)) continue;

        float iw = t.iw[0] * fx + iwRow;
        float w = iw != 0.0f ? 1.0f / iw : 0.0f;
        float v[kMaxVary];
        unreadValues(v);
        for (int i = 0; i < p.needCount; ++i) {
            int k = p.need[i];
            v[k] = (t.vary[k][0] * fx + vRow[k]) * w;
        }
        shade(x, z, w, v, _mm_loadu_ps(v + V_DIFFUSE), nullptr, nullptr, 0, dsp, newDepth, stored);
    }
}

void drawSpan(const Pipe& p, const Tri& t, int y, int xl, int xr) {
    drawSpanT<false, 0, 0, false, 0, false>(p, t, nullptr, nullptr, nullptr, nullptr, y, xl, xr);
}

inline int64_t floorDiv(int64_t a, int64_t b) {
    // Within 30 bits the 32-bit division gives the same quotient, much sooner.
    if (a > -(1 << 30) && a < (1 << 30) && b > 0 && b < (1 << 30)) {
        int32_t a32 = (int32_t)a, b32 = (int32_t)b;
        return a32 >= 0 ? a32 / b32 : -((-a32 + b32 - 1) / b32);
    }
    return a >= 0 ? a / b : -((-a + b - 1) / b);
}
inline int64_t ceilDiv(int64_t a, int64_t b) { return -floorDiv(-a, b); }

// The triangle's pixels inside the rectangle [x0, x1] x [y0, y1], a span at a time; the plain
// copies set up the triangle's planes as vectors first.
template <bool Plain, int Stages, int Fog, bool Blend, int Fixed, bool Ps = false, FixedState S = FixedState{}>
void drawTriT(const Pipe& p, const Tri& t, int x0, int y0, int x1, int y1) {
    const int yStart = std::max(t.minY, y0), yEnd = std::min(t.maxY, y1);
    if (yStart > yEnd) return;
    QuadPlanes planes;
    Quad quad;  // the plain copies' values of four pixels
    if (Plain) {
        quadPlanes<Stages, Fog, Fixed>(p, Stages, t, planes);
        unreadQuadValues(quad);
    }
    // Quad-shaded draws that write every pixel they shade as it is pack the ends of the spans.
    PackedPixels pack;
    PackedPixels* packed = nullptr;
    if (Plain && !Blend && p.quadShaded && !p.alphaTest && !p.psKills) {
        unreadQuadValues(pack.q);
        packed = &pack;
    }
    // A pixel program's registers, with the draw's constants loaded once for the triangle.
    D3D8QuadRun run;
    PsQuadContext psx;  // the levels are filled as they are read
    psx.p = &p;
    psx.planes = &planes;
    psx.w = _mm_setzero_ps();
    psx.top = psx.clamped = 0;
    psx.have[0] = psx.have[1] = 0;
    psx.trilinear = 0;
    psx.modulate = -1;
    psx.topDirect = 0;
    if (Ps) {
        if (!p.ps->productCount) D3D8_QuadConstants(p.psConst, run);
        run.bump = p.bump;
        run.sample = psQuadSample;
        run.context = &psx;
        for (int s = 0; s < 2; ++s) {
            const Sampler& smp = p.stages[s].smp;
            if (p.stages[s].quadSampled && smp.stepped && t.rhoBound[s] < smp.firstStep) psx.top |= 1 << s;
            // Two levels blended: no pixel's level of detail rises above the bound's (lodFromRho only
            // ever rises with rho), and none above 0 reads level 0 alone, bilinear.
            if (p.stages[s].quadTrilinear &&
                !(_mm_cvtss_f32(_mm_add_ss(lodFromRho(_mm_set1_ps(t.rhoBound[s])), _mm_set_ss(smp.lodBias))) > 0.0f))
                psx.top |= 1 << s;
            if (psx.top >> s & 1) psx.topLevel[s] = texLevel(smp, 0);
        }
        for (int s = 0; s < 4; ++s)
            if (p.stages[s].textured && !p.stages[s].quadSampled && !p.stages[s].quadTrilinear && clampedStage(p.stages[s]))
                psx.clamped |= 1 << s;
        // The choices psSampleQuad makes for a direct read that hold for the whole triangle.
        for (int s = 0; s < 2; ++s) {
            const Stage& st = p.stages[s];
            if (!st.textured || !st.needLod || !st.quadTrilinear || ((psx.top | psx.clamped) >> s & 1)) continue;
            psx.trilinear |= 1 << s;
            psx.size[s][0] = _mm_set1_ps((float)st.smp.w[0]);
            psx.size[s][1] = _mm_set1_ps((float)st.smp.h[0]);
            psx.bias[s] = _mm_set1_ps(st.smp.lodBias);
            psx.last[s] = _mm_set1_ps((float)(st.smp.levelCount - 1));
        }
        for (int s = 0; s < 2; ++s) {
            const Stage& st = p.stages[s];
            if (st.textured && st.needLod && (psx.top >> s & 1)) psx.topDirect |= 1 << s;
        }
        const D3D8ShaderProgram& ps = *p.ps;
        for (int k = 0; k < 2 && ps.productCount == 2; ++k) {
            const int s = ps.product[1 - k] - D3D8QuadRun::TEX;
            if (ps.product[k] == D3D8QuadRun::IN && s >= 0 && s < 2 && p.stages[s].textured &&
                (p.stages[s].quadTrilinear || p.stages[s].quadSampled))
                psx.modulate = s;
        }
    }
    // Each edge's bound on a row is floor(m / d) with m = B y + C and d = |A|: the first row's by
    // division, the next ones by adding B's quotient and remainder. An edge with A > 0 bounds the
    // span on the left (x >= -q), one with A < 0 on the right (x <= q); a triangle has one or two
    // of each, and the third edge may be flat (A = 0), keeping a row or not by m's sign alone
    // (q = m, and a remainder that never carries).
    struct Edge {
        int64_t q, r, stepQ, stepR, d;
    } edges[3];
    int order[3], n = 0;
    for (int e = 0; e < 3; ++e)
        if (t.A[e] > 0) order[n++] = e;
    const int lefts = n;
    for (int e = 0; e < 3; ++e)
        if (t.A[e] < 0) order[n++] = e;
    const int sides = n;  // a flat edge comes last
    for (int e = 0; e < 3; ++e)
        if (t.A[e] == 0) order[n++] = e;
    for (int i = 0; i < 3; ++i) {
        const int e = order[i];
        Edge& g = edges[i];
        const int64_t m = t.B[e] * yStart + t.C[e];
        g.d = t.A[e] < 0 ? -t.A[e] : t.A[e];
        if (g.d == 0) {
            g.q = m;
            g.stepQ = t.B[e];
            g.r = g.stepR = 0;
            g.d = INT64_MAX;
            continue;
        }
        g.q = floorDiv(m, g.d);
        g.r = m - g.q * g.d;
        g.stepQ = floorDiv(t.B[e], g.d);
        g.stepR = t.B[e] - g.stepQ * g.d;
    }
    const int64_t left = std::max(t.minX, x0), right = std::min(t.maxX, x1);
    // Without a flat edge, the same walk four lanes at a time in 32 bits where every value stays
    // within 31 bits over the rows: each lane holds -q and r of an edge, lanes 0 and 1 the left
    // edges (the one twice when there is one), 2 and 3 the right ones, so that the larger of
    // lanes 0 and 1 is the span's left bound and that of lanes 2 and 3 its right one negated.
    // With d below 2^30 a remainder plus its step stays below 2^31.
    bool lanes = sides == 3;
    for (int i = 0; i < 3 && lanes; ++i) {
        const Edge& g = edges[i];
        const int64_t limit = (int64_t)1 << 30, rowsAhead = yEnd - yStart + 2;
        const int64_t q = g.q < 0 ? -g.q : g.q, stepQ = g.stepQ < 0 ? -g.stepQ : g.stepQ;
        lanes = limit > g.d && limit > stepQ && limit > q + rowsAhead * (stepQ + 1);
    }
    __m128i negQ = _mm_setzero_si128(), negStepQ = negQ, laneR = negQ, laneStepR = negQ, laneD = negQ, laneDLess1 = negQ;
    if (lanes) {
        const int at[4] = {0, lefts == 2 ? 1 : 0, lefts == 2 ? 2 : 1, 2};
        auto lane = [&](int64_t Edge::*field, int64_t sign, int64_t add) {
            return _mm_setr_epi32((int)(sign * (edges[at[0]].*field) + add), (int)(sign * (edges[at[1]].*field) + add),
                                  (int)(sign * (edges[at[2]].*field) + add), (int)(sign * (edges[at[3]].*field) + add));
        };
        negQ = lane(&Edge::q, -1, 0);
        negStepQ = lane(&Edge::stepQ, -1, 0);
        laneR = lane(&Edge::r, 1, 0);
        laneStepR = lane(&Edge::stepR, 1, 0);
        laneD = lane(&Edge::d, 1, 0);
        laneDLess1 = lane(&Edge::d, 1, -1);
    }
    // The spans of a run of rows first, in a loop of their own that keeps the edges in registers
    // (around the span code they live on the stack), then the rows' pixels.
    constexpr int kSpanRows = 64;
    int spanLo[kSpanRows], spanHi[kSpanRows];
    for (int yRun = yStart; yRun <= yEnd; yRun += kSpanRows) {
        const int rows = std::min(kSpanRows, yEnd - yRun + 1);
        if (lanes) {
            const int leftBound = (int)left, rightBound = (int)right;
            for (int i = 0; i < rows; ++i) {
                const __m128i swapped = _mm_shuffle_epi32(negQ, _MM_SHUFFLE(2, 3, 0, 1));
                const __m128i more = _mm_cmpgt_epi32(negQ, swapped);
                const __m128i larger = _mm_or_si128(_mm_and_si128(more, negQ), _mm_andnot_si128(more, swapped));
                const int lo = std::max(leftBound, _mm_cvtsi128_si32(larger));
                const int hi = std::min(rightBound, -_mm_cvtsi128_si32(_mm_shuffle_epi32(larger, _MM_SHUFFLE(2, 2, 2, 2))));
                // r >= d carries: the mask's -1 takes one more off -q.
                laneR = _mm_add_epi32(laneR, laneStepR);
                const __m128i carry = _mm_cmpgt_epi32(laneR, laneDLess1);
                laneR = _mm_sub_epi32(laneR, _mm_and_si128(carry, laneD));
                negQ = _mm_add_epi32(_mm_add_epi32(negQ, negStepQ), carry);
                spanLo[i] = lo <= hi ? lo : 1;
                spanHi[i] = lo <= hi ? hi : 0;
            }
        } else {
            for (int i = 0; i < rows; ++i) {
                int64_t lo = std::max(left, -edges[0].q), hi = std::min(right, lefts == 2 ? edges[2].q : edges[1].q);
                if (lefts == 2) lo = std::max(lo, -edges[1].q);
                if (sides == 3 && lefts == 1) hi = std::min(hi, edges[2].q);
                if (sides == 2 && edges[2].q < 0) hi = lo - 1;
                // Without a branch: whether a remainder carries follows no pattern.
                for (Edge& g : edges) {
                    g.r += g.stepR;
                    const int64_t carry = g.r >= g.d ? 1 : 0;
                    g.r -= g.d & -carry;
                    g.q += g.stepQ + carry;
                }
                // Within [left, right] when not empty.
                spanLo[i] = lo <= hi ? (int)lo : 1;
                spanHi[i] = lo <= hi ? (int)hi : 0;
            }
        }
        for (int i = 0; i < rows; ++i)
            if (spanLo[i] <= spanHi[i])
                drawSpanT<Plain, Stages, Fog, Blend, Fixed, Ps, S>(p, t, &planes, &quad, packed, &run, yRun + i,
                                                                   spanLo[i], spanHi[i]);
    }
    if (packed && packed->n) shadePacked<Stages, Fog, Fixed, Ps, S>(p, Stages, Fog, planes, &run, *packed);
}

// The triangle function for a draw's state, chosen once per draw from a table built at compile time.
using TriFn = void (*)(const Pipe&, const Tri&, int, int, int, int);

// The sanitizer builds make only the copies `Kept` marks (a few of the states drawn most, among
// them every kind of copy: plain, fixed, depth alone and pixel program) and draw the other states
// through the general spans: every copy would multiply the drawing code's build there, and the
// ordinary build's tests hold each copy to the general spans' pixels.
#ifdef TZ2_FEW_SPAN_COPIES
constexpr bool kFewSpanCopies = true;
#else
constexpr bool kFewSpanCopies = false;
#endif
template <bool Kept, bool Plain, int Stages, int Fog, bool Blend, int Fixed, bool Ps = false, FixedState S = FixedState{}>
constexpr TriFn spanCopy() {
    if constexpr (kFewSpanCopies && !Kept)
        return drawTriT<false, 0, 0, false, 0>;
    else
        return drawTriT<Plain, Stages, Fog, Blend, Fixed, Ps, S>;
}

template <int Stages, int Fog, bool Blend>
constexpr TriFn plainTri(bool fixed) {
    // Kept: one stage blended, and two stages fogged with the values of Fixed 1.
    constexpr bool keptGeneral = Stages == 1 && Fog == 0 && Blend;
    constexpr bool keptFixed = Stages == 2 && Fog == 1 && !Blend;
    return fixed ? spanCopy<keptFixed, true, Stages, Fog, Blend, 1>() : spanCopy<keptGeneral, true, Stages, Fog, Blend, 0>();
}
#define PLAIN_TRIS(fixed)                                                                                          \
    {{{plainTri<0, 0, false>(fixed), plainTri<0, 0, true>(fixed)}, {plainTri<0, 1, false>(fixed), plainTri<0, 1, true>(fixed)}}, \
     {{plainTri<1, 0, false>(fixed), plainTri<1, 0, true>(fixed)}, {plainTri<1, 1, false>(fixed), plainTri<1, 1, true>(fixed)}}, \
     {{plainTri<2, 0, false>(fixed), plainTri<2, 0, true>(fixed)}, {plainTri<2, 1, false>(fixed), plainTri<2, 1, true>(fixed)}}}
constexpr TriFn kPlainTris[2][3][2][2] = {PLAIN_TRIS(false), PLAIN_TRIS(true)};
#undef PLAIN_TRIS

// Pixel programs by the values they read (psFixedNeed, psFixedOne), fog and blending; kept: any
// values without fog or blending.
constexpr TriFn kPsTris[3][2][2] = {
    {{spanCopy<true, true, 0, 0, false, 0, true>(), spanCopy<false, true, 0, 0, true, 0, true>()},
     {spanCopy<false, true, 0, 1, false, 0, true>(), spanCopy<false, true, 0, 1, true, 0, true>()}},
    {{spanCopy<false, true, 0, 0, false, 2, true>(), spanCopy<false, true, 0, 0, true, 2, true>()},
     {spanCopy<false, true, 0, 1, false, 2, true>(), spanCopy<false, true, 0, 1, true, 2, true>()}},
    {{spanCopy<false, true, 0, 0, false, 3, true>(), spanCopy<false, true, 0, 0, true, 3, true>()},
     {spanCopy<false, true, 0, 1, false, 3, true>(), spanCopy<false, true, 0, 1, true, 3, true>()}}};

// The states drawn most, with the copies fixed for them: two stages, each modulating its texture
// with the diffuse or the colour so far and keeping the first stage's alpha, vertex fog, no
// blending, depth tested by LESSEQUAL.
constexpr FixedState kTwoTextureState{true, D3DCMP_LESSEQUAL, {KIND_TD, KIND_TC}, {KIND_T, KIND_C}};
struct FixedTri {
    FixedState state;
    int stages, fog;
    bool blend;
    TriFn draw;
};
constexpr FixedTri kFixedTris[] = {
    {kTwoTextureState, 2, 1, false, spanCopy<true, true, 2, 1, false, 1, false, kTwoTextureState>()},
};

// Copies with the depth alone fixed (FixedState::depth), for the depth states drawn most without
// textures: opaque, tested by LESSEQUAL and written, or by LESS, written or not.
constexpr FixedState depthState(DWORD zFunc, bool zWrite) {
    FixedState s;
    s.depth = true;
    s.zFunc = zFunc;
    s.zWrite = zWrite;
    return s;
}
constexpr FixedState kLessEqualWritten = depthState(D3DCMP_LESSEQUAL, true);
constexpr FixedState kLessWritten = depthState(D3DCMP_LESS, true);
constexpr FixedState kLessKept = depthState(D3DCMP_LESS, false);
constexpr FixedTri kDepthTris[] = {
    {kLessEqualWritten, 0, 0, false, spanCopy<true, true, 0, 0, false, 1, false, kLessEqualWritten>()},
    {kLessWritten, 0, 0, false, spanCopy<false, true, 0, 0, false, 1, false, kLessWritten>()},
    {kLessKept, 0, 0, false, spanCopy<false, true, 0, 0, false, 1, false, kLessKept>()},
};

// Whether the draw's state is what `s` fixes (see FixedState), on top of what every plain copy needs.
bool stateFits(const FixedState& s, const Pipe& p) {
    if (!p.quadShaded || !p.quadSimple || !p.fixedNeed || p.alphaTest || p.psKills) return false;
    if (!p.dsBits || p.dsBytes != 4 || p.depthShift != 8 || p.depthMax != 0xFFFFFFu || !p.zTest || !p.zWrite ||
        p.zFunc != s.zFunc)
        return false;
    for (int k = 0; k < p.stageCount && k < 2; ++k) {
        const Stage& st = p.stages[k];
        if (!st.textured || !st.usesTexture || !st.quadSampled || !st.smp.opaque || st.cKind != s.cKind[k] ||
            st.aKind != s.aKind[k])
            return false;
    }
    return true;
}

// Whether the draw's depth is what `s` fixes (FixedState::depth), with nothing that drops a pixel
// after the depth test.
bool depthStateFits(const FixedState& s, const Pipe& p) {
    return !p.alphaTest && !p.psKills && p.dsBits && p.dsBytes == 4 && p.depthShift == 8 && p.depthMax == 0xFFFFFFu &&
           p.zTest && p.zWrite == s.zWrite && p.zFunc == s.zFunc;
}

// Whether the draw's depth is what `s` fixes and its stages fit the quads, on top of what every
// plain copy needs; the copies of kDepthTris read the values of Fixed 1.
bool depthFits(const FixedState& s, const Pipe& p) { return p.quadShaded && p.fixedNeed && depthStateFits(s, p); }

extern bool gGeneralSpansOnly;

TriFn chooseTri(const Pipe& p) {
    if (p.ps) {
        const bool quads = !gGeneralSpansOnly && p.rt32 && !p.stencil && p.writeMask == 0xF && p.fog != 2;
        // The programs drawn most: opaque, reading coordinate set 0, depth tested by LESSEQUAL and written.
        if (quads && p.psFixedOne && !p.fog && !p.blend && depthStateFits(kLessEqualWritten, p))
            return spanCopy<true, true, 0, 0, false, 3, true, kLessEqualWritten>();
        return quads ? kPsTris[p.psFixedNeed ? 1 : p.psFixedOne ? 2 : 0][p.fog][p.blend ? 1 : 0]
                     : drawTriT<false, 0, 0, false, 0>;
    }
    bool plain = !gGeneralSpansOnly && !p.ps && p.rt32 && !p.stencil && p.writeMask == 0xF && p.stageCount <= 2 &&
                 p.fog != 2;
    if (plain)
        for (const FixedTri& c : kFixedTris)
            if (c.stages == p.stageCount && c.fog == p.fog && c.blend == p.blend && stateFits(c.state, p)) return c.draw;
    if (plain)
        for (const FixedTri& c : kDepthTris)
            if (c.stages == p.stageCount && c.fog == p.fog && c.blend == p.blend && depthFits(c.state, p)) return c.draw;
    return plain ? kPlainTris[p.fixedNeed ? 1 : 0][p.stageCount][p.fog][p.blend ? 1 : 0]
                 : drawTriT<false, 0, 0, false, 0>;
}

// ---- worker threads -------------------------------------------------------------------------
// The processors this process may run on, read as it starts. Not from the thread that asks: a
// thread may be kept to one processor for a while (the game's virtual time keeps the threads
// taking turns so), and a thread inherits the processors of the one that starts it.
struct StartProcessors {
    cpu_set_t set;
    bool known;
    StartProcessors() { known = sched_getaffinity(0, sizeof set, &set) == 0; }
};
const StartProcessors kStartProcessors;
std::atomic<int> gFewestWorkerProcessors{0};

int processors() { return kStartProcessors.known ? std::max(1, CPU_COUNT(&kStartProcessors.set)) : 1; }

// A new worker runs on every processor of the process, whatever the thread that started it had.
void takeStartProcessors() {
    cpu_set_t now;
    if (kStartProcessors.known && sched_getaffinity(0, sizeof now, &now) == 0 && !CPU_EQUAL(&now, &kStartProcessors.set))
        sched_setaffinity(0, sizeof kStartProcessors.set, &kStartProcessors.set);
    const int count = sched_getaffinity(0, sizeof now, &now) == 0 ? CPU_COUNT(&now) : 1;
    int fewest = gFewestWorkerProcessors.load();
    while ((fewest == 0 || count < fewest) && !gFewestWorkerProcessors.compare_exchange_weak(fewest, count)) {
    }
}

// A job is a function that takes its work as it comes (from a shared counter) until none is
// left, so that any number of threads may share it and the first to run may do it all. The
// workers call the caller's function object, which outlives the job: wrapping it would take
// memory from the heap as often as the pace of the threads decides.
struct Job {
    const void* fn = nullptr;
    void (*call)(const void*, int) = nullptr;
    void operator()(int part) const { call(fn, part); }
    template <typename F>
    static Job Of(const F& f) {
        return Job{&f, [](const void* p, int part) { (*static_cast<const F*>(p))(part); }};
    }
};

class Workers {
public:
    // Runs fn on the calling thread and on up to n - 1 workers at once; returns when every
    // piece of the job is done. A worker that wakes after the calling thread has run out of
    // work stays out of the job: when the processors are busy a worker may get one only a
    // scheduler's slice later, and waiting for it to find nothing left would cost more than
    // the draw.
    template <typename F>
    void Run(int n, const F& fn) {
        if (n <= 1) {
            fn(0);
            return;
        }
        Publish(n - 1, Job::Of(fn), n <= processors());
        Finish();
    }

    // Starts fn on up to n workers and returns at once: the calling thread goes on with other
    // work and calls Finish, which runs fn on this thread too (part 0) and waits for the job.
    // fn must live until then, and no other job may start before.
    void Start(int n, const Job& job) { Publish(n, job, n + 1 <= processors()); }

    void Finish() {
        m_job(0);
        // Every piece is taken: close the job to late comers, then wait for those that joined.
        const int joined = (int)(m_state.fetch_or(kClosed, std::memory_order_seq_cst) & kJoinedMask);
        auto done = [this, joined] { return m_finished.load(std::memory_order_seq_cst) == joined; };
        // Those that joined mostly finish within moments of this thread: waiting for them by
        // spinning spares the sleep and the wake-up. With more threads than processors a
        // spinning thread would keep a working one waiting.
        if (!(m_poll && Poll(done))) {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_done.wait(lock, done);
        }
    }

    // For a job started with Start whose pieces are all done: closes it to late comers and
    // tells whether every worker that joined it has left it, without waiting. Once true, the
    // job is over as after Finish; while false, Finish or TryFinish may follow.
    bool TryFinish() {
        const int joined = (int)(m_state.fetch_or(kClosed, std::memory_order_seq_cst) & kJoinedMask);
        return m_finished.load(std::memory_order_seq_cst) == joined;
    }

private:
    // Offers fn to `workers` workers (parts 1 to workers; the calling thread's is 0).
    void Publish(int workers, const Job& job, bool poll) {
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // All the workers a job may take start with the first job, not as the jobs grow: a
            // thread takes memory from the heap as it starts.
            const int want = std::max(workers, D3D8Test::RasterThreads());
            while ((int)m_threads.size() < want) m_threads.emplace_back([this] { Loop(); });
            m_job = job;
            m_parts.store(workers + 1, std::memory_order_relaxed);
            m_poll = poll;
            m_finished.store(0, std::memory_order_relaxed);
            const uint64_t generation = (m_state.load(std::memory_order_relaxed) >> kGenShift) + 1;
            m_state.store(generation << kGenShift, std::memory_order_seq_cst);
        }
        // Only as many as the job takes: those polling take it first, and the others sleep on.
        if (workers >= (int)m_threads.size())
            m_wake.notify_all();
        else
            for (int k = 0; k < workers; ++k) m_wake.notify_one();
    }

    // The job's state: its generation, whether it is closed, and how many workers joined it.
    static constexpr int kGenShift = 32;
    static constexpr uint64_t kClosed = 1ull << 31;
    static constexpr uint64_t kJoinedMask = kClosed - 1;

    // Polls `ready` for up to about 100 microseconds; whether it came true.
    template <typename F>
    static bool Poll(F&& ready) {
        if (ready()) return true;
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(100);
        for (;;) {
            for (int k = 0; k < 32; ++k) {
                _mm_pause();
                if (ready()) return true;
            }
            if (std::chrono::steady_clock::now() >= until) return ready();
        }
    }

    // Joins the job of `generation` unless it is closed, already another or has all its parts
    // taken; whether it did, and then the part it took (the workers take them as they come).
    bool Join(uint64_t generation, int* part) {
        uint64_t state = m_state.load(std::memory_order_seq_cst);
        while ((state >> kGenShift) == generation && !(state & kClosed)) {
            const int next = (int)(state & kJoinedMask) + 1;
            if (next >= m_parts.load(std::memory_order_relaxed)) return false;
            if (m_state.compare_exchange_weak(state, state + 1, std::memory_order_seq_cst)) {
                *part = next;
                return true;
            }
        }
        return false;
    }

    void Loop() {
        takeStartProcessors();
        uint64_t seen = 0;
        auto fresh = [&] { return (m_state.load(std::memory_order_acquire) >> kGenShift) != seen; };
        for (;;) {
            // The draws of a frame follow each other closely: a worker that has just finished
            // polls a while for the next job before it sleeps.
            if (!(m_poll.load(std::memory_order_relaxed) && Poll(fresh))) {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_wake.wait(lock, fresh);
            }
            seen = m_state.load(std::memory_order_acquire) >> kGenShift;
            int part;
            if (!Join(seen, &part)) continue;
            // Joined: the caller waits for this worker, so the job stays.
            m_job(part);
            const int finished = m_finished.fetch_add(1, std::memory_order_seq_cst) + 1;
            const uint64_t state = m_state.load(std::memory_order_seq_cst);
            if ((state & kClosed) && finished == (int)(state & kJoinedMask)) {
                std::lock_guard<std::mutex> lock(m_mutex);  // so the notice cannot slip in before the caller waits
                m_done.notify_one();
            }
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake, m_done;
    std::vector<std::thread> m_threads;
    Job m_job;
    std::atomic<int> m_parts{0};
    std::atomic<bool> m_poll{false};  // the last job's threads fit the processors: waits poll first
    std::atomic<uint64_t> m_state{0};
    std::atomic<int> m_finished{0};
};

Workers& workers() {
    // Never destroyed: the threads wait for work until the process ends.
    static Workers* w = new Workers;
    return *w;
}

int gThreads = 0;
bool gGeneralSpansOnly = false;

// How many parts share a big draw's vertices or set-up while the threads have no scene to draw:
// the calling thread and the tile workers, as for drawing a scene, when they fit the processors
// (one thread stays with one part).
int setUpParts(int threads) { return threads > 1 && threads + 1 <= processors() ? threads + 1 : threads; }

// ---- the rasteriser's own memory -------------------------------------------------------------
// How draws are cut into scenes, and whether the threads share a draw's set-up, depends on how
// fast the threads draw; so do the sizes the queue's containers grow to, and when. Their memory
// comes from a region of its own rather than from the C library's heap, so that the heap, and
// every address the game keeps from it, comes out the same at any pace. Blocks are powers of two
// from 64 bytes, kept on a list per size once given back; the region is reserved once and only
// what is used is touched. Past its end the C library serves. Under the address sanitizer a block
// is a little larger than asked for, and what is not asked for, or given back, is poisoned: the
// sanitizer sees a read past the end, or after the block went back, as it would on its own heap.
class OwnMemory {
public:
    static void* Take(size_t bytes) {
        OwnMemory& m = get();
        const int c = sizeClass(bytes + kRedZone);
        if (c >= 0) {
            std::lock_guard<std::mutex> l(m.m_lock);
            void* b = m.m_free[c];
            if (b) {
                m.m_free[c] = *static_cast<void**>(b);
            } else if (m.m_base && (size_t(64) << c) <= kRegion - m.m_used) {
                b = m.m_base + m.m_used;
                m.m_used += size_t(64) << c;
            }
            if (b) {
                poison(b, bytes, size_t(64) << c);
                return b;
            }
        }
        void* b = std::aligned_alloc(64, (bytes + 63) & ~size_t(63));
        if (!b) throw std::bad_alloc();
        return b;
    }

    static void Give(void* block, size_t bytes) {
        OwnMemory& m = get();
        if (!m.m_base || static_cast<uint8_t*>(block) < m.m_base || static_cast<uint8_t*>(block) >= m.m_base + kRegion) {
            std::free(block);
            return;
        }
        std::lock_guard<std::mutex> l(m.m_lock);
        const int c = sizeClass(bytes + kRedZone);
        poison(block, sizeof(void*), size_t(64) << c);  // the list's link alone stays open
        *static_cast<void**>(block) = m.m_free[c];
        m.m_free[c] = block;
    }

private:
    static constexpr size_t kRegion = size_t(256) << 20;
#if defined(__SANITIZE_ADDRESS__)
    static constexpr size_t kRedZone = 32;
    // Opens the first `open` bytes of a block of `size` and closes the rest to the sanitizer.
    static void poison(void* block, size_t open, size_t size) {
        ASAN_UNPOISON_MEMORY_REGION(block, open);
        ASAN_POISON_MEMORY_REGION(static_cast<uint8_t*>(block) + open, size - open);
    }
#else
    static constexpr size_t kRedZone = 0;
    static void poison(void*, size_t, size_t) {}
#endif

    OwnMemory() {
        void* p = mmap(nullptr, kRegion, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (p != MAP_FAILED) m_base = static_cast<uint8_t*>(p);
    }

    static OwnMemory& get() {
        static OwnMemory* m = new OwnMemory;  // never destroyed, as the threads
        return *m;
    }

    // The list a block of `bytes` belongs to, or -1 when it is bigger than the region.
    static int sizeClass(size_t bytes) {
        int c = 0;
        while ((size_t(64) << c) < bytes)
            if ((size_t(64) << ++c) > kRegion) return -1;
        return c;
    }

    std::mutex m_lock;
    uint8_t* m_base = nullptr;
    size_t m_used = 0;
    void* m_free[32] = {};
};

template <typename T>
struct OwnAllocator {
    using value_type = T;
    OwnAllocator() = default;
    template <typename U>
    OwnAllocator(const OwnAllocator<U>&) {}
    T* allocate(size_t n) { return static_cast<T*>(OwnMemory::Take(n * sizeof(T))); }
    void deallocate(T* p, size_t n) { OwnMemory::Give(p, n * sizeof(T)); }
    template <typename U>
    bool operator==(const OwnAllocator<U>&) const {
        return true;
    }
};
template <typename T>
using OwnVector = std::vector<T, OwnAllocator<T>>;

// ---- primitive assembly and clipping --------------------------------------------------------
// An allocator whose elements made without a value are left as they are, not zeroed: set-up
// writes every part of a triangle the pixels read.
template <typename T>
struct UninitAllocator : OwnAllocator<T> {
    template <typename U>
    struct rebind {
        using other = UninitAllocator<U>;
    };
    UninitAllocator() = default;
    template <typename U>
    UninitAllocator(const UninitAllocator<U>&) {}
    template <typename U>
    void construct(U* at) {
        ::new (static_cast<void*>(at)) U;
    }
    template <typename U, typename... Args>
    void construct(U* at, Args&&... args) {
        ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
    }
};

struct Frame {
    Pipe pipe;
    bool pretransformed;
    D3DVIEWPORT8 vp;
    float gbLeft, gbTop, gbRight, gbBottom;
    float gbClip[4];  // left, right, top, bottom as multiples of w
    alignas(16) float gbClipBy[4][4];  // each of those in four lanes
    // The viewport's map to the screen by lanes x, y, z (see toScreen): the scale, and the offset.
    alignas(16) float screenScale[4], screenOffset[4];
    DWORD cull, fill;
    bool flat;
    // Set-up triangles in draw order, one batch per thread that set them up, each on its own
    // cache lines so that the threads do not pass them to and fro.
    struct alignas(64) Batch {
        std::vector<Tri, UninitAllocator<Tri>> tris;
        int64_t area = 0;
        // The screen tiles, each with the batch's triangles on it in draw order, once binned
        // (by the thread that set them up when there are several); kept between draws.
        OwnVector<OwnVector<const Tri*>> bins;
        bool binned = false;
        // A queued batch binned by the thread that set it up (see binQueued): the grid's tiles with
        // entries in `bins`, in the order they got their first, and per tile the pixels of its
        // triangles' boxes there, with their sum.
        OwnVector<int> tiles;
        OwnVector<int64_t> tileCost;
        int64_t work = 0;
    } batches[16];
    int batchCount = 0;
    OwnVector<int> busyTiles;
    std::vector<D3D8Vertex> verts;
    bool passDiffuse;  // a pixel program that passes the diffuse colour on: no stages, no specular
    // Per stage: the coordinate set and whether the stage transform applies.
    int coordSet[8];
    DWORD ttff[8];
    const D3DMATRIX* texMatrix[8];
    // When every value the draw reads is a vertex's own float or 1 (no stage transforms): per
    // entry of pipe.need, where it lies in a D3D8Vertex in floats, or -1 for 1.
    bool directValues = false;
    int16_t valueAt[kMaxVary];
};

struct ScreenVert {
    float x, y, z, rhw;
    const D3D8Vertex* v;
};

void lerpVertex(const D3D8Vertex& a, const D3D8Vertex& b, float t, D3D8Vertex& out) {
    const float* pa = reinterpret_cast<const float*>(&a);
    const float* pb = reinterpret_cast<const float*>(&b);
    float* po = reinterpret_cast<float*>(&out);
    for (size_t k = 0; k < sizeof(D3D8Vertex) / sizeof(float); ++k) po[k] = pa[k] + (pb[k] - pa[k]) * t;
}

// Signed distances to the clip planes: near, far, w > 0 and the guard band.
constexpr int kPlanes = 7;
void planeDistances(const Frame& f, const float* c, float* d) {
    float x = c[0], y = c[1], z = c[2], w = c[3];
    d[0] = z;
    d[1] = w - z;
    d[2] = w - 1e-6f;
    d[3] = x - f.gbClip[0] * w;
    d[4] = f.gbClip[1] * w - x;
    d[5] = f.gbClip[2] * w - y;
    d[6] = y - f.gbClip[3] * w;
}

// The planes of planeDistances each of a triangle's three positions is outside of (its distance
// below 0, or NaN): a nibble per plane, plane k's at bit 4 k, with a bit per position. The same
// distances, the three positions side by side (the fourth lane, all zeros, is left out).
PIXEL_INLINE uint32_t outsideNibbles(const Frame& f, const float* c0, const float* c1, const float* c2) {
    __m128 x = _mm_loadu_ps(c0), y = _mm_loadu_ps(c1), z = _mm_loadu_ps(c2), w = _mm_setzero_ps();
    _MM_TRANSPOSE4_PS(x, y, z, w);
    const __m128 zero = _mm_setzero_ps();
    auto out = [&](__m128 d) __attribute__((always_inline)) { return _mm_castps_si128(_mm_cmpnge_ps(d, zero)); };
    // z - 0 is z, to the sign of a zero and a NaN.
    const __m128i near = out(z), far = out(_mm_sub_ps(w, z)), positive = out(_mm_sub_ps(w, _mm_set1_ps(1e-6f)));
    const __m128i left = out(_mm_sub_ps(x, _mm_mul_ps(_mm_load_ps(f.gbClipBy[0]), w)));
    const __m128i right = out(_mm_sub_ps(_mm_mul_ps(_mm_load_ps(f.gbClipBy[1]), w), x));
    const __m128i top = out(_mm_sub_ps(_mm_mul_ps(_mm_load_ps(f.gbClipBy[2]), w), y));
    const __m128i bottom = out(_mm_sub_ps(y, _mm_mul_ps(_mm_load_ps(f.gbClipBy[3]), w)));
    const __m128i first = _mm_packs_epi16(_mm_packs_epi32(near, far), _mm_packs_epi32(positive, left));
    const __m128i second = _mm_packs_epi16(_mm_packs_epi32(right, top), _mm_packs_epi32(bottom, _mm_setzero_si128()));
    const uint32_t bits = (uint32_t)_mm_movemask_epi8(first) | (uint32_t)_mm_movemask_epi8(second) << 16;
    return bits & 0x7777777u;
}

// The guard band in clip space: screen x = X + (1 + x/w) hw must stay inside it, likewise y.
void setGuardBandPlanes(Frame& f) {
    float hw = (float)f.vp.Width * 0.5f, hh = (float)f.vp.Height * 0.5f;
    f.gbClip[0] = (f.gbLeft - (float)f.vp.X) / hw - 1.0f;
    f.gbClip[1] = (f.gbRight - (float)f.vp.X) / hw - 1.0f;
    f.gbClip[2] = 1.0f - (f.gbTop - (float)f.vp.Y) / hh;
    f.gbClip[3] = 1.0f - (f.gbBottom - (float)f.vp.Y) / hh;
    for (int j = 0; j < 4; ++j)
        for (int k = 0; k < 4; ++k) f.gbClipBy[j][k] = f.gbClip[j];
    const float scale[4] = {(float)f.vp.Width, (float)f.vp.Height, f.vp.MaxZ - f.vp.MinZ, 0.0f};
    const float offset[4] = {(float)f.vp.X, (float)f.vp.Y, f.vp.MinZ, 0.0f};
    std::memcpy(f.screenScale, scale, sizeof(scale));
    std::memcpy(f.screenOffset, offset, sizeof(offset));
}

void vertexVaryings(const Frame& f, const D3D8Vertex& v, float* out) {
    std::memcpy(out + V_DIFFUSE, v.diffuse, 16);
    std::memcpy(out + V_SPECULAR, v.specular, 16);
    out[V_FOG] = v.fog;
    if (f.pipe.ps) {
        for (int s = 0; s < 4; ++s) {
            float* o = out + V_TEX + 4 * s;
            const float* tc = v.tex[f.coordSet[s]];
            if ((f.ttff[s] & 0xFF) == 0) {
                std::memcpy(o, tc, 16);
                continue;
            }
            const D3DMATRIX& m = *f.texMatrix[s];
            for (int j = 0; j < 4; ++j)
                o[j] = tc[0] * m.m[0][j] + tc[1] * m.m[1][j] + tc[2] * m.m[2][j] + tc[3] * m.m[3][j];
        }
        return;
    }
    for (int s = 0; s < f.pipe.stageCount; ++s) {
        float* o = out + V_TEX + 3 * s;
        const float* tc = v.tex[f.coordSet[s]];
        DWORD count = f.ttff[s] & 0xFF;
        if (count == 0) {
            o[0] = tc[0];
            o[1] = tc[1];
            o[2] = 1.0f;
            continue;
        }
        const D3DMATRIX& m = *f.texMatrix[s];
        float r[4];
        for (int j = 0; j < 4; ++j) r[j] = tc[0] * m.m[0][j] + tc[1] * m.m[1][j] + tc[2] * m.m[2][j] + tc[3] * m.m[3][j];
        o[0] = r[0];
        o[1] = r[1];
        // Projected coordinates divide by the last one the count keeps.
        o[2] = (f.ttff[s] & 256) && count >= 2 && count <= 4 ? r[count - 1] : 1.0f;
    }
}

// Fills Frame::valueAt with where vertexVaryings finds each value the draw reads, when it only
// copies them (or sets 1).
void directValues(Frame& f) {
    const Pipe& p = f.pipe;
    f.directValues = false;
    const int width = p.ps ? 4 : 3, stages = p.ps ? 4 : p.stageCount;
    for (int s = 0; s < stages; ++s)
        if (f.ttff[s] & 0xFF) return;
    for (int i = 0; i < p.needCount; ++i) {
        const int k = p.need[i];
        int at;
        if (k < V_TEX) {
            at = k == V_FOG ? (int)(offsetof(D3D8Vertex, fog) / 4)
                 : k >= V_SPECULAR ? (int)(offsetof(D3D8Vertex, specular) / 4) + k - V_SPECULAR
                                   : (int)(offsetof(D3D8Vertex, diffuse) / 4) + k - V_DIFFUSE;
        } else {
            const int s = (k - V_TEX) / width, j = (k - V_TEX) % width;
            at = !p.ps && j == 2 ? -1 : (int)(offsetof(D3D8Vertex, tex) / 4) + 4 * f.coordSet[s] + j;
        }
        f.valueAt[i] = (int16_t)at;
    }
    f.directValues = true;
}

// A screen position in sub-pixel units, rounded half away from zero. A float scaled by a power
// of two keeps its 24 significant bits, so adding a half in double is exact below 2^52 (or too
// small to carry into the units) and cutting the fraction rounds as llround does; beyond, and for
// NaN, llround itself.
inline int64_t snapToSub(float v) {
    const double d = (double)v * kSubScale;
    if (std::fabs(d) < 4503599627370496.0) return (int64_t)(d + (d < 0.0 ? -0.5 : 0.5));
    return (int64_t)std::llround(d);
}

// The three screen positions of a triangle in sub-pixel units, as snapToSub has them: two at a
// time in vectors while they lie within 2^30 units (the guard band's are far inside), where the
// half added in double is exact and the truncation to 32 bits is the cut of the fraction.
inline void snapVertices(const ScreenVert* sv, int64_t* X, int64_t* Y) {
    const __m128d scale = _mm_set1_pd(kSubScale), sign = _mm_set1_pd(-0.0), limit = _mm_set1_pd(1073741824.0);
    __m128d d[3];
    int inside = 3;
    for (int i = 0; i < 3; ++i) {
        d[i] = _mm_mul_pd(_mm_cvtps_pd(_mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(&sv[i].x)))), scale);
        inside &= _mm_movemask_pd(_mm_cmplt_pd(_mm_andnot_pd(sign, d[i]), limit));
    }
    if (inside != 3) {
        for (int i = 0; i < 3; ++i) {
            X[i] = snapToSub(sv[i].x);
            Y[i] = snapToSub(sv[i].y);
        }
        return;
    }
    for (int i = 0; i < 3; ++i) {
        // d + 0.5 with d's sign: -0 takes -0.5 where snapToSub adds 0.5, and both cut to 0.
        const __m128d r = _mm_add_pd(d[i], _mm_or_pd(_mm_and_pd(sign, d[i]), _mm_set1_pd(0.5)));
        const __m128i q = _mm_cvttpd_epi32(r);
        X[i] = _mm_cvtsi128_si32(q);
        Y[i] = _mm_cvtsi128_si32(_mm_shuffle_epi32(q, _MM_SHUFFLE(1, 1, 1, 1)));
    }
}

// The plane value = a x + b y + c through three screen points' values, in double, stored as floats.
struct PlaneFit {
    double x0, y0, dx1, dy1, dx2, dy2, det;
    PlaneFit(double px0, double py0, double px1, double py1, double px2, double py2)
        : x0(px0), y0(py0), dx1(px1 - px0), dy1(py1 - py0), dx2(px2 - px0), dy2(py2 - py0), det(dx1 * dy2 - dx2 * dy1) {}
    // The two slopes side by side in one register: one division for both, the same arithmetic.
    void operator()(double a0, double a1, double a2, float* out) const {
        const double d1 = a1 - a0, d2 = a2 - a0;
        const __m128d g = _mm_div_pd(_mm_sub_pd(_mm_mul_pd(_mm_setr_pd(d1, d2), _mm_setr_pd(dy2, dx1)),
                                                _mm_mul_pd(_mm_setr_pd(d2, d1), _mm_setr_pd(dy1, dx2))),
                                     _mm_set1_pd(det));
        const double ga = _mm_cvtsd_f64(g), gb = _mm_cvtsd_f64(_mm_unpackhi_pd(g, g));
        out[0] = (float)ga;
        out[1] = (float)gb;
        out[2] = (float)(a0 - ga * x0 - gb * y0);
    }
    // Two values' planes side by side, lane 0 into outA and lane 1 into outB: each lane's
    // arithmetic is the one above.
    void pair(__m128d a0, __m128d a1, __m128d a2, float* outA, float* outB) const {
        const __m128d d1 = _mm_sub_pd(a1, a0), d2 = _mm_sub_pd(a2, a0), by = _mm_set1_pd(det);
        const __m128d ga = _mm_div_pd(_mm_sub_pd(_mm_mul_pd(d1, _mm_set1_pd(dy2)), _mm_mul_pd(d2, _mm_set1_pd(dy1))), by);
        const __m128d gb = _mm_div_pd(_mm_sub_pd(_mm_mul_pd(d2, _mm_set1_pd(dx1)), _mm_mul_pd(d1, _mm_set1_pd(dx2))), by);
        const __m128d c = _mm_sub_pd(_mm_sub_pd(a0, _mm_mul_pd(ga, _mm_set1_pd(x0))), _mm_mul_pd(gb, _mm_set1_pd(y0)));
        const __m128 slopes = _mm_unpacklo_ps(_mm_cvtpd_ps(ga), _mm_cvtpd_ps(gb));  // a's two, then b's
        const __m128 cs = _mm_cvtpd_ps(c);
        _mm_storel_pi(reinterpret_cast<__m64*>(outA), slopes);
        outA[2] = _mm_cvtss_f32(cs);
        _mm_storeh_pi(reinterpret_cast<__m64*>(outB), slopes);
        outB[2] = _mm_cvtss_f32(_mm_shuffle_ps(cs, cs, _MM_SHUFFLE(1, 1, 1, 1)));
    }
};

// Upper bounds of the slope measure rho that the quads work out (quadValues) at any pixel of the
// triangle's bounding box, for the first two stages when they are quad-sampled with mip levels
// (Tri::rhoBound).
//
// With the planes U = u0 x + u1 y + u2 of u/w and I = i0 x + i1 y + i2 of 1/w, the exact du/dx is
// (u0 I - U i0) / I^2 = ((u0 i1 - i0 u1) y + u0 i2 - i0 u2) / I^2: its numerator is linear in y
// alone and I is linear, so both take their extremes at the box's corners; likewise du/dy with
// x. The float arithmetic strays from the exact values by a few rounding units of the sizes of
// the terms it adds; the bounds allow for many times that. u and v go side by side.
void rhoBounds(const Pipe& p, Tri& t) {
    t.rhoBound[0] = t.rhoBound[1] = HUGE_VALF;
    const int stages = std::min(p.stageCount, 2);
    const int width = p.ps ? 4 : 3;  // values a stage's coordinates take
    auto wanted = [&](int s) {
        const Stage& st = p.stages[s];
        const bool read = p.ps ? (p.ps->coordsRead[s] & 3) == 3 : st.usesTexture;
        return (st.quadSampled || (p.ps && st.quadTrilinear)) && read && st.needLod && st.smp.levelCount > 1;
    };
    const int want = (stages > 0 && wanted(0) ? 1 : 0) | (stages > 1 && wanted(1) ? 2 : 0);
    if (!want) return;
    const double x0 = t.minX, x1 = t.maxX, y0 = t.minY, y1 = t.maxY;
    const double xAbs = std::max(std::fabs(x0), std::fabs(x1)), yAbs = std::max(std::fabs(y0), std::fabs(y1));
    const double i0 = t.iw[0], i1 = t.iw[1], i2 = t.iw[2];
    const double iMin = std::min(i0 * x0, i0 * x1) + std::min(i1 * y0, i1 * y1) + i2;
    const double iAbs = std::fabs(i0) * xAbs + std::fabs(i1) * yAbs + std::fabs(i2);
    const double eps = 64.0 / 16777216.0;  // 64 rounding units
    if (!(iMin > 0.0) || !(eps * iAbs < 0.5 * iMin) || !(iAbs < 1e30)) return;
    const double wMax = 1.0 / (iMin - eps * iAbs) * (1.0 + eps), toI = 1.0 / iMin;
    // u strays from U / I by at most eps uAbs g / I, g as below.
    const double g = 2.0 + 2.0 * iAbs * toI;
    // The triangle's values in both lanes, once for both stages.
    auto pd = [](double v) { return _mm_set1_pd(v); };
    const __m128d sign = pd(-0.0), one = pd(1.0 + eps);
    const __m128d vxAbs = pd(xAbs), vyAbs = pd(yAbs), vi0 = pd(i0), vi1 = pd(i1), vi2 = pd(i2), vx0 = pd(x0),
                  vx1 = pd(x1), vy0 = pd(y0), vy1 = pd(y1), vToI = pd(toI), vEps = pd(eps), vWMax = pd(wMax),
                  vSpread = pd(wMax * g), vI0Abs = pd(std::fabs(i0)), vI1Abs = pd(std::fabs(i1));
    const __m128d ones = _mm_mul_pd(one, _mm_mul_pd(one, one));
    auto abs = [&](__m128d v) { return _mm_andnot_pd(sign, v); };
    for (int s = 0; s < stages; ++s) {
        if (!(want >> s & 1)) continue;
        const Stage& st = p.stages[s];
        const float* pu = t.vary[V_TEX + width * s];
        const float* pv = t.vary[V_TEX + width * s + 1];
        const __m128d a = _mm_setr_pd(pu[0], pv[0]), b = _mm_setr_pd(pu[1], pv[1]), k = _mm_setr_pd(pu[2], pv[2]);
        const __m128d size = _mm_setr_pd(st.smp.w[0], st.smp.h[0]);
        const __m128d uAbs = _mm_add_pd(_mm_add_pd(_mm_mul_pd(abs(a), vxAbs), _mm_mul_pd(abs(b), vyAbs)), abs(k));
        const __m128d ny = _mm_sub_pd(_mm_mul_pd(a, vi1), _mm_mul_pd(b, vi0));
        const __m128d nk = _mm_sub_pd(_mm_mul_pd(a, vi2), _mm_mul_pd(k, vi0));
        // b i0 - a i1 is the same two products the other way round: ny negated, to the bit.
        const __m128d mx = _mm_xor_pd(ny, sign);
        const __m128d mk = _mm_sub_pd(_mm_mul_pd(b, vi2), _mm_mul_pd(k, vi1));
        const __m128d nx = _mm_max_pd(abs(_mm_add_pd(_mm_mul_pd(ny, vy0), nk)), abs(_mm_add_pd(_mm_mul_pd(ny, vy1), nk)));
        const __m128d my = _mm_max_pd(abs(_mm_add_pd(_mm_mul_pd(mx, vx0), mk)), abs(_mm_add_pd(_mm_mul_pd(mx, vx1), mk)));
        // Each slope's numerator over I, with what its rounding may add.
        const __m128d uSpread = _mm_mul_pd(uAbs, vSpread);
        const __m128d dx = _mm_add_pd(_mm_mul_pd(nx, vToI), _mm_mul_pd(vEps, _mm_add_pd(abs(a), _mm_mul_pd(uSpread, vI0Abs))));
        const __m128d dy = _mm_add_pd(_mm_mul_pd(my, vToI), _mm_mul_pd(vEps, _mm_add_pd(abs(b), _mm_mul_pd(uSpread, vI1Abs))));
        const __m128d scale = _mm_mul_pd(_mm_mul_pd(size, vWMax), ones);
        const __m128d sx = _mm_mul_pd(dx, scale), sy = _mm_mul_pd(dy, scale);
        const __m128d px = _mm_mul_pd(sx, sx), py = _mm_mul_pd(sy, sy);  // by u and v
        const __m128d ax = _mm_add_sd(px, _mm_unpackhi_pd(px, px)), ay = _mm_add_sd(py, _mm_unpackhi_pd(py, py));
        const double bound = _mm_cvtsd_f64(_mm_max_sd(ax, ay)) * (1.0 + 4.0 * eps);
        // Rounded up into a float; NaN and what is out of range stay unknown.
        if (bound < 1e30) t.rhoBound[s] = (float)(bound * (1.0 + 1.0 / 1048576.0));
    }
}

// Sets up a screen-space triangle; false when it covers no sample or is culled.
bool setupTri(const Frame& f, const ScreenVert* sv, bool cullTest, Tri& t, int64_t* covered) {
    const Pipe& p = f.pipe;
    int64_t X[3], Y[3];
    snapVertices(sv, X, Y);
    // The box of pixel centres first: most triangles dropped here fall between the centres or
    // off the target. A shift by the sub-pixel bits is the floor of the division.
    const int64_t minX = std::min(std::min(X[0], X[1]), X[2]), maxX = std::max(std::max(X[0], X[1]), X[2]);
    const int64_t minY = std::min(std::min(Y[0], Y[1]), Y[2]), maxY = std::max(std::max(Y[0], Y[1]), Y[2]);
    t.minX = (int)std::max<int64_t>(-(-minX >> kSubBits), p.clipX0);
    t.maxX = (int)std::min<int64_t>(maxX >> kSubBits, p.clipX1 - 1);
    t.minY = (int)std::max<int64_t>(-(-minY >> kSubBits), p.clipY0);
    t.maxY = (int)std::min<int64_t>(maxY >> kSubBits, p.clipY1 - 1);
    if (t.minX > t.maxX || t.minY > t.maxY) return false;
    int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (Y[1] - Y[0]) * (X[2] - X[0]);
    if (area == 0) return false;
    if (cullTest) {
        if (f.cull == D3DCULL_CW && area > 0) return false;
        if (f.cull == D3DCULL_CCW && area < 0) return false;
    }
    int order[3] = {0, 1, 2};
    if (area < 0) std::swap(order[1], order[2]);
    for (int e = 0; e < 3; ++e) {
        int i = order[e], j = order[(e + 1) % 3];
        int64_t dx = X[j] - X[i], dy = Y[j] - Y[i];
        t.A[e] = -dy << kSubBits;
        t.B[e] = dx << kSubBits;
        t.C[e] = -dx * Y[i] + dy * X[i];
        bool topLeft = (dy == 0 && dx > 0) || dy < 0;
        if (!topLeft) t.C[e] -= 1;
    }

    // Planes from the snapped positions, in double for the set-up.
    const PlaneFit plane((double)X[0] / kSubScale, (double)Y[0] / kSubScale, (double)X[1] / kSubScale,
                         (double)Y[1] / kSubScale, (double)X[2] / kSubScale, (double)Y[2] / kSubScale);
    plane(sv[0].z, sv[1].z, sv[2].z, t.z);
    plane(sv[0].rhw, sv[1].rhw, sv[2].rhw, t.iw);
    // The planes of the values read, two at a time; value(v, i) is entry i of `need` at vertex v.
    const auto fit = [&](auto&& value) __attribute__((always_inline)) {
        int i = 0;
        for (; i + 1 < p.needCount; i += 2) {
            const int k = p.need[i], l = p.need[i + 1];
            auto over = [&](int v) {
                return _mm_mul_pd(_mm_cvtps_pd(_mm_unpacklo_ps(_mm_set_ss(value(v, i)), _mm_set_ss(value(v, i + 1)))),
                                  _mm_set1_pd((double)sv[v].rhw));
            };
            plane.pair(over(0), over(1), over(2), t.vary[k], t.vary[l]);
        }
        for (; i < p.needCount; ++i)
            plane((double)value(0, i) * sv[0].rhw, (double)value(1, i) * sv[1].rhw, (double)value(2, i) * sv[2].rhw,
                  t.vary[p.need[i]]);
    };
    if (f.directValues) {  // straight from the vertices
        const float* from[3] = {reinterpret_cast<const float*>(sv[0].v), reinterpret_cast<const float*>(sv[1].v),
                                reinterpret_cast<const float*>(sv[2].v)};
        fit([&](int v, int i) __attribute__((always_inline)) {
            const int at = f.valueAt[i];
            float x = 1.0f;
            if (at >= 0) std::memcpy(&x, from[v] + at, 4);
            return x;
        });
    } else {
        float va[3][kMaxVary];
        for (int v = 0; v < 3; ++v) vertexVaryings(f, *sv[v].v, va[v]);
        fit([&](int v, int i) __attribute__((always_inline)) { return va[v][p.need[i]]; });
    }
    rhoBounds(p, t);
    *covered += (int64_t)(t.maxX - t.minX + 1) * (t.maxY - t.minY + 1);
    return true;
}

// A clip-space position on the screen: x = X + (1 + x/w) * width * 0.5, y = Y + (1 - y/w) * height
// * 0.5, z = MinZ + z/w * (MaxZ - MinZ), each lane rounded step by step as those expressions are
// (negating y/w and then adding is the subtraction; adding -0 and scaling by 1 leave z/w as it is).
PIXEL_INLINE ScreenVert toScreen(const Frame& f, const D3D8Vertex& v) {
    ScreenVert s;
    s.v = &v;
    if (f.pretransformed) {
        float rhw = v.pos[3] > 0.0f && std::isfinite(v.pos[3]) ? v.pos[3] : 1.0f;
        s.x = v.pos[0];
        s.y = v.pos[1];
        s.z = v.pos[2];
        s.rhw = rhw;
        return s;
    }
    const __m128 pos = _mm_loadu_ps(v.pos);
    const __m128 rhw = _mm_div_ss(_mm_set_ss(1.0f), _mm_shuffle_ps(pos, pos, _MM_SHUFFLE(3, 3, 3, 3)));
    __m128 c = _mm_mul_ps(pos, _mm_shuffle_ps(rhw, rhw, 0));
    c = _mm_add_ps(_mm_xor_ps(c, _mm_setr_ps(0.0f, -0.0f, 0.0f, 0.0f)), _mm_setr_ps(1.0f, 1.0f, -0.0f, 0.0f));
    c = _mm_mul_ps(_mm_mul_ps(c, _mm_load_ps(f.screenScale)), _mm_setr_ps(0.5f, 0.5f, 1.0f, 0.0f));
    c = _mm_add_ps(c, _mm_load_ps(f.screenOffset));
    _mm_storeu_ps(&s.x, _mm_shuffle_ps(c, _mm_shuffle_ps(c, rhw, _MM_SHUFFLE(0, 0, 2, 2)), _MM_SHUFFLE(2, 0, 1, 0)));
    return s;
}

bool insideGuardBand(const Frame& f, const ScreenVert& s) {
    return s.x >= f.gbLeft && s.x <= f.gbRight && s.y >= f.gbTop && s.y <= f.gbBottom && std::isfinite(s.z);
}

void drawLine(Frame& f, const ScreenVert& a, const ScreenVert& b, bool lastPixel);

// Clips a triangle in clip space and queues what is left as triangles.
void addTriangle(Frame& f, Frame::Batch& out, const D3D8Vertex* v0, const D3D8Vertex* v1, const D3D8Vertex* v2) {
    const D3D8Vertex* in[3] = {v0, v1, v2};
    D3D8Vertex flatCopy[3];
    if (f.flat) {
        for (int i = 0; i < 3; ++i) {
            flatCopy[i] = *in[i];
            std::memcpy(flatCopy[i].diffuse, v0->diffuse, 16);
            std::memcpy(flatCopy[i].specular, v0->specular, 16);
            in[i] = &flatCopy[i];
        }
    }
    ScreenVert sv[16];
    // Vertices the clipper makes; the screen vertices point at them until the triangles are set up.
    D3D8Vertex store[kPlanes * 2];
    int n = 3;
    if (f.pretransformed) {
        for (int i = 0; i < 3; ++i) {
            sv[i] = toScreen(f, *in[i]);
            if (!insideGuardBand(f, sv[i])) return;  // outside what the card can draw
        }
    } else {
        const uint32_t outside = outsideNibbles(f, in[0]->pos, in[1]->pos, in[2]->pos);
        if ((outside + 0x1111111u) & 0x8888888u) return;  // all three outside one plane: a nibble of 7
        if (outside) {
            // Sutherland-Hodgman against each plane a vertex is outside of; every plane adds
            // at most one vertex.
            const D3D8Vertex* poly[16];
            const D3D8Vertex* next[16];
            int count = 3, stored = 0;
            for (int i = 0; i < 3; ++i) poly[i] = in[i];
            for (int k = 0; k < kPlanes; ++k) {
                if (!(outside >> 4 * k & 7)) continue;
                int m = 0;
                for (int i = 0; i < count; ++i) {
                    const D3D8Vertex* a = poly[i];
                    const D3D8Vertex* b = poly[(i + 1) % count];
                    float da[kPlanes], db[kPlanes];
                    planeDistances(f, a->pos, da);
                    planeDistances(f, b->pos, db);
                    bool ina = da[k] >= 0.0f, inb = db[k] >= 0.0f;
                    if (ina && m < 16) next[m++] = a;
                    if (ina != inb && m < 16 && stored < kPlanes * 2) {
                        float t = da[k] / (da[k] - db[k]);
                        lerpVertex(*a, *b, t, store[stored]);
                        next[m++] = &store[stored++];
                    }
                }
                std::memcpy(poly, next, sizeof(poly[0]) * (size_t)m);
                count = m;
                if (count < 3) return;
            }
            n = count;
            for (int i = 0; i < n; ++i) sv[i] = toScreen(f, *poly[i]);
        } else {
            for (int i = 0; i < 3; ++i) sv[i] = toScreen(f, *in[i]);
        }
        // Every vertex now lies inside the guard band's planes in clip space; the division can
        // still put one a rounding step beyond the band's edge on screen, so it is held on it.
        // Four lanes at once: x and y held as std::min(std::max(v, low), high) has it, z and 1/w
        // kept (no lane of max(low, v) or min(high, v) differs from v there, NaN or not).
        const __m128 low = _mm_setr_ps(f.gbLeft, f.gbTop, -HUGE_VALF, -HUGE_VALF);
        const __m128 high = _mm_setr_ps(f.gbRight, f.gbBottom, HUGE_VALF, HUGE_VALF);
        for (int i = 0; i < n; ++i) {
            const __m128 c = _mm_loadu_ps(&sv[i].x);
            // x - x is 0 unless x is infinite or NaN.
            if (_mm_movemask_ps(_mm_cmpneq_ps(_mm_sub_ps(c, c), _mm_setzero_ps())) & 7) return;
            _mm_storeu_ps(&sv[i].x, _mm_min_ps(high, _mm_max_ps(low, c)));
        }
    }
    // The polygon's winding decides culling for all of its fan triangles.
    double area2 = 0.0;
    for (int i = 0; i < n; ++i) {
        const ScreenVert& a = sv[i];
        const ScreenVert& b = sv[i + 1 < n ? i + 1 : 0];
        area2 += (double)a.x * b.y - (double)b.x * a.y;
    }
    if (f.cull == D3DCULL_CW && area2 > 0.0) return;
    if (f.cull == D3DCULL_CCW && area2 < 0.0) return;
    if (f.fill == D3DFILL_WIREFRAME || f.fill == D3DFILL_POINT) {
        for (int i = 0; i < n; ++i) {
            if (f.fill == D3DFILL_POINT)
                drawLine(f, sv[i], sv[i], true);
            else
                drawLine(f, sv[i], sv[(i + 1) % n], false);
        }
        return;
    }
    for (int i = 1; i + 1 < n; ++i) {
        ScreenVert tri[3] = {sv[0], sv[i], sv[i + 1]};
        out.tris.emplace_back();
        if (!setupTri(f, tri, false, out.tris.back(), &out.area)) out.tris.pop_back();
    }
}

// Lines and points are drawn straight away on the calling thread: a line's values follow
// its direction only.
void drawLine(Frame& f, const ScreenVert& a, const ScreenVert& b, bool lastPixel) {
    const Pipe& p = f.pipe;
    Tri t{};
    float va[kMaxVary], vb[kMaxVary];
    vertexVaryings(f, *a.v, va);
    vertexVaryings(f, *b.v, vb);
    double dx = (double)b.x - a.x, dy = (double)b.y - a.y, len2 = dx * dx + dy * dy;
    auto plane = [&](double v0, double v1, float* out) {
        double ga = len2 > 0.0 ? (v1 - v0) * dx / len2 : 0.0, gb = len2 > 0.0 ? (v1 - v0) * dy / len2 : 0.0;
        out[0] = (float)ga;
        out[1] = (float)gb;
        out[2] = (float)(v0 - ga * a.x - gb * a.y);
    };
    plane(a.z, b.z, t.z);
    plane(a.rhw, b.rhw, t.iw);
    for (int i = 0; i < p.needCount; ++i) {
        int k = p.need[i];
        plane((double)va[k] * a.rhw, (double)vb[k] * b.rhw, t.vary[k]);
    }
    int x0 = (int)std::floor(a.x + 0.5f), y0 = (int)std::floor(a.y + 0.5f);
    int x1 = (int)std::floor(b.x + 0.5f), y1 = (int)std::floor(b.y + 0.5f);
    int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    int last = lastPixel || steps == 0 ? steps : steps - 1;
    for (int i = 0; i <= last; ++i) {
        int x = steps ? x0 + (int)std::lround((double)(x1 - x0) * i / steps) : x0;
        int y = steps ? y0 + (int)std::lround((double)(y1 - y0) * i / steps) : y0;
        if (x < p.clipX0 || x >= p.clipX1 || y < p.clipY0 || y >= p.clipY1) continue;
        drawSpan(p, t, y, x, x);
    }
}

bool lineInside(const Frame& f, const D3D8Vertex& a, const D3D8Vertex& b, D3D8Vertex* ca, D3D8Vertex* cb) {
    *ca = a;
    *cb = b;
    if (f.pretransformed) return true;
    float da[kPlanes], db[kPlanes];
    for (int k = 0; k < kPlanes; ++k) {
        planeDistances(f, ca->pos, da);
        planeDistances(f, cb->pos, db);
        bool ina = da[k] >= 0.0f, inb = db[k] >= 0.0f;
        if (!ina && !inb) return false;
        if (ina && inb) continue;
        float t = da[k] / (da[k] - db[k]);
        D3D8Vertex m;
        lerpVertex(*ca, *cb, t, m);
        if (ina)
            *cb = m;
        else
            *ca = m;
    }
    return true;
}

const uint32_t* sampledLevel(IDirect3DSurface8* level, const PALETTEENTRY* palette, uint32_t paletteGeneration);

// Builds the pixel pipeline's state from the device state; false when nothing can be drawn.
bool buildPipe(const D3D8State& s, IDirect3DDevice8* dev, Frame& f) {
    Pipe& p = f.pipe;
    const DWORD* rs = s.renderStates;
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

    auto setupTexture = [&](int st, Stage& g) {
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
        f.texMatrix[st] = &s.texture[st];
        g.projected = (f.ttff[st] & 256) != 0;
        g.quadSampled = g.quadSampled && g.textured && !g.projected;
        g.quadTrilinear = g.quadTrilinear && g.textured && !g.projected;
        if (g.quadTrilinear) setMagnifyLimit(g.smp);
        g.quadClamped = g.textured && !g.projected && !g.needLod && g.smp.addrU == D3DTADDRESS_CLAMP &&
                        g.smp.addrV == D3DTADDRESS_CLAMP && g.smp.mag == D3DTEXF_LINEAR;
    };
    p.stageCount = 0;
    if (p.ps) {
        // The program reads coordinate sets 0-3 and samples their stages, whatever the stage
        // operations say.
        for (int st = 0; st < 4; ++st) {
            Stage& g = p.stages[st];
            setupTexture(st, g);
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
        return true;
    }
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
        setupTexture(st, g);
        p.stageCount = st + 1;
    }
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
    return true;
}

// The screen tiles over the clip rectangle: the first tile's column and row, and how many.
struct TileGrid {
    int tx0, ty0, cols, rows;
    explicit TileGrid(const Pipe& p)
        : tx0(p.clipX0 >> kTileShift),
          ty0(p.clipY0 >> kTileShift),
          cols(((p.clipX1 - 1) >> kTileShift) - tx0 + 1),
          rows(((p.clipY1 - 1) >> kTileShift) - ty0 + 1) {}
};

// Bins a batch's triangles into the screen tiles by their bounds.
void binBatch(const Pipe& p, Frame::Batch& b) {
    const TileGrid g(p);
    if ((int)b.bins.size() < g.cols * g.rows) b.bins.resize((size_t)g.cols * g.rows);
    for (int k = 0; k < g.cols * g.rows; ++k) b.bins[k].clear();
    for (const Tri& t : b.tris)
        for (int ty = (t.minY >> kTileShift) - g.ty0; ty <= (t.maxY >> kTileShift) - g.ty0; ++ty)
            for (int tx = (t.minX >> kTileShift) - g.tx0; tx <= (t.maxX >> kTileShift) - g.tx0; ++tx)
                b.bins[(size_t)ty * g.cols + tx].push_back(&t);
    b.binned = true;
}

// Draws a tile's list of triangles in order, each asked for two turns ahead of its own.
void drawTris(TriFn draw, const Pipe& p, const OwnVector<const Tri*>& list, int x0, int y0, int x1, int y1) {
    for (size_t j = 0; j < list.size(); ++j) {
        if (j + 2 < list.size()) prefetchTri(list[j + 2]);
        draw(p, *list[j], x0, y0, x1, y1);
    }
}

// Bins the draw's triangles into screen tiles (the batches not binned yet), then lets the threads
// take whole tiles: each tile draws its triangles in draw order, batch after batch, and every
// pixel lies in one tile, so the image is the same for any thread count.
void binAndDraw(Frame& f, int threads) {
    const Pipe& p = f.pipe;
    const TileGrid g(p);
    for (int b = 0; b < f.batchCount; ++b)
        if (!f.batches[b].binned) binBatch(p, f.batches[b]);
    f.busyTiles.clear();
    for (int k = 0; k < g.cols * g.rows; ++k)
        for (int b = 0; b < f.batchCount; ++b)
            if (!f.batches[b].bins[k].empty()) {
                f.busyTiles.push_back(k);
                break;
            }
    std::atomic<int> next{0};
    const Frame& cf = f;
    const TriFn draw = chooseTri(p);
    workers().Run(std::min(threads, (int)f.busyTiles.size()), [&cf, &next, &g, draw](int) {
        for (int i; (i = next.fetch_add(1)) < (int)cf.busyTiles.size();) {
            int k = cf.busyTiles[i];
            int x0 = (g.tx0 + k % g.cols) << kTileShift, y0 = (g.ty0 + k / g.cols) << kTileShift;
            for (int b = 0; b < cf.batchCount; ++b)
                drawTris(draw, cf.pipe, cf.batches[b].bins[k], x0, y0, x0 + (1 << kTileShift) - 1,
                         y0 + (1 << kTileShift) - 1);
        }
    });
}

// Scratch kept between draws so drawing allocates only when a draw is bigger than any before.
Frame& frame() {
    static Frame* f = new Frame;
    return *f;
}

// ---- queued draws ---------------------------------------------------------------------------
// Draws are set up on the calling thread and queued in a scene: each keeps its pixel state and
// its triangles, binned into the tiles of a grid fixed on the target's top-left corner. The
// worker threads draw a sent scene a tile at a time, each tile's draws in draw order, while the
// calling thread fills the other scene; it helps draw when it must wait. Anything that reads
// or writes a target waits for the queue (D3D8_FinishDraws), so the image is the one drawing at
// once would give, for any thread count.
constexpr int kGridCols = 32, kGridRows = 32;  // targets up to 2048 x 2048; bigger ones are drawn at once
constexpr size_t kSceneDraws = 512;            // a scene this full is sent, waiting for the other
constexpr size_t kSceneTris = 1 << 16;         // ... or with this many triangles
// Free threads take a scene once it holds this much work for each of them (pixels of triangle
// boxes, 16 whole tiles): waking them for less costs the calling thread more than they save it.
constexpr int64_t kSendWork = 16 << (2 * kTileShift);
// A draw of this many triangles or vertices waits for the threads to share its set-up.
constexpr UINT kShareAlways = 8192;

bool gDeferred = std::getenv("TZ2_RASTER_SYNC") == nullptr || std::atoi(std::getenv("TZ2_RASTER_SYNC")) == 0;

struct QueuedDraw {
    Pipe pipe;
    TriFn draw;
};

// Calls at(k, pixels) for each grid tile k that the triangle's box covers, with the pixels of
// the box on it, row by row.
template <typename F>
void forTilesOf(const Tri& t, F&& at) {
    for (int ty = t.minY >> kTileShift; ty <= t.maxY >> kTileShift; ++ty) {
        const int h = std::min(t.maxY, ((ty + 1) << kTileShift) - 1) - std::max(t.minY, ty << kTileShift) + 1;
        for (int tx = t.minX >> kTileShift; tx <= t.maxX >> kTileShift; ++tx) {
            const int w = std::min(t.maxX, ((tx + 1) << kTileShift) - 1) - std::max(t.minX, tx << kTileShift) + 1;
            at(ty * kGridCols + tx, (int64_t)w * h);
        }
    }
}

// Bins a batch set up for a queued draw into the grid's tiles, on the thread that set it up.
void binQueued(Frame::Batch& b) {
    constexpr size_t kTiles = (size_t)kGridCols * kGridRows;
    if (b.bins.size() < kTiles) b.bins.resize(kTiles);
    if (b.tileCost.size() < kTiles) b.tileCost.resize(kTiles);
    for (const int k : b.tiles) {
        b.bins[k].clear();
        b.tileCost[k] = 0;
    }
    b.tiles.clear();
    b.work = 0;
    for (const Tri& t : b.tris)
        forTilesOf(t, [&](int k, int64_t pixels) {
            OwnVector<const Tri*>& bin = b.bins[k];
            if (bin.empty()) b.tiles.push_back(k);
            bin.push_back(&t);
            b.tileCost[k] += pixels;
            b.work += pixels;
        });
    b.binned = true;
}

struct Scene {
    // A tile's entry for a batch's whole list of triangles on it (see binQueued), next to those
    // for a draw (odd numbers) and for one triangle (its address).
    static constexpr uintptr_t kListEntry = 2;
    OwnVector<QueuedDraw> draws;
    // The triangles, a batch for each run of a draw's set-up; a batch is left as it is once its
    // draw is queued, so the tiles may point at its triangles.
    std::deque<Frame::Batch, OwnAllocator<Frame::Batch>> batches;
    size_t batchesUsed = 0, tris = 0;
    // Per tile: a draw's number (2 d + 1) and then that draw's triangles on it (their addresses,
    // or lists of them), in draw order.
    OwnVector<OwnVector<uintptr_t>> bins = OwnVector<OwnVector<uintptr_t>>(kGridCols * kGridRows);
    std::vector<int> lastDraw = std::vector<int>(kGridCols * kGridRows, -1);
    std::vector<int64_t> cost = std::vector<int64_t>(kGridCols * kGridRows, 0);  // pixels of triangle boxes
    OwnVector<int> busy;  // the tiles with entries; once sent, the costliest first
    int64_t work = 0;       // pixels of triangle boxes over all tiles
    std::atomic<int> next{0}, left{0};
    // The threads' job: the tiles as they come.
    const Job job{this, [](const void* scene, int) { static_cast<Scene*>(const_cast<void*>(scene))->Work(); }};

    void Work() {
        for (int i; (i = next.fetch_add(1, std::memory_order_relaxed)) < (int)busy.size();) {
            DrawTile(busy[i]);
            left.fetch_sub(1, std::memory_order_release);
        }
    }

    bool Full() const { return draws.size() >= kSceneDraws || tris >= kSceneTris; }

    Frame::Batch* TakeBatch() {
        if (batchesUsed == batches.size()) batches.emplace_back();
        Frame::Batch* b = &batches[batchesUsed++];
        b->tris.clear();
        b->area = 0;
        b->binned = false;
        return b;
    }

    // Queues a draw whose triangles are in the last `count` batches taken.
    void Queue(const Pipe& p, TriFn draw, int count) {
        const int d = (int)draws.size();
        draws.push_back(QueuedDraw{p, draw});
        for (size_t b = batchesUsed - (size_t)count; b < batchesUsed; ++b) {
            Frame::Batch& batch = batches[b];
            tris += batch.tris.size();
            // A tile's entries for this draw follow the draw's number, put there once.
            auto binOf = [&](int k) -> OwnVector<uintptr_t>& {
                OwnVector<uintptr_t>& bin = bins[k];
                if (lastDraw[k] != d) {
                    if (bin.empty()) busy.push_back(k);
                    bin.push_back(2 * (uintptr_t)d + 1);
                    lastDraw[k] = d;
                }
                return bin;
            };
            if (batch.binned) {
                // Binned already: each tile takes the batch's list for it as one entry.
                for (const int k : batch.tiles) {
                    binOf(k).push_back(reinterpret_cast<uintptr_t>(&batch.bins[k]) | kListEntry);
                    cost[k] += batch.tileCost[k];
                }
                work += batch.work;
                continue;
            }
            for (const Tri& t : batch.tris)
                forTilesOf(t, [&](int k, int64_t pixels) {
                    binOf(k).push_back(reinterpret_cast<uintptr_t>(&t));
                    cost[k] += pixels;
                    work += pixels;
                });
        }
    }

    void DrawTile(int k) const {
        const int x0 = (k % kGridCols) << kTileShift, y0 = (k / kGridCols) << kTileShift;
        const int x1 = x0 + (1 << kTileShift) - 1, y1 = y0 + (1 << kTileShift) - 1;
        const QueuedDraw* d = nullptr;
        const OwnVector<uintptr_t>& bin = bins[k];
        for (size_t i = 0; i < bin.size(); ++i) {
            const uintptr_t e = bin[i];
            if (e & 1) {
                d = &draws[e >> 1];
            } else if (e & kListEntry) {
                drawTris(d->draw, d->pipe, *reinterpret_cast<const OwnVector<const Tri*>*>(e - kListEntry), x0, y0, x1, y1);
            } else {
                if (i + 1 < bin.size() && !(bin[i + 1] & 3)) prefetchTri(reinterpret_cast<const Tri*>(bin[i + 1]));
                d->draw(d->pipe, *reinterpret_cast<const Tri*>(e), x0, y0, x1, y1);
            }
        }
    }

    // Ready for the threads: the costliest tiles go first, so that none is left to finish alone.
    void Seal() {
        std::sort(busy.begin(), busy.end(), [this](int a, int b) { return cost[a] > cost[b] || (cost[a] == cost[b] && a < b); });
        next.store(0, std::memory_order_relaxed);
        left.store((int)busy.size(), std::memory_order_relaxed);
    }

    // Empty again, keeping its storage but for triangles beyond twice a full scene's.
    void Clear() {
        for (int k : busy) {
            bins[k].clear();
            lastDraw[k] = -1;
            cost[k] = 0;
        }
        busy.clear();
        draws.clear();
        work = 0;
        size_t kept = 0;
        for (size_t b = 0; b < batchesUsed; ++b) {
            std::vector<Tri, UninitAllocator<Tri>>& v = batches[b].tris;
            v.clear();
            kept += v.capacity();
            if (kept > 2 * kSceneTris) {
                kept -= v.capacity();
                std::vector<Tri, UninitAllocator<Tri>>().swap(v);
            }
        }
        batchesUsed = 0;
        tris = 0;
    }
};

class DrawQueue {
public:
    Scene& Filling() { return m_scenes[m_filling]; }

    // Whether the worker threads are free (a scene they have drawn is put away).
    bool Idle() {
        if (m_sent && m_sent->left.load(std::memory_order_acquire) == 0 && workers().TryFinish()) PutAway();
        return !m_sent;
    }

    // Whether the threads are free to share the set-up of a draw of `count` triangles or vertices:
    // from kShareAlways on, once they have drawn the sent scene (the calling thread helps), as
    // setting up so much alone would take longer.
    bool FreeToShare(UINT count) {
        if (count >= kShareAlways && m_sent && setUpParts(D3D8Test::RasterThreads()) > 1) Retire();
        return Idle();
    }

    // After a draw is queued: the filling scene goes to the threads when they are free and it
    // holds enough work for them, or when it is full (once they have drawn the other).
    void Queued() {
        Scene& f = Filling();
        if (!f.Full() && (f.work < kSendWork * D3D8Test::RasterThreads() || !Idle())) return;
        if (m_sent) Retire();
        Send();
    }

    // Sends the filling scene once the threads have drawn the one they have, without waiting
    // for it to be drawn.
    void SendFilling() {
        if (m_sent) Retire();
        Send();
    }

    // Draws everything queued, or the scenes up to `scene`; the calling thread helps.
    void Finish(uint64_t scene = ~0ull) {
        if (m_sent) Retire();
        if ((!Filling().draws.empty() || !m_decodes.empty()) && scene >= D3D8_FillingScene.load(std::memory_order_relaxed)) {
            Send();
            if (m_sent) Retire();  // a scene with nothing on its tiles is put away as it is sent
        }
    }

    // The decoded copy of a texture level for a draw about to be queued, without waiting for the
    // scenes that draw the level or read its copy: filled when the draw's scene is sent, by when
    // those are drawn. Null where the level must be decoded now: a palette may change before
    // then, or the copy's storage is not yet its size while queued draws read it (it must not
    // move under them).
    const uint32_t* DecodeLater(IDirect3DSurface8* s) {
        IDirect3DSurface8::Decoded& d = s->DecodedCopy();
        if (s->Format() == D3DFMT_P8) return nullptr;
        const uint64_t drawn = D3D8_DrawnScenes.load(std::memory_order_relaxed);
        const uint64_t filling = D3D8_FillingScene.load(std::memory_order_relaxed);
        const size_t size = (size_t)(s->Width() + 1) * (s->Height() + 1);
        if (d.argb.size() != size && s->ReadIn() > drawn) return nullptr;
        if (d.generation == s->Generation()) {
            if (d.pending) return d.argb.data();  // already due in the filling scene
            return nullptr;                       // up to date
        }
        if (!d.pending && s->WrittenIn() <= drawn && s->ReadIn() <= drawn) return nullptr;  // nothing to wait for
        // The copy is filled before any draw of the filling scene: its pixels' last writes, the
        // copy's last readers and any decode already due there must be in an earlier scene.
        if (d.pending || s->WrittenIn() == filling || s->ReadIn() == filling) {
            if (m_sent) Retire();
            Send();
        }
        d.argb.resize(size);  // filled as the scene is sent
        d.pending = true;
        d.generation = s->Generation();
        d.palette = nullptr;
        m_decodes.push_back(s);
        return d.argb.data();
    }

private:
    // The scenes are numbered as they fill: the sent one is drawn once this one's number less one is.
    // Every scene before the filling one is drawn when it is sent.
    void Send() {
        for (IDirect3DSurface8* s : m_decodes) D3D8_DecodePending(s);
        m_decodes.clear();
        Scene& f = Filling();
        m_filling ^= 1;
        m_sentNumber = D3D8_FillingScene.fetch_add(1, std::memory_order_relaxed);
        if (f.busy.empty()) {
            f.Clear();
            D3D8_DrawnScenes.store(m_sentNumber, std::memory_order_relaxed);
            return;
        }
        f.Seal();
        m_sent = &f;
        workers().Start(std::min(D3D8Test::RasterThreads(), (int)f.busy.size()), f.job);
    }

    void Retire() {
        workers().Finish();
        PutAway();
    }

    // Once the threads are done with the sent scene.
    void PutAway() {
        m_sent->Clear();
        m_sent = nullptr;
        D3D8_DrawnScenes.store(m_sentNumber, std::memory_order_relaxed);
    }

    Scene m_scenes[2];
    uint64_t m_sentNumber = 0;
    int m_filling = 0;
    Scene* m_sent = nullptr;  // the scene the threads draw
    OwnVector<IDirect3DSurface8*> m_decodes;  // copies the filling scene reads, filled as it is sent
};

DrawQueue* gQueue = nullptr;

DrawQueue& queue() {
    if (!gQueue) gQueue = new DrawQueue;  // never destroyed, as the threads
    return *gQueue;
}

// Whether the next draw is queued, or drawn at once.
bool deferring() { return gDeferred; }

// A texture level's texels for the draw being set up. A draw that is not queued after all is
// drawn once the queue is finished, which fills the copy first.
const uint32_t* sampledLevel(IDirect3DSurface8* level, const PALETTEENTRY* palette, uint32_t paletteGeneration) {
    if (deferring())
        if (const uint32_t* argb = queue().DecodeLater(level)) return argb;
    return D3D8_SurfaceArgb(level, palette, paletteGeneration);
}

}  // namespace

namespace D3D8Test {

void SetRasterThreads(int count) {
    D3D8_FinishDraws();
    gThreads = std::max(1, std::min(count, 16));
}

void SetRasterDeferred(bool on) {
    D3D8_FinishDraws();
    gDeferred = on;
}

bool RasterDeferred() { return gDeferred; }

void SetGeneralSpansOnly(bool on) { gGeneralSpansOnly = on; }

int SteppedLevelMismatches(int levels, float bias) {
    Sampler s{};
    s.levelCount = std::min(levels, 16);
    s.mip = D3DTEXF_POINT;
    s.lodBias = bias;
    setLevelSteps(s);
    if (!s.stepped) return -1;
    int bad = 0;
    auto check = [&](int64_t bits) {
        const __m128 rho = _mm_castsi128_ps(_mm_set1_epi32((int32_t)(uint32_t)bits));
        bad += _mm_cvtsi128_si32(steppedLevel(s, rho)) != _mm_cvtsi128_si32(quadLevel(s, lodFromRho(rho)));
    };
    for (int64_t bits = 0; bits <= 0xFFFFFFFFll; bits += 65521) check(bits);
    for (int k = 1; k < s.levelCount; ++k)
        for (int d = -2; d <= 2; ++d) check((int64_t)s.levelSteps[k - 1] + d);
    for (int64_t bits : {0x7F800000ll, 0x7FC00000ll, 0xFFC00000ll, 0x80000000ll, 1ll}) check(bits);
    return bad;
}

int Depth24Mismatches(const float* z, int count) {
    Pipe p{};
    p.depthMax = 0xFFFFFFu;
    int bad = 0;
    for (int i = 0; i < count; ++i) {
        const __m128 v = clampV(_mm_set1_ps(z[i]));
        bad += (uint32_t)_mm_cvtsi128_si32(depth24Quad(v)) != depthValue(p, z[i]);
    }
    return bad;
}

int MagnifyLimitMismatches(float bias) {
    Sampler s{};
    s.levelCount = 8;
    s.mip = D3DTEXF_LINEAR;
    s.lodBias = bias;
    setMagnifyLimit(s);
    if (!s.magnifies) return -1;
    int bad = 0;
    auto check = [&](int64_t bits) {
        const int32_t b = (int32_t)(uint32_t)bits;
        const __m128 lod = _mm_add_ps(lodFromRho(_mm_castsi128_ps(_mm_set1_epi32(b))), _mm_set1_ps(bias));
        const bool above = (_mm_movemask_ps(_mm_cmpgt_ps(lod, _mm_setzero_ps())) & 1) != 0;
        if (b <= s.magnifyBits)
            bad += above;  // read from the top level alone, but the chain would blend another level in
        else if ((b & 0x7FFFFFFF) <= 0x7F800000)
            bad += !above;  // a limit lower than it could be
    };
    for (int64_t bits = 0; bits <= 0xFFFFFFFFll; bits += 65521) check(bits);
    for (int d = -2; d <= 2; ++d) check((int64_t)(uint32_t)s.magnifyBits + d);
    for (int64_t bits : {0x7F800000ll, 0x7FC00000ll, 0xFFC00000ll, 0x80000000ll, 0xBF800000ll, 1ll}) check(bits);
    return bad;
}

int SlopeBoundMisses(int triangles, int* bounded) {
    uint32_t seed = 12345;
    auto rnd = [&](double lo, double hi) {
        seed = seed * 1664525u + 1013904223u;
        return lo + (hi - lo) * (double)(seed >> 8) / 16777216.0;
    };
    int misses = 0;
    *bounded = 0;
    for (int n = 0; n < triangles; ++n) {
        const int size = 1 << (int)rnd(0, 11);
        Pipe p{};
        p.stageCount = 1;
        Stage& st = p.stages[0];
        st.textured = st.usesTexture = st.needLod = st.quadSampled = true;
        st.smp.levelCount = 2;
        st.smp.w[0] = size;
        st.smp.h[0] = std::max(1, size >> (int)rnd(0, 3));
        p.needCount = 0;
        for (int k : {0, 1, 2, 3, (int)V_TEX, V_TEX + 1}) p.need[p.needCount++] = k;
        // Three vertices around the screen and beyond, near and far, some nearly level with the
        // eye; their planes as setupTri makes them.
        double x[3], y[3], rhw[3], u[3], v[3];
        const double spread = rnd(0, 1) < 0.5 ? 60.0 : 900.0, depth = rnd(0, 1) < 0.3 ? 1.0001 : 1000.0;
        const double cx = rnd(0, 640), cy = rnd(0, 480);
        for (int i = 0; i < 3; ++i) {
            x[i] = cx + rnd(-spread, spread);
            y[i] = cy + rnd(-spread, spread);
            rhw[i] = 0.01 * std::pow(depth, rnd(0, 1));
            u[i] = rnd(-40, 40);
            v[i] = rnd(-40, 40);
        }
        const PlaneFit plane(x[0], y[0], x[1], y[1], x[2], y[2]);
        if (std::fabs(plane.det) < 1.0) continue;
        Tri t{};
        plane(rhw[0], rhw[1], rhw[2], t.iw);
        plane(u[0] * rhw[0], u[1] * rhw[1], u[2] * rhw[2], t.vary[V_TEX]);
        plane(v[0] * rhw[0], v[1] * rhw[1], v[2] * rhw[2], t.vary[V_TEX + 1]);
        t.minX = std::max(0, (int)std::ceil(std::min({x[0], x[1], x[2]})));
        t.maxX = std::min(639, (int)std::floor(std::max({x[0], x[1], x[2]})));
        t.minY = std::max(0, (int)std::ceil(std::min({y[0], y[1], y[2]})));
        t.maxY = std::min(479, (int)std::floor(std::max({y[0], y[1], y[2]})));
        if (t.minX > t.maxX || t.minY > t.maxY) continue;
        rhoBounds(p, t);
        if (!(t.rhoBound[0] < HUGE_VALF)) continue;
        ++*bounded;
        // Every pixel of the box, as the quads work it out.
        QuadPlanes planes;
        quadPlanes(p, 1, t, planes);
        for (int py = t.minY; py <= t.maxY; ++py) {
            QuadRow row;
            quadRow(p, planes, _mm_set1_ps((float)py), row);
            for (int px = t.minX; px <= t.maxX; px += 4) {
                const __m128 fx = quadColumns(px), w = quadW(planes, row, fx);
                const __m128 rho = quadRho(planes, 0, quadValue(planes, row, V_TEX, fx, w),
                                           quadValue(planes, row, V_TEX + 1, fx, w), w);
                alignas(16) float r[4];
                _mm_store_ps(r, rho);
                for (int i = 0; i < 4 && px + i <= t.maxX; ++i) misses += !(r[i] <= t.rhoBound[0]);
            }
        }
    }
    return misses;
}

int RasterThreads() {
    if (gThreads == 0) {
        int n = (int)std::thread::hardware_concurrency();
        if (const char* e = std::getenv("TZ2_RASTER_THREADS")) {
            char* end = nullptr;
            long v = std::strtol(e, &end, 10);
            if (end != e && *end == 0 && v > 0) n = (int)v;
        }
        gThreads = std::max(1, std::min(n, 16));
    }
    return gThreads;
}

int FewestWorkerProcessors() { return gFewestWorkerProcessors.load(); }
int Processors() { return processors(); }

}  // namespace D3D8Test

namespace {

// The pixel state of a draw and the frame's set-up for it; false when the draw writes nothing.
bool beginDraw(IDirect3DDevice8* dev, const D3D8ShaderProgram* ps, bool pretransformed, Frame& f) {
    const D3D8State& s = dev->State();
    f.pretransformed = pretransformed;
    f.pipe = Pipe{};
    f.passDiffuse = ps && ps->passesDiffuse;
    if (f.passDiffuse) ps = nullptr;
    if (ps) {
        f.pipe.ps = ps;
        for (const D3D8ShaderOp& op : ps->ops) f.pipe.psKills = f.pipe.psKills || op.opcode == D3DSIO_TEXKILL;
        D3D8_PixelConstants(*ps, s.pixelConstants, f.pipe.psConst);
    }
    if (!buildPipe(s, dev, f)) return false;
    const D3DCAPS8& caps = D3D8Test::Profile().caps;
    f.gbLeft = caps.GuardBandLeft;
    f.gbTop = caps.GuardBandTop;
    f.gbRight = caps.GuardBandRight;
    f.gbBottom = caps.GuardBandBottom;
    setGuardBandPlanes(f);
    directValues(f);
    f.cull = s.renderStates[D3DRS_CULLMODE];
    f.fill = s.renderStates[D3DRS_FILLMODE];
    f.flat = s.renderStates[D3DRS_SHADEMODE] == D3DSHADE_FLAT;
    for (Frame::Batch& b : f.batches) {
        b.tris.clear();
        b.area = 0;
        b.binned = false;
    }
    f.batchCount = 1;
    return true;
}

// The draw-order number of vertex `i` of primitive `k`. Odd strip triangles swap two vertices to
// keep the strip's winding.
UINT primitiveVertex(D3DPRIMITIVETYPE type, UINT k, int i) {
    switch (type) {
        case D3DPT_POINTLIST: return k;
        case D3DPT_LINELIST: return 2 * k + i;
        case D3DPT_LINESTRIP: return k + i;
        case D3DPT_TRIANGLELIST: return 3 * k + i;
        case D3DPT_TRIANGLESTRIP: return i == 0 ? k : (k & 1) ? k + 3 - i : k + i;
        default: return i == 0 ? 0 : k + i;  // a fan
    }
}

// Asks for what set-up reads of a vertex first: its position, colours, fog and first two
// coordinate sets.
inline void prefetchVertex(const D3D8Vertex* v) {
    _mm_prefetch(reinterpret_cast<const char*>(v), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(&v->tex[1][3]), _MM_HINT_T0);
}

// Sets up `n` solid triangles in `runs` contiguous runs, kept in draw order, on `parts` threads
// that take the runs as they come: run r goes into batchOf(r), and done(r) follows it on the same
// thread.
template <typename VertexAt, typename BatchOf, typename Done>
void setUpRuns(Frame& f, D3DPRIMITIVETYPE type, UINT n, VertexAt& vertexAt, int parts, int runs, BatchOf&& batchOf,
               Done&& done) {
    std::atomic<int> nextRun{0};
    workers().Run(parts, [&](int) {
        for (int part; (part = nextRun.fetch_add(1, std::memory_order_relaxed)) < runs;) {
            Frame::Batch& out = batchOf(part);
            UINT from = (UINT)((uint64_t)n * part / runs), to = (UINT)((uint64_t)n * (part + 1) / runs);
            // Room for one triangle each (clipping may add some): growing by copies would move
            // every triangle set up so far, several times over in a big draw.
            out.tris.reserve(out.tris.size() + (to - from));
            // The vertices of the triangle after next are asked for ahead of their turn: an index
            // list's vertices lie anywhere in the draw's, mostly out of the cache.
            auto setUp = [&](auto&& vertexOf) __attribute__((always_inline)) {
                constexpr UINT kAhead = 2;
                const D3D8Vertex* ahead[kAhead + 1][3];
                auto take = [&](UINT k) __attribute__((always_inline)) {
                    const D3D8Vertex** v = ahead[k % (kAhead + 1)];
                    for (int i = 0; i < 3; ++i)
                        if ((v[i] = vertexAt(vertexOf(k, i)))) prefetchVertex(v[i]);
                };
                for (UINT k = from; k < to && k < from + kAhead; ++k) take(k);
                for (UINT k = from; k < to; ++k) {
                    if (k + kAhead < to) take(k + kAhead);
                    const D3D8Vertex* const* v = ahead[k % (kAhead + 1)];
                    if (v[0] && v[1] && v[2]) addTriangle(f, out, v[0], v[1], v[2]);
                }
            };
            if (type == D3DPT_TRIANGLELIST)  // the draws' usual kind, with its vertex numbers worked out in line
                setUp([](UINT k, int i) { return 3 * k + (UINT)i; });
            else
                setUp([type](UINT k, int i) { return primitiveVertex(type, k, i); });
            done(part);
        }
    });
}

// Sets up the stages' mip-level steps for a draw that covers at least kSteppedArea pixels.
void stepLevelsIfLarge(Pipe& p, int64_t area) {
    if (area < kSteppedArea) return;
    for (int st = 0; st < p.stageCount; ++st) {
        Stage& g = p.stages[st];
        if (g.quadSampled && g.needLod) setLevelSteps(g.smp);
    }
}

// Clips, sets up and queues `n` solid triangles (see drawPrimitives); false, with nothing
// done, for lines, points, wireframe and targets beyond the tile grid, which are drawn at once.
template <typename VertexAt>
bool queueTriangles(const D3D8State& s, Frame& f, D3DPRIMITIVETYPE type, UINT n, VertexAt&& vertexAt) {
    if (type == D3DPT_POINTLIST || type == D3DPT_LINELIST || type == D3DPT_LINESTRIP || f.fill == D3DFILL_WIREFRAME ||
        f.fill == D3DFILL_POINT || f.pipe.clipX1 > kGridCols << kTileShift || f.pipe.clipY1 > kGridRows << kTileShift)
        return false;
    DrawQueue& q = queue();
    // The threads share the set-up of a big draw only when they have no scene to draw (a very big
    // one waits for them): then in runs kept in draw order that they take as they come (a few per
    // thread, so that one that starts late does not hold up the others).
    const int parts = n >= 1024 && q.FreeToShare(n) ? setUpParts(D3D8Test::RasterThreads()) : 1;
    const int runs = parts > 1 ? std::min(16, 4 * parts) : 1;
    Scene& scene = q.Filling();
    Frame::Batch* batch[16];
    for (int r = 0; r < runs; ++r) batch[r] = scene.TakeBatch();
    setUpRuns(f, type, n, vertexAt, parts, runs, [&](int r) -> Frame::Batch& { return *batch[r]; }, [&](int r) {
        if (runs > 1) binQueued(*batch[r]);  // on the thread that set it up, while its triangles are at hand
    });
    int64_t area = 0;
    for (int r = 0; r < runs; ++r) area += batch[r]->area;
    stepLevelsIfLarge(f.pipe, area);
    if (area > 0) {
        scene.Queue(f.pipe, chooseTri(f.pipe), runs);
        s.renderTarget->DrawQueued();
        if (f.pipe.dsBits) s.depthStencil->DrawQueued();
        for (int st = 0; st < f.pipe.stageCount; ++st)
            if (f.pipe.stages[st].textured)
                for (UINT l = 0; IDirect3DSurface8* level = static_cast<IDirect3DTexture8*>(s.textures[st])->Level(l); ++l)
                    level->ReadQueued();
        q.Queued();
    } else {
        scene.batchesUsed -= (size_t)runs;
    }
    s.renderTarget->Touch();
    return true;
}

// Clips, sets up and draws `n` primitives whose vertices are worked out: vertexAt(k) is the
// k-th vertex in draw order, or null for one the draw may not use.
template <typename VertexAt>
void drawPrimitives(const D3D8State& s, Frame& f, D3DPRIMITIVETYPE type, UINT n, VertexAt&& vertexAt) {
    if (deferring()) {
        if (queueTriangles(s, f, type, n, vertexAt)) return;
        D3D8_FinishDraws();  // this one is drawn at once, after those queued
    }
    const int threads = D3D8Test::RasterThreads();
    bool lastPixel = s.renderStates[D3DRS_LASTPIXEL] != 0;
    switch (type) {
        case D3DPT_POINTLIST:
            for (UINT k = 0; k < n; ++k)
                if (const D3D8Vertex* v = vertexAt(primitiveVertex(type, k, 0))) {
                    D3D8Vertex a, b;
                    if (!lineInside(f, *v, *v, &a, &b)) continue;
                    ScreenVert sa = toScreen(f, a);
                    if (insideGuardBand(f, sa)) drawLine(f, sa, sa, true);
                }
            break;
        case D3DPT_LINELIST:
        case D3DPT_LINESTRIP:
            for (UINT k = 0; k < n; ++k) {
                const D3D8Vertex *v0 = vertexAt(primitiveVertex(type, k, 0)), *v1 = vertexAt(primitiveVertex(type, k, 1));
                if (!v0 || !v1) continue;
                D3D8Vertex a, b;
                if (!lineInside(f, *v0, *v1, &a, &b)) continue;
                ScreenVert sa = toScreen(f, a), sb = toScreen(f, b);
                if (insideGuardBand(f, sa) && insideGuardBand(f, sb)) drawLine(f, sa, sb, lastPixel);
            }
            break;
        default: {
            // Solid triangles are set up in contiguous runs, kept in draw order, that the threads
            // take as they come (a few per thread, so that one that starts late does not hold up
            // the others); wireframe draws lines as it goes and stays on this thread.
            const int parts = f.fill == D3DFILL_WIREFRAME || f.fill == D3DFILL_POINT || n < 1024 ? 1 : threads;
            const int runs = parts > 1 ? std::min(16, 4 * parts) : 1;
            f.batchCount = runs;
            setUpRuns(f, type, n, vertexAt, parts, runs, [&](int r) -> Frame::Batch& { return f.batches[r]; }, [&](int r) {
                if (parts > 1) binBatch(f.pipe, f.batches[r]);  // while the triangles are at hand
            });
            break;
        }
    }
    int64_t area = 0;
    for (int b = 0; b < f.batchCount; ++b) area += f.batches[b].area;
    stepLevelsIfLarge(f.pipe, area);
    if (area > 0 && area < kInlineArea) {
        const TriFn draw = chooseTri(f.pipe);
        for (int b = 0; b < f.batchCount; ++b)
            for (const Tri& t : f.batches[b].tris) draw(f.pipe, t, t.minX, t.minY, t.maxX, t.maxY);
    } else if (area > 0) {
        binAndDraw(f, threads);
    }
    s.renderTarget->Touch();
}

// The draw as the rasteriser gets it, for the draw recorder: its primitives as a list of
// vertex numbers, those with a vertex the draw may not use left out.
template <typename VertexAt>
void recordDraw(IDirect3DDevice8* dev, const Frame& f, D3DPRIMITIVETYPE type, UINT n, VertexAt&& vertexAt) {
    const int per = type == D3DPT_POINTLIST ? 1 : type == D3DPT_LINELIST || type == D3DPT_LINESTRIP ? 2 : 3;
    std::vector<uint32_t> list;
    list.reserve((size_t)n * per);
    for (UINT k = 0; k < n; ++k) {
        const D3D8Vertex* v[3];
        bool all = true;
        for (int i = 0; i < per; ++i) all = all && (v[i] = vertexAt(primitiveVertex(type, k, i))) != nullptr;
        if (all)
            for (int i = 0; i < per; ++i) list.push_back((uint32_t)(v[i] - f.verts.data()));
    }
    // The coordinate sets the pixels read, and whether beyond u and v.
    int sets = 0, coords = 2;
    for (int st = 0; st < f.pipe.stageCount; ++st) {
        const Stage& g = f.pipe.stages[st];
        const bool read = f.pipe.ps ? f.pipe.ps->coordsRead[st] != 0 : g.textured && g.usesTexture;
        if (!read) continue;
        sets = std::max(sets, f.coordSet[st] + 1);
        if (f.pipe.ps || (f.ttff[st] & 0x1FF)) coords = 4;
    }
    const D3DPRIMITIVETYPE listType = per == 1 ? D3DPT_POINTLIST : per == 2 ? D3DPT_LINELIST : D3DPT_TRIANGLELIST;
    D3D8DrawRecord::Draw(dev, f.pretransformed, listType, f.verts.data(), (uint32_t)f.verts.size(), list, sets, coords);
}

const D3D8ShaderProgram* pixelProgram(const IDirect3DDevice8* dev, bool* ok) {
    const D3D8State& s = dev->State();
    *ok = true;
    if (s.pixelShader == 0) return nullptr;
    const IDirect3DDevice8::Shader* sh = dev->PixelShader(s.pixelShader);
    *ok = sh && sh->program;
    return *ok ? sh->program.get() : nullptr;
}

}  // namespace

void IDirect3DDevice8::Draw(const D3D8Draw& d) {
    const D3D8State& s = m_state;
    bool ok;
    const D3D8ShaderProgram* ps = pixelProgram(this, &ok);
    if (!ok) return;
    D3D8VertexLayout layout;
    const D3D8ShaderProgram* vs = nullptr;
    const D3D8VsDecl* decl = nullptr;
    if (s.vertexShader & 1) {
        // A declaration without a program feeds the fixed-function pipeline.
        const Shader* sh = VertexShader(s.vertexShader);
        if (!sh || !sh->decl) return;
        if (sh->program) {
            vs = sh->program.get();
            decl = sh->decl.get();
            layout = decl->layout;
        } else {
            layout = D3D8_DeclarationLayout(sh->declaration);
        }
    } else {
        layout = D3D8_VertexLayout(s.vertexShader);
    }
    if (!layout.valid) return;
    // Stream 0 comes with the draw; the others from their buffers, checked to hold every
    // vertex the draw may use. A draw from user memory has stream 0 only.
    const uint8_t* streamData[16] = {};
    UINT streamStride[16] = {};
    const int64_t firstUsed = (int64_t)d.firstVertex + d.baseVertex + d.minIndex;
    for (int k = 0; k < 16; ++k) {
        if (!(layout.streams & (1u << k))) continue;
        if (k == 0) {
            if (d.stride < layout.streamSize[0]) return;
            streamData[0] = d.vertices + ((int64_t)d.minIndex + d.baseVertex) * (int64_t)d.stride;
            streamStride[0] = d.stride;
            continue;
        }
        const D3D8Stream& st = s.streams[k];
        if (!st.buffer || !s.streams[0].buffer || st.stride < layout.streamSize[k] || firstUsed < 0 ||
            (uint64_t)(firstUsed + d.numVertices) * st.stride > st.buffer->Length())
            return;
        streamData[k] = st.buffer->Data() + (size_t)firstUsed * st.stride;
        streamStride[k] = st.stride;
    }
    Frame& f = frame();
    if (!beginDraw(this, ps, layout.pretransformed, f)) return;
    // A texture target is drawn in the frame before a drawn one too: pictures rendered into
    // textures on every second frame only (the reflection faces, the mirror's view) are sampled
    // by the next frame, and a target drawn in no drawn frame would stay black.
    const uint32_t frameNumber = m_presents + 1;
    const bool drawn = D3D8_FrameDrawn(frameNumber) || (s.renderTarget->Container() && D3D8_FrameDrawn(frameNumber + 1));
    const bool recorded = D3D8DrawRecord::RecordsFrame(frameNumber);
    if (!drawn && !recorded) {
        // A frame nobody will see: the draw is checked, but its vertices and triangles, which
        // would write no pixel, are not worked out.
        s.renderTarget->Touch();
        return;
    }
    const int threads = D3D8Test::RasterThreads();

    // Every vertex the draw may use, [minIndex, minIndex + numVertices).
    UINT first = d.minIndex, count = d.numVertices;
    f.verts.resize(count);
    if (count) {
        // Vertices are independent: big draws share them out in slices that the threads take as
        // they come, so that a thread that starts late does not hold up the others.
        const int parts =
            count >= 2048 && (!deferring() || queue().FreeToShare(count)) ? (deferring() ? setUpParts(threads) : threads) : 1;
        const int slices = parts > 1 ? 4 * parts : 1;
        std::atomic<int> nextSlice{0};
        workers().Run(parts, [&](int) {
            for (int part; (part = nextSlice.fetch_add(1, std::memory_order_relaxed)) < slices;) {
                UINT from = (UINT)((uint64_t)count * part / slices), to = (UINT)((uint64_t)count * (part + 1) / slices);
                const uint8_t* data[16];
                for (int k = 0; k < 16; ++k)
                    data[k] = streamData[k] ? streamData[k] + (size_t)from * streamStride[k] : nullptr;
                if (vs)
                    D3D8_RunVertexShader(*vs, *decl, s.vertexConstants, data, streamStride, to - from,
                                         f.verts.data() + from);
                else
                    D3D8_ProcessVertices(s, layout, data, streamStride, to - from, f.verts.data() + from);
            }
        });
    }
    auto vertexAt = [&](UINT k) -> const D3D8Vertex* {
        uint32_t i;
        if (d.indexed) {
            if (d.indexSize == 4)
                std::memcpy(&i, d.indices + (size_t)k * 4, 4);
            else {
                uint16_t i16;
                std::memcpy(&i16, d.indices + (size_t)k * 2, 2);
                i = i16;
            }
        } else {
            i = k;
        }
        // Indices outside the range the caller promised are skipped, not read.
        if (i < first || i - first >= count) return nullptr;
        return &f.verts[i - first];
    };

    if (recorded) recordDraw(this, f, d.type, d.primitiveCount, vertexAt);
    if (drawn) drawPrimitives(s, f, d.type, d.primitiveCount, vertexAt);
    else s.renderTarget->Touch();
}

void IDirect3DDevice8::DrawProcessed(D3DPRIMITIVETYPE type, bool pretransformed, const D3D8Vertex* verts,
                                     UINT vertexCount, const uint32_t* indices, UINT indexCount) {
    bool ok;
    const D3D8ShaderProgram* ps = pixelProgram(this, &ok);
    Frame& f = frame();
    if (!ok || !beginDraw(this, ps, pretransformed, f)) return;
    const UINT per = type == D3DPT_POINTLIST ? 1 : type == D3DPT_LINELIST ? 2 : 3;
    drawPrimitives(m_state, f, type, indexCount / per, [&](UINT k) -> const D3D8Vertex* {
        return k < indexCount && indices[k] < vertexCount ? &verts[indices[k]] : nullptr;
    });
}

std::atomic<uint64_t> D3D8_DrawnScenes{0}, D3D8_FillingScene{1};

namespace {

// A queued clear's "triangle" on a tile: its box is the rectangle, A[0] the value, A[1] the bits
// kept, B[0] whether it is the depth surface's.
void clearTile(const Pipe& p, const Tri& t, int x0, int y0, int x1, int y1) {
    const int xa = std::max(t.minX, x0), xb = std::min(t.maxX, x1) + 1;
    const int ya = std::max(t.minY, y0), yb = std::min(t.maxY, y1) + 1;
    const uint32_t value = (uint32_t)t.A[0], keep = (uint32_t)t.A[1];
    uint8_t* bits = t.B[0] ? p.dsBits : p.rtBits;
    const size_t pitch = t.B[0] ? p.dsPitch : p.rtPitch;
    for (int y = ya; y < yb; ++y) {
        uint32_t* row = reinterpret_cast<uint32_t*>(bits + (size_t)y * pitch);
        if (keep == 0)
            std::fill(row + xa, row + xb, value);
        else
            for (int x = xa; x < xb; ++x) row[x] = (row[x] & keep) | (value & ~keep);
    }
}

// Folds a clear into the one queued just before it when each of its rectangles is one that clear
// fills on the same surface (a clear of colour and depth, then of the stencil): the pixels take
// the second's values over the first's in one pass. Whether it did.
bool foldClear(Scene& scene, IDirect3DSurface8* rt, const D3DRECT& colourRect, uint32_t colour, IDirect3DSurface8* ds,
               const D3DRECT& depthRect, uint32_t depth, uint32_t keep) {
    if (scene.draws.empty() || scene.draws.back().draw != clearTile || scene.batchesUsed == 0) return false;
    const Pipe& last = scene.draws.back().pipe;
    Frame::Batch& b = scene.batches[scene.batchesUsed - 1];
    auto on = [](const IDirect3DSurface8* s, const D3DRECT& r) { return s && r.x1 < r.x2 && r.y1 < r.y2; };
    auto match = [&](bool depthSurface, const D3DRECT& r) -> Tri* {
        for (Tri& t : b.tris)
            if ((t.B[0] != 0) == depthSurface && t.minX == r.x1 && t.maxX == r.x2 - 1 && t.minY == r.y1 &&
                t.maxY == r.y2 - 1)
                return &t;
        return nullptr;
    };
    Tri *c = nullptr, *d = nullptr;
    if (on(rt, colourRect) && (last.rtBits != rt->DrawBits() || !(c = match(false, colourRect)))) return false;
    if (on(ds, depthRect) && (last.dsBits != ds->DrawBits() || !(d = match(true, depthRect)))) return false;
    if (!c && !d) return false;
    if (c) c->A[0] = colour;  // colour keeps no bits
    if (d) {
        const uint32_t firstValue = (uint32_t)d->A[0], firstKeep = (uint32_t)d->A[1];
        d->A[0] = (firstValue & ~firstKeep & keep) | (depth & ~keep);
        d->A[1] = firstKeep & keep;
    }
    return true;
}

bool withinGrid(const IDirect3DSurface8* s) {
    return !s || (s->Width() <= (UINT)(kGridCols << kTileShift) && s->Height() <= (UINT)(kGridRows << kTileShift));
}

// A queued copy's "triangle" on a tile: its box is the rectangle; the rows come from the pipe's
// target and go to the rows the depth fields name.
void copyTile(const Pipe& p, const Tri& t, int x0, int y0, int x1, int y1) {
    const int xa = std::max(t.minX, x0), xb = std::min(t.maxX, x1) + 1;
    const int ya = std::max(t.minY, y0), yb = std::min(t.maxY, y1) + 1;
    for (int y = ya; y < yb; ++y)
        std::memcpy(p.dsBits + (size_t)y * p.dsPitch + (size_t)xa * 4, p.rtBits + (size_t)y * p.rtPitch + (size_t)xa * 4,
                    (size_t)(xb - xa) * 4);
    if (p.copyLeft && p.copyLeft->fetch_sub(1, std::memory_order_acq_rel) == 1) p.copyLeft->notify_all();
}

}  // namespace

bool D3D8_ClearsQueue(const IDirect3DSurface8* rt, const IDirect3DSurface8* ds) {
    return deferring() && withinGrid(rt) && withinGrid(ds);
}

void D3D8_QueueClear(IDirect3DSurface8* rt, const D3DRECT& colourRect, uint32_t colour, IDirect3DSurface8* ds,
                     const D3DRECT& depthRect, uint32_t depth, uint32_t keep) {
    DrawQueue& q = queue();
    Scene& scene = q.Filling();
    if (foldClear(scene, rt, colourRect, colour, ds, depthRect, depth, keep)) return;
    Frame::Batch* b = scene.TakeBatch();
    Pipe p{};
    auto add = [&](const D3DRECT& r, uint32_t value, uint32_t kept, bool depthSurface) {
        if (r.x1 >= r.x2 || r.y1 >= r.y2) return false;
        Tri& t = b->tris.emplace_back();
        t.minX = (int)r.x1;
        t.maxX = (int)r.x2 - 1;
        t.minY = (int)r.y1;
        t.maxY = (int)r.y2 - 1;
        t.A[0] = value;
        t.A[1] = kept;
        t.B[0] = depthSurface;
        return true;
    };
    bool colourQueued = false, depthQueued = false;
    if (rt && (colourQueued = add(colourRect, colour, 0, false))) {
        p.rtBits = rt->DrawBits();
        p.rtPitch = rt->Pitch();
    }
    if (ds && (depthQueued = add(depthRect, depth, keep, true))) {
        p.dsBits = ds->DrawBits();
        p.dsPitch = ds->Pitch();
    }
    if (b->tris.empty()) {
        --scene.batchesUsed;
        return;
    }
    // Filling pixels costs the threads far less than drawing them: a clear counts for a sixteenth
    // of its area towards sending the scene, so that it seldom goes alone.
    const int64_t work = scene.work;
    scene.Queue(p, clearTile, 1);
    scene.work = work + (scene.work - work) / 16;
    if (colourQueued) rt->DrawQueued();
    if (depthQueued) ds->DrawQueued();
    q.Queued();
}

bool D3D8_QueueCopy(IDirect3DSurface8* from, uint32_t* to, UINT width, UINT height, uint64_t* scene,
                    std::atomic<int>* left) {
    if (!deferring() || !withinGrid(from) || D3D8Fmt_Bits(from->Format()) != 32 || width > from->Width() ||
        height > from->Height() || width == 0 || height == 0)
        return false;
    DrawQueue& q = queue();
    Scene& filling = q.Filling();
    Frame::Batch* b = filling.TakeBatch();
    Tri& t = b->tris.emplace_back();
    t.minX = 0;
    t.maxX = (int)width - 1;
    t.minY = 0;
    t.maxY = (int)height - 1;
    Pipe p{};
    p.rtBits = from->DrawBits();
    p.rtPitch = from->Pitch();
    p.dsBits = reinterpret_cast<uint8_t*>(to);
    p.dsPitch = width * 4;
    if (left) left->store((int)((((height - 1) >> kTileShift) + 1) * (((width - 1) >> kTileShift) + 1)));
    p.copyLeft = left;
    // Counted as a clear is (see D3D8_QueueClear).
    const int64_t work = filling.work;
    filling.Queue(p, copyTile, 1);
    filling.work = work + (filling.work - work) / 16;
    // Whoever would change the pixels waits for the copy.
    from->DrawQueued();
    *scene = D3D8_FillingScene.load(std::memory_order_relaxed);
    q.Queued();
    // Another thread waits for it without driving the queue: the threads draw it now.
    if (left && *scene == D3D8_FillingScene.load(std::memory_order_relaxed)) q.SendFilling();
    return true;
}

void D3D8_FinishDraws() {
    if (gQueue) gQueue->Finish();
}

void D3D8_FinishScenes(uint64_t scene) {
    if (gQueue) gQueue->Finish(scene);
}
