// A vector times a 3x3 matrix of rows, worked on all three columns at once in SSE lanes. Each
// lane does the same operations in the same order as the element-at-a-time sums
// v0 m[j] + v1 m[3 + j] + v2 m[6 + j] (left to right), so the results have the same bits.
#pragma once

#include <emmintrin.h>

namespace vecrows {

// Three floats in lanes 0-2, lane 3 zero, reading nothing past them.
inline __m128 Load3(const float* p) {
    return _mm_movelh_ps(_mm_castpd_ps(_mm_load_sd(reinterpret_cast<const double*>(p))), _mm_load_ss(p + 2));
}

inline void Store3(float* out, __m128 x) {
    _mm_store_sd(reinterpret_cast<double*>(out), _mm_castps_pd(x));
    _mm_store_ss(out + 2, _mm_movehl_ps(x, x));
}

// (v0 m0 + v1 m1) + v2 m2 for the rows m0, m1, m2 of m; lane 3 is not meaningful.
inline __m128 Times(const float* v, const float* m) {
    const __m128 sum = _mm_add_ps(_mm_mul_ps(_mm_set1_ps(v[0]), _mm_loadu_ps(m)),
                                  _mm_mul_ps(_mm_set1_ps(v[1]), _mm_loadu_ps(m + 3)));
    return _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(v[2]), Load3(m + 6)));
}

// ((start + v0 m0) + v1 m1) + v2 m2.
inline __m128 TimesFrom(__m128 start, const float* v, const float* m) {
    const __m128 sum = _mm_add_ps(_mm_add_ps(start, _mm_mul_ps(_mm_set1_ps(v[0]), _mm_loadu_ps(m))),
                                  _mm_mul_ps(_mm_set1_ps(v[1]), _mm_loadu_ps(m + 3)));
    return _mm_add_ps(sum, _mm_mul_ps(_mm_set1_ps(v[2]), Load3(m + 6)));
}

}  // namespace vecrows
