/*
 * Moves the bodies on and resolves their contacts with the ground, walls and each other.
 * Collide_Step integrates cars on every call but other bodies only on odd calls, grounds the cars,
 * and on odd calls runs Collide_Body for the active slots: resting and landing first, then pairs,
 * then walls. Impulses are built up in sub-steps from Collide_Friction and Collide_VelocityChange
 * and leave a record in body->contact, from which the sounds take their strength. The transformed
 * shape points and the pair scratch are single shared buffers, so a later call overwrites an
 * earlier result.
 */
#include "source/sim/physics/collide.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "cmn/tarn/vecmath.h"
#include "cmn/tarn/vecrows.h"
#include "source/utilities/debug/calltrace.h"
#include "source/game_objects/ai/airacerbase.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/car/car.h"
#include "source/sim/physics/psimdbg.h"
#include "source/sim/physics/psimsuspension.h"
#include "source/game_objects/common/newton.h"
#include "source/game_objects/track/bworldsim.h"
#include "source/game_objects/track/surfacewalls.h"
#include "source/sim/race/cleandrivingboost.h"
#include "source/sim/race/gamerules.h"
#include "source/utilities/audio/audioclc.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/math/mathkrv.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/systemmanager.h"

// A macro, so that __LINE__ names the place of the check and not a shared helper.
#define CHECK_BODY(b) PSIM_CheckNewton((b), SSASSERT_FILE, __LINE__)

namespace {

const float kTwoPi = 6.28318530718f;
// Used here as a length: the gap that one call of Collide_Separate opens between two bodies.
const float kStep = 1.0f / 30.0f;
// The simulation's default gravity.
const float kGravity = 9.81f;
const float kRestThreshold = 0.0762f;
// A contact sticks while its tangential momentum is at most Us times the normal one; beyond that
// Uk sets the drag. Uk must not exceed Us, which the friction functions assert.
const CollideFriction kFriction = {0.5f, 0.43f};
// The impulse is spread over this many sub-steps of equal share.
const float kSubSteps = 32.0f;

// Indices into a body's shape points. The vertex order matters: Collide_PointInTriangleXZ accepts
// one winding only, so swapping two indices would hide a triangle from the rest test.
const int kBoxTris[12][3] = {{0, 4, 5}, {5, 1, 0}, {5, 6, 2}, {5, 2, 1}, {6, 7, 3}, {6, 3, 2},
                             {7, 4, 0}, {7, 0, 3}, {0, 1, 2}, {0, 2, 3}, {5, 4, 7}, {5, 7, 6}};
const int kShape1Tris[6][3] = {{0, 1, 3}, {1, 2, 3}, {12, 1, 0}, {12, 2, 1}, {12, 3, 2}, {12, 0, 3}};
const int kShape5Tris[6][3] = {{13, 4, 5}, {5, 6, 13}, {6, 7, 13}, {7, 4, 13}, {5, 4, 7}, {5, 7, 6}};
// Six fans, each about one shared point: eight triangles around 13 and around 12, six around each
// of 8, 9, 11 and 10, which makes 40.
const int kHullTris[40][3] = {
    {18, 1, 13}, {1, 19, 13}, {19, 2, 13}, {2, 21, 13}, {21, 3, 13}, {3, 20, 13}, {20, 0, 13}, {0, 18, 13},
    {5, 14, 12}, {14, 4, 12}, {4, 16, 12}, {16, 7, 12}, {7, 17, 12}, {17, 6, 12}, {6, 15, 12}, {15, 5, 12},
    {4, 14, 8},  {14, 5, 8},  {5, 1, 8},   {1, 18, 8},  {18, 0, 8},  {0, 4, 8},   {6, 17, 9},  {17, 7, 9},
    {7, 3, 9},   {3, 21, 9},  {21, 2, 9},  {2, 6, 9},   {5, 15, 11}, {15, 6, 11}, {6, 2, 11},  {2, 19, 11},
    {19, 1, 11}, {1, 5, 11},  {7, 16, 10}, {16, 4, 10}, {4, 0, 10},  {0, 20, 10}, {20, 3, 10}, {3, 7, 10}};

// One buffer serves every body: a pointer into it holds good only until the next
// Collide_TransformShapePoints.
float gShapeBuffer[kNewtonShapePoints][3];
// Carries the held flags, point, local coordinates and normal of the pair in hand from the
// sampling to the separation and the impulse, so one pair must be finished before the next begins.
CollideScratch gScratch;

void Set(float* o, float x, float y, float z) { o[0] = x, o[1] = y, o[2] = z; }
void Copy(float* o, const float* a) { o[0] = a[0], o[1] = a[1], o[2] = a[2]; }
void Add(float* o, const float* a, const float* b) { o[0] = a[0] + b[0], o[1] = a[1] + b[1], o[2] = a[2] + b[2]; }
void Sub(float* o, const float* a, const float* b) { o[0] = a[0] - b[0], o[1] = a[1] - b[1], o[2] = a[2] - b[2]; }
void Scale(float* o, const float* a, float s) { o[0] = a[0] * s, o[1] = a[1] * s, o[2] = a[2] * s; }
void AddScaled(float* o, const float* a, float s) { o[0] += a[0] * s, o[1] += a[1] * s, o[2] += a[2] * s; }
// All three components are worked out before the store, so o may be the same array as a or b.
void Cross(float* o, const float* a, const float* b) {
    float x = a[1] * b[2] - a[2] * b[1], y = a[2] * b[0] - a[0] * b[2], z = a[0] * b[1] - a[1] * b[0];
    Set(o, x, y, z);
}
// Row vector times a row-major 3x3 matrix.
void Mul3(float* o, const float* v, const float* m) { vecrows::Store3(o, vecrows::Times(v, m)); }
// Row i of orientMat is the body's axis i in world directions, so a dot product with it gives a
// local coordinate.
const float* Axis(const Newton* b, int i) { return &b->orientMat[i * 3]; }

// An ownerKind of zero is not enough: such a body without an owner is still integrated as a car,
// but CarOf gives null for it.
bool IsCar(const Newton* b) { return !b->ownerKind && b->owner; }
Car_tObj* CarOf(const Newton* b) { return IsCar(b) ? static_cast<Car_tObj*>(b->owner) : nullptr; }
// A car driven by the computer, not by one of the human players.
bool IsAICar(const Newton* b) {
    Car_tObj* car = CarOf(b);
    return car && car->IsAI() && !Newton_IsHumanPlayerCar(b);
}

uint32_t GameData(uint32_t field) {
    GameRules* rules = gameRules();
    return rules ? rules->GetData(field) : 0;
}

bool OneHumanAtHardest() { return AI::countHumanCars() == 1 && AI::GetDifficulty() == 2; }

// Half of the normal momentum per unit of mass: the record's mass when it has one.
float ContactStrength(const Newton* b) {
    // With a momentum of 12000 and a mass of 1500 the approach speed is 8 and the strength 4.
    // After a pair impulse the recorded mass is the effective one of both bodies, which invMass
    // would not match.
    const NewtonContact& c = b->contact;
    if (c.mass != 0.0f) return 0.5f * (c.normalMomentum / c.mass);
    return 0.5f * (c.normalMomentum * b->invMass);
}

const int (*ShapeTriangles(const Newton* b, int* count))[3] {
    if (!b->ownerKind) {
        *count = 40;
        return kHullTris;
    }
    switch (b->shape) {
    case 0:
    case 2: *count = 12; return kBoxTris;
    case 1: *count = 6; return kShape1Tris;
    case 5: *count = 6; return kShape5Tris;
    case 3:
    case 4: *count = 40; return kHullTris;
    default: break;
    }
    SSASSERT(0, "Undefined Object Shape");
    *count = 0;
    return nullptr;
}

// Keeps each component at least 0.5 from zero; zero counts as positive.
void Collide_MinimumSpin(float* w) {
    for (int i = 0; i < 3; ++i)
        if (std::fabs(w[i]) < 0.5f) w[i] = w[i] >= 0.0f ? 0.5f : -0.5f;
}

// Accumulates velocity changes smoothed over the last four sub-steps, weights 1, 2, 2, 1.
struct Smoother {
    // The weights add up to 6, so a change gives 1/6 of itself when pushed and 2/6, 2/6 and 1/6
    // with the next three pushes.
    static constexpr float kWeights[4] = {1.0f, 2.0f, 2.0f, 1.0f};
    float hist[4][6] = {};
    int n = 0;
    void Push(const float* dv, const float* dw, float* accV, float* accW) {
        // A ring of four: the entry overwritten gave its last share at the previous push.
        float* h = hist[n & 3];
        Copy(h, dv);
        Copy(h + 3, dw);
        ++n;
        for (int k = 0; k < 4 && k < n; ++k) {
            const float* e = hist[(n - 1 - k) & 3];
            float w = kWeights[k] / 6.0f;
            AddScaled(accV, e, w);
            AddScaled(accW, e + 3, w);
        }
    }
    // Adds what the last changes have still to give, so every change pushed counts in full.
    void Flush(float* accV, float* accW) const {
        // The newest change still lacks 5/6, the one before it 3/6 and the third 1/6. Call this
        // once, after the last push, because a second call would add the same shares again.
        for (int age = 0; age < 3 && age < n; ++age) {
            const float* e = hist[(n - 1 - age) & 3];
            float rest = 0.0f;
            for (int k = age + 1; k < 4; ++k) rest += kWeights[k];
            AddScaled(accV, e, rest / 6.0f);
            AddScaled(accW, e + 3, rest / 6.0f);
        }
    }
};

// Velocity of a body's point: linear plus (spin + dw) x r, plus dv.
void PointVelocity(const Newton* b, const float* r, const float* dv, const float* dw, float* out) {
    // dv and dw are changes not yet stored in the body. dw is already in radians per second, which
    // is why only angularVel is scaled.
    float w[3], t[3];
    Scale(w, b->angularVel, kTwoPi);
    Add(w, w, dw);
    Cross(t, w, r);
    Add(out, b->linearVel, dv);
    Add(out, out, t);
}

}  // namespace

CollideScratch* Collide_GetScratch() { return &gScratch; }

const float* Collide_TransformShapePoints(const Newton* body) {
    for (int i = 0; i < kNewtonShapePoints; ++i) {
        // The turn comes before the shift, because the shape points are relative to the body's
        // position.
        Mul3(gShapeBuffer[i], body->shapePoints[i], body->orientMat);
        Add(gShapeBuffer[i], gShapeBuffer[i], body->position);
    }
    return gShapeBuffer[0];
}

void Collide_Startup() {}

void Collide_Step(bool odd) {
    CallTrace_Note("Collide_Step", odd);
    int top = Newton_GetHighestSlot();
    // Records are cleared on odd calls only, for inactive bodies too, so they last through an even
    // call that follows.
    if (odd)
        for (int i = 0; i <= top; ++i)
            if (Newton_IsUsed(i)) std::memset(&Newton_GetSlot(i)->contact, 0, sizeof(NewtonContact));
    // With odd and even calls alternating, a car is integrated twice for each integration of
    // another body.
    for (int i = 0; i <= top; ++i) {
        Newton* b = Newton_GetSlot(i);
        if (!Newton_IsUsed(i) || !Newton::IsActive(b)) continue;
        if (!b->ownerKind) Newton_IntegrateCar(b);
        else if (odd) Newton_Integrate(b);
    }
    Collide_GroundCars();
    if (!odd) return;
    // A separate loop, so that every body has been integrated before the first one is collided.
    for (int i = 0; i <= top; ++i) {
        Newton* b = Newton_GetSlot(i);
        if (Newton_IsUsed(i) && Newton::IsActive(b)) Collide_Body(b, i);
    }
}

void Collide_PostStep() {
    CallTrace_Note("Collide_PostStep");
    int top = Newton_GetHighestSlot();
    for (int i = 0; i <= top; ++i) {
        Newton* b = Newton_GetSlot(i);
        if (Newton_IsUsed(i) && Newton::IsActive(b)) Newton_Update(b);
    }
}

void Collide_GroundCars() {
    const int top = Newton_GetHighestSlot();
    for (int i = 0; i <= top; ++i) {
        Newton* b = Newton_GetSlot(i);
        if (!Newton_IsUsed(i) || !Newton::IsActive(b)) continue;
        Car_tObj* car = CarOf(b);
        if (!car) continue;
        // Only the change between ground and air is made here; the counting is left to
        // Collide_UpdateRestState. A car lands here, not there, since Collide_FindRestTriangle
        // refuses cars.
        if (PSimSuspension_GroundCar(car)) b->airTime = 0;
        else if (b->airTime == 0) b->airTime = 1;
    }
}

void Collide_Body(Newton* body, int slot) {
    CHECK_BODY(body);
    // A body with held set is resting and skips this until a hit sets held back to zero.
    if (body->held == 0.0f) Collide_UpdateRestState(body);
    if (Collide_WantsPairs(body)) Collide_BodyPairs(body, slot);
    // The walls come after the pairs, because separating a pair moves the body and can push it
    // into one.
    Surface_CollideBody(body, IsAICar(body) ? 0 : 1);
    Newton_CheckWorld(body);
    CHECK_BODY(body);
}

void Collide_UpdateRestState(Newton* body) {
    // airTime is 0 on the ground; in the air it starts at 1 and grows by one with each call.
    if (body->airTime != 0) {
        ++body->airTime;
    } else if (body->ownerKind) {
        if (!Collide_FindRestTriangle(body)) body->airTime = 1;
    } else {
        Car_tObj* car = CarOf(body);
        if (car && car->CheckWheelContact()) body->airTime = 0;
        else if (body->airTime == 0) body->airTime = 1;
    }
    // Above this limit no ground contact is looked for, and a body that passed as grounded is set
    // airborne.
    if (body->height - body->radius >= 0.6f) {
        if (body->airTime == 0) body->airTime = 1;
        return;
    }
    // One pass: after it the contacts are pushed out and no longer approach.
    if (body->airTime != 0 && Collide_WorldContacts(body) > 0) {
        // The contacts have pushed the body out of the ground by now, so the triangle is tested at
        // its corrected position. If it does not rest yet, airTime goes on counting, but the sound
        // plays either way.
        if (Collide_FindRestTriangle(body)) body->airTime = 0;
        AudioClc_CollisionSound(body->position, body->material, kSoundLanding, ContactStrength(body), 0.0f);
    }
}

bool Collide_FindRestTriangle(Newton* body) {
    if (!body->ownerKind) return false;
    const float(*pts)[3] = reinterpret_cast<const float(*)[3]>(Collide_TransformShapePoints(body));
    int count = 0;
    const int(*tris)[3] = ShapeTriangles(body, &count);
    for (int t = 0; t < count; ++t) {
        const float* a = pts[tris[t][0]];
        const float* b = pts[tris[t][1]];
        const float* c = pts[tris[t][2]];
        // The first triangle that holds the position in plan decides, and no other is tried if
        // that one does not rest. The winding leaves out faces turned the other way up.
        if (Collide_PointInTriangleXZ(body->position, a, b, c)) {
            float p0[3], p1[3], p2[3];
            Copy(p0, a), Copy(p1, b), Copy(p2, c);  // the shared buffer is reused below
            return Collide_RestOnTriangle(body, p0, p1, p2, kRestThreshold);
        }
    }
    return false;
}

// Settles the body when all three corners are close to the ground: it turns the triangle towards
// the slope, lifts it out, stops its fall and applies friction. When it returns false the body is
// unchanged.
bool Collide_RestOnTriangle(Newton* body, const float* p0, const float* p1, const float* p2, float threshold) {
    const float* p[3] = {p0, p1, p2};
    float ground[3][3], normal[3][3], depth[3];
    int lowest = 0;
    for (int k = 0; k < 3; ++k) {
        // A copy, so that each corner's search starts from the body's own ground position without
        // changing it.
        SimPos sp = body->groundPos;
        float onGround[3];
        Copy(onGround, p[k]);
        if (BWorldSim_PutOnGround(&sp, onGround)) Copy(normal[k], sp.normal);
        else Set(normal[k], 0.0f, 1.0f, 0.0f);
        Set(ground[k], p[k][0], onGround[1], p[k][2]);
        depth[k] = p[k][1] - onGround[1];
        if (depth[k] < depth[lowest]) lowest = k;
    }
    float dmin = depth[lowest];
    if (dmin > threshold) return false;

    int contacts = 0;
    for (int k = 0; k < 3; ++k) {
        float r[3], v[3], zero[3] = {0, 0, 0};
        Collide_LeverArm(body, p[k], r);
        PointVelocity(body, r, zero, zero, v);
        float vn = v3dot(v, normal[k]);
        // The gap is judged a thirtieth of a second ahead, with gravity added. At vn 0 it shrinks
        // by 9.81 / 900 = 0.0109, so with a threshold of 0.0762 a corner less than about 0.087
        // above the ground counts.
        if (depth[k] + (vn - kGravity / 30.0f) / 30.0f < threshold) ++contacts;
    }
    if (contacts < 3) return false;

    float shapeN[3], groundN[3], c[3];
    Collide_TriangleNormal(p0, p1, p2, shapeN);
    Collide_TriangleNormal(ground[0], ground[1], ground[2], groundN);
    // Neither normal points down, so the cross product is the axis that turns the shape onto the
    // ground, with the sine of the tilt as its length. When the two are parallel only the damping
    // is left: a spin of 0.4 falls to 0.35. Spin about the vertical is left to the friction.
    Cross(c, shapeN, groundN);
    body->angularVel[0] = body->angularVel[0] * 0.875f + 0.3333f * c[0];
    body->angularVel[2] = body->angularVel[2] * 0.875f + 0.3333f * c[2];

    const float* n = normal[lowest];
    // Only a corner below the ground lifts the body, by the greatest depth, and only velocity into
    // the ground is removed, so a body already moving away keeps its speed.
    if (dmin < 0.0f) {
        AddScaled(body->position, n, -dmin);
        float vn = v3dot(body->linearVel, n);
        if (vn < 0.0f) AddScaled(body->linearVel, n, -vn);
    }
    Collide_RestFriction(body, n, kFriction.Us, kFriction.Uk);
    return true;
}

void Collide_RestFriction(Newton* body, const float* n, float us, float uk) {
    SSASSERT(uk <= us, "cf.Uk <= cf.Us");
    // The supporting force shrinks with the slope. On a vertical or overhanging surface, or
    // without mass, it is not above zero and no friction acts.
    float N = n[1] * 9.81f * body->mass;
    if (!(N > 0.0f)) return;
    float t[3];
    Copy(t, body->linearVel);
    AddScaled(t, n, -v3dot(body->linearVel, n));
    float tlen = std::sqrt(v3dot(t, t));
    float w = v3dot(body->angularVel, n) * kTwoPi;
    // Sliding and turning about the normal share one friction budget. On flat ground with Us 0.5
    // both stop at once while tlen + |w| is at most 4.905 / 16 = 0.307. At tlen 1 without spin and
    // Uk 0.43 the factor is 4.218 / 16 = 0.264, which leaves a speed of 0.736.
    float F = (std::fabs(16.0f * tlen) + std::fabs(16.0f * w)) * body->mass;
    float factor;
    int state;
    if (F <= N * us) {
        factor = 1.0f;
        state = 1;
    } else {
        factor = N * uk / F;
        state = 2;
    }
    AddScaled(body->linearVel, t, -factor);
    AddScaled(body->angularVel, n, -factor * w / kTwoPi);
    // The recorded force is the sliding momentum taken away in this call, so it points against the
    // slide.
    Scale(body->contact.force, t, -factor * body->mass);
    body->contact.frictionState = state;
}

int Collide_WorldContacts(Newton* body) {
    float(*pts)[3] = reinterpret_cast<float(*)[3]>(const_cast<float*>(Collide_TransformShapePoints(body)));
    // The ground plane under each point that touched it: corner 0, normal, surface.
    struct Ground {
        float point[3];
        float normal[3];
        int32_t surface;
    } grounds[kNewtonShapePoints];
    bool touching[kNewtonShapePoints] = {};
    for (int i = 0; i < kNewtonShapePoints; ++i) {
        float offset[3];
        Sub(offset, pts[i], body->position);
        // Points higher than the body's position are not tested against the ground.
        if (offset[1] > 0.0f) continue;
        if (!BWorldSim_FindQuad(pts[i], &body->groundPos)) continue;
        Ground& g = grounds[i];
        Copy(g.point, body->groundPos.planePoint);
        Copy(g.normal, body->groundPos.normal);
        g.surface = body->groundPos.surface;
        float rel[3];
        Sub(rel, pts[i], g.point);
        float d = v3dot(rel, g.normal);
        float a = v3dot(offset, g.normal);
        // The depth accepted grows with the falling speed, so that a fast body is still caught:
        // without vertical speed a point up to 1 below the plane counts, at a fall of 30 a point
        // up to 2. Deeper points are left alone. The last test asks that the point lie below the
        // body's position as seen along the normal.
        if (d - body->linearVel[1] / 30.0f >= -1.0f && d < 0.0f && a < 0.0f) {
            Collide_PushOut(body, g.normal, g.point, pts[i]);
            touching[i] = true;
        }
    }
    int count = 0;
    // A second loop, so that the impulses act after all the pushing out. Each impulse changes the
    // velocity that the next point sees; a point that no longer approaches gets none and is not
    // counted.
    for (int i = 0; i < kNewtonShapePoints; ++i) {
        if (!touching[i]) continue;
        const Ground& g = grounds[i];
        float rel[3];
        Sub(rel, pts[i], g.point);
        if (std::fabs(v3dot(rel, g.normal)) > 0.001f) continue;
        float p[3];
        Copy(p, pts[i]);  // the impulse may transform the points again
        if (Collide_PointImpulse(body, p, g.normal, kFriction, Surface_GetInfo(g.surface))) {
            ++count;
            body->contact.touching = 1;
        }
    }
    return count;
}

void Collide_BuildContact(const Newton*, const float* normal, const float* point, CollideContact* out) {
    Copy(out->point, point);
    Copy(out->normal, normal);
}

bool Collide_ApplyImpulse(Newton* body, const CollideContact& contact, const float* normal,
                          const CollideWallCoefficients& cf, int) {
    SSASSERT(cf.Uk <= cf.Us, "cf.Uk <= cf.Us");
    float p[3];
    Copy(p, contact.point);
    // With no surface passed, the contact record gets surface type 0.
    return Collide_PointImpulse(body, p, normal, CollideFriction{cf.Us, cf.Uk}, nullptr);
}

// A struck prop no longer rests, and the wall counts as the body's world contact.
void Collide_AfterWallImpulse(Newton* body) {
    body->held = 0.0f;
    body->contact.touching = 1;
}

bool Collide_PointImpulse(Newton* body, const float* p, const float* n, const CollideFriction& cf,
                          const SurfaceInfo* surface) {
    // The changes are summed in accV and accW and reach the body only after the loop, so its pose
    // and r stay fixed throughout. A point that does not approach along n leaves the body and its
    // contact record as they were.
    float e = 1.0f + body->elasticity;
    float r[3], rUnit[3];
    Collide_LeverArm(body, p, r);
    Copy(rUnit, r);
    Math_Normalize(rUnit);
    float accV[3] = {0, 0, 0}, accW[3] = {0, 0, 0};
    float jMin = 0.0f;
    float j0 = 0.0f;
    int steps = 0;
    Smoother smooth;
    for (; steps < kSubSteps; ++steps) {
        float v[3], pm[3];
        PointVelocity(body, r, accV, accW, v);
        Scale(pm, v, body->mass);
        float j = v3dot(pm, n);
        // The velocity includes the changes made so far, so the loop ends as soon as the approach
        // has stopped.
        if (j >= 0.0f) break;
        if (j < jMin) jMin = j;
        if (steps == 0) j0 = j;
        // Equal shares of e times the first approach: with restitution 0 the approach ends.
        float Jn[3], Jf[3], J[3];
        // With a mass of 1000, an approach speed of 8 and elasticity 0, j0 is -8000 and each
        // sub-step pushes with 250.
        Scale(Jn, n, -j0 * e / kSubSteps);
        int state = Collide_Friction(pm, j, n, cf, Jf);
        // Collide_Friction answers for the whole momentum, so its result has to be divided among
        // the sub-steps as well.
        Scale(Jf, Jf, 1.0f / kSubSteps);
        // Only the first sub-step is recorded, since the later ones see an approach already
        // reduced.
        if (steps == 0) {
            NewtonContact& c = body->contact;
            c.normalMomentum = std::fabs(j);
            Copy(c.point, p);
            Copy(c.impulse, Jn);
            Copy(c.force, Jf);
            c.frictionState = state;
            Copy(c.normal, n);
            c.mass = body->mass;
            c.surface = surface ? surface->type : 0;
            c.touching = 1;
        }
        Add(J, Jn, Jf);
        float dv[3], dw[3];
        Collide_VelocityChange(body, J, r, rUnit, dv, dw);
        smooth.Push(dv, dw, accV, accW);
    }
    if (steps == 0) return false;
    smooth.Flush(accV, accW);
    Add(body->linearVel, body->linearVel, accV);

    // j is a momentum, so this stands for an approach speed of 30, or 40 for a car driven by the
    // computer. Both sides are negative, hence the <= below.
    float threshold = (IsAICar(body) ? -40.0f : -30.0f) * body->mass;
    bool hard = jMin <= threshold;
    if (hard) {
        Car_tObj* car = CarOf(body);
        // Each of these cases turns a hard hit into a light one. car is null for a body that is no
        // car, so IsAICar must be tested before m_motionValues is read.
        if (ArgManager::IsSet(ARG_CATCHUP) && std::atof(ArgManager::GetValue(ARG_CATCHUP)) == 1.0) hard = false;
        else if (IsAICar(body) && car->m_motionValues[0] > 400.0f) hard = false;
        else if (OneHumanAtHardest()) hard = false;
        else if (GameData(65) != 0) hard = false;
    }
    if (hard) {
        float* w = body->angularVel;
        AddScaled(w, accW, 1.0f / kTwoPi);
        // For example, a spin of (0.1, -0.7, 0) becomes (0.5, -0.7, 0.5); its length of 0.995 is
        // under 1.2, so it grows to (0.75, -1.05, 0.75). The limit of 1.5 for each component comes
        // last and so holds for every hard hit.
        Collide_MinimumSpin(w);
        if (std::sqrt(v3dot(w, w)) < 1.2f) Scale(w, w, 1.5f);
        for (int i = 0; i < 3; ++i) w[i] = w[i] < -1.5f ? -1.5f : (w[i] > 1.5f ? 1.5f : w[i]);
    } else {
        // A light hit passes on a fifth of the spin change, with neither a minimum nor a limit.
        AddScaled(body->angularVel, accW, 0.2f / kTwoPi);
    }
    CHECK_BODY(body);
    return true;
}

// v is a momentum and j its part along n, negative on approach. The result is 0 without friction,
// 1 when the contact sticks and 2 when it slides. The impulse is cleared first, so it must not
// share storage with v.
int Collide_Friction(const float* v, float j, const float* n, const CollideFriction& cf, float* impulse) {
    Set(impulse, 0.0f, 0.0f, 0.0f);
    if (-j < 0.0f) return 0;
    SSASSERT(cf.Uk <= cf.Us, "cf.Uk <= cf.Us");
    float t[3];
    Copy(t, v);
    AddScaled(t, n, -j);
    float len = std::sqrt(v3dot(t, t));
    if (len == 0.0f) return 0;
    // With j -1000, Us 0.5 and Uk 0.43, a tangential momentum of 400 is within 500 and is
    // cancelled whole; one of 800 slides and is met by an impulse of 430.
    if (len <= -j * cf.Us) {
        Scale(impulse, t, -1.0f);
        return 1;
    }
    Scale(impulse, t, -(-j) * cf.Uk / len);
    return 2;
}

void Collide_ContactSound(Newton* body) {
    // Point and strength come from the contact record, so this has to run after the impulse and
    // before the next odd step clears the record.
    AudioClc_CollisionSound(body->contact.point, body->material, kSoundGroundContact, ContactStrength(body), 0.0f);
    if (body->material >= 15 && body->material <= 18) {
        Car_tObj* first = getHumanCarObj(0);
        if (first && IsCar(body) && body->owner == first)
            CleanDrivingBoost::OnEvent(CleanDrivingBoost_Get(), CleanDrivingBoost::EVENT_HIT);
    }
}

void Collide_DrawBoxes() {
    if (!ArgManager::IsSet(ARG_BOXES)) return;
    int top = Newton_GetHighestSlot();
    for (int i = 0; i <= top; ++i) {
        Newton* b = Newton_GetSlot(i);
        if (Newton_IsUsed(i) && Newton::IsActive(b)) Newton_DrawBox(b);
    }
}

bool Collide_PushOut(Newton* body, const float* n, const float* q, float* p) {
    float rel[3];
    Sub(rel, p, q);
    float d = v3dot(rel, n);
    if (d >= 0.0f) return false;
    // n must have unit length for -d to be the distance to the plane. The body and the caller's
    // point move together, so p ends on the plane.
    AddScaled(body->position, n, -d);
    AddScaled(p, n, -d);
    return true;
}

void Collide_LeverArm(const Newton* body, const float* point, float* r) {
    float c[3];
    // The arm starts at the centre of mass, which is stored in the body's own axes and may lie
    // away from its position.
    Mul3(c, body->centreOfMass, body->orientMat);
    Add(c, c, body->position);
    Sub(r, point, c);
}

void Collide_VelocityChange(const Newton* body, const float* J, const float* r, const float* rUnit, float* dv,
                            float* dw) {
    // Only the share of J that points from the contact to the centre of mass changes the linear
    // velocity. A push straight at the centre gives the full J / mass; one at right angles to the
    // arm, or away from the centre, gives none and can only turn the body.
    float s = -v3dot(J, rUnit);
    float jlen = std::sqrt(v3dot(J, J));
    if (s > 0.0f && jlen > 0.0f) Scale(dv, J, s * body->invMass / jlen);
    else Set(dv, 0.0f, 0.0f, 0.0f);
    float tau[3], tb[3], rb[3], wb[3];
    Cross(tau, r, J);
    // The torque is worked in the body's own axes, where inertia holds one value per axis. Each is
    // increased by the mass times the squared distance of the contact from that axis, so the same
    // torque turns the body less at a longer arm. The result goes back to world axes in radians
    // per second.
    Mul3(tb, tau, body->invOrient);
    Mul3(rb, r, body->invOrient);
    for (int i = 0; i < 3; ++i) {
        int j = (i + 1) % 3, k = (i + 2) % 3;
        float denom = body->mass * (rb[j] * rb[j] + rb[k] * rb[k]) + body->inertia[i];
        wb[i] = denom != 0.0f ? tb[i] / denom : 0.0f;
    }
    Mul3(dw, wb, body->orientMat);
}

void Collide_ForceAtPoint(const Newton* body, const float* force, const float* point, float* dv, float* dw) {
    float r[3], unit[3];
    Collide_LeverArm(body, point, r);
    const float len = std::sqrt(v3dot(r, r));
    // Guards the division when the point lies exactly on the centre of mass.
    if (len > 0.0f) Scale(unit, r, 1.0f / len);
    else Set(unit, 0.0f, 0.0f, 0.0f);
    Collide_VelocityChange(body, force, r, unit, dv, dw);
}

void Collide_TriangleNormal(const float* p0, const float* p1, const float* p2, float* out) {
    float e[3][3];
    Sub(e[0], p0, p1);
    Sub(e[1], p0, p2);
    Sub(e[2], p1, p2);
    for (auto& x : e) Math_Normalize(x);
    static const int kPairs[3][2] = {{0, 1}, {0, 2}, {2, 1}};
    Set(out, 0.0f, 0.0f, 0.0f);
    // Another pair of edges is tried when a cross product has no length. A triangle whose corners
    // lie on one line fails all three and meets the assertion.
    for (const auto& pr : kPairs) {
        Cross(out, e[pr[0]], e[pr[1]]);
        if (Math_Normalize(out) != 0.0f) break;
    }
    SSASSERT(v3length(out) != 0.0f, "v3length(&N)");
    // Turning the normal upwards makes the result independent of the vertex order, except for a
    // vertical triangle.
    if (out[1] < 0.0f) Scale(out, out, -1.0f);
}

bool Collide_PointInTriangleXZ(const float* p, const float* a, const float* b, const float* c) {
    const float* v[3] = {a, b, c};
    for (int i = 0; i < 3; ++i) {
        const float* s = v[i];
        const float* t = v[(i + 1) % 3];
        // Seen as (x, z), the corners (0,0), (0,1), (1,0) and the point (0.2, 0.2) give -0.2, -0.6
        // and -0.2, so it is inside. With two corners swapped the signs turn and the same point is
        // outside. A point on an edge gives 0 and still counts as inside.
        float side = (t[0] - s[0]) * (p[2] - s[2]) - (t[2] - s[2]) * (p[0] - s[0]);
        if (side > 0.0f) return false;
    }
    return true;
}

// ---- Between bodies ----

namespace {

// While the global flag is set, car index 1 takes no part in pairs; the ground and wall work in
// Collide_Body still applies to it.
bool GhostExcluded(const Newton* b) {
    if (!GameRules_GetGlobalFlag()) return false;
    Car_tObj* car = CarOf(b);
    return car && car->m_carIndex == 1;
}

float KineticEnergy(const Newton* b) { return 0.5f * b->mass * v3dot(b->linearVel, b->linearVel); }

// The share of a pair hit's spin change that the body takes. Human players' cars take 0.3;
// computer cars take it too while m_motionValues[0] is above 400, unless they have finished.
float SpinFactor(const Newton* b) {
    Car_tObj* car = CarOf(b);
    if (!car) return 1.0f;
    if (Newton_IsHumanPlayerCar(b)) return 0.3f;
    if (car->IsAI()) {
        AI::System* ai = aiSystem();
        if (ai && AI::CarBase::HasFinished(ai->findCarBase(car->m_carIndex))) return 1.0f;
        if (car->m_motionValues[0] > 400.0f) return 0.3f;
    }
    return 1.0f;
}

// A point of `from` at fractions (f, g, h) of its half dimensions tested in box `in`.
bool TestPoint(Newton* in, Newton* from, float f, float g, float h) {
    float w[3], rel[3], l[3];
    Copy(w, from->position);
    AddScaled(w, Axis(from, 0), f * from->halfDim[0]);
    AddScaled(w, Axis(from, 1), g * from->halfDim[1]);
    AddScaled(w, Axis(from, 2), h * from->halfDim[2]);
    Sub(rel, w, in->position);
    for (int i = 0; i < 3; ++i) {
        l[i] = v3dot(rel, Axis(in, i));
        // Written so that a NaN counts as outside. A point exactly on a face is outside too, so
        // boxes that just touch are not in contact. The scratch changes only on a hit.
        if (!(std::fabs(l[i]) < in->halfDim[i])) return false;
    }
    Copy(gScratch.point, w);
    Copy(gScratch.local, l);
    return true;
}

// The sampled body's axes weighted by the fractions, normalised.
void FaceNormal(const Newton* b, float f, float g, float h, float sign) {
    float n[3] = {0, 0, 0};
    AddScaled(n, Axis(b, 0), f);
    AddScaled(n, Axis(b, 1), g);
    AddScaled(n, Axis(b, 2), h);
    Math_Normalize(n);
    Scale(gScratch.normal, n, sign);
}

const float kFaces[6][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-1, 0, 0}, {0, -1, 0}, {0, 0, -1}};
const float kGrid[4] = {-1.0f, -0.5f, 0.0f, 0.5f};

// The margin of the clearance proofs: the rounding of the sampled points and of their
// projections, in float, stays far inside it.
double ClearMargin(const Newton* in, const Newton* from) {
    // Float rounding grows with the coordinates, so the margin does too: two bodies at 1000 on one
    // axis and near 0 on the others need about 0.02.
    double scale = 1.0;
    for (int i = 0; i < 3; ++i)
        scale += std::fabs(double(in->position[i])) + std::fabs(double(from->position[i])) +
                 std::fabs(double(from->halfDim[i]));
    return 1e-5 * scale;
}

// TestPoint over the 64 grid points of `from` in the order f, g, h, the first inside `in` kept as
// TestPoint keeps it. Each point is summed as TestPoint sums it, axis by axis from the centre:
// the partial sums along the first two axes are shared by the points that share those fractions.
// A row of points sharing f, or f and g, whose partial sum lies beyond one of `in`'s faces by more
// than the rest of the sums can reach (fractions at most 1) plus the margin, holds no point inside.
bool TestGrid(Newton* in, Newton* from) {
    const float* a0 = Axis(from, 0);
    const float* a1 = Axis(from, 1);
    const float* a2 = Axis(from, 2);
    const double margin = ClearMargin(in, from);
    double reach1[3], reach2[3], bound[3];
    for (int i = 0; i < 3; ++i) {
        const float* ai = Axis(in, i);
        // reach2 is how far the third axis can still carry a point along axis i of `in`, and
        // reach1 how far the second and third can together. Both assume fractions of at most 1, so
        // kGrid must hold none larger.
        reach2[i] = std::fabs(double(from->halfDim[2])) *
                    std::fabs(double(a2[0]) * ai[0] + double(a2[1]) * ai[1] + double(a2[2]) * ai[2]);
        reach1[i] = reach2[i] + std::fabs(double(from->halfDim[1])) *
                                    std::fabs(double(a1[0]) * ai[0] + double(a1[1]) * ai[1] + double(a1[2]) * ai[2]);
        bound[i] = std::fabs(double(in->halfDim[i])) + margin;
    }
    // True when every point from the partial sum `w` on, within `reach`, is outside one face.
    auto rowClear = [in, &bound](const float* w, const double* reach) {
        for (int i = 0; i < 3; ++i) {
            const float* ai = Axis(in, i);
            const double centre = (double(w[0]) - double(in->position[0])) * ai[0] +
                                  (double(w[1]) - double(in->position[1])) * ai[1] +
                                  (double(w[2]) - double(in->position[2])) * ai[2];
            // A NaN makes this comparison false, so the row is sampled and not skipped.
            if (std::fabs(centre) - reach[i] > bound[i]) return true;
        }
        return false;
    };
    for (float f : kGrid) {
        float wf[3];
        Copy(wf, from->position);
        AddScaled(wf, a0, f * from->halfDim[0]);
        // Skipping one value of f saves 16 points, and one value of g saves 4.
        if (rowClear(wf, reach1)) continue;
        for (float g : kGrid) {
            float wg[3];
            Copy(wg, wf);
            AddScaled(wg, a1, g * from->halfDim[1]);
            if (rowClear(wg, reach2)) continue;
            for (float h : kGrid) {
                float w[3], rel[3], l[3];
                Copy(w, wg);
                AddScaled(w, a2, h * from->halfDim[2]);
                Sub(rel, w, in->position);
                bool inside = true;
                for (int i = 0; i < 3 && inside; ++i) {
                    l[i] = v3dot(rel, Axis(in, i));
                    inside = std::fabs(l[i]) < in->halfDim[i];
                }
                if (!inside) continue;
                // Which point is found first matters: the normal and the place of the impulse are
                // derived from it, so a changed loop order would change collisions.
                Copy(gScratch.point, w);
                Copy(gScratch.local, l);
                return true;
            }
        }
    }
    return false;
}

}  // namespace

// The face centre of B lies on A's side of B, so the normal from A towards B is its negation.
bool Collide_TestPointOfBInA(Newton* a, Newton* b, float f, float g, float h) {
    if (!TestPoint(a, b, f, g, h)) return false;
    FaceNormal(b, f, g, h, -1.0f);
    return true;
}

bool Collide_TestPointOfAInB(Newton* a, Newton* b, float f, float g, float h) {
    if (!TestPoint(b, a, f, g, h)) return false;
    FaceNormal(a, f, g, h, 1.0f);
    return true;
}

bool Collide_TestGridPointOfBInA(Newton* a, Newton* b, float f, float g, float h) { return TestPoint(a, b, f, g, h); }
bool Collide_TestGridPointOfAInB(Newton* a, Newton* b, float f, float g, float h) { return TestPoint(b, a, f, g, h); }

bool Collide_WantsPairs(const Newton* body) {
    if (ArgManager::IsSet(ARG_GHOST)) return false;
    return !GhostExcluded(body);
}

bool Collide_NearEnough(const float* a, const float* b, float distance) {
    // A box test, not a distance: it lets some distant corners through but turns away no pair
    // whose bounding spheres overlap.
    return std::fabs(b[2] - a[2]) < distance && std::fabs(b[0] - a[0]) < distance && std::fabs(b[1] - a[1]) < distance;
}

void Collide_BodyPairs(Newton* a, int slot) {
    if (Newton::IsDisabled(a) && !Newton_IsHumanPlayerCar(a)) return;
    int top = Newton_GetHighestSlot();
    // Starting above the own slot visits each pair once: with slots 0, 1 and 2 the pairs are 0-1,
    // 0-2 and 1-2. A body that returned early above drops its pairs with all higher slots.
    for (int j = slot + 1; j <= top; ++j) {
        Newton* b = Newton_GetSlot(j);
        if (!Newton_IsUsed(j) || !Newton::IsActive(b)) continue;
        // Pure tests, the cheap one that turns most pairs away first.
        if (!Collide_NearEnough(a->position, b->position, a->radius + b->radius)) continue;
        if (Newton_IsCheckObject(a) || Newton_IsCheckObject(b)) continue;
        if (Newton::IsDisabled(a) || Newton::IsDisabled(b)) continue;
        Collide_BodyPair(a, b);
    }
}

void Collide_BodyPair(Newton* a, Newton* b) {
    CHECK_BODY(a);
    CHECK_BODY(b);
    // Collide_WantsPairs has tested only the body whose turn it is; the other one is tested here.
    if (GhostExcluded(a) || GhostExcluded(b)) return;
    bool fixedA = Newton_IsFixed(a), fixedB = Newton_IsFixed(b);
    // held is also the kinetic energy needed to move a resting body. With held 500, a body of mass
    // 1000 does not budge it at speed 0.9 (405) but does at 1 (500). A held of 0 holds nothing, as
    // no energy is below it.
    gScratch.heldA = (fixedA && !fixedB) || KineticEnergy(b) < a->held;
    gScratch.heldB = (fixedB && !fixedA) || KineticEnergy(a) < b->held;
    // If both were held neither could give way, so then both move.
    if (gScratch.heldA && gScratch.heldB) gScratch.heldA = gScratch.heldB = false;

    bool separated = false;
    // A pass that finds no contact ends the loop. The impulse below uses the point and normal of
    // the last sample that hit, which the final empty sampling leaves in the scratch.
    for (int pass = 0; pass < 31 && Collide_BoxContacts(a, b); ++pass) separated = true;
    if (separated) {
        float n[3];
        // The scratch normal points from A to B. Collide_PairImpulse needs it from B to A, so that
        // an approach gives a negative j.
        Scale(n, gScratch.normal, -1.0f);
        Math_Normalize(n);
        Collide_PairImpulse(a, b, gScratch.point, n);
    } else {
        CHECK_BODY(a);
        CHECK_BODY(b);
    }
}

bool Collide_BoxContacts(Newton* a, Newton* b) {
    bool separated = false;
    for (int i = 0; i < 30; ++i) {
        int code = Collide_SampleBoxes(a, b);
        if (code == 0) break;
        // Codes 1 and 2 are face centres, whose test has already set the normal. Grid points set
        // only the point and local coordinates, so their normal must be found before the
        // separation uses it.
        if (code == 3 || code == 4) Collide_EdgeNormal(a, b, code == 3 ? 0 : 1);
        Collide_Separate(a, b);
        separated = true;
    }
    return separated;
}

namespace {

// True when no point of box `from` can test inside box `in`: along one of `in`'s axes the whole
// of `from` lies beyond `in`'s half dimension by more than the rounding of the sampled points.
// Worked in double; anything it cannot prove (NaN included) is left to the sampling.
bool ClearOf(const Newton* in, const Newton* from) {
    const double margin = ClearMargin(in, from);
    double d[3];
    for (int i = 0; i < 3; ++i) d[i] = double(from->position[i]) - double(in->position[i]);
    for (int i = 0; i < 3; ++i) {
        const float* ai = Axis(in, i);
        double centre = d[0] * ai[0] + d[1] * ai[1] + d[2] * ai[2];
        double reach = 0.0;
        for (int k = 0; k < 3; ++k) {
            const float* bk = Axis(from, k);
            reach += std::fabs(double(from->halfDim[k])) *
                     std::fabs(double(bk[0]) * ai[0] + double(bk[1]) * ai[1] + double(bk[2]) * ai[2]);
        }
        // With centres 5 apart along this axis, a reach of 2 and a half dimension of 1, a gap of 2
        // is left, far above the margin.
        if (std::fabs(centre) - reach - std::fabs(double(in->halfDim[i])) > margin) return true;
    }
    return false;
}

}  // namespace

int Collide_SampleBoxes(Newton* a, Newton* b) {
    // Most pairs near enough to look at do not touch: 140 points tested for nothing.
    // Each side proven clear skips its own points, which would all test outside.
    const bool bClearOfA = ClearOf(a, b);
    // Neither result follows from the other, since each test looks only along the axes of the box
    // that the points are tested in.
    const bool aClearOfB = ClearOf(b, a);
    if (!bClearOfA) {
        for (const auto& f : kFaces)
            if (Collide_TestPointOfBInA(a, b, f[0], f[1], f[2])) return 1;
        if (TestGrid(a, b)) return 3;
    }
    if (!aClearOfB) {
        for (const auto& f : kFaces)
            if (Collide_TestPointOfAInB(a, b, f[0], f[1], f[2])) return 2;
        if (TestGrid(b, a)) return 4;
    }
    return 0;
}

void Collide_EdgeNormal(Newton* a, Newton* b, int which) {
    Newton* P = which == 0 ? a : b;
    Newton* Q = which == 0 ? b : a;
    const float* l = gScratch.local;
    float axis[3][3];
    for (int i = 0; i < 3; ++i) {
        // l is measured in P's box. The signs make the normal run from A to B in both cases: out
        // through the near face when P is A, and inwards from it when P is B.
        bool negate = which == 0 ? l[i] < 0.0f : l[i] > 0.0f;
        Scale(axis[i], Axis(P, i), negate ? -1.0f : 1.0f);
    }
    float rel[3];
    Sub(rel, Q->linearVel, P->linearVel);
    int pick;
    // At low speed the nearest face is taken. Faster bodies can be so deep after one step that the
    // nearest face says little, so the axis that carries most of Q's velocity is taken.
    if (std::fabs(rel[0]) <= 15.0f && std::fabs(rel[1]) <= 15.0f && std::fabs(rel[2]) <= 15.0f) {
        float d[3];
        // For l (0.9, 0.1, -1.5) and half dimensions (1, 0.5, 2) the depths are 0.1, 0.4 and 0.5,
        // so axis 0 is picked. Ties go to the later axis.
        for (int i = 0; i < 3; ++i) d[i] = l[i] >= 0.0f ? P->halfDim[i] - l[i] : P->halfDim[i] + l[i];
        pick = (d[0] < d[1] && d[0] < d[2]) ? 0 : (d[1] < d[2] ? 1 : 2);
    } else {
        float d[3];
        for (int i = 0; i < 3; ++i) d[i] = std::fabs(v3dot(axis[i], Q->linearVel));
        pick = (d[0] > d[1] && d[0] > d[2]) ? 0 : (d[1] > d[2] ? 1 : 2);
    }
    Copy(gScratch.normal, axis[pick]);
}

void Collide_Separate(Newton* a, Newton* b) {
    const float* n = gScratch.normal;
    if (gScratch.heldA) {
        AddScaled(b->position, n, kStep);
    } else if (gScratch.heldB) {
        AddScaled(a->position, n, -kStep);
    } else {
        float total = a->mass + b->mass;
        // Each body moves by the other's share of the mass: with 1000 for A and 3000 for B, A
        // moves 0.025 and B 0.0083, together 1/30. Beside a held body the other moves the whole
        // way.
        AddScaled(a->position, n, -(b->mass / total) * kStep);
        AddScaled(b->position, n, (a->mass / total) * kStep);
    }
}

bool Collide_PairImpulse(Newton* a, Newton* b, const float* p, const float* n) {
    bool heldA = gScratch.heldA, heldB = gScratch.heldB;
    float e = (a->elasticity + b->elasticity) * 0.5f + 1.0f;
    // The mass that the approach speed acts on: with 1000 and 3000 it is 750. A held body counts
    // as immovable, so only the other's mass is left.
    float meff = heldA ? b->mass : (heldB ? a->mass : a->mass * b->mass / (a->mass + b->mass));
    float rA[3], rB[3], uA[3], uB[3];
    Collide_LeverArm(a, p, rA);
    Collide_LeverArm(b, p, rB);
    Copy(uA, rA), Copy(uB, rB);
    Math_Normalize(uA);
    Math_Normalize(uB);
    float vA[3] = {0, 0, 0}, wA[3] = {0, 0, 0}, vB[3] = {0, 0, 0}, wB[3] = {0, 0, 0};
    Smoother smoothA, smoothB;
    float j0 = 0.0f;
    int steps = 0;
    for (; steps < kSubSteps; ++steps) {
        float pa[3], pb[3], rel[3], pm[3];
        PointVelocity(a, rA, vA, wA, pa);
        PointVelocity(b, rB, vB, wB, pb);
        Sub(rel, pa, pb);
        Scale(pm, rel, meff);
        float j = v3dot(pm, n);
        if (j >= 0.0f) break;
        if (steps == 0) j0 = j;
        float Jn[3], Jf[3], J[3], negJ[3];
        Scale(Jn, n, -j0 * e / kSubSteps);
        int state = Collide_Friction(pm, j, n, kFriction, Jf);
        Scale(Jf, Jf, 1.0f / kSubSteps);
        Add(J, Jn, Jf);
        Scale(negJ, J, -1.0f);
        if (steps == 0) {
            Newton* bodies[2] = {a, b};
            for (int k = 0; k < 2; ++k) {
                NewtonContact& c = bodies[k]->contact;
                // The second body gets the reversed impulse and force, but both records hold the
                // same normal, from B to A.
                float sign = k == 0 ? 1.0f : -1.0f;
                c.other = bodies[1 - k];
                c.touching = 2;
                c.surface = bodies[1 - k]->material;
                Copy(c.point, p);
                Copy(c.normal, n);
                Scale(c.impulse, Jn, sign);
                Scale(c.force, Jf, sign);
                c.frictionState = state;
                c.normalMomentum = std::fabs(j);
                c.mass = meff;
            }
        }
        float dv[3], dw[3];
        // A held body is given no change, so its sums stay zero and the additions after the loop
        // leave it alone. A body that is pushed loses its held value and can be moved from then
        // on.
        if (!heldA) {
            Collide_VelocityChange(a, J, rA, uA, dv, dw);
            smoothA.Push(dv, dw, vA, wA);
            a->held = 0.0f;
        }
        if (!heldB) {
            Collide_VelocityChange(b, negJ, rB, uB, dv, dw);
            smoothB.Push(dv, dw, vB, wB);
            b->held = 0.0f;
        }
    }
    if (steps == 0) return false;
    smoothA.Flush(vA, wA);
    smoothB.Flush(vB, wB);

    float spinA = SpinFactor(a), spinB = SpinFactor(b);
    // The order sets the precedence: the argument replaces both factors, and the single human at
    // the hardest level replaces even the argument.
    if (ArgManager::IsSet(ARG_SPINVALUE)) spinA = spinB = static_cast<float>(std::atof(ArgManager::GetValue(ARG_SPINVALUE)));
    if (OneHumanAtHardest()) spinA = spinB = 0.3f;
    Add(a->linearVel, a->linearVel, vA);
    Add(b->linearVel, b->linearVel, vB);
    AddScaled(a->angularVel, wA, spinA / kTwoPi);
    AddScaled(b->angularVel, wB, spinB / kTwoPi);

    // Half the approach speed of the first sub-step. A pair without effective mass falls back on
    // b's inverse mass, which avoids a division by zero.
    float strength = meff != 0.0f ? 0.5f * (b->contact.normalMomentum / meff)
                                  : 0.5f * (b->contact.normalMomentum * b->invMass);
    AudioClc_CollisionSound(b->position, a->material, b->material, strength, b->mass);
    CHECK_BODY(a);
    CHECK_BODY(b);
    return true;
}
