/*
 * Checks the perp with car bodies, paths and chases in place, setting by hand only the few values
 * a case needs. The fixture joins a perp and a human's player cop to cars; helpers load a network,
 * place a car on a path and build a contact. Several tests walk a table of cases in order, and in
 * the damage tests each row builds on the one before. The evade chance is a static shared by all
 * perps, so the tests that change it put it back to 0.5 at their end.
 */
#include "source/game_objects/ai/aiperp.h"

#include <gtest/gtest.h>

#include <cmath>

#include "source/game_objects/ai/aicoptestkit_test.h"
#include "source/game_objects/ai/ailaneprofile.h"
#include "source/utilities/ai_path/aipathfile.h"
#include "tools/datakit/lib/aipaths.h"

namespace aiperp_test {

// A perp whose distance to go and route length the test sets.
struct Perp : AI::AIPerp {
    Perp() : AIPerp(nullptr) {}
    void setDistanceLeft(float d) { m_distanceLeft = d; }
    // Below zero the real length is used, so a test overrides it only by setting routeLength.
    float getRouteLength() const override { return routeLength >= 0.0f ? routeLength : AIPerp::getRouteLength(); }
    float routeLength = -1.0f;
};

// The human's cop car, its route distance set by the test.
struct PlayerCop : AI::AIPlayerCop {
    PlayerCop() : AIPlayerCop(nullptr) {}
    // Does nothing, so the cop keeps the route distance the test set.
    void update() override {}
    void setRouteDistance(float d) { m_routeDistance = d; }
};

struct Cop : AI::AICop {
    Cop() : AICop(nullptr) {}
    void update() override {}
};

float Distance(const float a[3], const float b[3]) {
    const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

class PerpTest : public aitest::PoliceTest {
protected:
    PerpTest() : PoliceTest("aiperp") {}
    void SetUp() override {
        PoliceTest::SetUp();
        net = aiSystem()->getNetwork(0);
        perp = new Perp;
        player = new PlayerCop;
        Attach(perp, perpCar, 1);
        Attach(player, playerCar, 0);
        // Attach() enables what it attaches, so the perp is switched off again here; a test that
        // needs it running enables it itself.
        perp->setEnabled(false);
        aiSystem()->setLocalHumanCar(0, player);
    }
    void Load(const datakit::AiNetworkSpec& layout) {
        datakit::Bytes bytes = datakit::AiPathsBytes(layout, {});
        // A failed assertion leaves Load() only; the calling test goes on.
        ASSERT_TRUE(AI::AIPaths_Parse("test", bytes.data(), uint32_t(bytes.size()), net));
        net->buildRoute(net->getPath(0)->GetSegment(0)->position());
    }
    void Attach(AI::CarBase* e, Car_tObj& car, int index) {
        car.SetCarIndex(index);
        car.m_body = Newton_Alloc();
        Newton_Init(car.m_body, 1500.0f, 1.0f, 0.7f, 2.5f, 0, 0);
        // AIPerp::onCollision() goes from the contact's body to its owning car and on to the AI
        // entity, so the owner and SetAIEntity() must both be in place for a hit to be recognised.
        car.m_body->owner = &car;
        car.m_body->ownerKind = kNewtonOwnerCar;
        car.m_params.derived.maxSteerAngle = 0.1f;
        car.SetAIEntity(e);
        e->attachCar(&car);
        e->setEnabled(true);
    }
    // Puts the body and the path finder on the same segment; moving only one would leave the car's
    // position and its place on the network in disagreement. Speed runs along the placement's
    // third row in the world and is the third component in the car's own frame.
    void Place(AI::CarBase* e, AI::Path* path, int segment, float speed = 0.0f) {
        float pos[3], rows[3][3];
        path->GetPlacement(segment, pos, rows, false);
        Newton* body = e->getNewton();
        Newton::Setposition(body, pos);
        Newton::SetOrientation(body, &rows[0][0]);
        for (int k = 0; k < 3; ++k) body->linearVel[k] = rows[2][k] * speed;
        e->getCar()->m_linearVelCh[2] = speed;
        AI::NetworkWalker walker(net, path->GetNodeIndex(0));
        walker.setPath(path);
        e->GetPathFinder().setFrom(walker, segment, 1, e);
    }
    // A hit on the perp by the car at impulse / mass.
    NewtonContact Hit(Car_tObj& by, float impact) {
        NewtonContact c = {};
        c.touching = 2;
        c.other = by.m_body;
        // Any mass but zero would do, since onCollision() divides it out again: impact 10 gives
        // momentum 1000, and 1000 / 100 is 10.
        c.mass = 100.0f;
        c.normalMomentum = impact * c.mass;
        return c;
    }

    AI::AINetwork* net = nullptr;
    Car_tObj perpCar, playerCar;
    Perp* perp = nullptr;
    PlayerCop* player = nullptr;
};

TEST_F(PerpTest, ANewOrResetPerpIsSwitchedOffAndParked) {
    Perp* fresh = new Perp;
    EXPECT_FALSE(fresh->IsEnabled());
    EXPECT_EQ(fresh->getDriveState(), AI::CarBase::kParked);
    EXPECT_TRUE(fresh->isOutOfPlay());
    EXPECT_EQ(fresh->getType(), AI::kPerp);
    EXPECT_EQ(fresh->getPersonality().color, 2);
    perp->SetPlayerToBother(player);
    perp->setEnabled(true);
    perp->reset();
    EXPECT_FALSE(perp->IsEnabled());
    EXPECT_EQ(perp->getDriveState(), AI::CarBase::kParked);
    EXPECT_EQ(perp->GetPlayerToBother(), nullptr);
    EXPECT_EQ(perp->getPulledOverTick(), 0);
    EXPECT_TRUE(perp->getEvadeRoadblocks());

    // The player cop off the network has no route distance; a reset gives -1.
    player->updateRouteDistance();
    EXPECT_EQ(player->getRouteDistance(), AI::AIPlayerCop::kNoRouteDistance);
    player->reset();
    EXPECT_EQ(player->getRouteDistance(), -1.0f);
}

TEST_F(PerpTest, TheGapToThePlayerWrapsAtHalfTheRoute) {
    perp->SetPlayerToBother(player);
    perp->routeLength = 3000.0f;
    // Half of 3000 is 1500. For 1700 and 100 the raw gap of 1600 is over it, so 3000 comes off and
    // -1400 remains; 1600 and 100 give exactly 1500, which stays, as the comparison is strict. A
    // negative distance on either side gives kNoGap.
    const struct {
        float theirs, mine, gap;
    } cases[] = {{2950, 50, -100},   {50, 2950, 100},    {1600, 100, 1500}, {100, 1600, -1500},
                 {1700, 100, -1400}, {500, 400, 100},    {500, -1, AI::AIPerp::kNoGap},
                 {-1000000, 400, AI::AIPerp::kNoGap}};
    for (const auto& c : cases) {
        player->setRouteDistance(c.theirs);
        perp->setDistanceLeft(c.mine);
        EXPECT_EQ(perp->gapToPlayer(), c.gap) << c.theirs << " " << c.mine;
    }
    // A player cop off the network has no place to offer: the perp stays, to try again later.
    float before[3];
    for (int k = 0; k < 3; ++k) before[k] = perp->getPosition()[k];
    perp->warp(false);
    EXPECT_EQ(Distance(before, perp->getPosition()), 0.0f);
    EXPECT_TRUE(boxes.empty());

    perp->SetPlayerToBother(nullptr);
    // A distance of 0 or more is needed to reach the assertion; below 0 gapToPlayer() returns
    // before it.
    perp->setDistanceLeft(400);
    EXPECT_EQ(perp->gapToPlayer(), AI::AIPerp::kNoGap);
    EXPECT_TRUE(Asserted("m_playerToBother"));
    // Emptied so that the next check can only be met by warp()'s own assertion.
    boxes.clear();
    perp->warp(false);
    EXPECT_TRUE(Asserted("m_playerToBother"));
}

TEST_F(PerpTest, AFarPerpOutOfSightWarpsAheadOfItsPlayer) {
    Load(datakit::AiOval(1500.0f, 900.0f, 0.0f, 40));
    AI::Path* p1 = net->getPath(0);
    AI::Path* p3 = net->getPath(2);
    Tune(AI::kTunePerpWarpFrom, 400.0f);
    Tune(AI::kTunePerpWarpTo, 200.0f);
    PlayerCop* other = new PlayerCop;
    Car_tObj otherCar;
    Attach(other, otherCar, 2);
    // Registered as a second human car, so that isHumanNear() can find it close to the perp.
    aiSystem()->setLocalHumanCar(1, other);
    perp->SetPlayerToBother(player);
    perp->setEnabled(true);
    perp->routeLength = 10000.0f;
    // With warpFrom at 400, gaps of 450 either way warp and 350 does not. At -450 a human 250 away
    // blocks the warp, being inside the kWarpClearance of 300, and one 350 away does not.
    const struct {
        float otherToPerp;  // metres from the perp along x, -1: far away
        float gap;
        bool warps;
    } cases[] = {{-1, -450, true}, {250, -450, false}, {350, -450, true}, {-1, -350, false}, {-1, 450, true}};
    for (const auto& c : cases) {
        // All three are placed afresh for each case, because a warp moves the perp onto the
        // player's path.
        Place(player, p1, 10);
        Place(perp, p3, 20);
        Place(other, p3, 35);
        if (c.otherToPerp >= 0.0f) {
            float at[3];
            for (int k = 0; k < 3; ++k) at[k] = Newton::Getposition(perp->getNewton())[k];
            at[0] += c.otherToPerp;
            Newton::Setposition(other->getNewton(), at);
        }
        player->setRouteDistance(5000.0f);
        // gapToPlayer() takes this from the player's 5000, so a gap of -450 needs 5450 here. Half
        // the route of 10000 is far above these gaps, so nothing wraps.
        perp->setDistanceLeft(5000.0f - c.gap);
        float before[3];
        for (int k = 0; k < 3; ++k) before[k] = perp->getPosition()[k];
        perp->update();
        const bool moved = Distance(before, perp->getPosition()) > 1.0f;
        EXPECT_EQ(moved, c.warps) << c.otherToPerp << " " << c.gap;
        if (!moved) continue;
        // warpTo ahead of the player along its route, on the player's path.
        EXPECT_EQ(perp->getPath(), p1);
        const float ahead = perp->GetPathFinder().currentSegment()->distance - p1->GetSegment(10)->distance;
        EXPECT_GE(ahead, 200.0f);
        EXPECT_LT(ahead, 300.0f);
    }
}

TEST_F(PerpTest, TheFirstCopsHitsWreckThePerpAndTheOthersDoNot) {
    Tune(AI::kTunePerpMinDamageImpact, 5.0f);
    Tune(AI::kTunePerpMaxDamageImpact, 15.0f);
    Cop* lead = new Cop;
    Cop* second = new Cop;
    Car_tObj leadCar, secondCar;
    Attach(lead, leadCar, 3);
    Attach(second, secondCar, 4);
    perp->setEnabled(true);
    AI::Chase chase;
    perp->onCollision(Hit(leadCar, 10.0f));
    EXPECT_EQ(perp->getDamage(), 0.0f);  // no chase
    chase.start(lead, perp, 1);
    chase.addCop(second);
    // Damage carries over from row to row. With limits of 5 and 15 the lead's 4 adds nothing and
    // each 10 adds (10 - 5) / 10 = 0.5, so the second one reaches 1 and registers the cops' win.
    // The second cop's hits, even at 30, add nothing.
    const struct {
        Car_tObj* by;
        float impact, damage;
        int winner;
    } hits[] = {{&secondCar, 14.0f, 0.0f, 0}, {&leadCar, 4.0f, 0.0f, 0},  {&leadCar, 10.0f, 0.5f, 0},
                {&secondCar, 30.0f, 0.5f, 0}, {&leadCar, 10.0f, 1.0f, 1}};
    for (const auto& h : hits) {
        perp->onCollision(Hit(*h.by, h.impact));
        EXPECT_FLOAT_EQ(perp->getDamage(), h.damage) << h.impact;
        EXPECT_EQ(chase.getWinner(), h.winner) << h.impact;
    }
    EXPECT_EQ(perp->getDriveState(), AI::CarBase::kPullingOver);
    EXPECT_TRUE(perp->isOutOfPlay());
    // Leaving the chase clears the damage; a single hit at the upper limit wrecks at once.
    chase.end();
    EXPECT_EQ(perp->getDamage(), 0.0f);
    EXPECT_EQ(perp->getDriveState(), AI::CarBase::kPullingOver);  // still pulling over
    AI::Chase next;
    // The perp is still pulling over from the last chase, so it is set driving again before the
    // next one.
    perp->park(false);
    next.start(lead, perp, 1);
    perp->onCollision(Hit(leadCar, 15.0f));
    EXPECT_EQ(perp->getDamage(), 1.0f);
    EXPECT_EQ(next.getWinner(), AI::Chase::kCopsWin);
}

TEST_F(PerpTest, BarrelsDamageOnlyAChasedPerp) {
    Cop* lead = new Cop;
    Car_tObj leadCar;
    Attach(lead, leadCar, 3);
    perp->setEnabled(true);
    perp->applyProjectileDamage(0.5f);
    EXPECT_EQ(perp->getDamage(), 0.0f);
    AI::Chase chase;
    chase.start(lead, perp, 1);
    // The rows add up: -3 counts as 0, then 0.25 + 0.5 = 0.75, and 7 is cut to 1 before the total
    // is capped at 1.
    const struct {
        float amount, damage;
    } cases[] = {{-3.0f, 0.0f}, {0.25f, 0.25f}, {0.5f, 0.75f}, {7.0f, 1.0f}};
    for (const auto& c : cases) {
        perp->applyProjectileDamage(c.amount);
        EXPECT_FLOAT_EQ(perp->getDamage(), c.damage) << c.amount;
    }
    EXPECT_EQ(chase.getWinner(), AI::Chase::kCopsWin);
}

TEST_F(PerpTest, AboutHalfTheChasesEvadeRoadblocks) {
    AI::Chase chase;
    // Over 1000 joins at 0.5 the standard deviation is about 16, so 450 to 550 leaves some three
    // of them on either side. At 0 up to two are allowed, since a draw of exactly 0 still evades.
    const struct {
        float chance;
        int lo, hi;
    } cases[] = {{0.5f, 450, 550}, {1.0f, 1000, 1000}, {0.0f, 0, 2}};
    for (const auto& c : cases) {
        AI::AIPerp::ms_perpEvadeRoadblock = c.chance;
        int evading = 0;
        for (int i = 0; i < 1000; ++i) {
            perp->join(&chase);
            evading += perp->getEvadeRoadblocks();
            perp->leave(&chase);
            EXPECT_TRUE(perp->getEvadeRoadblocks());
        }
        EXPECT_GE(evading, c.lo) << c.chance;
        EXPECT_LE(evading, c.hi) << c.chance;
    }
    AI::AIPerp::ms_perpEvadeRoadblock = 0.5f;
}

TEST_F(PerpTest, RoadblockCopsAreSeenOnlyWhileEvading) {
    AI::Path* road = aitest::StraightRoad(60);
    net->addPath(road);
    Tune(AI::kTuneRacerObserveCarSide, -10.0f);
    Tune(AI::kTuneRacerObserveCarOncomming, -10.0f);
    Cop* roadblock = new Cop;
    Car_tObj roadblockCar;
    Attach(roadblock, roadblockCar, 3);
    perp->setEnabled(true);
    Place(perp, road, 10, 20.0f);
    Place(roadblock, road, 13);
    const float* aim = road->GetSegment(14)->position();
    auto weighed = [&](bool evade, bool roadblockCop) {
        AI::AIPerp::ms_perpEvadeRoadblock = evade ? 1.0f : 0.0f;
        AI::Chase chase;
        perp->join(&chase);
        roadblock->setRoadblockCop(roadblockCop);
        AI::AILaneProfile profile;
        EXPECT_TRUE(profile.Update(perp, 5.0f, perp->GetPathFinder(), aim, 20.0f, 0.0f));
        perp->addToLaneProfile(profile, roadblock, 20.0f);
        // Called after the cop has been weighed, because leave() turns evading back on.
        perp->leave(&chase);
        float total = 0.0f;
        // Absolute values, so positive and negative scores cannot cancel out and look like an
        // unseen cop.
        for (int lane = 0; lane < AI::AILP_MAXLANES; ++lane) total += std::fabs(profile.getScore(lane));
        return total;
    };
    EXPECT_GT(weighed(true, true), 0.0f);
    EXPECT_EQ(weighed(false, true), 0.0f);
    EXPECT_GT(weighed(false, false), 0.0f);  // an ordinary cop is always seen
    AI::AIPerp::ms_perpEvadeRoadblock = 0.5f;
}

TEST_F(PerpTest, ACaughtPerpBlinksUntilItIsSwitchedOff) {
    AI::Path* road = aitest::StraightRoad(60);
    net->addPath(road);
    perp->setEnabled(true);
    Place(perp, road, 10);
    perp->park(false);
    const int32_t start = SimClock::Get().GetTicks();
    perp->setPullingOver();
    EXPECT_EQ(perp->getPulledOverTick(), start);
    int switchedOffAt = -1;
    // Bounded at 400 ticks, so a perp that never switches off ends the loop with -1 and fails the
    // last check.
    for (int t = 0; t < 400 && switchedOffAt < 0; ++t) {
        DriverInput controls;
        if (perp->isPullingOver())
            perp->pullOverControl(controls);
        else
            perp->parkedControl(controls);
        if (!perp->IsEnabled()) {
            switchedOffAt = t;
            EXPECT_FALSE(perp->isHidden(nullptr));
            break;
        }
        // Hidden in ticks 0 to 11 and shown in 12 to 23; at t = 25, 25 / 12 gives 2, which is
        // even, so it is hidden again.
        EXPECT_EQ(perp->isHidden(nullptr), (t / 12) % 2 == 0) << t;
        EXPECT_TRUE(perp->isOutOfPlay());
        Ticks(1);
    }
    EXPECT_EQ(switchedOffAt, 300);  // parked on the first update, off 300 ticks later
}

}  // namespace aiperp_test
