// The plain copies by the values they read, stage count, fog and blending.
#include <array>
#include <utility>

#include "port/d3d8/draw/copies.h"
#include "port/d3d8/draw/span.h"

namespace D3D8Raster {

namespace {

// Entry i of the table: the values of Fixed 1 or those the draw lists (i / 12), 0 to 2 stages,
// fog and blending. The sanitizer builds keep one stage blended and two stages fogged with the
// values of Fixed 1.
template <int Fixed, int Stages, int Fog, bool Blend>
constexpr TriFn plainEntry() {
    constexpr bool kept = Fixed ? Stages == 2 && Fog == 1 && !Blend : Stages == 1 && Fog == 0 && Blend;
    return spanCopy<kept, plainCopy(Stages, Fog, Blend, Fixed)>();
}
template <size_t... I>
constexpr std::array<TriFn, sizeof...(I)> plainEntries(std::index_sequence<I...>) {
    return {plainEntry<(int)(I / 12), (int)(I / 4 % 3), (int)(I / 2 % 2), I % 2 != 0>()...};
}
constexpr std::array<TriFn, 24> kPlainTris = plainEntries(std::make_index_sequence<24>());

}  // namespace

TriFn plainTri(bool fixed, int stages, int fog, bool blend) {
    return kPlainTris[(fixed ? 12 : 0) + 4 * stages + 2 * fog + (blend ? 1 : 0)];
}

}  // namespace D3D8Raster
