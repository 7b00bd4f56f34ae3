/*
 * Puts stub racers on small generated road networks and checks lap counting, race distance, grace
 * periods, threat class, spike strips and the racer's side of a chase. The stubs do not move by
 * themselves, so a test places a body, moves the clock or refreshes the neighbour list and then
 * calls the method under test. Sound and network calls land in the fixture's trace with their
 * arguments, and the helpers read the outcome back from there. A racer needs its car attached
 * before it ticks, and a network needs its route built before distances along it mean anything.
 */
#include "source/game_objects/ai/airacerbase.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "port/win/win.h"
#include "source/game_objects/ai/aicartestkit_test.h"
#include "source/game_objects/ai/aichase.h"
#include "source/game_objects/ai/aicopbase.h"
#include "source/game_objects/ai/aispikestrip.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/common/newton.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/ai_path/aipathfile.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/file/iniload.h"
#include "tests/support/installtestkit.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/utilities/text/textsys.h"
#include "tests/support/workdir.h"
#include "tools/datakit/lib/aipaths.h"

namespace airacerbase_test {

// A racer whose type is chosen by the test, because laps, grace and spike strips are handled
// differently for kRacer, kNetCar, kPerp and kPlayer. The empty Control leaves the car where
// standOn puts it.
struct Racer : AI::RacerBase {
    explicit Racer(int type = AI::kRacer) : RacerBase(nullptr), type(type) {}
    int getType() const override { return type; }
    void Control(DriverInput&) override {}
    // On the path at the segment, going towards its node 1, the body on the segment's point.
    void standOn(AI::AINetwork* net, AI::Path* path, int segment) {
        AI::NetworkWalker walker(net, path->GetNodeIndex(0));
        walker.setPath(path);
        m_pathFinder.setFrom(walker, segment, 1, this);
        const float* p = path->GetSegment(segment)->position();
        // Path points and bodies have opposite signs on z: a path point at z = 40 puts the body at
        // z = -40.
        const float at[3] = {p[0], p[1], -p[2]};
        Newton::Setposition(getNewton(), at);
    }
    int type;
};

// Returns whatever wheel mask the test sets, one bit per wheel, so no strip or wheel geometry
// takes part. A mask of 0 means that no wheel is on the strip.
struct Strip : AI::Spikestrip {
    Strip() : Spikestrip(nullptr) {}
    void update() override {}
    int checkWheels(const AI::CarBase*) const override { return mask; }
    int mask = 0;
};

// An inert cop: with update, Control and initiateChase empty it neither moves nor begins a chase
// while a test runs.
struct Cop : AI::CopBase {
    Cop() : CopBase(nullptr) {}
    int getType() const override { return AI::kCop; }
    void update() override {}
    void Control(DriverInput&) override {}
    void initiateChase(AI::RacerBase*, int) override {}
};

// Shares the helpers that give a racer a car, build a route and find places on it. The recorded
// calls sit in trace and arguments, two parallel lists where entry i of one belongs to entry i of
// the other, so a test that clears one must clear both.
class RacerBaseTest : public aitest::SystemsTest {
protected:
    RacerBaseTest() : SystemsTest("airacerbase") {}
    void TearDown() override {
        // The loop override outlives a single network, so it goes back to -1 here; otherwise a
        // forced setting would carry over into the next test.
        AI::AINetwork_SetLoopedOverride(-1);
        SystemsTest::TearDown();
    }
    // The laps reported to the network client.
    std::vector<int> Reports() const {
        // Keeps the order of the calls, so a repeated lap shows up as a repeated number and not as
        // a larger count.
        std::vector<int> laps;
        for (size_t i = 0; i < trace.size(); ++i)
            if (trace[i] == "Client::SendLapStats") laps.push_back(arguments[i]);
        return laps;
    }
    // Counts one entry for each sound started at an emitter, which the spike strip test uses as
    // the number of tyres that burst.
    int Sounds() const {
        int n = 0;
        for (const std::string& t : trace) n += t == "AudioClc_PlayEmitterAt";
        return n;
    }
    Racer* WithCar(Racer* r, Car_tObj* car, int index) {
        car->SetCarIndex(index);
        // The body exists before attachCar, and the car and the racer are linked in both
        // directions before the racer is switched on.
        car->m_body = Newton_Alloc();
        car->SetAIEntity(r);
        r->attachCar(car);
        r->setEnabled(true);
        return r;
    }
    // The route network from datakit's shape, its line at the first path's start, or at the
    // far end (largest z) of a course.
    AI::AINetwork* Network(const datakit::AiNetworkSpec& layout, bool lineAtTheEnd = false) {
        AI::AINetwork* net = aiSystem()->getNetwork(0);
        datakit::Bytes bytes = datakit::AiPathsBytes(layout, {});
        EXPECT_TRUE(AI::AIPaths_Parse("test", bytes.data(), uint32_t(bytes.size()), net));
        const float* line = net->getPath(0)->GetSegment(0)->position();
        // With lineAtTheEnd false the loop ends at once and the line stays at the first path's
        // start. Otherwise the last segments of all paths are compared and the largest z wins.
        for (int p = 0; lineAtTheEnd && p < net->getPathCount(); ++p) {
            const float* last = net->getPath(p)->GetLastSegment()->position();
            if (last[2] > line[2]) line = last;
        }
        // Distances to go are measured to the line given here, so the line has to be settled
        // before the route is built.
        net->buildRoute(line);
        return net;
    }
    // A place whose distance to go lies in the fraction range of the route.
    bool Find(AI::AINetwork* net, float lo, float hi, AI::Path** path, int* segment) {
        // The limits are fractions of this length: on a 1000 m route 0.45 to 0.55 accepts a
        // distance to go from 450 m to 550 m. The first match in path and segment order is taken.
        const float len = net->getRouteLength();
        for (int p = 0; p < net->getPathCount(); ++p) {
            AI::Path* candidate = net->getPath(p);
            for (int s = 0; s < candidate->GetNumSegments(); ++s) {
                float d;
                if (net->routeDistanceAt(candidate, s, candidate->GetSegment(s)->position(), &d) && d >= lo * len &&
                    d <= hi * len) {
                    *path = candidate;
                    *segment = s;
                    return true;
                }
            }
        }
        return false;
    }
};

// Checks that a lap counts when the distance to go jumps from nearly nothing to nearly a full
// route, and that driving back over the line takes it away again. Reports are compared separately
// for a computer racer and a network car.
TEST_F(RacerBaseTest, LapsOnALoopedRoute) {
    AI::AINetwork_SetLoopedOverride(1);
    AI::AINetwork* net = Network(datakit::AiOval());
    ASSERT_GT(net->getRouteLength(), 0.0f);
    AI::Path *before, *after, *half;
    int sBefore, sAfter, sHalf;
    ASSERT_TRUE(Find(net, 0.0f, 0.09f, &before, &sBefore));
    ASSERT_TRUE(Find(net, 0.91f, 1.0f, &after, &sAfter));
    ASSERT_TRUE(Find(net, 0.45f, 0.55f, &half, &sHalf));
    for (int type : {AI::kRacer, AI::kNetCar}) {
        // Both lists are emptied for each type, or the network car's run would still show the
        // racer's reports.
        trace.clear();
        arguments.clear();
        Car_tObj car;
        Racer* r = WithCar(new Racer(type), &car, 3);
        r->reset();
        // The count begins at -1 since the line has not been crossed. Going from before to after
        // the line makes it 0, reversing makes it -1, the second crossing makes it 0, and half a
        // route further on it stays 0.
        const struct {
            AI::Path* path;
            int segment;
            int laps;
        } steps[] = {{before, sBefore, -1}, {after, sAfter, 0}, {before, sBefore, -1},
                     {after, sAfter, 0},    {half, sHalf, 0}};
        for (const auto& s : steps) {
            r->standOn(net, s.path, s.segment);
            r->doTick(true);
            EXPECT_EQ(r->getLapsCompleted(), s.laps) << type;
        }
        // At the last step the lap count is 0 and about half the route is left, so the distance is
        // (0 + 1) x length - 0.5 x length, or half a route.
        EXPECT_LT(r->getRaceDistance(), net->getRouteLength());
        // Laps 0 twice (over the line, back, over again); a network car reports nothing.
        EXPECT_EQ(Reports(), type == AI::kRacer ? std::vector<int>({0, 0}) : std::vector<int>()) << type;
    }
}

TEST_F(RacerBaseTest, APointToPointEndIsReportedOnce) {
    AI::AINetwork_SetLoopedOverride(0);
    // The line goes to the far end of the chain, so the distance to go runs down to nothing there.
    AI::AINetwork* net = Network(datakit::AiChain(), true);
    Car_tObj car;
    Racer* r = WithCar(new Racer, &car, 1);
    r->reset();
    AI::Path *start, *end;
    int sStart, sEnd;
    ASSERT_TRUE(Find(net, 0.5f, 1.0f, &start, &sStart));
    ASSERT_TRUE(Find(net, -1.0f, 0.0f, &end, &sEnd));  // the end: nothing left to go
    r->standOn(net, start, sStart);
    r->doTick(true);
    // Five ticks at the same place past the line: each new tick could count another lap if being
    // past the end were enough by itself.
    for (int i = 0; i < 5; ++i) {
        r->standOn(net, end, sEnd);
        r->doTick(true);
    }
    // A car that stays past the end finishes once, and its race distance stays one course long.
    EXPECT_EQ(Reports(), std::vector<int>({0}));
    EXPECT_EQ(r->getLapsCompleted(), 0);
    // With the lap count at 0 and nothing left to go the result is one route length. A second
    // counted lap would make it two, far beyond the 1 m of slack.
    EXPECT_LE(r->getRaceDistance(), net->getRouteLength() + 1.0f);
    EXPECT_GT(r->getRaceDistance(), 0.0f);
}

TEST_F(RacerBaseTest, ARouteWithoutLengthHasNoRaceDistance) {
    Car_tObj car;
    Racer* r = WithCar(new Racer, &car, 1);
    r->reset();
    r->doTick(true);  // the network has no route
    // The value of RacerBase::kNoRaceDistance, far below real distances, so such a racer ranks
    // last.
    EXPECT_EQ(r->getRaceDistance(), -1000000.0f);
}

TEST_F(RacerBaseTest, GracePeriods) {
    // Ten seconds make 600 ticks, the length of the loop below, against the fixed 300 ticks of a
    // human's short grace.
    aiSystem()->getRaceTune().values[AI::kTunePerpGracePeriod].f = 10.0f;
    Racer* perp = new Racer(AI::kPerp);
    Racer* human = new Racer(AI::kPlayer);
    EXPECT_FALSE(perp->isInGracePeriod(false));
    // Moves the clock on first, so that the start recorded is not 0, the value the field has
    // before a grace period begins.
    for (int i = 0; i < 5; ++i) SimClock::Get().Tick();
    perp->setGraceStart(SimClock::Get().GetTicks());
    human->setGraceStart(SimClock::Get().GetTicks());
    for (int t = 1; t <= 600; ++t) {
        SimClock::Get().Tick();
        ASSERT_TRUE(perp->isInGracePeriod(false)) << t;
        // The two ends differ: the long grace still holds at tick 600, while the short one is
        // already over at tick 300.
        ASSERT_EQ(human->isInGracePeriod(true), t < 300) << t;
    }
    SimClock::Get().Tick();
    EXPECT_FALSE(perp->isInGracePeriod(false));
    EXPECT_FALSE(perp->isInGracePeriod(false));  // cleared
    EXPECT_FALSE(human->isInGracePeriod(false));  // asked without the short grace: the long one, run out
}

TEST_F(RacerBaseTest, ThreatClassByRacePosition) {
    aiSystem()->getRaceTune().values[AI::kTuneCopThreatRadius].f = 100.0f;
    aiSystem()->getRaceTune().values[AI::kTuneCopThreatRacePositionFactor].f = 0.5f;
    Car_tObj car;
    Racer* r = WithCar(new Racer, &car, 1);
    Cop* cop = new Cop;  // without a car it stands at the origin
    cop->setEnabled(true);
    // Fourth place with a factor of 0.5 would shrink the radius in a race. The car at 80 m must
    // still get class 1 here, which shows that the place is ignored.
    r->setRacePosition(4);
    // Without a race every racer has the full radius.
    for (float x : {80.0f, 120.0f}) {
        const float at[3] = {x, 0, 0};
        Newton::Setposition(car.m_body, at);
        AI::Entity::ms_list->update();
        AI::Entity::ms_list->update();  // both halves of the pairs
        EXPECT_EQ(r->getThreatClass(cop), x < 100.0f ? 1 : 4) << x;
    }
}

TEST_F(RacerBaseTest, SpikeStripsPunctureOnce) {
    Car_tObj car;
    Racer* r = WithCar(new Racer(AI::kPerp), &car, 2);
    Strip* strip = new Strip;
    strip->activate();  // lent out: on
    AI::Entity::ms_list->update();  // neighbours
    // Strips are found among the racer's neighbours. Without this check the next line could pass
    // merely because the strip was not in the list.
    ASSERT_GT(r->getNumNeighbours(), 0);
    EXPECT_FALSE(r->checkSpikeStrips());
    strip->mask = 0x6;  // wheels 1 and 2
    SimClock::Get().Tick();
    EXPECT_TRUE(r->checkSpikeStrips());
    EXPECT_EQ(Sounds(), 2);
    EXPECT_TRUE(car.GetDamage().IsSet(1));
    EXPECT_TRUE(car.GetDamage().IsSet(2));
    EXPECT_FALSE(car.GetDamage().IsSet(0));
    EXPECT_EQ(r->getSpikeHitKind(), 1);  // neither wheel 0 nor 3
    EXPECT_TRUE(r->getRoadblockHit());
    // Kept to show that a car still on the strip has its hit time moved forward by one tick,
    // although its tyres are already flat.
    const int first = r->getSpikeHitTick();
    SimClock::Get().Tick();
    EXPECT_TRUE(r->checkSpikeStrips());  // still on it: the hit is refreshed, no new sound
    EXPECT_EQ(Sounds(), 2);
    EXPECT_EQ(r->getSpikeHitTick(), first + 1);
    // Binary 1001, wheels 0 and 3, which turns the recorded kind from 1 to 0.
    strip->mask = 0x9;
    r->checkSpikeStrips();
    EXPECT_EQ(r->getSpikeHitKind(), 0);

    // A human's car only in a chase.
    Car_tObj humanCar;
    // The strip still reports mask 0x9, so wheel 0 would be punctured if a human outside a chase
    // were not left out.
    Racer* human = WithCar(new Racer(AI::kPlayer), &humanCar, 0);
    AI::Entity::ms_list->update();
    EXPECT_FALSE(human->checkSpikeStrips());
    EXPECT_FALSE(humanCar.GetDamage().IsSet(0));
}

TEST_F(RacerBaseTest, ContactWithARoadblockCop) {
    Car_tObj car, copCar;
    Racer* r = WithCar(new Racer, &car, 1);
    Cop* cop = new Cop;
    copCar.m_body = Newton_Alloc();
    // The contact names just a body. The owner and its kind lead from that body to the car, and
    // the car leads to the cop.
    copCar.m_body->owner = &copCar;
    copCar.m_body->ownerKind = kNewtonOwnerCar;
    copCar.SetAIEntity(cop);
    NewtonContact contact{};
    contact.other = copCar.m_body;
    r->onCollision(contact);
    EXPECT_FALSE(r->getRoadblockHit());
    cop->setRoadblockCop(true);
    r->onCollision(contact);
    EXPECT_TRUE(r->getRoadblockHit());
    // A reset forgets the roadblock hit but leaves the racer switched on.
    r->reset();
    EXPECT_FALSE(r->getRoadblockHit());
    EXPECT_TRUE(r->IsEnabled());
}

TEST_F(RacerBaseTest, TheRacersSideOfAChase) {
    Car_tObj car;
    Racer* r = WithCar(new Racer(AI::kPerp), &car, 1);
    // A spike hit also sets the roadblock flag, which gives join something to clear.
    r->recordSpikeHit(0);
    AI::Chase chase;
    AI::Chaser* chaser = r->asChaser();
    ASSERT_EQ(chaser, static_cast<AI::Chaser*>(r));
    chaser->join(&chase);
    EXPECT_EQ(chaser->getChase(), &chase);
    EXPECT_FALSE(r->getRoadblockHit());  // cleared when a chase begins
    EXPECT_EQ(chaser->getJoins(), 1);

    chaser->result(2);
    EXPECT_EQ(r->getDriveState(), AI::CarBase::kNormal);
    chaser->result(1);  // the cops won
    EXPECT_TRUE(r->isPullingOver());
    car.GetDamage().Set(2);
    // The winner has to be in the chase before leave is called, because the repair checked below
    // depends on an arrest.
    chase.setWinner(1);
    chaser->leave(&chase);
    EXPECT_EQ(chaser->getChase(), nullptr);
    EXPECT_EQ(r->getDriveState(), AI::CarBase::kNormal);
    EXPECT_FALSE(car.GetDamage().IsSet(2));  // repaired after an arrest

    chaser->join(&chase);
    // Called through the Chaser base, this still runs RacerBase's own reset, so the chase, the
    // number of joins and the lap count all go back to their initial values.
    chaser->reset();  // the whole racer
    EXPECT_EQ(chaser->getChase(), nullptr);
    EXPECT_EQ(chaser->getJoins(), 0);
    EXPECT_EQ(r->getLapsCompleted(), -1);
}

}  // namespace airacerbase_test
