/*
 * Drives traffic cars and their manager through a small world: a straight road in network 0, a
 * flat ground quad that sets how far the world reaches, and a player's car registered as local
 * human 0. The fixture gives a car a body, ties an AI entity to it and, for traffic, parks it at
 * tick 0. A test then moves the clock with Ticks, fixes the random draw with SeedFor where the
 * direction matters, and asks for a placement. Bodies hold z negated, so a car 200 m up the road
 * has a body z of -200.
 */
#include "source/game_objects/ai/aitraffic.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "source/game_objects/ai/aicoptestkit_test.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/common/newton.h"
#include "source/game_objects/track/worldtestkit_test.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/ai_path/aipath.h"

namespace aitraffic_test {

// With the default delay of 0 a car parked at tick 0 can be placed at once, so tests that are not
// about the delay need no clock steps before trySpawn.
struct Proto : AI::TrafficCarProto {
    explicit Proto(float delay = 0.0f) {
        m_startDelay = delay;
        m_cruiseSpeed = 20.0f;
        for (int i = 0; i < kNumHonks; ++i) std::strcpy(m_honks[i], "E");
    }
};

// A local player's car driving the road from the given segment.
struct Player : aitest::IdleDriver {
    // The walker enters at node 0 and the path finder is set to direction 1, so the path is driven
    // from its first segment upward. This sets the place on the route alone; the body is
    // positioned separately, as Attach does.
    void placeOn(AI::AINetwork* net, AI::Path* path, int segment) {
        AI::NetworkWalker walker(net, path->GetNodeIndex(0));
        walker.setPath(path);
        m_pathFinder.setFrom(walker, segment, 1, this);
    }
    int getType() const override { return AI::kPlayer; }
};

// Opens the protected path finder to the tests. placeOn goes round trySpawn: it touches neither
// the waiting state nor the car's own direction of travel, so isWaiting still answers as before.
struct Traffic : AI::AITraffic {
    explicit Traffic(const Proto* proto) : AITraffic(proto) {}
    void placeOn(AI::AINetwork* net, AI::Path* path, int segment) {
        AI::NetworkWalker walker(net, path->GetNodeIndex(0));
        walker.setPath(path);
        m_pathFinder.setFrom(walker, segment, 1, this);
    }
};

// The cop's world position is set through its at field; placeOn supplies the path that the route
// check compares.
struct TrafficCop : aitest::PlacedCop {
    void placeOn(AI::AINetwork* net, AI::Path* path, int segment) {
        AI::NetworkWalker walker(net, path->GetNodeIndex(0));
        walker.setPath(path);
        m_pathFinder.setFrom(walker, segment, 1, this);
    }
};

class TrafficTest : public aitest::PoliceTest {
protected:
    TrafficTest() : PoliceTest("aitraffic") {}
    void SetUp() override {
        PoliceTest::SetUp();
        net = aiSystem()->getNetwork(0);
        // Difficulty 1 makes this an easy road. The same road with difficulty 0 gets no traffic,
        // as a test below shows.
        road = aitest::StraightRoad(60, 30, 1);
        net->addPath(road);
    }
    void TearDown() override {
        // The manager and the AI system hold plain pointers to cars the test has made, so both let
        // go of them before the base class tears down.
        aiSystem()->getTrafficManager().clear();
        aiSystem()->setLocalHumanCar(0, nullptr);
        PoliceTest::TearDown();
    }
    // The body has to exist before setEnabled, because Vehicle::setEnabled marks a body active
    // only if it finds one. worldZ is a world coordinate and is negated for the body.
    template <class T>
    T* Attach(T* entity, Car_tObj* car, float worldZ) {
        car->m_body = Newton_Alloc();
        // A contact names just the other body; these two fields lead from that body back to its
        // car.
        car->m_body->owner = car;
        car->m_body->ownerKind = kNewtonOwnerCar;
        car->SetAIEntity(entity);
        entity->attachCar(car);
        entity->setEnabled(true);
        // Row 2 is the forward axis: (0, 0, -1) becomes (0, 0, 1) once getForward negates z. Row
        // 0, the car's right, is the body's -x.
        const float rows[9] = {-1, 0, 0, 0, 1, 0, 0, 0, -1};  // facing the world's +z
        Newton::SetOrientation(car->m_body, rows);
        const float at[3] = {0, 0, -worldZ};
        Newton::Setposition(car->m_body, at);
        return entity;
    }
    // Attach has just enabled the body, and tick 0 is the value with which park also acts on a car
    // that is not on the road. The car therefore starts out waiting, with 0 as its park tick.
    Traffic* MakeTraffic(Car_tObj* car, const Proto* proto) {
        Traffic* t = Attach(new Traffic(proto), car, 0.0f);
        t->park(0);
        return t;
    }
    // Segments are 10 m apart, so segment 30 stands at 300 m. Every call hangs a new Player and a
    // new body on the same playerCar and makes that Player local human 0, so a Player from an
    // earlier call no longer stands for the car.
    Player* HumanAt(int segment) {
        Player* p = Attach(new Player, &playerCar, 10.0f * float(segment));
        p->placeOn(net, road, segment);
        aiSystem()->setLocalHumanCar(0, p);
        return p;
    }
    // Seeds the generator so that its first fraction is exactly the value.
    static void SeedFor(float fraction) {
        // One seed belongs to 0.75 and the other serves any other request, so a value besides 0.75
        // and 0.875 fails the check below. Both are exact in binary, which is why they can be
        // compared for equality. The check uses up the draw, hence the second seeding.
        const uint32_t seed = fraction == 0.75f ? 525384963u : 525397251u;
        Sim_SeedRandom(seed);
        ASSERT_EQ(Sim_RandomFloat(), fraction);
        Sim_SeedRandom(seed);
    }
    AI::AINetwork* net = nullptr;
    AI::Path* road = nullptr;
    Car_tObj playerCar;
};

TEST_F(TrafficTest, PlacementIntervalByTrafficLevelAndCars) {
    GameRules* rules = gameRules();
    // The expected values fit a base of 20, 20, 10 and 5 s for levels 0 to 3 plus one second for
    // each cop, human and racer: level 3 with 1 + 1 + 3 cars gives 5 + 5 = 10, and level 1 with
    // two cops gives 20 + 2 = 22.
    const struct {
        int level, cops, humans, racers;
        float interval;
    } cases[] = {{3, 1, 1, 3, 10.0f}, {0, 0, 0, 0, 20.0f}, {2, 0, 1, 0, 11.0f}, {1, 2, 0, 0, 22.0f}};
    for (const auto& c : cases) {
        rules->SetData(kTraffic, c.level);
        rules->SetNumCops(c.cops);
        rules->SetData(kNumPlayers, c.humans);
        rules->SetData(kNumOpps, c.racers);
        AI::TrafficManager m;
        m.levelInit();
        EXPECT_FLOAT_EQ(m.getInterval(), c.interval) << c.level;
    }
}

TEST_F(TrafficTest, StartDelayAfterParking) {
    worldtest::TestWorld world;
    world.SetGround({worldtest::Quad(-50, -600, 50, 50, 0.0f)});
    HumanAt(0);
    Proto proto(2.5f);
    Car_tObj car;
    Traffic* t = MakeTraffic(&car, &proto);
    Player* h = static_cast<Player*>(aiSystem()->getLocalHumanCar(0));
    // A delay of 2.5 s is 150 ticks, so tick 149 is the last refusal and tick 150 the first
    // success. Subtracting Now makes the target an absolute tick, whatever the set-up has used.
    Ticks(149 - AI::Now());
    EXPECT_FALSE(t->trySpawn(h));  // parked at the level's start, tick 0
    Ticks(1);
    ASSERT_TRUE(t->trySpawn(h));
    Ticks(1000 - AI::Now());
    t->park(AI::Now());
    Ticks(5);
    // If this second call at tick 1005 moved the stamp, the car would be due at 1155. With the
    // stamp kept at 1000 it is refused at 1149 and placed at 1150.
    t->park(AI::Now());  // a waiting car keeps the tick it left the road at
    EXPECT_EQ(t->getParkTick(), 1000);
    EXPECT_FALSE(Newton::IsActive(car.m_body) || Newton::IsVisible(car.m_body));
    Ticks(144);
    EXPECT_FALSE(t->trySpawn(h));
    Ticks(1);
    EXPECT_TRUE(t->trySpawn(h));
    EXPECT_FALSE(t->isWaiting());
    EXPECT_TRUE(Newton::IsActive(car.m_body) && Newton::IsVisible(car.m_body));
}

// The loaded world ends 255 m up the road: offsets 10 and 20 lie on it, 30 does not.
TEST_F(TrafficTest, PlacedAtTheLastOffsetOnTheWorld) {
    worldtest::TestWorld world;
    world.SetGround({worldtest::Quad(-50, -255, 50, 50, 0.0f)});
    Player* h = HumanAt(0);
    Proto proto;
    Car_tObj car;
    Traffic* t = MakeTraffic(&car, &proto);
    // The draw of 0.875 sends the car the player's way. Offset 20 is 20 segments of 10 m, which
    // puts the body at z = -200.
    SeedFor(0.875f);
    ASSERT_TRUE(t->trySpawn(h));
    EXPECT_NEAR(Newton::Getposition(car.m_body)[2], -200.0f, 0.01f);
    EXPECT_EQ(t->getTrafficDir(), 1);
    EXPECT_LT(Newton::GetForwardAxis(car.m_body)[2], -0.99f);  // the player's way
    // Nothing on the world ahead: no place.
    Traffic* none = MakeTraffic(new Car_tObj, &proto);
    // The player now stands at 300 m, already past the ground's end at 255 m, so none of the
    // offsets ahead can succeed.
    Player* beyond = HumanAt(30);
    EXPECT_FALSE(none->trySpawn(beyond));
    EXPECT_TRUE(none->isWaiting());
}

TEST_F(TrafficTest, AFractionOfThreeQuartersIsOncoming) {
    worldtest::TestWorld world;
    world.SetGround({worldtest::Quad(-50, -600, 50, 50, 0.0f)});
    Player* h = HumanAt(0);
    Proto proto;
    Car_tObj car;
    Traffic* t = MakeTraffic(&car, &proto);
    // 0.75 itself still counts as oncoming while 0.875 does not, so the cut lies at or above 0.75
    // and below 0.875. The car's own direction and that of its path finder must agree on -1.
    SeedFor(0.75f);
    ASSERT_TRUE(t->trySpawn(h));
    EXPECT_EQ(t->getTrafficDir(), -1);
    EXPECT_EQ(t->GetPathFinder().getDirection(), -1);
    EXPECT_GT(Newton::GetForwardAxis(car.m_body)[2], 0.99f);  // toward the player
}

TEST_F(TrafficTest, APlacementOffAnEasyPathIsUndone) {
    worldtest::TestWorld world;
    world.SetGround({worldtest::Quad(-50, -600, 50, 50, 0.0f)});
    // HumanAt places the player on the road member, so it has to point at the replacement before
    // the player is made. The draw is not seeded, since the result must be the same for either
    // direction.
    net->clear();
    road = aitest::StraightRoad(60, 30, 0);
    net->addPath(road);
    Player* h = HumanAt(0);
    Proto proto;
    Car_tObj car;
    Traffic* t = MakeTraffic(&car, &proto);
    EXPECT_FALSE(t->trySpawn(h));
    EXPECT_TRUE(t->isWaiting());
    EXPECT_FALSE(Newton::IsActive(car.m_body) || Newton::IsVisible(car.m_body));
}

TEST_F(TrafficTest, HitsByCarsButNeverByTraffic) {
    Proto proto;
    Car_tObj car, human, other;
    Traffic* t = MakeTraffic(&car, &proto);
    Attach(new Player, &human, 0.0f);
    MakeTraffic(&other, &proto);
    NewtonContact hit = {};
    // Momentum over mass is the speed of the hit: 8.9406 / 1 is 20 mph. The same contact is used
    // for both cars and just the other body changes, so the different outcome comes from who did
    // the hitting.
    hit.touching = 2;
    hit.mass = 1.0f;
    hit.normalMomentum = 8.9406f;  // 20 mph
    hit.other = other.m_body;
    t->onCollision(hit);
    Ticks(1);
    // One input serves both horn checks, so a horn press left by the hit or by the blocking car
    // would show.
    DriverInput quiet;
    t->applyHorn(quiet);
    EXPECT_EQ(t->getWaitUntilTick(), 0);
    EXPECT_FALSE(quiet.buttons & kInputHorn);
    EXPECT_TRUE(t->onBlocked(other.GetAIVehicle(), 5.0f));
    Ticks(1);
    t->applyHorn(quiet);
    EXPECT_FALSE(quiet.buttons & kInputHorn);

    hit.other = human.m_body;
    t->onCollision(hit);
    // 200 ticks are a little over 3.3 s at 60 ticks a second.
    EXPECT_EQ(t->getWaitUntilTick(), AI::Now() + 200);
    EXPECT_TRUE(t->mustPullOver());
    Ticks(1);
    DriverInput honk;
    t->applyHorn(honk);
    EXPECT_TRUE(honk.buttons & kInputHorn);
}

TEST_F(TrafficTest, PullsOverForAChasingCopNearOnItsRoute) {
    AI::Path* elsewhere = aitest::StraightRoad(10, 30, 1);
    net->addPath(elsewhere);
    Proto proto;
    Car_tObj car;
    Traffic* t = MakeTraffic(&car, &proto);
    t->setEnabled(true);
    t->placeOn(net, road, 5);
    const float at[3] = {0, 0, -50};
    Newton::Setposition(car.m_body, at);
    TrafficCop* cop = new TrafficCop;
    cop->setEnabled(true);
    aitest::PlacedRacer* perp = new aitest::PlacedRacer;
    perp->at[2] = 500.0f;
    AI::Chase chase;
    chase.setPerp(perp);
    cop->join(&chase);
    // The car is at 50 m, so the cop stands at 99 or 101 m and the limit falls between 49 and 51 m
    // of distance. The third case is near enough but on a path that is not on the car's route.
    const struct {
        float distance;
        bool samePath;
        bool pulls;
    } cases[] = {{49.0f, true, true}, {51.0f, true, false}, {49.0f, false, false}};
    for (const auto& c : cases) {
        cop->at[2] = 50.0f + c.distance;
        // The car is put back for each case, so that the distance is the one in the table even if
        // the last round moved it.
        Newton::Setposition(car.m_body, at);
        cop->placeOn(net, c.samePath ? road : elsewhere, c.samePath ? 9 : 2);
        UpdateList();
        EXPECT_EQ(t->mustPullOver(), c.pulls) << c.distance << " " << c.samePath;
    }
    // The chase is a local, while the cop is allocated and outlives the test body, so it leaves
    // before the chase is destroyed.
    cop->leave(&chase);
}

TEST_F(TrafficTest, EightHeldAndPlacedOneAnInterval) {
    worldtest::TestWorld world;
    world.SetGround({worldtest::Quad(-50, -600, 50, 50, 0.0f)});
    gameRules()->SetData(kTraffic, 3);
    gameRules()->SetNumCops(0);
    gameRules()->SetData(kNumPlayers, 0);
    gameRules()->SetData(kNumOpps, 0);
    AI::TrafficManager& m = aiSystem()->getTrafficManager();
    m.levelInit();
    HumanAt(0);
    Proto proto;
    std::vector<AI::AITraffic*> cars;
    // The manager refuses the ninth and tenth car, which keep waiting to the end although they are
    // parked and due like the others.
    for (int i = 0; i < 10; ++i) {
        cars.push_back(MakeTraffic(new Car_tObj, &proto));
        EXPECT_EQ(m.add(cars.back()), i < AI::TrafficManager::kMaxHeld) << i;
    }
    Ticks(300 - AI::Now());  // one interval of 5 s
    // Cars are placed in the order they were added: after round 3, cars 0 to 2 are on the road and
    // 3 to 9 wait. The second update falls on the same tick and must place nothing.
    for (int round = 1; round <= 8; ++round) {
        m.update();
        m.update();  // at most one an interval
        for (int i = 0; i < 10; ++i) EXPECT_EQ(cars[i]->isWaiting(), i >= round) << round << " " << i;
        Ticks(300);
    }
    m.update();
    EXPECT_TRUE(cars[8]->isWaiting() && cars[9]->isWaiting());
}

// Placed the player's way on the demo road, the car keeps to the middle of its side; a car close
// ahead in its lane stops it, and a changed direction of travel is caught.
TEST_F(TrafficTest, KeepsToItsSideAndStopsForACarAhead) {
    worldtest::TestWorld world;
    world.SetGround({worldtest::Quad(-50, -600, 50, 50, 0.0f)});
    Player* h = HumanAt(0);
    Proto proto;
    Car_tObj car;
    Traffic* t = MakeTraffic(&car, &proto);
    SeedFor(0.875f);
    ASSERT_TRUE(t->trySpawn(h));
    Newton_ResetMotion(car.m_body);
    t->updateLocation();
    DriverInput c;
    t->Control(c);
    float aim[3], speed;
    const AI::Segment* segment;
    AI::SegmentFrame frame;
    ASSERT_TRUE(t->GetPathFinder().targetAhead(aim, &speed, &segment, &frame, 8.9406f, t->getPosition(), false));
    EXPECT_NEAR(t->getSteerTarget()[0], frame.position[0] + 0.5f * frame.rightOffset[0], 1e-3f);
    // With a zero offset the middle of the side would be the road's centre, and the check above
    // would prove nothing.
    EXPECT_NE(frame.rightOffset[0], 0.0f);
    EXPECT_FLOAT_EQ(t->getTargetSpeed(), proto.getCruiseSpeed());
    EXPECT_FALSE(t->facesWrongWay());

    // A car 15 m ahead on the same side; one beside it or behind it does not count.
    car.m_body->halfDim[0] = 1.0f;
    car.m_body->halfDim[2] = 2.5f;
    Car_tObj aheadCar;
    Player* ahead = Attach(new Player, &aheadCar, t->getPosition()[2] + 15.0f);
    const float lane[3] = {Newton::Getposition(car.m_body)[0], 0, Newton::Getposition(car.m_body)[2] - 15.0f};
    Newton::Setposition(aheadCar.m_body, lane);
    ahead->placeOn(net, road, 25);
    UpdateList();
    EXPECT_TRUE(t->carCloseAhead());
    // The sideways limit falls between 1.9 and 2.1 m, around the 2 m width that a halfDim of 1
    // gives. A car 2 m ahead is still within the 2.5 m half length and counts as beside.
    const struct {
        float side, ahead;
        bool close;
    } cases[] = {{0.0f, 15.0f, true}, {1.9f, 15.0f, true}, {2.1f, 15.0f, false}, {0.0f, 2.0f, false},
                 {0.0f, 31.0f, false}, {0.0f, -10.0f, false}};
    for (const auto& k : cases) {
        const float* own = Newton::Getposition(car.m_body);
        const float at[3] = {own[0] - k.side, own[1], own[2] - k.ahead};  // the car's right is the body's -x
        Newton::Setposition(aheadCar.m_body, at);
        UpdateList();
        EXPECT_EQ(t->carCloseAhead(), k.close) << k.side << " " << k.ahead;
    }
    // The last case left the other car 10 m behind, so it goes back to 15 m ahead before Control
    // is asked to stop for it.
    Newton::Setposition(aheadCar.m_body, lane);
    UpdateList();
    DriverInput blocked;
    t->Control(blocked);
    EXPECT_FLOAT_EQ(t->getTargetSpeed(), 0.0f);

    // This turns the path finder alone. The car keeps its own direction of travel, and Control
    // notices that the two differ.
    t->GetPathFinder().turnRound();
    DriverInput turned;
    t->Control(turned);
    EXPECT_TRUE(Asserted("Traffic PATH DIRECTION was changed"));
}

// Faced against its way of travel the car counts as on the wrong way.
TEST_F(TrafficTest, WrongWayByHeadingOrUnsettledTicks) {
    worldtest::TestWorld world;
    world.SetGround({worldtest::Quad(-50, -600, 50, 50, 0.0f)});
    Player* h = HumanAt(0);
    Proto proto;
    Car_tObj car;
    Traffic* t = MakeTraffic(&car, &proto);
    SeedFor(0.875f);
    ASSERT_TRUE(t->trySpawn(h));
    car.m_body->airTime = 0;
    EXPECT_FALSE(t->facesWrongWay());
    // One more than kWrongWayUnsettledTicks, which is 32, so the car counts as wrong whatever its
    // heading.
    car.m_body->airTime = 33;
    EXPECT_TRUE(t->facesWrongWay());
    car.m_body->airTime = 0;
    // The forward row (1, 0, 0) has no part along the road, so an alignment of 0 is already enough
    // for the wrong way.
    const float across[9] = {0, 0, -1, 0, 1, 0, 1, 0, 0};  // facing across the road
    Newton::SetOrientation(car.m_body, across);
    EXPECT_TRUE(t->facesWrongWay());
}

// At a fork the car takes the last easy path entered at the matching end, else the easiest.
TEST_F(TrafficTest, NextPathKeepsTheDirection) {
    Proto proto;
    Car_tObj car;
    Traffic* t = MakeTraffic(&car, &proto);
    t->setEnabled(true);
    t->placeOn(net, road, 5);
    const int ahead = t->GetPathFinder().current().destinationNode();
    // A path whose first node is the one ahead can be entered; the others start at a node of their
    // own, numbered from 900.
    auto path = [&](int difficulty, bool entered) {
        AI::Path* p = aitest::StraightRoad(3, 30, difficulty);
        p->SetNodeIndex(0, entered ? ahead : 900 + difficulty);
        p->SetNodeIndex(1, 800 + difficulty);
        return p;
    };
    AI::Path* hard = path(3, true);
    AI::Path* easyA = path(1, true);
    AI::Path* easyB = path(1, true);
    AI::Path* wrongEnd = path(0, false);
    AI::Path* medium = path(2, true);
    AI::PathList all;
    // wrongEnd has the lowest difficulty but cannot be entered from here. Of the two easy paths
    // the later wins, unlike in Vehicle::pickNextPath, which keeps the first of equals.
    for (AI::Path* p : {hard, easyA, wrongEnd, easyB}) all.add(p);
    EXPECT_EQ(t->pickNextPath(all), easyB);
    AI::PathList noEasy;
    for (AI::Path* p : {hard, wrongEnd, medium}) noEasy.add(p);
    EXPECT_EQ(t->pickNextPath(noEasy), medium);
    AI::PathList none;
    // When no candidate starts at the node ahead, the first in the list is taken.
    for (AI::Path* p : {wrongEnd, path(4, false)}) none.add(p);
    EXPECT_EQ(t->pickNextPath(none), wrongEnd);
    AI::PathList one;
    one.add(hard);
    EXPECT_EQ(t->pickNextPath(one), hard);
}

}  // namespace aitraffic_test
