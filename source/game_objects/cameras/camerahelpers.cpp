/*
 * Adjusts a camera point that callers pass by reference, moving it off walls, ground and car
 * bodies or adding shake. Wall avoidance tests the line from the car to the point, then a ring of
 * lines round it; car avoidance works in each body's own frame. The ground height comes from a
 * track position, which CameraTrackPosition can bring up to date first. The shakes keep no state:
 * the same tick and arguments give the same offset.
 */
#include "source/game_objects/cameras/camerahelpers.h"

#include <algorithm>
#include <cmath>

#include "cmn/tarn/vecmath.h"
#include "source/game_objects/ai/aivehicle.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/common/newton.h"
#include "source/game_objects/track/qquaddata.h"
#include "source/game_objects/track/surfacewalls.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/debug/ssassert.h"

namespace {

const float kNeighbourReach = 20.0f;

// The wall's distance of a point on the road side, heights ignored.
float WallSide(const float* n, const float* w, const Vec3& p) { return n[0] * (p.x - w[0]) + n[2] * (p.z - w[2]); }

// Inside the box widened by the margin, the point is moved along the body's vertical axis onto the
// ellipsoid with the same half extents. With e = (1, 1, 2) and l = (0, 0.2, 1), t is 0.75 and h
// about 0.87, so l.y becomes 0.87.
void PushOutOfBody(Vec3& p, const Newton* body, float margin) {
    const Vec3 centre = Camera_BodyPosition(body);
    Vec3 l = Camera_WorldToBody(body, p - centre);
    const Vec3 e(body->halfDim[0] + margin, body->halfDim[1] + margin, body->halfDim[2] + margin);
    if (!(std::fabs(l.x) < e.x && std::fabs(l.y) < e.y && std::fabs(l.z) < e.z)) return;
    const float t = 1.0f - (l.z * l.z / (e.z * e.z) + l.x * l.x / (e.x * e.x));
    if (t < 0.0f) return;
    const float h = std::sqrt(e.y * e.y * t);
    if (std::fabs(l.y) >= h) return;
    l.y = l.y > 0.0f ? h : -h;
    Vec3 w = Camera_BodyToWorld(body, l);
    // A point that left through the underside is mirrored to above the body's centre instead of
    // staying below the car.
    w.y = std::fabs(w.y);
    p = centre + w;
}

}  // namespace

Vec3 Camera_BodyToWorld(const Newton* body, const Vec3& v) {
    Vec3 out = v;
    out.TransformBy(body->orientMat);
    return out;
}

Vec3 Camera_WorldToBody(const Newton* body, const Vec3& v) {
    // Dot products with the three axes; this undoes Camera_BodyToWorld only while the matrix is
    // orthonormal.
    const float* m = body->orientMat;
    return Vec3(v.x * m[0] + v.y * m[1] + v.z * m[2], v.x * m[3] + v.y * m[4] + v.z * m[5],
                v.x * m[6] + v.y * m[7] + v.z * m[8]);
}

Vec3 Camera_BodyPosition(const Newton* body) { return Vec3(body->position); }

Car_tObj* Camera_CarOfBody(const Newton* body) {
    return body ? static_cast<Car_tObj*>(Newton_GetOwner(body)) : nullptr;
}

bool CameraAvoidWalls(SimPos& /*trackPos*/, Vec3& p, const Newton* body, float clearance) {
    Car_tObj* car = Camera_CarOfBody(body);
    if (!car || !car->IsHuman()) return false;
    bool contact = false;
    float n[3], w[3], value;
    const Vec3 start = Camera_BodyPosition(body);
    // The walls of the loaded compartments, found once for the seventeen lines.
    SurfaceWallSet walls;
    Surface_GetWallSet(&walls);
    if (Surface_LineHitsWallIn(walls, start.data(), p.data(), n, w, &value)) {
        const float d = WallSide(n, w, p);
        if (d < 0.0f) {
            // Beyond the wall d is negative: with clearance 2 and d = -0.5 the point moves 1.5
            // along the normal, ending 1 in front of an upright wall.
            p += Vec3(n) * (clearance / 2.0f - d);
            contact = true;
        }
    }
    // The sixteen directions round the camera, the same every step.
    static const struct Directions {
        Vec3 d[16];
        Directions() {
            for (int i = 0; i < 16; ++i) {
                const float a = float(i) / 16.0f;
                d[i] = Vec3(ang_sin(a), 0.0f, ang_cos(a));
            }
        }
    } kAround;
    // Out in the open none of them meets a wall: one look at the walls nearby finds the first that
    // may, and those before it are passed over.
    float ends[16][3];
    for (int i = 0; i < 16; ++i) {
        const Vec3 end = p + kAround.d[i] * clearance;
        ends[i][0] = end.x;
        ends[i][1] = end.y;
        ends[i][2] = end.z;
    }
    for (int i = Surface_FirstWallHitFrom(walls, p.data(), ends, 16); i < 16; ++i) {
        // The end is worked out again because an earlier push may have moved the point since the
        // ends array was filled.
        const Vec3 end = p + kAround.d[i] * clearance;
        if (!Surface_LineHitsWallIn(walls, p.data(), end.data(), n, w, &value)) continue;
        const float d = WallSide(n, w, end);
        if (d < 0.0f) {
            // Only x and z change. With clearance 2 and an upright wall 1.2 away head-on, d is
            // -0.8 and the push restores the full 2.
            p.x += -d * n[0];
            p.z += -d * n[2];
            contact = true;
        }
    }
    return contact;
}

void CameraKeepAboveGround(const SimPos& trackPos, Vec3& p, float height) {
    if (!trackPos.eQuad || trackPos.normal[1] == 0.0f) return;
    const float* o = trackPos.planePoint;
    const float* n = trackPos.normal;
    // Solves the plane for y at the point's x and z. For o = (0, 10, 0), n = (0.6, 0.8, 0) and x =
    // 4 the road is at 10 - 2.4 / 0.8 = 7. The test above keeps n[1] from being a zero divisor.
    const float ground = o[1] - ((p.x - o[0]) * n[0] + (p.z - o[2]) * n[2]) / n[1] + height;
    if (p.y < ground) p.y = ground;
}

bool CameraTrackPosition(const Vec3& p, const Newton* body, SimPos& trackPos) {
    if (body) trackPos = body->groundPos;
    SimPos search = trackPos;
    if (BWorldSim_FindQuad(p.data(), &search)) {
        trackPos = search;
        return true;
    }
    DEBUGPRINTF("Camera not over poly\n");
    return false;
}

void CameraAvoidCars(Vec3& p, Car_tObj* car, float margin) {
    if (GameRules_GetGlobalFlag() || !car) return;
    if (const Newton* own = car->GetBody()) PushOutOfBody(p, own, margin);
    const AI::Entity* entity = car->GetAIVehicle();
    if (!entity) return;
    for (int i = 0; i < entity->getNumNeighbours(); ++i) {
        AI::Entity* other = entity->neighbour(i);
        AI::Vehicle* vehicle = other ? other->asVehicle() : nullptr;
        const Newton* body = vehicle ? vehicle->getNewton() : nullptr;
        if (!body || !Newton::IsActive(body)) continue;
        // Ends the walk instead of skipping one entry, so the neighbours' order decides which
        // bodies are tested.
        if ((Camera_BodyPosition(body) - p).Length() > kNeighbourReach) break;
        PushOutOfBody(p, body, margin);
    }
}

void CameraShakeSmooth(Vec3& p, float strength, const Vec3& direction) {
    if (strength <= 0.0f) return;
    const float a = std::min(strength, 12.0f);
    const float t = float(SimClock::Get().GetTicks());
    const float amp[3] = {0.01f * a, 0.005f * a, 0.0045f * a};
    const float f[3] = {0.03022285f * a * t, 0.3314868f * t, 0.02148678f * t};
    Vec3 s;
    for (int i = 0; i < 3; ++i) {
        s.x += amp[i] * ang_sin(0.1235711f * f[i]);
        s.y += amp[i] * ang_sin(f[i]);
        s.z += amp[i] * ang_sin(0.1175321f * f[i]);
    }
    // A direction component of 0 leaves that axis as it is, 1 doubles it and -1 cancels it.
    p += Vec3(s.x * (1.0f + direction.x), s.y * (1.0f + direction.y), s.z * (1.0f + direction.z));
}

void CameraShakeRough(Vec3& p, float strength, const Vec3& direction) {
    if (strength <= 0.0f) return;
    const float t = float(SimClock::Get().GetTicks());
    // No cap here, unlike the smooth shake: at strength 10 the three sines can add up to 0.33 per
    // axis.
    const float a1 = 0.01f * strength, a2 = 0.012f * strength, a3 = 0.011f * strength;
    const float f1 = 1.05f * t, f2 = 0.9f * t, f3 = 0.75f * t;
    const Vec3 s(a1 * ang_sin(f1 - 1.834f) + a2 * ang_sin(f2 - 0.569f) + a3 * ang_sin(f3 + 0.369f),
                 a1 * ang_sin(f1 + 1.298f) + a2 * ang_sin(f2 + 2.345f) + a3 * ang_sin(f3 + 3.591f),
                 a1 * ang_sin(f1 + 4.623f) + a2 * ang_sin(f2 + 5.195f) + a3 * ang_sin(f3 + 6.398f));
    p += Vec3(s.x * (1.0f + direction.x), s.y * (1.0f + direction.y), s.z * (1.0f + direction.z));
}

// Bytes 96 to 160 give 0, and the value grows from the band's edges without a jump: 48 gives -0.5,
// 208 gives 0.5, 255 just under 1.
float DebugStickAxis(uint8_t b) {
    if (b < 96) return (float(b) - 96.0f) / 96.0f;
    if (b > 160) return (float(b) - 160.0f) / 96.0f;
    return 0.0f;
}
