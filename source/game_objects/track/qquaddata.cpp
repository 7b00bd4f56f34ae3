/*
 * Turns a mesh blob into a grid of cells that can be searched, and answers ground and wall
 * questions from it. Attach lets CheckLayout read the whole blob first, and only then does FixUp
 * write addresses into it and work out the wall boxes; the queries rely on that check and do not
 * test indices again. A query divides a point by the cell size, rounds to a cell and walks that
 * cell's list of quad indices. The addresses are kept in 32-bit words, so the blob must lie where
 * an address fits one, and it must stay in place while the data is loaded.
 */
#include "source/game_objects/track/qquaddata.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include <xmmintrin.h>

#include "source/game_objects/track/bworldsim.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/file/fcache.h"
#include "source/utilities/math/mathkrv.h"
#include "pc/tarn/filesys.h"
#include "source/utilities/memory/memclass.h"

namespace {

// Put together byte by byte, low byte first, so CheckLayout can read a blob that starts on any
// byte: 78 56 34 12 reads as 0x12345678.
uint32_t Word(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t Half(const uint8_t* p) { return uint16_t(p[0] | p[1] << 8); }

// Grid coordinates of a point, unrounded.
void GridCoords(const float* origin, const float* size, const float* point, float* fx, float* fz) {
    *fx = (point[0] - origin[0]) / size[0];
    *fz = (point[2] - origin[1]) / size[1];
}

// The nearest whole number, ties to even, as lrint rounds: the grid lookups of every wall and
// ground test come here thousands of times a step, and the library call goes through the x87
// unit. The same conversion in the SSE unit, which rounds the same way and gives the same
// 0x80000000 for a value out of range or not a number.
long NearestWhole(float v) { return _mm_cvt_ss2si(_mm_set_ss(v)); }

}  // namespace

// Only reads the blob, so a refused one is left as it was. The reason is written to why on failure
// alone.
bool QQuadData::CheckLayout(const uint8_t* blob, uint32_t size, const char** why) {
    if (!blob || size < 8) {
        *why = "no header";
        return false;
    }
    const uint64_t n = Word(blob);
    // Worked out in 64 bits so that a huge N cannot wrap to a small offset. With N = 2 the grid
    // header starts at 136 and the cells at 160.
    const uint64_t grid = 8 + 64 * n;
    if (grid + 24 > size) {
        *why = "quads or grid header past the end";
        return false;
    }
    const int32_t w = int32_t(Word(blob + grid + 16));
    const int32_t h = int32_t(Word(blob + grid + 20));
    const uint64_t cells = grid + 24;
    // Both sides are below 2^31, so their product fits; eight times it need not.
    if (w < 0 || h < 0 || uint64_t(w) * uint64_t(h) > (size - cells) / 8) {
        *why = "cell records past the end";
        return false;
    }
    // The test above bounds this by the blob's size, so the products below cannot wrap.
    const uint64_t count = uint64_t(w) * uint64_t(h);
    // No list offset is read from the file: the lists lie packed in cell order, and FixUp walks
    // them by the same counts. Cells with 2, 0 and 3 quads have lists starting 0, 4 and 4 bytes
    // in, ending at 10.
    uint64_t list = cells + 8 * count;
    for (uint64_t c = 0; c < count; ++c) {
        const uint8_t* cell = blob + cells + 8 * c;
        const uint16_t k = Half(cell);
        if (Half(cell + 2) > k) {
            *why = "wall-quad count above the quad count";
            return false;
        }
        if (list + 2 * uint64_t(k) > size) {
            *why = "cell list past the end";
            return false;
        }
        // With no quads even index 0 is refused, so such a mesh can only have empty lists.
        for (uint16_t i = 0; i < k; ++i)
            if (Half(blob + list + 2 * i) >= n) {
                *why = "quad index out of range";
                return false;
            }
        list += 2 * uint64_t(k);
    }
    return true;
}

uint32_t QQuadData::ms_changes = 0;

// The counter moves before the check because a refused blob also ends whatever was loaded.
// Clearing m_owned keeps Unload from freeing a caller's blob; LoadFile sets it afterwards.
bool QQuadData::Attach(void* blob, uint32_t size) {
    ++ms_changes;
    const char* why = nullptr;
    if (!CheckLayout(static_cast<const uint8_t*>(blob), size, &why)) {
        DEBUGPRINTF("mesh.sim refused: %s\n", why);
        m_loaded = 0;
        m_owned = nullptr;
        return false;
    }
    m_owned = nullptr;
    // The mesh is read (and fixed up) as words; one read in place from an archive may start on
    // any byte, so it is used from a word-aligned copy.
    if (uintptr_t(blob) % 4) {
        // Rounded up to whole words, so 97 bytes take 25 words. From here on the fix-up writes
        // into the copy and the caller's bytes stay as read.
        m_aligned.assign((size + 3) / 4, 0);
        std::memcpy(m_aligned.data(), blob, size);
        blob = m_aligned.data();
    } else {
        m_aligned.clear();
    }
    FixUp(blob);
    return true;
}

bool QQuadData::LoadFile(const char* name) {
    int32_t size = 0;
    void* data = FCache_LoadFileSized(name, &size, uint32_t(CLASS_TRACK));
    SSASSERT(data, "simData");
    if (!data) return false;
    if (!Attach(data, uint32_t(size))) {
        FILESYS_freemem(data);
        return false;
    }
    // Set only after Attach, which clears it.
    m_owned = data;
    return true;
}

// Frees only a buffer that LoadFile took; an attached blob is left to its caller. Clearing
// m_loaded is what makes the cell lookups answer null.
void QQuadData::Unload() {
    ++ms_changes;
    m_loaded = 0;
    m_anyWalls = false;
    m_wallBounds.clear();
    m_wallBounds.shrink_to_fit();
    if (m_owned) FILESYS_freemem(m_owned);
    m_owned = nullptr;
    m_aligned.clear();
    m_aligned.shrink_to_fit();
}

// Needs a blob that CheckLayout has passed. Addresses are worked out from the counts and never
// from the words they replace, so fixing up the same blob twice gives the same result.
void QQuadData::FixUp(void* blob) {
    uint8_t* base = static_cast<uint8_t*>(blob);
    m_loaded = 1;
    m_blob = static_cast<uint32_t*>(blob);
    uint8_t* at = base + 8;
    // With no quads the second header word keeps its stored value, and GetQuadVerts takes 0 there
    // to mean that there are none.
    if (m_blob[0]) {
        m_blob[1] = uint32_t(uintptr_t(at));
        at += 64 * m_blob[0];
    }
    m_origin = reinterpret_cast<const float*>(at);
    m_cellSize = reinterpret_cast<const float*>(at + 8);
    m_gridSize = reinterpret_cast<const int32_t*>(at + 16);
    at += 24;
    m_cells = reinterpret_cast<QQuadCell*>(at);
    const uint32_t count = uint32_t(m_gridSize[0]) * uint32_t(m_gridSize[1]);
    at += 8 * count;
    for (uint32_t i = 0; i < count; ++i) {
        if (!m_cells[i].numQuads) continue;  // keeps its stored word
        m_cells[i].list = uint32_t(uintptr_t(at));
        at += 2 * m_cells[i].numQuads;
    }
    // The box round each cell's wall quads, so that a wall query can pass over a cell its line
    // does not reach without testing the edges one by one.
    m_wallBounds.assign(4 * size_t(count) + 4, NAN);
    // The box round all cells sits after the cells' own: with 2 cells it starts at float 8 of 12.
    float* all = &m_wallBounds[4 * size_t(count)];
    // An inside-out box, so the first finite cell box replaces all four sides.
    const float none[4] = {INFINITY, -INFINITY, INFINITY, -INFINITY};
    std::memcpy(all, none, sizeof none);
    m_anyWalls = false;
    for (uint32_t i = 0; i < count && m_blob[0]; ++i) {
        const QQuadCell& cell = m_cells[i];
        if (!cell.numWallQuads) continue;
        m_anyWalls = true;
        const uint16_t* list = GetList(&cell);
        float box[4] = {INFINITY, -INFINITY, INFINITY, -INFINITY};
        // One corner that is not finite leaves the cell's box at NaN, and LineMissesBox proves
        // nothing from that, so the cell's walls still get tested.
        bool finite = true;
        for (int k = 0; k < cell.numWallQuads && finite; ++k) {
            const QQuad* quad = GetQuad(list[k]);
            for (int v = 0; v < 4; ++v) {
                const float x = quad->vert[v][0], z = quad->vert[v][2];
                if (!std::isfinite(x) || !std::isfinite(z)) finite = false;
                box[0] = std::fmin(box[0], x);
                box[1] = std::fmax(box[1], x);
                box[2] = std::fmin(box[2], z);
                box[3] = std::fmax(box[3], z);
            }
        }
        if (finite) std::memcpy(&m_wallBounds[4 * size_t(i)], box, sizeof box);
        // A cell not a number makes the whole box one.
        const float* kept = &m_wallBounds[4 * size_t(i)];
        all[0] = kept[0] < all[0] || std::isnan(kept[0]) ? kept[0] : all[0];
        all[1] = kept[1] > all[1] || std::isnan(kept[1]) ? kept[1] : all[1];
        all[2] = kept[2] < all[2] || std::isnan(kept[2]) ? kept[2] : all[2];
        all[3] = kept[3] > all[3] || std::isnan(kept[3]) ? kept[3] : all[3];
        // Once NaN, the whole box stays so, because later comparisons with it are false.
        if (std::isnan(kept[0])) all[0] = all[1] = all[2] = all[3] = NAN;
    }
}

const float* QQuadData::AllWallBounds() const {
    if (!m_loaded || !m_anyWalls || m_wallBounds.size() < 4) return nullptr;
    return &m_wallBounds[m_wallBounds.size() - 4];
}

// The cell must belong to this grid, as its place in m_cells picks the box. The last box is the
// one round all cells and is kept out of reach by the minus one. A cell without walls gives NaNs,
// not null.
const float* QQuadData::WallBounds(const QQuadCell* cell) const {
    if (!m_loaded || !cell || m_wallBounds.empty()) return nullptr;
    const ptrdiff_t i = cell - m_cells;
    if (i < 0 || size_t(i) >= m_wallBounds.size() / 4 - 1) return nullptr;
    return &m_wallBounds[4 * size_t(i)];
}

namespace {

// An exponent of all ones marks both infinities and NaNs.
bool FiniteBits(float v) { return (std::bit_cast<uint32_t>(v) & 0x7f800000u) != 0x7f800000u; }

}  // namespace

bool QQuadData::LineMissesBox(const float* box, const float* p, const float* q) {
    if (!box || !FiniteBits(p[0]) || !FiniteBits(p[2]) || !FiniteBits(q[0]) || !FiniteBits(q[2])) return false;
    // Math_CrossXZ(q, p, v) = (v.x - q.x) * (p.z - q.z) - (p.x - q.x) * (v.z - q.z): it rises with
    // v.x where p.z - q.z is not negative and falls with v.z where p.x - q.x is positive.
    const float dz = p[2] - q[2], dx = p[0] - q[0];
    // The corners where the side value is greatest and least. For a box of 5..6 in x and z, p =
    // (0, 0) and q = (1, 0), the values are 6 and 5: the least is not negative, so the whole box
    // lies on one side and is missed.
    const float high[3] = {dz >= 0.0f ? box[1] : box[0], 0.0f, dx <= 0.0f ? box[3] : box[2]};
    const float low[3] = {dz >= 0.0f ? box[0] : box[1], 0.0f, dx <= 0.0f ? box[2] : box[3]};
    // The test asks for one end strictly on the negative side and the other on the positive
    // side or on the line. A box not a number answers false to both.
    return Math_CrossXZ(q, p, high) < 0.0f || Math_CrossXZ(q, p, low) >= 0.0f;
}

// The origin is the centre of cell 0, so that cell reaches half a cell to either side. With origin
// 0 and size 10, x = 4.9 gives column 0 and 5.1 column 1. A coordinate that is not a number
// converts to a negative value and so finds no cell.
QQuadCell* QQuadData::GetCell(const float* point) const {
    if (!m_loaded || m_cellSize[0] == 0.0f || m_cellSize[1] == 0.0f) return nullptr;
    float fx, fz;
    GridCoords(m_origin, m_cellSize, point, &fx, &fz);
    const long column = NearestWhole(fx);
    const long row = NearestWhole(fz);
    if (column >= m_gridSize[0] || row >= m_gridSize[1] || column < 0 || row < 0) return nullptr;
    return &m_cells[row * m_gridSize[0] + column];
}

int QQuadData::GetCellRange(const float* lo, const float* hi, int* c0, int* c1, int* r0, int* r1) const {
    if (!m_loaded || m_cellSize[0] == 0.0f || m_cellSize[1] == 0.0f) return 0;
    float ax, az, bx, bz;
    GridCoords(m_origin, m_cellSize, lo, &ax, &az);
    GridCoords(m_origin, m_cellSize, hi, &bx, &bz);
    const float limit = 1.0e9f;  // well inside what the conversion rounds
    // Asked as "not below the limit" so that a NaN, which fails every comparison, also ends here.
    if (!(std::fabs(ax) < limit && std::fabs(az) < limit && std::fabs(bx) < limit && std::fabs(bz) < limit))
        return -1;
    // The ends are sorted after rounding, since a negative cell size would swap them. With size 10
    // and 4 columns, x from -12 to 17 gives -1 and 2, cut to 0..2; x from 41 to 60 gives 4..3,
    // which is empty.
    const long ca = NearestWhole(ax), cb = NearestWhole(bx), ra = NearestWhole(az), rb = NearestWhole(bz);
    *c0 = int(std::max(std::min(ca, cb), 0L));
    *c1 = int(std::min(std::max(ca, cb), long(m_gridSize[0]) - 1));
    *r0 = int(std::max(std::min(ra, rb), 0L));
    *r1 = int(std::min(std::max(ra, rb), long(m_gridSize[1]) - 1));
    return *c0 <= *c1 && *r0 <= *r1 ? 1 : 0;
}

// A zero cell size needs no test of its own: the division gives an infinity or a NaN, which the
// limit turns away.
bool QQuadData::GetClampedCellRange(const float* lo, const float* hi, int* c0, int* c1, int* r0, int* r1) const {
    if (!m_loaded) return false;
    float ax, az, bx, bz;
    GridCoords(m_origin, m_cellSize, lo, &ax, &az);
    GridCoords(m_origin, m_cellSize, hi, &bx, &bz);
    // Within this the conversion rounds, and the clamped cell rises or falls with the point.
    const float limit = 1.0e9f;
    if (!(std::fabs(ax) < limit && std::fabs(az) < limit && std::fabs(bx) < limit && std::fabs(bz) < limit))
        return false;
    // As GetCellIndexClamped clamps, an empty grid giving -1.
    auto clamp = [](long v, long size) {
        if (v < 0) v = 0;
        if (v >= size) v = size - 1;
        return int(v);
    };
    const int ca = clamp(NearestWhole(ax), m_gridSize[0]), cb = clamp(NearestWhole(bx), m_gridSize[0]);
    const int ra = clamp(NearestWhole(az), m_gridSize[1]), rb = clamp(NearestWhole(bz), m_gridSize[1]);
    *c0 = std::min(ca, cb);
    *c1 = std::max(ca, cb);
    *r0 = std::min(ra, rb);
    *r1 = std::max(ra, rb);
    return true;
}

// Takes grid coordinates, already divided by the cell size, as the walk in SegmentCrossesWall
// steps in them.
QQuadCell* QQuadData::GetCellAt(float fx, float fz) const {
    if (!m_loaded) return nullptr;
    const long column = NearestWhole(fx);
    const long row = NearestWhole(fz);
    if (column >= m_gridSize[0] || row >= m_gridSize[1] || column < 0 || row < 0) return nullptr;
    return &m_cells[row * m_gridSize[0] + column];
}

// The grid must be loaded, as this does not look at m_loaded. The upper clamp comes last, so an
// empty grid gives -1 and a caller must not index with that.
void QQuadData::GetCellIndexClamped(const float* point, int* column, int* row) const {
    float fx, fz;
    GridCoords(m_origin, m_cellSize, point, &fx, &fz);
    long c = NearestWhole(fx), r = NearestWhole(fz);
    if (c < 0) c = 0;
    if (c >= m_gridSize[0]) c = m_gridSize[0] - 1;
    if (r < 0) r = 0;
    if (r >= m_gridSize[1]) r = m_gridSize[1] - 1;
    *column = int(c);
    *row = int(r);
}

QQuad* QQuadData::GetQuadVerts(const uint16_t* entry, float* verts[4]) const {
    if (!m_blob[1]) return nullptr;
    QQuad* quad = GetQuad(*entry);
    GetVerts(quad, verts);
    return quad;
}

// The pointers lead into the mesh itself, so writing through them changes the quad.
void QQuadData::GetVerts(QQuad* quad, float* verts[4]) {
    for (int i = 0; i < 4; ++i) verts[i] = quad->vert[i];
}

// Comes to a division by 32768: 16384 gives 0.5 and 32767 just under 1.
void QQuadData::DecodeNormal(const QQuad* quad, float* normal) {
    for (int i = 0; i < 3; ++i) normal[i] = float(quad->normal[i]) * 2.0f * (1.0f / 65536.0f);
}

bool QQuadData::IsPointOnCell(const float* point) const {
    const QQuadCell* cell = GetCell(point);
    if (!cell) return false;
    const uint16_t* list = GetList(cell);
    for (int i = 0; i < cell->numQuads; ++i) {
        float* v[4];
        if (GetQuadVerts(&list[i], v) && Math_PointInQuadXZ(point, v[0], v[1], v[2], v[3])) return true;
    }
    return false;
}

// The incoming point is not read. Each candidate lies beyond corner 0, away from corner 2 by half
// the diagonal: corners at 10 and 20 give 10 + 0.5 * (10 - 20) = 5. On failure the point is left
// at the last quad's candidate.
bool QQuadData::FindFreeSpot(float* point) const {
    static const float kRadii[5] = {0.5f, 1.0f, 2.0f, 3.0f, 4.0f};
    const int n = int(GetNumQuads());
    for (int i = 0; i < n; ++i) {
        const QQuad* q = GetQuad(i);
        for (int k = 0; k < 3; ++k) point[k] = q->vert[0][k] + 0.5f * (q->vert[0][k] - q->vert[2][k]);
        bool free = true;
        for (float r : kRadii)
            if (!BWorldSim_ProbeRing(point, r)) {
                free = false;
                break;
            }
        if (free) return true;
    }
    return false;
}

// True means that no wall is crossed, whatever the name suggests; a null cell, off the grid, has
// none.
bool QQuadData::CellCrossesWall(const QQuadCell* cell, const float* p, const float* q) const {
    if (!cell) return true;
    const uint16_t* list = GetList(cell);
    for (int i = 0; i < cell->numWallQuads; ++i)
        if (QQuad_FindCrossedEdge(GetQuad(list[i]), p, q) >= 0) return false;
    return true;
}

// Walks the grid from p to q one whole cell at a time along the longer axis, with the other axis
// moving by the slope. From (0, 0) to (3, 1) in grid units the steps are 1 and 1/3, and the cells
// tested are (0,0), (1,0), (2,0), (2,1) and (3,1).
bool QQuadData::SegmentCrossesWall(const float* p, const float* q) const {
    if (!m_loaded) return true;  // no grid, no walls
    float px, pz, qx, qz;
    GridCoords(m_origin, m_cellSize, p, &px, &pz);
    GridCoords(m_origin, m_cellSize, q, &qx, &qz);
    const float dx = qx - px, dz = qz - pz;
    float stepX, stepZ;
    long steps;
    if (std::fabs(dz) <= std::fabs(dx)) {
        stepX = dx < 0.0f ? -1.0f : 1.0f;
        stepZ = dx != 0.0f ? std::fabs(dz / dx) : 0.0f;
        if (dz < 0.0f) stepZ = -stepZ;
        steps = NearestWhole(std::fabs(dx));
    } else {
        stepZ = dz < 0.0f ? -1.0f : 1.0f;
        stepX = std::fabs(dx / dz);
        if (dx < 0.0f) stepX = -stepX;
        steps = NearestWhole(std::fabs(dz));
    }
    const QQuadCell* goal = GetCellAt(qx, qz);
    const QQuadCell* current = GetCellAt(px, pz);
    const QQuadCell* tested = nullptr;
    bool anyTested = false;
    // Neighbouring steps often land in the same cell, so a cell just tested is not tested again.
    auto test = [&](const QQuadCell* cell) {
        if (anyTested && cell == tested) return true;
        anyTested = true;
        tested = cell;
        return CellCrossesWall(cell, p, q);
    };
    float x = px, z = pz;
    for (long i = 0; i <= steps; ++i) {
        if (current == goal) return CellCrossesWall(goal, p, q);
        if (!test(current)) return false;
        x += stepX;
        // Tested between the x and the z move, so the cell passed at a diagonal step is not
        // skipped.
        if (!test(GetCellAt(x, z))) return false;
        z += stepZ;
        current = GetCellAt(x, z);
    }
    return true;
}

int QQuad_FindCrossedEdge(const QQuad* quad, const float* p, const float* q) {
    for (int e = 0; e < 4; ++e) {
        // Exits count as well as walls, since any value but 0 passes.
        if (!quad->wall[e]) continue;
        // The mask closes the quad: edge 3 runs from corner 3 back to corner 0. Corner order
        // matters, as the crossing test accepts one direction only.
        if (Math_SegmentsCrossXZ(quad->vert[e], quad->vert[(e + 1) & 3], p, q)) return e;
    }
    return -1;
}
