// A compartment's simulation quads ("mesh.sim"): the quad records and a grid of cells over the
// compartment in x/z, each cell listing the quads that touch it by 16-bit index. The blob is
// fixed up in place: once checked, its stored positions become addresses.
//
//   0        u32 N, then a word that becomes the quad array's address
//   8        QQuad[N], 64 bytes each
//   8+64N    origin x, z (centre of cell 0), cell size x, z, W, H
//   32+64N   QQuadCell[W H], row by row; each cell's word becomes its list's address
//   ...      the cells' u16 lists, in cell order
#pragma once

#include <cstdint>
#include <vector>

struct QQuad {
    float vert[4][3];       // edge i runs from corner i to corner i + 1
    uint8_t shade[4];
    int16_t normal[3];      // times 32768
    uint8_t surface;        // 0..22
    uint8_t levelAttribute; // low 4 bits the overpass level, high 4 bits an attribute
    uint8_t wall[4];        // per edge: 0 open, 1..254 wall, 255 exit
};
static_assert(sizeof(QQuad) == 64);

struct QQuadCell {
    uint16_t numQuads;
    uint16_t numWallQuads;  // leading entries the wall queries examine
    uint32_t list;          // the address of the first entry once fixed up
};
static_assert(sizeof(QQuadCell) == 8);

class QQuadData {
public:
    QQuadData() {}
    ~QQuadData() {}
    QQuadData(const QQuadData&) = delete;
    QQuadData& operator=(const QQuadData&) = delete;

    // Checks the whole layout against the size, then fixes the blob up; a bad blob is refused with
    // a message and leaves the data unloaded. The blob stays the caller's.
    bool Attach(void* blob, uint32_t size);
    // Loads the file through the file cache and keeps the buffer.
    bool LoadFile(const char* name);
    void Unload();
    bool IsLoaded() const { return m_loaded != 0; }
    // Counts every attach and unload of any ground data: while it stands still, no ground has
    // come or gone.
    static uint32_t Changes() { return ms_changes; }
    uint32_t GetNumQuads() const { return m_blob ? m_blob[0] : 0; }

    QQuadCell* GetCell(const float* point) const;
    QQuadCell* GetCellAt(float fx, float fz) const;
    void GetCellIndexClamped(const float* point, int* column, int* row) const;
    // The columns and rows of the grid's cells that GetCell can give for a point in the x/z box
    // from lo to hi (its cell numbers rise or fall with the point), cut to the grid:
    // 1 with the range, 0 when GetCell gives no cell for any point of the box, -1 when the box's
    // grid coordinates are too large to round (nothing is known).
    int GetCellRange(const float* lo, const float* hi, int* c0, int* c1, int* r0, int* r1) const;
    // The columns and rows that GetCellIndexClamped gives for the points of the x/z box from lo to
    // hi all lie in c0..c1 and r0..r1; false when the corners cannot tell (not loaded, or grid
    // coordinates too large to round or not numbers).
    bool GetClampedCellRange(const float* lo, const float* hi, int* c0, int* c1, int* r0, int* r1) const;
    // Inline: the wall and ground queries ask for every quad of every cell they look into.
    QQuad* GetQuad(int index) const { return reinterpret_cast<QQuad*>(uintptr_t(m_blob[1])) + index; }
    // The quad a list entry names and its corners; null when the compartment has no quads.
    QQuad* GetQuadVerts(const uint16_t* entry, float* verts[4]) const;
    static void GetVerts(QQuad* quad, float* verts[4]);
    static void DecodeNormal(const QQuad* quad, float* normal);
    static const uint16_t* GetList(const QQuadCell* cell) {
        return reinterpret_cast<const uint16_t*>(uintptr_t(cell->list));
    }
    bool IsPointOnCell(const float* point) const;
    // Whether the quad lies in this loaded data's quad array.
    bool HoldsQuad(const QQuad* quad) const {
        if (!m_loaded || !m_blob[0]) return false;
        const QQuad* first = GetQuad(0);
        return quad >= first && quad < first + m_blob[0];
    }
    // Moves the point to a spot with ground all round it; false when no quad offers one.
    bool FindFreeSpot(float* point) const;
    // True when the segment crosses no wall.
    bool SegmentCrossesWall(const float* p, const float* q) const;
    bool CellCrossesWall(const QQuadCell* cell, const float* p, const float* q) const;
    // The x/z box (least x, greatest x, least z, greatest z) round the corners of a cell's wall
    // quads, worked out when the data is attached; NaN where some corner is not a finite number.
    const float* WallBounds(const QQuadCell* cell) const;
    // The box round all the cells' wall boxes; null when no cell has walls.
    const float* AllWallBounds() const;
    // True when no edge with both ends in the box can pass Math_SegmentsCrossXZ against p-q:
    // the line through p and q misses the box as that test computes it. Every step of the test's
    // side of a corner is a correctly rounded operation, so the side worked out at the box's
    // extreme corners bounds the side worked out at any corner within it; nothing is proven for
    // a box or a segment with a coordinate that is not a finite number.
    static bool LineMissesBox(const float* box, const float* p, const float* q);

    // Whether a blob of this size holds a consistent mesh; why not, when it does not.
    static bool CheckLayout(const uint8_t* blob, uint32_t size, const char** why);

private:
    void FixUp(void* blob);

    const float* m_origin = nullptr;
    const float* m_cellSize = nullptr;
    const int32_t* m_gridSize = nullptr;
    uint32_t* m_blob = nullptr;
    QQuadCell* m_cells = nullptr;
    void* m_owned = nullptr;
    std::vector<uint32_t> m_aligned;  // a copy of a blob that did not start on a word
    std::vector<float> m_wallBounds;  // four per cell, see WallBounds, then the box round them all
    bool m_anyWalls = false;
    int32_t m_loaded = 0;
    static uint32_t ms_changes;
};

// The first flagged edge of the quad that the segment crosses outwards, or -1.
int QQuad_FindCrossedEdge(const QQuad* quad, const float* p, const float* q);
