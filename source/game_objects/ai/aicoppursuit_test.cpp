// The computer cop's chase driving on datakit's test roads.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "source/game_objects/ai/aicoptestkit_test.h"
#include "source/utilities/ai_path/aipathfile.h"
#include "tools/datakit/lib/aipaths.h"

namespace aicoppursuit_test {

// A racing car that drives nothing of its own, of the given kind.
struct Suspect : AI::RacerBase {
    // The kind is a plain field, so a test can turn the same car from a racer into a player
    // halfway through.
    explicit Suspect(int type) : RacerBase(nullptr), type(type) {}
    int getType() const override { return type; }
    void update() override {}
    void Control(DriverInput&) override {}
    int type;
};

// A computer cop that stays where the test placed it between AI passes.
struct Cop : AI::AICop {
    // With update empty, the pursuit code runs on this cop only when a test calls it, by Drive or
    // directly, and the state set by Place is what that call sees.
    Cop() : AICop(nullptr) {}
    void update() override {}
};

float Distance(const float a[3], const float b[3]) {
    const float d[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

bool OnTrack(const float*) { return true; }
bool OffTrack(const float*) { return false; }

// A test first gives the network its roads, by Load or addPath, then starts the chase, places the
// cars and runs the cop's driving by hand. Place needs the path's nodes in the network, and no
// physics step is run by these helpers, so a car's motion is what Place wrote.
class PursuitTest : public aitest::PoliceTest {
protected:
    PursuitTest() : PoliceTest("aicoppursuit") {}
    void SetUp() override {
        PoliceTest::SetUp();
        // The hook is static and shared by all cops, so TearDown has to put the earlier one back
        // or the next fixture would inherit this one.
        AI::AICop::ms_onTrack = OnTrack;
        net = aiSystem()->getNetwork(0);
        cop = new Cop;
        perp = new Suspect(AI::kRacer);
        Attach(cop, copCar, 3);
        Attach(perp, perpCar, 0);
        Tune(AI::kTuneCopContentLagDistMax, 100.0f);
        Tune(AI::kTuneGlobalObserveWorldBest, 10.0f);  // the lane choice keeps the aim's lane
    }
    void TearDown() override {
        AI::AICop::ms_onTrack = savedOnTrack;
        PoliceTest::TearDown();
    }
    void Load(const datakit::AiNetworkSpec& layout) {
        datakit::Bytes bytes = datakit::AiPathsBytes(layout, {});
        ASSERT_TRUE(AI::AIPaths_Parse("test", bytes.data(), uint32_t(bytes.size()), net));
    }
    // Gives the entity a car with a body of its own. Place writes position, orientation and
    // velocity straight into that body, so every entity must be attached before it is placed.
    void Attach(AI::CarBase* e, Car_tObj& car, int index) {
        car.SetCarIndex(index);
        car.m_body = Newton_Alloc();
        Newton_Init(car.m_body, 1500.0f, 1.0f, 0.7f, 2.5f, 0, 0);
        car.m_params.derived.maxSteerAngle = 0.1f;
        car.SetAIEntity(e);
        e->attachCar(&car);
        e->setEnabled(true);
    }
    // On the path's segment driving the direction at the forward speed, moved across by lateral
    // metres along the segment's side vector; facing the other way when `facing` is -direction.
    void Place(AI::CarBase* e, AI::Path* path, int segment, int direction, float speed, float lateral = 0.0f,
               int facing = 0) {
        // Zero means that the car faces the way it drives. Only the body is turned by `facing`;
        // the path finder below still gets `direction`, which is how a cop can stand backwards on
        // its route.
        if (facing == 0) facing = direction;
        float pos[3], rows[3][3];
        path->GetPlacement(segment, pos, rows, facing < 0);
        AI::SegmentFrame f;
        path->GetFrame(segment, &f);
        pos[0] += f.side[0] * lateral;
        // The placement's z has the opposite sign to the segment frame's, so the sideways step is
        // added in x but taken away in z.
        pos[2] -= f.side[2] * lateral;
        Newton* body = e->getNewton();
        Newton::Setposition(body, pos);
        Newton::SetOrientation(body, &rows[0][0]);
        // The third row is the body's forward axis. The velocity follows the nose, so a car placed
        // facing back also rolls back.
        for (int k = 0; k < 3; ++k) body->linearVel[k] = rows[2][k] * speed;
        // The car's own forward speed is written as well, because nothing here works it out from
        // the body's velocity.
        e->getCar()->m_linearVelCh[2] = speed;
        // The walker starts at the node the car has come from: the path's first node when driving
        // with it, its second when driving against it.
        AI::NetworkWalker walker(net, path->GetNodeIndex(direction > 0 ? 0 : 1));
        walker.setPath(path);
        // Setting the finder also lets it choose the next path, with the entity's chase as it
        // stands now. At a fork it therefore matters whether Place comes before or after Chase.
        e->GetPathFinder().setFrom(walker, segment, direction, e);
    }
    // The chase of the perp by the cop, past its starting phase.
    void Chase(int tactic = AI::kTacticBasic) {
        // The tactic is set last, on a chase already moved on to its running state, so a test
        // starts from exactly the tactic it asked for.
        chase.start(cop, perp, 1);
        chase.setState(AI::Chase::kRunning);
        cop->setPursuitTactic(tactic);
    }
    // One pass of the chase driving. The controls start out fresh each time, so a value the cop
    // leaves alone cannot come from an earlier pass.
    DriverInput Drive() {
        UpdateList();
        DriverInput controls;
        cop->pursuitControl(controls);
        return controls;
    }

    AI::AINetwork* net = nullptr;
    Car_tObj copCar, perpCar;
    Cop* cop = nullptr;
    Suspect* perp = nullptr;
    AI::Chase chase;
    // Taken when the fixture is constructed, which is before SetUp puts in its own hook.
    bool (*savedOnTrack)(const float*) = AI::AICop::ms_onTrack;
};

TEST_F(PursuitTest, AFarHumanPerpPullsAnUnseenCopUpBehindIt) {
    Load(datakit::AiOval(1500.0f, 900.0f, 0.0f, 40));
    AI::Path* p1 = net->getPath(0);
    AI::Path* p2 = net->getPath(1);
    const float warpTo = 100.0f;
    Tune(AI::kTuneCopWarpTo, warpTo);
    perp->type = AI::kPlayer;
    aiSystem()->setLocalHumanCar(0, perp);
    Suspect* other = new Suspect(AI::kPlayer);
    Car_tObj otherCar;
    Attach(other, otherCar, 1);
    Place(other, p2, 39, 1, 0.0f);  // far away
    aiSystem()->setLocalHumanCar(1, other);
    Chase();

    enum Change { kNone, kWarpFromIsTheGap, kAIPerp, kHumanBesideTheCop, kHumanOnTheWay, kOffTrack, kCopFacingBack };
    // Each change breaks or bends one condition of the warp. All cars are placed again at the
    // start of each pass, so no pass depends on the one before it. Only kNone and kHumanOnTheWay
    // should still move the cop.
    for (Change change : {kNone, kWarpFromIsTheGap, kAIPerp, kHumanBesideTheCop, kHumanOnTheWay, kOffTrack,
                          kCopFacingBack}) {
        perp->type = change == kAIPerp ? AI::kRacer : AI::kPlayer;
        Place(perp, p1, 36, 1, 20.0f);
        Place(cop, p1, 4, 1, 20.0f, 0.0f, change == kCopFacingBack ? -1 : 1);
        Place(other, p2, 39, 1, 0.0f);
        AI::AICop::ms_onTrack = change == kOffTrack ? OffTrack : OnTrack;
        float copAt[3], perpAt[3];
        for (int k = 0; k < 3; ++k) {
            copAt[k] = cop->getPosition()[k];
            perpAt[k] = perp->getPosition()[k];
        }
        const float gap = Distance(copAt, perpAt);
        // One metre under the gap lets the warp happen; exactly the gap must refuse it, which pins
        // the comparison as strictly greater.
        Tune(AI::kTuneCopWarpFrom, change == kWarpFromIsTheGap ? gap : gap - 1.0f);

        // The first best-line point behind the perp far enough from it and from the humans.
        const AI::PathFinder& finder = perp->GetPathFinder();
        // The second human stands at segment 24, twelve behind the perp, before the expected point
        // is worked out. The search has to pass over the points within 250 m of it and settle
        // elsewhere, so the cop still moves.
        if (change == kHumanOnTheWay) {
            AI::SegmentFrame f;
            finder.frameAhead(-12, &f);
            Place(other, p1, 36 - 12, 1, 0.0f);
        }
        float expected[3] = {};
        // Walks back from the perp one segment at a time. The break leaves `expected` at the first
        // point that meets both distances.
        for (int n = -1; n >= finder.minOffsetBehind(0); --n) {
            AI::SegmentFrame f;
            finder.frameAhead(n, &f);
            for (int k = 0; k < 3; ++k) expected[k] = f.position[k] + f.bestOffset[k];
            if (Distance(expected, perpAt) > warpTo && cop->distanceToNearestHuman(expected) > 250.0f) break;
        }
        // Placed only after the search, so the expected point is unaffected: this human is one
        // segment from the cop at segment 4 and must forbid the move by itself.
        if (change == kHumanBesideTheCop) Place(other, p1, 5, 1, 0.0f);

        // Earlier placements may have left entries, and the rolling reset checked below has to
        // come from this call.
        trace.clear();
        const bool moved = cop->teleportTowardPerp();
        EXPECT_EQ(moved, change == kNone || change == kHumanOnTheWay) << change;
        if (!moved) {
            EXPECT_LT(Distance(cop->getPosition(), copAt), 0.01f) << change;
            continue;
        }
        const float* now = cop->getPosition();
        EXPECT_NEAR(now[0], expected[0], 0.01f) << change;
        EXPECT_NEAR(now[2], expected[2], 0.01f) << change;
        EXPECT_GT(Distance(now, perpAt), 250.0f) << change;  // the perp is a human too
        EXPECT_GT(cop->distanceToNearestHuman(now), 250.0f) << change;
        EXPECT_LE(Distance(now, perpAt), gap) << change;
        // Rolling at 1.2 times the perp's speed, gas on.
        EXPECT_TRUE(Traced("Car_tObj::DoRollingReset")) << change;
        EXPECT_NEAR(copCar.m_linearVelCh[2], 24.0f, 0.001f) << change;
        EXPECT_EQ(cop->getThrottle(), 1.0f) << change;
        // Facing along the way to the perp.
        float forward[3];
        cop->getForward(forward);
        float ground[3];
        p1->GetGroundDirection(cop->getSegmentIndex(), ground);
        // A dot product over 0.9 means, for unit vectors, that the cop's nose is within about 26
        // degrees of the road's direction.
        EXPECT_GT(forward[0] * ground[0] + forward[2] * ground[2], 0.9f) << change;
    }
}

TEST_F(PursuitTest, AFastCopKeepsItsWayUntilItHasSlowed) {
    AI::Path* road = aitest::StraightRoad(60);
    net->addPath(road);
    Chase();
    // Driving away from the perp, with the path and against it.
    const struct {
        // The cop stands at segment 20. A perp at 10 is behind it when it drives with the path,
        // and one at 30 is behind it when it drives against the path.
        int copDirection, perpSegment;
    } ways[] = {{1, 10}, {-1, 30}};
    for (const auto& w : ways) {
        for (float speed : {20.0f, 13.0f}) {
            Place(perp, road, w.perpSegment, 1, 0.0f);
            Place(cop, road, 20, w.copDirection, speed);
            Drive();
            if (speed > 13.4109f) {
                EXPECT_EQ(cop->getPursuitDirection(), w.copDirection);
                EXPECT_EQ(cop->GetPathFinder().getDirection(), w.copDirection);
                // Above the limit the cop brakes towards zero but keeps its direction; the turn is
                // made in a later pass, once it is slow enough.
                EXPECT_EQ(cop->getTargetSpeed(), 0.0f);
            } else {
                EXPECT_EQ(cop->getPursuitDirection(), -w.copDirection);
                EXPECT_EQ(cop->GetPathFinder().getDirection(), -w.copDirection);  // turned round
            }
        }
    }
}

TEST_F(PursuitTest, AContentCopStaysItsLagBack) {
    AI::Path* road = aitest::StraightRoad(60);
    net->addPath(road);
    Tune(AI::kTuneCopContentLagTime, 1.0f);
    Tune(AI::kTuneCopContentLagDist, 10.0f);
    const struct {
        int gapSegments;
        // Segments are 10 m long. The lag is 1 s at the perp's 20 m/s plus 10 m, 30 m in all, held
        // to lagMax, and the wanted speed is the perp's plus the metres beyond the lag. A 50 m gap
        // gives 20 + 20 = 40; a 30 m gap with the lag held to 25 gives 25; a 20 m gap gives 10.
        float lagMax, wanted;
    } cases[] = {{3, 100.0f, 20.0f}, {5, 100.0f, 40.0f}, {3, 25.0f, 25.0f}, {2, 100.0f, 10.0f}};
    Chase(AI::kTacticContentToPursue);
    for (const auto& c : cases) {
        Tune(AI::kTuneCopContentLagDistMax, c.lagMax);
        Place(perp, road, 10 + c.gapSegments, 1, 20.0f);
        Place(cop, road, 10, 1, 12.0f);  // too slow for a formation
        Drive();
        EXPECT_NEAR(cop->getTargetSpeed(), c.wanted, 0.01f) << c.gapSegments << " " << c.lagMax;
        EXPECT_EQ(cop->getPursuitTactic(), AI::kTacticContentToPursue);
    }
}

TEST_F(PursuitTest, AStunnedCopHoldsItsWheelHalfOfEachPeriod) {
    AI::Path* road = aitest::StraightRoad(60);
    net->addPath(road);
    // This value is read as an integer, so it is written through `i`; Tune would write it as a
    // float.
    aiSystem()->getRaceTune().values[AI::kTuneCopStunModulus].i = 30;
    Chase();
    const struct {
        float applied;
        int held;
    } cases[] = {{0.5f, 63}, {-0.5f, -63}, {1.0f, 127}, {0.3f, 38}};
    for (const auto& c : cases) {
        // Moves on to the next multiple of 30, so that t = 0 opens a period and ticks 0 to 14 are
        // its held half. On a multiple already, it moves a whole period.
        Ticks(30 - SimClock::Get().GetTicks() % 30);
        cop->stun(1.0f);
        copCar.setSteerOutput(c.applied);
        for (int t = 0; t < 30; ++t) {
            // Both cars are put back on every tick, which leaves the clock as the one thing that
            // changes between the two halves.
            Place(perp, road, 20, 1, 25.0f);  // too fast for a formation
            Place(cop, road, 15, 1, 20.0f);
            const DriverInput controls = Drive();
            if (t < 15) {
                EXPECT_EQ(controls.steer, c.held) << c.applied << " tick " << t;
                EXPECT_FLOAT_EQ(cop->getTargetSpeed(), 20.0f) << t;
            } else {
                EXPECT_EQ(controls.steer, 0) << c.applied << " tick " << t;  // straight at the aim
                EXPECT_GT(cop->getTargetSpeed(), 20.0f) << t;
            }
            Ticks(1);
        }
    }
}

TEST_F(PursuitTest, BesideACrawlingPerpTheCopStops) {
    AI::Path* road = aitest::StraightRoad(60);
    net->addPath(road);
    Chase();
    const struct {
        float perpSpeed, lateral;
        bool stops;
    } cases[] = {{1.0f, 4.0f, true}, {2.0f, -4.5f, true}, {3.0f, 4.0f, false}, {1.0f, 5.5f, false}};
    for (const auto& c : cases) {
        Place(perp, road, 10, 1, c.perpSpeed, c.lateral);
        Place(cop, road, 10, 1, 6.0f);
        UpdateList();
        DriverInput controls;
        const bool normal = cop->pursue(controls, 0.0f);
        EXPECT_FALSE(normal);  // stopped, or close quarters
        // The return value is false for a stop and for close quarters alike, so the handbrake bit
        // is what tells them apart.
        EXPECT_EQ((controls.buttons & kInputHandBrake) != 0, c.stops) << c.perpSpeed << " " << c.lateral;
    }
}

TEST_F(PursuitTest, NoChaseRouteOrPerpGivesNoDriving) {
    AI::Path* road = aitest::StraightRoad(60);
    net->addPath(road);
    Place(perp, road, 20, 1, 20.0f);
    Place(cop, road, 10, 1, 20.0f);
    DriverInput controls;
    EXPECT_FALSE(cop->pursue(controls, 0.0f));
    EXPECT_TRUE(Asserted("chase"));
    Chase();
    EXPECT_TRUE(cop->pursue(controls, 0.0f));
    perp->GetPathFinder().reset();  // the perp off the network
    // The earlier calls may have written to `controls`; a fresh input shows that the refused call
    // leaves gas, brake and steering at zero.
    DriverInput none;
    EXPECT_FALSE(cop->pursue(none, 0.0f));
    EXPECT_EQ(none.gas, 0);
    EXPECT_EQ(none.brake, 0);
    EXPECT_EQ(none.steer, 0);
}

TEST_F(PursuitTest, AtAForkTheCopTakesThePerpsBranch) {
    Load(datakit::AiFork());
    AI::Path* stem = net->getPath(0);
    AI::Path* left = net->getPath(1);
    AI::Path* right = net->getPath(2);
    Place(perp, right, 3, 1, 20.0f);
    Place(cop, stem, 2, 1, 20.0f);
    EXPECT_EQ(cop->GetPathFinder().getNextPath(), left);  // no chase: the easier branch
    Chase();
    int direction = 0;
    float distance = 0.0f;
    const AI::Path* first = nullptr;
    ASSERT_TRUE(cop->routeToPerp(&direction, &distance, &first));
    EXPECT_EQ(direction, 1);
    EXPECT_EQ(first, right);
    // What is left of the stem from the cop's segment, plus the way along the right branch to the
    // perp's segment.
    EXPECT_NEAR(distance, stem->GetLength() - stem->GetSegment(2)->distance + right->GetSegment(3)->distance, 0.5f);
    cop->GetPathFinder().clearNext();  // as the cop's update does
    // Placing the cop again makes the finder choose anew, this time with a chase running, and the
    // perp's branch wins over the easier one.
    Place(cop, stem, 2, 1, 20.0f);
    EXPECT_EQ(cop->GetPathFinder().getNextPath(), right);

    // The perp behind on the stem: back the other way.
    Place(perp, stem, 1, 1, 0.0f);
    Place(cop, left, 2, 1, 5.0f);
    ASSERT_TRUE(cop->routeToPerp(&direction, &distance, &first));
    EXPECT_EQ(direction, -1);
    EXPECT_EQ(first, stem);
}

TEST_F(PursuitTest, AlongsideTheCopTakesPlacesAndRamsInPhases) {
    AI::Path* road = aitest::StraightRoad(200);
    net->addPath(road);
    Chase();
    const int32_t start = SimClock::Get().GetTicks();
    // The cars are 6 m apart across the road and level along it. They are put back before each
    // pass, so the phases depend on the clock alone.
    auto drive = [&]() {
        Place(perp, road, 20, 1, 20.0f, 4.0f);
        Place(cop, road, 20, 1, 19.0f, -2.0f);
        Drive();
    };
    drive();
    const int first = cop->getPursuitTactic();
    EXPECT_TRUE(first >= 2 && first <= 4) << first;  // no 5 below 80 mph
    EXPECT_EQ(cop->getNextTacticTick(), start + 900);
    EXPECT_EQ(cop->getNextRamTick(), start + 300);
    EXPECT_FALSE(cop->getRamPhase());

    // On and off: 240 ticks of ramming after the first 300, then 30 in place.
    const struct {
        int at;
        // The first ram starts at 300 and ends at 300 + 240 = 540; after 30 ticks in place the
        // next starts at 570. Each change is checked on its tick and on the one before.
        bool ram;
    } phases[] = {{299, false}, {300, true}, {539, true}, {540, false}, {569, false}, {570, true}};
    for (const auto& p : phases) {
        Ticks(start + p.at - SimClock::Get().GetTicks());
        drive();
        EXPECT_EQ(cop->getRamPhase(), p.ram) << p.at;
        if (!p.ram) continue;
        // The aim moves across toward the perp by at most 0.15 of its distance.
        float aim[3], speed;
        const AI::Segment* segment;
        AI::SegmentFrame frame;
        // Asks for the plain aim at the cop's own 19 m/s, to compare with the aim shifted for the
        // ram.
        ASSERT_TRUE(cop->GetPathFinder().targetAhead(aim, &speed, &segment, &frame, 19.0f, cop->getPosition(), false));
        const float* steer = cop->getSteerTarget();
        const float across = std::fabs(steer[0] - aim[0]);
        EXPECT_NEAR(across, 0.15f * Distance(cop->getPosition(), aim), 0.5f) << p.at;  // lanes are whole metres
        EXPECT_GT(steer[2], cop->getPosition()[2] + 15.0f) << p.at;  // ahead, in world coordinates
    }

    // A new place every 900 ticks, at random; 5 only at 80 mph and more.
    std::set<int> drawn;
    for (int round = 0; round < 40; ++round) {
        // The next draw is due 900 ticks after the last one, so every round lands on a due tick
        // and draws again.
        Ticks(900);
        Place(perp, road, 20, 1, 40.0f, 4.0f);
        Place(cop, road, 20, 1, 39.0f, -2.0f);
        Drive();
        drawn.insert(cop->getPursuitTactic());
        EXPECT_EQ(cop->getNextTacticTick(), SimClock::Get().GetTicks() + 900);
    }
    // At 40 m/s, about 89 mph, place 5 is open. Were the four places equally likely, forty rounds
    // would miss it about once in 100,000 runs.
    EXPECT_EQ(drawn.count(5), 1u);
    for (int tactic : drawn) EXPECT_TRUE(tactic >= 2 && tactic <= 5) << tactic;
}

TEST_F(PursuitTest, NoFormationForAContentCopWhoseChaseIsNearlyLost) {
    AI::Path* road = aitest::StraightRoad(200);
    net->addPath(road);
    Chase(AI::kTacticContentToPursue);
    // With no time left on the meter the content cop keeps its tactic although it is alongside.
    // Giving the meter 1800 and starting it, with the cars unmoved, is enough to let it take a
    // place.
    chase.GetBustMeter()->setDuration(0);  // the countdown run out
    Place(perp, road, 20, 1, 20.0f, 4.0f);
    Place(cop, road, 20, 1, 19.0f, -2.0f);
    Drive();
    EXPECT_EQ(cop->getPursuitTactic(), AI::kTacticContentToPursue);
    chase.GetBustMeter()->setDuration(1800);
    chase.GetBustMeter()->start(SimClock::Get().GetTicks());
    Drive();
    EXPECT_NE(cop->getPursuitTactic(), AI::kTacticContentToPursue);
}

TEST_F(PursuitTest, AnUnknownPlaceCountsAsAlongsideAhead) {
    AI::Path* road = aitest::StraightRoad(200);
    net->addPath(road);
    Chase();
    Place(perp, road, 20, 1, 20.0f, 4.0f);
    Place(cop, road, 20, 1, 19.0f, -2.0f);
    Drive();
    // No ticks pass between the two passes, so the next draw is not due and the 6 must still be
    // there afterwards.
    cop->setPursuitTactic(6);
    Drive();
    EXPECT_TRUE(Asserted("unknown pursuit tactic"));
    EXPECT_EQ(cop->getPursuitTactic(), 6);
}

TEST_F(PursuitTest, ABackupIsPlacedClearOfTheTrafficBehindThePerp) {
    AI::Path* road = aitest::StraightRoad(60);
    net->addPath(road);
    Chase();
    Cop* backup = new Cop;
    Car_tObj backupCar, car1, car2;
    Attach(backup, backupCar, 4);
    Suspect* traffic[2] = {new Suspect(AI::kTraffic), new Suspect(AI::kTraffic)};
    Attach(traffic[0], car1, 5);
    Attach(traffic[1], car2, 6);
    chase.addCop(backup);
    // The perp at 500 m; traffic standing on the places 200 and 210 m behind it, or not at all
    // (parked far ahead).
    const struct {
        int trafficAt[2];
        int placedAt;  // the segment the backup comes to
    } cases[] = {{{59, 59}, 30}, {{30, 59}, 29}, {{30, 29}, 28}};
    for (const auto& c : cases) {
        Place(perp, road, 50, 1, 20.0f);
        Place(backup, road, 5, 1, 0.0f);
        for (int k = 0; k < 2; ++k) Place(traffic[k], road, c.trafficAt[k], 1, 0.0f);
        ASSERT_TRUE(AI::CopDispatcher::instance()->placeBackupCops(&chase, 1, 2)) << c.placedAt;
        float expected[3], rows[3][3];
        road->GetPlacement(c.placedAt, expected, rows, false);
        expected[2] = -expected[2];  // the body's z runs the other way
        EXPECT_LT(Distance(backup->getPosition(), expected), 0.01f) << c.placedAt;
        for (Suspect* t : traffic) EXPECT_GE(Distance(backup->getPosition(), t->getPosition()), 8.0f) << c.placedAt;
        EXPECT_EQ(backup->getThrottle(), 1.0f);
    }
}

}  // namespace aicoppursuit_test
