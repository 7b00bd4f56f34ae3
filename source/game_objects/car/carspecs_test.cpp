/*
 * Writes handling files from an editable description of the demo car, reads them back through the
 * spec reader and compares the resulting record, the log text and the message boxes with worked
 * values. Each test edits the description first, writes it to disk, then reads it into a fresh
 * car, because defaults left by an unread section can only be told apart on a car that was never
 * filled. Options, tuning files and the torque factor are process-wide, so they have to be set
 * before the read they are meant to influence.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "source/game_objects/car/car.h"
#include "source/game_objects/car/cartestkit_test.h"
#include "source/utilities/system_init/argmanager.h"

namespace carspecs_test {

using cartest::CarTest;

// Reads the demo car (or a variant) into a fresh car object.
struct Reader {
    // The car owns the specs being filled and is also passed to the reader, which stores the
    // camera arm and the model name on the car itself. Use a new Reader for each read, or values
    // from the previous file could hide a section that was skipped.
    Car_tObj car;
    bool ok = false;
    void Read(int role = 0, uint8_t automatic = 0) { ok = car.GetSpecs().ReadINI(&car, "demo", role, automatic); }
    CCarSpecs& specs() { return car.GetSpecs(); }
};

// In these rows ARG_TZ beats the role, and ARG_COP beats roles 0 and 2. The difficulty changes
// only role 0: with "hard", role 2 still reads carracer.ini and role 4 stays on careasy.ini.
TEST_F(CarTest, RoleAndOptionsChooseTheHandlingFile) {
    struct Case {
        int role;
        ArgIndex option;  // ARG_COUNT: none
        const char* value;
        const char* file;
    } cases[] = {
        {0, ARG_COUNT, nullptr, "handling\\demo\\careasy.ini"},
        {1, ARG_COUNT, nullptr, "demo\\car_tz.ini"},
        {2, ARG_COUNT, nullptr, "demo\\carracer.ini"},
        {3, ARG_COUNT, nullptr, "demo\\car_cop.ini"},
        {4, ARG_COUNT, nullptr, "handling\\demo\\careasy.ini"},
        {0, ARG_TZ, "", "demo\\car_tz.ini"},
        {3, ARG_TZ, "", "demo\\car_tz.ini"},
        {4, ARG_TZ, "", "demo\\car_tz.ini"},
        {0, ARG_COP, "", "demo\\car_cop.ini"},
        {2, ARG_COP, "", "demo\\car_cop.ini"},
        {0, ARG_DIFFICULTY, "hard", "handling\\demo\\carhard.ini"},
        {2, ARG_DIFFICULTY, "hard", "demo\\carracer.ini"},
        {4, ARG_DIFFICULTY, "hard", "handling\\demo\\careasy.ini"},
    };
    // Expected names are full paths, so the folder comes from the path system and the table holds
    // just the part below it.
    const std::string folder = systemManager()->GetPathSystem()->GetPath(8);
    for (const Case& c : cases) {
        // Options outlive an iteration. Without clearing, ARG_TZ set by one row would still be
        // active in the ARG_COP rows and choose car_tz.ini there.
        ArgManager::Clear();
        if (c.option != ARG_COUNT) {
            ArgManager::SetFlag(c.option, 1);
            ArgManager::SetValue(c.option, c.value);
        }
        char name[260];
        CCarSpecs::GetHandlingFileName("demo", c.role, name, sizeof(name));
        EXPECT_EQ(folder + c.file, name) << c.role << " " << c.option;
    }
}

TEST_F(CarTest, ReaderTakesTheFileOfItsRole) {
    datakit::HandlingDescription d = datakit::DemoHandling();
    WriteCar(d);
    // Changed after WriteCar, so the 2000 reaches only carracer.ini, written below, while the file
    // for role 0 keeps 1400.
    d.Set("basic", "Mass", "2000");
    std::string error;
    ASSERT_TRUE(datakit::WriteHandlingFile(Host("CARS/demo/carracer.ini"), d, &error));
    // carracer.ini was written directly to disk, so cached ini contents are dropped before either
    // reader opens its file.
    IniCache_Flush();
    Reader racer, player;
    racer.Read(2);
    player.Read(0);
    // The reader adds 40 to the file's mass: 2000 becomes 2040 for the racer and 1400 becomes 1440
    // for the player.
    EXPECT_FLOAT_EQ(2040.0f, racer.specs().getMass());
    EXPECT_FLOAT_EQ(1440.0f, player.specs().getMass());
}

TEST_F(CarTest, DatakitCarReadsBackEveryField) {
    WriteCar(datakit::DemoHandling());
    Reader r;
    // Automatic is passed as 1, which is why the shift delay further down is expected to be 6 and
    // not the manual 12.
    r.Read(0, 1);
    ASSERT_TRUE(r.ok);
    CCarSpecs& s = r.specs();
    const CCarAeroSpecs& aero = s.getAero();
    // Drag grows with each tyre's width above 215, divided by 25000. Widths 225 and 245 add 0.0004
    // and 0.0012, so 0.32 becomes 0.3216. The tyre sections therefore affect a value that belongs
    // to the aerodynamics.
    EXPECT_NEAR(0.32f + 10.0f / 25000 + 30.0f / 25000, aero.dragCoefficient, 1e-6f);
    EXPECT_FLOAT_EQ(0.05f, aero.frontDownforceCoefficient);
    EXPECT_FLOAT_EQ(0.08f, aero.rearDownforceCoefficient);
    EXPECT_FLOAT_EQ(0.1f, aero.bodyLiftCoefficient);
    EXPECT_FLOAT_EQ(1.2f, aero.underBodyDragCoefficient);
    const CCarBasicSpecs& b = s.getBasic();
    EXPECT_FLOAT_EQ(1400 + 40, b.mass);
    // The same 40 goes onto the unsprung mass as onto the total, so the difference between the two
    // stays at the file's 1260.
    EXPECT_FLOAT_EQ(140 + 40, b.unsprungMass);
    EXPECT_FLOAT_EQ(2.6f, b.wheelBase);
    EXPECT_FLOAT_EQ(1.5f, b.frontTrackWidth);
    EXPECT_FLOAT_EQ(1.52f, b.rearTrackWidth);
    EXPECT_FLOAT_EQ(1.3f, b.vehicleHeight);
    EXPECT_FLOAT_EQ(0.5f, b.heightOfGravity);
    EXPECT_FLOAT_EQ(0.55f, b.frontGripBias);
    EXPECT_EQ(2, b.bodyShape);
    EXPECT_EQ(90, b.fixedInt);
    EXPECT_FLOAT_EQ(80.0f, b.speedGovernor);
    EXPECT_FLOAT_EQ(0.0f, b.frontDriveRatio);
    // The flags are summed in pairs, front wheels first: 0 in front and 2 behind means rear drive,
    // which agrees with the front drive ratio of 0.
    EXPECT_EQ(0, b.driveWheels[0] + b.driveWheels[1]);
    EXPECT_EQ(2, b.driveWheels[2] + b.driveWheels[3]);
    EXPECT_FLOAT_EQ(0.8f, b.rearSlideFactor);
    EXPECT_FLOAT_EQ(0.9f, b.aiSpeedFactor);
    EXPECT_FLOAT_EQ(1.0f, b.fixedFloat1);
    EXPECT_FLOAT_EQ(1.0f, b.fixedFloat2);
    const CCarSteeringSpecs& st = s.getSteering();
    EXPECT_FLOAT_EQ(5.5f, st.turningCircleRadius);
    EXPECT_FLOAT_EQ(0.5f, st.turnInRamp);
    EXPECT_FLOAT_EQ(0.75f, st.turnOutRamp);
    EXPECT_FLOAT_EQ(9.0f, st.baseDampingVelocity);
    EXPECT_FLOAT_EQ(22.0f, st.rangeDampingVelocity);
    EXPECT_FLOAT_EQ(0.9f, st.dampingLimit);
    EXPECT_FLOAT_EQ(1.1f, st.yawInertiaFactor);
    const CCarSuspensionSpecs& su = s.getSuspension();
    EXPECT_FLOAT_EQ(30000.0f, su.frontRollStiffness);
    EXPECT_FLOAT_EQ(25000.0f, su.rearRollStiffness);
    EXPECT_FLOAT_EQ(0.4f, su.antiDive);  // FrontAntiRoll
    EXPECT_FLOAT_EQ(0.35f, su.antiSquat);
    EXPECT_FLOAT_EQ(0.3f, su.frontDamper);
    EXPECT_FLOAT_EQ(0.3f, su.rearDamper);
    EXPECT_FLOAT_EQ(0.15f, su.frontTravel);
    EXPECT_FLOAT_EQ(0.16f, su.rearTravel);
    const CCarEngineSpecs& e = s.getEngine();
    EXPECT_EQ(800, e.GetMinRPM());
    EXPECT_EQ(6500, e.GetRedLine());
    EXPECT_EQ(6000, e.GetWarningLine());
    EXPECT_FLOAT_EQ(120.0f, e.getEngineBlockTorque(0));
    EXPECT_FLOAT_EQ(320.0f, e.getEngineBlockTorque(13));
    EXPECT_FLOAT_EQ(1.0f, e.getEngineBlockTorque(24));
    EXPECT_FLOAT_EQ(1.0f, e.GetFlyWheelInertiaFactor());
    // GetEngineName takes no size, so the buffer must have room for ENGINENAMESIZE characters and
    // the terminator, 3 + 1.
    char name[4];
    e.GetEngineName(name);
    EXPECT_STREQ("V8A", name);
    const CCarTransmissionSpecs& t = s.getTransmission();
    EXPECT_EQ(1, t.automatic);
    EXPECT_EQ(7, t.numberOfGears);
    EXPECT_EQ(6, t.gearShiftDelay);
    // The record keeps the sign of the file's reverse ratio. DriveRatio(0) would return 3.2 for
    // it.
    EXPECT_FLOAT_EQ(-3.2f, t.gearRatios[0]);
    EXPECT_FLOAT_EQ(0.9f, t.gearRatios[6]);
    // Seven gears fill slots 0 to 6, so the last of the eight slots stays at zero.
    EXPECT_FLOAT_EQ(0.0f, t.gearRatios[7]);
    // The stored efficiency is a product of two factors, 0.95 * 0.97 = 0.9215.
    EXPECT_FLOAT_EQ(0.95f * 0.97f, t.gearEfficiency[3]);
    EXPECT_FLOAT_EQ(1.8f, t.torqueConverterRatio);
    EXPECT_EQ(2500, t.torqueConverterMaxRPM);
    EXPECT_FLOAT_EQ(0.95f, t.gearShiftPointCoefficient);
    EXPECT_FLOAT_EQ(3.5f, t.finalGearRatio);
    EXPECT_FLOAT_EQ(1.0f, t.fixedFloat);
    EXPECT_EQ(1, t.fixedInt);
    EXPECT_FLOAT_EQ(0.3f, s.getBrakeSpecsFront().diameter);
    EXPECT_FLOAT_EQ(0.28f, s.getBrakeSpecsRear().diameter);
    EXPECT_EQ(1, s.getBrakeSpecsRear().materialType);
    EXPECT_EQ(1, s.getBrakeSpecsRear().abs);
    const CCarTireSpecs& tf = s.getTireSpecsFront();
    const CCarTireSpecs& tr = s.getTireSpecsRear();
    EXPECT_EQ(225, tf.m_sectionWidth);
    EXPECT_EQ(245, tr.m_sectionWidth);
    EXPECT_EQ(45, tr.m_aspectRatio);
    EXPECT_EQ(17, tr.m_wheelDiameter);
    EXPECT_EQ(2, tr.m_tireClass);
    EXPECT_FLOAT_EQ(1.2f, tr.m_peakFriction);  // above the radial's 4200 / 4000
    EXPECT_FLOAT_EQ(0.01f, tr.m_inclinationCoefficient);
    EXPECT_FLOAT_EQ(10.0f, tr.m_fixedFloat);
    // A tyre type supplies 25 values for points 1 to 25 of a 26-point curve. Point 0 is no slip
    // and keeps zero, so the type's first value is found at index 1.
    EXPECT_FLOAT_EQ(0.0f, tr.GetLatForcePoint(0));
    EXPECT_FLOAT_EQ(1395.0f, tr.GetLatForcePoint(1));
    EXPECT_FLOAT_EQ(2775.0f, tr.GetLatForcePoint(25));
    EXPECT_FLOAT_EQ(800.0f, tr.GetAlignMomentPoint(25));
    EXPECT_FLOAT_EQ(0.07f, tr.m_maxRenderTravelUp);
    EXPECT_FLOAT_EQ(-0.15f, tr.m_maxRenderTravelDown);
    EXPECT_FLOAT_EQ(0.45f, tr.m_tractionCoefft);
    EXPECT_TRUE(s.HasHorn());
    char horn[32];
    s.GetHornName(horn);
    EXPECT_STREQ("HRN1", horn);
    EXPECT_FLOAT_EQ(7.0f, r.car.m_cameraArmLength);
    EXPECT_FLOAT_EQ(2.1f, r.car.m_cameraArmHeight);
    EXPECT_STREQ("demo", r.car.GetModelName());
    const std::string log = Log();
    // Every missing key prints a line with this text, so its absence shows that the demo
    // description supplies all the keys looked up here.
    EXPECT_EQ(std::string::npos, log.find("missing from")) << log;
}

// Mass is a required key and SpeedGovernor an optional one. Losing the first fails the record and
// stops the later sections, yet the horn and the camera arm are still read.
TEST_F(CarTest, MissingMassEndsTheReadingButNotHornOrCameraArm) {
    datakit::HandlingDescription d = datakit::DemoHandling();
    d.Remove("basic", "Mass");
    d.Remove("basic", "SpeedGovernor");
    WriteCar(d);
    Reader r;
    r.Read();
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(BoxSays("bFailure != true"));
    const std::string log = Log();
    const std::string file = systemManager()->GetPathSystem()->GetPath(8) + std::string("handling\\demo\\careasy.ini");
    char line[300];
    // The widths must match the reader's message exactly: the section is right-aligned in 14
    // columns and the key left-aligned in 27. The empty argument leaves two spaces before the
    // path.
    std::snprintf(line, sizeof(line), "ERROR: [%14s] %-27s missing from %s %s", "basic", "Mass", "", file.c_str());
    EXPECT_NE(std::string::npos, log.find(line)) << log;
    EXPECT_NE(std::string::npos, log.find("SpeedGovernor")) << "optional keys are still looked up";
    EXPECT_EQ(std::string::npos, log.find("WheelBase"));
    EXPECT_EQ(std::string::npos, log.find("engineblock"));
    EXPECT_EQ(0, r.specs().getEngine().GetRedLine());
    // The extra 40 is not added when the mass is missing, so the field keeps its initial zero.
    EXPECT_FLOAT_EQ(0.0f, r.specs().getMass());
    EXPECT_TRUE(r.specs().HasHorn());
    EXPECT_FLOAT_EQ(7.0f, r.car.m_cameraArmLength);
}

TEST_F(CarTest, SizesThePhysicsDividesByMustBeAboveZero) {
    const struct {
        const char* key;
        const char* value;
    } cases[] = {{"Mass", "0"}, {"WheelBase", "0"}, {"FrontTrackWidth", "-1"}, {"RearTrackWidth", "0"}};
    for (const auto& c : cases) {
        datakit::HandlingDescription d = datakit::DemoHandling();
        d.Set("basic", c.key, c.value);
        WriteCar(d);
        Reader r;
        r.Read();
        EXPECT_FALSE(r.ok) << c.key << "=" << c.value;
        // The key is padded to 27 columns as in the log, so "Mass" is followed by 23 spaces before
        // the message. A key longer than 27 characters would make the subtraction wrap around.
        EXPECT_NE(std::string::npos, Log().find(c.key + std::string(std::string(27 - std::strlen(c.key), ' ')) +
                                                " must be above 0"))
            << c.key;
    }
    datakit::HandlingDescription d = datakit::DemoHandling();
    // Zero stiffness at both ends leaves a sum of zero, which cannot be divided into front and
    // rear shares, so the car is refused.
    d.Set("basic", "FrontRollStiffness", "0");
    d.Set("basic", "RearRollStiffness", "0");
    WriteCar(d);
    Reader r;
    r.Read();
    EXPECT_FALSE(r.ok) << "no roll stiffness to share";
}

TEST_F(CarTest, WithoutCamerasIniTheArmIsZero) {
    WriteCar(datakit::DemoHandling());
    // Removed after WriteCar, so that the read finds no camera file.
    std::remove(Host("CARS/handling/demo/cameras.ini").c_str());
    Reader r;
    // A nonzero start value proves that the reader writes the zero itself instead of leaving the
    // field untouched.
    r.car.m_cameraArmLength = 3.0f;
    r.Read();
    EXPECT_TRUE(r.ok);
    EXPECT_FLOAT_EQ(0.0f, r.car.m_cameraArmLength);
    EXPECT_FLOAT_EQ(0.0f, r.car.m_cameraArmHeight);
}

// The demo car with only the given torque points.
datakit::HandlingDescription WithTorque(const std::vector<float>& points) {
    datakit::HandlingDescription d = datakit::DemoHandling();
    // All 25 points are removed first. Otherwise the demo car's own values would follow the given
    // ones and the curve would never need extending.
    for (int i = 0; i < kNumTorqueCurvePoints; ++i) d.Remove("engineblock", "torqueCurve_" + std::to_string(i));
    for (size_t i = 0; i < points.size(); ++i)
        d.Set("engineblock", "torqueCurve_" + std::to_string(i), std::to_string(points[i]));
    return d;
}

// Missing points are the previous point times a factor that is squared at every step. A curve
// still rising at its end starts with 0.8: 1000 gives 800, then 800 * 0.64 = 512, then 512 *
// 0.4096.
TEST_F(CarTest, TorqueCurveRunsOutSteeperAtEveryPoint) {
    WriteCar(WithTorque({100, 200, 300, 400, 500, 600, 700, 800, 900, 1000}));
    Reader rising;
    rising.Read();
    const CCarEngineSpecs& e = rising.specs().getEngine();
    EXPECT_FLOAT_EQ(1000.0f, e.getEngineBlockTorque(9));
    EXPECT_FLOAT_EQ(800.0f, e.getEngineBlockTorque(10));
    EXPECT_FLOAT_EQ(512.0f, e.getEngineBlockTorque(11));
    EXPECT_FLOAT_EQ(512.0f * 0.64f * 0.64f, e.getEngineBlockTorque(12));
    EXPECT_NE(std::string::npos, Log().find("torqueCurve_10")) << "each missing point is reported";

    // A falling curve starts with its own last ratio, 900 / 1000 = 0.9, giving 900 * 0.9 = 810 and
    // then 810 * 0.81.
    WriteCar(WithTorque({500, 800, 1000, 900}));
    Reader falling;
    falling.Read();
    const CCarEngineSpecs& f = falling.specs().getEngine();
    EXPECT_FLOAT_EQ(810.0f, f.getEngineBlockTorque(4));
    EXPECT_FLOAT_EQ(810.0f * 0.81f, f.getEngineBlockTorque(5));
}

TEST_F(CarTest, TorquePointsTakeTheBoostAndTheTorqueFactor) {
    WriteTuning(2.0f, 6, 12, 1.0f);
    // Boost and factor multiply each point as it is read, 100 * 2.0 * 1.5 = 300, so both must be
    // set before the read.
    carManager()->SetTorqueFactor(1.5f);
    WriteCar(WithTorque({100, 200}));
    Reader r;
    r.Read();
    EXPECT_FLOAT_EQ(2.0f, gTorqueBoost);
    EXPECT_FLOAT_EQ(300.0f, r.specs().getEngine().getEngineBlockTorque(0));
    EXPECT_FLOAT_EQ(600.0f, r.specs().getEngine().getEngineBlockTorque(1));
}

TEST_F(CarTest, TuningFilesReadOnlyWhatFits) {
    // The line is over 300 characters long, but the extra digits are zeros, so the value stays
    // 1.25 however many of them are read.
    Write("tzboost.txt", "1.25" + std::string(300, '0') + "\n");
    Write("brakereduction.txt", "0.5\n");
    ReadBoostFile();
    ReadBrakeReductionFile();
    EXPECT_FLOAT_EQ(1.25f, gTorqueBoost);
    EXPECT_FLOAT_EQ(0.5f, gBrakeReduction);
    Write("brakereduction.txt", "0.75\n");
    Car_tObj car;  // each car's parameter record reads the brake reduction again
    EXPECT_FLOAT_EQ(0.75f, gBrakeReduction);
}

// Each case edits a fresh demo description, and its check runs on the car read from it. Read()
// uses role 0 and a manual gearbox, hence the delay of 12 although the file says 30. A missing
// warning line becomes seven eighths of the red line in whole numbers: 6500 * 7 / 8 = 5687.
TEST_F(CarTest, SectionEdgeCases) {
    struct Case {
        const char* name;
        void (*edit)(datakit::HandlingDescription&);
        void (*check)(Reader&);
    } cases[] = {
        {"no anti-roll keys",
         [](datakit::HandlingDescription& d) {
             d.Remove("basic", "FrontAntiRoll");
             d.Remove("basic", "RearAntiRoll");
         },
         [](Reader& r) {
             EXPECT_FLOAT_EQ(0.0f, r.specs().getSuspension().antiDive);
             EXPECT_FLOAT_EQ(0.0f, r.specs().getSuspension().antiSquat);
         }},
        {"no driven wheel",
         [](datakit::HandlingDescription& d) {
             d.Set("basic", "driveWheels_2", "0");
             d.Set("basic", "driveWheels_3", "0");
         },
         [](Reader& r) {
             const uint8_t* w = r.specs().getBasic().driveWheels;
             EXPECT_EQ(0, w[0] + w[1]);
             // With no wheel marked as driven, the reader falls back to driving both rear wheels.
             EXPECT_EQ(1, w[2]);
             EXPECT_EQ(1, w[3]);
         }},
        {"section widths 215 and 265",
         [](datakit::HandlingDescription& d) {
             // 215 is the width that adds nothing, so only the rear tyre counts: 50 / 25000 =
             // 0.002 on top of 0.32.
             d.Set("tire_front", "SectionWidth", "215");
             d.Set("tire_rear", "SectionWidth", "265");
         },
         [](Reader& r) { EXPECT_NEAR(0.322f, r.specs().getAero().dragCoefficient, 1e-6f); }},
        {"section width 400",
         [](datakit::HandlingDescription& d) {
             // The increase is limited: 185 / 25000 would add 0.0074, but the expected drag rises
             // by just 0.005.
             d.Set("tire_front", "SectionWidth", "215");
             d.Set("tire_rear", "SectionWidth", "400");
         },
         [](Reader& r) { EXPECT_NEAR(0.325f, r.specs().getAero().dragCoefficient, 1e-6f); }},
        {"front brake section attached at the rear",
         [](datakit::HandlingDescription& d) {
             // The attach code, not the section name, picks the record. Both sections now fill the
             // rear one, and brake_rear is read last, so its 250 mm wins as 0.25 m and the front
             // record stays at zero.
             d.Set("brake_front", "attach", "11");
             d.Set("brake_rear", "BrakeDiameter", "250");
         },
         [](Reader& r) {
             EXPECT_FLOAT_EQ(0.0f, r.specs().getBrakeSpecsFront().diameter);
             EXPECT_FLOAT_EQ(0.25f, r.specs().getBrakeSpecsRear().diameter);
         }},
        {"NULL names",
         [](datakit::HandlingDescription& d) {
             d.Set("horn", "dbAudio", "NULL");
             d.Set("engineblock", "dbAudio_1", "NULL");
         },
         [](Reader& r) {
             EXPECT_FALSE(r.specs().HasHorn());
             char name[4];
             r.specs().getEngine().GetEngineName(name);
             // Only the horn name treats "NULL" as empty. The engine name takes it literally and
             // keeps its first three characters.
             EXPECT_STREQ("NUL", name);
         }},
        {"gear shift delay is not the file's",
         [](datakit::HandlingDescription& d) { d.Set("transmission", "GearShiftDelay", "30"); },
         [](Reader& r) { EXPECT_EQ(12, r.specs().getTransmission().gearShiftDelay); }},
        {"flywheel below a quarter",
         [](datakit::HandlingDescription& d) { d.Set("engineblock", "FlyWheelInertiaFactor", "0.2"); },
         [](Reader& r) {
             // A low flywheel factor is reported, but the value is kept and the car still loads.
             // The message is checked after the loop.
             EXPECT_TRUE(r.ok);
             EXPECT_FLOAT_EQ(0.2f, r.specs().getEngine().GetFlyWheelInertiaFactor());
         }},
        {"tyre type outside the table",
         [](datakit::HandlingDescription& d) { d.Set("tire_front", "TypeCode", "13"); },
         [](Reader& r) {
             // Valid type codes are 0 to 12, so 13 is the first one outside. It fails the record
             // before any curve is copied, and the rear tyre section is not read.
             EXPECT_FALSE(r.ok);
             EXPECT_FLOAT_EQ(0.0f, r.specs().getTireSpecsFront().GetLatForcePoint(1));
             EXPECT_EQ(0, r.specs().getTireSpecsRear().m_sectionWidth) << "no later section";
         }},
        {"warning line above the red line",
         [](datakit::HandlingDescription& d) { d.Set("engineblock", "WarningLine", "9000"); },
         [](Reader& r) { EXPECT_EQ(6500, r.specs().getEngine().GetWarningLine()); }},
        {"no warning line",
         [](datakit::HandlingDescription& d) { d.Remove("engineblock", "WarningLine"); },
         [](Reader& r) { EXPECT_EQ(6500 * 7 / 8, r.specs().getEngine().GetWarningLine()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        datakit::HandlingDescription d = datakit::DemoHandling();
        c.edit(d);
        WriteCar(d);
        Reader r;
        r.Read();
        c.check(r);
    }
    EXPECT_TRUE(BoxSays("Flywheel must be > 1.0"));
    // An attach code of 11 on the front brake is a valid code, so that case must not raise this
    // message.
    EXPECT_FALSE(BoxSays("Bad tire attachment type"));
}

TEST_F(CarTest, TrannySpeedFileSetsTheShiftDelays) {
    WriteTuning(1.0f, 4, 9, 1.0f);
    WriteCar(datakit::DemoHandling());
    Reader automatic, manual;
    automatic.Read(0, 1);
    manual.Read(0, 0);
    EXPECT_EQ(4, automatic.specs().getTransmission().gearShiftDelay);
    EXPECT_EQ(9, manual.specs().getTransmission().gearShiftDelay);
}

// Code 12 is neither kFront nor kRear: it is reported and then handled as rear. The front record
// therefore stays at zero, and brake_rear, read afterwards, leaves its own 0.28 in the rear one.
TEST_F(CarTest, AttachOtherThanFrontOrRearCountsAsRear) {
    datakit::HandlingDescription d = datakit::DemoHandling();
    d.Set("brake_front", "attach", "12");
    WriteCar(d);
    Reader r;
    r.Read();
    EXPECT_TRUE(BoxSays("Bad tire attachment type"));
    EXPECT_FLOAT_EQ(0.0f, r.specs().getBrakeSpecsFront().diameter);
    EXPECT_FLOAT_EQ(0.28f, r.specs().getBrakeSpecsRear().diameter);
}

}  // namespace carspecs_test
