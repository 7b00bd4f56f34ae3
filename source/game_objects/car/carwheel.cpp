/*
 * Simulates a car's four wheels: steering angle, ground speed, slip, tyre forces, spin and grip.
 * The results pass through fields of CCarWheel, so the order of calls matters. The steering angle
 * must be set before contact speeds and slip angle are taken, the contact speed must be known
 * before IntegrateSpin, and the friction coefficients must be filled in before IntegrateSpin and
 * LimitGrip read them. UpdateSlipRatio closes the loop, since GetSlipFactor uses its result in the
 * spin and the force limits. Steering and slip angles are held in turns.
 */
#include "source/game_objects/car/carwheel.h"

#include <cctype>
#include <cmath>
#include <cstring>

#include "source/game_objects/car/car.h"
#include "source/game_objects/common/newton.h"
#include "source/sim/physics/psimbrke.h"
#include "source/sim/physics/psimcontrol.h"
#include "source/sim/physics/psimdbg.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/system_init/argmanager.h"

CCarWheel::CCarWheel() {
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    BWorldSim_InitPos(&m_worldPos);
    Init(nullptr, nullptr, 0, nullptr);
}

// Wipes the whole object, so flags and factors such as m_steered, m_driven and m_peakFriction have
// to be filled in afterwards. The position is set up after the wipe, which would otherwise erase
// it.
void CCarWheel::Init(const CCarTireSpecs* tireSpec, const CCarBrakeSpecs* brakeSpec, int index, Car_tObj* owner) {
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    BWorldSim_InitPos(&m_worldPos);
    m_owner = owner;
    m_tireSpec = tireSpec;
    m_brakeSpec = brakeSpec;
    m_index = index;
    m_driveSurfaceType = 1;
}

namespace {

constexpr float kTwoPi = 6.2831855f;

float Turns(float radians) { return radians / kTwoPi; }
float Limit(float v, float bound) { return Math_Clamp(v, -bound, bound); }

// Yaw in rad/s, and how fast the car moves or turns: below 0.25 it counts as standing.
float YawRate(const Car_tObj* car) { return kTwoPi * car->m_angularVelCh[1]; }
// The longer axle arm is used so that a car spinning on the spot still counts as moving: 0.1 turns
// a second on a 1.43 m arm gives about 0.9 m/s.
float Rot(const Car_tObj* car) {
    const CarDerivedParams& d = car->m_params.derived;
    return Math_Fabs(Math_Max(d.frontAxleDistance, d.rearAxleDistance) * YawRate(car)) +
           Math_Fabs(car->m_linearVelCh[2]);
}

// The car-frame velocity of a wheel's contact point: across and along the car.
void PointVelocity(const Car_tObj* car, int index, float* across, float* along) {
    const CarDerivedParams& d = car->m_params.derived;
    const CCarBasicSpecs& b = car->GetSpecs().getBasic();
    const float w = YawRate(car);
    const float vx = car->m_linearVelCh[0];
    const float vz = car->m_linearVelCh[2];
    *across = index < 2 ? vx + w * d.frontAxleDistance : vx - w * d.rearAxleDistance;
    // The numbering runs round the car, so the yaw term has one sign on wheels 0 and 3 and the
    // other on 1 and 2; the side cannot be told from odd and even.
    switch (index) {
    case 0: *along = vz + w * b.frontTrackWidth / 2; break;
    case 1: *along = vz - w * b.frontTrackWidth / 2; break;
    case 2: *along = vz - w * b.rearTrackWidth / 2; break;
    default: *along = vz + w * b.rearTrackWidth / 2; break;
    }
}

}  // namespace

void CCarWheel::Reset() {
    SSASSERT((m_owner), "CCarWheel::Reset without being initialized, call CCarWheel::Init first");
    if (!m_owner) return;
    m_steerAngle = 0.0f;
    m_camber = 0.0f;
    m_slipAngle = 0.0f;
    m_slipRatio = 0.0f;
    m_contactSpeed = 0.0f;
    if (const Newton* body = m_owner->GetBody()) {
        m_worldPos = body->groundPos;
        m_driveSurfaceType = body->groundPos.surface;
    }
    m_roadSurfaceFrictionUs = 1.0f;
    m_roadSurfaceFrictionUk = 0.8f;
    for (int i = 0; i < 3; ++i) m_velocity[i] = m_spinAccel[i] = 0.0f;
    m_spin = m_spinSpare[0] = m_spinSpare[1] = 0.0f;
    m_tireForce[0] = m_tireForce[2] = 0.0f;
    m_tireForce[1] = -0.25f * m_owner->GetSpecs().getMass() * 9.81f;
    m_driveTorque = 0.0f;
    m_alignGroup[0] = m_alignGroup[1] = m_alignGroup[2] = 0.0f;
    m_groundOffset = 0.0f;
    m_onGround = 1;
    m_suspDisplacement = 0.0f;
    m_rotation = 0.0f;
    m_radius = m_owner->m_params.derived.wheelRadii[m_index < 2 ? 0 : 1];
    PSIM_CHECKWHEEL(this);
}

void CCarWheel::UpdateSteering(float s) {
    m_steerAngle = 0.0f;
    if (!m_steered || !m_owner) return;
    const Car_tObj* car = m_owner;
    const CarDerivedParams& d = car->m_params.derived;
    const float delta = d.maxSteerAngle * s;
    const float arm = Math_Max(d.frontAxleDistance, d.rearAxleDistance);
    const float rot = Math_Fabs(kTwoPi * car->m_angularVelCh[1] * arm) + Math_Fabs(car->m_linearVelCh[2]);
    // Near zero the tangent below would vanish and the turning radius grow without bound, so the
    // angle is passed through.
    if (Math_Fabs(delta) < 0.001f) {
        m_steerAngle = delta;
    } else if (m_index < 2) {
        const float L = car->GetSpecs().getBasic().wheelBase;
        // L over the tangent is the outer wheel's turning radius, and taking off the track gives
        // the inner one. With a wheelbase of 2.6, a track of 1.5 and 0.05 turns, 8.0 m becomes 6.5
        // m and the angle about 0.0605 turns.
        const float inner = Turns(std::atan2(L, L / std::tan(Math_Fabs(delta) * kTwoPi) -
                                                    car->GetSpecs().getBasic().frontTrackWidth));
        if (delta > 0.0f) m_steerAngle = m_index == 1 ? inner : delta;
        else m_steerAngle = m_index == 0 ? -inner : delta;
    } else if (rot <= 8.9406f) {
        m_steerAngle = Limit(-0.2f * delta, 1.0f / 18.0f);
    } else {
        m_steerAngle = Limit(0.5f * delta, 1.0f / 36.0f);
    }
}

void PSimCar_UpdateContactSpeeds(Car_tObj* car) {
    const float rot = Rot(car);
    const float vz = car->m_linearVelCh[2];
    for (int i = 0; i < 4; ++i) {
        CCarWheel& w = car->GetWheel(i);
        if (!w.m_onGround) {
            // In the air the rim's own speed stands in for the ground, so the wheel starts from no
            // slip.
            w.m_contactSpeed = w.m_radius * w.m_spin;
        } else if (rot > 0.25f) {
            float across, along;
            PointVelocity(car, i, &across, &along);
            const float steer = w.m_steerAngle * kTwoPi;
            w.m_contactSpeed = std::sin(steer) * across + std::cos(steer) * along;
        } else {
            w.m_contactSpeed = Math_Fabs(vz) <= 0.25f ? 0.0f : vz;
        }
        // IntegrateSpin treats whatever has gathered here as acceleration still to be balanced, so
        // the last step's value must go before new torque is added.
        w.m_spinAccel[0] = 0.0f;
    }
}

void CCarWheel::UpdateSlipAngle() {
    PSIM_CHECKWHEEL(this);
    if (!SimClock::Get().IsRaceStarted() || !m_owner) {
        m_slipAngle = 0.0f;
    } else {
        float across, along;
        PointVelocity(m_owner, m_index, &across, &along);
        const float c = std::cos(-m_steerAngle * kTwoPi);
        const float s = std::sin(-m_steerAngle * kTwoPi);
        // The absolute value under the sideways part keeps the result within a quarter turn either
        // way, also in reverse. At 1 m/s across and 10 along, unsteered, it is about 0.0159 turns.
        m_slipAngle = Turns(std::atan2(c * across + s * along, Math_Fabs(c * along - s * across)));
    }
    PSIM_CHECKWHEEL(this);
}

void CCarWheel::UpdateLateralForce() {
    PSIM_CHECKWHEEL(this);
    m_tireForce[0] = 0.0f;
    if (!m_owner) return;
    const float rot = Rot(m_owner);
    // A wheel without load can pass on neither side nor lengthwise force, so whatever was stored
    // lengthwise is dropped too.
    if (m_tireForce[1] <= 0.0f || !m_onGround) {
        m_tireForce[2] = 0.0f;
        m_alignGroup[1] = 0.0f;
    } else if (rot >= 0.25f) {
        // Nearly standing, the slip angle is eased toward a small one so the car does not jitter.
        if (rot < 6.0f && Math_Fabs(m_slipRatio) < 0.15f) {
            // t runs from 0 at 0.25 m/s to 1 at 6 m/s, so at 3.125 the two angles count half each.
            // The blend is written back, and later readers of m_slipAngle get the eased angle.
            const float t = (rot - 0.25f) / 5.75f;
            m_slipAngle = Math_Clamp(m_slipAngle * t + (1.0f - t) * std::sin(m_slipAngle * kTwoPi) * 3.0f / 360.0f,
                                     -1.0f, 1.0f);
        }
        if (m_tireSpec) {
            m_tireForce[0] = m_tireSpec->GetLateralForce(*this);
            m_alignGroup[1] = m_tireSpec->GetAligningMoment(*this);
        }
        if (m_owner->GetDamage().IsSet(m_index)) m_tireForce[0] *= 0.5f;
    } else {
        m_tireForce[0] = 0.25f * m_owner->GetSpecs().getMass() * m_owner->m_linearAccCh[0];
        m_alignGroup[1] = 0.0f;
    }
    if (Math_Fabs(m_tireForce[0]) <= 10.0f && rot > 6.0f) m_tireForce[0] = 0.0f;
    PSIM_CHECKWHEEL(this);
}

void CCarWheel::IntegrateSpin(Car_tObj* car) {
    if (m_tireForce[1] != 0.0f && m_onGround) {
        // The acceleration that would bring the wheel to rolling speed in a single step,
        // cancelling what has gathered already. At 10 m/s on a 0.5 m radius the goal is 20 rad/s;
        // from rest at 50 steps a second that takes 1000 rad/s per second.
        const float need = -((m_spin - (m_radius != 0.0f ? m_contactSpeed / m_radius : 0.0f)) * car->m_simRate +
                             m_spinAccel[0]);
        const float traction = m_tireSpec ? m_tireSpec->m_tractionCoefft : 1.0f;
        const float us = m_roadSurfaceFrictionUs * traction;
        const float uk = m_roadSurfaceFrictionUk * traction;
        const float force = std::sqrt(m_tireForce[0] * m_tireForce[0] + m_tireForce[2] * m_tireForce[2]);
        // Past the static grip just a share of it is reached. A force of 5000 N on a 3500 N load
        // with frictions of 1.0 and 0.8 gives 0.56, then the slip factor comes on top.
        float k = force > us * m_tireForce[1] ? uk * m_tireForce[1] / force * GetSlipFactor() : 1.0f;
        if (car->GetDamage().IsSet(m_index)) k *= 0.3f;
        m_spinAccel[0] += need * k;
    }
    m_spin += m_spinAccel[0] * car->m_simStep;
    LimitRevs(car);
}

void CCarWheel::LimitRevs(Car_tObj* car) {
    if (!m_driven || car->IsAutomatic()) return;
    const CCarTransmissionSpecs& t = car->GetSpecs().getTransmission();
    const int g = car->GetControl().GetCurrentGear();
    if (g >= kNumGearSlots) return;
    const float ratio = t.DriveRatio(g) * (m_index < 2 ? t.frontFinalGearRatio : t.finalGearRatio);
    if (ratio == 0.0f) return;
    // Engine revs a minute become rad/s, then wheel speed through the gearing: 6500 through 3.5
    // times 3.5 is about 55.57.
    const float limit = float(car->GetSpecs().getEngine().GetRedLine()) * kTwoPi / 60.0f / ratio;
    if (g > 1 && g < t.numberOfGears) {
        if (limit > 0.0f && m_spin > limit) {
            // The amount grows from 0.5 at the limit toward 1: 80 rad/s against 55.57 gives about
            // 0.65. It is worked out from the uncut spin, so the spin is set last.
            PSimBrake_ApplyWheel(this, 1.0f - 0.5f * Math_Min(limit / m_spin, 1.0f), false);
            m_spin = limit;
        }
    } else if (g == 0 && m_spin < -limit) {
        PSimBrake_ApplyWheel(this, 1.0f - 0.5f * Math_Min(-limit / m_spin, 1.0f), false);
        m_spin = -limit;
    }
}

namespace {

void UpdateRadius(const Car_tObj* car, CCarWheel& w) {
    const bool front = w.m_index < 2;
    const float r = car->m_params.derived.wheelRadii[front ? 0 : 1];
    const CCarTireSpecs& tyre = front ? car->GetSpecs().getTireSpecsFront() : car->GetSpecs().getTireSpecsRear();
    const float limit = tyre.m_fixedFloat;
    // The tyre squats under load and grows with spin.
    const float squat = Math_Clamp(w.m_tireForce[1] * 0.001f * 0.005f, 0.0f, 0.05f);
    float d = squat - (r * w.m_spin * w.m_spin / 9.81f) * limit * 0.001f;
    // At most 1 cm of growth and at most limit of squat. A 3500 N load alone squats 17.5 mm.
    d = Math_Clamp(d, -0.01f, limit);
    w.m_radius = r - d;
}

void UpdateSlipRatio(CCarWheel& w) {
    const float n = w.m_spin * w.m_radius - w.m_contactSpeed;
    float ratio = 0.0f;
    // Up to 0.25 m/s of difference counts as rolling. On a standing contact patch the difference
    // itself is used, which avoids a division by zero. Reversing keeps the meaning of the sign:
    // -15 on -10 gives 0.5, wheelspin just as 15 on 10 does.
    if (Math_Fabs(n) > 0.25f) ratio = w.m_contactSpeed != 0.0f ? n / w.m_contactSpeed : n;
    w.m_slipRatio = Math_Clamp(ratio, -1.0f, 100000.0f);
}

void UpdateCamber(const Car_tObj* car, CCarWheel& w) {
    float camber = 0.0f;
    if (w.m_onGround) camber += Math_Fabs(car->m_sprung.roll * (w.m_index < 2 ? 1.05f : 1.02f));
    w.m_camber = Limit(camber, 1.0f / 12.0f);
}

}  // namespace

void PSimCar_UpdateWheelSpin(Car_tObj* car) {
    const CarDerivedParams& d = car->m_params.derived;
    for (int i = 0; i < 4; ++i) {
        CCarWheel& w = car->GetWheel(i);
        // Each step needs the one before: spin sets the growth of the radius, and both set the rim
        // speed from which the slip ratio comes.
        w.IntegrateSpin(car);
        PSIM_CHECKWHEEL(&w);
        UpdateRadius(car, w);
        PSIM_CHECKWHEEL(&w);
        w.m_rotation += w.m_spin * car->m_simStep / kTwoPi;
        const float yaw = car->m_angularVelCh[1];
        const float vx = car->m_linearVelCh[0];
        w.m_velocity[0] = i < 2 ? vx + yaw * d.frontAxleDistance : vx - yaw * d.rearAxleDistance;
        w.m_velocity[1] = 0.0f;
        w.m_velocity[2] = w.m_spin * w.m_radius;
        PSIM_CHECKWHEEL(&w);
        UpdateSlipRatio(w);
        PSIM_CHECKWHEEL(&w);
        UpdateCamber(car, w);
        PSIM_CHECKWHEEL(&w);
    }
}

float CCarWheel::GetSlipFactor() const {
    const float s = m_slipRatio;
    // The tests go up in order, so each one needs just its upper bound. UpdateSlipRatio stops at
    // -1, so a wheel held at that floor gets 0.5.
    if (s <= -1.0f) return Math_Max(Math_Fabs(0.5f / s), 0.125f);
    if (s < -0.2f) return 0.875f - Math_Fabs(0.375f * s);
    if (s < -0.05f) return -4.375f * s;
    if (s <= 0.15f) return 1.0f;
    if (s < 1.0f) return (1.0f - s) * 0.35f / 0.85f + 0.65f;
    if (s <= 8.0f) return 0.7071f - 0.0571f * s;
    return Math_Max(2.0f / s, 0.0625f);
}

void CCarWheel::LimitGrip() {
    float& x = m_tireForce[0];
    float& z = m_tireForce[2];
    const float force = std::sqrt(x * x + z * z);
    const float fAvailableGrip = m_roadSurfaceFrictionUs * m_tireForce[1];
    const float fDynamicGrip = m_roadSurfaceFrictionUk * m_tireForce[1];
    SSASSERT((fDynamicGrip <= fAvailableGrip), "fDynamicGrip <= fAvailableGrip");
    PSIM_CHECKWHEEL(this);
    // Written as negations so that a NaN force returns as well, and a zero one does not reach the
    // division.
    if (!(force > fAvailableGrip) || !(force > 0.0f)) return;
    const float r = fDynamicGrip / force;
    // The square root eases the cut: with 5000 N against 2800 N of sliding grip r is 0.56, but the
    // forces are scaled by about 0.745. The 0.99 keeps the ratio below 1 even when r is close to
    // 1.
    const float limitratio = std::sqrt(0.99f * r);
    SSASSERT((limitratio < 1.f), "limitratio < 1.f");
    x *= limitratio;
    z *= limitratio;
    m_alignGroup[1] *= r;
    // A human's tyres at low speed lose more of their grip while they slip.
    if (!m_owner || m_owner->IsAI() || Math_Fabs(m_owner->m_linearVelCh[2]) >= 18.0f || m_slipRatio == 0.0f) return;
    const float p = GetSlipFactor();
    x *= std::pow(p, m_tireSpec ? m_tireSpec->m_slipRatio : 1.0f);
    z *= std::pow(p, 0.25f);
    m_alignGroup[1] *= p;
}

float PSimCar_RollingCoefficient(float speed) {
    if (speed < 1.0f) return 0.0f;
    const float fro = 2.74e-6f * speed * speed + 0.011f;
    SSASSERT((fro > 0.f), "Bad frolling coefft");
    return fro;
}

namespace {

// Loose and soft ground rolls heavier.
float SurfaceRollingFactor(int type) {
    switch (type) {
    case 2: return 1.5f;
    case 3:
    case 4: return 2.0f;
    case 5:
    case 9: return 2.5f;
    case 10: return 3.0f;
    default: return 1.0f;
    }
}

}  // namespace

void PSimCar_RollingResistance(Car_tObj* car) {
    const float v = Math_Fabs(car->m_linearVelCh[2]);
    if (v < 2.0f) return;
    const float coefficient = PSimCar_RollingCoefficient(v);
    const float pitch = std::cos(car->m_sprung.groundPitch * kTwoPi);
    for (int i = 0; i < 4; ++i) {
        CCarWheel& w = car->GetWheel(i);
        const CCarTireSpecs& tyre = i < 2 ? car->GetSpecs().getTireSpecsFront() : car->GetSpecs().getTireSpecsRear();
        const float f = coefficient * tyre.m_rollingResistanceFactor * SurfaceRollingFactor(w.m_driveSurfaceType);
        // A tyre running at an angle scrubs.
        const float a = Math_Fabs(w.m_slipAngle * 180.0f);
        const float m = Math_Clamp(1.0f + 0.5f * (0.0831f * a + 0.0988f * a * a), 1.0f, 8.0f);
        float force = -(w.m_tireForce[1] * f * m) * pitch * w.GetSlipFactor();
        if (w.m_spin < 0.0f) force = -force;
        if (w.m_onGround && w.m_spin != 0.0f && w.m_tireForce[1] != 0.0f) w.m_tireForce[2] += force;
    }
}

namespace {

// The "difficulty" option EASY, in any case, gives every car the paved road's grip.
bool EasyGrip() {
    if (!ArgManager::IsSet(ARG_DIFFICULTY)) return false;
    const char* value = ArgManager::GetValue(ARG_DIFFICULTY);
    const char easy[] = "EASY";
    // Five rounds take in the closing zero, so EASYX fails, and a shorter value ends the loop at
    // its own zero.
    for (int i = 0; i < 5; ++i)
        if (std::toupper(static_cast<unsigned char>(value[i])) != easy[i]) return false;
    return true;
}

}  // namespace

void PSimCar_UpdateSurfaceFriction(Car_tObj* car) {
    const bool paved = car->IsAI() || EasyGrip();
    for (int i = 0; i < 4; ++i) {
        CCarWheel& w = car->GetWheel(i);
        w.m_driveSurfaceType = w.m_worldPos.surface;
        SSASSERT_EXPR(w.getDriveSurfaceType() < kNumSurfaceTypes, "w->getDriveSurfaceType() < kNumSurfaceTypes", "%s", "");
        const float k = w.m_peakFriction * Math_Clamp(w.m_widthFactor, 0.95f, 1.05f);
        // m_driveSurfaceType keeps the real ground even when the paved record is read, so rolling
        // resistance still follows the surface.
        const SurfaceInfo* info = Surface_GetInfo(paved ? 1 : w.m_driveSurfaceType);
        w.m_roadSurfaceFrictionUs = k * info->grip1;
        w.m_roadSurfaceFrictionUk = k * info->grip2;
    }
}

void PSimCar_LimitGrip(Car_tObj* car) {
    for (int i = 0; i < 4; ++i) car->GetWheel(i).LimitGrip();
}
