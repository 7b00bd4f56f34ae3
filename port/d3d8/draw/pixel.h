// One pixel at a time: depth and stencil, the texture stages in one register (or channel by
// channel for the operations the vector path lacks), fog, blending and the colour write.
#pragma once

#include "port/d3d8/draw/pipe.h"
#include "port/d3d8/format.h"

namespace D3D8Raster {

PIXEL_INLINE uint32_t depthValue(const Pipe& p, float z) {
    z = clamp01(z);
    return (uint32_t)((double)z * (double)p.depthMax + 0.5);
}

inline uint32_t stencilOp(DWORD op, uint32_t s, uint32_t ref, uint32_t max) {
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

struct StageInputs {
    __m128 r[6];
};

PIXEL_INLINE __m128 stageArgV(uint8_t sel, const StageInputs& in) {
    __m128 v = in.r[sel & 7];
    if (sel & 8) v = _mm_sub_ps(_mm_set1_ps(1.0f), v);
    if (sel & 16) v = splat(v, 3);
    return v;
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
__m128 scalarStage(const Stage& st, const StageInputs& in);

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
    QuadTexels tex[2];  // per quad-sampled stage
};

// Texture and combine: the fixed-function stages, then the specular sum.
// `lods` holds the unprojected stages' levels when the caller worked them out for a row of pixels.
PIXEL_INLINE __m128 combineStages(const Pipe& p, int stageCount, const Tri& t, const float* v, float w, __m128 diffuse,
                                   __m128 specular, const float* lods, const Quad* q, int qi) {
    StageInputs in{{diffuse, specular, diffuse, _mm_setzero_ps(), _mm_set1_ps(1.0f), _mm_loadu_ps(p.tfactor)}};
    for (int s = 0; s < stageCount; ++s) {
        const Stage& st = p.stages[s];
        in.r[IN_TEX] = _mm_set1_ps(1.0f);
        if (q && st.quadSampled && st.usesTexture) {
            const QuadTexels& tx = q->tex[s];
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

// A pixel program on one pixel at w with its values v: false when texkill drops it.
bool shadePixel(const Pipe& p, const Tri& t, const float* v, float w, const float* diffuse, const float* specular,
                float* col);

}  // namespace D3D8Raster
