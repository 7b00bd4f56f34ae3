#include "source/game_objects/track/staticrefs.h"

#include "source/game_objects/common/baseobj.h"
#include "source/utilities/debug/calltrace.h"

namespace {
StaticRefsCell gCells[kStaticRefsGridSize][kStaticRefsGridSize];
StaticRefsCell gOffGrid;

int Clamp(int v) { return v < 0 ? 0 : v >= kStaticRefsGridSize ? kStaticRefsGridSize - 1 : v; }
}  // namespace

void StaticRefs_CellFromPosition(const float* position, int* cellX, int* cellZ) {
    *cellX = Clamp(int(position[0] / float(kStaticRefsCellUnits)) + kStaticRefsGridSize / 2);
    *cellZ = Clamp(int(position[2] / float(kStaticRefsCellUnits)) + kStaticRefsGridSize / 2);
}

StaticRefsCell* StaticRefs_GetCell(int cellX, int cellZ) {
    if (cellX < 0 || cellX >= kStaticRefsGridSize || cellZ < 0 || cellZ >= kStaticRefsGridSize) return nullptr;
    return &gCells[cellZ][cellX];
}

StaticRefsCell* StaticRefs_GetOffGridList() { return &gOffGrid; }

// Objects do not report moves yet, so nothing is pending.
void StaticRefs_RefileMoved() { CallTrace_Note("StaticRefs_RefileMoved"); }

void StaticRefs_Link(StaticRefsCell* cell, BaseObj* object) {
    object->m_next = cell->head;
    cell->head = object;
}

void StaticRefs_Unlink(StaticRefsCell* cell, BaseObj* object) {
    for (BaseObj** at = &cell->head; *at; at = &(*at)->m_next) {
        if (*at == object) {
            *at = object->m_next;
            object->m_next = nullptr;
            return;
        }
    }
}

void StaticRefs_Clear() {
    for (auto& row : gCells)
        for (StaticRefsCell& cell : row) cell.head = nullptr;
    gOffGrid.head = nullptr;
}

// The level's objects file themselves into the cells as they are made; the grid starts empty.
void StaticRefs_Reset() { StaticRefs_Clear(); }
void StaticRefs_Free() { StaticRefs_Clear(); }
