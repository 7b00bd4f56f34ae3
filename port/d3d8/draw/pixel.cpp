// The parts of the one-pixel code the span loop calls rather than folds in: the per-channel
// stage operations and pixel programs on one pixel, and the test hook of the four-pixel depth.
#include "port/d3d8/draw/pixel.h"

#include "port/d3d8/draw/quad.h"

namespace D3D8Raster {

namespace {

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

}  // namespace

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

}  // namespace D3D8Raster

namespace D3D8Test {

using namespace D3D8Raster;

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

}  // namespace D3D8Test
