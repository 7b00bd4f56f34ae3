/*
 * Checks the surface table, the noise table and the wheel offsets worked out from them. A setting
 * reaches the table in three steps: the fixture writes an ini file under the host path, flushes
 * the ini cache and runs Surface_Init again. The table outlives each test, so teardown has to put
 * the default values through the same steps. The road-noise test drives a loaded car by setting
 * wheel state and odometer by hand.
 */
#include "source/game_objects/track/surface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include "source/game_objects/car/car.h"
#include "source/game_objects/car/cartestkit_test.h"
#include "source/game_objects/common/newton.h"
#include "source/utilities/file/iniload.h"
#include "tools/datakit/lib/caradjust.h"
#include "tools/datakit/lib/inifile.h"

namespace surface_test {

class SurfaceTest : public cartest::CarTest {
protected:
    void TearDown() override {
        // The table is the process's: back to the defaults for the tests after.
        Rumble("kGRAVEL_SURFACE", "12000");
        Adjust(1.0f);
        InitWithRumble();
        carManager()->FreeCars();
        CarTest::TearDown();
    }
    // The file alone changes here; the grips follow at the next InitWithRumble. A failed ASSERT
    // leaves just this helper, and the calling test runs on.
    void Adjust(float friction) {
        datakit::CarAdjust adjust;
        adjust.frictionFactor = friction;
        std::string error;
        ASSERT_TRUE(datakit::WriteCarAdjust(Host("CARS/CarAdjust.ini"), adjust, &error)) << error;
        IniCache_Flush();
    }
    void Rumble(const char* key, const char* value) {
        std::string error;
        ASSERT_TRUE(datakit::IniWriteFile(Host("TRACKS/RumbleValues.ini"),
                                          {{"Tires_Burnout_Surface_Feedback", {{key, value}}}}, &error))
            << error;
        IniCache_Flush();
    }
    // The reader lives only for this call, so it is open while Surface_Init reads the feedback
    // from it.
    void InitWithRumble() {
        IniLoadFile rumble("TRACKS\\RumbleValues.ini");
        Surface_Init(&rumble);
    }
};

TEST_F(SurfaceTest, FrictionFactorScalesTheDefaultGripsOnceAndFeedbackComesByName) {
    Adjust(0.5f);
    Rumble("kGRAVEL_SURFACE", "777");
    // The second round shows that the factor is applied to the defaults and not to the live grips:
    // otherwise paved grip1 would go 1.0, 0.5, 0.25.
    for (int round = 0; round < 2; ++round) {
        InitWithRumble();
        EXPECT_FLOAT_EQ(Surface_GetInfo(kPAVED_SURFACE)->grip1, 0.5f) << round;
        EXPECT_FLOAT_EQ(Surface_GetInfo(kPAVED_SURFACE)->grip2, 0.475f) << round;
        EXPECT_FLOAT_EQ(Surface_GetInfo(kICE_SURFACE)->grip1, 0.05f) << round;
        EXPECT_FLOAT_EQ(Surface_GetInfo(kICE_SURFACE)->grip2, 0.04f) << round;
    }
    EXPECT_EQ(Surface_GetInfo(kGRAVEL_SURFACE)->burnoutFeedback, 777);
    EXPECT_EQ(Surface_GetInfo(kGRAVEL_SURFACE)->normalFeedback, 8750);
    EXPECT_EQ(Surface_GetInfo(kGRASS_SURFACE)->burnoutFeedback, 12000);
    // Compares addresses: an outside type gets type 0's own record, not a copy.
    for (int outside : {23, -1}) EXPECT_EQ(Surface_GetInfo(outside), Surface_GetInfo(kNODRIVE_SURFACE)) << outside;
    EXPECT_STREQ(Surface_GetName(kSurface_Tar), "kSurface_Tar");

    std::remove(Host("CARS/CarAdjust.ini").c_str());
    IniCache_Flush();
    Log();
    InitWithRumble();
    EXPECT_NE(Log().find("unable to load ini file 'CarAdjust.ini"), std::string::npos);
    // Without the file the factor counts as 1; the 0.5 of the earlier rounds does not linger.
    EXPECT_FLOAT_EQ(Surface_GetInfo(kPAVED_SURFACE)->grip1, 1.0f);
}

TEST_F(SurfaceTest, TheNoiseTableIsAPermutation) {
    const uint8_t* table = Surface_GetNoiseTable();
    std::set<int> seen(table, table + 256);
    // A byte has 256 values, so 256 different ones in 256 places means each occurs exactly once.
    EXPECT_EQ(seen.size(), 256u);
    EXPECT_EQ(table[0], 90);
    EXPECT_EQ(table[255], 124);
}

TEST_F(SurfaceTest, RoadNoiseFollowsTheSurfaceAndStaysWithinAQuarterOfTheTravel) {
    Newton_InitPool();
    WriteCar(datakit::DemoHandling());
    Car_tObj* car = carManager()->LoadCar("demo", 0, nullptr, 2, 0, -1);
    ASSERT_NE(car, nullptr);
    car->m_speed = 30.0f;
    for (int i = 0; i < 4; ++i) {
        car->GetWheel(i).m_onGround = 1;
        // A quarter of this travel is the 0.05 that bounds the gravel offsets below.
        car->GetWheel(i).m_travelLimit = 0.2f;
    }

    // No noise off the ground, on ice or on metal plate.
    for (int surface : {kICE_SURFACE, kSurface_MetalPlate}) {
        for (int i = 0; i < 4; ++i) car->GetWheel(i).m_driveSurfaceType = surface;
        car->GetStats()->SetOdometer(123.4f);
        BWorldSim_UpdateWheelsNoise(car);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(car->GetWheel(i).m_suspDisplacement, 0.0f) << surface << " " << i;
    }

    // A blown tyre bumps whatever the ground: radius x 0.3 x (1 - 0.5 |cos phase|).
    car->GetDamage().Set(1);
    car->GetWheel(1).m_rotation = 0.25f;  // with the wheel's eighth: 3/8 of a turn
    // The wheel still stands on metal plate, which gives no noise, so the whole offset comes from
    // the tyre. At 3/8 of a turn |cos| is 0.7071, giving r x 0.3 x 0.6464, about 0.194 r.
    BWorldSim_UpdateWheelNoise(car, 1);
    const float r = car->GetWheel(1).m_radius;
    EXPECT_NEAR(car->GetWheel(1).m_suspDisplacement, r * 0.3f * (1 - 0.5f * std::fabs(std::cos(0.375f * 6.2831853f))),
                1e-6);
    // Left blown, wheel 1 would go on bumping by at least 0.15 r and the loop would not measure
    // gravel.
    car->GetDamage().ClearFlags();

    // Gravel: never beyond a quarter of the travel, and the sides read different table places.
    bool sidesDiffer = false;
    for (int i = 0; i < 4; ++i) car->GetWheel(i).m_driveSurfaceType = kGRAVEL_SURFACE;
    for (int step = 0; step < 400; ++step) {
        car->GetStats()->SetOdometer(0.37f * float(step));
        BWorldSim_UpdateWheelsNoise(car);
        for (int i = 0; i < 4; ++i) EXPECT_LE(std::fabs(car->GetWheel(i).m_suspDisplacement), 0.05f + 1e-7f) << step;
        // One differing step is enough, as the two sides may agree by chance at some distances.
        sidesDiffer = sidesDiffer || car->GetWheel(0).m_suspDisplacement != car->GetWheel(1).m_suspDisplacement;
    }
    EXPECT_TRUE(sidesDiffer);
    // Lifted off, the wheel must have its offset set to zero, whatever the last gravel step left
    // there.
    car->GetWheel(2).m_onGround = 0;
    BWorldSim_UpdateWheelNoise(car, 2);
    EXPECT_EQ(car->GetWheel(2).m_suspDisplacement, 0.0f);
}

}  // namespace surface_test
