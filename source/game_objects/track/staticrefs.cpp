/*
 * Files world objects and the level's static footprints into a square grid of cells so that other
 * code can look up what stands near a point. World objects hang in intrusive doubly linked lists,
 * one per cell plus a global and a pending one; a moved object waits in the pending list until the
 * refile. Static objects are held as indices in one shared buffer, cut into a run per cell. A
 * reset empties every list and then rebuilds the runs from the level, so the level has to be
 * loaded first.
 */
#include "source/game_objects/track/staticrefs.h"

#include <cmath>

#include "cmn/tarn/memstd.h"
#include "source/sim/gob_manager/levelmanager.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/system_init/systemmanager.h"

namespace {
// Built before anything can file an object and kept for the whole run.
BaseObjList gCells[kStaticRefsGridSize * kStaticRefsGridSize];
BaseObjList gGlobal;
BaseObjList gPending;
uint16_t* gBuffer;

int CellCoord(float v) {
    // The half-grid offset puts the world origin in the middle of cell 32, which spans about -25
    // to 25. For v = 26, c is 32.52 and the result 33; for v = -26, c is 31.48 and the result 31.
    const float c = v / float(kStaticRefsCellUnits) + float(kStaticRefsGridSize / 2);
    // Compared before converting so that far or broken positions land in the border cells.
    if (!(c >= 0.0f)) return 0;
    if (c >= float(kStaticRefsGridSize - 1)) return kStaticRefsGridSize - 1;
    // c + 0.5 is positive here, where truncating is rounding down.
    return int(c + 0.5f);
}

// The first object's back link points at the sentinel, not at null, so unlinking needs no
// knowledge of which list holds the object. The object must be in no list when it comes here,
// since its old links are overwritten.
void LinkAtHead(BaseObjList* list, BaseObj* object) {
    BaseObj* head = list->First();
    object->m_next = head;
    object->m_prev = &list->sentinel;
    if (head) head->m_prev = object;
    list->sentinel.m_next = object;
}

void ClearList(BaseObjList* list) {
    list->staticCount = 0;
    list->staticList = nullptr;
    list->sentinel.m_next = nullptr;
    list->sentinel.m_prev = nullptr;
}

// The level's static objects; none while the systems are down.
LevelManager* Level() { return systemManager() ? levelManager() : nullptr; }

int NumStaticObjects() {
    LevelManager* level = Level();
    return level ? level->GetNumStaticObjects() : 0;
}

// Build runs this for both its counting and its filling pass, so both visit the same cells.
// Level() is not checked here: callers first need a positive count from NumStaticObjects, which a
// missing level cannot give.
template <typename F>
void ForEachCellOf(int index, F&& f) {
    const LevelStaticObject* object = Level()->GetStaticObject(index);
    if (!object) return;
    int x0, z0, x1, z1;
    StaticRefs_CellRangeOfFootprint(object->corners, &x0, &z0, &x1, &z1);
    for (int z = z0; z <= z1; ++z)
        for (int x = x0; x <= x1; ++x) f(StaticRefs_GetCell(x, z));
}
}  // namespace

void StaticRefs_CellFromPosition(const float* position, int* cellX, int* cellZ) {
    *cellX = CellCoord(position[0]);
    *cellZ = CellCoord(position[2]);
}

BaseObjList* StaticRefs_GetCell(int cellX, int cellZ) {
    if (cellX < 0 || cellX >= kStaticRefsGridSize || cellZ < 0 || cellZ >= kStaticRefsGridSize) return nullptr;
    return &gCells[cellX * kStaticRefsGridSize + cellZ];
}

// Cells are stored x first, so the cells of one x lie side by side and the caller can index them
// by z.
BaseObjList* StaticRefs_GetCellColumn(int cellX) {
    if (cellX < 0 || cellX >= kStaticRefsGridSize) return nullptr;
    return &gCells[cellX * kStaticRefsGridSize];
}

BaseObjList* StaticRefs_GetCellOfPoint(const float* point) {
    int x, z;
    StaticRefs_CellFromPosition(point, &x, &z);
    return StaticRefs_GetCell(x, z);
}

BaseObjList* StaticRefs_GetGlobalList() { return &gGlobal; }

void StaticRefs_CellRangeOfFootprint(const float corners[4][2], int* minX, int* minZ, int* maxX, int* maxZ) {
    // The first corner seeds all four outputs, so they may come in uninitialised. Corners are
    // clamped to the grid, so a footprint beyond the edge still gets border cells.
    for (int i = 0; i < 4; ++i) {
        const float p[3] = {corners[i][0], 0.0f, corners[i][1]};
        int x, z;
        StaticRefs_CellFromPosition(p, &x, &z);
        if (i == 0 || x < *minX) *minX = x;
        if (i == 0 || x > *maxX) *maxX = x;
        if (i == 0 || z < *minZ) *minZ = z;
        if (i == 0 || z > *maxZ) *maxZ = z;
    }
}

void StaticRefs_Insert(BaseObj* object) {
    float p[3];
    object->GetPosition(p);
    LinkAtHead(StaticRefs_GetCellOfPoint(p), object);
}

// Clearing both links makes a second call on the same object do nothing.
void StaticRefs_Unlink(BaseObj* object) {
    if (object->m_prev) object->m_prev->m_next = object->m_next;
    if (object->m_next) object->m_next->m_prev = object->m_prev;
    object->m_next = nullptr;
    object->m_prev = nullptr;
}

void StaticRefs_MarkMoved(BaseObj* object) {
    StaticRefs_Unlink(object);
    LinkAtHead(&gPending, object);
}

void StaticRefs_RefileMoved() {
    CallTrace_Note("StaticRefs_RefileMoved");
    // Each pass takes the head out of the pending list before filing it, so the loop ends when the
    // list is empty.
    while (BaseObj* object = gPending.First()) {
        StaticRefs_Unlink(object);
        StaticRefs_Insert(object);
    }
}

void StaticRefs_AddGlobal(BaseObj* object) { LinkAtHead(&gGlobal, object); }

// Clearing the cells drops their pointers into the buffer but not gBuffer itself, which Build
// still needs to free the old block.
void StaticRefs_Reset() {
    for (BaseObjList& cell : gCells) ClearList(&cell);
    ClearList(&gGlobal);
    ClearList(&gPending);
    StaticRefs_Build();
}

// Count, allocate, then fill. A footprint from (0, 0) to (100, 50) covers cells x 32..34 and z
// 32..33, so it adds 6 entries, or 12 bytes.
void StaticRefs_Build() {
    // A buffer of an earlier build goes first, before the counts are made again.
    StaticRefs_Free();
    const int n = NumStaticObjects();
    if (n <= 0) return;
    uint32_t total = 0;
    for (int i = 0; i < n; ++i)
        ForEachCellOf(i, [&](BaseObjList* cell) {
            ++cell->staticCount;
            ++total;
        });
    gBuffer = static_cast<uint16_t*>(MEM_alloc("StaticRefs", int32_t(2 * total), 0));
    // Without a buffer the counts must go back to zero, or readers would walk a null list.
    if (!gBuffer) {
        for (BaseObjList& cell : gCells) cell.staticCount = 0;
        return;
    }
    uint16_t* next = gBuffer;
    for (int z = 0; z < kStaticRefsGridSize; ++z)
        for (int x = 0; x < kStaticRefsGridSize; ++x) {
            BaseObjList* cell = StaticRefs_GetCell(x, z);
            cell->staticList = next;
            next += cell->staticCount;
            // The count is reused as the write position in the fill below, and ends at its old
            // value.
            cell->staticCount = 0;
        }
    // Objects are visited in rising order, so each cell's indices are sorted.
    for (int i = 0; i < n; ++i)
        ForEachCellOf(i, [&](BaseObjList* cell) { cell->staticList[cell->staticCount++] = uint16_t(i); });
}

void StaticRefs_Free() {
    if (!gBuffer) return;
    MEM_free(gBuffer);
    gBuffer = nullptr;
    for (BaseObjList& cell : gCells) {
        cell.staticCount = 0;
        cell.staticList = nullptr;
    }
}
