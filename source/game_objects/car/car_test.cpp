/*
 * Exercises the physics car with no race running: which identity and role it takes, how its body
 * is sized and placed, and what still works after a failed handling file or with a full body pool.
 * The fixture writes a demo handling file, and Make builds a car from it through the shared game
 * rules slot of its index. Set-up reads shared state such as the slots, the network state and the
 * body pool, so a test must prepare these before it makes its cars.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "source/game_objects/ai/aichase.h"
#include "source/game_objects/ai/aientity.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/car/cartestkit_test.h"
#include "source/game_objects/car/vehicle.h"
#include "source/game_objects/common/newton.h"
#include "source/game_objects/track/worldtestkit_test.h"
#include "source/sim/network/client.h"
#include "source/sim/network/netgame.h"
#include "source/sim/race/gamerules.h"
#include "source/utilities/system_init/argmanager.h"

namespace car_test {

using cartest::CarTest;

// Built while a test's own entity list is open.
struct TestEntity : AI::Entity {
    TestEntity() : AI::Entity(nullptr) {}
    int type = 0;
    bool cop = false;
    AI::Chase* chase = nullptr;
    struct Link : AI::Chaser {
        AI::Chase* chase = nullptr;
        AI::Chase* getChase() override { return chase; }
    } link;
    int getType() const override { return type; }
    const float* getPosition() const override { return position; }
    void update() override {}
    // Every test entity has a chaser, whatever its type; whether it is in a chase depends on
    // link.chase alone, which starts null.
    AI::Chaser* asChaser() override { return &link; }
    AI::CopBase* asCopBase() override { return cop ? reinterpret_cast<AI::CopBase*>(this) : nullptr; }
    float position[3] = {};
};

class CarObjectTest : public CarTest {
protected:
    // The pool is set up anew so that body slots count from 0 in each test; the slot numbers
    // expected after a release depend on it. The handling written here is what Make's Init reads,
    // unless the test writes another first.
    void SetUp() override {
        CarTest::SetUp();
        Newton_InitPool();
        WriteCar(datakit::DemoHandling());
    }
    // Network and client state outlive a test. Left on, they would let the next test's human slot
    // cars come out remote.
    void TearDown() override {
        netgame()->SetState(false, false);
        client()->SetActive(false);
        CarTest::TearDown();
    }
    // The slot's human flag and the car's index must be set before Init, which takes the role from
    // them. Human numbers follow the order of the Make calls. The car is counted by the manager
    // but not entered in its list; a test that looks cars up must call SetCar itself.
    std::unique_ptr<Car_tObj> Make(int index, bool human) {
        gameRules()->GetCarSlot(index)->mHuman = human ? 1 : 0;
        auto car = std::make_unique<Car_tObj>();
        car->SetCarIndex(index);
        car->Init("demo", 0, 0);
        return car;
    }
};

// Identity comes from the bound entity. The player's cop is both human and cop, and a network car
// counts as AI because IsAI is just the opposite of IsHuman.
TEST_F(CarObjectTest, IdentityFollowsTheEntity) {
    struct Case {
        int type;
        bool cop;
        bool human, ai, isCop, traffic, net;
    } cases[] = {
        {AI::kRacer, false, false, true, false, false, false},
        {AI::kPlayer, false, true, false, false, false, false},
        {AI::kPlayerCop, true, true, false, true, false, false},
        {AI::kCop, true, false, true, true, false, false},
        {AI::kTraffic, false, false, true, false, true, false},
        {AI::kPerp, false, false, true, false, false, false},
        {AI::kNetCar, false, false, true, false, false, true},
    };
    // Opened before the first entity is built, and as the earlier local it also outlives them.
    AI::ScopedEntityList entities;
    for (const Case& c : cases) {
        Car_tObj car;
        TestEntity e;
        e.type = c.type;
        e.cop = c.cop;
        car.SetAIEntity(&e);
        EXPECT_EQ(c.human, car.IsHuman()) << c.type;
        EXPECT_EQ(c.ai, car.IsAI()) << c.type;
        EXPECT_EQ(c.isCop, car.IsCop()) << c.type;
        EXPECT_EQ(c.traffic, car.IsTraffic()) << c.type;
        EXPECT_EQ(c.net, car.IsNetRacer()) << c.type;
    }
    // With no entity bound the car is not human, so it reads as AI, and the other questions answer
    // false or null.
    Car_tObj alone;
    EXPECT_TRUE(alone.IsAI());
    EXPECT_FALSE(alone.IsHuman() || alone.IsCop() || alone.IsTraffic() || alone.IsNetRacer());
    EXPECT_EQ(nullptr, alone.GetBustMeter());
}

TEST_F(CarObjectTest, BustMeterOfTheEntitysChase) {
    AI::ScopedEntityList entities;
    Car_tObj car;
    TestEntity e;
    car.SetAIEntity(&e);
    // The entity has a chaser here but no chase yet, which must give null just as a missing entity
    // does.
    EXPECT_EQ(nullptr, car.GetBustMeter());
    AI::Chase chase;
    e.link.chase = &chase;
    EXPECT_EQ(chase.GetBustMeter(), car.GetBustMeter());
}

// An AI car takes no human number and gets -1, so car 1 becomes human 0 and car 2 human 1.
TEST_F(CarObjectTest, HumanSlotCarsAreNumberedInTurn) {
    auto ai = Make(0, false);
    auto first = Make(1, true);
    auto second = Make(2, true);
    EXPECT_EQ(-1, ai->GetHumanIndex());
    EXPECT_EQ(Car_tObj::kRoleSetUp | Car_tObj::kRoleAISlot, ai->GetRoleFlags());
    EXPECT_EQ(0, first->GetHumanIndex());
    EXPECT_EQ(1, second->GetHumanIndex());
    EXPECT_EQ(1, second->m_humanIndexCopies[0]);
    EXPECT_EQ(1, second->m_humanIndexCopies[1]);
    EXPECT_EQ(Car_tObj::kRoleSetUp | Car_tObj::kRoleHumanSlot, second->GetRoleFlags());
    EXPECT_EQ(3, carManager()->GetNumCars());
    EXPECT_EQ(3, carManager()->GetNumDriverRoles());
    EXPECT_EQ(2, carManager()->GetNumHumanCars());
    EXPECT_EQ(1, carManager()->GetNumAICars());
}

// The players' cars are the race's cars set up in human slots, in turn; the seam's car goes first.
TEST_F(CarObjectTest, HumanCarsOfTheRaceAreThePlayersCars) {
    auto ai = Make(0, false);
    auto first = Make(1, true);
    auto second = Make(2, true);
    // The lookup goes through the manager's list, so the cars have to be entered before
    // getHumanCarObj can find them.
    for (int i = 0; i < 3; ++i) carManager()->SetCar(i, i == 0 ? ai.get() : i == 1 ? first.get() : second.get());
    EXPECT_EQ(first.get(), getHumanCarObj(0));
    EXPECT_EQ(second.get(), getHumanCarObj(1));
    EXPECT_EQ(nullptr, getHumanCarObj(2));
    // The seam's car wins over the race's car for that player, even one whose own human index is
    // -1.
    Car_SetHumanCarObj(0, ai.get());
    EXPECT_EQ(ai.get(), getHumanCarObj(0));
    Car_SetHumanCarObj(0, nullptr);
    // The list holds plain pointers, so it is emptied before the unique_ptrs destroy the cars.
    for (int i = 0; i < 3; ++i) carManager()->SetCar(i, nullptr);
    EXPECT_EQ(nullptr, getHumanCarObj(0));
}

TEST_F(CarObjectTest, NetworkGameMarksOtherMachinesCarsRemote) {
    // Network state and the client's car index come before Make, since Init decides there whether
    // a car is remote. Both slots are flagged human, but just car 1 belongs to this machine: it
    // becomes human 0, while car 0 gets -1 and counts as neither human nor AI.
    netgame()->SetState(true, false);
    client()->SetActive(true);
    client()->SetCarIndex(1);
    auto other = Make(0, true);
    auto own = Make(1, true);
    EXPECT_EQ(Car_tObj::kRoleSetUp | Car_tObj::kRoleRemote, other->GetRoleFlags());
    EXPECT_EQ(-1, other->GetHumanIndex());
    EXPECT_EQ(Car_tObj::kRoleSetUp | Car_tObj::kRoleHumanSlot, own->GetRoleFlags());
    EXPECT_EQ(0, own->GetHumanIndex());
    EXPECT_EQ(1, carManager()->GetNumHumanCars());
    EXPECT_EQ(0, carManager()->GetNumAICars());
    EXPECT_EQ(2, carManager()->GetNumCars());
}

TEST_F(CarObjectTest, BodyTakesTheModelsSizeOrAUnitBox) {
    auto plain = Make(0, false);
    plain->SetupPhysics();
    Newton* body = plain->GetBody();
    ASSERT_NE(nullptr, body);
    EXPECT_FLOAT_EQ(1.0f, body->halfDim[0]);
    EXPECT_FLOAT_EQ(1.0f, body->halfDim[1]);
    EXPECT_FLOAT_EQ(1.0f, body->halfDim[2]);
    EXPECT_FLOAT_EQ(1440.0f, body->mass);
    EXPECT_EQ(plain.get(), body->owner);
    EXPECT_EQ(0, body->ownerKind);

    // The vehicle must be bound before SetupPhysics, which sizes the body from it. Along y the
    // body takes the full height: bounds 0 to 0.7 give a vehicle half extent of 0.35 but a halfDim
    // of 0.7. Along z it takes the half length, 2.2.
    Vehicle vehicle;
    vehicle.m_boundsMin = Vec3(-0.9f, 0.0f, -2.2f);
    vehicle.m_boundsMax = Vec3(0.9f, 0.7f, 2.2f);
    auto modelled = Make(1, false);
    modelled->SetVehicle(&vehicle);
    modelled->SetupPhysics();
    Vec3 half;
    vehicle.GetHalfExtents(&half);
    EXPECT_FLOAT_EQ(0.35f, half.y);
    EXPECT_FLOAT_EQ(0.7f, modelled->GetBody()->halfDim[1]);
    EXPECT_FLOAT_EQ(2.2f, modelled->GetBody()->halfDim[2]);
    EXPECT_FLOAT_EQ(0.7f, modelled->GetBody()->position[1]) << "off the world: raised by the body's height";
}

// The car has no vehicle, so its body is the unit box. With the ground at 2 the car ends at y = 2
// + 1 = 3; the pose's height of 10 does not remain, while x and z do.
TEST_F(CarObjectTest, StartPlacementStandsTheCarOnTheGround) {
    worldtest::TestWorld world;
    world.SetGround({worldtest::Quad(-50, -50, 50, 50, 2)});
    const float position[3] = {3, 10, 4};
    const float orientation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // The slot's start position picks the pose, not the car's index, so car 0 starts at pose 5.
    gameRules()->GetCarSlot(0)->mStartPosition = 5;
    carManager()->SetStartPose(5, position, orientation);
    auto car = Make(0, false);
    // Values left over from driving, set so that the checks below show the placement clears them.
    car->m_stats.SetResets(3);
    car->m_highestSpeed = 20.0f;
    car->m_motionValues[0] = 100000.0f;
    car->ResetToStart();
    // The slot is shared with the other tests, so its start position goes back to 0.
    gameRules()->GetCarSlot(0)->mStartPosition = 0;
    float p[3];
    car->GetPosition(p);
    EXPECT_FLOAT_EQ(3.0f, p[0]);
    EXPECT_FLOAT_EQ(3.0f, p[1]);
    EXPECT_FLOAT_EQ(4.0f, p[2]);
    EXPECT_EQ(0, car->m_stats.GetResets());
    EXPECT_EQ(0.0f, car->m_highestSpeed);
    EXPECT_EQ(0.0f, car->m_motionValues[0]);
}

// Without a mass the handling is rejected and logged, yet Init must still bind the wheels. Wheels
// 0 and 1 use the front specs, 2 and 3 the rear ones. The specs are compared by address: the
// wheels point into their own car's record, so they depend on the car staying where it is.
TEST_F(CarObjectTest, FailedHandlingFileStillInitialisesTheWheels) {
    datakit::HandlingDescription d = datakit::DemoHandling();
    d.Remove("basic", "Mass");
    WriteCar(d);
    auto car = Make(0, false);
    EXPECT_NE(std::string::npos, Log().find("Vehicle demo (0,Manual) has a fatal physic problem!"));
    for (int i = 0; i < 4; ++i) {
        const CCarWheel& w = car->GetWheel(i);
        EXPECT_EQ(car.get(), w.GetOwner());
        EXPECT_EQ(i, w.GetIndex());
        EXPECT_EQ(i < 2 ? &car->GetSpecs().getTireSpecsFront() : &car->GetSpecs().getTireSpecsRear(), w.GetTireSpecs());
        EXPECT_EQ(i < 2 ? &car->GetSpecs().getBrakeSpecsFront() : &car->GetSpecs().getBrakeSpecsRear(), w.GetBrakeSpecs());
        EXPECT_EQ(1, w.getDriveSurfaceType());
    }
}

// The options are read while a car is constructed, so plain, built before they are set, keeps the
// defaults.
TEST_F(CarObjectTest, CatchUpDistancesFromTheOptions) {
    Car_tObj plain;
    EXPECT_FLOAT_EQ(0.0f, plain.m_catchUpDistMin);
    EXPECT_FLOAT_EQ(1.0f, plain.m_catchUpDistMax);
    EXPECT_FLOAT_EQ(15.0f, plain.m_simRate);
    EXPECT_FLOAT_EQ(1.0f / 15.0f, plain.m_simStep);
    EXPECT_FLOAT_EQ(1.0f, plain.m_catchUpFactor);
    ArgManager::SetFlag(ARG_CATCHUPDISTMIN, 1);
    ArgManager::SetValue(ARG_CATCHUPDISTMIN, "20");
    ArgManager::SetFlag(ARG_CATCHUPDISTMAX, 1);
    ArgManager::SetValue(ARG_CATCHUPDISTMAX, "250.5");
    Car_tObj tuned;
    EXPECT_FLOAT_EQ(20.0f, tuned.m_catchUpDistMin);
    EXPECT_FLOAT_EQ(250.5f, tuned.m_catchUpDistMax);
}

// The highest slot is an index, not a count: it falls from 1 to 0 with the second car's release
// and stays 0 once the pool is empty. Newton_IsUsed tells a used slot 0 from an empty pool.
TEST_F(CarObjectTest, ReleaseGivesTheBodyBack) {
    auto first = Make(0, false);
    auto second = Make(1, false);
    EXPECT_EQ(1, Newton_GetHighestSlot());
    second->ReleaseBody();
    EXPECT_EQ(nullptr, second->GetBody());
    EXPECT_FALSE(Newton_IsUsed(1));
    EXPECT_EQ(0, Newton_GetHighestSlot());
    first->ReleaseBody();
    EXPECT_EQ(0, Newton_GetHighestSlot()) << "unchanged when none is used";
}

// With each slot taken, CreateBody must report the failure and leave the body null rather than
// stop the program.
TEST_F(CarObjectTest, PoolExhaustedAssertsN) {
    for (int i = 0; i < kNewtonPoolSize; ++i) Newton_Alloc();
    Car_tObj car;
    car.CreateBody();
    EXPECT_EQ(nullptr, car.GetBody());
    EXPECT_TRUE(BoxSays("N"));
    EXPECT_NE(std::string::npos, Log().find("failed to allocate newton"));
}

}  // namespace car_test
