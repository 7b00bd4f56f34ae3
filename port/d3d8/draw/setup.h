// Primitive assembly: a draw's frame of set-up (Frame, with a batch of set-up triangles per
// thread that sets them up), clipping in clip space against the near and far planes and the
// guard band, the map to the screen, triangle set-up (edges and planes), lines and points, and
// the binning of a draw drawn at once into screen tiles.
#pragma once

#include "port/d3d8/draw/pipe.h"
#include "port/d3d8/draw/workers.h"

namespace D3D8Raster {

// Set-up triangles in draw order, a batch for each run of a draw's set-up (one per thread that
// sets them up), each on its own cache lines so that the threads do not pass them to and fro.
struct alignas(64) Batch {
    std::vector<Tri, UninitAllocator<Tri>> tris;
    int64_t area = 0;
    // The screen tiles, each with the batch's triangles on it in draw order, once binned (by the
    // thread that set them up when there are several); kept between draws.
    OwnVector<OwnVector<const Tri*>> bins;
    bool binned = false;
    // A queued batch binned by the thread that set it up (see binQueued): the grid's tiles with
    // entries in `bins`, in the order they got their first, and per tile the pixels of its
    // triangles' boxes there, with their sum.
    OwnVector<int> tiles;
    OwnVector<int64_t> tileCost;
    int64_t work = 0;
    // The grid's tiles its triangles' boxes reach, columns [tx0, tx1] and rows [ty0, ty1]: a tile
    // outside has nothing from it, which a tile drawing the batch's draw sees without reading
    // the batch's list for it.
    int tx0 = 0, ty0 = 0, tx1 = -1, ty1 = -1;
    bool Reaches(int tx, int ty) const { return tx >= tx0 && tx <= tx1 && ty >= ty0 && ty <= ty1; }
};

// What a draw's set-up reads: its pixel state, the map of clip space to the screen and the guard
// band, culling and fill, and where each value its pixels read comes from. A queued draw whose
// set-up the tile threads do keeps its own.
struct SetUp {
    Pipe pipe;
    bool pretransformed;
    D3DVIEWPORT8 vp;
    float gbLeft, gbTop, gbRight, gbBottom;
    float gbClip[4];  // left, right, top, bottom as multiples of w
    alignas(16) float gbClipBy[4][4];  // each of those in four lanes
    // The viewport's map to the screen by lanes x, y, z (see toScreen): the scale, and the offset.
    alignas(16) float screenScale[4], screenOffset[4];
    DWORD cull, fill;
    bool flat;
    bool passDiffuse;  // a pixel program that passes the diffuse colour on: no stages, no specular
    // Per stage: the coordinate set, whether the stage transform applies, and the transform.
    int coordSet[8];
    DWORD ttff[8];
    D3DMATRIX texMatrix[8];
    // When every value the draw reads is a vertex's own float or 1 (no stage transforms): per
    // entry of pipe.need, where it lies in a D3D8Vertex in floats, or -1 for 1.
    bool directValues = false;
    int16_t valueAt[kMaxVary];
};

// A draw's set-up on the calling thread, with the scratch it keeps between draws so that drawing
// allocates only when a draw is bigger than any before.
struct Frame : SetUp {
    Batch batches[16];
    int batchCount = 0;
    OwnVector<int> busyTiles;
    std::vector<D3D8Vertex> verts;
};

struct ScreenVert {
    float x, y, z, rhw;
    const D3D8Vertex* v;
};

// A clip-space position on the screen: x = X + (1 + x/w) * width * 0.5, y = Y + (1 - y/w) * height
// * 0.5, z = MinZ + z/w * (MaxZ - MinZ), each lane rounded step by step as those expressions are
// (negating y/w and then adding is the subtraction; adding -0 and scaling by 1 leave z/w as it is).
PIXEL_INLINE ScreenVert toScreen(const SetUp& f, const D3D8Vertex& v) {
    ScreenVert s;
    s.v = &v;
    if (f.pretransformed) {
        float rhw = v.pos[3] > 0.0f && std::isfinite(v.pos[3]) ? v.pos[3] : 1.0f;
        s.x = v.pos[0];
        s.y = v.pos[1];
        s.z = v.pos[2];
        s.rhw = rhw;
        return s;
    }
    const __m128 pos = _mm_loadu_ps(v.pos);
    const __m128 rhw = _mm_div_ss(_mm_set_ss(1.0f), _mm_shuffle_ps(pos, pos, _MM_SHUFFLE(3, 3, 3, 3)));
    __m128 c = _mm_mul_ps(pos, _mm_shuffle_ps(rhw, rhw, 0));
    c = _mm_add_ps(_mm_xor_ps(c, _mm_setr_ps(0.0f, -0.0f, 0.0f, 0.0f)), _mm_setr_ps(1.0f, 1.0f, -0.0f, 0.0f));
    c = _mm_mul_ps(_mm_mul_ps(c, _mm_load_ps(f.screenScale)), _mm_setr_ps(0.5f, 0.5f, 1.0f, 0.0f));
    c = _mm_add_ps(c, _mm_load_ps(f.screenOffset));
    _mm_storeu_ps(&s.x, _mm_shuffle_ps(c, _mm_shuffle_ps(c, rhw, _MM_SHUFFLE(0, 0, 2, 2)), _MM_SHUFFLE(2, 0, 1, 0)));
    return s;
}

inline bool insideGuardBand(const SetUp& f, const ScreenVert& s) {
    return s.x >= f.gbLeft && s.x <= f.gbRight && s.y >= f.gbTop && s.y <= f.gbBottom && std::isfinite(s.z);
}

// The guard band in clip space: screen x = X + (1 + x/w) hw must stay inside it, likewise y.
void setGuardBandPlanes(SetUp& f);

void vertexVaryings(const SetUp& f, const D3D8Vertex& v, float* out);

// Fills SetUp::valueAt with where vertexVaryings finds each value the draw reads, when it only
// copies them (or sets 1).
void directValues(SetUp& f);

// Clips a triangle in clip space and queues what is left as triangles.
void addTriangle(const SetUp& f, Batch& out, const D3D8Vertex* v0, const D3D8Vertex* v1, const D3D8Vertex* v2);

// Lines and points are drawn straight away on the calling thread: a line's values follow
// its direction only.
void drawLine(const SetUp& f, const ScreenVert& a, const ScreenVert& b, bool lastPixel);

bool lineInside(const SetUp& f, const D3D8Vertex& a, const D3D8Vertex& b, D3D8Vertex* ca, D3D8Vertex* cb);

// The draw-order number of vertex `i` of primitive `k`. Odd strip triangles swap two vertices to
// keep the strip's winding.
inline UINT primitiveVertex(D3DPRIMITIVETYPE type, UINT k, int i) {
    switch (type) {
        case D3DPT_POINTLIST: return k;
        case D3DPT_LINELIST: return 2 * k + i;
        case D3DPT_LINESTRIP: return k + i;
        case D3DPT_TRIANGLELIST: return 3 * k + i;
        case D3DPT_TRIANGLESTRIP: return i == 0 ? k : (k & 1) ? k + 3 - i : k + i;
        default: return i == 0 ? 0 : k + i;  // a fan
    }
}

// A draw's vertices as its primitives number them: vertex k is verts[index[k] - first], or
// verts[k - first] without indices; none where that lies outside [first, first + count) (indices
// outside the range the caller promised are skipped, not read).
struct VertexList {
    const D3D8Vertex* verts;
    UINT first, count;
    const uint32_t* index;  // null: vertex k is number k
    UINT indexCount;

    PIXEL_INLINE const D3D8Vertex* operator()(UINT k) const {
        uint32_t i = k;
        if (index) {
            if (k >= indexCount) return nullptr;
            i = index[k];
        }
        if (i < first || i - first >= count) return nullptr;
        return verts + (i - first);
    }
};

// Asks for what set-up reads of a vertex first: its position, colours, fog and first two
// coordinate sets.
inline void prefetchVertex(const D3D8Vertex* v) {
    _mm_prefetch(reinterpret_cast<const char*>(v), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(&v->tex[1][3]), _MM_HINT_T0);
}

// Sets up primitives [from, to) of a draw of solid triangles into `out`: vertexAt(k) is the k-th
// vertex in draw order, or null for one the draw may not use.
template <typename VertexAt>
void setUpRun(const SetUp& f, D3DPRIMITIVETYPE type, UINT from, UINT to, const VertexAt& vertexAt, Batch& out) {
    // Room for one triangle each (clipping may add some): growing by copies would move every
    // triangle set up so far, several times over in a big draw.
    out.tris.reserve(out.tris.size() + (to - from));
    // The vertices of the triangle after next are asked for ahead of their turn: an index list's
    // vertices lie anywhere in the draw's, mostly out of the cache.
    auto setUp = [&](auto&& vertexOf) __attribute__((always_inline)) {
        constexpr UINT kAhead = 2;
        const D3D8Vertex* ahead[kAhead + 1][3];
        auto take = [&](UINT k) __attribute__((always_inline)) {
            const D3D8Vertex** v = ahead[k % (kAhead + 1)];
            for (int i = 0; i < 3; ++i)
                if ((v[i] = vertexAt(vertexOf(k, i)))) prefetchVertex(v[i]);
        };
        for (UINT k = from; k < to && k < from + kAhead; ++k) take(k);
        for (UINT k = from; k < to; ++k) {
            if (k + kAhead < to) take(k + kAhead);
            const D3D8Vertex* const* v = ahead[k % (kAhead + 1)];
            if (v[0] && v[1] && v[2]) addTriangle(f, out, v[0], v[1], v[2]);
        }
    };
    if (type == D3DPT_TRIANGLELIST)  // the draws' usual kind, with its vertex numbers worked out in line
        setUp([](UINT k, int i) { return 3 * k + (UINT)i; });
    else
        setUp([type](UINT k, int i) { return primitiveVertex(type, k, i); });
}

// The screen tiles over the clip rectangle: the first tile's column and row, and how many.
struct TileGrid {
    int tx0, ty0, cols, rows;
    explicit TileGrid(const Pipe& p)
        : tx0(p.clipX0 >> kTileShift),
          ty0(p.clipY0 >> kTileShift),
          cols(((p.clipX1 - 1) >> kTileShift) - tx0 + 1),
          rows(((p.clipY1 - 1) >> kTileShift) - ty0 + 1) {}
};

// Bins a batch's triangles into the screen tiles by their bounds.
void binBatch(const Pipe& p, Batch& b);

// Draws a tile's list of triangles in order, each asked for two turns ahead of its own.
void drawTris(TriFn draw, const Pipe& p, const OwnVector<const Tri*>& list, int x0, int y0, int x1, int y1);

// Bins the draw's triangles into screen tiles (the batches not binned yet), then lets the threads
// take whole tiles: each tile draws its triangles in draw order, batch after batch, and every
// pixel lies in one tile, so the image is the same for any thread count.
void binAndDraw(Frame& f, int threads);

}  // namespace D3D8Raster
