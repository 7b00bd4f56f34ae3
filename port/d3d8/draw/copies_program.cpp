// The copies for pixel programs by the values they read, fog and blending.
#include "port/d3d8/draw/copies.h"
#include "port/d3d8/draw/span.h"

namespace D3D8Raster {

namespace {

// Pixel programs by the values they read (psFixedNeed, psFixedOne), fog and blending; kept: any
// values without fog or blending.
constexpr TriFn kPsTris[3][2][2] = {
    {{spanCopy<true, true, 0, 0, false, 0, true>(), spanCopy<false, true, 0, 0, true, 0, true>()},
     {spanCopy<false, true, 0, 1, false, 0, true>(), spanCopy<false, true, 0, 1, true, 0, true>()}},
    {{spanCopy<false, true, 0, 0, false, 2, true>(), spanCopy<false, true, 0, 0, true, 2, true>()},
     {spanCopy<false, true, 0, 1, false, 2, true>(), spanCopy<false, true, 0, 1, true, 2, true>()}},
    {{spanCopy<false, true, 0, 0, false, 3, true>(), spanCopy<false, true, 0, 0, true, 3, true>()},
     {spanCopy<false, true, 0, 1, false, 3, true>(), spanCopy<false, true, 0, 1, true, 3, true>()}}};

}  // namespace

TriFn programTri(int values, int fog, bool blend) { return kPsTris[values][fog][blend]; }

}  // namespace D3D8Raster
