// Roadblock places and spike strips: the choice of a place ahead of the perp, the line of cars
// and strip across the road, and the wheels over a strip.
#include <gtest/gtest.h>

#include <set>

#include "source/game_objects/ai/aichase.h"
#include "source/game_objects/ai/aicopdispatcher.h"
#include "source/game_objects/ai/aihelicoptertestkit_test.h"
#include "source/game_objects/ai/aihumanracer.h"
#include "source/game_objects/ai/airoadblocklocations.h"
#include "source/game_objects/ai/aispikestrip.h"
#include "source/game_objects/car/car.h"
#include "source/sim/gob_manager/levelmanager.h"
#include "source/sim/race/gamerules.h"
#include "source/utilities/ai_path/ainetwork.h"

namespace airoadblock_test {

using namespace aitest;

// A global because AICop::ms_sliceOf is a plain function pointer, which a lambda with captures
// cannot be assigned to.
int gPerpSlice = 0;

// The empty update stops the cop from driving off the spot where the roadblock code puts it.
struct BodyCop : AI::AICop {
    BodyCop() : AICop(nullptr) {}
    void update() override {}
};

// Takes the two answers that depend on the world, whether the course is looped and whether a place
// is in view, from the test.
struct Places : AI::RoadblockLocationManager {
    bool isLooped() const override { return looped; }
    bool isSeen(const AI::RoadblockLocation& l) const override { return seen.count(l.getIndex()) != 0; }
    bool looped = false;
    std::set<int> seen;
};

// Supplies cars with real bodies, four locators and a course of 100 slices on which the perp
// stands wherever gPerpSlice says. Roadblock code reads these through static hooks and the shared
// dispatcher, so a test has to put back what it changes there.
class RoadblockTest : public HelicopterTest {
protected:
    RoadblockTest() : HelicopterTest("airoadblock") {}
    void SetUp() override {
        HelicopterTest::SetUp();
        // The hooks are static members, so the old pointers are kept for TearDown; later tests
        // would otherwise go on asking these lambdas.
        savedSliceOf = AI::AICop::ms_sliceOf;
        savedNumSlices = AI::AICop::ms_numSlices;
        AI::AICop::ms_sliceOf = [](const AI::CarBase*) { return gPerpSlice; };
        AI::AICop::ms_numSlices = []() { return 100; };
        // The locators share one point and one unturned orientation, so the places differ only in
        // index and slice.
        for (LevelLocator& l : locators) l = LevelLocator{{10.0f, 0.0f, 50.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, -1, -1};
    }
    void TearDown() override {
        AI::AICop::ms_sliceOf = savedSliceOf;
        AI::AICop::ms_numSlices = savedNumSlices;
        HelicopterTest::TearDown();
    }
    // The driver gets the car, its body a box of the half extents at rest at the origin.
    template <class T>
    T* WithBody(T* driver, int slot, float hx, float hy, float hz) {
        Car_tObj& car = cars[slot];
        car.SetCarIndex(slot + 2);
        car.m_body = Newton_Alloc();
        // The half extents matter to the roadblock: the spacing of the cars is worked out from the
        // half length hz.
        Newton_Init(car.m_body, 1500.0f, hx, hy, hz, 0, 0);
        car.SetAIEntity(driver);
        driver->attachCar(&car);
        driver->setEnabled(true);
        return driver;
    }
    BodyCop* RoadblockCop(int slot, float halfLength) {
        BodyCop* cop = WithBody(new BodyCop, slot, 0.9f, 0.7f, halfLength);
        // The location asserts this flag when a cop is assigned to it, so it is set before the cop
        // is handed out.
        cop->setRoadblockCop(true);
        return cop;
    }
    // A strip from a level boom, reset as at level start.
    AI::Spikestrip* Strip(AI::SpikestripManager& strips) {
        // The prototype must be in the list before Init, which asserts and makes no strips without
        // it.
        aiSystem()->getPrototypeList()->add(new AI::SpikestripProto);
        Level({"spikestrip"});
        strips.Init();
        strips.LevelInit();
        // Hands out a strip that is already lent, and so active, or null if the manager has none
        // free.
        return strips.takeSpikestrip();
    }
    // The single dispatcher shared by the tests, which is why its freeze flag, its places and its
    // distances are put back after use.
    AI::CopDispatcher* const d = AI::CopDispatcher::instance();
    // Points into the live body, so reading it again after a second assignment shows where the car
    // has been moved to.
    static const float* At(const AI::CarBase* car) { return car->getNewton()->position; }

    int (*savedSliceOf)(const AI::CarBase*) = nullptr;
    int (*savedNumSlices)() = nullptr;
    LevelLocator locators[4];
    Car_tObj cars[4];
};

TEST_F(RoadblockTest, APlaceAheadOfThePerpUnseenFirstThenFewestSlices) {
    Car_tObj car;
    perp->attachCar(&car);
    gPerpSlice = 50;
    // Seen from slice 50, places 3, 1 and 2 lie 5, 10 and 30 slices ahead. Place 0 is 40 behind,
    // or 60 ahead on a looped course of 100 slices.
    const int slices[4] = {10, 60, 80, 55};
    const struct {
        bool looped;
        std::set<int> seen, inUse;
        bool freeze;
        int expected;
    } cases[] = {
        {false, {}, {}, false, 3},
        {false, {3}, {}, false, 1},
        {false, {3}, {}, true, 3},          // freezeCops: nobody sees
        {false, {1, 2, 3}, {}, false, 3},   // all seen: the nearest ahead
        {true, {1, 2, 3}, {}, false, 0},    // looped: behind counts forward, unseen wins
        {false, {}, {1, 2, 3}, false, -1},  // behind the perp on a point-to-point course: never
        {true, {}, {1, 2, 3}, false, 0},
    };
    for (const auto& c : cases) {
        // Built anew for each case, since a successful choice marks its place as in use and would
        // spoil the next one.
        Places places;
        places.allocate(4);
        for (int i = 0; i < 4; ++i) places.getLocation(i).place(i, &locators[i], slices[i]);
        places.looped = c.looped;
        places.seen = c.seen;
        for (int i : c.inUse) places.getLocation(i).setInUse(true);
        d->setFreezeCops(c.freeze);
        // Places in use drop out, then those behind on a course that is not looped. Of the rest an
        // unseen place beats a seen one, and after that fewer slices ahead win.
        AI::RoadblockLocation* got = places.allocateLocation(perp);
        EXPECT_EQ(got ? got->getIndex() : -1, c.expected) << c.looped << " " << c.freeze;
        if (got) {
            EXPECT_TRUE(got->isInUse());
        }
    }
    d->setFreezeCops(false);
    // The car is local to the test while the perp belongs to the fixture, so the link is cut
    // before the car goes away.
    perp->attachCar(nullptr);
}

// One cop stands exactly on the locator. A second one makes the first move over, so that the pair
// and the gap between them straddle the point.
TEST_F(RoadblockTest, CopsStandOnTheLocatorThenBackToBack) {
    AI::RoadblockLocation place;
    place.place(0, &locators[0], 10);
    BodyCop* first = RoadblockCop(0, 2.25f);
    EXPECT_EQ(place.assignCopToRoadblock(*first), 0);
    EXPECT_NEAR(At(first)[0], 10.0f, 1e-4f);
    EXPECT_NEAR(At(first)[2], 50.0f, 1e-4f);
    EXPECT_FLOAT_EQ(first->getNewton()->orientMat[8], 1.0f);
    EXPECT_TRUE(first->IsEnabled());

    BodyCop* second = RoadblockCop(1, 2.0f);
    place.assignCopToRoadblock(*second);
    const float fudge = AI::CopDispatcher::ms_fudgeSpacing;
    // The first car moves by half the length of the second plus half the gap, and the second the
    // other way by half the length of the first plus half the gap. Their centres end up 2.0 + 2.25
    // + fudge apart, so the bodies are just the gap apart.
    EXPECT_NEAR(At(first)[2], 50.0f + (2.0f * 2.0f + fudge) * 0.5f, 1e-4f);
    EXPECT_NEAR(At(second)[2], 50.0f - (2.0f * 2.25f + fudge) * 0.5f, 1e-4f);
    EXPECT_NEAR(At(second)[0], 10.0f, 1e-4f);
    // Elements 0 and 8 both at -1 mean half a turn about the vertical axis.
    EXPECT_FLOAT_EQ(second->getNewton()->orientMat[0], -1.0f);  // facing away
    EXPECT_FLOAT_EQ(second->getNewton()->orientMat[8], -1.0f);
    EXPECT_EQ(place.getNumCops(), 2);
    // A location holds two cops. A third is refused and the count does not change.
    EXPECT_FALSE(place.addCop(RoadblockCop(2, 2.0f)));
    EXPECT_EQ(place.getNumCops(), 2);

    // Only a roadblock cop stands at a roadblock.
    AI::RoadblockLocation other;
    // A fresh place is used, so the assertion can come from the missing flag and not from a full
    // roadblock.
    other.place(1, &locators[1], 10);
    BodyCop* patrol = RoadblockCop(3, 2.0f);
    patrol->setRoadblockCop(false);
    other.assignCopToRoadblock(*patrol);
    EXPECT_TRUE(Asserted("cop.IsRoadblockCop()"));
}

TEST_F(RoadblockTest, AStripContinuesTheLineBeyondTheCopAndGoesAtRelease) {
    AI::SpikestripManager strips;
    AI::Spikestrip* strip = Strip(strips);
    ASSERT_NE(strip, nullptr);
    // Doubles the strip's size to show that the spacing follows the scale: the half length used
    // below is 2.0 x 0.5 = 1.
    AI::Spikestrip::ms_sizeScale = 2.0f;
    AI::RoadblockLocation place;
    place.place(0, &locators[0], 10);
    BodyCop* cop = RoadblockCop(0, 2.25f);
    place.assignCopToRoadblock(*cop);
    place.assignSpikestripToRoadblock(*strip);
    const float fudge = AI::CopDispatcher::ms_fudgeSpacing;
    const Newton* body = strip->getNewton();
    // Measured from the cop and not from the locator: half the car, half the strip and the gap add
    // up to 3.25 + fudge.
    EXPECT_NEAR(At(cop)[2] - body->position[2], 2.25f + 2.0f * 0.5f + fudge, 1e-4f);
    EXPECT_NEAR(body->position[0], 10.0f, 1e-4f);
    EXPECT_FLOAT_EQ(body->orientMat[2], 1.0f) << "the strip's length runs along the line";
    EXPECT_TRUE(Newton::IsVisible(body));
    EXPECT_EQ(strip->getLocation(), &place);
    EXPECT_EQ(place.getSpikestrip(), strip);
    // Off the world the strip stays placed and tries again.
    EXPECT_TRUE(strip->isPlaced());
    strip->update();
    EXPECT_TRUE(strip->isPlaced());

    // Release undoes the whole assignment: the strip is switched off, hidden and detached, the
    // cops are let go and the place can be chosen again.
    place.release();
    EXPECT_FALSE(strip->isActive());
    EXPECT_FALSE(Newton::IsVisible(body));
    EXPECT_EQ(strip->getLocation(), nullptr);
    EXPECT_FALSE(place.isInUse());
    EXPECT_EQ(place.getNumCops(), 0);
    EXPECT_NE(cop->getState(), AI::kCopStateRoadblock) << "told the perp got away";
    // The scale is static and would otherwise stretch the strips of later tests.
    AI::Spikestrip::ms_sizeScale = 1.0f;
}

// After a bust the player may not reset near the chase's roadblock car or its strip, by the
// chase definitions' distances.
TEST_F(RoadblockTest, NoResetNearTheChasesRoadblock) {
    AI::SpikestripManager strips;
    AI::Spikestrip* strip = Strip(strips);
    ASSERT_NE(strip, nullptr);
    // The dispatcher's own places are used here, because the chase holds just an index and that
    // index is looked up in them.
    AI::RoadblockLocationManager& places = d->getRoadblockLocations();
    places.allocate(1);
    AI::RoadblockLocation& place = places.getLocation(0);
    place.place(0, &locators[0], 10);
    BodyCop* cop = RoadblockCop(0, 2.25f);
    place.assignCopToRoadblock(*cop);
    place.assignSpikestripToRoadblock(*strip);
    // Reports a position set by the test, so the player can be put at exact distances without a
    // car or a body.
    struct Player : AI::HumanRacer {
        Player() : HumanRacer(nullptr) {}
        const float* getPosition() const override { return at; }
        float at[3] = {};
    };
    Player* player = new Player;  // the entity list owns it
    player->setEnabled(true);
    AI::Chase chase;
    chase.setPerp(player);
    player->join(&chase);
    // Where the entity list measures from: the strip lies beyond the cop along z, so a player
    // beyond the strip nears it first.
    const float copAt[3] = {cop->getPosition()[0], cop->getPosition()[1], cop->getPosition()[2]};
    const float stripAt[3] = {strip->getPosition()[0], strip->getPosition()[1], strip->getPosition()[2]};
    ASSERT_NEAR(copAt[0], stripAt[0], 1e-3f);
    // The direction from the cop to the strip. Moving further that way increases the distance to
    // both, with the strip staying the nearer one.
    const float away = stripAt[2] < copAt[2] ? -1.0f : 1.0f;
    const float saved[2] = {AI::CopDispatcher::ms_playerBustResetCopDist, AI::CopDispatcher::ms_playerBustResetSpikeDist};
    // A fromStrip below zero means standing on the cop. Other values are metres past the strip, so
    // at 25 the player is outside the cop's 10 m and the strip's limit alone decides.
    const struct {
        bool roadblock;
        float fromStrip, spikeDist;
        bool may;
    } cases[] = {
        {false, 1.0f, 30.0f, true},   // no roadblock in the chase
        {true, -1.0f, 30.0f, false},  // by the car
        {true, 25.0f, 30.0f, false},  // past the car's 10 m, within the strip's 30 m
        {true, 25.0f, 20.0f, true},   // the file's shorter strip distance
        {true, 45.0f, 30.0f, true},
    };
    for (const auto& c : cases) {
        AI::CopDispatcher::ms_playerBustResetSpikeDist = c.spikeDist;
        // Id 0 names the one place allocated above. Clearing it leaves cop and strip standing but
        // no longer part of this chase, so the reset is allowed even 1 m away.
        if (c.roadblock)
            chase.setRoadblockId(0);
        else
            chase.clearRoadblockId();
        const float z = c.fromStrip < 0.0f ? copAt[2] : stripAt[2] + away * c.fromStrip;
        player->at[0] = stripAt[0];
        player->at[1] = stripAt[1];
        player->at[2] = z;
        AI::Entity::ms_list->update();  // the pair distances
        AI::Entity::ms_list->update();
        EXPECT_EQ(player->AIHumanRacer_MayReset(), c.may) << c.roadblock << " " << c.fromStrip << " " << c.spikeDist;
    }
    chase.clearRoadblockId();
    // The player leaves while the local chase still exists, so no pointer to it stays behind, and
    // then the dispatcher's places are emptied.
    player->leave(&chase);
    place.release();
    places.clear();
    AI::CopDispatcher::ms_playerBustResetCopDist = saved[0];
    AI::CopDispatcher::ms_playerBustResetSpikeDist = saved[1];
}

TEST_F(RoadblockTest, APerpHalfTheDrivePathAwayIsNotYetPast) {
    AI::RoadblockLocation place;
    place.place(0, &locators[0], 10);
    // The place is at slice 10 of 100, and the perp counts as past it from 1 to 49 slices further
    // on. Slice 59 is 49 on and has passed, 60 is exactly half way round and has not, and 5 is 95
    // on and so still approaching.
    const struct {
        int perpSlice;
        bool passed;
    } cases[] = {{5, false}, {10, false}, {60, false}, {59, true}, {11, true}, {99, false}};
    for (const auto& c : cases) {
        gPerpSlice = c.perpSlice;
        EXPECT_EQ(place.perpHasPassed(perp), c.passed) << c.perpSlice;
    }
}

TEST_F(RoadblockTest, OnTheRoadwayMeansBetweenItsEdges) {
    AI::AINetwork network;
    ASSERT_TRUE(network.addPath(StraightRoad(10)));
    // The edges lie 6 m either side of the middle, so 5 m is on the road and 7 m is off it, on
    // both sides.
    for (const float x : {0.0f, 5.0f, -5.0f, 7.0f, -7.0f}) {
        LevelLocator locator{{x, 0.0f, -30.0f}, {0.0f, 0.0f, 0.0f, 1.0f}, -1, -1};
        AI::RoadblockLocation place;
        place.place(0, &locator, 3);
        place.findRoad(&network);
        EXPECT_NE(place.getPath(), nullptr);
        // Path and segment are found even for points beside the road; only isOnRoadway tells the
        // two apart.
        EXPECT_EQ(place.getSegment(), 3) << x;
        EXPECT_EQ(place.isOnRoadway(), std::fabs(x) < 6.0f) << x;
    }
    // With no paths to search the place keeps a null path and segment -1, and callers must allow
    // for that.
    AI::AINetwork empty;
    AI::RoadblockLocation nowhere;
    nowhere.place(0, &locators[0], 3);
    nowhere.findRoad(&empty);
    EXPECT_EQ(nowhere.getPath(), nullptr);
    EXPECT_EQ(nowhere.getSegment(), -1);
}

TEST_F(RoadblockTest, StripsComeFromTheFirstTwoSpikestripBooms) {
    AI::SpikestripManager strips;
    aiSystem()->getPrototypeList()->clear();
    Level({"spikestrip"});
    // A missing prototype is reported by an assertion and leaves the manager empty.
    strips.Init();
    EXPECT_TRUE(Asserted("proto"));
    EXPECT_EQ(strips.getCount(), 0);

    aiSystem()->getPrototypeList()->add(new AI::SpikestripProto);
    Level({"spikestripA", "lamp", "spikestripB", "spikestripC"});
    strips.Init();
    ASSERT_EQ(strips.getCount(), 2);
    // The lamp at index 1 is passed over, so the second strip belongs to boom 2.
    EXPECT_EQ(strips.getSpikestrip(1)->getBoom(), gGOBDatabase->GetBoom(2));
    // Init takes the proximity wake away from the two booms it uses and from no others, which
    // shows how far its choice went.
    EXPECT_FALSE(gGOBDatabase->GetBoom(2)->GetProximityWake());
    EXPECT_TRUE(gGOBDatabase->GetBoom(3)->GetProximityWake()) << "a third strip is left alone";

    strips.LevelInit();
    for (int i = 0; i < 2; ++i) {
        AI::Spikestrip* s = strips.getSpikestrip(i);
        ASSERT_NE(s->getNewton(), nullptr);
        // After LevelInit a strip owns a body, but it is neither simulated nor drawn until it is
        // lent out.
        EXPECT_FALSE(Newton::IsActive(s->getNewton()));
        EXPECT_FALSE(Newton::IsVisible(s->getNewton()));
        EXPECT_FALSE(s->IsEnabled());
        // Switching on a strip that is not lent out has no effect. The take calls below lend strip
        // 0 first, and a third call gets null because both are out.
        s->setEnabled(true);
        EXPECT_FALSE(s->IsEnabled()) << "only a strip lent out switches on";
    }
    EXPECT_TRUE(strips.hasFreeSpikestrip());
    EXPECT_NE(strips.takeSpikestrip(), nullptr);
    EXPECT_TRUE(strips.getSpikestrip(0)->IsEnabled());
    EXPECT_NE(strips.takeSpikestrip(), nullptr);
    EXPECT_EQ(strips.takeSpikestrip(), nullptr);
    EXPECT_FALSE(strips.hasFreeSpikestrip());
    strips.LevelDeInit();
    EXPECT_EQ(strips.getCount(), 0);
}

// Two roadblock cops are ready in both checks, so the strip added in between is what changes the
// answer.
TEST_F(RoadblockTest, WithoutStripsNoRoadblockIsOffered) {
    d->addRoadblockCop(new PlacedCop);
    d->addRoadblockCop(new PlacedCop);
    AI::Chase* chase = d->getChase(0);
    EXPECT_FALSE(d->canCallRoadblock(chase));
    d->getSpikestrips().add(new AI::Spikestrip(nullptr));
    EXPECT_TRUE(d->canCallRoadblock(chase));
}

TEST_F(RoadblockTest, TheWheelsOverTheStrip) {
    AI::SpikestripManager strips;
    AI::Spikestrip* strip = Strip(strips);
    ASSERT_NE(strip, nullptr);
    Newton* body = strip->getNewton();
    // A strip 6 m long across the road, 0.6 m deep, at the origin.
    body->halfDim[0] = 3.0f;
    body->halfDim[2] = 0.3f;
    body->radius = 3.0f;
    const float identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const float origin[3] = {0, 0, 0};
    strip->placeAt(origin, identity);
    AI::RoadblockLocation place;
    place.place(0, &locators[0], 10);

    IdleDriver* racer = WithBody(new IdleDriver, 0, 1.0f, 0.7f, 2.2f);
    Car_tObj& car = cars[0];
    for (int i = 0; i < 4; ++i) {
        CCarWheel& w = car.GetWheel(i);
        // Wheels 0 and 1 are in front at z = 1.4 and wheels 2 and 3 behind at -1.4, with 0 and 3
        // on the negative x side. The front pair therefore shows up as mask 0x3.
        w.m_hardpoint[0] = (i == 0 || i == 3) ? -0.8f : 0.8f;
        w.m_hardpoint[1] = -0.3f;
        w.m_hardpoint[2] = i < 2 ? 1.4f : -1.4f;
        w.m_onGround = 1;
    }
    // Sets the car's place along z and its speed together, because the strip looks further ahead
    // for a faster car.
    auto standAt = [&](float z, float speed) {
        car.m_body->position[2] = z;
        car.m_linearVelCh[2] = speed;
    };
    // The car's centre is at -1.4 and its front wheels 1.4 ahead of it, right on the strip at z =
    // 0.
    standAt(-1.4f, 0.0f);  // front wheels on the strip
    EXPECT_EQ(strip->checkWheels(racer), 0) << "lent out but at no roadblock";
    // Being lent out is not enough: without a location the strip reports no wheels. The place
    // itself need not be where the strip lies.
    strip->setLocation(&place);
    EXPECT_EQ(strip->checkWheels(racer), 0x3);
    car.GetWheel(0).m_onGround = 0;
    EXPECT_EQ(strip->checkWheels(racer), 0x2) << "a wheel in the air";
    car.GetWheel(0).m_onGround = 1;
    // A car put down on a strip by a reset must not lose its tyres for it.
    car.m_body->justReset = 1;
    EXPECT_EQ(strip->checkWheels(racer), 0) << "just reset onto the strip";
    car.m_body->justReset = 0;

    standAt(-3.0f, 0.0f);  // front wheels 1.3 m short of the strip's near edge
    EXPECT_EQ(strip->checkWheels(racer), 0);
    // The front wheels are at z = -1.6, 1.3 m from the edge. At 30 m/s the strip looks 1.5 m
    // ahead, so it catches them before a fast car could step over it between two ticks.
    standAt(-3.0f, 30.0f);  // the window reaches 1.5 m further at 30 m/s
    EXPECT_EQ(strip->checkWheels(racer), 0x3);
    standAt(-50.0f, 30.0f);
    EXPECT_EQ(strip->checkWheels(racer), 0) << "too far away";
}

// Runs a whole roadblock through the dispatcher: a call that fails for want of cops, one that
// succeeds, the perp passing it, and the end of the chase that clears it away.
TEST_F(RoadblockTest, TheDispatcherBuildsTheRoadblockAndWatchesThePerpGoBy) {
    Car_tObj car;
    perp->type = AI::kPlayer;
    perp->attachCar(&car);
    gameRules()->SetData(kNumPlayers, 1);
    gPerpSlice = 50;
    AI::RoadblockLocationManager& places = d->getRoadblockLocations();
    places.allocate(2);
    places.getLocation(0).place(0, &locators[0], 40);  // behind
    // From slice 50 this place is 20 slices ahead and the nearer one going forwards, so both calls
    // below should pick it.
    places.getLocation(1).place(1, &locators[1], 70);
    AI::Chase* chase = d->getChase(0);
    chase->start(cop, perp, 1);

    // No roadblock cop: the place is free again.
    chase->getStrategy().roadblock = 1;
    EXPECT_FALSE(d->CallForRoadblock(chase));
    EXPECT_FALSE(places.getLocation(1).isInUse());
    EXPECT_FALSE(chase->isValidRoadblockId());

    BodyCop* first = RoadblockCop(0, 2.25f);
    BodyCop* second = RoadblockCop(1, 2.25f);
    d->addRoadblockCop(first);
    d->addRoadblockCop(second);
    AI::Spikestrip* strip = Strip(d->getSpikestrips());
    ASSERT_NE(strip, nullptr);
    // Strip returns it already lent out, so it is put back for the dispatcher to take.
    strip->deactivate();
    chase->getStrategy().roadblock = 2;  // two cops and a strip
    // Emptied so that the last argument checked below comes from this call and not from the failed
    // one.
    arguments.clear();
    trace.clear();
    EXPECT_TRUE(d->CallForRoadblock(chase));
    EXPECT_EQ(chase->getRoadblockId(), 1);
    AI::RoadblockLocation& place = places.getLocation(1);
    EXPECT_EQ(place.getNumCops(), 2);
    EXPECT_EQ(place.getCop(0), first);
    EXPECT_EQ(place.getCop(1), second);
    EXPECT_EQ(place.getSpikestrip(), strip);
    ASSERT_FALSE(arguments.empty());
    EXPECT_TRUE(arguments.back() == 17 || arguments.back() == 18 || arguments.back() == 19) << arguments.back();

    // The perp gets by untouched: announced once.
    chase->setState(AI::Chase::kRunning);
    speech()->AssignUnitId(0, 1);  // the chase's radio unit
    // The place is at slice 70, so the perp is now 25 slices beyond it and counts as past, being
    // less than half the course on.
    gPerpSlice = 95;
    trace.clear();
    arguments.clear();
    d->manageChases();
    EXPECT_TRUE(place.getPerpPassed());
    // The second pass finds the passed flag already set, which is what keeps the message from
    // being repeated.
    d->manageChases();
    int said = 0;
    for (size_t i = 0; i < trace.size(); ++i)
        if (trace[i] == "Speech::PoliceRadio" && (arguments[i] == 5 || arguments[i] == 6)) {
            ++said;
            EXPECT_EQ(arguments[i], 6) << "no strip hit";
        }
    EXPECT_EQ(said, 1) << "said once";

    // With a punctured tyre nothing is said.
    place.setPerpPassed(false);
    car.GetDamage().Set(2);
    trace.clear();
    d->manageChases();
    EXPECT_TRUE(place.getPerpPassed());
    EXPECT_FALSE(Traced("Speech::PoliceRadio"));

    // Ending the chase frees the place and the strip together, ready for the next roadblock.
    d->endChase(chase);
    EXPECT_FALSE(place.isInUse());
    EXPECT_FALSE(strip->isActive());
    perp->attachCar(nullptr);
}

}  // namespace airoadblock_test
