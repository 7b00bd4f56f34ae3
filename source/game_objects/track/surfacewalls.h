// Walls: the flagged edges of the sim quads and the footprints of the level's static objects.
// The queries say whether the path of a point crosses one; the rigid bodies bounce off them.
#pragma once

#include <cstdint>

class Car_tObj;
class QQuadData;
struct QQuad;
struct QQuadCell;
struct Newton;

// The height a wall hit reports: every shape point below it counts.
inline constexpr float kWallHeight = 10000.0f;

// The wall flag (1..255) of the first wall the segment p -> q crosses, 0 when none, searching the
// player slot's previous, current and next compartments (a negative slot is slot 0). Overpass
// level 0 tests every quad, another level only quads of that level or of level 0.
int Surface_FindWallHit(const float* p, const float* q, float* normal, float* hit, float* height, int playerSlot,
                        int level);
// The same around compartment `compartment` instead of the player's current one.
int Surface_FindWallHitNear(const float* p, const float* q, float* normal, float* hit, float* height, int playerSlot,
                            int level, int compartment);
// The first walled quad of the cell's wall list that the segment crosses; others are the two
// compartments searched with `data`, asked what lies beyond an exit.
int Surface_CellWallHit(const QQuadCell* cell, const QQuadData* data, const QQuadData* const* others, const float* p,
                        const float* q, float* normal, float* hit, float* height);
int Surface_QuadWallHit(const QQuad* quad, const QQuadData* const* others, const float* p, const float* q,
                        float* normal, float* hit, float* height);
// The first edge of the quad the segment crosses that counts as a wall, -1 when none.
int Surface_QuadCrossedWall(const QQuad* quad, const QQuadData* const* others, const float* p, const float* q);
// An exit edge a -> b stops a body unless one of the other compartments has ground just beyond it.
bool Surface_IsExitBlocked(const float* a, const float* b, const QQuadData* const* others);
// 1 when the segment crosses the footprint of static object `index` (y taken from p).
int Surface_FootprintWallHit(int index, const float* p, const float* q, float* normal, float* hit, float* height);

// The compartment a car was last found in; it moves at most one compartment per query.
int Surface_GetCarCompartment(Car_tObj* car);
// Every car's tracked compartment becomes this one.
void Surface_ResetCarCompartments(int compartment);

// The per-step wall collision of a rigid body; exit edges bind it when obeysExits is set, and
// always for bodies that are not AI-driven or are near a human car.
void Surface_CollideBody(Newton* body, int obeysExits);
// True when an impulse was applied.
bool Surface_WallResponse(Newton* body, const float* normal, const float* hit, float depth, float height, int flag,
                          int obeysExits);
bool Surface_WallImpulse(Newton* body, const float* normal, const float* hit, float depth, float Us, float Uk,
                         float height);

// Non-zero when the segment from -> to leaves the road through a walled quad edge of a loaded
// compartment. Of several crossings the one nearest `from` is given: the wall's horizontal
// normal (pointing back to the road side), the crossing point and the fraction of the segment
// at which it lies. The car index and surface mask say who asks; every wall stops the line, and
// an exit edge where no other loaded compartment has ground beyond it.
int Surface_LineHitsWall(const float* from, const float* to, float* normal, float* point, float* value, int carIndex,
                         int surfaceMask);
// The loaded compartments that have walls, in the order Surface_LineHitsWall searches them, and
// all loaded compartments with ground (what lies beyond an exit): one who tests many segments at
// once (the camera) finds them once for all.
struct SurfaceWallSet {
    enum { kMax = 48 };
    const QQuadData* data[kMax];
    int count = 0;
    const QQuadData* ground[kMax];
    int groundCount = 0;
};
void Surface_GetWallSet(SurfaceWallSet* set);
// As Surface_LineHitsWall, in the compartments of the set.
int Surface_LineHitsWallIn(const SurfaceWallSet& set, const float* from, const float* to, float* normal, float* point,
                           float* value);
// Of the segments from -> ends[k], k < count, the first on which Surface_LineHitsWallIn may find a
// wall: it finds none on those before it (count when it finds none on any). Cheaper than asking
// for each segment when they are many and short; 0 for ends that are not all numbers.
int Surface_FirstWallHitFrom(const SurfaceWallSet& set, const float* from, const float (*ends)[3], int count);
