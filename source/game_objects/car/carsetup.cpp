// The physical set-up of a car from its handling record: the body's drag, centre of mass,
// collision points and inertia, the derived values the vehicle simulation steps with, the gear
// tables, shift points and top speed, the brake balance and the four wheels. SI units; angles in
// turns. Gears: 0 reverse, 1 neutral, 2 first.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "cmn/tarn/vecmath.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/car/carmanager.h"
#include "source/game_objects/car/vehicle.h"
#include "source/game_objects/common/newton.h"
#include "source/sim/physics/psimbrke.h"
#include "source/sim/race/gamerules.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/system_init/systemmanager.h"

namespace {

constexpr float kGravity = 9.81f;
constexpr float kPi = 3.14159265f;
constexpr float kDegreesPerRadian = 57.29578f;
// Upper limit for the engine speed looked up while a thrust table is built.
constexpr float kMaxRpm = 12000.0f;

// Two sidewalls plus the rim: width in mm, aspect ratio in percent of the width, rim in inches. A
// 225/50 tyre on a 16 inch rim gives 0.225 + 0.4064, about 0.631 m.
float TyreDiameter(const CCarTireSpecs& tyre) {
    return float(tyre.m_sectionWidth) / 1000.0f * 2.0f * float(tyre.m_aspectRatio) / 100.0f +
           float(tyre.m_wheelDiameter) * 0.0254f;
}

float LargerFinalRatio(const CCarTransmissionSpecs& t) { return std::max(t.finalGearRatio, t.frontFinalGearRatio); }

// The gears the tables hold: the handling's count, at most the eight slots.
int NumGears(const CCarTransmissionSpecs& t) { return std::clamp(int(t.numberOfGears), 0, int(kNumGearSlots)); }

// Zero stays zero, so an unset inertia, ratio or radius cancels the term it scales instead of
// turning it infinite.
float Inverse(float v) { return v != 0.0f ? 1.0f / v : 0.0f; }

// A crossing at v: thrust runs out (the red line) while it still beat the drag, or falls below the
// drag.
bool ThrustCrossesDrag(const float* thrust, const float* drag, int v) {
    // Compares with an exact 0, which BuildThrustTable writes outside the engine's range. Reads
    // the entry before v, so v must be at least 1.
    if (thrust[v] == 0.0f && thrust[v - 1] != 0.0f && thrust[v - 1] > drag[v - 1]) return true;
    return thrust[v] < drag[v] && thrust[v - 1] >= drag[v - 1];
}

// The highest whole speed below 135 with a crossing, scanning down from 134 to 20; -1 for none.
int HighestCrossing(const float* thrust, const float* drag) {
    for (int v = Car_tObj::kSpeedTableSize - 1; v >= 20; --v)
        if (ThrustCrossesDrag(thrust, drag, v)) return v;
    return -1;
}

}  // namespace

// Reads the axle offset and distance that DeriveParams works out, so it needs those values in
// place. Without a body there is nothing to shape.
void Car_tObj::SetupBodyShape() {
    Newton* body = m_body;
    if (!body) return;
    const int shape = GetSpecs().getBasic().bodyShape;
    CarManager::ApplyBodyShape(shape, body->shapePoints);
    float drag[3] = {0.8f, 1.0f, 0.8f};
    switch (shape) {
    case 0:
    case 7:
        drag[0] = 0.9f;
        drag[2] = 0.95f;
        break;
    case 1: drag[2] = 0.95f; break;
    case 6: drag[0] = 0.9f; break;
    case 2:
    case 3:
    case 4:
    case 5: break;
    // An unknown shape is reported and keeps the default drag. The vehicle id, taken from the car,
    // else from its race slot, else 0, serves only the message.
    default: {
        const CarSlot* slot = gameRules() ? gameRules()->GetCarSlot(m_carIndex) : nullptr;
        const int vehicle = m_vehicle ? m_vehicle->GetVehicleId() : (slot ? slot->mVehicleId : 0);
        SSASSERT(false, "Invalid body shape %d for vehicle %d", shape, vehicle);
        break;
    }
    }
    for (int i = 0; i < 3; ++i) body->faceDrag[i] = drag[i];
    body->dragCoeff = GetSpecs().getAero().dragCoefficient;
    const CarDerivedParams& derived = m_params.derived;
    // Measured forward from the middle of the wheel base: with 2.6 m and a front bias of 0.55 it
    // is 1.3 - 1.17 = 0.13 m.
    body->centreOfMass[2] = derived.frontAxleOffset - derived.frontAxleDistance;
    // Relative to the body's centre, half its height above the underside. DeriveParams writes the
    // same field without the division by 1.1, so whichever ran last sets the value.
    body->centreOfMass[1] = GetSpecs().getBasic().heightOfGravity / 1.1f - body->halfDim[1];
    SSASSERT(body->centreOfMass[1] < body->halfDim[1] && body->centreOfMass[1] > -body->halfDim[1],
             "N->cg.y < N->dimension.y && N->cg.y > -N->dimension.y");
}

// The hull's wheel-arch points follow the tyres: the smaller axle's points rise, the axle ends sit
// a tyre radius beyond the axles.
void Car_tObj::SetupBodyGeometry() {
    Newton* body = m_body;
    if (!body) return;
    const float rf = m_wheels[0].m_radius, rr = m_wheels[2].m_radius;
    float(*p)[3] = body->shapePoints;
    // Only the axle with the smaller tyres gets a lift: radii of 0.30 front and 0.33 rear raise
    // the front points by 0.03 m and the rear ones by 0.
    const float front = -std::min(0.0f, rf - rr), rear = -std::min(0.0f, rr - rf);
    p[0][1] += front;
    p[1][1] += front;
    p[2][1] += rear;
    p[3][1] += rear;
    // The heights are added to what the points already hold, so each run has to start from fresh
    // shape points; a second run on the same ones would raise them twice. The z values below are
    // assigned and do not build up.
    p[21][1] += rr;
    for (int i : {19, 13, 20}) p[i][1] += (rf + rr) / 2.0f;
    const CarDerivedParams& d = m_params.derived;
    p[0][2] = p[1][2] = rf + d.frontAxleOffset;
    p[2][2] = p[3][2] = p[21][2] = d.rearAxleOffset - rr;
}

// Fills the derived values in order of need: gear factors before the speed and torque factors, and
// frontal area before the top speed. Returns false if the axles do not match the wheel base,
// leaving everything after that check unset.
bool Car_tObj::DeriveParams() {
    CarDerivedParams& d = m_params.derived;
    CCarSpecs& specs = GetSpecs();
    const CCarBasicSpecs& basic = specs.getBasic();
    const float wheelBase = basic.wheelBase;
    // The origin lies midway between the axles, with z pointing forward.
    d.frontAxleOffset = wheelBase / 2.0f;
    d.rearAxleOffset = -wheelBase / 2.0f;
    SetupInertia();

    const CCarSuspensionSpecs& suspension = specs.getSuspension();
    const float halfWidth = m_body ? m_body->halfDim[0] : 0.0f;
    d.suspensionAngles[0] = ang_atan2(suspension.rearTravel, wheelBase);
    d.suspensionAngles[1] = ang_atan2(suspension.frontTravel, wheelBase);
    d.suspensionAngles[2] = ang_atan2(std::max(suspension.frontTravel, suspension.rearTravel), 2.0f * halfWidth);

    SetupGearFactors();
    CCarTransmissionSpecs& trans = specs.getTransmission();
    const float finalRatio = LargerFinalRatio(trans);
    const float redLine = float(specs.getEngine().GetRedLine());
    // All slots are cleared first, so those beyond the car's gear count read 0 rather than values
    // from an earlier set-up.
    for (int g = 0; g < kNumGearSlots; ++g) {
        d.speedFactors[g] = 0.0f;
        d.torqueFactors[g] = 0.0f;
        d.invGearTopSpeeds[g] = 0.0f;
    }
    for (int g = 0; g < NumGears(trans); ++g) {
        // The clamped efficiency is written back into the specs, where other code reads it too.
        trans.gearEfficiency[g] = std::clamp(trans.gearEfficiency[g], 0.0f, 1.0f);
        // The inverse of rpm per m/s. Neutral has a factor of 0 and gets 0.01 instead of a
        // division by zero.
        d.speedFactors[g] = d.rpmFactors[g] != 0.0f ? 1.0f / d.rpmFactors[g] : 0.01f;
        d.torqueFactors[g] = trans.gearRatios[g] * finalRatio * trans.gearEfficiency[g];
        d.invGearTopSpeeds[g] = Inverse(redLine * d.speedFactors[g]);
    }

    d.maxSteerAngle = GetMaxSteerAngle(wheelBase, specs.getSteering().turningCircleRadius);
    const float mismatch = std::fabs(d.frontAxleOffset - d.rearAxleOffset - wheelBase);
    SSASSERT_EXPR(mismatch <= 0.5f, "wheelBaseComparedToModel<=0.5f", "Bad");
    // Written as a negation so that a NaN, which fails every comparison, is turned away as well.
    if (!(mismatch <= 0.5f)) return false;

    // Distances from the centre of mass to each axle, which together make the wheel base. The
    // heavier end lies nearer: 2.6 m with a front bias of 0.55 gives 1.17 m to the front and 1.43
    // m to the rear.
    d.frontAxleDistance = wheelBase * (1.0f - basic.frontGripBias);
    d.rearAxleDistance = wheelBase * basic.frontGripBias;
    if (m_body) {
        m_body->centreOfMass[2] = d.frontAxleOffset - d.frontAxleDistance;
        m_body->centreOfMass[1] = basic.heightOfGravity - m_body->halfDim[1];
    }
    SetupFrontalArea();

    const float roll = suspension.frontRollStiffness + suspension.rearRollStiffness;
    // The moment of the sprung weight per degree of roll. A height of 0.55 m and 1300 kg sprung
    // give 0.5 * 1300 * 9.81 / 57.3, about 111; half and 35 percent of it come off the springs'
    // stiffness below.
    const float lean = basic.heightOfGravity / 1.1f * (specs.getMass() - specs.getUnsprungMass()) * kGravity /
                       kDegreesPerRadian;
    d.rollStiffness[0] = roll - 0.5f * lean;
    d.rollStiffness[1] = roll - 0.35f * lean;

    SetupBrakeBalance();
    EstimateTopSpeed();
    return true;
}

// Inertia of a box with the body's full dimensions, scaled by a factor for the shape. Each axis
// uses the two dimensions across it: height and length for x, width and length for y, width and
// height for z.
void Car_tObj::SetupInertia() {
    const int shape = GetSpecs().getBasic().bodyShape;
    float ax = 0.83f, az = 0.84f;
    switch (shape) {
    case 1:
    case 3:
    case 7:
        ax = 0.6f;
        az = 0.7f;
        break;
    case 4:
    case 5:
        ax = 0.65f;
        az = 0.85f;
        break;
    case 6:
        ax = 0.65f;
        az = 0.8f;
        break;
    default: break;
    }
    SSASSERT_EXPR(ax < 1.0f, "moInertiaAdj.x < 1.f", "Bad");
    SSASSERT_EXPR(az < 1.0f, "moInertiaAdj.z < 1.f", "Bad");
    const float* half = m_body ? m_body->halfDim : nullptr;
    // Without a body the dimensions are 0, and so are the inertias and their inverses.
    const float w = half ? 2.0f * half[0] : 0.0f, h = half ? 2.0f * half[1] : 0.0f, l = half ? 2.0f * half[2] : 0.0f;
    const float m = GetSpecs().getMass();
    CarDerivedParams& d = m_params.derived;
    d.inertia[0] = ax * m * (h * h + l * l) / 4.0f;
    d.inertia[1] = GetSpecs().getSteering().yawInertiaFactor * m * (w * w + l * l) / 5.0f;
    d.inertia[2] = az * m * (w * w + h * h) / 3.0f;
    for (int i = 0; i < 3; ++i) d.invInertia[i] = Inverse(d.inertia[i]);
}

// The body is only checked here; the area itself comes from the specs. A track of 1.5 m and a
// height of 1.4 m give 1.68 square metres.
void Car_tObj::SetupFrontalArea() {
    SSASSERT_EXPR(m_body && m_body->halfDim[0] > 0.0f, "N->dimension.x > 0.f", "Bad");
    SSASSERT_EXPR(m_body && m_body->halfDim[1] > 0.0f, "N->dimension.y > 0.f", "Bad");
    const CCarBasicSpecs& basic = GetSpecs().getBasic();
    m_params.derived.frontalArea = basic.frontTrackWidth * basic.vehicleHeight * 0.8f;
}

// Engine rpm per m/s of road speed in each gear, from the speed the rear tyres reach at the red line.
void Car_tObj::SetupGearFactors() {
    const CCarTireSpecs& rear = GetSpecs().getTireSpecsRear();
    SSASSERT_EXPR(rear.getSectionWidth() >= 1, "getTireSpecsRear().getSectionWidth() > 0", "Bad");
    const CCarTransmissionSpecs& trans = GetSpecs().getTransmission();
    const float redLine = float(GetSpecs().getEngine().GetRedLine());
    const float diameter = TyreDiameter(rear);
    const float finalRatio = LargerFinalRatio(trans);
    float* rpm = m_params.derived.rpmFactors;
    for (int g = 0; g < kNumGearSlots; ++g) rpm[g] = 0.0f;
    for (int g = 0; g < NumGears(trans); ++g) {
        const float r = trans.gearRatios[g] * finalRatio;
        // Wheel turns per second at the red line times the tyre's circumference. At 6000 rpm, a
        // total ratio of 12 and a 0.63 m tyre this is about 16.5 m/s, so the factor is about 364
        // rpm per m/s. The red line cancels out of the factor.
        const float v = r != 0.0f ? redLine / 60.0f / r * kPi * diameter : 0.0f;
        rpm[g] = v != 0.0f ? redLine / v : 0.0f;
    }
    // Neutral drives nothing, whatever ratio the specs hold for it.
    rpm[1] = 0.0f;
    // Reverse is negative for either sign of its ratio. BuildThrustTable, whose speeds start at 0,
    // cuts the negative rpm it gets from this to 0.
    rpm[0] = -std::fabs(rpm[0]);
}

// Where the front and rear axles lock together under a hard stop, corrected for discs that
// cannot give that split.
void Car_tObj::SetupBrakeBalance() {
    const CCarSpecs& specs = GetSpecs();
    const CCarBasicSpecs& basic = specs.getBasic();
    const float weight = specs.getMass() * kGravity;
    const float wheelBase = basic.wheelBase;
    const float f = basic.frontGripBias;
    const float h = basic.heightOfGravity / 1.1f;
    const float mu = 0.81f;
    const float front = weight * f, rear = weight * (1.0f - f);
    // The share of the weight that braking at this grip moves between the axles: 0.81 * 0.5 / 2.7
    // = 0.15, which leaves b at 0.85.
    const float a = mu * h / wheelBase, b = 1.0f - a;
    const float x = mu * rear / b - (a / b) * (mu * weight * h / wheelBase + front) * mu;
    SSASSERT_EXPR(x != 0.0f, "x_int != 0.f", "Failed to find x intercept");
    // The weight cancels out. With the values above and a front bias of 0.55, x is 0.329 and the
    // divisor 0.567 times the weight, which gives a balance of about 0.58.
    float balance = x / ((a / b) * (rear - mu * weight * h / wheelBase) * mu + mu * front / b);

    const CCarBrakeSpecs& fb = specs.getBrakeSpecsFront();
    const CCarBrakeSpecs& rb = specs.getBrakeSpecsRear();
    const float frontRadius = TyreDiameter(specs.getTireSpecsFront()) / 2.0f;
    const float rearRadius = TyreDiameter(specs.getTireSpecsRear()) / 2.0f;
    const float frontForce = PSimBrake_Torque(fb.diameter, fb.materialType, fb.abs, 1.0f) * Inverse(frontRadius);
    const float rearForce = PSimBrake_Torque(rb.diameter, rb.materialType, rb.abs, 1.0f) * Inverse(rearRadius);
    // Rear braking force against front, both at the tyre's edge. Without any front force the ratio
    // is 1, which leaves the balance as it is.
    const float ratio = frontForce != 0.0f ? rearForce / frontForce : 1.0f;
    // Rear brakes at least as strong as the front ones change nothing. At half the strength or
    // less the balance doubles, so 0.58 becomes 1.16 and the limit below holds it at 1.
    balance /= std::clamp(ratio, 0.5f, 1.0f);
    m_params.derived.brakeBalance = std::clamp(balance, 0.1f, 1.0f);
}

// The whole speed where the top gear's thrust runs out against the drag, or the gear below's when
// it reaches further. A car whose thrust beats the drag up to 134 m/s gets 135.
void Car_tObj::EstimateTopSpeed() {
    const CCarSpecs& specs = GetSpecs();
    const int top = specs.getTransmission().numberOfGears - 1;
    float thrust[kSpeedTableSize], drag[kSpeedTableSize];
    BuildDragTable(drag, specs.getMass(), specs.getAero().dragCoefficient, m_params.derived.frontalArea);
    BuildThrustTable(top, thrust);
    const int top1 = HighestCrossing(thrust, drag);
    // The top gear's crossing counts one higher than the lower gear's, so the top gear wins a tie:
    // crossings at 70 and 70 give 71, while 70 and 73 give 73.
    const int r1 = top1 < 0 ? kSpeedTableSize : top1 + 1;
    BuildThrustTable(top - 1, thrust);
    const int top2 = HighestCrossing(thrust, drag);
    const int r2 = top2 < 0 ? kSpeedTableSize : top2;
    m_params.derived.topSpeed = float(std::max(r1, r2));
}

float Car_tObj::GetMaxSteerAngle(float wheelBase, float turnRadius) const {
    SSASSERT_EXPR(wheelBase > 0.0f, "wheelBase > 0.f", "Bad");
    SSASSERT_EXPR(turnRadius > 0.0f, "turnRadius > 0.f", "Bad");
    return ang_atan2(wheelBase, turnRadius);
}

// Thrust at the wheels for each whole speed in m/s, from the engine's torque at the matching rpm.
// A gear outside the slots gives a table of zeros, so EstimateTopSpeed may ask for the gear below
// the top one without checking that it exists.
void Car_tObj::BuildThrustTable(int gear, float* table) const {
    const CCarSpecs& specs = GetSpecs();
    const CCarEngineSpecs& engine = specs.getEngine();
    const CCarTransmissionSpecs& trans = specs.getTransmission();
    const bool valid = gear >= 0 && gear < kNumGearSlots;
    const float rpmFactor = valid ? m_params.derived.rpmFactors[gear] : 0.0f;
    // Force per unit of engine torque: a gear ratio of 3, a final ratio of 4, an efficiency of 0.9
    // and a tyre radius of 0.315 m give about 34.3.
    const float wheelForce = valid ? trans.gearRatios[gear] * LargerFinalRatio(trans) * specs.getGearEfficiency(gear) /
                                         (TyreDiameter(specs.getTireSpecsRear()) * 0.5f)
                                   : 0.0f;
    for (int v = 0; v < kSpeedTableSize; ++v) {
        float rpm = float(v) * rpmFactor;
        if (rpm < 0.0f) rpm = 0.0f;
        if (rpm >= kMaxRpm) rpm = kMaxRpm;
        // Below minimum rpm as well as above the red line the entry is exactly 0, the value by
        // which ThrustCrossesDrag recognises that the gear has run out.
        const bool inRange = rpm >= float(engine.GetMinRPM()) && rpm <= float(engine.GetRedLine());
        table[v] = valid && inRange ? wheelForce * engine.GetTorque(int(std::lround(rpm))) : 0.0f;
    }
}

void Car_tObj::BuildDragTable(float* table, float mass, float dragCoefficient, float frontalArea) const {
    for (int v = 0; v < kSpeedTableSize; ++v) {
        SSASSERT_EXPR(dragCoefficient > 0.0f, "Cd > 0.f", "Bad");
        const float speed = float(v);
        // Rolling resistance plus air drag, which grows with the square of the speed: a
        // coefficient of 0.3 and 1.68 square metres at 50 m/s add about 744 N.
        table[v] = mass * kGravity * PSimCar_RollingCoefficient(speed) * 1.1f +
                   0.5905f * dragCoefficient * frontalArea * speed * speed;
    }
}

// The speed where the next gear starts pulling harder than this one, once the engine is past
// the middle of its range; without one, 70 % of the red line in first gear and 75 % above.
float Car_tObj::GetShiftUpSpeed(int gear) const {
    const CCarSpecs& specs = GetSpecs();
    // Reverse, neutral and the top gear have no shift up and get -1, so gear + 1 below is a real
    // gear.
    if (gear < 2 || gear > specs.getTransmission().numberOfGears - 2) return -1.0f;
    float low[kSpeedTableSize], high[kSpeedTableSize], drag[kSpeedTableSize];
    BuildThrustTable(gear, low);
    BuildThrustTable(gear + 1, high);
    BuildDragTable(drag, specs.getMass(), specs.getAero().dragCoefficient, m_params.derived.frontalArea);
    for (int v = 0; v < kSpeedTableSize; ++v) {
        // Cutting the surplus at 0 makes both gears equal where neither can beat the drag, so no
        // crossing is found there.
        low[v] = std::max(low[v] - drag[v], 0.0f);
        high[v] = std::max(high[v] - drag[v], 0.0f);
    }
    const int redLine = specs.getEngine().GetRedLine();
    const int middle = (redLine + specs.getEngine().GetMinRPM()) / 2;
    const float rpmFactor = m_params.derived.rpmFactors[gear];
    for (int v = 1; v < kSpeedTableSize; ++v) {
        // The change of lead must fall between v - 1 and v. This also keeps the divisor in
        // Math_SegmentCrossing above zero.
        if (!(low[v] < high[v] && low[v - 1] >= high[v - 1])) continue;
        const float x = Math_SegmentCrossing(v, low, high);
        // The rpm test uses the crossing itself; the shift coefficient is applied only to the
        // speed returned, and not to the fallback below.
        if (std::lround(rpmFactor * x) >= middle) return specs.getTransmission().gearShiftPointCoefficient * x;
    }
    // A red line of 6000 gives 4200 rpm in first gear and 4500 above; 4200 rpm at 400 rpm per m/s
    // is 10.5 m/s.
    const int rpm = gear == 2 ? redLine * 7 / 10 : redLine * 3 / 4;
    return rpmFactor != 0.0f ? float(rpm) / rpmFactor : 0.0f;
}

// Where the straight lines through entries v - 1 and v of both tables meet. With v = 31, a falling
// from 10 to 6 and b rising from 8 to 10, the result is 182 / 6, about 30.33. Parallel lines would
// make the divisor 0.
float Math_SegmentCrossing(int v, const float* a, const float* b) {
    const float x = float(v), w = float(v - 1);
    return (w * b[v] - x * b[v - 1] + x * a[v - 1] - w * a[v]) / (a[v - 1] - a[v] + b[v] - b[v - 1]);
}

// GetShiftUpSpeed reads the gear factors and the frontal area, so DeriveParams has to come first.
// Gears without a shift up get values far outside the speeds the tables cover.
void Car_tObj::SetupShiftPoints() {
    CCarTransmissionSpecs& trans = GetSpecs().getTransmission();
    for (int g = 0; g < kNumGearSlots; ++g) {
        if (g < 2)
            trans.perGear[g] = -10000.0f;
        else if (g < trans.numberOfGears - 1)
            trans.perGear[g] = GetShiftUpSpeed(g);
        else
            trans.perGear[g] = 12000.0f;
    }
}

// Needs the axle offsets from DeriveParams. Wheels 0 and 1 are the front pair, 2 and 3 the rear.
void Car_tObj::SetupWheels() {
    CCarSpecs& specs = GetSpecs();
    const CCarTireSpecs* tyres[2] = {&specs.getTireSpecsFront(), &specs.getTireSpecsRear()};
    CarDerivedParams& d = m_params.derived;
    for (int axle = 0; axle < 2; ++axle) d.wheelRadii[axle] = TyreDiameter(*tyres[axle]) / 2.0f;
    for (int i = 0; i < 4; ++i) {
        CCarWheel& w = m_wheels[i];
        const CCarTireSpecs& tyre = *tyres[i < 2 ? 0 : 1];
        w.m_radius = d.wheelRadii[i < 2 ? 0 : 1];
        w.m_tireType = tyre.m_tireClass;
    }

    const CCarSuspensionSpecs& suspension = specs.getSuspension();
    const float mass = specs.getMass();
    for (int i = 0; i < 4; ++i) {
        CCarWheel& w = m_wheels[i];
        const CCarTireSpecs& tyre = *tyres[i < 2 ? 0 : 1];
        w.m_travelLimit = i < 2 ? suspension.frontTravel : suspension.rearTravel;
        w.m_onGround = 1;
        w.m_contactSpeed = 0.0f;
        w.m_groundOffset = 0.0f;
        w.m_suspDisplacement = 0.0f;
        w.m_tireForce[0] = 0.0f;
        w.m_tireForce[1] = mass / 4.0f;
        w.m_tireForce[2] = 0.0f;
        w.m_roadSurfaceFrictionUs = 1.0f;
        w.m_roadSurfaceFrictionUk = 1.0f;
        const float r = w.m_radius;
        const float width = float(tyre.m_sectionWidth) / 1000.0f;
        w.m_inertia[0] = 15.0f * r * r;
        w.m_inertia[1] = 15.0f * r * r + width * width / 12.0f;
        w.m_inertia[2] = 15.0f * r * r + width * width / 12.0f;
        for (int k = 0; k < 3; ++k) w.m_inertia[3 + k] = Inverse(w.m_inertia[k]);
        // A 215 mm tyre counts as 1; 315 mm gives the root of 1.465, about 1.21.
        w.m_widthFactor = std::clamp(std::sqrt(width / 0.215f), 0.9f, 1.5f);
        w.m_spin = 0.0f;
        w.m_slipAngle = 0.0f;
        w.m_slipRatio = 0.0f;
        w.m_driveTorque = 0.0f;
    }
    for (int i : {0, 1, 3, 2}) {
        const CCarTireSpecs& tyre = *tyres[i < 2 ? 0 : 1];
        float inclination;
        // The word holds the bits of a float, so they are copied rather than converted as a
        // number.
        std::memcpy(&inclination, &tyre.m_words[1], sizeof(inclination));
        m_wheels[i].m_camber = inclination / 180.0f;
    }

    CCarBasicSpecs& basic = specs.getBasic();
    for (int i = 0; i < 4; ++i) m_wheels[i].m_driven = basic.driveWheels[i] != 0;
    const bool front = m_wheels[0].m_driven && m_wheels[1].m_driven;
    const bool rear = m_wheels[2].m_driven && m_wheels[3].m_driven;
    // The split in the specs is kept only if all four wheels are driven. Otherwise it becomes 1
    // for front drive alone and 0 for the rest, and SetupDriveTrain reads it from here.
    if (!(front && rear)) basic.frontDriveRatio = front && !m_wheels[2].m_driven && !m_wheels[3].m_driven ? 1.0f : 0.0f;

    for (int i = 0; i < 4; ++i) {
        const CCarTireSpecs& tyre = *tyres[i < 2 ? 0 : 1];
        m_wheels[i].m_tireType = tyre.m_tireClass;
        m_wheels[i].m_peakFriction = tyre.m_peakFriction;
        std::memcpy(&m_wheels[i].m_tireWord, &tyre.m_words[0], sizeof(m_wheels[i].m_tireWord));
    }
    const bool fourWheelSteer = specs.getSteering().flag != 0;
    for (int i = 0; i < 4; ++i) m_wheels[i].m_steered = i < 2 || fourWheelSteer;

    const float hy = m_body ? m_body->halfDim[1] : 0.0f;
    const float rf = d.wheelRadii[0], rr = d.wheelRadii[1];
    // The axle with the smaller tyres has its wheel points higher: radii of 0.30 and 0.33 with a
    // half height of 0.7 put the front at -0.67 and the rear at -0.70.
    const float dF = std::min(0.0f, rf - rr), dR = std::min(0.0f, rr - rf);
    const float frontTrack = basic.frontTrackWidth / 2.0f, rearTrack = basic.rearTrackWidth / 2.0f;
    // The order runs round the car, so the sign of x swaps between the front pair and the rear
    // pair.
    const float points[4][3] = {{-frontTrack, -(hy + dF), d.frontAxleOffset},
                                {frontTrack, -(hy + dF), d.frontAxleOffset},
                                {rearTrack, -(hy + dR), d.rearAxleOffset},
                                {-rearTrack, -(hy + dR), d.rearAxleOffset}};
    for (int i = 0; i < 4; ++i) std::memcpy(m_wheels[i].m_hardpoint, points[i], sizeof(points[i]));
    // Left to the end because it reads the wheel radii set above.
    SetupBodyGeometry();
}

// Runs after SetupWheels, which sets the driven flags and the drive split used here.
void Car_tObj::SetupDriveTrain() {
    CCarSpecs& specs = GetSpecs();
    PSimEngineState& engine = m_params.engine;
    // An inertia factor of 0 would give 0 here and set off the assertion below.
    engine.engineRotInvInertia = Inverse(specs.getEngine().GetFlyWheelInertiaFactor() * 0.18076809f);
    SSASSERT_EXPR(engine.engineRotInvInertia > 0.0f, "getEngineRotInvInertia() > 0.f",
                  "getEngineRotInvInertia() > 0.f");

    CarDerivedParams& d = m_params.derived;
    const CCarTransmissionSpecs& trans = specs.getTransmission();
    d.finalInertiaTerm = LargerFinalRatio(trans) * 0.1518f;
    for (int g = 0; g < kNumGearSlots; ++g) d.inertiaTerms[g] = g < NumGears(trans) ? trans.DriveRatio(g) * 0.1182f * 0.1182f : 0.0f;
    d.inertiaTerms[1] = 0.0f;

    bool anyDriven = false;
    for (const CCarWheel& w : m_wheels) anyDriven = anyDriven || w.m_driven;
    // A car without a driven wheel gets rear drive. SetupWheels has set the split to 0 in that
    // case, so the shares below go to the rear as well.
    if (!anyDriven) m_wheels[2].m_driven = m_wheels[3].m_driven = 1;
    const float frontRatio = specs.getBasic().frontDriveRatio;
    // The four shares add up to 1: a split of 0.4 gives each front wheel 0.2 and each rear wheel
    // 0.3.
    for (int i = 0; i < 4; ++i) m_wheels[i].m_driveShare = i < 2 ? frontRatio * 0.5f : 0.5f - frontRatio * 0.5f;
}
