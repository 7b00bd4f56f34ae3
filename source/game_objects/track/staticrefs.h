// The static-reference grid: 64 x 64 cells of 50 units centred on the world origin. Each cell
// lists the level's static objects standing in it (by index, for the wall queries) and heads an
// intrusive list of the world objects filed there. A global list holds the objects searched
// everywhere and a pending list the objects that moved since the last refile.
#pragma once

#include <cstdint>

#include "source/game_objects/common/baseobj.h"

enum { kStaticRefsGridSize = 64, kStaticRefsCellUnits = 50 };

struct BaseObjList {
    uint32_t staticCount;
    uint16_t* staticList;  // inside the "StaticRefs" buffer
    BaseObj sentinel;      // its next link is the first object of the list

    BaseObj* First() const { return sentinel.Next(); }
};

// round(x / 50 + 32) and round(z / 50 + 32), each clamped to 0..63.
void StaticRefs_CellFromPosition(const float* position, int* cellX, int* cellZ);
// Null outside 0..63.
BaseObjList* StaticRefs_GetCell(int cellX, int cellZ);
// The 64 cells of one x in order of z (entry z is StaticRefs_GetCell(cellX, z)); null outside 0..63.
BaseObjList* StaticRefs_GetCellColumn(int cellX);
// The cell under a point, clamped into the grid.
BaseObjList* StaticRefs_GetCellOfPoint(const float* point);
BaseObjList* StaticRefs_GetGlobalList();
// The cell rectangle covering a static footprint (x, z of four corners).
void StaticRefs_CellRangeOfFootprint(const float corners[4][2], int* minX, int* minZ, int* maxX, int* maxZ);

// Files the object at the head of the cell under its position.
void StaticRefs_Insert(BaseObj* object);
void StaticRefs_Unlink(BaseObj* object);
// Moves the object to the pending list; the next refile puts it where it then stands.
void StaticRefs_MarkMoved(BaseObj* object);
void StaticRefs_RefileMoved();
void StaticRefs_AddGlobal(BaseObj* object);

// Level start and boom restart: every list emptied, the static lists rebuilt from the level.
void StaticRefs_Reset();
void StaticRefs_Build();
// Level end: the static lists let go.
void StaticRefs_Free();
