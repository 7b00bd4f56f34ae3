/*
 * Turns the pedal, the handbrake and the roll-back hold into longitudinal tyre force and spin
 * acceleration, wheel by wheel. PSimBrake_Update picks one cause for a wheel and passes its amount
 * to PSimBrake_ApplyWheel, which changes m_tireForce[2] and m_spinAccel[0]. The load and side
 * force must already be in m_tireForce, because the traction limit is worked out from them.
 * gPSimHandbrake is shared: PSimBrake_HandbrakeAmount sets it for the current car and
 * PSimBrake_ApplyWheel reads it, so the amount has to be computed first.
 */
#include "source/sim/physics/psimbrke.h"

#include <cmath>

#include "source/game_objects/car/car.h"
#include "source/sim/physics/psimcontrol.h"
#include "source/sim/physics/psimdbg.h"
#include "source/sim/physics/psimengine.h"
#include "source/utilities/debug/ssassert.h"

uint8_t gPSimHandbrake = 0;

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.2831855f;
constexpr float kHandbrakeStrength = 1.0f;
// An 11-inch disc's area: the reference the torque scales from.
constexpr float kReferenceArea = 0.061311603f;
constexpr float kReferenceTorque = 2500.0f;
// 18 inches, as the handling reader turns 457.2 mm into metres (18 x 0.0254 in single
// precision is an ulp smaller and would refuse the largest disc a file can name).
constexpr float kMaxDiameter = 457.2f / 1000.0f;

float MaterialFactor(int material) {
    switch (material) {
    case 0: return 0.85f;
    case 1: return 0.9f;
    case 2: return 0.95f;
    default: return 1.0f;
    }
}

// The wheel's own inertia and the drivetrain's reflected through the engaged gear.
float BrakeInertia(const CCarWheel& w) {
    const Car_tObj* car = w.GetOwner();
    const int gear = car->m_params.transmission.gear;
    // A gear outside the table adds nothing, which leaves the wheel's own inertia.
    const float reflected = gear >= 0 && gear < kNumGearSlots ? car->m_params.derived.inertiaTerms[gear] : 0.0f;
    return w.m_inertia[0] + reflected * w.m_driveShare * 0.5f;
}

}  // namespace

float PSimBrake_Torque(float diameter, int material, int slot, float amount) {
    SSASSERT_EXPR(diameter <= kMaxDiameter, "fDiameter <= INCH2METERS(18.f)", "Brake Diameter too large");
    const float r = diameter / 2.0f;
    // Torque grows with disc area: 11 inches of material 3 gives 2500, and twice the diameter
    // gives 10000.
    float torque = kPi * r * r / kReferenceArea * kReferenceTorque * MaterialFactor(material) * amount;
    if (slot == 1) torque *= 0.98f;
    return torque;
}

float PSimBrake_TractionLimit(const CCarWheel* wheel) {
    const float limit = wheel->m_tireForce[1] * wheel->m_roadSurfaceFrictionUs;
    if (limit == 0.0f) return 0.0f;
    const float left = limit * limit - wheel->m_tireForce[0] * wheel->m_tireForce[0];
    // What the friction circle leaves: a limit of 3000 with a side force of 1800 gives 2400. A
    // side force beyond the limit gives 0 instead of the root of a negative number.
    return left < 0.0f ? 0.0f : std::sqrt(left);
}

float PSimBrake_ForceFactor(bool front, bool smooth, float steerAngle) {
    if (!front || smooth) return std::cos(steerAngle * kTwoPi);
    // A locked front wheel pushes along its own heading, not the car's.
    const double turned = 4.0 * double(Math_Min(Math_Fabs(steerAngle), 0.25f));
    // Angles are in turns, so the clamp at a quarter turn makes turned 1 and the factor 0. An
    // eighth of a turn already leaves only about 0.1.
    return float(1.0 - std::pow(turned, double(0.15f)));
}

bool PSimBrake_IsRollingBack(const CCarWheel* wheel) {
    const Car_tObj* car = wheel->GetOwner();
    if (!car || !wheel->m_driven) return false;
    const int gear = car->m_control.GetCurrentGear();
    if (gear == kGearReverse) return wheel->m_spin > 0.0f;
    if (gear >= kGearFirst) return wheel->m_spin <= 0.0f;
    return false;
}

float PSimBrake_HandbrakeAmount(Car_tObj* car) {
    CarControl& c = car->GetControl();
    gPSimHandbrake = c.GetHandBrake();
    if (!gPSimHandbrake) {
        c.m_handbrakeRamp = 0;
        return 0.0f;
    }
    // Each call moves the ramp on, so call this once per car step. The values 10, 20 and 30 give
    // about 0.555, 0.945 and 0.999.
    if (c.m_handbrakeRamp < 30) c.m_handbrakeRamp += 10;
    const float x = float(c.m_handbrakeRamp) / 30.0f - 0.5f;
    return 0.5f / (1.0f + std::exp(-12.566371f * x)) + 0.5f;
}

void PSimBrake_ApplyWheel(CCarWheel* wheel, float amount, bool absAllowed) {
    CCarWheel& w = *wheel;
    Car_tObj* car = w.GetOwner();
    const CCarBrakeSpecs* brakes = w.GetBrakeSpecs();
    if (!w.m_onGround || !(w.m_tireForce[1] > 0.0f) || !brakes || !car) return;

    const float speed = Math_Fabs(w.m_contactSpeed);
    const bool smooth = speed < 0.25f || (absAllowed && brakes->abs != 0);
    // The opposite of this acceleration cancels the spin, including what is already pending,
    // within 1/30 s.
    const float spinTarget = w.m_spin * 30.0f + w.m_spinAccel[0];
    const float inertia = BrakeInertia(w);
    float diameter = brakes->diameter;
    if (car->IsHuman() && !gPSimHandbrake) diameter *= gBrakeReduction;

    float torque;
    if (speed <= 1.0f) {
        // Dividing by the radius below makes the force amount times load, whatever the disc: 0.5
        // at 3000 gives 1500.
        torque = Math_Min(amount, 1.0f) * w.m_tireForce[1] * w.m_radius;
    } else {
        torque = PSimBrake_Torque(diameter, brakes->materialType, brakes->word, amount);
        const float r = Math_Min(Math_Fabs(w.m_spinAccel[0] * inertia), 0.5f * torque);
        if (Math_Fabs(w.m_spin) < 0.05f) torque -= r;
    }
    if (smooth) torque = Math_Min(torque, PSimBrake_TractionLimit(&w) * w.m_radius);

    const float force = torque / w.m_radius;
    float delta = torque / inertia;
    // Against the spin, and never past stopping it.
    if (spinTarget > 0.0f) delta = Math_Max(-delta, -spinTarget);
    else delta = Math_Min(delta, -spinTarget);
    // Smooth braking replaces the pending acceleration with the one that reaches rolling speed in
    // 1/30 s, so delta goes unused.
    if (smooth) w.m_spinAccel[0] = -(w.m_spin - w.m_contactSpeed / w.m_radius) * 30.0f;
    else w.m_spinAccel[0] += delta;

    const float along = Math_Fabs(force) * PSimBrake_ForceFactor(w.GetIndex() < 2, smooth, w.m_steerAngle);
    if (w.m_contactSpeed > 0.0f) w.m_tireForce[2] -= along;
    else w.m_tireForce[2] += along;
    PSIM_CHECKWHEEL(&w);
}

void PSimBrake_Update(Car_tObj* car) {
    const float brake = car->GetControl().GetBrake();
    const uint8_t handbrake = car->GetControl().GetHandBrake();
    // Called with the handbrake off as well, since that call clears the ramp and the flag.
    const float held = PSimBrake_HandbrakeAmount(car) * kHandbrakeStrength;
    for (int i = 0; i < 4; ++i) {
        CCarWheel* w = &car->GetWheel(i);
        // The first match wins and amounts never add up: a rear wheel under the handbrake ignores
        // the pedal, while the front wheels still follow it.
        if (PSimBrake_IsRollingBack(w)) PSimBrake_ApplyWheel(w, 1.0f, false);
        else if (handbrake && i >= 2) PSimBrake_ApplyWheel(w, held, false);
        else if (brake != 0.0f) PSimBrake_ApplyWheel(w, brake, true);
    }
}
