// Drawing: primitive assembly, clipping, triangle set-up and the pixel pipeline (texture
// stages, specular, fog, alpha test, stencil and depth, blending, colour write mask).
//
// Pixel centres sit on integer coordinates and edges follow the top-left rule, so a quad from
// (-0.5, -0.5) to (w - 0.5, h - 0.5) covers every pixel once. Triangles are cut into bands of
// rows that worker threads share: every pixel belongs to one band, and each band sees the
// triangles in draw order, so the image does not depend on the thread count.
#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>

#include "port/d3d8/format.h"
#include "port/d3d8/profile.h"
#include "port/d3d8/raster.h"
#include "port/d3d8/shader.h"

// The per-pixel helpers must fold into the span loop.
#define PIXEL_INLINE inline __attribute__((always_inline))

namespace {

constexpr int kSubBits = 8;  // sub-pixel precision of the edge functions
constexpr float kSubScale = 256.0f;
constexpr int kBandRows = 16;
constexpr int kInlineArea = 16384;  // below this many covered pixels a draw stays on one thread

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

PIXEL_INLINE void fetch(const Sampler& s, int level, DWORD filter, float u, float v, float* out) {
    const int w = s.w[level], h = s.h[level];
    const uint32_t* texels = s.levels[level];
    float fu = limitCoord(u * (float)w), fv = limitCoord(v * (float)h);
    if (filter != D3DTEXF_LINEAR && filter != D3DTEXF_ANISOTROPIC) {
        bool outside = false;
        int x = address(floorInt(fu), w, s.addrU, &outside), y = address(floorInt(fv), h, s.addrV, &outside);
        unpack(outside ? s.border : texels[(size_t)y * w + x], out);
        return;
    }
    fu -= 0.5f;
    fv -= 0.5f;
    int x0 = floorInt(fu), y0 = floorInt(fv);
    // Weights in 1/256ths, blended in integers channel by channel.
    uint32_t ax = (uint32_t)((fu - (float)x0) * 256.0f), ay = (uint32_t)((fv - (float)y0) * 256.0f);
    if (ax > 256) ax = 256;
    if (ay > 256) ay = 256;
    bool ox0 = false, ox1 = false, oy0 = false, oy1 = false;
    int xa = address(x0, w, s.addrU, &ox0), xb = address(x0 + 1, w, s.addrU, &ox1);
    int ya = address(y0, h, s.addrV, &oy0), yb = address(y0 + 1, h, s.addrV, &oy1);
    const uint32_t* rowA = texels + (size_t)ya * w;
    const uint32_t* rowB = texels + (size_t)yb * w;
    uint32_t c00 = ox0 || oy0 ? s.border : rowA[xa], c10 = ox1 || oy0 ? s.border : rowA[xb];
    uint32_t c01 = ox0 || oy1 ? s.border : rowB[xa], c11 = ox1 || oy1 ? s.border : rowB[xb];
    uint32_t w00 = (256 - ax) * (256 - ay), w10 = ax * (256 - ay), w01 = (256 - ax) * ay, w11 = ax * ay;
    static const float k = 1.0f / (255.0f * 65536.0f);
    const int shifts[4] = {16, 8, 0, 24};
    for (int i = 0; i < 4; ++i) {
        int sh = shifts[i];
        uint32_t sum = ((c00 >> sh) & 0xFF) * w00 + ((c10 >> sh) & 0xFF) * w10 + ((c01 >> sh) & 0xFF) * w01 +
                       ((c11 >> sh) & 0xFF) * w11;
        out[i] = (float)sum * k;
    }
}

PIXEL_INLINE void sample(const Sampler& s, float u, float v, float lod, float* out) {
    lod += s.lodBias;
    if (lod <= 0.0f || s.mip == D3DTEXF_NONE || s.levelCount == 1) {
        fetch(s, 0, lod <= 0.0f ? s.mag : s.min, u, v, out);
        return;
    }
    float top = (float)(s.levelCount - 1);
    if (lod > top) lod = top;
    if (s.mip == D3DTEXF_POINT) {
        fetch(s, (int)(lod + 0.5f), s.min, u, v, out);
        return;
    }
    int l0 = (int)lod;
    float t = lod - (float)l0;
    fetch(s, l0, s.min, u, v, out);
    if (t > 0.0f && l0 + 1 < s.levelCount) {
        float o2[4];
        fetch(s, l0 + 1, s.min, u, v, o2);
        for (int k = 0; k < 4; ++k) out[k] += (o2[k] - out[k]) * t;
    }
}

// ---- the pixel pipeline's state for one draw ---------------------------------------------------
struct Stage {
    DWORD cop, aop, carg[3], aarg[3], result;
    bool textured = false, usesTexture = false, needLod = false, projected = false;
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
    // A pixel shader replaces the texture stages and the specular sum.
    const D3D8ShaderProgram* ps = nullptr;
    bool psKills = false;
    float psConst[8][4];
    float bump[4][6];
};

// A triangle ready to rasterise: edge functions in sub-pixel units (inside when all >= 0)
// and planes value = a x + b y + c for depth, 1/w and every value over w.
struct Tri {
    int64_t A[3], B[3], C[3];
    int minX, maxX, minY, maxY;
    float z[3], iw[3];
    float vary[kMaxVary][3];
};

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

PIXEL_INLINE void blendFactor(DWORD f, const float* src, const float* dst, float* out) {
    switch (f) {
        case D3DBLEND_ZERO: out[0] = out[1] = out[2] = out[3] = 0.0f; return;
        case D3DBLEND_SRCCOLOR: std::memcpy(out, src, 16); return;
        case D3DBLEND_INVSRCCOLOR:
            for (int k = 0; k < 4; ++k) out[k] = 1.0f - src[k];
            return;
        case D3DBLEND_SRCALPHA: out[0] = out[1] = out[2] = out[3] = src[3]; return;
        case D3DBLEND_INVSRCALPHA: out[0] = out[1] = out[2] = out[3] = 1.0f - src[3]; return;
        case D3DBLEND_DESTALPHA: out[0] = out[1] = out[2] = out[3] = dst[3]; return;
        case D3DBLEND_INVDESTALPHA: out[0] = out[1] = out[2] = out[3] = 1.0f - dst[3]; return;
        case D3DBLEND_DESTCOLOR: std::memcpy(out, dst, 16); return;
        case D3DBLEND_INVDESTCOLOR:
            for (int k = 0; k < 4; ++k) out[k] = 1.0f - dst[k];
            return;
        case D3DBLEND_SRCALPHASAT: {
            float f2 = std::min(src[3], 1.0f - dst[3]);
            out[0] = out[1] = out[2] = f2;
            out[3] = 1.0f;
            return;
        }
        default: out[0] = out[1] = out[2] = out[3] = 1.0f; return;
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
PIXEL_INLINE bool depthStencil(const Pipe& p, uint8_t* dsp, uint32_t newDepth, uint32_t* stored) {
    uint32_t v = p.dsBytes == 4 ? *reinterpret_cast<uint32_t*>(dsp) : (uint32_t)*reinterpret_cast<uint16_t*>(dsp);
    *stored = v;
    uint32_t oldDepth = v >> p.depthShift;
    bool zPass = !p.zTest || compare(p.zFunc, newDepth, oldDepth);
    if (!p.stencil) return zPass;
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

PIXEL_INLINE void writeDepth(const Pipe& p, uint8_t* dsp, uint32_t stored, uint32_t newDepth) {
    uint32_t v;
    if (p.dsBytes == 4 && p.depthShift == 0)
        v = newDepth;
    else
        v = (newDepth << p.depthShift) | (stored & ((1u << p.depthShift) - 1));
    if (p.dsBytes == 4)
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

// Shades and writes the pixels [xl, xr] of row y.
void drawSpan(const Pipe& p, const Tri& t, int y, int xl, int xr) {
    const float fy = (float)y;
    float zRow = t.z[1] * fy + t.z[2], iwRow = t.iw[1] * fy + t.iw[2];
    float vRow[kMaxVary];
    for (int i = 0; i < p.needCount; ++i) {
        int k = p.need[i];
        vRow[k] = t.vary[k][1] * fy + t.vary[k][2];
    }
    uint8_t* rtRow = p.rtBits + (size_t)y * p.rtPitch;
    uint8_t* dsRow = p.dsBits ? p.dsBits + (size_t)y * p.dsPitch : nullptr;
    bool late = p.alphaTest || p.psKills;  // depth and stencil wait until the pixel is sure
    for (int x = xl; x <= xr; ++x) {
        const float fx = (float)x;
        float z = t.z[0] * fx + zRow;
        uint8_t* dsp = dsRow ? dsRow + (size_t)x * p.dsBytes : nullptr;
        uint32_t newDepth = 0, stored = 0;
        bool dsOn = dsp && (p.zTest || p.zWrite || p.stencil);
        if (dsOn) newDepth = depthValue(p, z);
        if (dsOn && !late && !depthStencil(p, dsp, newDepth, &stored)) continue;

        float iw = t.iw[0] * fx + iwRow;
        float w = iw != 0.0f ? 1.0f / iw : 0.0f;
        float v[kMaxVary];
        v[V_SPECULAR] = v[V_SPECULAR + 1] = v[V_SPECULAR + 2] = v[V_SPECULAR + 3] = 0.0f;
        v[V_FOG] = 1.0f;
        for (int i = 0; i < p.needCount; ++i) {
            int k = p.need[i];
            v[k] = (t.vary[k][0] * fx + vRow[k]) * w;
        }

        float diffuse[4] = {clamp01(v[0]), clamp01(v[1]), clamp01(v[2]), clamp01(v[3])};
        float specular[4] = {clamp01(v[4]), clamp01(v[5]), clamp01(v[6]), clamp01(v[7])};
        float col[4];
        if (p.ps) {
            if (!shadePixel(p, t, v, w, diffuse, specular, col)) continue;
        } else {
            float cur[4] = {diffuse[0], diffuse[1], diffuse[2], diffuse[3]};
            float temp[4] = {0, 0, 0, 0};
            for (int s = 0; s < p.stageCount; ++s) {
                const Stage& st = p.stages[s];
                float tex[4] = {1, 1, 1, 1};
                if (st.textured && st.usesTexture) {
                    const float* tc = v + V_TEX + 3 * s;
                    float u = tc[0], vv = tc[1];
                    if (st.projected && tc[2] != 0.0f) {
                        u /= tc[2];
                        vv /= tc[2];
                    }
                    float lod = 0.0f;
                    if (st.needLod) {
                        // Screen-space derivatives of u and v from the planes of u/w, v/w and 1/w.
                        const float* pu = t.vary[V_TEX + 3 * s];
                        const float* pv = t.vary[V_TEX + 3 * s + 1];
                        float dudx = (pu[0] - u * t.iw[0]) * w * (float)st.smp.w[0];
                        float dudy = (pu[1] - u * t.iw[1]) * w * (float)st.smp.w[0];
                        float dvdx = (pv[0] - vv * t.iw[0]) * w * (float)st.smp.h[0];
                        float dvdy = (pv[1] - vv * t.iw[1]) * w * (float)st.smp.h[0];
                        float rho = std::max(dudx * dudx + dvdx * dvdx, dudy * dudy + dvdy * dvdy);
                        lod = rho > 0.0f ? 0.5f * fastLog2(rho) : -100.0f;
                    }
                    sample(st.smp, u, vv, lod, tex);
                }
                float c1[4], c2[4], c0[4], out[4];
                float* dst = st.result == D3DTA_TEMP ? temp : cur;
                stageArg(st.carg[1], diffuse, specular, cur, tex, temp, p.tfactor, c1);
                stageArg(st.carg[2], diffuse, specular, cur, tex, temp, p.tfactor, c2);
                if (st.cop == D3DTOP_MULTIPLYADD || st.cop == D3DTOP_LERP)
                    stageArg(st.carg[0], diffuse, specular, cur, tex, temp, p.tfactor, c0);
                stageOp(st.cop, c0, c1, c2, diffuse[3], tex[3], p.tfactor[3], cur[3], 0, 3, out);
                if (st.aop == D3DTOP_DISABLE) {
                    out[3] = cur[3];
                } else if (st.cop == D3DTOP_DOTPRODUCT3) {
                    out[3] = out[0];  // the dot product fills all four channels
                } else {
                    float a1[4], a2[4], a0[4];
                    stageArg(st.aarg[1], diffuse, specular, cur, tex, temp, p.tfactor, a1);
                    stageArg(st.aarg[2], diffuse, specular, cur, tex, temp, p.tfactor, a2);
                    if (st.aop == D3DTOP_MULTIPLYADD || st.aop == D3DTOP_LERP)
                        stageArg(st.aarg[0], diffuse, specular, cur, tex, temp, p.tfactor, a0);
                    stageOp(st.aop, a0, a1, a2, diffuse[3], tex[3], p.tfactor[3], cur[3], 3, 4, out);
                }
                std::memcpy(dst, out, 16);
            }
            std::memcpy(col, cur, 16);
            if (p.specular)
                for (int k = 0; k < 3; ++k) col[k] = clamp01(col[k] + specular[k]);
        }
        if (p.fog) {
            float f = p.fog == 1 ? clamp01(v[V_FOG])
                                 : D3D8_FogFactor(p.tableMode, p.fogStart, p.fogEnd, p.fogDensity, p.fogUseW ? w : z);
            for (int k = 0; k < 3; ++k) col[k] = f * col[k] + (1.0f - f) * p.fogColour[k];
        }
        if (p.alphaTest && !compare(p.aFunc, (uint32_t)toByte(col[3]), p.aRef)) continue;
        if (dsOn && late && !depthStencil(p, dsp, newDepth, &stored)) continue;
        if (dsOn && p.zWrite) writeDepth(p, dsp, stored, newDepth);

        uint8_t* px = rtRow + (size_t)x * p.rtBytes;
        uint32_t old = p.rt32 ? *reinterpret_cast<uint32_t*>(px) : D3D8Fmt_ToArgb(p.rtFmt, D3D8Fmt_Read(p.rtFmt, px));
        if (p.blend) {
            float d[4];
            unpack(old, d);
            if (!p.rtAlpha) d[3] = 1.0f;
            float fs[4], fd[4];
            DWORD sb = p.srcBlend, db = p.dstBlend;
            if (sb == D3DBLEND_BOTHSRCALPHA) {
                sb = D3DBLEND_SRCALPHA;
                db = D3DBLEND_INVSRCALPHA;
            } else if (sb == D3DBLEND_BOTHINVSRCALPHA) {
                sb = D3DBLEND_INVSRCALPHA;
                db = D3DBLEND_SRCALPHA;
            }
            blendFactor(sb, col, d, fs);
            blendFactor(db, col, d, fd);
            for (int k = 0; k < 4; ++k) {
                float s = col[k] * fs[k], dd = d[k] * fd[k];
                switch (p.blendOp) {
                    case D3DBLENDOP_SUBTRACT: col[k] = s - dd; break;
                    case D3DBLENDOP_REVSUBTRACT: col[k] = dd - s; break;
                    case D3DBLENDOP_MIN: col[k] = std::min(col[k], d[k]); break;
                    case D3DBLENDOP_MAX: col[k] = std::max(col[k], d[k]); break;
                    default: col[k] = s + dd; break;
                }
            }
        }
        uint32_t out = ((uint32_t)toByte(col[3]) << 24) | ((uint32_t)toByte(col[0]) << 16) |
                       ((uint32_t)toByte(col[1]) << 8) | (uint32_t)toByte(col[2]);
        if (p.writeMask != 0xF) {
            uint32_t keep = 0;
            if (!(p.writeMask & D3DCOLORWRITEENABLE_RED)) keep |= 0x00FF0000u;
            if (!(p.writeMask & D3DCOLORWRITEENABLE_GREEN)) keep |= 0x0000FF00u;
            if (!(p.writeMask & D3DCOLORWRITEENABLE_BLUE)) keep |= 0x000000FFu;
            if (!(p.writeMask & D3DCOLORWRITEENABLE_ALPHA)) keep |= 0xFF000000u;
            out = (out & ~keep) | (old & keep);
        }
        if (p.rt32)
            *reinterpret_cast<uint32_t*>(px) = out;
        else
            D3D8Fmt_Write(p.rtFmt, px, D3D8Fmt_FromArgb(p.rtFmt, out));
    }
}

inline int64_t floorDiv(int64_t a, int64_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }
inline int64_t ceilDiv(int64_t a, int64_t b) { return -floorDiv(-a, b); }

// Rows of the triangle that belong to thread `part` of `parts`.
void rasterTri(const Pipe& p, const Tri& t, int part, int parts) {
    for (int y = t.minY; y <= t.maxY; ++y) {
        if (parts > 1 && (y / kBandRows) % parts != part) {
            y = (y / kBandRows + 1) * kBandRows - 1;  // jump to the next band
            continue;
        }
        int64_t lo = t.minX, hi = t.maxX;
        for (int e = 0; e < 3; ++e) {
            int64_t cy = t.B[e] * y + t.C[e];
            if (t.A[e] > 0)
                lo = std::max(lo, ceilDiv(-cy, t.A[e]));
            else if (t.A[e] < 0)
                hi = std::min(hi, floorDiv(cy, -t.A[e]));
            else if (cy < 0)
                hi = lo - 1;
        }
        if (lo <= hi) drawSpan(p, t, y, (int)lo, (int)hi);
    }
}

// ---- worker threads -------------------------------------------------------------------------
class Workers {
public:
    // Runs fn(0) .. fn(n - 1) at once, fn(0) on the calling thread.
    void Run(int n, const std::function<void(int)>& fn) {
        if (n <= 1) {
            fn(0);
            return;
        }
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            while ((int)m_threads.size() < n - 1) {
                int index = (int)m_threads.size() + 1;
                m_threads.emplace_back([this, index] { Loop(index); });
            }
            m_job = &fn;
            m_parts = n;
            m_pending = n - 1;
            ++m_generation;
        }
        m_wake.notify_all();
        fn(0);
        std::unique_lock<std::mutex> lock(m_mutex);
        m_done.wait(lock, [this] { return m_pending == 0; });
        m_job = nullptr;
    }

private:
    void Loop(int index) {
        uint64_t seen = 0;
        std::unique_lock<std::mutex> lock(m_mutex);
        for (;;) {
            m_wake.wait(lock, [&] { return m_generation != seen; });
            seen = m_generation;
            if (index >= m_parts) continue;
            const std::function<void(int)>* job = m_job;
            lock.unlock();
            (*job)(index);
            lock.lock();
            if (--m_pending == 0) m_done.notify_one();
        }
    }

    std::mutex m_mutex;
    std::condition_variable m_wake, m_done;
    std::vector<std::thread> m_threads;
    const std::function<void(int)>* m_job = nullptr;
    int m_parts = 0, m_pending = 0;
    uint64_t m_generation = 0;
};

Workers& workers() {
    // Never destroyed: the threads wait for work until the process ends.
    static Workers* w = new Workers;
    return *w;
}

int gThreads = 0;

// ---- primitive assembly and clipping --------------------------------------------------------
struct Frame {
    Pipe pipe;
    bool pretransformed;
    D3DVIEWPORT8 vp;
    float gbLeft, gbTop, gbRight, gbBottom;
    DWORD cull, fill;
    bool flat;
    // Set-up triangles in draw order, one batch per thread that set them up.
    struct Batch {
        std::vector<Tri> tris;
        int64_t area = 0;
    } batches[16];
    int batchCount = 0;
    std::vector<D3D8Vertex> verts;
    // Per stage: the coordinate set and whether the stage transform applies.
    int coordSet[8];
    DWORD ttff[8];
    const D3DMATRIX* texMatrix[8];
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
    float hw = (float)f.vp.Width * 0.5f, hh = (float)f.vp.Height * 0.5f;
    d[0] = z;
    d[1] = w - z;
    d[2] = w - 1e-6f;
    // Screen x = X + (1 + x/w) hw must stay inside the guard band, likewise y.
    float kl = (f.gbLeft - (float)f.vp.X) / hw - 1.0f, kr = (f.gbRight - (float)f.vp.X) / hw - 1.0f;
    float kt = 1.0f - (f.gbTop - (float)f.vp.Y) / hh, kb = 1.0f - (f.gbBottom - (float)f.vp.Y) / hh;
    d[3] = x - kl * w;
    d[4] = kr * w - x;
    d[5] = kt * w - y;
    d[6] = y - kb * w;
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

// Sets up a screen-space triangle; false when it covers no sample or is culled.
bool setupTri(const Frame& f, const ScreenVert* sv, bool cullTest, Tri& t, int64_t* covered) {
    const Pipe& p = f.pipe;
    int64_t X[3], Y[3];
    for (int i = 0; i < 3; ++i) {
        X[i] = (int64_t)std::llround((double)sv[i].x * kSubScale);
        Y[i] = (int64_t)std::llround((double)sv[i].y * kSubScale);
    }
    int64_t area = (X[1] - X[0]) * (Y[2] - Y[0]) - (Y[1] - Y[0]) * (X[2] - X[0]);
    if (area == 0) return false;
    if (cullTest) {
        if (f.cull == D3DCULL_CW && area > 0) return false;
        if (f.cull == D3DCULL_CCW && area < 0) return false;
    }
    int order[3] = {0, 1, 2};
    if (area < 0) std::swap(order[1], order[2]);
    int64_t minX = INT64_MAX, maxX = INT64_MIN, minY = INT64_MAX, maxY = INT64_MIN;
    for (int e = 0; e < 3; ++e) {
        int i = order[e], j = order[(e + 1) % 3];
        int64_t dx = X[j] - X[i], dy = Y[j] - Y[i];
        t.A[e] = -dy << kSubBits;
        t.B[e] = dx << kSubBits;
        t.C[e] = -dx * Y[i] + dy * X[i];
        bool topLeft = (dy == 0 && dx > 0) || dy < 0;
        if (!topLeft) t.C[e] -= 1;
        minX = std::min(minX, X[i]);
        maxX = std::max(maxX, X[i]);
        minY = std::min(minY, Y[i]);
        maxY = std::max(maxY, Y[i]);
    }
    const int64_t unit = 1 << kSubBits;
    t.minX = (int)std::max<int64_t>(ceilDiv(minX, unit), p.clipX0);
    t.maxX = (int)std::min<int64_t>(floorDiv(maxX, unit), p.clipX1 - 1);
    t.minY = (int)std::max<int64_t>(ceilDiv(minY, unit), p.clipY0);
    t.maxY = (int)std::min<int64_t>(floorDiv(maxY, unit), p.clipY1 - 1);
    if (t.minX > t.maxX || t.minY > t.maxY) return false;

    // Planes from the snapped positions, in double for the set-up.
    double x0 = (double)X[0] / kSubScale, y0 = (double)Y[0] / kSubScale;
    double dx1 = (double)(X[1] - X[0]) / kSubScale, dy1 = (double)(Y[1] - Y[0]) / kSubScale;
    double dx2 = (double)(X[2] - X[0]) / kSubScale, dy2 = (double)(Y[2] - Y[0]) / kSubScale;
    double det = dx1 * dy2 - dx2 * dy1;
    auto plane = [&](double a0, double a1, double a2, float* out) {
        double ga = ((a1 - a0) * dy2 - (a2 - a0) * dy1) / det;
        double gb = ((a2 - a0) * dx1 - (a1 - a0) * dx2) / det;
        out[0] = (float)ga;
        out[1] = (float)gb;
        out[2] = (float)(a0 - ga * x0 - gb * y0);
    };
    plane(sv[0].z, sv[1].z, sv[2].z, t.z);
    plane(sv[0].rhw, sv[1].rhw, sv[2].rhw, t.iw);
    float va[3][kMaxVary];
    for (int i = 0; i < 3; ++i) vertexVaryings(f, *sv[i].v, va[i]);
    for (int i = 0; i < p.needCount; ++i) {
        int k = p.need[i];
        plane((double)va[0][k] * sv[0].rhw, (double)va[1][k] * sv[1].rhw, (double)va[2][k] * sv[2].rhw, t.vary[k]);
    }
    *covered += (int64_t)(t.maxX - t.minX + 1) * (t.maxY - t.minY + 1);
    return true;
}

ScreenVert toScreen(const Frame& f, const D3D8Vertex& v) {
    if (f.pretransformed) {
        float rhw = v.pos[3] > 0.0f && std::isfinite(v.pos[3]) ? v.pos[3] : 1.0f;
        return {v.pos[0], v.pos[1], v.pos[2], rhw, &v};
    }
    float rhw = 1.0f / v.pos[3];
    const D3DVIEWPORT8& vp = f.vp;
    return {(float)vp.X + (1.0f + v.pos[0] * rhw) * (float)vp.Width * 0.5f,
            (float)vp.Y + (1.0f - v.pos[1] * rhw) * (float)vp.Height * 0.5f,
            vp.MinZ + v.pos[2] * rhw * (vp.MaxZ - vp.MinZ), rhw, &v};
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
        float d[3][kPlanes];
        unsigned outside[3] = {0, 0, 0};
        for (int i = 0; i < 3; ++i) {
            planeDistances(f, in[i]->pos, d[i]);
            for (int k = 0; k < kPlanes; ++k)
                if (!(d[i][k] >= 0.0f)) outside[i] |= 1u << k;
        }
        if (outside[0] & outside[1] & outside[2]) return;
        if (outside[0] | outside[1] | outside[2]) {
            // Sutherland-Hodgman against each plane a vertex is outside of; every plane adds
            // at most one vertex.
            const D3D8Vertex* poly[16];
            const D3D8Vertex* next[16];
            int count = 3, stored = 0;
            for (int i = 0; i < 3; ++i) poly[i] = in[i];
            for (int k = 0; k < kPlanes; ++k) {
                if (!((outside[0] | outside[1] | outside[2]) & (1u << k))) continue;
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
        for (int i = 0; i < n; ++i)
            if (!insideGuardBand(f, sv[i])) return;
    }
    // The polygon's winding decides culling for all of its fan triangles.
    double area2 = 0.0;
    for (int i = 0; i < n; ++i) {
        const ScreenVert& a = sv[i];
        const ScreenVert& b = sv[(i + 1) % n];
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

// Builds the pixel pipeline's state from the device state; false when nothing can be drawn.
bool buildPipe(const D3D8State& s, IDirect3DDevice8* dev, Frame& f) {
    Pipe& p = f.pipe;
    const DWORD* rs = s.renderStates;
    IDirect3DSurface8* rt = s.renderTarget;
    if (!rt || rt->IsLocked() || rt->MultiSample() != D3DMULTISAMPLE_NONE) return false;
    p.rtFmt = rt->Format();
    if (!D3D8Fmt_IsColour(p.rtFmt) || p.rtFmt == D3DFMT_A8) return false;
    p.rtBits = rt->Bits();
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
        p.dsBits = ds->Bits();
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
    p.specular = rs[D3DRS_SPECULARENABLE] != 0;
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
                smp.levels[smp.levelCount] = D3D8_SurfaceArgb(lv, dev->Palette(s.currentPalette), dev->PaletteGeneration());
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
                bool mipped = smp.levelCount > 1 && smp.mip != D3DTEXF_NONE;
                g.needLod = mipped || smp.min != smp.mag;
            }
        }
        f.coordSet[st] = (int)(t[D3DTSS_TEXCOORDINDEX] & 7);
        f.ttff[st] = t[D3DTSS_TEXTURETRANSFORMFLAGS];
        f.texMatrix[st] = &s.texture[st];
        g.projected = (f.ttff[st] & 256) != 0;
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
            if (p.ps->texturesRead & (1u << st))
                for (int k = 0; k < 4; ++k) p.need[p.needCount++] = V_TEX + 4 * st + k;
        p.varyCount = V_TEX + 16;
        return true;
    }
    p.stageCount = 0;
    for (int st = 0; st < 8; ++st) {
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
    for (int st = 0; st < p.stageCount; ++st) {
        const Stage& g = p.stages[st];
        if (!g.textured || !g.usesTexture) continue;
        p.need[p.needCount++] = V_TEX + 3 * st;
        p.need[p.needCount++] = V_TEX + 3 * st + 1;
        if (g.projected) p.need[p.needCount++] = V_TEX + 3 * st + 2;
    }
    return true;
}

// Scratch kept between draws so drawing allocates only when a draw is bigger than any before.
Frame& frame() {
    static Frame* f = new Frame;
    return *f;
}

}  // namespace

namespace D3D8Test {

void SetRasterThreads(int count) { gThreads = std::max(1, std::min(count, 16)); }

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

}  // namespace D3D8Test

void IDirect3DDevice8::Draw(const D3D8Draw& d) {
    const D3D8State& s = m_state;
    const D3D8ShaderProgram* ps = nullptr;
    if (s.pixelShader != 0) {
        const Shader* sh = PixelShader(s.pixelShader);
        if (!sh || !sh->program) return;
        ps = sh->program.get();
    }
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
    f.pretransformed = layout.pretransformed;
    f.pipe = Pipe{};
    if (ps) {
        f.pipe.ps = ps;
        for (const D3D8ShaderOp& op : ps->ops) f.pipe.psKills = f.pipe.psKills || op.opcode == D3DSIO_TEXKILL;
        D3D8_PixelConstants(*ps, s.pixelConstants, f.pipe.psConst);
    }
    if (!buildPipe(s, this, f)) return;
    const D3DCAPS8& caps = D3D8Test::Profile().caps;
    f.gbLeft = caps.GuardBandLeft;
    f.gbTop = caps.GuardBandTop;
    f.gbRight = caps.GuardBandRight;
    f.gbBottom = caps.GuardBandBottom;
    f.cull = s.renderStates[D3DRS_CULLMODE];
    f.fill = s.renderStates[D3DRS_FILLMODE];
    f.flat = s.renderStates[D3DRS_SHADEMODE] == D3DSHADE_FLAT;
    for (Frame::Batch& b : f.batches) {
        b.tris.clear();
        b.area = 0;
    }
    f.batchCount = 1;
    const int threads = D3D8Test::RasterThreads();

    // Every vertex the draw may use, [minIndex, minIndex + numVertices).
    UINT first = d.minIndex, count = d.numVertices;
    f.verts.resize(count);
    if (count) {
        // Vertices are independent: big draws share them out.
        int parts = count >= 2048 ? threads : 1;
        workers().Run(parts, [&](int part) {
            UINT from = (UINT)((uint64_t)count * part / parts), to = (UINT)((uint64_t)count * (part + 1) / parts);
            const uint8_t* data[16];
            for (int k = 0; k < 16; ++k)
                data[k] = streamData[k] ? streamData[k] + (size_t)from * streamStride[k] : nullptr;
            if (vs)
                D3D8_RunVertexShader(*vs, *decl, s.vertexConstants, data, streamStride, to - from,
                                     f.verts.data() + from);
            else
                D3D8_ProcessVertices(s, layout, data, streamStride, to - from, f.verts.data() + from);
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

    UINT n = d.primitiveCount;
    bool lastPixel = s.renderStates[D3DRS_LASTPIXEL] != 0;
    switch (d.type) {
        case D3DPT_POINTLIST:
            for (UINT k = 0; k < n; ++k)
                if (const D3D8Vertex* v = vertexAt(k)) {
                    D3D8Vertex a, b;
                    if (!lineInside(f, *v, *v, &a, &b)) continue;
                    ScreenVert sa = toScreen(f, a);
                    if (insideGuardBand(f, sa)) drawLine(f, sa, sa, true);
                }
            break;
        case D3DPT_LINELIST:
        case D3DPT_LINESTRIP:
            for (UINT k = 0; k < n; ++k) {
                UINT i0 = d.type == D3DPT_LINELIST ? 2 * k : k;
                const D3D8Vertex *v0 = vertexAt(i0), *v1 = vertexAt(i0 + 1);
                if (!v0 || !v1) continue;
                D3D8Vertex a, b;
                if (!lineInside(f, *v0, *v1, &a, &b)) continue;
                ScreenVert sa = toScreen(f, a), sb = toScreen(f, b);
                if (insideGuardBand(f, sa) && insideGuardBand(f, sb)) drawLine(f, sa, sb, lastPixel);
            }
            break;
        default: {
            // Solid triangles are set up in contiguous runs, one per thread, kept in draw order;
            // wireframe draws lines as it goes and stays on this thread.
            int parts = f.fill == D3DFILL_WIREFRAME || f.fill == D3DFILL_POINT || n < 1024 ? 1 : threads;
            f.batchCount = parts;
            workers().Run(parts, [&](int part) {
                UINT from = (UINT)((uint64_t)n * part / parts), to = (UINT)((uint64_t)n * (part + 1) / parts);
                for (UINT k = from; k < to; ++k) {
                    UINT a, b, c;
                    if (d.type == D3DPT_TRIANGLELIST) {
                        a = 3 * k;
                        b = a + 1;
                        c = a + 2;
                    } else if (d.type == D3DPT_TRIANGLESTRIP) {
                        // Odd triangles swap two vertices to keep the strip's winding.
                        a = k;
                        b = k & 1 ? k + 2 : k + 1;
                        c = k & 1 ? k + 1 : k + 2;
                    } else {
                        a = 0;
                        b = k + 1;
                        c = k + 2;
                    }
                    const D3D8Vertex *va = vertexAt(a), *vb = vertexAt(b), *vc = vertexAt(c);
                    if (va && vb && vc) addTriangle(f, f.batches[part], va, vb, vc);
                }
            });
            break;
        }
    }
    int64_t area = 0;
    for (int b = 0; b < f.batchCount; ++b) area += f.batches[b].area;
    if (area > 0) {
        int parts = area < kInlineArea ? 1 : threads;
        const Frame& cf = f;
        workers().Run(parts, [&cf, parts](int part) {
            for (int b = 0; b < cf.batchCount; ++b)
                for (const Tri& t : cf.batches[b].tris) rasterTri(cf.pipe, t, part, parts);
        });
    }
    s.renderTarget->Touch();
}
