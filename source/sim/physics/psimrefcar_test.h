// Shared by the vehicle simulation tests and the car-step benchmark: a reference car built
// through the real records (rear drive, five forward gears, on the ground and at rest), made
// drivable on request, its body stepped by the world's physics, and the simulation clock.
#pragma once

#include <cmath>
#include <cstring>
#include <memory>

#include "cmn/tarn/vecmath.h"
#include "source/game_objects/ai/aientity.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/common/newton.h"
#include "source/sim/physics/collide.h"
#include "source/sim/physics/psimcar.h"
#include "source/sim/physics/psimengine.h"
#include "source/sim/simulation/simulation.h"

namespace psimtest {

// Tests work out their expected values from these constants. At 10 m/s a wheel turns at 30.3 rad/s
// and the driveshaft, 3.5 times faster, at 106 rad/s.
constexpr float kWheelRadius = 0.33f;
constexpr float kFinalRatio = 3.5f;
constexpr int kMinRpm = 1000;
constexpr int kRedLine = 6500;

// Owns both the car and its body. The car's m_body points into this object, so it has to stay
// where it was built: moving it would leave the car pointing at the old body.
struct ReferenceCar {
    std::unique_ptr<Car_tObj> car = std::make_unique<Car_tObj>();
    Newton body{};

    explicit ReferenceCar(bool automatic = false) {
        Car_tObj& c = *car;
        c.m_body = &body;
        c.m_humanIndex = -1;
        // The diagonal of the 3 x 3 matrix: together with the zeroed rest it is the identity, a
        // car standing level and facing along Z.
        body.orientMat[0] = body.orientMat[4] = body.orientMat[8] = 1.0f;
        body.halfDim[0] = 0.9f;
        body.halfDim[1] = 0.65f;
        body.halfDim[2] = 2.2f;
        c.m_damageScale = 2.0f;
        // Step and rate are reciprocals and have to change together, as they do in MakeDrivable.
        c.m_simStep = 1.0f / 60.0f;
        c.m_simRate = 60.0f;

        CCarSpecs& s = c.GetSpecs();
        s.setMass(1400.0f);
        s.getBasic().wheelBase = 2.6f;
        s.getBasic().frontDriveRatio = 0.0f;
        CCarEngineSpecs& e = s.getEngine();
        e.SetMinRPM(kMinRpm);
        e.SetRedLine(kRedLine);
        // Rises to 400 N.m at 4000 rpm, then falls.
        for (int i = 0; i < kNumTorqueCurvePoints; ++i)
            e.setEngineBlockTorque(i, i <= 8 ? 200.0f + 25.0f * float(i) : 400.0f - 20.0f * float(i - 8));
        CCarTransmissionSpecs& t = s.getTransmission();
        t.automatic = automatic ? 1 : 0;
        // The count includes reverse and neutral, so the top gear is index 6.
        t.numberOfGears = 7;
        t.gearShiftDelay = automatic ? 6 : 12;
        const float ratios[7] = {3.2f, 0.0f, 3.5f, 2.2f, 1.5f, 1.1f, 0.9f};
        // Speeds in m/s for leaving each gear upwards, 12 for first gear and 22 for the next. The
        // top gear's 12000 is out of reach.
        const float shift[7] = {-10000.0f, -10000.0f, 12.0f, 22.0f, 32.0f, 42.0f, 12000.0f};
        for (int g = 0; g < 7; ++g) {
            t.gearRatios[g] = ratios[g];
            t.gearEfficiency[g] = 1.0f;
            t.perGear[g] = shift[g];
            // Engine rpm per m/s of road speed, with 9.549296 turning rad/s into rpm: first gear
            // gives 3.5 * 3.5 / 0.33 * 9.549, about 354.5, and a factor of 0.00282. Reverse gets a
            // negative factor. Neutral has a ratio of 0, and the fixed 0.01 avoids the division by
            // zero.
            const float rpmPerMs = ratios[g] * kFinalRatio / kWheelRadius * 9.549296f;
            c.m_params.derived.speedFactors[g] = rpmPerMs != 0.0f ? (g == 0 ? -1.0f : 1.0f) / rpmPerMs : 0.01f;
        }
        t.finalGearRatio = kFinalRatio;
        t.frontFinalGearRatio = kFinalRatio;
        t.fixedFloat = 1.0f;

        c.m_params.engine.engineRotInvInertia = 1.0f / 0.18076809f;
        for (int i = 0; i < 4; ++i) {
            CCarWheel& w = c.GetWheel(i);
            w.m_radius = kWheelRadius;
            w.m_onGround = 1;
            // The load and the two friction values fix the traction limits that the tests count
            // on: 3500 N for a gripping wheel, 2800 N for a sliding one.
            w.m_tireForce[1] = 3500.0f;
            w.m_roadSurfaceFrictionUs = 1.0f;
            w.m_roadSurfaceFrictionUk = 0.8f;
            w.m_widthFactor = 1.0f;
            // The rear wheels, 2 and 3, share the drive equally, in line with the frontDriveRatio
            // of 0 above.
            w.m_driven = i >= 2;
            w.m_driveShare = i >= 2 ? 0.5f : 0.0f;
        }
        // Comes last because the reset state, such as the minimum of 1000 rpm and the limit of
        // 6500, is taken from the records filled above.
        PSimEngine_Init(car.get());
    }
    Car_tObj* operator->() { return car.get(); }
    Car_tObj* get() { return car.get(); }
};

// The reference car made drivable: the handling record of a small rear-driven saloon and what
// the car set-up derives from it (type-2 tyres, 300 mm discs with ABS, 0.15 m of travel), its
// wheels under a 1.8 x 1.3 x 4.4 m body standing level at (0, height, 0).
inline void MakeDrivable(ReferenceCar& ref, float height = 0.7f) {
    Car_tObj& c = *ref.car;
    CCarSpecs& s = c.GetSpecs();
    const float mass = s.getMass();
    // 156 kg for 1400 kg, which leaves 1244 kg of sprung mass for the roll stiffness below.
    s.setUnsprungMass(mass * 0.1f + 16.0f);
    CCarBasicSpecs& b = s.getBasic();
    b.frontTrackWidth = b.rearTrackWidth = 1.5f;
    b.vehicleHeight = 1.3f;
    b.heightOfGravity = 0.5f;
    b.frontGripBias = 0.55f;
    s.getSteering().turningCircleRadius = 5.5f;
    s.getSteering().baseDampingVelocity = 10.0f;
    s.getSteering().rangeDampingVelocity = 20.0f;
    CCarSuspensionSpecs& susp = s.getSuspension();
    susp.frontRollStiffness = 500.0f;
    susp.rearRollStiffness = 400.0f;
    susp.antiDive = 0.2f;
    susp.antiSquat = 0.1f;
    susp.frontDamper = susp.rearDamper = 0.3f;
    susp.frontTravel = susp.rearTravel = 0.15f;
    s.getAero().dragCoefficient = 0.3f;
    for (CCarTireSpecs* t : {&s.getTireSpecsFront(), &s.getTireSpecsRear()}) {
        t->m_sectionWidth = 215;
        t->m_rollingResistanceFactor = 1.0f;
        t->m_fixedFloat = 10.0f;
        // A lower bound: the loop below raises it where the curve asks for more. A lateral force
        // of 6800 would give 6800 / 4000 = 1.7.
        t->m_peakFriction = 1.6f;
        const TireType& row = gTireTypes[2];
        // The spec's curve is the type's row moved up by one place. Entry 0 is not written here.
        for (int i = 1; i < kTireSpecCurveSize; ++i) {
            t->m_latForce[i] = row.latForce[i - 1];
            t->m_alignMoment[i] = row.alignMoment[i - 1];
            t->m_peakFriction = std::fmax(t->m_peakFriction, t->m_latForce[i] / 4000.0f);
        }
    }
    for (CCarBrakeSpecs* brake : {&s.getBrakeSpecsFront(), &s.getBrakeSpecsRear()}) {
        brake->materialType = 1;
        brake->diameter = 0.3f;
        brake->abs = 1;
    }

    CarDerivedParams& d = c.m_params.derived;
    const float L = b.wheelBase;
    // The offsets put the axles evenly about the body's origin, at 1.3 and -1.3. The distances
    // below are 1.17 and 1.43 and give the front axle 55% of the weight, so the two pairs are not
    // interchangeable.
    d.frontAxleOffset = L / 2.0f;
    d.rearAxleOffset = -L / 2.0f;
    d.frontAxleDistance = L * (1.0f - b.frontGripBias);
    d.rearAxleDistance = L * b.frontGripBias;
    d.frontalArea = b.frontTrackWidth * b.vehicleHeight * 0.8f;
    // The 5.5 repeats the turningCircleRadius set above; change both together.
    d.maxSteerAngle = ang_atan2(L, 5.5f);
    // The full size of the body, twice the halfDim set in the constructor, and it has to be kept
    // equal to that.
    const float W = 1.8f, H = 1.3f, len = 4.4f;
    d.inertia[0] = 0.83f * mass * (H * H + len * len) / 4.0f;
    d.inertia[1] = mass * (W * W + len * len) / 5.0f;
    d.inertia[2] = 0.84f * mass * (W * W + H * H) / 3.0f;
    for (int i = 0; i < 3; ++i) d.invInertia[i] = 1.0f / d.inertia[i];
    d.suspensionAngles[0] = ang_atan2(0.15f, L);
    d.suspensionAngles[1] = ang_atan2(0.15f, L);
    d.suspensionAngles[2] = ang_atan2(0.15f, W);
    const float sprung = mass - s.getUnsprungMass();
    // 0.5 / 1.1 is the height of gravity as the load code scales it. The subtracted terms come to
    // about 48 and 34, leaving 851.6 and 866.1.
    d.rollStiffness[0] = 900.0f - 0.5f / 1.1f * 0.5f * sprung * 9.81f / 57.29578f;
    d.rollStiffness[1] = 900.0f - 0.5f / 1.1f * 0.35f * sprung * 9.81f / 57.29578f;
    d.wheelRadii[0] = d.wheelRadii[1] = kWheelRadius;
    const CCarTransmissionSpecs& t = s.getTransmission();
    for (int g = 0; g < kNumGearSlots; ++g)
        d.inertiaTerms[g] = g == kGearNeutral ? 0.0f : t.gearRatios[g] * t.gearRatios[g] * 0.1182f * 0.1182f;

    const float hy = ref.body.halfDim[1];
    // Rows follow the wheel numbers: left front, right front, right rear, left rear. 0.75 is half
    // the track of 1.5, and -hy puts the points level with the underside of the body.
    const float hard[4][3] = {{-0.75f, -hy, d.frontAxleOffset},
                              {0.75f, -hy, d.frontAxleOffset},
                              {0.75f, -hy, d.rearAxleOffset},
                              {-0.75f, -hy, d.rearAxleOffset}};
    const float r = kWheelRadius;
    const float w = 0.215f;
    for (int i = 0; i < 4; ++i) {
        CCarWheel& wheel = c.GetWheel(i);
        for (int k = 0; k < 3; ++k) wheel.m_hardpoint[k] = hard[i][k];
        wheel.m_travelLimit = 0.15f;
        wheel.m_steered = i < 2;
        wheel.m_peakFriction = (i < 2 ? s.getTireSpecsFront() : s.getTireSpecsRear()).m_peakFriction;
        wheel.m_inertia[0] = 15.0f * r * r;
        wheel.m_inertia[1] = wheel.m_inertia[2] = 15.0f * r * r + w * w / 12.0f;
        // Entries 3 to 5 hold the inverses of entries 0 to 2.
        for (int k = 0; k < 3; ++k) wheel.m_inertia[3 + k] = 1.0f / wheel.m_inertia[k];
    }

    Newton& body = ref.body;
    body.mass = mass;
    body.invMass = 1.0f / mass;
    body.position[1] = height;
    body.localGroundNormal[1] = 1.0f;
    // A plain copy serves as the inverse because the orientation is the identity; a turned body
    // would need the transpose.
    std::memcpy(body.invOrient, body.orientMat, sizeof(body.invOrient));
    // Replaces the constructor's 1/60 with the car step that OnPhysics::Step advances by.
    c.m_simStep = 1.0f / 30.0f;
    c.m_simRate = 30.0f;
}

// The car's body moved into the world's pool, stepped as the game steps it: per car step (dt
// 1/30) two physics steps, the odd one with the body update before the car step.
struct OnPhysics {
    // fresh: the pool starts empty (and is emptied again at the end).
    explicit OnPhysics(ReferenceCar& ref, bool fresh = true) : car(ref.get()), fresh(fresh) {
        // Emptying the pool drops the bodies already in it. To put a second car beside a first,
        // pass fresh as false for the second.
        if (fresh) Newton_InitPool();
        Newton* body = Newton_Alloc();
        const float* half = ref.body.halfDim;
        Newton_Init(body, ref.body.mass, half[0], half[1], half[2], 0, 15);
        Newton::Setposition(body, ref.body.position);
        Newton::SetOrientation(body, ref.body.orientMat);
        std::memcpy(body->localGroundNormal, ref.body.localGroundNormal, sizeof(body->localGroundNormal));
        body->owner = car;
        body->ownerKind = kNewtonOwnerCar;
        body->active = 1;
        // From here on the car moves the pool's body. The one in the ReferenceCar keeps its
        // starting values, so read positions through car->m_body.
        car->m_body = body;
    }
    ~OnPhysics() {
        // The car's m_body is not set back, so do not step the car once the pool has been emptied
        // here.
        if (fresh) Newton_InitPool();
    }
    // One call covers 1/30 s, so thirty make a second. Run MakeDrivable first, or m_simStep is
    // still 1/60.
    void Step() {
        Collide_PostStep();
        PSimCar_Update(car);
        Collide_Step(true);
        Collide_Step(false);
    }
    Car_tObj* car;
    bool fresh;
};

// The AI entity that says who drives a car: a player or the computer.
struct Driver : AI::Entity {
    // The type passed in is what getType reports. Updates do nothing and the position stays at the
    // origin.
    explicit Driver(int type) : Entity(nullptr), type(type) {}
    int getType() const override { return type; }
    const float* getPosition() const override { return pos; }
    void update() override {}
    void doTick(bool) override {}
    int type;
    float pos[3] = {};
};

// A fresh clock; with started, the race is running.
inline void ResetClock(bool started) {
    // The clock is a single shared object, so it is reset in either case. Unstarted, it leaves the
    // cars on the grid with the clutch open. To start the race the countdown is set to 0 and
    // checked after one tick, so a started clock has already ticked once.
    SimClock& clock = SimClock::Get();
    clock.Reset();
    if (!started) return;
    clock.SetCountdown(0);
    clock.Tick();
    clock.CheckCountdown();
}

}  // namespace psimtest
