// The batch transform engine: registered inputs (matrix, translation, strides, index list, extra
// outputs) and one call that runs the chosen stages over a whole array of points. The registers
// are process-wide and unguarded: one thread at a time.
//
// Input points are (x, y, z) at the input stride (default 12 bytes). An output vertex is (x, y, z)
// or, when projecting, (screen x, screen y, depth, 1/z), at the output stride (default 32).
#pragma once

#include <cstdint>

enum : uint32_t {
    XF_INDEXED = 0x1,        // element i works on point and vertex index[i]
    XF_ROTATE = 0x2,         // p = p x matrix
    XF_TRANSLATE = 0x4,      // p = p + translation, after the rotation
    XF_PROJECT = 0x8,        // perspective projection (cmn/tarn/rmproj.h)
    XF_KEEPVIEW = 0x10,      // with XF_PROJECT: the unprojected point also goes to the view output
    XF_OUTCODES = 0x10000,   // a clip code per output vertex
    XF_REPEAT = 0x20000,     // each vertex (and its clip code) copied repeat-count times
    XF_FORCEFPU = 0x10000000,
};

// Each setter returns the previous value. A null or 0 argument forgets the cached mode.
const float* xf_setmatrix(const float* m);       // 3x3
const float* xf_settranslation(const float* t);  // three floats
int32_t xf_setinstride(int32_t bytes);
int32_t xf_setoutstride(int32_t bytes);
const uint32_t* xf_setindices(const uint32_t* list);
float* xf_setviewout(float* array);
uint8_t* xf_setoutcodes(uint8_t* array);
const int32_t* xf_setrepeatcounts(const int32_t* list);
void* xf_setrepeatout(void* array);
uint8_t* xf_setrepeatoutcodes(uint8_t* array);

// Runs the stages for count points. Stages whose registrations are missing are dropped; returns
// the flags actually used, or 0 (nothing done) for a count below 1 or a null array.
uint32_t xf_points(uint32_t flags, int count, const void* input, void* output);

// n points rotated into a packed output; in and out may be the same array.
void v3rotatearray(int n, const float* in, const float* m, float* out);
// out = in x m + t at the given output stride (0: 32 bytes); in and out must differ.
void v3transformarray(int n, const float* p, const float* m, const float* t, float* result, int32_t stride);
