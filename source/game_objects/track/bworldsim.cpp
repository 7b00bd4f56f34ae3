#include "source/game_objects/track/bworldsim.h"

#include "source/utilities/math/mathkrv.h"

namespace {

const SimQuad* gQuads = nullptr;
int gQuadCount = 0;

// Plan-view containment in the corners' bounding rectangle, edges included.
bool Contains(const SimQuad& q, const float* p) {
    float minX = q.corner[0][0], maxX = minX, minZ = q.corner[0][2], maxZ = minZ;
    for (int i = 1; i < 4; ++i) {
        if (q.corner[i][0] < minX) minX = q.corner[i][0];
        if (q.corner[i][0] > maxX) maxX = q.corner[i][0];
        if (q.corner[i][2] < minZ) minZ = q.corner[i][2];
        if (q.corner[i][2] > maxZ) maxZ = q.corner[i][2];
    }
    return p[0] >= minX && p[0] <= maxX && p[2] >= minZ && p[2] <= maxZ;
}

}  // namespace

void BWorldSim_SetTestQuads(const SimQuad* quads, int count) {
    gQuads = quads;
    gQuadCount = quads ? count : 0;
}

void BWorldSim_InitPos(SimPos* sp) {
    sp->quad = nullptr;
    sp->height = 0.0f;
    sp->normal[0] = 0.0f;
    sp->normal[1] = 1.0f;
    sp->normal[2] = 0.0f;
}

const SimQuad* BWorldSim_FindQuad(SimPos* sp, const float* pos) {
    if (sp->quad && Contains(*sp->quad, pos)) return sp->quad;
    for (int i = 0; i < gQuadCount; ++i) {
        if (Contains(gQuads[i], pos)) {
            sp->quad = &gQuads[i];
            return sp->quad;
        }
    }
    return nullptr;
}

int BWorldSim_PutOnGround(SimPos* sp, const float* pos) {
    const SimQuad* q = BWorldSim_FindQuad(sp, pos);
    if (!q) return 0;
    sp->height = Math_PlaneHeightAt(q->normal, q->corner[0], pos);
    for (int i = 0; i < 3; ++i) sp->normal[i] = q->normal[i];
    return 1;
}

bool BWorldSim_ProbeRing(const float* point, float radius) {
    // One position for all probes, so each may be answered from the last one's quad.
    SimPos pos;
    BWorldSim_InitPos(&pos);
    float probe[3] = {point[0], point[1], point[2]};
    const struct {
        int axis;
        float sign;
    } moves[8] = {{0, 1}, {2, 1}, {0, -1}, {0, -1}, {2, -1}, {2, -1}, {0, 1}, {0, 1}};
    for (const auto& m : moves) {
        probe[m.axis] += m.sign * radius;
        if (!BWorldSim_FindQuad(&pos, probe)) return false;
    }
    return true;
}

const SurfaceInfo* Surface_GetInfo(int32_t type) {
    static SurfaceInfo records[23];
    static bool filled = false;
    if (!filled) {
        for (int i = 0; i < 23; ++i) records[i].type = i;
        filled = true;
    }
    if (type < 0 || type > 22) type = 0;
    return &records[type];
}
