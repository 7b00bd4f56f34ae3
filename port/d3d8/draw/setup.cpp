// Clipping, triangle set-up and binning: a triangle clipped in clip space where it leaves the
// guard band or the depth range, its snapped edges and its values' planes, the slope bounds that
// let the quads skip the level of detail, lines and points, and a draw's tiles on its threads.
#include "port/d3d8/draw/setup.h"

#include "port/d3d8/draw/copies.h"
#include "port/d3d8/draw/quad.h"

namespace D3D8Raster {

namespace {

void lerpVertex(const D3D8Vertex& a, const D3D8Vertex& b, float t, D3D8Vertex& out) {
    const float* pa = reinterpret_cast<const float*>(&a);
    const float* pb = reinterpret_cast<const float*>(&b);
    float* po = reinterpret_cast<float*>(&out);
    for (size_t k = 0; k < sizeof(D3D8Vertex) / sizeof(float); ++k) po[k] = pa[k] + (pb[k] - pa[k]) * t;
}

// Signed distances to the clip planes: near, far, w > 0 and the guard band.
constexpr int kPlanes = 7;
void planeDistances(const SetUp& f, const float* c, float* d) {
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
PIXEL_INLINE uint32_t outsideNibbles(const SetUp& f, const float* c0, const float* c1, const float* c2) {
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
bool setupTri(const SetUp& f, const ScreenVert* sv, bool cullTest, Tri& t, int64_t* covered) {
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

}  // namespace

// The guard band in clip space: screen x = X + (1 + x/w) hw must stay inside it, likewise y.
void setGuardBandPlanes(SetUp& f) {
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

void vertexVaryings(const SetUp& f, const D3D8Vertex& v, float* out) {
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
            const D3DMATRIX& m = f.texMatrix[s];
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
        const D3DMATRIX& m = f.texMatrix[s];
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
void directValues(SetUp& f) {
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

// Clips a triangle in clip space and queues what is left as triangles.
void addTriangle(const SetUp& f, Batch& out, const D3D8Vertex* v0, const D3D8Vertex* v1, const D3D8Vertex* v2) {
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
void drawLine(const SetUp& f, const ScreenVert& a, const ScreenVert& b, bool lastPixel) {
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

bool lineInside(const SetUp& f, const D3D8Vertex& a, const D3D8Vertex& b, D3D8Vertex* ca, D3D8Vertex* cb) {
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

// Bins a batch's triangles into the screen tiles by their bounds.
void binBatch(const Pipe& p, Batch& b) {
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

}  // namespace D3D8Raster

namespace D3D8Test {

using namespace D3D8Raster;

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

}  // namespace D3D8Test
