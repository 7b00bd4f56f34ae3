// Wheel loads: each grounded step sets the vertical load (the Y of the tyre force) of every
// wheel from the static split of the car's weight, the previous step's acceleration and the
// sprung body's roll and pitch. Wheels: 0 left front, 1 right front, 2 right rear, 3 left rear.
#include <cmath>

#include "source/game_objects/car/car.h"
#include "source/sim/physics/psimcar.h"
#include "source/sim/physics/psimcontrol.h"
#include "source/sim/physics/psimdbg.h"
#include "source/utilities/debug/ssassert.h"

namespace {

// Roll, pitch and yaw rate are kept in turns, so multiplying by kTwoPi gives radians. The pitch
// limit of 0.25 used below is therefore a quarter turn.
constexpr float kTwoPi = 6.2831855f;
constexpr float kPi = 3.14159265f;

// Returns a reference into the wheel, so the functions here change the loads in place and build on
// each other's results.
float& Load(Car_tObj* car, int i) { return car->GetWheel(i).m_tireForce[1]; }
bool Down(const Car_tObj* car, int i) { return car->GetWheel(i).m_onGround != 0; }

void ClearForce(Car_tObj* car, int i) {
    float* f = car->GetWheel(i).m_tireForce;
    f[0] = f[1] = f[2] = 0.0f;
}

// The road can push a tyre but not pull it, so a load below 0 becomes 0. The amount cut off is not
// passed on to another wheel.
void Floor(Car_tObj* car, int i) { Load(car, i) = Math_Max(Load(car, i), 0.0f); }

void CheckWheels(Car_tObj* car) {
    for (int i = 0; i < 4; ++i) PSIM_CHECKWHEEL(&car->GetWheel(i));
}

float CgHeight(const Car_tObj* car) { return car->GetSpecs().getBasic().heightOfGravity / 1.1f; }

// How fast the car moves or turns.
float Rot(const Car_tObj* car) {
    // The yaw rate becomes the speed of the axle farther from the centre of gravity. With 1.43 m
    // and 0.1 turns per second that is about 0.9 m/s, added to the road speed. Both terms are
    // absolute, so a car spinning on the spot counts as moving.
    const CarDerivedParams& d = car->m_params.derived;
    return Math_Fabs(Math_Max(d.frontAxleDistance, d.rearAxleDistance) * kTwoPi * car->m_angularVelCh[1]) +
           Math_Fabs(car->m_signedSpeed);
}

int WheelsDown(const Car_tObj* car) {
    int n = 0;
    for (int i = 0; i < 4; ++i) n += Down(car, i) ? 1 : 0;
    return n;
}

// One wheel off the ground: its load goes to the other wheel of its axle, and the other axle
// gets its roll split.
void ThreeWheelSplit(Car_tObj* car, float tF, float tR) {
    // Expects exactly one lifted wheel and the static loads in place, and returns after handling
    // it. kPartner pairs 0 with 1 and 2 with 3.
    static const int kOrder[4] = {0, 1, 3, 2};
    static const int kPartner[4] = {1, 0, 3, 2};
    for (int off : kOrder) {
        if (Down(car, off)) continue;
        // The load must be added to the partner before ClearForce wipes it.
        Load(car, kPartner[off]) += Load(car, off);
        ClearForce(car, off);
        if (off < 2) {
            Load(car, 3) += tR;
            Load(car, 2) -= tR;
        } else {
            Load(car, 0) += tF;
            Load(car, 1) -= tF;
        }
        return;
    }
}

// Needs exactly two lifted wheels, since the last branch takes 1 and 3 by elimination. A lifted
// axle hands its load to the same side of the other axle, which also gets its roll split. For a
// lifted side or a diagonal pair the load crosses to the axle partner, with no roll split. With
// 385 kg on each front wheel and 315 on each rear one, lifting the front axle leaves 700 on each
// rear wheel before roll.
void TwoWheelSplit(Car_tObj* car, float tF, float tR) {
    float* y[4];
    for (int i = 0; i < 4; ++i) y[i] = &Load(car, i);
    auto off = [car](int a, int b) { return !Down(car, a) && !Down(car, b); };
    int gone[2];
    if (off(0, 1)) {
        *y[3] = *y[3] + *y[0] + tR;
        *y[2] = *y[2] + *y[1] - tR;
        gone[0] = 0, gone[1] = 1;
    } else if (off(3, 2)) {
        *y[0] = *y[0] + *y[3] + tF;
        *y[1] = *y[1] + *y[2] - tF;
        gone[0] = 3, gone[1] = 2;
    } else if (off(0, 3)) {
        *y[1] += *y[0];
        *y[2] += *y[3];
        gone[0] = 0, gone[1] = 3;
    } else if (off(1, 2)) {
        *y[0] += *y[1];
        *y[3] += *y[2];
        gone[0] = 1, gone[1] = 2;
    } else if (off(0, 2)) {
        *y[1] += *y[0];
        *y[3] += *y[2];
        gone[0] = 0, gone[1] = 2;
    } else {
        *y[0] += *y[1];
        *y[2] += *y[3];
        gone[0] = 1, gone[1] = 3;
    }
    ClearForce(car, gone[0]);
    ClearForce(car, gone[1]);
}

}  // namespace

// Sets the loads from scratch, while PSimCar_TransferLoad and PSimCar_SprungLoadTransfer add to
// them, so this has to run first in a step. With fewer than two wheels down, no wheel carries any
// force.
void PSimCar_DistributeLoad(Car_tObj* car) {
    const int n = WheelsDown(car);
    if (n < 2) {
        for (int i = 0; i < 4; ++i) ClearForce(car, i);
        return;
    }
    for (int i = 0; i < 4; ++i) {
        CCarWheel& w = car->GetWheel(i);
        // Sideways and forward forces are wiped here, so whatever adds them must run later in the
        // step.
        w.m_tireForce[0] = w.m_tireForce[2] = 0.0f;
    }
    // The static split, in kilograms.
    const CCarBasicSpecs& basic = car->GetSpecs().getBasic();
    const CarDerivedParams& d = car->m_params.derived;
    // Each axle carries the share given by the distance to the other axle. For 1400 kg, a
    // wheelbase of 2.6 and distances of 1.17 front and 1.43 rear, k is 269.2: 385 kg on a front
    // wheel, 315 on a rear one.
    const float k = 0.5f * car->GetSpecs().getMass() / basic.wheelBase;
    Load(car, 0) = Load(car, 1) = k * d.rearAxleDistance;
    Load(car, 3) = Load(car, 2) = k * d.frontAxleDistance;
    // Axle sums are taken before any roll shift, so both splits work from the static load.
    const float front = Load(car, 0) + Load(car, 1);
    const float rear = Load(car, 3) + Load(car, 2);
    SSASSERT_EXPR(Load(car, 0) > 0.f, "wheelLF->getTireForceY() > 0.f", "%s", "");
    SSASSERT_EXPR(Load(car, 3) > 0.f, "wheelLR->getTireForceY() > 0.f", "%s", "");

    const float rho = car->m_sprung.groundRoll * kPi;
    const float h = CgHeight(car);
    // Positive roll moves load from right to left and keeps the axle's sum. With h 0.4545, track
    // 1.5, 770 kg and a roll of 0.02 turns, tF is about 7.3 kg.
    const float tF = (h / basic.frontTrackWidth) * front * 0.5f * rho;
    const float tR = (h / basic.rearTrackWidth) * rear * 0.5f * rho;
    if (n == 4) {
        Load(car, 0) += tF;
        Load(car, 1) -= tF;
        Load(car, 3) += tR;
        Load(car, 2) -= tR;
    } else if (n == 3) {
        ThreeWheelSplit(car, tF, tR);
    } else {
        TwoWheelSplit(car, tF, tR);
    }

    // Into newtons, with the extra load of a banked turn.
    const float v = car->m_signedSpeed;
    // The extra is an acceleration, added to gravity below and capped at 10. A roll of 0.05 turns
    // at 20 m/s on a radius of 50 m gives 0.309 * 400 / 50, about 2.5 m/s2.
    float c = Math_Clamp(Math_Fabs(std::sin(car->m_sprung.groundRoll * kTwoPi) * v * v / car->m_yawTurnRadius),
                         0.0f, 10.0f);
    // Turning on the spot at no speed gives 0/0: no banking load then.
    if (c != c) c = 0.0f;
    for (int i = 0; i < 4; ++i) {
        Load(car, i) *= gPSimGravity + c;
        Floor(car, i);
    }
    CheckWheels(car);
}

void PSimCar_TransferLoad(Car_tObj* car) {
    // Written as a negated test so that a NaN pitch also returns here.
    if (!(Math_Fabs(car->m_sprung.groundPitch) <= 0.25f)) return;
    const CCarBasicSpecs& basic = car->GetSpecs().getBasic();
    const float g = gPSimGravity;
    const float h = CgHeight(car);
    const float m = car->GetSpecs().getMass();
    const float ax = car->m_linearAccCh[0];
    const float az = car->m_linearAccCh[2];
    if (Math_Fabs(az) > g * 0.02f) {
        // Braking makes az negative and the shift positive, so the front gains what the rear
        // loses. At -5 m/s2 with 1400 kg, h 0.4545 and a wheelbase of 2.6, each wheel changes by
        // about 612 N.
        const float shift = (h / basic.wheelBase) * -az * m * 0.5f;
        Load(car, 0) += shift;
        Load(car, 1) += shift;
        Load(car, 3) -= shift;
        Load(car, 2) -= shift;
        for (int i = 0; i < 4; ++i) Floor(car, i);
        CheckWheels(car);
    }
    if (Math_Fabs(ax) > g * 0.02f && Rot(car) > 6.0f) {
        const float* radius = car->m_params.derived.wheelRadii;
        // Read after the lengthwise shift, so a braking car moves more load sideways at the front.
        // Dividing by g turns the newtons back into mass.
        const float frontMass = (Load(car, 0) + Load(car, 1)) / g;
        const float rearMass = (Load(car, 3) + Load(car, 2)) / g;
        // The lever arm is the height above 0.8 of the wheel radius: 0.4545 - 0.264 = 0.19 for a
        // radius of 0.33. It stops at 0, or a low centre of gravity would reverse the transfer.
        const float hf = Math_Max(h - 0.8f * radius[0], 0.0f);
        const float hr = Math_Max(h - 0.8f * radius[1], 0.0f);
        const float front = ax * hf / basic.frontTrackWidth * frontMass;
        const float rear = ax * hr / basic.rearTrackWidth * rearMass;
        Load(car, 0) += front;
        Load(car, 1) -= front;
        Load(car, 3) += rear;
        Load(car, 2) -= rear;
        for (int i = 0; i < 4; ++i) Floor(car, i);
        CheckWheels(car);
    }
}

void PSimCar_SprungLoadTransfer(Car_tObj* car) {
    const PSimSprungState& s = car->m_sprung;
    if (!(Math_Fabs(s.groundPitch) <= 0.25f) || s.wheelsOnGround == 0) return;
    const CCarSpecs& specs = car->GetSpecs();
    const CCarSuspensionSpecs& susp = specs.getSuspension();
    const CarDerivedParams& d = car->m_params.derived;
    const float weight = (specs.getMass() - specs.getUnsprungMass()) * gPSimGravity;
    const float stiffness = susp.frontRollStiffness + susp.rearRollStiffness;
    // Each axle takes the other axle's share of the roll stiffness.
    const float sf = susp.rearRollStiffness / stiffness;
    const float sr = susp.frontRollStiffness / stiffness;
    if (Rot(car) > 0.25f) {
        // The part meant for a lifted wheel is dropped, so that wheel keeps the load it had.
        auto add = [car](int i, float delta) {
            if (Down(car, i)) Load(car, i) += delta;
        };
        // The minus sign makes a positive roll unload the left wheels and load the right ones. A
        // roll of 0.01 turns with sf 0.444 moves about 2.8% of the sprung weight at each front
        // wheel.
        const float roll = std::sin(-s.roll * kTwoPi);
        add(0, roll * sf * weight);
        add(1, -roll * sf * weight);
        add(3, roll * sr * weight);
        add(2, -roll * sr * weight);
        const float pitch = std::sin(-s.pitch * kTwoPi);
        const float L = specs.getBasic().wheelBase;
        const float front = pitch * sf * 2.0f * weight * d.frontAxleDistance / L;
        const float rear = pitch * sr * 2.0f * weight * d.rearAxleDistance / L;
        add(0, front);
        add(1, front);
        add(3, -rear);
        add(2, -rear);
        // Floored once, after roll and pitch are both in, so a wheel that one takes below 0 can be
        // brought back by the other.
        for (int i = 0; i < 4; ++i) Floor(car, i);
    }
    CheckWheels(car);
}
