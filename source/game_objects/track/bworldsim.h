// The simulation's view of the track: quads of the drivable world with their planes, and the
// cached ground position of a body.
#pragma once

#include <cstdint>

// One simulation quad: four corners and the plane through them.
struct SimQuad {
    float corner[4][3];
    float normal[3];  // unit, upwards
    int32_t surface;  // surface type 0 to 22
};

// A body's last ground look-up: the quad it found and the ground height there.
struct SimPos {
    const SimQuad* quad;
    float height;
    float normal[3];
};
static_assert(sizeof(SimPos) == 20);

// Clears the position: no quad.
void BWorldSim_InitPos(SimPos* sp);
// The quad under the position (the cached one is tried first), or null off the world.
const SimQuad* BWorldSim_FindQuad(SimPos* sp, const float* pos);
// Sets the height to the ground under the position; 0 off the world, the height then unchanged.
int BWorldSim_PutOnGround(SimPos* sp, const float* pos);

// True when the eight points at the radius around the point (x and z, at its height) are all on
// the world; the point itself is not probed.
bool BWorldSim_ProbeRing(const float* point, float radius);

// A surface record.
struct SurfaceInfo {
    int32_t type;
};
// Records 0 to 22; any other type gives record 0.
const SurfaceInfo* Surface_GetInfo(int32_t type);

// Test seam: the world answers from these quads (in plan view) until called again; null clears.
void BWorldSim_SetTestQuads(const SimQuad* quads, int count);
