// The mip-level steps and the magnification limit a sampler works out once a draw, by bisection
// over the slope measure's bits, and the test hooks that hold them to the level of detail.
#include "port/d3d8/draw/sampler.h"

namespace D3D8Raster {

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

}  // namespace D3D8Raster

namespace D3D8Test {

using namespace D3D8Raster;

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

}  // namespace D3D8Test
