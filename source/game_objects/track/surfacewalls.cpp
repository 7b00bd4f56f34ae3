#include "source/game_objects/track/surfacewalls.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "cmn/tarn/vecrows.h"
#include "source/game_objects/ai/aivehicle.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/common/newton.h"
#include "source/game_objects/track/bworldsim.h"
#include "source/game_objects/track/qquaddata.h"
#include "source/game_objects/track/staticrefs.h"
#include "source/game_objects/track/streamer.h"
#include "source/sim/gob_manager/levelmanager.h"
#include "source/sim/physics/collide.h"
#include "source/sim/race/carrecordtracking.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/math/mathkrv.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/systemmanager.h"

namespace {

struct WallHit {
    float t = 2.0f;
    float normal[3] = {};
    float point[3] = {};
};

// The crossing of p-q with the edge a-b in x/z, as the fraction along p-q.
float CrossingFraction(const float* a, const float* b, const float* p, const float* q) {
    const float ex = b[0] - a[0], ez = b[2] - a[2];
    const float dx = q[0] - p[0], dz = q[2] - p[2];
    const float den = dx * ez - dz * ex;
    if (den == 0.0f) return 0.0f;
    return std::clamp(((a[0] - p[0]) * ez - (a[2] - p[2]) * ex) / den, 0.0f, 1.0f);
}

// An exit edge is a wall for the line only where no other loaded compartment has ground just
// beyond it: between two compartments of one road it is open.
bool ExitOpenIn(const SurfaceWallSet& set, const QQuadData* own, const float* a, const float* b) {
    for (int n = 0; n < set.groundCount; ++n) {
        if (set.ground[n] == own) continue;
        const QQuadData* others[2] = {set.ground[n], nullptr};
        if (!Surface_IsExitBlocked(a, b, others)) return true;
    }
    return false;
}

void TestQuad(const SurfaceWallSet& set, const QQuadData* data, const QQuad* quad, const float* p, const float* q,
              WallHit& hit) {
    for (int e = 0; e < 4; ++e) {
        if (!quad->wall[e]) continue;
        const float* a = quad->vert[e];
        const float* b = quad->vert[(e + 1) & 3];
        if (!Math_SegmentsCrossXZ(a, b, p, q)) continue;
        const float t = CrossingFraction(a, b, p, q);
        if (t >= hit.t) continue;
        const float ex = b[0] - a[0], ez = b[2] - a[2];
        const float len = std::sqrt(ex * ex + ez * ez);
        if (len == 0.0f) continue;
        if (quad->wall[e] == 255 && ExitOpenIn(set, data, a, b)) continue;
        hit.t = t;
        hit.normal[0] = -ez / len;
        hit.normal[1] = 0.0f;
        hit.normal[2] = ex / len;
        for (int i = 0; i < 3; ++i) hit.point[i] = p[i] + (q[i] - p[i]) * t;
    }
}

void TestData(const SurfaceWallSet& set, const QQuadData* data, const float* p, const float* q, WallHit& hit) {
    int c0, r0, c1, r1;
    data->GetCellIndexClamped(p, &c0, &r0);
    data->GetCellIndexClamped(q, &c1, &r1);
    if (c0 > c1) std::swap(c0, c1);
    if (r0 > r1) std::swap(r0, r1);
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) {
            const QQuadCell* cell = data->GetCellAt(float(c), float(r));
            if (!cell || !cell->numWallQuads || QQuadData::LineMissesBox(data->WallBounds(cell), p, q)) continue;
            const uint16_t* list = QQuadData::GetList(cell);
            for (int i = 0; i < cell->numWallQuads; ++i) TestQuad(set, data, data->GetQuad(list[i]), p, q, hit);
        }
}

}  // namespace

static_assert(int(SurfaceWallSet::kMax) == int(Streamer::kMaxNumCompartmentInADrive), "one entry per compartment");

void Surface_GetWallSet(SurfaceWallSet* set) {
    set->count = 0;
    set->groundCount = 0;
    Streamer* world = Streamer::GetWorld();
    if (!world) return;
    for (int n = 0; n < Streamer::kMaxNumCompartmentInADrive; ++n) {
        const QQuadData* data = world->GetCompartmentSimData(n, 0);
        if (!data || !data->IsLoaded() || !data->GetNumQuads()) continue;
        set->ground[set->groundCount++] = data;
        if (data->AllWallBounds()) set->data[set->count++] = data;
    }
}

int Surface_LineHitsWall(const float* from, const float* to, float* normal, float* point, float* value, int carIndex,
                         int surfaceMask) {
    (void)carIndex;
    (void)surfaceMask;
    SurfaceWallSet set;
    Surface_GetWallSet(&set);
    return Surface_LineHitsWallIn(set, from, to, normal, point, value);
}

int Surface_LineHitsWallIn(const SurfaceWallSet& set, const float* from, const float* to, float* normal, float* point,
                           float* value) {
    WallHit hit;
    for (int n = 0; n < set.count; ++n) {
        const QQuadData* data = set.data[n];
        // A compartment whose walls the line misses altogether is not looked into.
        if (!QQuadData::LineMissesBox(data->AllWallBounds(), from, to)) TestData(set, data, from, to, hit);
    }
    if (hit.t > 1.0f) return 0;
    for (int i = 0; i < 3; ++i) {
        normal[i] = hit.normal[i];
        point[i] = hit.point[i];
    }
    *value = hit.t;
    return 1;
}

namespace {

bool Finite(float v) { return std::isfinite(v); }

// The first of the segments from -> ends[k], k < count, that crosses a walled edge of the quad,
// count when none does. The crossing wants `from` on the edge's inner side or on it, which is the
// same for all of them, and the end strictly on the outer side; that side, worked out as the
// crossing test works it out, rises or falls with each coordinate of the end, so its least value
// over the box qlo..qhi round the ends bounds it at every one. Only an edge neither rules out is
// tried with each segment.
int FirstEdgeCrossing(const QQuad* quad, const float* from, const float (*ends)[3], int count, const float* qlo,
                      const float* qhi) {
    for (int e = 0; e < 4; ++e) {
        if (!quad->wall[e]) continue;
        const float* a = quad->vert[e];
        const float* b = quad->vert[(e + 1) & 3];
        if (!(Math_CrossXZ(b, a, from) >= 0.0f)) continue;
        // Math_CrossXZ(b, a, q) = (q.x - b.x) * (a.z - b.z) - (a.x - b.x) * (q.z - b.z).
        const float least[3] = {a[2] - b[2] >= 0.0f ? qlo[0] : qhi[0], 0.0f, a[0] - b[0] >= 0.0f ? qhi[1] : qlo[1]};
        if (Math_CrossXZ(b, a, least) >= 0.0f) continue;
        for (int k = 0; k < count; ++k)
            if (Math_SegmentsCrossXZ(a, b, from, ends[k])) {
                count = k;
                break;
            }
    }
    return count;
}

}  // namespace

int Surface_FirstWallHitFrom(const SurfaceWallSet& set, const float* from, const float (*ends)[3], int count) {
    if (count <= 0) return 0;
    if (!Finite(from[0]) || !Finite(from[2])) return 0;
    // The box round every point, whose cells hold all those the segments look into, and the box
    // round the far ends.
    float lo[3] = {from[0], 0.0f, from[2]}, hi[3] = {from[0], 0.0f, from[2]};
    float qlo[2] = {ends[0][0], ends[0][2]}, qhi[2] = {ends[0][0], ends[0][2]};
    for (int k = 0; k < count; ++k) {
        const float x = ends[k][0], z = ends[k][2];
        if (!Finite(x) || !Finite(z)) return 0;
        lo[0] = std::min(lo[0], x);
        hi[0] = std::max(hi[0], x);
        lo[2] = std::min(lo[2], z);
        hi[2] = std::max(hi[2], z);
        qlo[0] = std::min(qlo[0], x);
        qhi[0] = std::max(qhi[0], x);
        qlo[1] = std::min(qlo[1], z);
        qhi[1] = std::max(qhi[1], z);
    }
    // Every wall edge any of the searches could look at, and more: each segment's search looks
    // only into the cells between its ends' cells.
    int first = count;
    for (int n = 0; n < set.count && first > 0; ++n) {
        const QQuadData* data = set.data[n];
        int c0, c1, r0, r1;
        if (!data->GetClampedCellRange(lo, hi, &c0, &c1, &r0, &r1)) return 0;
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c) {
                const QQuadCell* cell = data->GetCellAt(float(c), float(r));
                if (!cell) continue;
                const uint16_t* list = QQuadData::GetList(cell);
                for (int i = 0; i < cell->numWallQuads && first > 0; ++i)
                    first = FirstEdgeCrossing(data->GetQuad(list[i]), from, ends, first, qlo, qhi);
            }
    }
    return first;
}

namespace {

// The overpass level of the query under way; 0 tests every level.
int gWantedLevel;

// One entry per car index, as many as the car manager holds.
enum { kTrackedCars = 24 };
int gCarCompartment[kTrackedCars];

bool Normalize(float* v) {
    const float len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    if (len == 0.0f) return false;
    for (int i = 0; i < 3; ++i) v[i] /= len;
    return true;
}

// The outward normal of the edge a -> b in x/z; false for a zero-length edge.
bool EdgeNormal(const float* a, const float* b, float* normal) {
    normal[0] = a[2] - b[2];
    normal[1] = 0.0f;
    normal[2] = b[0] - a[0];
    return Normalize(normal);
}

void Copy3(float* out, const float* v) { std::memcpy(out, v, 3 * sizeof(float)); }

// Static footprints of the cell, then the walls of the three compartments.
int SearchStatics(const float* p, const float* q, float* normal, float* hit, float* height) {
    BaseObjList* cp = StaticRefs_GetCellOfPoint(p);
    BaseObjList* cq = StaticRefs_GetCellOfPoint(q);
    for (BaseObjList* cell : {cp, cq}) {
        for (uint32_t i = 0; i < cell->staticCount; ++i)
            if (Surface_FootprintWallHit(cell->staticList[i], p, q, normal, hit, height)) return 1;
        if (cp == cq) break;
    }
    return 0;
}

int SearchCompartments(const QQuadData* const data[3], const float* p, const float* q, float* normal, float* hit,
                       float* height) {
    for (int i = 0; i < 3; ++i) {
        if (!data[i] || !data[i]->IsLoaded()) continue;
        const QQuadData* others[2] = {data[(i + 1) % 3], data[(i + 2) % 3]};
        const QQuadCell* cp = data[i]->GetCell(p);
        if (int flag = Surface_CellWallHit(cp, data[i], others, p, q, normal, hit, height)) return flag;
        const QQuadCell* cq = data[i]->GetCell(q);
        if (cq != cp)
            if (int flag = Surface_CellWallHit(cq, data[i], others, p, q, normal, hit, height)) return flag;
    }
    return 0;
}

Car_tObj* OwnerCar(const Newton* body) { return static_cast<Car_tObj*>(Newton_GetOwner(body)); }


AI::Vehicle* VehicleOf(const Car_tObj* car) {
    AI::Entity* entity = car ? car->GetAIVehicle() : nullptr;
    return entity ? entity->asVehicle() : nullptr;
}

// Ring at mid height for grounded upright bodies, every point for cars, the corners otherwise.
const int kMidRing[8] = {22, 8, 23, 11, 24, 9, 25, 10};
const int kAllPoints[26] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25};

int GetBodyTestPoints(const Newton* body, const Car_tObj* owner, bool humanCar, const int** points) {
    if (body->airTime == 0 && std::fabs(body->localGroundNormal[1]) > 0.707f && !humanCar) {
        *points = kMidRing;
        return 8;
    }
    *points = kAllPoints;
    return owner ? 26 : 8;
}

void ToWorld(const float* local, const float* position, const float* m, float* out) {
    vecrows::Store3(out, vecrows::TimesFrom(vecrows::Load3(position), local, m));
}

void Predict(const Newton* body, float* p, float* m) {
    Copy3(p, body->position);
    std::memcpy(m, body->orientMat, 9 * sizeof(float));
    Newton_PredictPose(1.0f / 30.0f, body->linearVel, body->angularVel, p, m, body->centreOfMass);
}

}  // namespace

int Surface_FindWallHit(const float* p, const float* q, float* normal, float* hit, float* height, int playerSlot,
                        int level) {
    gWantedLevel = level;
    if (SearchStatics(p, q, normal, hit, height)) return 1;
    Streamer* world = Streamer::GetWorld();
    if (!world) return 0;
    const int slot = playerSlot < 0 ? 0 : playerSlot;
    const QQuadData* data[3] = {world->GetCompartment(2, slot), world->GetCompartment(1, slot),
                                world->GetCompartment(0, slot)};
    return SearchCompartments(data, p, q, normal, hit, height);
}

namespace {

// The compartment and those either side of it; false for a level without a drive, which has no
// compartments to search (its message was given at load).
bool NearCompartments(int playerSlot, int compartment, const QQuadData* data[3]) {
    Streamer* world = Streamer::GetWorld();
    if (!world || world->GetNumCompartments() < 1) return false;
    const int slot = playerSlot < 0 ? 0 : playerSlot;
    data[0] = world->GetCompartmentSimData(world->CompartmentBefore(compartment), slot);
    data[1] = world->GetCompartmentSimData(compartment, slot);
    data[2] = world->GetCompartmentSimData(world->CompartmentAfter(compartment), slot);
    return true;
}

// As Surface_FindWallHitNear, with the compartments found once for all the points of a body.
int FindWallHitIn(const QQuadData* const data[3], bool found, const float* p, const float* q, float* normal,
                  float* hit, float* height, int level) {
    gWantedLevel = level;
    if (SearchStatics(p, q, normal, hit, height)) return 1;
    if (!found) return 0;
    return SearchCompartments(data, p, q, normal, hit, height);
}

// True when no wall edge of the three compartments is crossed by any of the segments a[k] ->
// b[k]: the crossing test wants the far end strictly on the wall's outer side, and on each edge
// that side, worked out as the test works it out, rises or falls with each coordinate of the
// end, so its least value over the box round all the far ends bounds it at every one; an edge
// that bound does not rule out is tried with each segment. The cells looked at hold every cell
// the search would look into for any of the segments' ends.
bool NoWallWithinReach(const QQuadData* const data[3], int level, const float (*a)[3], const float (*b)[3], int count) {
    if (count <= 0) return true;
    float lo[3] = {a[0][0], 0.0f, a[0][2]}, hi[3] = {a[0][0], 0.0f, a[0][2]};
    float qlo[2] = {b[0][0], b[0][2]}, qhi[2] = {b[0][0], b[0][2]};
    for (int k = 0; k < count; ++k) {
        for (const float* v : {a[k], b[k]}) {
            if (!Finite(v[0]) || !Finite(v[2])) return false;
            lo[0] = std::min(lo[0], v[0]);
            hi[0] = std::max(hi[0], v[0]);
            lo[2] = std::min(lo[2], v[2]);
            hi[2] = std::max(hi[2], v[2]);
        }
        qlo[0] = std::min(qlo[0], b[k][0]);
        qhi[0] = std::max(qhi[0], b[k][0]);
        qlo[1] = std::min(qlo[1], b[k][2]);
        qhi[1] = std::max(qhi[1], b[k][2]);
    }
    for (int i = 0; i < 3; ++i) {
        const QQuadData* d = data[i];
        if (!d || !d->IsLoaded()) continue;
        int c0, c1, r0, r1;
        const int range = d->GetCellRange(lo, hi, &c0, &c1, &r0, &r1);
        if (range < 0) return false;
        if (range == 0) continue;
        for (int r = r0; r <= r1; ++r)
            for (int c = c0; c <= c1; ++c) {
                const QQuadCell* cell = d->GetCellAt(float(c), float(r));
                if (!cell) continue;
                const uint16_t* list = QQuadData::GetList(cell);
                for (int n = 0; n < cell->numWallQuads; ++n) {
                    const QQuad* quad = d->GetQuad(list[n]);
                    const int own = quad->levelAttribute & 15;
                    if (level != 0 && own != 0 && own != level) continue;
                    for (int e = 0; e < 4; ++e) {
                        if (!quad->wall[e]) continue;
                        const float* ea = quad->vert[e];
                        const float* eb = quad->vert[(e + 1) & 3];
                        // Math_CrossXZ(eb, ea, q) = (q.x - eb.x) * (ea.z - eb.z) - (ea.x - eb.x) * (q.z - eb.z).
                        const float up = ea[2] - eb[2], across = ea[0] - eb[0];
                        const float least[3] = {up >= 0.0f ? qlo[0] : qhi[0], 0.0f, across >= 0.0f ? qhi[1] : qlo[1]};
                        if (Math_CrossXZ(eb, ea, least) >= 0.0f) continue;
                        // An edge the bound does not rule out is tried with each segment.
                        for (int k = 0; k < count; ++k)
                            if (Math_SegmentsCrossXZ(ea, eb, a[k], b[k])) return false;
                    }
                }
            }
    }
    return true;
}

}  // namespace

int Surface_FindWallHitNear(const float* p, const float* q, float* normal, float* hit, float* height, int playerSlot,
                            int level, int compartment) {
    const QQuadData* data[3] = {};
    const bool found = NearCompartments(playerSlot, compartment, data);
    return FindWallHitIn(data, found, p, q, normal, hit, height, level);
}

int Surface_CellWallHit(const QQuadCell* cell, const QQuadData* data, const QQuadData* const* others, const float* p,
                        const float* q, float* normal, float* hit, float* height) {
    if (!cell) return 0;
    const uint16_t* list = QQuadData::GetList(cell);
    for (int i = 0; i < cell->numWallQuads; ++i) {
        const QQuad* quad = data->GetQuad(list[i]);
        if (!quad) continue;
        if (int flag = Surface_QuadWallHit(quad, others, p, q, normal, hit, height)) return flag;
    }
    return 0;
}

int Surface_QuadWallHit(const QQuad* quad, const QQuadData* const* others, const float* p, const float* q,
                        float* normal, float* hit, float* height) {
    const int e = Surface_QuadCrossedWall(quad, others, p, q);
    if (e < 0) return 0;
    const float* a = quad->vert[e];
    const float* b = quad->vert[(e + 1) & 3];
    float n[3];
    if (!EdgeNormal(a, b, n)) return 0;
    // Tilted with the quad so that the wall stands square to a sloping road.
    float up[3];
    QQuadData::DecodeNormal(quad, up);
    n[1] = -(up[0] * n[0] + up[1] * n[1] + up[2] * n[2]);
    if (!Normalize(n)) return 0;
    Copy3(hit, a);
    Copy3(normal, n);
    *height = kWallHeight;
    return quad->wall[e];
}

int Surface_QuadCrossedWall(const QQuad* quad, const QQuadData* const* others, const float* p, const float* q) {
    const int level = quad->levelAttribute & 15;
    if (gWantedLevel != 0 && level != 0 && level != gWantedLevel) return -1;
    for (int e = 0; e < 4; ++e) {
        const uint8_t flag = quad->wall[e];
        if (!flag) continue;
        const float* a = quad->vert[e];
        const float* b = quad->vert[(e + 1) & 3];
        if (!Math_SegmentsCrossXZ(a, b, p, q)) continue;
        // Asked only of a crossed edge: every wall quad near every car comes here each step.
        const bool ignoreExits = ArgManager::IsSet(ARG_IGNOREEXITQUADS);
        if ((flag != 255 && !ignoreExits) || Surface_IsExitBlocked(a, b, others)) return e;
    }
    return -1;
}

bool Surface_IsExitBlocked(const float* a, const float* b, const QQuadData* const* others) {
    const float dx = b[0] - a[0], dz = b[2] - a[2];
    const float len = std::sqrt(dx * dx + dz * dz);
    if (len == 0.0f) return false;
    const float ux = dx / len, uz = dz / len;
    const float probe[3] = {a[0] + 0.5f * dx + 0.1f * uz, a[1], a[2] + 0.5f * dz - 0.1f * ux};
    for (int i = 0; i < 2; ++i)
        if (others[i] && others[i]->IsLoaded() && others[i]->IsPointOnCell(probe)) return false;
    return true;
}

int Surface_FootprintWallHit(int index, const float* p, const float* q, float* normal, float* hit, float* height) {
    LevelManager* level = systemManager() ? levelManager() : nullptr;
    const LevelStaticObject* object = level ? level->GetStaticObject(index) : nullptr;
    if (!object) return 0;
    float c[4][3];
    for (int i = 0; i < 4; ++i) {
        c[i][0] = object->corners[i][0];
        c[i][1] = p[1];
        c[i][2] = object->corners[i][1];
    }
    for (int e = 0; e < 4; ++e) {
        const float* a = c[e];
        const float* b = c[(e + 1) & 3];
        if (!Math_SegmentsCrossXZ(a, b, p, q)) continue;
        float n[3];
        if (!EdgeNormal(a, b, n)) return 0;
        Copy3(hit, a);
        Copy3(normal, n);
        *height = kWallHeight;
        return 1;
    }
    return 0;
}

int Surface_GetCarCompartment(Car_tObj* car) {
    Streamer* world = Streamer::GetWorld();
    Newton* body = car ? car->GetBody() : nullptr;
    if (!world || !body) return 0;
    const int index = car->GetCarIndex();
    const bool tracked = index >= 0 && index < kTrackedCars;
    // A car the table does not hold is looked for around player 0.
    const int last = tracked ? gCarCompartment[index] : world->GetPlayerCompartment(0);
    const int final = world->GetNumCompartments() - 1;
    const float* p = Newton::Getposition(body);
    auto accept = [&](int n) {
        if (tracked) gCarCompartment[index] = n;
        return n;
    };
    AI::Vehicle* vehicle = VehicleOf(car);
    if (!(vehicle && vehicle->IsGoingBackward()))
        for (int n = last == final ? 0 : last; n <= final; ++n) {
            if (!BWorldSim_IsPointInCompartment(world->GetCompartmentSimData(n, 0), p)) continue;
            if (n == last || n == last + 1 || (n == 0 && last == final)) return accept(n);
        }
    for (int n = 0; n <= final; ++n) {
        if (!BWorldSim_IsPointInCompartment(world->GetCompartmentSimData(n, 0), p)) continue;
        if (n == last - 1 || (n == final && last == 0)) return accept(n);
    }
    return last;
}

void Surface_ResetCarCompartments(int compartment) {
    CallTrace_Note("Surface_ResetCarCompartments", compartment);
    for (int& entry : gCarCompartment) entry = compartment;
}

void Surface_CollideBody(Newton* body, int obeysExits) {
    Car_tObj* owner = OwnerCar(body);
    const int slot = Car_HumanSlotOf(owner);
    // Near the first player the second need not be asked: the nearer of the two is nearer still.
    const float reach = 150.0f * 150.0f;
    if (!VehicleOf(owner)) {
        obeysExits = 1;
    } else {
        const float first = Newton_DistanceSqToHuman(body, 0);
        if (first < reach || std::min(first, Newton_DistanceSqToHuman(body, 1)) < reach) obeysExits = 1;
    }
    const QQuad* ground = BWorldSim_LoadedGroundQuad(body);
    const int level = ground ? ground->levelAttribute & 15 : 0;
    float predicted[3], predictedM[9];
    Predict(body, predicted, predictedM);
    const int* points;
    const int count = GetBodyTestPoints(body, owner, slot >= 0, &points);
    const int compartment = owner ? Surface_GetCarCompartment(owner) : 0;
    // A car's compartments are the same for all its points: they are found once.
    const QQuadData* near[3] = {};
    const bool found = owner && NearCompartments(slot, compartment, near);
    // All the segments as they stand; a wall met moves the body and they are worked out afresh.
    float from[26][3], to[26][3];
    for (int k = 0; k < count; ++k) {
        ToWorld(body->shapePoints[points[k]], body->position, body->orientMat, from[k]);
        ToWorld(body->shapePoints[points[k]], predicted, predictedM, to[k]);
    }
    // Far from every wall of its compartments a car's points can meet only the static objects.
    bool clear = owner && found && NoWallWithinReach(near, level, from, to, count);
    bool moved = false;
    for (int k = 0; k < count; ++k) {
        const float* local = body->shapePoints[points[k]];
        float a[3], b[3], normal[3], hit[3], height;
        if (moved) {
            ToWorld(local, body->position, body->orientMat, a);
            ToWorld(local, predicted, predictedM, b);
        } else {
            std::memcpy(a, from[k], sizeof a);
            std::memcpy(b, to[k], sizeof b);
        }
        const int flag = !owner ? Surface_FindWallHit(a, b, normal, hit, &height, slot, level)
                         : clear ? FindWallHitIn(near, false, a, b, normal, hit, &height, level)
                                 : FindWallHitIn(near, found, a, b, normal, hit, &height, level);
        if (!flag) {
            if (CarRecordTracking* run = CarRecordTracking_CurrentRun()) run->SetWallContact(0);
            continue;
        }
        const float dx = b[0] - a[0], dz = b[2] - a[2];
        const float depth = std::sqrt(dx * dx + dz * dz);
        hit[1] = a[1];
        // Whatever the response does to the body, the later points are worked out from it afresh.
        moved = true;
        clear = false;
        if (Surface_WallResponse(body, normal, hit, depth, height, flag, obeysExits)) Predict(body, predicted, predictedM);
    }
}

bool Surface_WallResponse(Newton* body, const float* normal, const float* hit, float depth, float height, int flag,
                          int obeysExits) {
    if (flag == 255 && !obeysExits) return false;
    if (!Surface_WallImpulse(body, normal, hit, depth, 0.5f, 0.43f, height)) return false;
    // The impulse turns the body only in part, so its centre may still be heading into the wall;
    // whatever of that is left is taken away, or the body creeps through the wall step by step.
    const float into = body->linearVel[0] * normal[0] + body->linearVel[1] * normal[1] + body->linearVel[2] * normal[2];
    if (into < 0.0f)
        for (int i = 0; i < 3; ++i) body->linearVel[i] -= into * normal[i];
    Collide_AfterWallImpulse(body);
    return true;
}

bool Surface_WallImpulse(Newton* body, const float* normal, const float* hit, float depth, float Us, float Uk,
                         float height) {
    const float* points = Collide_TransformShapePoints(body);
    const float* deepest = nullptr;
    float best = depth;
    for (int i = 0; i < kNewtonShapePoints; ++i) {
        const float* pt = points + 3 * i;
        if (pt[1] > height) continue;
        float toHit = 0.0f, toCentre = 0.0f;
        for (int j = 0; j < 3; ++j) {
            toHit += (pt[j] - hit[j]) * normal[j];
            toCentre += (pt[j] - body->position[j]) * normal[j];
        }
        if (toHit < best && toCentre < 0.0f) {
            best = toHit;
            deepest = pt;
        }
    }
    if (!deepest) return false;
    CollideContact contact;
    Collide_BuildContact(body, normal, deepest, &contact);
    const CollideWallCoefficients cf = {Us, Uk, height, 0.0f};
    if (!Collide_ApplyImpulse(body, contact, normal, cf, 0)) return false;
    // A point already through the wall crosses it no more: the body is put back on its side, as
    // the ground pushes out a point sunk into it.
    if (best < 0.0f)
        for (int i = 0; i < 3; ++i) body->position[i] -= best * normal[i];
    return true;
}
