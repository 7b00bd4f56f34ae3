#include "source/game_objects/track/bworldsim.h"

#include <cstring>

#include "source/game_objects/common/newton.h"
#include "source/game_objects/track/qquaddata.h"
#include "source/game_objects/track/streamer.h"
#include "source/utilities/math/mathkrv.h"

namespace {

const float kLevelReach = 2.0f;  // a quad whose corner 0 is this far above the point is ignored

float PlaneHeight(const SimPos& pos, const float* p) {
    const float* o = pos.planePoint;
    const float* n = pos.normal;
    return o[1] - ((p[0] - o[0]) * n[0] + (p[2] - o[2]) * n[2]) / n[1];
}

inline bool InsideCorners(const float (*v)[3], const float* p) { return Math_PointInQuadXZ(p, v[0], v[1], v[2], v[3]); }

// The compartment slot that last held a cached quad: every wheel of every car asks each step,
// nearly always about a quad of the same few compartments.
int gLastHolder = 0;

// A cached quad is trusted only while a loaded compartment still holds it. The slot that held the
// last one is asked first; only when it does not hold this one are all asked.
bool QuadStillLoaded(Streamer* world, const QQuad* quad) {
    const QQuadData* hinted = world->GetCompartmentSimData(gLastHolder, 0);
    if (hinted && hinted->HoldsQuad(quad)) return true;
    for (int n = 0; n < Streamer::kMaxNumCompartmentInADrive; ++n) {
        const QQuadData* data = world->GetCompartmentSimData(n, 0);
        if (data && data->HoldsQuad(quad)) {
            gLastHolder = n;
            return true;
        }
    }
    return false;
}

int SearchData(const QQuadData* data, const float* point, SimPos* pos, int level) {
    if (!data) {
        BWorldSim_ClearPos(pos);
        return 0;
    }
    return BWorldSim_SearchCell(data->GetCell(point), data, point, pos, level);
}

}  // namespace

void BWorldSim_InitPos(SimPos* pos) { std::memset(pos, 0, sizeof(*pos)); }
void BWorldSim_ClearPos(SimPos* pos) { std::memset(pos, 0, sizeof(*pos)); }

int BWorldSim_SearchCell(const QQuadCell* cell, const QQuadData* data, const float* p, SimPos* pos, int level) {
    if (!cell) {
        BWorldSim_ClearPos(pos);
        return 0;
    }
    const uint16_t* list = QQuadData::GetList(cell);
    bool found = false;
    for (int i = 0; i < cell->numQuads; ++i) {
        if (!data->GetNumQuads()) continue;
        const QQuad* q = data->GetQuad(list[i]);
        if (!(p[1] + kLevelReach > q->vert[0][1])) continue;
        const int own = q->levelAttribute & 15;
        if (level != 0 && own != 0 && own != level) continue;
        if (!InsideCorners(q->vert, p)) continue;
        pos->eQuad = q;
        pos->surface = q->surface;
        pos->attribute = uint16_t(q->levelAttribute >> 4);
        QQuadData::DecodeNormal(q, pos->normal);
        std::memcpy(pos->planePoint, q->vert[0], sizeof(pos->planePoint));
        std::memcpy(pos->privateVerts, q->vert, sizeof(pos->privateVerts));
        found = true;
        if (q->vert[0][1] > p[1] - kLevelReach) return 1;
    }
    if (found) return 1;
    BWorldSim_ClearPos(pos);
    return 0;
}

int BWorldSim_FindQuad(const float* point, SimPos* pos) {
    Streamer* world = Streamer::GetWorld();
    int level = 0;
    if (pos->eQuad) {
        const bool loaded = world && QuadStillLoaded(world, pos->eQuad);
        if (loaded && InsideCorners(pos->privateVerts, point) && pos->eQuad->vert[0][0] == pos->privateVerts[0][0])
            return 1;
        level = loaded ? (pos->eQuad->levelAttribute & 15) : 0;
    }
    pos->cacheWord = 0;
    if (!world) {
        BWorldSim_ClearPos(pos);
        return 0;
    }
    const QQuadData* searched[3];
    int count = 0;
    for (int which : {1, 0, 2}) {
        const QQuadData* data = world->GetCompartment(which, 0);
        if (SearchData(data, point, pos, level)) return 1;
        searched[count++] = data;
    }
    // Then every other loaded compartment: those searched already would fail again.
    for (int n = 0; n < Streamer::kMaxNumCompartmentInADrive; ++n) {
        const QQuadData* data = world->GetCompartmentSimData(n, 0);
        if (data == searched[0] || data == searched[1] || data == searched[2]) continue;
        if (data && data->IsLoaded() && SearchData(data, point, pos, level)) return 1;
    }
    BWorldSim_ClearPos(pos);
    return 0;
}

int BWorldSim_PutOnGround(SimPos* pos, float* point) {
    if (!BWorldSim_FindQuad(point, pos)) return 0;
    point[1] = PlaneHeight(*pos, point);
    return 1;
}

bool BWorldSim_GetGroundHeight(SimPos* pos, const float* point, float* height) {
    if (!BWorldSim_FindQuad(point, pos)) {
        *height = 0.0f;
        return false;
    }
    *height = point[1] - PlaneHeight(*pos, point);
    return true;
}

namespace {

// Points that found no ground, with the world and its ground as they were: a prop waiting for the
// compartment under it asks every step, and until some ground comes or goes it finds none again.
struct GroundMiss {
    float point[3];
    const Streamer* world;
    uint32_t changes;
};
GroundMiss gMisses[16];
int gMissCount = 0, gNextMiss = 0;

bool MissedBefore(const float* point) {
    const Streamer* world = Streamer::GetWorld();
    const uint32_t changes = QQuadData::Changes();
    for (int i = 0; i < gMissCount; ++i) {
        const GroundMiss& miss = gMisses[i];
        if (miss.world == world && miss.changes == changes && std::memcmp(miss.point, point, sizeof(miss.point)) == 0)
            return true;
    }
    return false;
}

void NoteMiss(const float* point) {
    GroundMiss& miss = gMisses[gNextMiss];
    std::memcpy(miss.point, point, sizeof(miss.point));
    miss.world = Streamer::GetWorld();
    miss.changes = QQuadData::Changes();
    gNextMiss = (gNextMiss + 1) % 16;
    if (gMissCount < 16) ++gMissCount;
}

}  // namespace

bool BWorldSim_GroundUnderPoint(const float* point, const QQuad** quad, float* ground, float* normal) {
    SimPos pos;
    BWorldSim_InitPos(&pos);
    const float sim[3] = {point[0], point[1], -point[2]};
    // The search looks into every loaded compartment: one that found nothing finds nothing again
    // while the same ground is loaded.
    const bool missed = MissedBefore(sim);
    if (missed || !BWorldSim_FindQuad(sim, &pos)) {
        if (!missed) NoteMiss(sim);
        *quad = nullptr;
        std::memcpy(ground, point, 3 * sizeof(float));
        normal[0] = 0.0f;
        normal[1] = 1.0f;
        normal[2] = 0.0f;
        return false;
    }
    *quad = pos.eQuad;
    ground[0] = point[0];
    ground[1] = PlaneHeight(pos, sim);
    ground[2] = point[2];
    normal[0] = pos.normal[0];
    normal[1] = pos.normal[1];
    normal[2] = -pos.normal[2];
    return true;
}

bool BWorldSim_IsPointInCompartment(const QQuadData* data, const float* point) {
    return data && data->IsPointOnCell(point);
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
        if (!BWorldSim_FindQuad(probe, &pos)) return false;
    }
    return true;
}

const QQuad* BWorldSim_LoadedGroundQuad(const Newton* body) {
    const QQuad* q = body->groundPos.eQuad;
    Streamer* world = Streamer::GetWorld();
    return q && world && QuadStillLoaded(world, q) ? q : nullptr;
}

float BWorldSim_GetQuadShade(const Newton* body) {
    const QQuad* q = BWorldSim_LoadedGroundQuad(body);
    if (!q) return 128.0f;
    return float(q->shade[0] + q->shade[1] + q->shade[2] + q->shade[3]) / 4.0f;
}
