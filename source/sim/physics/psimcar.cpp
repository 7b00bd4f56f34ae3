/*
 * Advances one car by one step, from wheel contact through tyre forces to accelerations and then
 * to the rigid body's velocities. PSimCar_Update takes a tipped, an airborne or a grounded path,
 * depending on the ground normal and the number of wheels touching. The stages pass their results
 * through fields of the car, those ending in Ch in the car's frame and those ending in World in
 * the world's, so their order matters. Until the race starts the grounded stages still run, but
 * surge, sway and yaw are taken out of the body's motion. PSimCar_UpdateNetCar instead derives
 * wheel motion from the body's velocities and leaves those untouched. Angular velocities are in
 * turns per second.
 */
#include "source/sim/physics/psimcar.h"

#include <cmath>
#include <cstring>

#include "cmn/tarn/vecmath.h"
#include "cmn/tarn/vecrows.h"
#include "source/game_objects/ai/aicarbase.h"
#include "source/game_objects/ai/aientity.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/common/newton.h"
#include "source/game_objects/track/bworldsim.h"
#include "source/sim/physics/psimaero.h"
#include "source/sim/physics/psimbrke.h"
#include "source/sim/physics/psimcontrol.h"
#include "source/sim/physics/psimdbg.h"
#include "source/sim/physics/psimengine.h"
#include "source/sim/physics/psimsuspension.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/audio/audioclc.h"
#include "source/utilities/debug/ssassert.h"

const float gPSimGravity = 9.81f;
const float gPSimInvGravity = 1.0f / gPSimGravity;

namespace {

constexpr float kTwoPi = 6.2831855f;
// Stands for a straight path, where dividing by a zero turn rate has no result.
constexpr float kNoTurn = 4000000.0f;
// 1 mph and a thousandth of it, in m/s.
constexpr float kNetCrawl = 0.44703f;
constexpr float kNetStopped = 0.00044703f;

bool RaceStarted() { return SimClock::Get().IsRaceStarted(); }

void Zero(float* v) { v[0] = v[1] = v[2] = 0.0f; }

void ClearTireForce(CCarWheel& w) { Zero(w.m_tireForce); }

// Turn rates are converted to radians: a speed of 20 at 0.1 turns per second gives a radius of
// about 31.8.
float TurnRadius(float speed, float turns) { return turns != 0.0f ? speed / (kTwoPi * turns) : kNoTurn; }

void UpdateKinematics(Car_tObj* car) {
    const Newton* body = car->GetBody();
    const float* toCar = car->m_sprung.orientationT;
    PSimCar_RotateVector(body->angularVel, toCar, car->m_angularVelCh);
    PSimCar_RotateVector(body->linearVel, toCar, car->m_linearVelCh);
    car->m_yawTurnRadius = TurnRadius(body->linearVel[2], body->angularVel[1]);
    car->m_pitchTurnRadius = TurnRadius(body->linearVel[2], body->angularVel[0]);
    car->m_signedSpeed = PSimCar_SignedSpeed(car->m_linearVelCh[0], car->m_linearVelCh[2]);
    // The absolute forward speed keeps the angle within a quarter turn either way, also when the
    // car reverses.
    const float slip = ang_atan2(car->m_linearVelCh[0], Math_Fabs(car->m_linearVelCh[2]));
    // Only NaN differs from itself, so this turns an undefined angle into 0 before other code can
    // pick it up.
    car->m_aero.bodySlipAngle = slip == slip ? slip : 0.0f;
    PSIM_CHECKCAR(car);
}

// On its side or roof: only the aerodynamics and the engine run.
void UpdateTipped(Car_tObj* car) {
    static const int kOrder[4] = {0, 1, 3, 2};
    for (int i : kOrder) {
        CCarWheel& w = car->GetWheel(i);
        if (!w.m_onGround || w.m_tireForce[1] == 0.0f) ClearTireForce(w);
    }
    PSimAero_Update(car);
    PSimEngine_Update(car);
}

void UpdateAirborne(Car_tObj* car) {
    // No tyre pushes while fewer than two wheels touch, so a single wheel in contact loses its
    // force too.
    for (int i = 0; i < 4; ++i) ClearTireForce(car->GetWheel(i));
    PSimAero_Downforce(car);
    car->m_linearAccCh[0] = car->m_linearAccCh[2] = 0.0f;
    car->m_linearAccCh[1] = -car->m_aero.totalDownforce * 2.0f * car->GetBody()->invMass;
    PSimCar_AccelToWorld(car);
    PSimCar_IntegrateLinear(car);
    PSimAero_Drag(car);
    PSimEngine_Update(car);
}

void UpdateOnGround(Car_tObj* car) {
    PSimCar_DistributeLoad(car);
    PSimCar_UpdateSurfaceFriction(car);
    // Clearing the car-frame motion makes the stages below work out their forces as if at rest.
    if (!RaceStarted()) {
        Zero(car->m_linearVelCh);
        Zero(car->m_linearAccCh);
        Zero(car->m_angularVelCh);
        Zero(car->m_angularAccCh);
    }
    // These calls form a chain: the first leaves the acceleration in the car's frame, the second
    // turns it into the world's, the third adds it to the velocity and the last trims the result.
    PSimCar_UpdateGrounded(car);
    PSimCar_AccelToWorld(car);
    PSimCar_IntegrateLinear(car);
    PSimCar_DampLateral(car);
}

// Standing still: the brake, the handbrake or a wheel rolling against its gear holds the car.
float StandstillHold(Car_tObj* car) {
    const CarControl& c = car->GetControl();
    if (c.GetBrake() != 0.0f) return c.GetBrake();
    if (c.GetHandBrake()) return 1.0f;
    if (c.GetThrottle() != 0.0f) return 0.0f;
    for (int i = 0; i < 4; ++i)
        if (PSimBrake_IsRollingBack(&car->GetWheel(i))) return 1.0f;
    return 0.0f;
}

void ForcesToAcceleration(Car_tObj* car) {
    float sum[3] = {};
    for (int i = 0; i < 4; ++i)
        for (int k = 0; k < 3; ++k) sum[k] += car->GetWheel(i).m_tireForce[k];
    // The mass the tyres carry, from their summed load. At zero or below there is no grip to
    // count, so the tyre forces are dropped and only drag and downforce remain.
    const float m = sum[1] * gPSimInvGravity;
    PSIM_CheckInf(m);
    PSIM_CheckNan(m);
    const float k = car->GetBody()->invMass;
    const PSimAeroState& aero = car->m_aero;
    float* acc = car->m_linearAccCh;
    if (m <= 0.0f) {
        acc[0] = 0.0f;
        acc[1] = -aero.totalDownforce * k;
        acc[2] = aero.dragForce * k;
        return;
    }
    acc[0] = sum[0] * k;
    acc[1] = -aero.totalDownforce * k;
    acc[2] = (aero.dragForce + sum[2]) * k;
    // Written as a negated comparison so that a NaN speed also leaves here.
    if (!RaceStarted() || !(Math_Fabs(car->m_linearVelCh[2]) < 0.25f)) return;
    const float hold = StandstillHold(car);
    if (hold == 0.0f) return;
    // Overrides the summed forces with the acceleration that removes the held share of the speed
    // in one step. At 0.2 m/s, 30 steps per second and a hold of 1 it is -6, which takes off
    // exactly 0.2.
    acc[2] = -car->m_linearVelCh[2] * car->m_simRate * hold;
    // The wheels lose the same share of spin, so a full hold stops them together with the car.
    for (int i = 0; i < 4; ++i) car->GetWheel(i).m_spin *= 1.0f - hold;
}

}  // namespace

float PSimCar_SignedSpeed(float x, float z) {
    const float s = std::sqrt(x * x + z * z);
    return z < 0.0f ? -s : s;
}

int PSimCar_BodySurfaceType(const Newton* body) {
    if (!body || !body->groundPos.eQuad) return 0;
    // The surface type is in the low five bits, and the mask drops whatever else the field
    // carries. A body with no ground quad reports type 0.
    return body->groundPos.surface & 0x1F;
}

void PSimCar_RotateVector(const float* v, const float* m, float* out) { vecrows::Store3(out, vecrows::Times(v, m)); }

void PSimCar_PlayShiftSound(int flag) {
    if (flag == 0) AudioClc_PlaySound(kSoundGearChange, 0, 64, 127, 0, 0);
}

void PSimCar_ClearLowEventFlags(Car_tObj* car) { car->m_eventFlags &= ~uint32_t(kCarEventLowFlags); }
// The high mask 0xF80 includes the wheel reset bit 0x800, so clearing this half drops that flag
// too.
void PSimCar_ClearHighEventFlags(Car_tObj* car) { car->m_eventFlags &= ~uint32_t(kCarEventHighFlags); }

void PSimCar_ClearEventFlags(Car_tObj* car) {
    PSimCar_ClearLowEventFlags(car);
    PSimCar_ClearHighEventFlags(car);
}

void PSimCar_Update(Car_tObj* car) {
    Newton* body = car->GetBody();
    if (!body) return;
    PSIM_CHECKCAR(car);
    PSimSuspension_UpdateSprungMass(car);
    UpdateKinematics(car);
    PSimCar_UpdateWheelContact(car);
    BWorldSim_UpdateWheelsNoise(car);
    PSimControl_Update(car);
    // Must come before the engine and brake stages: the brakes read and add to this value, so a
    // leftover from the last step would be counted twice.
    for (int i = 0; i < 4; ++i) Zero(car->GetWheel(i).m_spinAccel);
    car->m_steerOutput = PSimControl_SteeringOutput(car);
    for (int i = 0; i < 4; ++i) car->GetWheel(i).UpdateSteering(car->m_steerOutput);

    // 0.85 is the cosine of about 32 degrees. The tilt is tested before the wheel count, so a car
    // on its roof with no wheel touching still takes the tipped path.
    if (body->localGroundNormal[1] < 0.85f) UpdateTipped(car);
    else if (car->m_sprung.wheelsOnGround < 2) UpdateAirborne(car);
    else UpdateOnGround(car);

    car->UpdatePathSlice();
    PSIM_CHECKCAR(car);
}

void PSimCar_UpdateWheelContact(Car_tObj* car) {
    const Newton* body = car->GetBody();
    float position[3], orientation[9];
    // Works on copies, so the prediction looks one step ahead without moving the body itself.
    std::memcpy(position, body->position, sizeof(position));
    std::memcpy(orientation, body->orientMat, sizeof(orientation));
    Newton_PredictPose(car->m_simStep, body->linearVel, body->angularVel, position, orientation, body->centreOfMass);
    car->m_sprung.wheelsOnGround = 0;
    for (int i = 0; i < 4; ++i) {
        CCarWheel& w = car->GetWheel(i);
        float point[3];
        PSimCar_RotateVector(w.m_hardpoint, orientation, point);
        for (int k = 0; k < 3; ++k) point[k] += position[k];
        const float h0 = point[1];
        BWorldSim_PutOnGround(&w.m_worldPos, point);
        // How far the ground lies above the predicted hardpoint, negative when it lies below.
        const float d = point[1] - h0;
        // A wheel touches while the ground is within its travel. With a displacement of 0.02 and a
        // limit of 0.1 the threshold is -0.08: ground 0.05 below counts as contact, 0.12 below
        // does not.
        if (d >= w.m_suspDisplacement - w.m_travelLimit) {
            w.m_onGround = 1;
            ++car->m_sprung.wheelsOnGround;
        } else {
            w.m_onGround = 0;
        }
        w.m_driveSurfaceType = w.m_worldPos.surface;
        // The range is uneven: the full travel downwards but only 30 percent of it upwards, so a
        // limit of 0.1 gives -0.1 to 0.03.
        w.m_groundOffset = Math_Clamp(d, -w.m_travelLimit, 0.3f * w.m_travelLimit);
    }
}

void PSimCar_UpdateGrounded(Car_tObj* car) {
    PSimCar_UpdateContactSpeeds(car);
    // m_linearAccWorld still holds the previous step's result here, and the load transfer works
    // from it. Its vertical part is dropped so that only braking, driving and cornering shift
    // load.
    PSimCar_RotateVector(car->m_linearAccWorld, car->m_sprung.orientationT, car->m_linearAccCh);
    car->m_linearAccCh[1] = 0.0f;
    PSimCar_TransferLoad(car);
    PSimCar_SprungLoadTransfer(car);
    PSimAero_Drag(car);
    PSimAero_Downforce(car);
    PSimCar_RollingResistance(car);
    PSimEngine_Update(car);
    PSimCar_SettleLowSpeed(car);
    // Runs after the lateral forces, because the traction limit gives the brakes only the grip
    // that the side force leaves.
    PSimBrake_Update(car);
    if (RaceStarted()) {
        PSimCar_UpdateWheelSpin(car);
        PSimCar_LimitGrip(car);
    }
    // Has to precede the sums below, or a wheel in the air would still push and turn the car.
    for (int i = 0; i < 4; ++i)
        if (!car->GetWheel(i).m_onGround) ClearTireForce(car->GetWheel(i));
    // Until here each wheel's forces follow its own heading. The torques and the acceleration need
    // them along the car's axes.
    PSimCar_RotateWheelForces(car);
    PSimCar_UpdateTorques(car);
    ForcesToAcceleration(car);

    PSIM_CHECKCAR(car);
    Newton* body = car->GetBody();
    PSimCar_RotateVector(car->m_angularAccCh, car->m_sprung.orientation, car->m_angularAccWorld);
    // Writes the yaw rate back to the body, since the low-speed stage may have damped it in the
    // car's frame.
    PSimCar_RotateVector(car->m_angularVelCh, car->m_sprung.orientation, body->angularVel);
    PSimCar_IntegrateAngular(car);
    PSIM_CHECKCAR(car);
}

void PSimCar_SettleLowSpeed(Car_tObj* car) {
    const CarDerivedParams& d = car->m_params.derived;
    // Adds the sideways speed that yaw gives the farther axle to the car's own speed. A yaw of
    // 0.01 turns per second at 1.5 m contributes about 0.094 m/s, so a car spinning on the spot
    // does not count as settled.
    const float rot = Math_Fabs(kTwoPi * car->m_angularVelCh[1] * Math_Max(d.frontAxleDistance, d.rearAxleDistance)) +
                      Math_Fabs(car->m_signedSpeed);
    if (rot <= 0.25f) {
        car->m_angularVelCh[1] *= 0.95f;
        car->m_linearAccCh[0] = -car->m_linearVelCh[0] * car->m_simRate;
        car->m_linearVelCh[0] = 0.0f;
    }
    for (int i = 0; i < 4; ++i) {
        CCarWheel& w = car->GetWheel(i);
        w.UpdateSlipAngle();
        w.UpdateLateralForce();
    }
}

void PSimCar_RotateWheelForces(Car_tObj* car) {
    for (int i = 0; i < 4; ++i) {
        CCarWheel& w = car->GetWheel(i);
        if (w.m_steerAngle == 0.0f) continue;
        const float c = std::cos(w.m_steerAngle * kTwoPi);
        const float s = std::sin(w.m_steerAngle * kTwoPi);
        // Both components are read before either is written, because each result needs the two old
        // values. A pure forward force of 1000 at an eighth of a turn becomes about 707 on each
        // axis.
        const float x = w.m_tireForce[0];
        const float z = w.m_tireForce[2];
        w.m_tireForce[0] = c * x + s * z;
        w.m_tireForce[2] = c * z - s * x;
    }
}

void PSimCar_UpdateTorques(Car_tObj* car) {
    const CCarBasicSpecs& basic = car->GetSpecs().getBasic();
    const CarDerivedParams& d = car->m_params.derived;
    const float h = basic.heightOfGravity / 1.1f;
    const float tf = basic.frontTrackWidth / 2.0f;
    const float tr = basic.rearTrackWidth / 2.0f;
    // Wheels 0 and 3 lie on the negative x side, 1 and 2 on the positive, so the rear pair is
    // numbered the opposite way to the front.
    const float arms[4][3] = {{-tf, h, d.frontAxleDistance},
                              {tf, h, d.frontAxleDistance},
                              {tr, h, -d.rearAxleDistance},
                              {-tr, h, -d.rearAxleDistance}};
    static const int kOrder[4] = {0, 1, 3, 2};
    float torque[3] = {};
    float align = 0.0f;
    for (int i : kOrder) {
        const CCarWheel& w = car->GetWheel(i);
        // The vertical load is left out, so only grip forces turn the body here.
        const float force[3] = {w.m_tireForce[0], 0.0f, w.m_tireForce[2]};
        float c[3];
        v3cross(force, arms[i], c);
        torque[0] += c[0];
        torque[1] -= c[1];
        torque[2] += c[2];
    }
    for (int i = 0; i < 4; ++i) align += Math_Fabs(car->GetWheel(i).GetAlignMoment());
    const float* inv = d.invInertia;
    float* acc = car->m_angularAccCh;
    // Dividing by 2π changes radians into turns, the unit of the angular velocities these
    // accelerations are added to.
    acc[0] = torque[0] * inv[0] * car->m_sprung.diveFactor / kTwoPi;
    acc[1] = torque[1] * inv[1] / kTwoPi;
    acc[2] = torque[2] * inv[2] / kTwoPi;
    // The tyres' aligning moments resist the yaw.
    const float m = align * inv[1] / kTwoPi;
    if (car->m_angularVelCh[1] > 0.0f) acc[1] -= m;
    else acc[1] += m;
}

void PSimCar_AccelToWorld(Car_tObj* car) {
    // Drops tiny sideways accelerations, which would otherwise build up into a slow drift.
    if (Math_Fabs(car->m_linearAccCh[0]) < 0.001f) car->m_linearAccCh[0] = 0.0f;
    PSimCar_RotateVector(car->m_linearAccCh, car->m_sprung.orientation, car->m_linearAccWorld);
    PSIM_CHECKCAR(car);
}

void PSimCar_IntegrateLinear(Car_tObj* car) {
    Newton* body = car->GetBody();
    const PSimSprungState& s = car->m_sprung;
    if (RaceStarted()) {
        for (int k = 0; k < 3; ++k) body->linearVel[k] += car->m_linearAccWorld[k] * car->m_simStep;
    } else {
        // Waiting at the start the car may only heave, pitch and roll.
        PSimCar_RotateVector(body->linearVel, s.orientationT, car->m_linearVelCh);
        PSimCar_RotateVector(body->angularVel, s.orientationT, car->m_angularVelCh);
        car->m_linearVelCh[0] = car->m_linearVelCh[2] = 0.0f;
        car->m_angularVelCh[1] = 0.0f;
        PSimCar_RotateVector(car->m_linearVelCh, s.orientation, body->linearVel);
        PSimCar_RotateVector(car->m_angularVelCh, s.orientation, body->angularVel);
        Zero(car->m_linearAccWorld);
        Zero(car->m_angularAccWorld);
    }
    PSIM_CHECKCAR(car);
}

void PSimCar_IntegrateAngular(Car_tObj* car) {
    Newton* body = car->GetBody();
    if (!RaceStarted()) return;
    for (int k = 0; k < 3; ++k) body->angularVel[k] += car->m_angularAccWorld[k] * car->m_simStep;
    PSIM_CheckNewton(body, SSASSERT_FILE, __LINE__);
}

void PSimCar_DampLateral(Car_tObj* car) {
    const PSimSprungState& s = car->m_sprung;
    if (s.wheelsOnGround < 3) return;
    Newton* body = car->GetBody();
    const float speed = Math_Fabs(car->m_signedSpeed);
    // Yaw counts as well as speed, so a car still swinging round is not taken as stopped.
    const bool stopped = Math_Fabs(car->m_angularVelCh[1] * body->halfDim[2]) + speed < 0.25f;
    if (speed < 6.0f) {
        float w[3];
        PSimCar_RotateVector(body->angularVel, s.orientationT, w);
        // 1/360 turn per second is one degree per second. Below that, or when the car is stopped,
        // yaw ends at once instead of creeping on.
        if (Math_Fabs(w[1]) < 1.0f / 360.0f || stopped) w[1] = 0.0f;
        PSimCar_RotateVector(w, s.orientation, body->angularVel);
    }
    const float slide = car->GetSpecs().getBasic().rearSlideFactor;
    // A moving car without a slide factor needs nothing more. A stopped one goes on so that its
    // sideways speed is cleared.
    if (!stopped && slide <= 0.0f) return;
    float v[3];
    PSimCar_RotateVector(body->linearVel, s.orientationT, v);
    AI::Entity* driver = car->GetAIVehicle();
    AI::CarBase* base = driver ? driver->asCarBase() : nullptr;
    const bool idle = !base || base->getStunTicksLeft() == 0;
    // A computer driver's tail slides back into line unless it was just hit or is busy.
    if (slide > 0.0f && car->IsAI() && idle && body->contact.normalMomentum == 0.0f &&
        car->m_steerOutput * v[0] < 0.0f && car->m_linearVelCh[2] > 6.0f) {
        // Takes off a share of the sideways speed each step: 2 m/s with a factor of 3 and a step
        // of 1/30 s loses 0.2.
        const float d = Math_Fabs(v[0] * slide * car->m_simStep);
        v[0] = v[0] > 0.0f ? v[0] - d : v[0] + d;
    }
    if (stopped) v[0] = 0.0f;
    PSimCar_RotateVector(v, s.orientation, body->linearVel);
}

void PSimCar_UpdateNetCar(Car_tObj* car) {
    Newton* body = car->GetBody();
    if (!body) return;
    // Read before the rotation below overwrites it, since this is the speed of the previous call.
    const float before = Math_Fabs(car->m_linearVelCh[2]);
    PSimCar_RotateVector(body->angularVel, body->invOrient, car->m_angularVelCh);
    PSimCar_RotateVector(body->linearVel, body->invOrient, car->m_linearVelCh);
    const float speed = Math_Fabs(car->m_linearVelCh[2]);
    CarControl& control = car->GetControl();
    if (speed < kNetCrawl) control.m_brake = 1.0f;
    else if (car->GetNetQueue().GetCurrentState().flags & 0x4) control.m_brake = before - (speed - kNetCrawl);
    else control.m_brake = 0.0f;

    PSimCar_UpdateWheelContact(car);
    for (int i = 0; i < 4; ++i) car->GetWheel(i).UpdateSteering(0.0f);
    PSimCar_UpdateContactSpeeds(car);
    // A stopped or airborne wheel steers with what an earlier wheel of this step computed.
    float steer = 0.0f;
    for (int i = 0; i < 4; ++i) {
        CCarWheel& w = car->GetWheel(i);
        // Below this speed the wheels are set to rest, so they do not creep on a parked car.
        if (speed < kNetStopped) {
            w.m_contactSpeed = 0.0f;
            w.m_velocity[2] = 0.0f;
            w.m_spin = 0.0f;
        } else if (w.m_onGround) {
            // Spin follows from rolling without slip, and a wheel with zero radius gets no spin
            // instead of a division by zero.
            w.m_spin = w.m_radius != 0.0f ? w.m_contactSpeed / w.m_radius : 0.0f;
            w.m_rotation += w.m_spin / 30.0f;
            steer = ang_atan2(car->m_angularVelCh[0], Math_Fabs(car->m_angularVelCh[2]));
            // NaN becomes 0 here because the clamp below cannot be relied on to remove it.
            if (steer != steer) steer = 0.0f;
        }
        w.UpdateSteering(Math_Clamp(steer, -0.75f, 0.75f));
    }
    car->EstimateNetGear();
}

void PSimCar_Reset(Car_tObj* car) {
    Newton* body = car->GetBody();
    Zero(car->m_linearVelCh);
    Zero(car->m_linearAccCh);
    Zero(car->m_angularVelCh);
    Zero(car->m_angularAccCh);
    Zero(car->m_angularAccWorld);
    // Gravity stands in for the previous step's acceleration.
    car->m_linearAccWorld[0] = car->m_linearAccWorld[2] = 0.0f;
    car->m_linearAccWorld[1] = -gPSimGravity;
    car->m_signedSpeed = 0.0f;
    // A car may have no body yet. Its own state is still reset, but the orientation matrices then
    // keep their old values.
    if (body) {
        Zero(body->linearVel);
        Zero(body->angularVel);
    }
    car->m_aero = PSimAeroState{};
    PSimSprungState& s = car->m_sprung;
    s.groundRoll = s.groundPitch = 0.0f;
    // Multiplies the pitch acceleration, so the neutral value is 1. Zero would cancel all
    // pitching.
    s.diveFactor = 1.0f;
    s.pitch = s.roll = s.heave = 0.0f;
    s.wheelsOnGround = 0;
    if (body) {
        std::memcpy(s.orientation, body->orientMat, sizeof(s.orientation));
        std::memcpy(s.orientationT, body->invOrient, sizeof(s.orientationT));
    }
    car->m_steerOutput = 0.0f;
    PSimCar_ResetWheels(car);
    car->m_eventFlags &= ~uint32_t(kCarEventWheelReset);
    PSimEngine_Reset(car);
    car->m_params.engine.flags |= kEngineReset;
}

// Clears the sliding, slip and skid records along with the wheels, so nothing from the old motion
// shows after a reset.
void PSimCar_ResetWheels(Car_tObj* car) {
    car->m_eventFlags &= ~uint32_t(kCarEventWheelReset);
    car->m_anim.axleSliding[0] = car->m_anim.axleSliding[1] = 0;
    for (int i = 0; i < 4; ++i) {
        car->EndSkid(i);
        car->m_anim.slip[i] = 0.0f;
        car->GetWheel(i).Reset();
    }
}
