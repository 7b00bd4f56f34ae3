/*
 * Decides whether the wheels carry the car body, sets the body on the road and keeps the pose of
 * the sprung mass. The wheel points in world space give one plane, the road below the same wheels
 * a second one; the angles between the two become the pose in car->m_sprung, which then drives the
 * torques on the body. The per-step update works on that same pose: it lets it relax while fewer
 * than two wheels touch and turns it into the drawn orientation. Angles and spins are in turns.
 */
#include "source/sim/physics/psimsuspension.h"

#include <cmath>
#include <cstring>

#include "cmn/tarn/vecmath.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/common/newton.h"
#include "source/sim/physics/collide.h"
#include "source/sim/physics/psimcar.h"
#include "source/sim/physics/psimcontrol.h"
#include "source/sim/physics/psimdbg.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/math/mathkrv.h"

namespace {

constexpr float kGravity = 9.81f;
constexpr float kTwoPi = 6.283185f;
constexpr float kInvTwoPi = 0.1591549f;


float Travel(const Car_tObj* car) {
    const CCarSuspensionSpecs& s = car->GetSpecs().getSuspension();
    return Math_Max(s.frontTravel, s.rearTravel);
}

// The derived body limits: pitch down, pitch up and roll, in turns.
float PitchDownLimit(const Car_tObj* car) { return car->m_params.derived.suspensionAngles[0]; }
float PitchUpLimit(const Car_tObj* car) { return car->m_params.derived.suspensionAngles[1]; }
float RollLimit(const Car_tObj* car) { return car->m_params.derived.suspensionAngles[2]; }
// The set-up's pitch offset of the body.
float PitchOffset(const Car_tObj* car) { return car->m_params.derived.simValue; }

void ClampPose(const Car_tObj* car, PSimSprungState& s) {
    s.pitch = Math_Clamp(s.pitch, -PitchDownLimit(car), PitchUpLimit(car));
    s.roll = Math_Clamp(s.roll, -RollLimit(car), RollLimit(car));
}

// Spring-damper torques about x and z that turn the body toward the road's plane.
void AlignWithRoad(Car_tObj* car, Newton* body) {
    const CCarSpecs& specs = car->GetSpecs();
    const CCarSuspensionSpecs& susp = specs.getSuspension();
    const CarDerivedParams& d = car->m_params.derived;
    const PSimSprungState& s = car->m_sprung;
    const float mass = specs.getMass();
    const float sprungMass = mass - specs.getUnsprungMass();
    const float kSprung = sprungMass / mass;
    SSASSERT_EXPR(kSprung <= 1.f, "kSprung <= 1.f", "bad");

    float omega[3];
    // Spin goes to body axes, where index 0 is pitch and 2 is roll; index 1, the yaw, is only
    // carried through to the rotation back.
    PSimCar_RotateVector(body->angularVel, body->invOrient, omega);
    const float rollDamp = (susp.frontDamper + susp.rearDamper) * 0.5f;
    const float pitchDamp = omega[0] > 0.0f ? susp.frontDamper : susp.rearDamper;
    // The subtracted term grows with the height of gravity and the sprung mass: 0.5 and 1350 take
    // about 52.5 off, so a soft set-up can come out below 0.
    const float pitchStiffness = 2.0f * (s.pitch < 0.0f ? susp.frontRollStiffness : susp.rearRollStiffness) -
                                 specs.getBasic().heightOfGravity * 0.5f / 1.1f * sprungMass * kGravity / 57.29578f;
    const float rollStiffness = d.rollStiffness[0];
    // Per degree into per radian; a stiffness below 0 damps nothing rather than turning the
    // body's spin into a not-a-number.
    const float cRoll =
        std::sqrt(Math_Max(d.inertia[2] * rollStiffness * 360.0f * kInvTwoPi * kSprung, 0.0f)) * 2.0f * rollDamp;
    const float cPitch =
        std::sqrt(Math_Max(d.inertia[0] * pitchStiffness * 360.0f * kInvTwoPi * kSprung, 0.0f)) * 2.0f * pitchDamp;
    // Stiffness is per degree, hence the 360: a pitch of 0.005 turns is 1.8 degrees and pulls with
    // 0.9 times pitchStiffness.
    const float torqueX = s.pitch * 360.0f * pitchStiffness / 2.0f - omega[0] * cPitch * kTwoPi;
    const float torqueZ = s.roll * 360.0f * rollStiffness / 2.0f - omega[2] * cRoll * kTwoPi;
    omega[0] += torqueX * d.invInertia[0] * kSprung * kInvTwoPi * car->m_simStep;
    omega[2] += torqueZ * d.invInertia[2] * kSprung * kInvTwoPi * car->m_simStep;
    PSimCar_RotateVector(omega, body->orientMat, body->angularVel);
}

}  // namespace

int PSimSuspension_GroundCar(Car_tObj* car) {
    Newton* body = car->GetBody();
    if (!body) return 0;
    const float travel = Travel(car);
    float points[4][3];
    for (int i = 0; i < 4; ++i) {
        PSimCar_RotateVector(car->GetWheel(i).m_hardpoint, body->orientMat, points[i]);
        for (int k = 0; k < 3; ++k) points[i][k] += body->position[k];
    }
    // A car far on its side is not carried by its wheels.
    if (!Math_PointInQuadXZ(body->position, points[3], points[2], points[1], points[0])) return 0;
    return PSimSuspension_PlaceOnGround(car, points, travel);
}

// smallestGap is written on both results, the other outputs only on true. points must follow the
// order of GetWheel, since offsets and contact flags are matched by index.
bool PSimSuspension_FindGroundPlane(Car_tObj* car, const float (*points)[3], float travel, float* wheelNormal,
                                    float* roadNormal, float* roadPoint, float* smallestGap) {
    const Newton* body = car->GetBody();
    float road[4][3], normal[4][3], gap[4];
    float smallest = 0.0f;
    for (int i = 0; i < 4; ++i) {
        SimPos pos = body->groundPos;
        std::memcpy(road[i], points[i], sizeof(road[i]));
        if (BWorldSim_PutOnGround(&pos, road[i])) {
            std::memcpy(normal[i], pos.normal, sizeof(normal[i]));
        } else {
            normal[i][0] = normal[i][2] = 0.0f;
            normal[i][1] = 1.0f;
        }
        road[i][1] -= car->GetWheel(i).m_groundOffset;
        gap[i] = points[i][1] - road[i][1];
        if (i == 0 || gap[i] < smallest) smallest = gap[i];
    }
    *smallestGap = smallest;
    // Written as a negated <= so that a gap that is not a number also counts as airborne.
    if (!(smallest <= travel)) return false;

    const float* carried[3][2];
    int n = 0;
    // Wheels are taken in index order and the search ends at the third, so with all four near the
    // road the planes rest on wheels 0, 1 and 2.
    for (int i = 0; i < 4 && n < 3; ++i) {
        const CCarWheel& w = car->GetWheel(i);
        float arm[3], spin[3], turn[3], v[3];
        for (int k = 0; k < 3; ++k) arm[k] = points[i][k] - body->position[k];
        for (int k = 0; k < 3; ++k) spin[k] = body->angularVel[k] * kTwoPi;
        v3cross(spin, arm, turn);
        for (int k = 0; k < 3; ++k) v[k] = body->linearVel[k] + turn[k];
        const float vn = v3dot(v, normal[i]) - kGravity * car->m_simStep;
        // Looks 1/30 s ahead and takes the wheel's offset out of the gap again: at a speed of -3
        // and 0.25 above the road the prediction is 0.15, which counts as carried when travel is
        // larger. A wheel already on the ground counts whatever the prediction.
        const float predicted = vn * 0.033333335f + gap[i] - w.m_groundOffset;
        if (predicted < travel || w.m_onGround) {
            carried[n][0] = points[i];
            carried[n][1] = road[i];
            ++n;
        }
    }
    if (n < 3) return false;
    Collide_TriangleNormal(carried[0][0], carried[1][0], carried[2][0], wheelNormal);
    Collide_TriangleNormal(carried[0][1], carried[1][1], carried[2][1], roadNormal);
    std::memcpy(roadPoint, carried[0][1], 3 * sizeof(float));
    return true;
}

int PSimSuspension_PlaceOnGround(Car_tObj* car, const float (*points)[3], float travel) {
    Newton* body = car->GetBody();
    float wheelN[3], roadN[3], roadPoint[3], gap;
    if (!PSimSuspension_FindGroundPlane(car, points, travel, wheelN, roadN, roadPoint, &gap)) return 0;

    float w[3], g[3];
    PSimCar_RotateVector(wheelN, body->invOrient, w);
    PSimCar_RotateVector(roadN, body->invOrient, g);
    const float* axisX = &body->orientMat[0];
    const float* up = &body->orientMat[3];
    const float* forward = &body->orientMat[6];
    PSimSprungState& s = car->m_sprung;
    // The road's roll on the body's axes serves both rolls.
    const float roadRoll = ang_atan2(g[0], g[1]);
    s.groundPitch = ang_atan2(forward[1], up[1]) - ang_atan2(g[2], g[1]) + PitchOffset(car);
    s.groundRoll = ang_atan2(axisX[1], up[1]) - roadRoll;
    float under[3];
    // Height of the underside's centre above the road, along the road's normal: on flat ground a
    // centre 0.75 up with a half height of 0.6 gives 0.15, and a sunk body gives 0.
    for (int k = 0; k < 3; ++k) under[k] = body->position[k] - up[k] * body->halfDim[1] - roadPoint[k];
    s.heave = Math_Max(0.0f, v3dot(under, roadN));
    s.pitch = ang_atan2(w[1], w[2]) - ang_atan2(g[1], g[2]);
    s.roll = ang_atan2(w[0], w[1]) - roadRoll;
    ClampPose(car, s);

    AlignWithRoad(car, body);

    // Taken before the lift below removes the speed into the road, because BottomOut needs the
    // landing speed.
    const float vn = v3dot(body->linearVel, roadN);
    if (gap <= 0.0f) {
        // gap is negative for a sunk wheel, so the subtraction lifts: a gap of -0.2 moves the body
        // 0.2 along the normal.
        for (int k = 0; k < 3; ++k) body->position[k] -= gap * roadN[k];
        if (vn < 0.0f)
            for (int k = 0; k < 3; ++k) body->linearVel[k] -= vn * roadN[k];
    }
    if (body->airTime != 0 && vn < 0.0f) car->BottomOut(Math_Fabs(vn));
    PSIM_CheckNewton(body, SSASSERT_FILE, __LINE__);
    return 1;
}

void PSimSuspension_UpdateSprungMass(Car_tObj* car) {
    const Newton* body = car->GetBody();
    const CCarSuspensionSpecs& susp = car->GetSpecs().getSuspension();
    PSimSprungState& s = car->m_sprung;
    s.diveFactor = 1.0f;
    if (car->m_linearAccCh[2] > 0.0f) s.diveFactor = 1.0f - susp.antiSquat;
    else if (car->m_linearAccCh[2] < 0.0f) s.diveFactor = 1.0f - susp.antiDive;
    s.diveFactor = Math_Clamp(s.diveFactor, 0.0f, 1.0f);
    if (!body) return;

    if (s.wheelsOnGround < 2) {
        const float* axisX = &body->orientMat[0];
        const float* up = &body->orientMat[3];
        const float* forward = &body->orientMat[6];
        // Fades the body's pitch and roll out as it tips: 1 upright, 0.5 at 60 degrees, 0 on its
        // side or upside down.
        const float u = Math_Clamp(up[1], 0.0f, 1.0f);
        const float bodyRoll = ang_atan2(axisX[1], Math_Fabs(up[1])) * u;
        const float bodyPitch = ang_atan2(forward[1], Math_Fabs(up[1])) * u;
        const float* g = body->localGroundNormal;
        s.groundPitch = bodyPitch - ang_atan2(g[2], g[1]) + PitchOffset(car);
        s.groundRoll = bodyRoll - ang_atan2(g[0], g[1]);

        const float travel = Travel(car);
        // Heave aims high enough for the tilted body's half width or half length, and at least at
        // 0.66 of travel when upright; the clamp below still holds it to travel.
        const float target = Math_Max(Math_Max(Math_Fabs(ang_sin(s.roll) * body->halfDim[0]),
                                               Math_Fabs(ang_sin(s.pitch) * body->halfDim[2])),
                                      travel * u * 0.66f);
        // One sixtieth of what is left goes in each call, without regard to m_simStep: a pitch of
        // 0.006 becomes 0.0059.
        s.pitchRate = -s.pitch / 60.0f;
        s.rollRate = -s.roll / 60.0f;
        s.heaveRate = (target - s.heave) / 60.0f;
        s.pitch += s.pitchRate;
        s.roll += s.rollRate;
        ClampPose(car, s);
        s.heave = Math_Clamp(s.heave + s.heaveRate, 0.0f, travel);
    } else {
        // With two or more wheels down the pose is the one PSimSuspension_PlaceOnGround left, and
        // old rates would tell of a relaxation that has ended.
        s.pitchRate = s.rollRate = s.heaveRate = 0.0f;
    }

    float rx[9], rz[9], tilt[9];
    m3rotx(rx, s.pitch);
    m3rotz(rz, s.roll);
    m3mul(rx, rz, tilt);
    // The rows are the axes, so the tilt on the left turns the body about its own axes rather than
    // the world's.
    m3mul(tilt, body->orientMat, s.orientation);
    m3transpose(s.orientation, s.orientationT);
}

// The reset wipes the orientation too, so it is copied from the body at once; otherwise readers
// would get the wiped one until the next update.
void PSimSuspension_ResetSprungMass(Car_tObj* car) {
    PSimSprungState& s = car->m_sprung;
    s = PSimSprungState{};
    if (const Newton* body = car->GetBody()) {
        std::memcpy(s.orientation, body->orientMat, sizeof(s.orientation));
        std::memcpy(s.orientationT, body->invOrient, sizeof(s.orientationT));
    }
}
