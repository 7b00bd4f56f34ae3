// The world simulation's ground queries: which sim quad lies under a point, over the compartments
// the streamer holds, with a one-quad cache per querying object.
#pragma once

#include <cstdint>

#include "source/game_objects/track/surface.h"

struct Newton;
struct QQuad;
struct QQuadCell;
class QQuadData;

// A querying object's last ground quad; cleared, it holds no quad and every field is zero.
struct SimPos {
    float planePoint[3];     // corner 0 of the quad
    float normal[3];
    const QQuad* eQuad;
    float privateVerts[4][3];  // the quad's corners when it was found
    uint16_t attribute;
    uint16_t surface;
    uint16_t cacheWord;
};

void BWorldSim_InitPos(SimPos* pos);
void BWorldSim_ClearPos(SimPos* pos);
// 1 when a quad lies under the point, pos then describing it; else 0 with pos cleared.
int BWorldSim_FindQuad(const float* point, SimPos* pos);
// 1 with point.y set to the ground's height there; 0 off the world, the point unchanged.
int BWorldSim_PutOnGround(SimPos* pos, float* point);
// True with the point's height above the ground; false with 0 off the world.
bool BWorldSim_GetGroundHeight(SimPos* pos, const float* point, float* height);
// For callers whose frame has z reversed: the quad, ground point and normal in that frame.
bool BWorldSim_GroundUnderPoint(const float* point, const QQuad** quad, float* ground, float* normal);
bool BWorldSim_IsPointInCompartment(const QQuadData* data, const float* point);
// True when the eight points at the radius around the point (x and z, at its height) are all on
// the world; the point itself is not probed.
bool BWorldSim_ProbeRing(const float* point, float radius);
// The mean shade of the body's ground quad, 128 without one.
float BWorldSim_GetQuadShade(const Newton* body);
// The body's ground quad while a loaded compartment still holds it, else null: a jump of the
// player's compartments (a warp to a peer's race) reloads them under bodies that have not been
// stepped since.
const QQuad* BWorldSim_LoadedGroundQuad(const Newton* body);
int BWorldSim_SearchCell(const QQuadCell* cell, const QQuadData* data, const float* point, SimPos* pos, int level);

