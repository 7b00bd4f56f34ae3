// The copies for pixel programs by the values they read, fog and blending.
#include <array>
#include <utility>

#include "port/d3d8/draw/copies.h"
#include "port/d3d8/draw/span.h"

namespace D3D8Raster {

namespace {

// Entry i of the table: any values, those of Fixed 2 (psFixedNeed) or of Fixed 3 (psFixedOne)
// (i / 4), fog and blending. The sanitizer builds keep any values without fog or blending.
template <int Values, int Fog, bool Blend>
constexpr TriFn programEntry() {
    constexpr int kFixed[3] = {0, 2, 3};
    return spanCopy<Values == 0 && Fog == 0 && !Blend, programCopy(Fog, Blend, kFixed[Values])>();
}
template <size_t... I>
constexpr std::array<TriFn, sizeof...(I)> programEntries(std::index_sequence<I...>) {
    return {programEntry<(int)(I / 4), (int)(I / 2 % 2), I % 2 != 0>()...};
}
constexpr std::array<TriFn, 12> kPsTris = programEntries(std::make_index_sequence<12>());

}  // namespace

TriFn programTri(int values, int fog, bool blend) { return kPsTris[4 * values + 2 * fog + (blend ? 1 : 0)]; }

}  // namespace D3D8Raster
