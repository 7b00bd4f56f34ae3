/*
 * Tests the car manager on cars loaded from a demo handling file: slots, freeing, tuning, impacts,
 * hull shapes, frame time and the front end's car. The fixture collects call names in trace and
 * clears gAssertExpression, and the tests read these to tell which calls ran and whether an assert
 * fired. They count on a failed assert being recorded while the code runs on, since several check
 * what happens after one.
 */
#include "source/game_objects/car/carmanager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "source/game_objects/cameras/sscameradirector.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/car/cartestkit_test.h"
#include "source/game_objects/common/newton.h"
#include "source/sim/network/netgame.h"
#include "source/sim/network/server.h"
#include "source/utilities/debug/ssassert.h"
#include "tools/datakit/lib/caradjust.h"
#include "tools/datakit/lib/cartable.h"
#include "tools/datakit/lib/io.h"

namespace carmanager_test {

class CarManagerTest : public cartest::CarTest {
protected:
    // The body pool and the handling file must be ready before a test loads a car. The assert
    // record is cleared and the hook set last, so that nothing from the set-up shows up in a
    // test's checks.
    void SetUp() override {
        CarTest::SetUp();
        Newton_InitPool();
        WriteCar(datakit::DemoHandling());
        gAssertExpression = nullptr;
        CallTrace_SetHook([this](const char* name, int) { trace.push_back(name); });
    }
    // The hook goes first because it holds a pointer to this fixture. FreeCars skips the front
    // end's car, so FrontEndDeInit is needed as well, and the server flags go back so that later
    // loads make vehicles again.
    void TearDown() override {
        CallTrace_SetHook(nullptr);
        cars()->FreeCars();
        cars()->FrontEndDeInit();
        ArgManager::Clear();
        server()->SetRunning(false);
        server()->SetDedicated(false);
        CarTest::TearDown();
    }
    CarManager* cars() { return carManager(); }
    Car_tObj* Load(int index) { return cars()->LoadCar("demo", 0, nullptr, 2, 0, index); }
    // An empty string still writes the file but leaves the key out, which is a different case from
    // a missing file. The flush keeps LevelInit from reading an earlier, cached version. A failed
    // ASSERT_TRUE leaves only this helper, not the test that called it.
    void WriteAdjust(const std::string& zm) {
        datakit::CarAdjust adjust;
        adjust.frictionZMAdjust.reset();
        if (!zm.empty()) adjust.frictionZMAdjust = std::stof(zm);
        std::string error;
        ASSERT_TRUE(datakit::WriteCarAdjust(Host("CARS/CarAdjust.ini"), adjust, &error)) << error;
        IniCache_Flush();
    }
    // Looks for the exact name anywhere since the trace was last cleared, whatever the order or
    // number of calls.
    bool Traced(const char* name) const {
        for (const std::string& t : trace)
            if (t == name) return true;
        return false;
    }
    std::vector<std::string> trace;
};

TEST_F(CarManagerTest, LoadsFillSlotsInOrderAndFreeingEmptiesThem) {
    // Index -1 each time, so the car's own index shows that the lowest free slot was taken.
    for (int i = 0; i < CarManager::kMaxCarObjs; ++i) {
        Car_tObj* car = Load(-1);
        ASSERT_NE(nullptr, car);
        EXPECT_EQ(car, cars()->GetCar(i));
        EXPECT_EQ(i, car->GetCarIndex());
        ASSERT_NE(nullptr, car->GetBody());
    }
    EXPECT_EQ(nullptr, gAssertExpression);
    // No free slot: null instead of writing before the list.
    EXPECT_EQ(nullptr, Load(-1));
    EXPECT_NE(nullptr, gAssertExpression);

    // Cleared so that the first and last names below belong to FreeCars alone.
    trace.clear();
    cars()->FreeCars();
    for (int i = 0; i < CarManager::kMaxCarObjs; ++i) EXPECT_EQ(nullptr, cars()->GetCar(i));
    // Freeing a car must also hand its body back to the pool.
    for (int i = 0; i < kNewtonPoolSize; ++i) EXPECT_FALSE(Newton_IsUsed(i));
    ASSERT_GE(trace.size(), 2u);
    // The gate calls come first and last, so all traced work of the freeing lies between them.
    EXPECT_EQ("NetGame::WaitGate", trace.front());
    EXPECT_EQ("NetGame::ReleaseGate", trace.back());
}

// Slots 0 to 2 are free here, so this also shows that a load with a fixed index is not moved to
// another slot.
TEST_F(CarManagerTest, OccupiedSlotIsRefused) {
    Car_tObj* first = Load(3);
    ASSERT_NE(nullptr, first);
    EXPECT_EQ(nullptr, Load(3));
    EXPECT_NE(nullptr, gAssertExpression);
    EXPECT_EQ(first, cars()->GetCar(3));
}

TEST_F(CarManagerTest, DedicatedServerMakesNoPresentation) {
    // A normal load first proves that the call name does appear, which gives its absence below a
    // meaning.
    Load(0);
    EXPECT_TRUE(Traced("VehicleManager::CreateVehicle"));
    trace.clear();
    // LoadCar skips the vehicle only when the server is both running and dedicated.
    server()->SetRunning(true);
    server()->SetDedicated(true);
    Car_tObj* car = Load(1);
    ASSERT_NE(nullptr, car);
    EXPECT_FALSE(Traced("VehicleManager::CreateVehicle"));
    EXPECT_NE(nullptr, car->GetBody());
}

TEST_F(CarManagerTest, LevelStartReadsTheTuningAndCatchUp) {
    // The first row has neither key nor option and must give the defaults. The second sets both:
    // 1.1 from the file and "2" read as 2.0.
    const struct {
        std::string zm;  // empty: no key
        const char* catchup;
        float torque, catchUp;
    } cases[] = {
        {"", nullptr, 1.0f, 1.25f},
        {"1.1", "2", 1.1f, 2.0f},
    };
    for (const auto& c : cases) {
        WriteAdjust(c.zm);
        // Drops the option set for the row before.
        ArgManager::Clear();
        if (c.catchup) {
            ArgManager::SetFlag(ARG_CATCHUP, 1);
            ArgManager::SetValue(ARG_CATCHUP, c.catchup);
        }
        cars()->LevelInit();
        EXPECT_FLOAT_EQ(c.torque, cars()->GetTorqueFactor()) << c.zm;
        EXPECT_FLOAT_EQ(c.catchUp, gCatchUp) << c.zm;
        EXPECT_FLOAT_EQ(1.25f, gCatchUpBase);
        EXPECT_FLOAT_EQ(1.3f, gHumanTimeComp);
    }
    // The factor reaches the torque points read afterwards.
    Car_tObj* car = Load(0);
    ASSERT_NE(nullptr, car);
    // The first car was loaded under the 1.1 of the last row. Changing the factor now does not
    // alter its points, so the two cars differ by exactly that factor.
    cars()->SetTorqueFactor(1.0f);
    Car_tObj* plain = Load(1);
    ASSERT_NE(nullptr, plain);
    const float base = plain->GetSpecs().getEngine().getEngineBlockTorque(3);
    // With a base of 0 the comparison below would hold for any factor.
    EXPECT_GT(base, 0.0f);
    EXPECT_FLOAT_EQ(base * 1.1f, car->GetSpecs().getEngine().getEngineBlockTorque(3));
}

TEST_F(CarManagerTest, MissingTuningFileIsReported) {
    // A value left over from before, which LevelInit must put back to 1 even without a file to
    // read.
    cars()->SetTorqueFactor(3.0f);
    Log();
    cars()->LevelInit();
    const std::string out = Log();
    EXPECT_NE(out.find("unable to load ini file 'CarAdjust.ini"), std::string::npos);
    EXPECT_EQ(1.0f, cars()->GetTorqueFactor());
}

TEST_F(CarManagerTest, ImpactsPassTheRecordOnAndNegativeImpulsesAssert) {
    Car_tObj* car = Load(0);
    ASSERT_NE(nullptr, car);
    Newton* body = car->GetBody();
    body->active = 1;  // an AI car off the world was parked
    // Negative but not zero, so the pass logs and asserts and still goes on to the later steps.
    // The car is reached only because loading it raised the count of cars.
    body->contact.normalMomentum = -2.0f;
    body->horizSpeed = 5.0f;  // moving: the upright watch leaves it alone
    car->m_resetGraceTicks = 3;
    trace.clear();
    Log();
    cars()->ProcessImpacts();
    const std::string out = Log();
    EXPECT_NE(out.find("Car 0  Impulse -2.000000\n"), std::string::npos);
    EXPECT_NE(nullptr, gAssertExpression);
    // The car is loaded without an AI entity, so the call is required only if it has an AI vehicle
    // all the same.
    EXPECT_TRUE(Traced("AI::Entity::onCollision") || !car->GetAIVehicle());
    EXPECT_TRUE(Traced("Car_tObj::WatchUpright"));
    EXPECT_EQ(2, car->m_resetGraceTicks);

    // An inactive body: reset if asked, skids end, record cleared.
    body->active = 0;
    // One pass must bring this from 4 to 0, not to 3, since an inactive body is reset at once.
    car->m_resetCountdown = 4;
    trace.clear();
    cars()->ProcessImpacts();
    EXPECT_TRUE(Traced("Car_tObj::ResetIfNeeded"));
    EXPECT_TRUE(Traced("Car_tObj::ClearSkids"));
    EXPECT_EQ(0, car->m_resetCountdown);
    EXPECT_EQ(0, car->m_resetGraceTicks);
    EXPECT_EQ(0.0f, body->contact.normalMomentum);
}

TEST_F(CarManagerTest, AHardFrontalImpactDamagesTheCar) {
    Car_tObj* car = Load(0);
    ASSERT_NE(nullptr, car);
    Newton* body = car->GetBody();
    body->active = 1;
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // With no rotation the body's axes are the world's, so adding half the length on axis 2 puts
    // the contact point on the end face, with the normal pointing back at the car.
    std::memcpy(body->orientMat, identity, sizeof(identity));
    const float point[3] = {body->position[0], body->position[1], body->position[2] + body->halfDim[2]};
    std::memcpy(body->contact.point, point, sizeof(point));
    body->contact.normal[2] = -1.0f;
    body->contact.normalMomentum = 60000.0f;
    body->horizSpeed = 5.0f;  // still moving: no reset disables the body first
    // Starting from no damage, a rise can only come from this impact.
    ASSERT_EQ(0.0f, car->GetDamage().GetLevel());
    cars()->ProcessImpacts();
    EXPECT_GT(car->GetDamage().GetLevel(), 0.0f);
}

TEST_F(CarManagerTest, BodyShapesNarrowTheHull) {
    float hull[kNewtonShapePoints][3], before[kNewtonShapePoints][3];
    // Every coordinate is nonzero and different, so a factor put on the wrong point or axis shows.
    // Point 4, axis 1 holds 5.25, which shape 1 halves to 2.625.
    for (int i = 0; i < kNewtonShapePoints; ++i)
        for (int k = 0; k < 3; ++k) before[i][k] = float(i + 1) + 0.25f * float(k);
    // Shapes 0 and 3 expect a factor of 1, meaning no change. Shape 9 does not exist: it must
    // assert and use the factors of shape 5.
    const struct {
        int shape;
        int point, axis;
        float factor;
    } cases[] = {{3, 4, 1, 1.0f},  {0, 4, 1, 1.0f},  {1, 4, 1, 0.5f}, {1, 18, 2, 0.9f}, {2, 9, 2, 0.95f},
                 {6, 5, 2, 0.72f}, {6, 21, 2, 0.9f}, {7, 14, 1, 0.3f}, {9, 4, 1, 0.4f}, {9, 6, 1, 0.3f}};
    for (const auto& c : cases) {
        // A fresh copy for each row, since the factors multiply in place and would pile up.
        std::memcpy(hull, before, sizeof(hull));
        gAssertExpression = nullptr;
        CarManager::ApplyBodyShape(c.shape, hull);
        EXPECT_FLOAT_EQ(before[c.point][c.axis] * c.factor, hull[c.point][c.axis]) << c.shape << " " << c.point;
        EXPECT_EQ(c.shape == 9, gAssertExpression != nullptr) << c.shape;
    }
    // The rows above look at one coordinate each; this compares the whole hull.
    std::memcpy(hull, before, sizeof(hull));
    CarManager::ApplyBodyShape(3, hull);
    EXPECT_EQ(0, std::memcmp(hull, before, sizeof(hull)));
}

TEST_F(CarManagerTest, CarBodyShapeSetsDragAndCentreOfMass) {
    Car_tObj* car = Load(0);
    ASSERT_NE(nullptr, car);
    Newton* body = car->GetBody();
    CCarBasicSpecs& basic = car->GetSpecs().getBasic();
    basic.heightOfGravity = 0.55f;
    car->GetSpecs().getAero().dragCoefficient = 0.42f;
    const struct {
        int shape;
        float drag[3];
    } cases[] = {{0, {0.9f, 1, 0.95f}}, {7, {0.9f, 1, 0.95f}}, {1, {0.8f, 1, 0.95f}},
                 {6, {0.9f, 1, 0.8f}},  {3, {0.8f, 1, 0.8f}},   {9, {0.8f, 1, 0.8f}}};
    for (const auto& c : cases) {
        basic.bodyShape = c.shape;
        // Sets the body up anew, so that no drag from the row before is left on it.
        Newton_Init(body, 1500.0f, 0.9f, 0.7f, 2.2f, 0, 15);
        gAssertExpression = nullptr;
        car->SetupBodyShape();
        for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(c.drag[i], body->faceDrag[i]) << c.shape;
        EXPECT_FLOAT_EQ(0.42f, body->dragCoeff);
        // 0.55 / 1.1 is 0.5, and less the 0.7 given to Newton_Init that makes -0.2, the same for
        // every shape.
        EXPECT_FLOAT_EQ(0.55f / 1.1f - 0.7f, body->centreOfMass[1]);
        EXPECT_EQ(c.shape == 9, gAssertExpression != nullptr) << c.shape;
    }
}

TEST_F(CarManagerTest, FrameTimeIsTheStepScaledByTheCatchUp) {
    Car_tObj car;
    gCatchUpBase = 1.25f;
    // A step of 1/60 is used as it is. Too long, negative and NaN steps all become 1/15 before the
    // scaling by 1.25.
    const struct {
        float step, dt;
    } cases[] = {{1.0f / 60.0f, 1.0f / 60.0f}, {0.2f, 1.0f / 15.0f}, {-1.0f, 1.0f / 15.0f}, {NAN, 1.0f / 15.0f}};
    for (const auto& c : cases) EXPECT_FLOAT_EQ(1.25f * c.dt, car.GetScaledFrameTime(c.step)) << c.step;
    car.m_catchUpFactor = 1.5f;
    // 1.75 is the base of 1.25 plus the 0.5 by which the factor exceeds 1; multiplying the two
    // would give 1.875.
    EXPECT_FLOAT_EQ(1.75f / 60.0f, car.GetScaledFrameTime());
}

// The showroom model calls into the front end's car, so it is a constructed car at rest.
TEST_F(CarManagerTest, FrontEndBlankCarIsALiveCarAtRest) {
    cars()->FrontEndInit();
    Car_tObj* blank = cars()->GetCar(0);
    ASSERT_NE(nullptr, blank);
    const WorldObj* object = blank;
    // Starts at ones, so the zeros must have been written by GetPosition.
    float at[3] = {1.0f, 1.0f, 1.0f};
    object->GetPosition(at);
    EXPECT_EQ(0.0f, at[0] + at[1] + at[2]);
    EXPECT_EQ(nullptr, blank->m_body);
    EXPECT_EQ(0.0f, blank->m_anim.frontWheelSpin);
    EXPECT_EQ(0.0f, blank->m_sprung.pitch);
    EXPECT_EQ(0.0f, blank->GetWheel(0).GetSteerAngle());
    // A level's freeing leaves it; the front end's end frees it.
    cars()->FreeCars();
    EXPECT_EQ(blank, cars()->GetCar(0));
    cars()->FrontEndDeInit();
    EXPECT_EQ(nullptr, cars()->GetCar(0));
    EXPECT_EQ(nullptr, gAssertExpression);
}

}  // namespace carmanager_test
