// The copies fixed for the states drawn most (FixedState), the general copy, and the choice of a
// copy for each draw.
#include "port/d3d8/draw/copies.h"
#include "port/d3d8/draw/span.h"

namespace D3D8Raster {

namespace {

// The states drawn most, with the copies fixed for them: two stages, each modulating its texture
// with the diffuse or the colour so far and keeping the first stage's alpha, vertex fog, no
// blending, depth tested by LESSEQUAL.
constexpr FixedState kTwoTextureState{true, D3DCMP_LESSEQUAL, {KIND_TD, KIND_TC}, {KIND_T, KIND_C}};
struct FixedTri {
    FixedState state;
    int stages, fog;
    bool blend;
    TriFn draw;
};
constexpr FixedTri kFixedTris[] = {
    {kTwoTextureState, 2, 1, false, spanCopy<true, plainCopy(2, 1, false, 1, kTwoTextureState)>()},
};

// Copies with the depth alone fixed (FixedState::depth), for the depth states drawn most without
// textures: opaque, tested by LESSEQUAL and written, or by LESS, written or not.
constexpr FixedState depthState(DWORD zFunc, bool zWrite) {
    FixedState s;
    s.depth = true;
    s.zFunc = zFunc;
    s.zWrite = zWrite;
    return s;
}
constexpr FixedState kLessEqualWritten = depthState(D3DCMP_LESSEQUAL, true);
constexpr FixedState kLessWritten = depthState(D3DCMP_LESS, true);
constexpr FixedState kLessKept = depthState(D3DCMP_LESS, false);
constexpr FixedTri kDepthTris[] = {
    {kLessEqualWritten, 0, 0, false, spanCopy<true, plainCopy(0, 0, false, 1, kLessEqualWritten)>()},
    {kLessWritten, 0, 0, false, spanCopy<false, plainCopy(0, 0, false, 1, kLessWritten)>()},
    {kLessKept, 0, 0, false, spanCopy<false, plainCopy(0, 0, false, 1, kLessKept)>()},
};

// Whether the draw's state is what `s` fixes (see FixedState), on top of what every plain copy needs.
bool stateFits(const FixedState& s, const Pipe& p) {
    if (!p.quadShaded || !p.quadSimple || !p.fixedNeed || p.alphaTest || p.psKills) return false;
    if (!p.dsBits || p.dsBytes != 4 || p.depthShift != 8 || p.depthMax != 0xFFFFFFu || !p.zTest || !p.zWrite ||
        p.zFunc != s.zFunc)
        return false;
    for (int k = 0; k < p.stageCount && k < 2; ++k) {
        const Stage& st = p.stages[k];
        if (!st.textured || !st.usesTexture || !st.quadSampled || !st.smp.opaque || st.cKind != s.cKind[k] ||
            st.aKind != s.aKind[k])
            return false;
    }
    return true;
}

// Whether the draw's depth is what `s` fixes (FixedState::depth), with nothing that drops a pixel
// after the depth test.
bool depthStateFits(const FixedState& s, const Pipe& p) {
    return !p.alphaTest && !p.psKills && p.dsBits && p.dsBytes == 4 && p.depthShift == 8 && p.depthMax == 0xFFFFFFu &&
           p.zTest && p.zWrite == s.zWrite && p.zFunc == s.zFunc;
}

// Whether the draw's depth is what `s` fixes and its stages fit the quads, on top of what every
// plain copy needs; the copies of kDepthTris read the values of Fixed 1.
bool depthFits(const FixedState& s, const Pipe& p) { return p.quadShaded && p.fixedNeed && depthStateFits(s, p); }

}  // namespace

void drawSpan(const Pipe& p, const Tri& t, int y, int xl, int xr) {
    drawSpanT<SpanCopy{}>(p, t, nullptr, nullptr, nullptr, nullptr, y, xl, xr);
}

bool gGeneralSpansOnly = false;

TriFn chooseTri(const Pipe& p) {
    if (p.ps) {
        const bool quads = !gGeneralSpansOnly && p.rt32 && !p.stencil && p.writeMask == 0xF && p.fog != 2;
        // The programs drawn most: opaque, reading coordinate set 0, depth tested by LESSEQUAL and written.
        if (quads && p.psFixedOne && !p.fog && !p.blend && depthStateFits(kLessEqualWritten, p))
            return spanCopy<true, programCopy(0, false, 3, kLessEqualWritten)>();
        return quads ? programTri(p.psFixedNeed ? 1 : p.psFixedOne ? 2 : 0, p.fog, p.blend)
                     : drawTriT<SpanCopy{}>;
    }
    bool plain = !gGeneralSpansOnly && !p.ps && p.rt32 && !p.stencil && p.writeMask == 0xF && p.stageCount <= 2 &&
                 p.fog != 2;
    if (plain)
        for (const FixedTri& c : kFixedTris)
            if (c.stages == p.stageCount && c.fog == p.fog && c.blend == p.blend && stateFits(c.state, p)) return c.draw;
    if (plain)
        for (const FixedTri& c : kDepthTris)
            if (c.stages == p.stageCount && c.fog == p.fog && c.blend == p.blend && depthFits(c.state, p)) return c.draw;
    return plain ? plainTri(p.fixedNeed, p.stageCount, p.fog, p.blend)
                 : drawTriT<SpanCopy{}>;
}

}  // namespace D3D8Raster

namespace D3D8Test {

void SetGeneralSpansOnly(bool on) { D3D8Raster::gGeneralSpansOnly = on; }

}  // namespace D3D8Test
