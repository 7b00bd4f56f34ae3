/*
 * Carries engine power to the tyres once per simulation step and picks the gears.
 * PSimEngine_Update runs a fixed chain in which each stage uses results of earlier ones: wheel
 * spin gives shaft and clutch speed, these load the flywheel, engine torque becomes drive torque,
 * and that becomes force on the wheels. The state lives in the car's engine and transmission
 * parameters and its control. Gear changes take two stages: the gear logic writes a request, and
 * the apply functions engage it and start the shift timer that interrupts the drive.
 * PSimEngine_Init must run first because it sets the rpm limit.
 */
#include "source/sim/physics/psimengine.h"

#include <cmath>

#include "source/game_objects/car/car.h"
#include "source/game_objects/common/newton.h"
#include "source/sim/physics/psimcar.h"
#include "source/sim/physics/psimcontrol.h"
#include "source/sim/physics/psimdbg.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/debug/ssassert.h"

namespace {

constexpr float kRpmToRad = 0.10471976f;  // 2π/60
constexpr float kPi = 3.14159265f;
// Matches the 12000 rpm that PSIM_CheckCar accepts; a higher limit here would let a revving engine
// set off that check.
constexpr int kMaxRpm = 12000;
// The torque converter does not act on the drivetrain.
constexpr float kConverter = 1.0f;
// Small torque given to a nearly still shaft when the engine is not pulling and the clutch is
// partly open.
constexpr float kCreepTorque = 10.0f;
// Counted in calls of PSimEngine_AutoShift, not in seconds.
constexpr int kShiftHold = 30;

PSimEngineState& Engine(Car_tObj* car) { return car->m_params.engine; }
PSimTransmissionState& Trans(Car_tObj* car) { return car->m_params.transmission; }
const CCarTransmissionSpecs& TransSpec(const Car_tObj* car) { return car->GetSpecs().getTransmission(); }

float GearRatio(const Car_tObj* car, int g) {
    return TransSpec(car).DriveRatio(g);
}
// A gear outside the table gives 0, which WheelForce reads as a top speed of 0 and so drops the
// force of a moving car.
float RoadSpeedPerRpm(const Car_tObj* car, int g) {
    return g >= 0 && g < kNumGearSlots ? car->m_params.derived.speedFactors[g] : 0.0f;
}
float ShiftSpeed(const Car_tObj* car, int g) {
    return g >= 0 && g < kNumGearSlots ? TransSpec(car).perGear[g] : 0.0f;
}
// Wheels 0 and 1 on the front axle's final ratio, 2 and 3 on the rear's.
float FinalRatio(const Car_tObj* car, int wheel) {
    return wheel < 2 ? TransSpec(car).frontFinalGearRatio : TransSpec(car).finalGearRatio;
}
int TopGear(const Car_tObj* car) { return TransSpec(car).numberOfGears - 1; }
float Speed(const Car_tObj* car) { return car->m_linearVelCh[2]; }
float LateralSpeed(const Car_tObj* car) { return car->m_linearVelCh[0]; }

// Has to follow every change of the flywheel speed, or the next step works with an old ratio. A
// limit of 0 gives a ratio of 0 instead of a division by zero.
void SetRpmRatio(Car_tObj* car) {
    PSimEngineState& e = Engine(car);
    e.rpmRatio = e.rpmLimit != 0 ? float(PSimEngine_GetFlywheelRPM(car)) / float(e.rpmLimit) : 0.0f;
}

// Takes the fastest of the grounded wheels that have a drive share, so one spinning wheel sets the
// shaft speed. Speeds are absolute values here, so the direction of rolling is lost.
void UpdateShaftSpeed(Car_tObj* car) {
    PSimTransmissionState& t = Trans(car);
    float shaft = 0.0f;
    bool any = false;
    for (int i = 0; i < 4; ++i) {
        const CCarWheel& w = car->GetWheel(i);
        if (!(w.m_driveShare > 0.0f) || !w.m_onGround) continue;
        const float s = std::fabs(FinalRatio(car, i) * w.m_spin);
        if (!any || s > shaft) shaft = s;
        any = true;
    }
    // In the air the shaft keeps its speed, so the clutch does not see the engine stall.
    if (any) t.shaftSpeed = shaft;
    // Neutral disconnects the engine: a clutch speed of 0 is stored while the shaft speed stays
    // available for gear decisions.
    t.clutchSpeed = t.gear != kGearNeutral ? t.shaftSpeed * GearRatio(car, t.gear) * kConverter : 0.0f;
}

// Sets how far the clutch is closed, from 0 open to 1 closed. Before the race starts it is 0, so
// the engine can rev without moving the car.
void UpdateClutch(Car_tObj* car) {
    PSimTransmissionState& t = Trans(car);
    float target = 0.0f;
    if (SimClock::Get().IsRaceStarted()) {
        const int delay = TransSpec(car).gearShiftDelay;
        if (!car->IsAutomatic() && t.shiftTimer != 0 && delay != 0) {
            // Closes the clutch along a sine curve as the timer of a manual shift runs down. With
            // a delay of 20, timer 20 gives 0, timer 10 gives 1 - sin(45°) = 0.29, and timer 0
            // takes the other branch and gives 1.
            target = 1.0f - std::sin(kPi * 0.5f * float(t.shiftTimer) / float(delay));
        } else {
            const Newton* body = car->GetBody();
            // In the air the clutch opens by 0.1 a step, from 1 to 0 in ten steps; on the ground
            // it closes at once.
            target = body && body->airTime != 0 ? t.clutch - 0.1f : 1.0f;
        }
    }
    target = Math_Clamp(target, 0.0f, 1.0f);
    t.clutch = target;
    t.clutchEngagement = target;
}

// Advances the flywheel by one step. It works with the rpm ratio stored at the end of the previous
// step and stores the new one last.
void UpdateFlywheel(Car_tObj* car) {
    PSimEngineState& e = Engine(car);
    PSimTransmissionState& t = Trans(car);
    const CCarEngineSpecs& specs = car->GetSpecs().getEngine();
    const CarControl& control = car->GetControl();
    const float rho = e.rpmRatio;
    const float throttle = control.GetThrottle();
    float load = 0.0f;
    // The torque that would bring the flywheel to the clutch speed within 1/m_simRate seconds,
    // scaled by the clutch. It is positive when the engine turns faster than the drivetrain, and
    // so slows the engine.
    if (e.engineRotInvInertia != 0.0f)
        load = (e.flywheelAngVel - t.clutchSpeed) / e.engineRotInvInertia * car->m_simRate * t.clutchEngagement;
    const int rpm = PSimEngine_GetFlywheelRPM(car);
    if (!control.IsHeld() && rpm < specs.GetMinRPM()) {
        // Stall guard: back to idle with the clutch slipping.
        e.flywheelAngVel = float(specs.GetMinRPM()) * kRpmToRad;
        e.engineTorque = specs.GetTorque(specs.GetMinRPM());
        // Only t.clutch is halved; clutchEngagement keeps its value for this step. The lower value
        // is what the clutch < 1 test in UpdateDriveTorque sees.
        t.clutch *= 0.5f;
    } else {
        e.curveTorque = specs.GetTorque(rpm);
        if (throttle > 0.0f) {
            // Torque rises quickly at small openings: a throttle of 0.5 gives (1 - 0.5)² = 0.25
            // and so 75% of the curve torque.
            const float fEPM = (1.0f - throttle) * (1.0f - throttle);
            SSASSERT((fEPM >= 0.f), "fEPM >= 0.f");
            SSASSERT((fEPM <= 1.f), "fEPM <= 1.f");
            e.engineTorque = e.curveTorque * (1.0f - fEPM);
        } else {
            // Closed throttle brakes the engine with up to 40% of the curve torque, growing with
            // revs. At half the rpm limit and a curve torque of 300 this is -60.
            e.engineTorque = -std::fabs(rho * e.curveTorque * 0.4f);
        }
        float net = e.engineTorque;
        // In gear, the engine's own pull fades and the drivetrain load grows as revs approach the
        // limit; at a ratio of 0.5, half of the torque and a quarter of the load count. In neutral
        // or with an open clutch the full engine torque acts.
        if (t.gear != kGearNeutral && t.clutch != 0.0f) net = e.engineTorque * (1.0f - rho) - load * rho * rho;
        float alpha = e.engineRotInvInertia * net;
        // Limits how fast revs may fall in gear; at a ratio of 0.5 the floor is -800 rad/s².
        if (control.GetCurrentGear() != kGearNeutral && alpha < -1600.0f * rho) alpha = -1600.0f * rho;
        // The clamp keeps the speed between idle and the rpm limit, so a heavy load cannot stall
        // the engine here and the rpm ratio stays near 1 at most.
        e.flywheelAngVel = Math_Clamp(e.flywheelAngVel + alpha * car->m_simStep, float(specs.GetMinRPM()) * kRpmToRad,
                                 float(e.rpmLimit) * kRpmToRad);
    }
    SetRpmRatio(car);
}

// Turns engine torque into torque per wheel and counts down the shift timer. It must run after
// UpdateClutch, which needs the timer's value from before the countdown.
void UpdateDriveTorque(Car_tObj* car) {
    PSimEngineState& e = Engine(car);
    PSimTransmissionState& t = Trans(car);
    const CarControl& control = car->GetControl();
    if (!control.IsHeld() && e.engineTorque <= 0.0f && t.clutch < 1.0f)
        t.clutchTorque = t.shaftSpeed < 1.0f ? kCreepTorque : 0.0f;
    else
        t.clutchTorque = e.engineTorque * t.clutchEngagement;

    const float governor = car->GetSpecs().getBasic().speedGovernor;
    // A governor of 0 means no limit. At or above the governed speed the torque is cut completely,
    // not faded out.
    if (governor != 0.0f && governor <= Speed(car)) t.clutchTorque = 0.0f;

    if (t.gear == kGearNeutral) {
        t.driveTorque = 0.0f;
    } else if (t.shiftTimer != 0) {
        // No torque reaches the wheels during a shift, so a delay of 20 costs 20 steps of drive.
        // Neutral is tested first, so the timer stands still there.
        t.driveTorque = 0.0f;
        --t.shiftTimer;
    } else {
        t.driveTorque = t.clutchTorque * GearRatio(car, t.gear) * car->GetSpecs().getGearEfficiency(t.gear) *
                        TransSpec(car).fixedFloat;
    }
    for (int i = 0; i < 4; ++i) {
        CCarWheel& w = car->GetWheel(i);
        // m_driveShare splits the torque among the wheels, so a wheel with share 0 gets none.
        w.m_driveTorque = w.m_driveShare * t.driveTorque * FinalRatio(car, i) * kConverter;
    }
    // With the lever at 0, or on a manual car, kEngineHoldWheels is left as it was.
    if (car->IsAutomatic() && control.GetLever() != 0) {
        if (t.clutchSpeed < 0.0f && t.clutch == 0.0f) e.flags |= kEngineHoldWheels;
        else e.flags &= ~kEngineHoldWheels;
    }
}

// Past a puncture the car limps: the cap falls from 60 mph (250 mph on sound wheels) to 2 mph
// over ten seconds.
float DamageSpeedCap(Car_tObj* car, int wheel) {
    const PsimDamage& damage = car->GetDamage();
    // The factor is 1/600, so t reaches 1 after 600 ticks. At 300 ticks a punctured wheel is
    // capped at 26.82 - 12.96 = 13.86 m/s and a sound one at 56.33 m/s. Both lines end at 0.89406,
    // so there is no jump at t = 1 and the cap never reaches 0, which matters because WheelForce
    // divides by it.
    const float t = float(SimClock::Get().GetTicks() - damage.GetStartTick()) * 0.0016666667f;
    if (t > 1.0f) return 0.89406f;
    return damage.IsSet(wheel) ? 26.8218f - 25.92774f * t : 111.7575f - 110.86344f * t;
}

// Returns the drive force for one wheel and also writes its spin or spin acceleration, so it is
// more than a query. The force starts as torque over radius and is then cut to 0 by whichever
// limit applies.
float WheelForce(Car_tObj* car, CCarWheel& w, int g, int i) {
    const PSimEngineState& e = Engine(car);
    const CarControl& control = car->GetControl();
    const float k = GearRatio(car, g) * kConverter * FinalRatio(car, i);
    if (k == 0.0f) return 0.0f;
    float tau = w.m_driveTorque;
    if (e.flags & kEngineHoldWheels) {
        tau = 0.0f;
        w.m_spin = 0.0f;
        w.m_spinAccel[0] = 0.0f;
    } else if (g == kGearReverse) {
        tau = -tau;
    }
    float f = w.m_radius != 0.0f ? tau / w.m_radius : 0.0f;
    const float speed = Speed(car);
    const int rpm = PSimEngine_GetFlywheelRPM(car);
    if (g == kGearReverse && float(rpm) * RoadSpeedPerRpm(car, kGearReverse) > speed) f = 0.0f;
    if (control.IsHeld()) {
        // A held car gets no drive force, and its wheels are stopped outright.
        f = 0.0f;
        w.m_spin = 0.0f;
        w.m_spinAccel[0] = 0.0f;
    }
    if (control.GetCurrentGear() != kGearNeutral && f != 0.0f) {
        // The wheel speed that matches the flywheel through gear and final ratio. With a flywheel
        // at 600 rad/s and k = 10 the target is 60 rad/s.
        float target = e.flywheelAngVel / k;
        if (g == kGearReverse) target = -target;
        w.m_spinAccel[0] = (target - w.m_spin) * car->m_simRate;
        // Drops a force that works against the needed change of spin. If the target is 60 and the
        // wheel already turns at 70, the acceleration is negative and a forward force is cut, so
        // the engine cannot push a wheel that outruns it.
        if ((w.m_spinAccel[0] < 0.0f && f > 0.0f) || (w.m_spinAccel[0] > 0.0f && f < 0.0f)) f = 0.0f;
    }
    const float redLine = float(car->GetSpecs().getEngine().GetRedLine());
    // The product is the road speed at the red line in this gear; a car going faster than that
    // gets no drive force.
    if (std::fabs(redLine * RoadSpeedPerRpm(car, g)) < std::fabs(speed)) f = 0.0f;
    if (car->GetDamage().IsActive()) {
        const float cap = DamageSpeedCap(car, i);
        // The force fades in a straight line with speed: half the cap leaves half the force, and
        // above the cap nothing is left.
        f = std::fabs(speed) > cap ? 0.0f : f * (1.0f - std::fabs(speed) / cap);
    }
    return f;
}

void UpdateWheelForces(Car_tObj* car) {
    const int g = Trans(car).gear;
    for (int i = 0; i < 4; ++i) {
        CCarWheel& w = car->GetWheel(i);
        if (!w.m_driven) continue;
        if (GearRatio(car, g) * kConverter * FinalRatio(car, i) == 0.0f) continue;
        // Called for driven wheels in the air too, because it updates their spin. The force itself
        // is added only to a grounded wheel with load, which keeps the rule that a wheel without
        // load carries no force.
        const float f = WheelForce(car, w, g, i);
        if (w.m_onGround && w.m_tireForce[1] != 0.0f) w.m_tireForce[2] += f;
        PSIM_CHECKWHEEL(&w);
    }
}

// Largest lengthwise force the tyre can hold: load times static friction below a slip ratio of 1,
// and times sliding friction from there on.
float TractionLimit(const CCarWheel& w) {
    const float mu = w.m_slipRatio < 1.0f ? w.m_roadSurfaceFrictionUs : w.m_roadSurfaceFrictionUk;
    return w.m_tireForce[1] * mu;
}

// Drive the rear tyre cannot put down goes to the front tyre of the same side.
void TransferTraction(CCarWheel& rear, CCarWheel& front) {
    const float rearLimit = TractionLimit(rear);
    if (!(rear.m_tireForce[2] > rearLimit)) return;
    const float excess = std::fmax(rear.m_tireForce[2] - rearLimit, 0.0f);
    if (!front.m_onGround || front.m_tireForce[1] == 0.0f) return;
    const float room = std::fmax(TractionLimit(front) - front.m_tireForce[2], 0.0f);
    // Moves the smaller of excess and room, so the sum of both forces stays the same. With a rear
    // force of 5000 against a limit of 4000 and a front force of 3000 against 3500, 500 is moved:
    // the rear keeps 4500 and the front reaches its limit.
    const float moved = std::fmin(room, excess);
    rear.m_tireForce[2] -= moved;
    front.m_tireForce[2] += moved;
}

void TransferExcessTraction(Car_tObj* car) {
    // A car without front drive keeps the excess on the rear tyres. The transfer has to run after
    // UpdateWheelForces, once the drive is part of the tyre force.
    if (car->GetSpecs().getBasic().frontDriveRatio == 0.0f) return;
    TransferTraction(car->GetWheel(2), car->GetWheel(1));
    TransferTraction(car->GetWheel(3), car->GetWheel(0));
}

// The one place where a requested gear becomes the current one; it keeps the transmission and the
// control in step and starts the shift timer. The lever follows the gear for manual cars, while an
// automatic's lever marks a driving range and is left alone.
void Engage(Car_tObj* car, int gear, bool manual) {
    PSimTransmissionState& t = Trans(car);
    const int old = t.gear;
    t.gear = gear;
    car->GetControl().SetCurrentGear(uint8_t(gear));
    if (manual) car->GetControl().SetLever(uint8_t(gear));
    t.shiftTimer = TransSpec(car).gearShiftDelay;
    // The old gear is saved before it is overwritten so that an upshift can be recognised. Gears
    // below 3 raise no event.
    if (gear > old && gear >= 3) car->m_eventFlags |= kCarEventUpshift;
    PSimCar_PlayShiftSound(0);
}

}  // namespace

int PSimEngine_GetFlywheelRPM(const Car_tObj* car) {
    // Adds 0.5 before cutting off the fraction, so the speed is rounded to the nearest rpm.
    return int(car->m_params.engine.flywheelAngVel * (60.0f / (2.0f * kPi)) + 0.5f);
}

void PSimEngine_Init(Car_tObj* car) {
    const int redLine = car->GetSpecs().getEngine().GetRedLine();
    // The limit must be set before the reset, which divides by it to get the rpm ratio. A red line
    // above 12000 is capped.
    Engine(car).rpmLimit = redLine < kMaxRpm ? redLine : kMaxRpm;
    PSimEngine_Reset(car);
}

// Leaves the car in neutral at idle speed but with first gear requested, so the next apply call
// that compares request and gear will engage it. For an automatic this waits until the race has
// started.
void PSimEngine_Reset(Car_tObj* car) {
    PSimEngineState& e = Engine(car);
    PSimTransmissionState& t = Trans(car);
    CarControl& control = car->GetControl();
    e.flags = kEngineReset;
    control.SetLever(car->IsAutomatic() ? 3 : 1);
    t = PSimTransmissionState{};
    t.gear = kGearNeutral;
    control.SetCurrentGear(kGearNeutral);
    control.SetGear(kGearFirst);
    control.SetShiftHoldTimer(0);
    e.curveTorque = 0.0f;
    e.engineTorque = 0.0f;
    const int minRpm = car->GetSpecs().getEngine().GetMinRPM();
    e.flywheelAngVel = float(minRpm) * kRpmToRad;
    e.idleRPM = minRpm;
    SetRpmRatio(car);
}

// The order of the stages matters, since each reads what earlier ones wrote. The check between
// stages passes its own line number, so the first reported line shows which stage produced the bad
// value.
void PSimEngine_Update(Car_tObj* car) {
    UpdateShaftSpeed(car);
    PSIM_CHECKCAR(car);
    UpdateClutch(car);
    PSIM_CHECKCAR(car);
    UpdateFlywheel(car);
    PSIM_CHECKCAR(car);
    UpdateDriveTorque(car);
    PSIM_CHECKCAR(car);
    UpdateWheelForces(car);
    PSIM_CHECKCAR(car);
    TransferExcessTraction(car);
    PSIM_CHECKCAR(car);
}

void PSimEngine_ControlAndUpdate(Car_tObj* car) {
    // Controls are updated first so that the engine works with this step's input.
    PSimControl_Update(car);
    PSimEngine_Update(car);
}

// Moves the lever and returns the gear to ask for, without engaging it. An automatic with its
// lever from 3 to 7 keeps its gear, and a manual stops at the top gear.
int PSimEngine_ShiftUp(Car_tObj* car) {
    CarControl& control = car->GetControl();
    const int lever = control.GetLever();
    if (lever == 0) {
        control.SetLever(1);
        return kGearNeutral;
    }
    const int gear = Trans(car).gear;
    if (car->IsAutomatic() && lever >= 3 && lever <= 7) return gear;
    int next = gear + 1;
    if (next > TopGear(car)) next = TopGear(car);
    control.SetLever(uint8_t(next));
    return next;
}

int PSimEngine_ShiftDown(Car_tObj* car) {
    const int gear = Trans(car).gear;
    // Above 50 rad/s, about 477 rpm at the shaft, an automatic refuses. Reverse matches neither
    // case below and so stays in reverse.
    if (car->IsAutomatic() && std::fabs(Trans(car).shaftSpeed) > 50.0f) return gear;
    int next = gear;
    if (gear >= 3) next = gear - 1;
    else if (gear == kGearNeutral || gear == kGearFirst) next = kGearFirst;
    car->GetControl().SetLever(uint8_t(next));
    return next;
}

// Returns the gear to use for a directly chosen index, or the current gear if the choice is
// refused. The index is clamped to the existing gears first.
int PSimEngine_SelectGear(Car_tObj* car, int index) {
    const PSimTransmissionState& t = Trans(car);
    if (car->IsAutomatic()) return t.gear;
    const int top = TopGear(car);
    const int gear = index < 0 ? 0 : (index > top ? top : index);
    if (gear == kGearReverse && t.gear != kGearReverse && std::fabs(t.shaftSpeed) > 50.0f) return t.gear;
    // The engine speed the new gear would force. At a shaft speed of 300 rad/s a ratio of 3 means
    // 8594 rpm, refused with a limit of 7000, while a ratio of 2 means 5730 rpm and is accepted.
    const int rpm = int(std::lround(std::fabs(t.shaftSpeed) * GearRatio(car, gear) * 9.549296f));
    if (rpm > Engine(car).rpmLimit) return t.gear;
    return gear;
}

// Decides on neutral, first gear and the standstill hold from pedals and speed. The hold is
// cleared on entry and earned again on each call, so pressing the gas releases the car at once.
void PSimEngine_AutomaticGearLogic(Car_tObj* car) {
    CarControl& control = car->GetControl();
    control.SetHeld(false);
    if (!SimClock::Get().IsRaceStarted()) return;
    const PSimTransmissionState& t = Trans(car);
    const bool brake = control.GetRawBrake() != 0;
    const bool gas = control.GetRawGas() != 0;
    bool candidate = false;
    if (t.gear == kGearReverse) {
        candidate = !brake && !gas;
    } else if (brake && Speed(car) < 2.23515f && std::fabs(t.shaftSpeed) <= 50.0f &&
               std::fabs(LateralSpeed(car)) < 1.0f) {
        // Braking to a stop: neutral.
        const int request = control.GetGearRequest();
        // A request for reverse or first that is already waiting is kept, so braking to a stop
        // does not cancel it.
        if (request != kGearReverse && request != kGearFirst) control.SetGear(kGearNeutral);
    } else if (t.gear == kGearNeutral && gas) {
        control.SetGear(kGearFirst);
    } else {
        candidate = true;
    }
    const int request = control.GetGearRequest();
    if (request == kGearReverse) control.SetLever(1);
    else if (request >= kGearFirst) control.SetLever(3);
    PSIM_CHECKCAR(car);
    // The car is held with full brake once it moves less than 1 m/s forwards and sideways without
    // gas. The held flag also turns off the idle guard in UpdateFlywheel and stops the driven
    // wheels in WheelForce.
    if (candidate && std::fabs(Speed(car)) < 1.0f && std::fabs(LateralSpeed(car)) < 1.0f && !gas) {
        control.SetHeld(true);
        control.SetBrakeInput(255, 1);
        control.m_filteredBrake = 255;
    }
}

// One call either engages a waiting request or lets AutoShift make a new one, so a shift chosen
// there is engaged on the next call. Before the start, first gear is requested but not engaged.
void PSimEngine_ApplyAutomaticGearRequest(Car_tObj* car) {
    PSIM_CHECKCAR(car);
    CarControl& control = car->GetControl();
    if (!SimClock::Get().IsRaceStarted()) {
        control.SetGear(kGearFirst);
        control.SetLever(3);
    } else if (control.GetGearRequest() != Trans(car).gear) {
        Engage(car, control.GetGearRequest(), false);
    } else if (control.GetLever() == 3 || control.GetLever() == 4) {
        PSimEngine_AutoShift(car);
    }
    PSIM_CHECKCAR(car);
}

void PSimEngine_ApplyManualGearRequest(Car_tObj* car) {
    PSIM_CHECKCAR(car);
    const int request = car->GetControl().GetGearRequest();
    if (request != Trans(car).gear) Engage(car, request, true);
    PSIM_CHECKCAR(car);
}

// Requests a neighbouring gear when both shaft speed and road speed pass the shift point. Needing
// both keeps wheelspin alone from causing an upshift and locked wheels alone from causing a
// downshift.
void PSimEngine_AutoShift(Car_tObj* car) {
    CarControl& control = car->GetControl();
    const int lever = control.GetLever();
    if (lever <= 2) return;
    int top = TopGear(car);
    // Lever position 4 limits the gearbox to gear 3 and position 5 to gear 2.
    if (lever == 4) top = 3;
    else if (lever == 5) top = 2;
    const PSimTransmissionState& t = Trans(car);
    const int g = t.gear;
    if (g < kGearFirst) return;
    const float up = PSimEngine_ShaftSpeedForRoadSpeed(car, ShiftSpeed(car, g));
    // Shifting down waits for 90% of the lower gear's shift speed, which keeps the box from
    // hunting between two gears. If gear 2 shifts up above 20 m/s, gear 3 shifts back below 18
    // m/s.
    const float down = 0.9f * PSimEngine_ShaftSpeedForRoadSpeed(car, ShiftSpeed(car, g - 1));
    int hold = control.GetShiftHoldTimer();
    // The timer moves one towards 0 per call. Its sign tells the last shift: positive after an
    // upshift blocks a downshift, negative after a downshift blocks an upshift. Two shifts in the
    // same direction are not delayed by it.
    if (hold < 0) ++hold;
    else if (hold > 0) --hold;
    control.SetShiftHoldTimer(hold);
    const float speed = Speed(car);
    if (t.shaftSpeed > up) {
        if (hold < 0) return;
        if (ShiftSpeed(car, g) < speed) {
            control.SetGear(uint8_t(g));
            if (g < top) {
                control.SetGear(uint8_t(g + 1));
                control.SetShiftHoldTimer(kShiftHold);
            }
        }
    }
    if (t.shaftSpeed < down) {
        if (control.GetShiftHoldTimer() > 0) return;
        if (0.9f * ShiftSpeed(car, g - 1) > speed) {
            control.SetGear(uint8_t(g));
            if (g > kGearFirst) {
                control.SetGear(uint8_t(g - 1));
                control.SetShiftHoldTimer(-kShiftHold);
            }
        }
    }
}

// Converts a road speed to the shaft speed of the first driven wheel: a final ratio of 3.5, 30 m/s
// and a radius of 0.3 m give 350 rad/s. Without a driven wheel, or with a radius of 0, the result
// is 0.
float PSimEngine_ShaftSpeedForRoadSpeed(const Car_tObj* car, float v) {
    // Very large speeds come back unchanged, so a shift speed of 10000 or more stays a threshold
    // that the shaft will hardly reach.
    if (std::fabs(v) >= 10000.0f) return v;
    for (int i = 0; i < 4; ++i) {
        const CCarWheel& w = car->GetWheel(i);
        if (!w.m_driven) continue;
        return w.m_radius != 0.0f ? FinalRatio(car, i) * v / w.m_radius : 0.0f;
    }
    return 0.0f;
}

