// The static-reference grid: 64 x 64 cells of 50 units over the world, each heading a list of
// the world objects standing in it, and one list for the objects kept outside the grid.
#pragma once

class BaseObj;

enum { kStaticRefsGridSize = 64, kStaticRefsCellUnits = 50 };

struct StaticRefsCell {
    BaseObj* head;
};

// x / 50 + 32 and z / 50 + 32, each clamped to 0..63.
void StaticRefs_CellFromPosition(const float* position, int* cellX, int* cellZ);
// Null outside the grid.
StaticRefsCell* StaticRefs_GetCell(int cellX, int cellZ);
StaticRefsCell* StaticRefs_GetOffGridList();
// Files every object that moved into the cell of its new position.
void StaticRefs_RefileMoved();

// Puts an object at the head of a cell's list; unlinks it from a list.
void StaticRefs_Link(StaticRefsCell* cell, BaseObj* object);
void StaticRefs_Unlink(StaticRefsCell* cell, BaseObj* object);
// Empties every cell and the off-grid list.
void StaticRefs_Clear();
// Level start: an empty grid. Level end: the grid let go.
void StaticRefs_Reset();
void StaticRefs_Free();
