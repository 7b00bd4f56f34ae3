// The rasteriser's shared ground: its fixed sizes, the order of the values a triangle carries to
// its pixels, the macros that keep the pixel code in registers, and a few helpers every part uses.
//
// The rasteriser (this folder) draws the device's primitives. sampler.h reads textures; pipe.h
// and pipe.cpp hold a draw's pixel state; pixel.h shades one pixel, quad.h four side by side, and
// psquad.h runs pixel programs on four; span.h walks a triangle's spans, and copies*.cpp make its
// copies for the common states; setup.cpp clips, sets up and bins triangles; workers.h holds the
// tile threads and the rasteriser's own memory; queue.h the queued draws and their scenes; and
// draw.cpp the device's draw calls. Everything lies in namespace D3D8Raster, the port's entry
// points (raster.h, d3d8.h) outside it.
#pragma once

#include <emmintrin.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "port/d3d8/d3d8.h"
#include "port/d3d8/raster.h"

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

namespace D3D8Raster {

constexpr int kSubBits = 8;  // sub-pixel precision of the edge functions
constexpr float kSubScale = 256.0f;
constexpr int kTileShift = 6;  // 64 x 64 pixel tiles
constexpr int kInlineArea = 16384;  // below this many covered pixels a draw stays on one thread
constexpr int kSteppedArea = 4096;  // from this many covered pixels on, mip levels are stepped

// Interpolated values: diffuse rgba, specular rgba, fog, then u, v, q for every stage; under a
// pixel shader u, v, w, q for each of the four texture coordinate sets it reads.
enum { V_DIFFUSE = 0, V_SPECULAR = 4, V_FOG = 8, V_TEX = 9 };
constexpr int kMaxVary = V_TEX + 3 * 8;

inline float asFloat(DWORD v) {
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

}  // namespace D3D8Raster
