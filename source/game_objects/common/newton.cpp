/*
 * Simulates the game's rigid bodies, which live in a fixed array and are handed out by slot.
 * Newton_Alloc gives a blank record, Newton_Init sizes it and Newton_Place ties it to the ground
 * at a position already written. Newton_Update finds the ground and changes velocities, the
 * integrate functions turn velocities into a new pose, and Newton_CheckWorld recovers a body that
 * is off or under the world. These steps share the ground record, the height and the last good
 * position.
 */
#include "source/game_objects/common/newton.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "cmn/tarn/vecrows.h"
#include "source/game_objects/ai/aicarbase.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/prop/boom.h"
#include "source/sim/network/netgame.h"
#include "source/sim/physics/collide.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/math/mathkrv.h"
#include "source/utilities/render_util/renderobject.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/platformsystem.h"
#include "source/utilities/system_init/systemmanager.h"
#include "vexl/geoprimstate.h"
#include "cmn/tarn/vecmath.h"

namespace {
Newton gPool[kNewtonPoolSize];
uint8_t gUsed[kNewtonPoolSize];
int gHighest = -1;
const float kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
const float kStep = 1.0f / 30.0f;
const float kTwoPi = 6.2831855f;

float Len3(const float* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// The record cleared with its slot number kept.
void Clear(Newton* b) {
    // The slot number must outlive the memset because the integrators pick a body's
    // re-orthonormalising tick by it. The zeroed owner kind equals kNewtonOwnerCar with a null
    // owner, so code that asks for the owning car has to accept null.
    const uint8_t index = b->index;
    std::memset(b, 0, sizeof(*b));
    b->index = index;
    b->material = 31;
}

Car_tObj* OwnerCar(const Newton* b) { return static_cast<Car_tObj*>(Newton_GetOwner(b)); }

// The rows of orientMat are the body's axes in world space, so the dot products express the normal
// on those axes. Rerun it after changing the orientation or groundPos.
void SetLocalGroundNormal(Newton* b) {
    const float* n = b->groundPos.normal;
    for (int i = 0; i < 3; ++i) b->localGroundNormal[i] = v3dot(b->orientMat + 3 * i, n);
}

void SetGroundNormalUp(Newton* b) {
    b->localGroundNormal[0] = 0.0f;
    b->localGroundNormal[1] = 1.0f;
    b->localGroundNormal[2] = 0.0f;
}

bool SearchHeight(Newton* b) {
    float h = 0.0f;
    const bool found = BWorldSim_GetGroundHeight(&b->groundPos, b->position, &h);
    b->height = h;
    return found;
}

// An AI car off the world leaves it: parked where it was lost and removed by its AI.
void ParkAICar(Newton* b, Car_tObj* car) {
    std::memcpy(b->lastGoodPos, b->position, sizeof(b->lastGoodPos));
    b->active = 0;
    CallTrace_Note("AI car off the world");
    if (auto* ai = dynamic_cast<AI::CarBase*>(car->GetAIVehicle())) ai->RemoveFromWorld();
}

void ApplyGravity(Newton* b) {
    if (!b->active) return;
    // A free body gains 9.81 / 30 = 0.327 units per second downwards per update; a held one loses
    // both velocities instead.
    if (b->held == 0.0f) {
        b->linearVel[1] -= 9.81f * kStep;
        return;
    }
    for (int i = 0; i < 3; ++i) b->linearVel[i] = b->angularVel[i] = 0.0f;
}

void ApplyAirDrag(Newton* b) {
    const float s = Len3(b->linearVel);
    if (s == 0.0f) return;
    float u[3];
    for (int i = 0; i < 3; ++i) u[i] = b->linearVel[i] / s;
    const float a = b->halfDim[0], hb = b->halfDim[1], c = b->halfDim[2];
    // Full face areas, 4 times the product of two half extents, weighted by how squarely each face
    // meets the motion. A unit cube box moving along its own x at 10 units per second has area 1,
    // k = 0.5 * 1.225 * 0.31 = 0.19 and a force of 19.
    const float area = 4.0f * (std::fabs(v3dot(u, b->orientMat)) * hb * c * b->faceDrag[0] +
                               std::fabs(v3dot(u, b->orientMat + 3)) * a * c * b->faceDrag[1] +
                               std::fabs(v3dot(u, b->orientMat + 6)) * a * hb * b->faceDrag[2]);
    const float k = 0.5f * 1.225f * b->dragCoeff * area;
    float force[3], dv[3] = {}, dw[3] = {};
    for (int i = 0; i < 3; ++i) force[i] = -k * s * b->linearVel[i];
    // Points 8 to 13 are the face centres. Those on the leading side, with a positive offset along
    // the velocity, take the force; the others are skipped.
    for (int f = 8; f <= 13; ++f) {
        const float* q = b->shapePoints[f];
        float r[3], point[3];
        for (int i = 0; i < 3; ++i)
            r[i] = q[0] * b->orientMat[i] + q[1] * b->orientMat[3 + i] + q[2] * b->orientMat[6 + i];
        if (v3dot(b->linearVel, r) <= 0.0f) continue;
        for (int i = 0; i < 3; ++i) point[i] = b->position[i] + r[i];
        float lin[3], ang[3];
        Collide_ForceAtPoint(b, force, point, lin, ang);
        for (int i = 0; i < 3; ++i) dv[i] += lin[i], dw[i] += ang[i];
    }
    for (int i = 0; i < 3; ++i) {
        b->linearVel[i] += dv[i] * kStep;
        b->angularVel[i] += dw[i] * (kStep / kTwoPi);
    }
}

// Spin is converted to radians per second first. A mass of 1000 at 10 units per second without
// spin gives 50000.
void UpdateEnergy(Newton* b) {
    const float v2 = v3dot(b->linearVel, b->linearVel);
    const float w = kTwoPi * Len3(b->angularVel);
    b->energy = 0.5f * b->mass * v2 + 0.5f * Len3(b->inertia) * w * w;
}

// After more than 15 updates in the air both velocities lose 1 percent per update. Above 10
// revolutions per second the components are scaled alike, which keeps the spin axis: 20 is
// multiplied by 0.5.
void LimitSpin(Newton* b) {
    if (b->airTime > 15)
        for (int i = 0; i < 3; ++i) b->linearVel[i] *= 0.99f, b->angularVel[i] *= 0.99f;
    const float w = Len3(b->angularVel);
    if (w <= 10.0f) return;
    DEBUGPRINTF("BOOM OUT OF CONTROL %0.2f RPS\n", double(w));
    for (int i = 0; i < 3; ++i) b->angularVel[i] *= 10.0f / w;
}

// Advances the pose by dt, re-orthonormalising on the body's tick slot.
void Advance(Newton* b, float dt, bool renormalise) {
    float m[9];
    std::memcpy(m, b->orientMat, sizeof(m));
    Newton_PredictPose(dt, b->linearVel, b->angularVel, b->position, m, b->centreOfMass);
    if (renormalise) Math_OrthonormalizeMatrix(m);
    Newton::SetOrientation(b, m);
    SetLocalGroundNormal(b);
}
}  // namespace

void Newton_InitPool() {
    for (int i = 0; i < kNewtonPoolSize; ++i) {
        gPool[i].index = uint8_t(i);
        Clear(&gPool[i]);
    }
    std::memset(gUsed, 0, sizeof(gUsed));
    gHighest = -1;
}

Newton* Newton_Alloc() {
    for (int i = 0; i < kNewtonPoolSize; ++i) {
        if (gUsed[i]) continue;
        gUsed[i] = 1;
        if (i > gHighest) gHighest = i;
        Newton* b = &gPool[i];
        b->index = uint8_t(i);
        Clear(b);
        Newton::SetOrientation(b, kIdentity);
        BWorldSim_InitPos(&b->groundPos);
        b->mass = 1000.0f;
        b->invMass = 1.0f / 1000.0f;
        b->active = 1;
        return b;
    }
    DEBUGPRINTF("failed to allocate newton\n");
    return nullptr;
}

// Null and pointers outside the pool are ignored. The slot is marked free before the downward
// scan, so the scan cannot find it again: with slots 0, 2 and 5 in use, freeing 5 moves gHighest
// to 2.
void Newton_Free(Newton* body) {
    if (!body || body < gPool || body >= gPool + kNewtonPoolSize) return;
    const int index = int(body - gPool);
    gUsed[index] = 0;
    body->active = 0;
    if (index != gHighest) return;
    for (int i = index; i >= 0; --i)
        if (gUsed[i]) {
            gHighest = i;
            return;
        }
}

void Newton_FreeAllActive() {
    for (int i = 0; i <= gHighest && i < kNewtonPoolSize; ++i)
        if (gUsed[i] && gPool[i].active) Newton_Free(&gPool[i]);
}

void Newton_SetActive(Newton* body, bool on) { body->active = on ? 1 : 0; }

void Newton_SetMaterial(Newton* body, int material) {
    static const float kElasticity[7] = {0.1f, 0.05f, 0.15f, 0.35f, 0.2f, 0.05f, 0.25f};
    body->material = material;
    body->elasticity = material >= 0 && material < 7 ? kElasticity[material] : 0.0f;
    if (material == 6) body->dragCoeff = 0.37f;
}

// Wipes the record, so the owner, position, held value and anything else set earlier must be
// written afterwards. It also leaves the body active and visible whatever it was before.
void Newton_Init(Newton* body, float mass, float halfX, float halfY, float halfZ, int shape, int material) {
    Clear(body);
    SSASSERT(mass, "mass");
    SSASSERT(halfX, "dimX");
    SSASSERT(halfY, "dimY");
    SSASSERT(halfZ, "dimZ");
    float a = halfX < 0.25f ? 0.25f : halfX;
    float b = halfY < 0.25f ? 0.25f : halfY;
    float c = halfZ < 0.25f ? 0.25f : halfZ;
    if (shape == 4) a = b = c = std::max(a, std::max(b, c));
    // Replaced before the inverse is taken, which would otherwise divide by zero.
    if (mass == 0.0f) mass = 1000.0f;
    body->shape = shape;
    body->halfDim[0] = a, body->halfDim[1] = b, body->halfDim[2] = c;
    body->radius = std::sqrt(a * a + b * b + c * c);
    body->mass = mass;
    body->invMass = 1.0f / mass;
    // The inertia formulas use full sizes, twice the half extents. For mass 12 and half extents 1,
    // 0.5, 0.5 the box terms are 2, 5 and 5.
    const float X = 2 * a, Y = 2 * b, Z = 2 * c, m = mass;
    const float boxX = m / 12 * (Y * Y + Z * Z), boxY = m / 12 * (X * X + Z * Z), boxZ = m / 12 * (X * X + Y * Y);
    const float pyrX = 0.0125f * m * (4 * Z * Z + 8 * Y * Y), pyrZ = 0.0125f * m * (4 * X * X + 8 * Y * Y);
    float I[3] = {}, volume = 0.0f, drag[3] = {1, 1, 1};
    switch (shape) {
    case 0:
        I[0] = boxX, I[1] = boxY, I[2] = boxZ, volume = X * Y * Z;
        break;
    case 1:
    case 5:
        I[0] = pyrX, I[1] = 0.05f * m * (X * X + Z * Z), I[2] = pyrZ, volume = 0.25f * X * Y * Z;
        drag[0] = drag[2] = 0.5f;
        break;
    case 2:
        // The wedge tapers across its shorter horizontal side, and that side's drag is halved. The
        // comparison has to agree with Newton_BuildShapePoints, ties included: equal a and c taper
        // along x in both.
        if (a > c) I[0] = boxX, I[1] = boxY, I[2] = pyrZ, drag[2] = 0.5f;
        else I[0] = pyrX, I[1] = boxY, I[2] = boxZ, drag[0] = 0.5f;
        volume = 0.5f * X * Y * Z;
        break;
    case 3:
        I[0] = boxX, I[1] = 0.5f * m * (a * a + c * c), I[2] = boxZ;
        volume = 3.1415927f * (a * a + c * c) * Y;
        drag[1] = 0.707f;
        break;
    case 4:
        // The radius to the first power: how every sphere has always rolled.
        I[0] = I[1] = I[2] = 0.4f * m * a;
        volume = 4.18879f * a * a * a;
        drag[0] = drag[1] = drag[2] = 0.707f;
        break;
    default:
        SSASSERT(false, "Undefined Object Shape");
        break;
    }
    for (int i = 0; i < 3; ++i) body->inertia[i] = I[i], body->faceDrag[i] = drag[i];
    // Set before Newton_SetMaterial, which overrides it for material 6.
    body->dragCoeff = 0.31f;
    body->volume = volume;
    SSASSERT(volume != 0.0f, "newtonObj->volume");
    body->density = volume != 0.0f ? mass / volume : 0.0f;
    Newton_BuildShapePoints(body, shape, a, b, c);
    Newton_SetMaterial(body, material);
    Newton::SetOrientation(body, kIdentity);
    BWorldSim_InitPos(&body->groundPos);
    body->energy = 0.0f;
    Newton_ResetMotion(body);
    body->visible = 1;
    body->active = 1;
}

void Newton_ResetMotion(Newton* body) {
    for (int i = 0; i < 3; ++i) body->linearVel[i] = body->angularVel[i] = 0.0f;
    SetGroundNormalUp(body);
    body->airTime = 0;
    std::memset(&body->contact, 0, sizeof(body->contact));
    body->disabled = 0;
    body->simFlag = 0;
    BWorldSim_InitPos(&body->groundPos);
}

void Newton_Place(Newton* body, uint32_t flags) {
    BWorldSim_InitPos(&body->groundPos);
    // Must precede the ground search: when that fails, Newton_FindWorld copies lastGoodPos back
    // into position. Right after Newton_Init it is still zero and would send the body to the
    // origin.
    std::memcpy(body->lastGoodPos, body->position, sizeof(body->lastGoodPos));
    Newton_UpdateWorldContact(body);
    if (!(flags & 16)) Newton::SetOrientation(body, kIdentity);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) body->invOrient[j * 3 + i] = body->orientMat[i * 3 + j];
    SetGroundNormalUp(body);
    SearchHeight(body);
    // Repeated because the orientation may have been reset to identity since
    // Newton_UpdateWorldContact.
    SetLocalGroundNormal(body);
}

Newton* Newton_GetSlot(int index) { return (index >= 0 && index < kNewtonPoolSize) ? &gPool[index] : nullptr; }
bool Newton_IsUsed(int index) { return index >= 0 && index < kNewtonPoolSize && gUsed[index]; }
int Newton_GetHighestSlot() { return gHighest; }

void Newton::Setposition(Newton* b, const float* p) { std::memcpy(b->position, p, sizeof(b->position)); }

void Newton::SetOrientation(Newton* b, const float* m) {
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            b->orientMat[i * 3 + j] = m[i * 3 + j];
            b->invOrient[j * 3 + i] = m[i * 3 + j];
        }
}

// Points 0 to 3 are the bottom corners, 4 to 7 the top corners, 8 to 13 the face centres and 14 to
// 25 the edge midpoints. ApplyAirDrag and Newton_DrawBox rely on this numbering. Tapering comes
// before the averages, so centres and midpoints follow the slanted faces.
void Newton_BuildShapePoints(Newton* nb, int shape, float a, float b, float c) {
    float(*p)[3] = nb->shapePoints;
    const float corners[8][3] = {{-a, -b, c}, {a, -b, c}, {a, -b, -c}, {-a, -b, -c},
                                 {-a, b, c},  {a, b, c},  {a, b, -c},  {-a, b, -c}};
    std::memcpy(p, corners, sizeof(corners));
    if (shape == 1)
        for (int i = 0; i < 4; ++i) p[i][0] = 0, p[i][1] = -b, p[i][2] = 0;
    if (shape == 5)
        for (int i = 4; i < 8; ++i) p[i][0] = 0, p[i][1] = b, p[i][2] = 0;
    if (shape == 2)
        for (int i = 4; i < 8; ++i) {
            if (a <= c) p[i][0] = 0;
            else p[i][2] = 0;
        }
    auto mean = [&](int out, int i0, int i1, int i2, int i3) {
        for (int k = 0; k < 3; ++k) p[out][k] = (p[i0][k] + p[i1][k] + p[i2][k] + p[i3][k]) * 0.25f;
    };
    auto mid = [&](int out, int i0, int i1) {
        for (int k = 0; k < 3; ++k) p[out][k] = (p[i0][k] + p[i1][k]) * 0.5f;
    };
    // In order +z, -z, -x, +x, top and bottom. A box with half extents 1, 0.5, 2 gets point 8 at
    // (0, 0, 2).
    mean(8, 0, 1, 5, 4);
    mean(9, 2, 3, 6, 7);
    mean(10, 0, 3, 4, 7);
    mean(11, 1, 2, 5, 6);
    mean(12, 4, 5, 6, 7);
    mean(13, 0, 1, 2, 3);
    mid(14, 4, 5), mid(15, 5, 6), mid(16, 4, 7), mid(17, 7, 6);
    mid(18, 0, 1), mid(19, 1, 2), mid(20, 0, 3), mid(21, 3, 2);
    mid(22, 0, 4), mid(23, 1, 5), mid(24, 2, 6), mid(25, 3, 7);
    if (shape == 4) {
        for (int i = 0; i < 8; ++i)
            for (int k = 0; k < 3; ++k) p[i][k] *= 0.707f;
        for (int i = 14; i < 22; ++i) p[i][1] *= 0.707f;
    }
    // Brings the corners onto the round rim: with a = c = 1 a corner at (1, b, 1) goes to (0.707,
    // b, 0.707), at distance 1 from the y axis like the rim midpoints.
    if (shape == 3)
        for (int i = 0; i < 8; ++i) p[i][0] *= 0.707f, p[i][2] *= 0.707f;
    nb->shape = shape;
}


void Newton::GetWorldPosition(const Newton* b, float* out) {
    out[0] = b->position[0], out[1] = b->position[1], out[2] = -b->position[2];
}

// Only the terms that mix z with another axis change sign. Element 8 would be negated twice and so
// stays.
void Newton::GetRenderOrientation(const Newton* b, float* out) {
    std::memcpy(out, b->orientMat, sizeof(b->orientMat));
    // z negated on both sides
    out[2] = -out[2], out[5] = -out[5], out[6] = -out[6], out[7] = -out[7];
}

bool Newton_IsFixed(const Newton* b) { return b->fixed != 0; }
// The kind is tested because owner is untyped: a boom returned here would be cast to a car.
void* Newton_GetOwner(const Newton* b) { return b->ownerKind == kNewtonOwnerCar ? b->owner : nullptr; }

bool Newton_IsHumanPlayerCar(const Newton* b) { return Car_IsHumanCarObj(OwnerCar(b)); }

bool Newton_IsCheckObject(const Newton* b) {
    if (b->ownerKind != kNewtonOwnerBoom || !b->owner) return false;
    const char* name = static_cast<const Boom*>(b->owner)->GetTriggerName();
    return name && std::strncmp(name, "Check", 5) == 0;
}

int32_t Newton_GetSurfaceType(const Newton* b) { return b->groundPos.eQuad ? b->groundPos.surface : 0; }

// The speed is taken before the search, which may zero the horizontal velocity; the normal comes
// after it, once the position is settled.
void Newton_UpdateWorldContact(Newton* b) {
    b->horizSpeed = std::sqrt(b->linearVel[0] * b->linearVel[0] + b->linearVel[2] * b->linearVel[2]);
    Newton_FindWorld(b);
    SetLocalGroundNormal(b);
}

void Newton_FindWorld(Newton* b) {
    if (SearchHeight(b)) {
        std::memcpy(b->lastGoodPos, b->position, sizeof(b->lastGoodPos));
        return;
    }
    // An AI car is parked where it is. Other cars return to the last good position and lose their
    // horizontal velocity but keep the vertical one; the height is searched again because the
    // position has changed.
    if (b->ownerKind == kNewtonOwnerCar) {
        Car_tObj* car = OwnerCar(b);
        if (car && car->IsAI()) {
            ParkAICar(b, car);
            return;
        }
        std::memcpy(b->position, b->lastGoodPos, sizeof(b->position));
        b->linearVel[0] = b->linearVel[2] = 0.0f;
        SearchHeight(b);
        return;
    }
    // Other bodies go back with their velocity intact; a boom is switched off only if the old
    // place has no ground either.
    std::memcpy(b->position, b->lastGoodPos, sizeof(b->position));
    if (SearchHeight(b)) return;
    if (b->ownerKind == kNewtonOwnerBoom) {
        b->active = 0;
        DEBUGPRINTF("bad active boom deactivated!!!\n");
        if (Boom* boom = static_cast<Boom*>(b->owner)) boom->Deactivate();
        return;
    }
    SSASSERT(false, "Newton %d cannot find world at position %f,%f,%f\n", int(b->index), double(b->position[0]),
             double(b->position[1]), double(b->position[2]));
}

// The ground search can deactivate a body, so it comes before the forces. The forces change
// velocities only; the integrate functions turn those into movement.
void Newton_Update(Newton* b) {
    if (b->disabled > 0) --b->disabled;
    Newton_UpdateWorldContact(b);
    if (!Newton::IsActive(b)) return;  // a boom lost off the world has let its body go
    bool gravity = true, drag = true;
    Car_tObj* car = OwnerCar(b);
    if (car && car->IsNetRacer()) {
        const CarNetStateQueue& queue = car->GetNetQueue();
        if (queue.GetPosState() == 5) drag = false;
        if (queue.GetPosState() == 2) {
            drag = false;
            if (std::fabs(queue.GetPosParam()) < 0.1f) gravity = false;
        }
    }
    if (gravity) ApplyGravity(b);
    if (drag && b->airTime != 0 && b->ownerKind != kNewtonOwnerCar) ApplyAirDrag(b);
    UpdateEnergy(b);
    if (b->ownerKind != kNewtonOwnerCar) LimitSpin(b);
}

// Unlike Newton_FindWorld, a successful search here leaves lastGoodPos alone.
void Newton_CheckWorld(Newton* b) {
    if (!SearchHeight(b)) {
        Car_tObj* car = OwnerCar(b);
        if (car && car->IsAI()) {
            ParkAICar(b, car);
            return;
        }
        DEBUGPRINTF("NEWTON %d OFF OF WORLD!!!!!!!!!!!!!!!!!!\n", int(b->index));
        // A contact already recorded is kept. Otherwise leaving the world counts as a hit on it,
        // computed before the velocity is cut: mass 1000 at 10 units per second gives a momentum
        // of 5000.
        if (b->contact.touching == 0) {
            b->contact.normalMomentum = 0.5f * b->mass * Len3(b->linearVel);
            for (int i = 0; i < 3; ++i) {
                b->contact.impulse[i] = -0.5f * b->mass * b->linearVel[i];
                b->contact.point[i] = b->position[i];
            }
            b->contact.touching = 1;
            b->contact.surface = 31;
        }
        std::memcpy(b->position, b->lastGoodPos, sizeof(b->position));
        b->linearVel[0] = b->linearVel[2] = 0.0f;
        if (!SearchHeight(b)) DEBUGPRINTF("OBJECT MISSED A GROUND COLLISION OFF WORLD>>>\n");
    }
    const float h = b->height;
    // A body sunk by no more than its radius is left as it is. At height -5 with radius 1 the body
    // rises by 6 to height 1, and height is set to match without a new search.
    if (h < -b->radius) {
        b->position[1] += -h + b->radius;
        b->linearVel[1] *= 0.95f;
        b->height = b->radius;
        DEBUGPRINTF("OBJECT %d BELLOW GROUND, PUSHING UP>>>\n", int(b->index));
    }
}

// The offset of c is taken before and after the turn and the difference is added to p, so the
// centre of mass itself moves only by dt * v. With c = (0, 0, 1), identity m, no velocity and half
// a turn about y, the offset goes from (0, 0, 1) to (0, 0, -1) and p moves by (0, 0, 2).
void Newton_PredictPose(float dt, const float* v, const float* w, float* p, float* m, const float* c) {
    auto apply = [](const float* mat, const float* x, float* out) { vecrows::Store3(out, vecrows::Times(x, mat)); };
    float before[3], after[3], turned[9];
    apply(m, c, before);
    Math_RotateEuler(m, dt * w[0], dt * w[1], dt * w[2], turned);  // revolutions
    apply(turned, c, after);
    for (int i = 0; i < 3; ++i) p[i] += dt * v[i] + before[i] - after[i];
    std::memcpy(m, turned, sizeof(turned));
}

// Bodies re-orthonormalise on different ticks, which spreads the cost: slot 7 does so at tick
// count 14 or 15, and again 512 ticks later.
void Newton_Integrate(Newton* b) { Advance(b, 1.0f / 30.0f, (SimClock::Get().GetTicks() / 2) % 256 == b->index); }

int Newton_IntegrateCar(Newton* b) {
    b->justReset = 0;
    Car_tObj* car = OwnerCar(b);
    NetGame* net = car && car->IsNetRacer() ? netgame() : nullptr;
    // When the network positioner has placed the car, Advance is skipped so that it is not moved
    // twice, and the matrix is re-orthonormalised on each such step.
    if (net && net->GetPositioner().ApplyStep(1.0f / 60.0f, car)) {
        float m[9];
        std::memcpy(m, b->orientMat, sizeof(m));
        Math_OrthonormalizeMatrix(m);
        Newton::SetOrientation(b, m);
        SetLocalGroundNormal(b);
        return 1;
    }
    Advance(b, 1.0f / 60.0f, SimClock::Get().GetTicks() % 256 == b->index);
    return 0;
}


namespace {

// Boxes draw over everything, from both sides.
const Vexl::GeoPrimState& BoxState() {
    static Vexl::GeoPrimState state;
    static bool made = false;
    if (!made) {
        state.SetPrimitiveType(Vexl::PT_LINELIST);
        state.SetShading(Vexl::S_GOURAUD);
        state.SetTextureEnable(false);
        state.SetAlphaTestEnable(false);
        state.SetAlphaBlendMode(Vexl::ABM_BLEND);
        state.SetTransparencyMethod(Vexl::TM_ALPHA);
        state.SetCullEnable(false);
        state.SetDepthTestMethod(Vexl::DTM_ALWAYS);
        made = true;
    }
    return state;
}

}  // namespace

void Newton_DrawBox(Newton* b) {
    // Pairs of shape point numbers: each edge as two halves through its midpoint, such as 1-19 and
    // 19-2, and spokes to the centre of each face except the bottom, such as 1-11.
    static const int kPairs[64][2] = {
        {1, 19},  {19, 2}, {6, 15},  {15, 5}, {1, 11},  {2, 11},  {6, 11},  {5, 11}, {15, 11}, {19, 11}, {23, 11},
        {24, 11}, {0, 20}, {20, 3},  {7, 16}, {16, 4},  {0, 10},  {3, 10},  {7, 10}, {4, 10},  {16, 10}, {20, 10},
        {22, 10}, {25, 10}, {14, 5}, {5, 23}, {23, 1},  {1, 18},  {18, 0},  {0, 22}, {22, 4},  {4, 14},  {14, 8},
        {5, 8},   {1, 8},  {18, 8},  {0, 8},  {4, 8},   {22, 8},  {23, 8},  {17, 6}, {6, 24},  {24, 2},  {2, 21},
        {21, 3},  {3, 25}, {25, 7},  {7, 17}, {17, 9},  {6, 9},   {2, 9},   {21, 9}, {3, 9},   {7, 9},   {25, 9},
        {24, 9},  {14, 12}, {5, 12}, {15, 12}, {6, 12}, {17, 12}, {7, 12},  {16, 12}, {4, 12}};
    if (!b || !ArgManager::IsSet(ARG_BOXES) || WaitForFocusSwitch()) return;
    const float* points = Collide_TransformShapePoints(b);
    RenderObjectVertex v[kNewtonShapePoints];
    for (int i = 0; i < kNewtonShapePoints; ++i) {
        const float* p = points + 3 * i;
        v[i] = RenderObjectVertex{p[0], p[1], -p[2], 0xFF00FF00u, 0, 0};
    }
    RenderObject_DrawLineList(64, v, &kPairs[0][0], &BoxState());
}

// Clamps each axis on its own, so unlike LimitSpin it can tilt the spin axis: (4.8, 1.2, 0)
// becomes (2.4, 1.2, 0).
void Newton_ClampSpin(Newton* b) {
    for (float& w : b->angularVel) w = std::clamp(w, -2.4f, 2.4f);
}

float Newton_GetClearance(const Newton* b) { return b->height - b->radius; }

float Newton_DistanceSqToHuman(const Newton* b, int player) {
    Car_tObj* car = getHumanCarObj(player);
    const Newton* other = car ? car->GetBody() : nullptr;
    // A missing car or body counts as very far away. The result is squared, so a range of 50 must
    // be compared as 2500.
    if (!other) return 1e30f;
    float d[3];
    for (int i = 0; i < 3; ++i) d[i] = other->position[i] - b->position[i];
    return v3dot(d, d);
}
