// The plain copies by stage count, fog, blending and the values they read.
#include "port/d3d8/draw/copies.h"
#include "port/d3d8/draw/span.h"

namespace D3D8Raster {

namespace {

template <int Stages, int Fog, bool Blend>
constexpr TriFn plainCopy(bool fixed) {
    // Kept: one stage blended, and two stages fogged with the values of Fixed 1.
    constexpr bool keptGeneral = Stages == 1 && Fog == 0 && Blend;
    constexpr bool keptFixed = Stages == 2 && Fog == 1 && !Blend;
    return fixed ? spanCopy<keptFixed, true, Stages, Fog, Blend, 1>() : spanCopy<keptGeneral, true, Stages, Fog, Blend, 0>();
}
#define PLAIN_TRIS(fixed)                                                                                          \
    {{{plainCopy<0, 0, false>(fixed), plainCopy<0, 0, true>(fixed)}, {plainCopy<0, 1, false>(fixed), plainCopy<0, 1, true>(fixed)}}, \
     {{plainCopy<1, 0, false>(fixed), plainCopy<1, 0, true>(fixed)}, {plainCopy<1, 1, false>(fixed), plainCopy<1, 1, true>(fixed)}}, \
     {{plainCopy<2, 0, false>(fixed), plainCopy<2, 0, true>(fixed)}, {plainCopy<2, 1, false>(fixed), plainCopy<2, 1, true>(fixed)}}}
constexpr TriFn kPlainTris[2][3][2][2] = {PLAIN_TRIS(false), PLAIN_TRIS(true)};
#undef PLAIN_TRIS

}  // namespace

TriFn plainTri(bool fixed, int stages, int fog, bool blend) { return kPlainTris[fixed][stages][fog][blend]; }

}  // namespace D3D8Raster
