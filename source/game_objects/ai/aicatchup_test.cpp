/*
 * Checks how computer racers pace themselves against the humans, from reading the tuning tables to
 * the wanted speed and the choice of path at a fork. The tests line up cars at chosen race
 * distances, give a racer a job, call one racer method and compare the factor, speed or job that
 * results. The fixtures share global state with the game (tables, human count, catch-up maximum,
 * network state), so setup and teardown bring it back between tests. The grid must be built before
 * a job is set, because building it replaces the drivers.
 */
#include "source/game_objects/ai/aicatchup.h"
#include "source/game_objects/ai/aichase.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "port/win/crt.h"
#include "source/game_objects/ai/aicartestkit_test.h"
#include "source/game_objects/ai/aicopbase.h"
#include "source/game_objects/ai/airacer.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/car/carmanager.h"
#include "source/game_objects/common/newton.h"
#include "source/sim/network/netgame.h"
#include "source/sim/network/server.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/race/race.h"
#include "source/sim/race/racemanager.h"
#include "source/sim/race/raceresults.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/ai_path/aipathfile.h"
#include "tools/datakit/lib/aidata.h"
#include "tools/datakit/lib/aipaths.h"

namespace aicatchup_test {

using namespace AI;

// A computer racer on a 1 km lap whose race distance the test sets.
struct Driver : AIRacer {
    // Built without a car; Grid attaches one afterwards.
    Driver() : AIRacer(nullptr) {}
    int getType() const override { return type; }
    // A fixed lap keeps the sums simple: distances wrap at 1000 m and half a lap is 500 m.
    float getRouteLength() const override { return 1000.0f; }
    // With no lap completed, the race distance is the lap length less what is left, so d = 300
    // leaves 700 m to go. Values from 0 to 1000 stay within the first lap.
    void setDistance(float d) {
        m_lapsCompleted = 0;
        m_distanceLeft = 1000.0f - d;
    }
    // Starts the path finder at the path's first node. The walker is told its path explicitly,
    // since a node where paths meet does not by itself say which one the car is on.
    void placeOn(AINetwork* net, Path* path) {
        NetworkWalker walker(net, path->GetNodeIndex(0));
        walker.setPath(path);
        m_pathFinder.setFrom(walker, 0, 1, this);
    }
    // Adds to the neighbours already listed and does not clear them, so a test builds up the list
    // one call at a time.
    void see(Entity* other) { m_neighbours[m_numNeighbours++] = other; }
    int type = kRacer;
};

// A cop that can be in a chase.
struct ChasingCop : CopBase {
    // The overrides below that do nothing keep the cop passive: it is in a chase only when a test
    // calls join, and out of it again after leave.
    ChasingCop() : CopBase(nullptr) {}
    int getType() const override { return kCop; }
    void initiateChase(RacerBase*, int) override {}
    void update() override {}
    void Control(DriverInput&) override {}
    void placeOn(AINetwork* net, Path* path) {
        NetworkWalker walker(net, path->GetNodeIndex(0));
        walker.setPath(path);
        m_pathFinder.setFrom(walker, 0, 1, this);
    }
    void reset() override { CopBase::reset(); }
};

// Base fixture for the catch-up tests: it creates a race, and Grid fills it with up to eight cars.
// The cars belong to the fixture, while the drivers belong to the entity list.
class CatchupTest : public aitest::SystemsTest {
protected:
    CatchupTest() : SystemsTest("aicatchup") {}
    void SetUp() override {
        SystemsTest::SetUp();
        raceManager()->CreateRace();
        rules = gameRules();
        // Every test starts with tables of zeros, so one that needs real ranges has to call
        // DemoTables or load a file first.
        gCatchupTables = CatchupTables();
        gSimRandomOkay = true;
    }
    // The human count, the follow-speed flag and the catch-up maximum are globals that outlive the
    // fixture; a value left behind would change the factors expected by the next test. The racer
    // list goes first, while the systems still exist.
    void TearDown() override {
        gSimRandomOkay = false;
        racers.reset();
        SetHumanCarCount(0);
        gFollowSpeedJobGiven = false;
        gCatchUp = 1.25f;
        if (NetGame* net = netgame()) net->SetState(false, false);
        SystemsTest::TearDown();
    }
    // One car per letter ('H' a local human, 'A' a computer racer) at the race distances.
    void Grid(const std::string& kinds, const std::vector<float>& distances) {
        // A test may call Grid several times. The former drivers are only detached and forgotten
        // here, not deleted, because the entity list owns them.
        for (Driver*& old : drivers) {
            if (old) old->attachCar(nullptr);  // out of the race
            old = nullptr;
        }
        rules->SetNumCars(int(kinds.size()));
        racers.emplace();  // the race finds these drivers only
        int humans = 0;
        for (size_t i = 0; i < kinds.size(); ++i) {
            CarSlot* slot = rules->GetCarSlot(int(i));
            slot->mHuman = kinds[i] == 'H';
            slot->mRemote = 0;
            humans += slot->mHuman;
            Driver* d = drivers[i] = new Driver;  // the entity list owns it
            cars[i].SetCarIndex(int(i));
            cars[i].SetAIEntity(d);
            cars[i].GetSpecs().getTransmission().automatic = 1;
            // Baseline specs: speeds around 30 stay well under the governor of 80, and a speed
            // factor of 1 takes nothing off. The class and grip test works out its numbers from
            // this 80.
            cars[i].GetSpecs().getBasic().speedGovernor = 80.0f;
            cars[i].GetSpecs().getBasic().aiSpeedFactor = 1.0f;
            d->attachCar(&cars[i]);
            d->setEnabled(true);
            d->setDistance(distances[i]);
            d->setCatchupState(tCatchupState_Stay_In_Last);  // no job to hand over
            racers->put(d);
        }
        // Set from the letters just counted, because several tuning values differ between one
        // human and several.
        SetHumanCarCount(humans);
    }
    void DemoTables() {
        const std::vector<float> t = datakit::DemoTrailHuman(), l = datakit::DemoLeadHuman(),
                                 f = datakit::DemoFinishLine();
        for (int i = 0; i < 8; ++i) gCatchupTables.trail[i] = t[i];
        for (int i = 0; i < 10; ++i) gCatchupTables.lead[i] = l[i];
        for (int r = 0; r < 5; ++r) {
            // The finish-line list alternates distance and factor, so row 2 comes from entries 4
            // and 5.
            gCatchupTables.finishDistance[r] = f[2 * r];
            gCatchupTables.finishFactor[r] = f[2 * r + 1];
        }
    }
    void WriteTable(const char* name, const std::string& text) {
        // The loaders look in the folder of the track class, so the folder must exist before the
        // stream opens the file in it.
        Fs_MakeDirs(dir.path() + "/AI/mediumTrack");
        std::ofstream(dir.path() + "/AI/mediumTrack/" + name) << text;
    }
    // Changes the lap count alone: the current race info is copied, edited and applied again,
    // which keeps its other settings.
    void SetLaps(int laps) {
        TourneyRaceInfo info = rules->GetRaceInfo();
        info.mLaps = laps;
        rules->ApplyRaceInfo(info);
    }

    GameRules* rules = nullptr;
    Car_tObj cars[8];
    std::optional<aitest::RacerList> racers;
    Driver* drivers[8] = {};
};

TEST_F(CatchupTest, TablesReadNumbersSkipCommentsAndKeepWhatAFileLacks) {
    // Two surplus words follow the eight numbers, one of them 5000 digits long. Neither may
    // disturb the eight values, and the long one shows that a word has no length limit.
    WriteTable("trailhuman.txt", datakit::CatchupTableText(datakit::DemoTrailHuman(), "close range and so on") +
                                     " 99 " + std::string(5000, '8') + "\n");
    // Text between two # marks is a comment, so 50 becomes the first value. The word abc still
    // uses up a place and reads as 0, and 1e1x gives 10 from its leading number.
    WriteTable("leadhuman.txt", "# open # 50 abc 0.2 1e1x");
    ASSERT_TRUE(loadTrailHumanTable());
    const float trail[8] = {40, 0.3f, 200, 0.25f, 60, 0.2f, 0.4f, 1.0f};
    for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(gCatchupTables.trail[i], trail[i]) << i;
    ASSERT_TRUE(loadLeadHumanTable());
    EXPECT_FLOAT_EQ(gCatchupTables.lead[0], 50.0f);
    EXPECT_FLOAT_EQ(gCatchupTables.lead[1], 0.0f);  // not a number
    EXPECT_FLOAT_EQ(gCatchupTables.lead[3], 10.0f);

    // Two rows only: rows 2 to 4 keep what they had. Track 10 takes row 2, track 3 keeps it.
    for (int r = 0; r < 5; ++r) gCatchupTables.finishFactor[r] = 7.0f;
    WriteTable("finishline.txt", "100 0.5 200 0.6");
    rules->SetData(kTrack, 10);
    ASSERT_TRUE(loadFinishLineTable());
    EXPECT_FLOAT_EQ(gCatchupTables.finishFactor[1], 0.6f);
    EXPECT_FLOAT_EQ(gCatchupTables.finishFactor[2], 7.0f);
    EXPECT_EQ(gCatchupTables.finishRow, 2);
    rules->SetData(kTrack, 3);
    ASSERT_TRUE(loadFinishLineTable());
    EXPECT_EQ(gCatchupTables.finishRow, 2);
    EXPECT_TRUE(boxes.empty());
}

// A missing table is reported and the game goes on with the table as it was.
TEST_F(CatchupTest, AMissingTableIsReportedAndKept) {
    // A non-zero marker, to tell a table that was kept from one that was cleared.
    gCatchupTables.trail[0] = 12.0f;
    EXPECT_FALSE(loadTrailHumanTable());
    EXPECT_TRUE(Asserted("trailhuman.txt"));
    EXPECT_FLOAT_EQ(gCatchupTables.trail[0], 12.0f);
}

// The human's own factor grows with the gap to the leader: 0.5 m behind gives 1.125, half of the
// 0.25 on offer, and 2 m behind gives the full 1.25. A manual gearbox gets at least 1.05 in these
// cases, and a follow-speed job in the race switches the gap's share off.
TEST_F(CatchupTest, TheFirstHumansRubberBand) {
    const struct {
        float human, leader;
        bool manual, follow;
        float factor;
    } cases[] = {
        {100, 50, false, false, 1.0f},   {100, 50, true, false, 1.05f},  {99.5f, 100, false, false, 1.125f},
        {98, 100, false, false, 1.25f},  {98, 100, false, true, 1.0f},   {98, 100, true, true, 1.05f},
    };
    for (const auto& c : cases) {
        Grid("HA", {c.human, c.leader});
        cars[0].GetSpecs().getTransmission().automatic = c.manual ? 0 : 1;
        gFollowSpeedJobGiven = c.follow;
        drivers[0]->updateCatchUp();
        EXPECT_FLOAT_EQ(cars[0].m_catchUpFactor, c.factor) << c.human << " " << c.manual << c.follow;
    }
}

// Worked from the demo tables. Trailing by 40 m gives 1 + 40 / 200 x 0.25 = 1.05. Being 30 m ahead
// would take off 30 / 60 = 0.5, but the cap of 0.2 leaves 0.8. Trailing by only 20 m, half the
// close range, takes off half of 0.3 and leaves 0.85.
TEST_F(CatchupTest, ComputerCarsFollowTheirJobs) {
    DemoTables();
    const float T0 = 40, T2 = 200, T3 = 0.25f;
    const struct {
        int state;
        float human, me;
        float factor;
    } cases[] = {
        {tCatchupState_Trail_Lead_Human, 140, 100, 1.0f + std::min(T0 / T2 * T3, T3)},
        {tCatchupState_Trail_Lead_Human, 100, 130, 1.0f - 0.2f},  // ahead: T7 - min(30 / T4, T5)
        {tCatchupState_Trail_Lead_Human, 120, 100, 0.85f},       // close: 1 - (T1 - 0.5 x T1)
        {tCatchupState_Lead_Lead_Human, 100, 100, 2.5f},
        {tCatchupState_Lead_Lead_Human, 100, 120, 2.5f},          // 1 + 1.5 at car index 1
        {tCatchupState_Lead_Lead_Human, 100, 200, 0.9f},          // 1 - L1
        {tCatchupState_Do_Base, 100, 50, 1.0f},
        {tCatchupState_Finish_Line_Fallback, 100, 50, 0.9f},
        {tCatchupState_FollowSpeed, 200, 100, 1.5f},
        {tCatchupState_FollowSpeed, 140, 100, 1.0f},
        {tCatchupState_Fall_Back, 300, 100, 1.0f},
    };
    // Turns on the racer's diagnostic print, which the loop captures to see whether the job was
    // recognised.
    ArgManager::SetFlag(ARG_AIPRINT, 1);
    for (const auto& c : cases) {
        Grid("HA", {c.human, c.me});
        drivers[1]->setCatchupState(c.state);
        testing::internal::CaptureStdout();
        drivers[1]->updateCatchUp();
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_FLOAT_EQ(cars[1].m_catchUpFactor, c.factor) << c.state << " " << c.human << " " << c.me;
        // Compares two truths, so it fails both when the fall-back job prints no message and when
        // a job that is handled does print it.
        EXPECT_EQ(log.find("Unhandled catchup state 2") != std::string::npos, c.state == tCatchupState_Fall_Back);
    }
}

// The target is car 2. In HAA it is a computer car and a 50 m gap already gives 1.15; in HAHA it
// is human, where 50 m leaves the factor at 1.0 and 250 m is enough for 1.15.
TEST_F(CatchupTest, TrailingATargetCar) {
    const struct {
        const char* kinds;
        float target, me, factor;
    } cases[] = {{"HAA", 150, 100, 1.15f}, {"HAA", 130, 100, 1.15f}, {"HAA", 105, 100, 0.85f},
                 {"HAA", 90, 100, 0.75f},  {"HAHA", 150, 100, 1.0f}, {"HAHA", 350, 100, 1.15f}};
    for (const auto& c : cases) {
        // The cars a case does not place stand at 500 m, ahead of both the racer and its target.
        std::vector<float> d(std::string(c.kinds).size(), 500.0f);
        d[1] = c.me;
        d[2] = c.target;
        Grid(c.kinds, d);
        drivers[1]->setCatchupState(tCatchupState_Trail_Target);
        drivers[1]->setCatchupTarget(2);
        drivers[1]->updateCatchUp();
        EXPECT_NEAR(cars[1].m_catchUpFactor, c.factor, 1e-5f) << c.kinds << " " << c.target;
    }
}

// Tables that are missing their ranges, or a catch-up maximum of 1.0, leave the speed alone
// instead of dividing by zero.
TEST_F(CatchupTest, ZeroDivisorsGiveTheNeutralResult) {
    Grid("HA", {150, 100});
    for (int state : {tCatchupState_Trail_Lead_Human, tCatchupState_Lead_Lead_Human}) {
        drivers[1]->setCatchupState(state);
        drivers[1]->updateCatchUp();
        EXPECT_TRUE(std::isfinite(cars[1].m_catchUpFactor));
        // With zero tables the trailing job returns the line speed of 30 unchanged, while the
        // leading job, 50 m behind its human, still asks for three times that.
        EXPECT_FLOAT_EQ(drivers[1]->desiredSpeed(30.0f), state == tCatchupState_Lead_Lead_Human ? 90.0f : 30.0f);
    }
    Grid("HA", {100, 150});  // the racer ahead of the human
    drivers[1]->setCatchupState(tCatchupState_Trail_Lead_Human);
    drivers[1]->updateCatchUp();
    EXPECT_FLOAT_EQ(cars[1].m_catchUpFactor, 1.0f);
    EXPECT_FLOAT_EQ(drivers[1]->desiredSpeed(30.0f), 30.0f);
    Grid("HA", {100, 100});
    drivers[1]->setCatchupState(tCatchupState_Lead_Lead_Human);
    EXPECT_FLOAT_EQ(drivers[1]->desiredSpeed(30.0f), 30.0f);

    // The racer's speed-up is its factor's share of the maximum, (factor - 1) / (maximum - 1). A
    // maximum of 1.0 makes that divisor zero, and the speed must then stay at 30 even with a
    // factor of 1.5.
    gCatchUp = 1.0f;
    drivers[1]->setCatchupState(tCatchupState_Do_Base);
    cars[1].m_catchUpFactor = 1.5f;
    EXPECT_FLOAT_EQ(drivers[1]->desiredSpeed(30.0f), 30.0f);
}

TEST_F(CatchupTest, ANetworkClientLeavesThePacingToTheServer) {
    DemoTables();
    Grid("HA", {100, 100});
    drivers[1]->setCatchupState(tCatchupState_Lead_Lead_Human);
    // Network play with no server running here makes this machine a client, so the factor stays at
    // 1.0 although the job would give 2.5.
    netgame()->SetState(true, true);
    drivers[1]->updateCatchUp();
    EXPECT_FLOAT_EQ(cars[1].m_catchUpFactor, 1.0f);
    server()->SetRunning(true);
    drivers[1]->updateCatchUp();
    // Stopped before the check, because the teardown resets the network state but not the server.
    server()->SetRunning(false);
    EXPECT_FLOAT_EQ(cars[1].m_catchUpFactor, 2.5f);
}

// Car 1 leads the computer cars and car 2 is last at 100 m. The job moves to car 2, and car 1 is
// told to trail car 2 instead.
TEST_F(CatchupTest, AJobPassesToTheCarLeftBehind) {
    Grid("HAAA", {200, 150, 100, 120});
    drivers[1]->setCatchupState(tCatchupState_Trail_Lead_Human);
    drivers[2]->setCatchupState(tCatchupState_Do_Base);
    const unsigned seconds = catchupClockSeconds();
    drivers[1]->handOverJob();
    // Handing over reseeds the runtime's generator with the clock in seconds and draws once.
    // Repeating the seed and the draw predicts the job: a multiple of ten turns trailing into
    // leading, and the other nine remainders keep it.
    crt_srand(seconds);
    const int expected = crt_rand() % 10 == 0 ? tCatchupState_Lead_Lead_Human : tCatchupState_Trail_Lead_Human;
    EXPECT_EQ(drivers[1]->getCatchupState(), tCatchupState_Trail_Target);
    EXPECT_EQ(drivers[1]->getCatchupTarget(), 2);
    EXPECT_EQ(drivers[2]->getCatchupState(), expected);

    // A single human in last place: nobody takes the job.
    Grid("HAAA", {50, 150, 100, 120});
    drivers[1]->setCatchupState(tCatchupState_Trail_Lead_Human);
    drivers[2]->setCatchupState(tCatchupState_Do_Base);
    drivers[1]->handOverJob();
    EXPECT_EQ(drivers[1]->getCatchupState(), tCatchupState_Trail_Lead_Human);
    EXPECT_EQ(drivers[2]->getCatchupState(), tCatchupState_Do_Base);
}

TEST_F(CatchupTest, TheFinishLineFallback) {
    DemoTables();  // row 0: 150 m
    // Laps count from 0, so with three laps a finish of lap 1 means the last lap has begun. The
    // fallback needs that, less than the row's 150 m to go, and a job other than follow-speed.
    SetLaps(3);
    const struct {
        float distanceLeft;
        int lap, state, expected;
    } cases[] = {{100, 1, tCatchupState_Trail_Lead_Human, tCatchupState_Finish_Line_Fallback},
                 {100, 1, tCatchupState_FollowSpeed, tCatchupState_FollowSpeed},
                 {100, 0, tCatchupState_Trail_Lead_Human, tCatchupState_Trail_Lead_Human},
                 {160, 1, tCatchupState_Trail_Lead_Human, tCatchupState_Trail_Lead_Human}};
    for (const auto& c : cases) {
        Grid("HA", {500, 1000.0f - c.distanceLeft});
        raceManager()->GetRace()->GetRaceResults(1)->SetLapFinish(c.lap, 0, 0.0f);
        drivers[1]->setCatchupState(c.state);
        drivers[1]->checkFinishLine();
        EXPECT_EQ(drivers[1]->getCatchupState(), c.expected) << c.distanceLeft << " " << c.lap;
        // Lap results belong to the race and survive a new grid. Without this, the lap 1 finish of
        // the earlier cases would still count in the case that finishes lap 0 only.
        raceManager()->GetRace()->GetRaceResults(1)->ResetLaps();
    }
}

TEST_F(CatchupTest, RaceQueries) {
    // The running order is cars 1, 2, 0, 3, so the humans rank as car 2 and then car 0, and the
    // last place belongs to a computer car.
    Grid("HAHA", {100, 300, 200, 50});
    EXPECT_EQ(leaderIndex(), 1);
    EXPECT_EQ(carAtPosition(3), 3);
    EXPECT_EQ(carAtPosition(4), 0);  // a place no car holds
    EXPECT_EQ(humanAtRank(0), 2);
    EXPECT_EQ(humanAtRank(1), 0);
    EXPECT_EQ(humanAtRank(2), 0);  // only two humans
    // Ranks run from 0 to 3. Rank 4 is reported through an assertion and still answers car 0,
    // unlike rank 2, which is valid but has no human to fill it.
    EXPECT_EQ(humanAtRank(4), 0);
    EXPECT_TRUE(Asserted("iPositionWanted"));
    int last = -1;
    EXPECT_FALSE(lastPlacedHuman(&last));
    EXPECT_FLOAT_EQ(raceDistanceGap(1, 3), 250.0f);
    EXPECT_FLOAT_EQ(raceDistanceGap(-1, 3), 0.0f);
    EXPECT_FLOAT_EQ(lapDistanceBetween(3, -1), 0.0f);
    drivers[1]->setDistance(900.0f);
    EXPECT_FLOAT_EQ(lapDistanceBetween(1, 0), 200.0f);  // 800 one way is 200 the other
    EXPECT_FLOAT_EQ(lapDistanceBetween(2, 0), 100.0f);

    Grid("HA", {100, 300});
    EXPECT_EQ(humanAtRank(1), 0);
    ASSERT_TRUE(lastPlacedHuman(&last));
    EXPECT_EQ(last, 0);
    int leading = -1;
    // The best-placed human is found even though a computer car leads the race.
    EXPECT_EQ(leadingHuman(&leading), drivers[0]);
    EXPECT_EQ(leading, 0);
}

TEST_F(CatchupTest, TheWantedSpeedByJob) {
    DemoTables();
    // The same line speed gives very different results by job. Trailing a human 120 m ahead is
    // capped at the maximum, 30 x 1.25 = 37.5. Following speed starts from 20 - 2 x 20 x 0.005 =
    // 19.8, and 100 m behind the human that becomes 1.5 x 19.8 = 29.7.
    const struct {
        const char* kinds;
        std::vector<float> distances;
        int me, state;
        float v, expected;
    } cases[] = {
        {"HAAA", {150, 300, 200, 250}, 1, tCatchupState_Stay_In_Last, 30, 24},
        {"HAAA", {100, 900, 500, 600}, 1, tCatchupState_Stay_In_Last, 30, 6},
        {"HAAA", {500, 900, 100, 600}, 1, tCatchupState_Stay_In_Last, 30, 30},  // no human last
        {"HAAA", {101, 100, 50, 50}, 1, tCatchupState_Lead_Lead_Human, 30, 90},
        {"HAAA", {100, 100, 50, 50}, 1, tCatchupState_Lead_Lead_Human, 30, 60},
        {"HAAA", {100, 50, 50, 100}, 3, tCatchupState_Lead_Lead_Human, 30, 57},
        {"HAAA", {100, 50, 50, 200}, 3, tCatchupState_Lead_Lead_Human, 30, 21},
        {"HAAA", {220, 100, 50, 50}, 1, tCatchupState_Trail_Lead_Human, 30, 30 * std::min(3.0f, 1.25f)},
        {"HAAA", {100, 130, 50, 50}, 1, tCatchupState_Trail_Lead_Human, 30, 30 * (1 - 0.2f)},
        {"HAAA", {100, 100, 110, 50}, 1, tCatchupState_Trail_Target, 100, 50},
        {"HAAA", {100, 100, 110, 50}, 1, tCatchupState_Trail_Target, 30, 40},
        {"HAAA", {100, 100, 90, 50}, 1, tCatchupState_Trail_Target, 30, 22.5f},
        {"HAAA", {100, 100, 50, 50}, 1, tCatchupState_Finish_Line_Fallback, 30, 27},
        {"HAAA", {100, 50, 50, 100}, 3, tCatchupState_FollowSpeed, 30, 20.0f - 2 * 20.0f * 0.005f},
        {"HAAA", {200, 50, 50, 100}, 3, tCatchupState_FollowSpeed, 30, 1.5f * (20.0f - 2 * 20.0f * 0.005f)},
    };
    for (const auto& c : cases) {
        Grid(c.kinds, c.distances);
        drivers[c.me]->setCatchupState(c.state);
        drivers[c.me]->setCatchupTarget(2);
        EXPECT_NEAR(drivers[c.me]->desiredSpeed(c.v), c.expected, 1e-4f) << c.state << " " << c.distances[0];
    }
}

TEST_F(CatchupTest, SpeedScalingByClassAndGrip) {
    aiSystem()->getRaceTune().values[kTuneRacerClassFactor].f = 0.2f;
    Grid("HA", {100, 100});
    Driver* d = drivers[1];
    d->setCatchupState(tCatchupState_Do_Base);
    // The governor of 80 lies about 66% of the way from 55.88 to 92.54. The missing 34% is
    // weighted by the tune value 0.2, which gives a factor of about 0.932.
    const float c = 1.0f - (1.0f - (80.0f - 55.88f) / (92.54f - 55.88f)) * 0.2f;
    EXPECT_NEAR(d->classFactor(), c, 1e-6f);
    // The line speed of 90 is first held to the governor's 80 and then scaled by the class factor,
    // giving about 74.5.
    EXPECT_NEAR(d->scaleSpeed(90.0f), 80.0f * c, 1e-4f);
    EXPECT_NEAR(d->desiredSpeed(90.0f), 80.0f * c, 1e-4f);
    cars[1].GetSpecs().getBasic().aiSpeedFactor = 0.9f;
    // Only half of the shortfall in the speed factor counts here: 0.9 lowers the speed by 5%, not
    // 10%.
    EXPECT_NEAR(d->scaleSpeed(40.0f), 40.0f * 0.95f * c, 1e-4f);
    cars[1].GetSpecs().getBasic().speedGovernor = 100.0f;
    // A governor above the top of the range does not raise the factor beyond 1.
    EXPECT_FLOAT_EQ(d->classFactor(), 1.0f);
    EXPECT_FLOAT_EQ(d->scaleSpeed(120.0f), 100.0f);
    // A remote player's car keeps its line speed.
    d->type = kNetCar;
    EXPECT_FLOAT_EQ(d->scaleSpeed(120.0f), 120.0f);
    // A catch-up factor above 1 speeds the racer up by its share of the maximum.
    d->type = kRacer;
    cars[1].m_catchUpFactor = 1.125f;
    // 1.125 is half of the way to the maximum of 1.25, so half of the 20% speed-up applies: 30
    // becomes 33.
    EXPECT_FLOAT_EQ(d->desiredSpeed(30.0f), 30.0f + 30.0f * 0.2f * 0.5f);
}

// Adds a forked path network and six cars with active bodies, since a car whose body is inactive
// does not count towards a path's cost.
class BranchTest : public CatchupTest {
protected:
    void SetUp() override {
        CatchupTest::SetUp();
        Grid("HAAAAA", {0, 0, 0, 0, 0, 0});
        for (int i = 0; i < 6; ++i) {
            cars[i].m_body = Newton_Alloc();
            cars[i].m_body->active = 1;
        }
        Build(3, 7, "low", "high");
    }
    // The bodies are allocated by this fixture, so it frees them and clears the pointers before
    // the base teardown takes the systems down.
    void TearDown() override {
        for (int i = 0; i < 6; ++i) {
            Newton_Free(cars[i].m_body);
            cars[i].m_body = nullptr;
        }
        CatchupTest::TearDown();
    }
    // A fork of two paths of the difficulties and names; the racer of car 1 comes up the stem.
    void Build(int lowDifficulty, int highDifficulty, const char* low, const char* high, int racer = 1) {
        datakit::AiNetworkSpec fork = datakit::AiFork();
        fork.paths[1].difficulty = lowDifficulty;
        fork.paths[2].difficulty = highDifficulty;
        fork.paths[1].name = low;
        fork.paths[2].name = high;
        // Networks from earlier builds are kept until the fixture ends, because drivers placed on
        // them may still refer to their paths.
        nets.emplace_back(new AINetwork[2]);
        net = nets.back().get();
        const datakit::Bytes bytes = datakit::AiPathsBytes(fork, {});
        ASSERT_TRUE(AIPaths_Parse("fork", bytes.data(), uint32_t(bytes.size()), net));
        forks.clear();
        // Path 0 is the stem. The order here fixes the indices the tests use: fork 0 is the low
        // path and fork 1 the high one.
        forks.add(net->getPath(1));
        forks.add(net->getPath(2));
        me = drivers[racer];
        me->placeOn(net, net->getPath(0));
    }
    // Also checks that choosing between forks takes exactly one number from the simulation's
    // generator, whatever the outcome, so the random sequence does not depend on which path wins.
    Path* Pick() {
        const uint32_t draws = Sim_GetRandomState().floatCalls;
        Path* p = me->pickNextPath(forks);
        EXPECT_EQ(Sim_GetRandomState().floatCalls, draws + 1);
        return p;
    }
    std::vector<std::unique_ptr<AINetwork[]>> nets;
    AINetwork* net = nullptr;
    PathList forks;
    Driver* me = nullptr;
};

TEST_F(BranchTest, TheMostDemandingForkWithinTheLimit) {
    EXPECT_EQ(Pick(), forks.get(1));
    EXPECT_FLOAT_EQ(me->pathCost(forks.get(1)), 7.0f);
    // No path gives -1, which is below the cost of any real path here.
    EXPECT_FLOAT_EQ(me->pathCost(nullptr), -1.0f);

    // Two racers and a chasing cop on the difficulty-7 fork: 11, over the limit.
    drivers[2]->placeOn(net, forks.get(1));
    drivers[3]->placeOn(net, forks.get(1));
    ChasingCop* cop = new ChasingCop;
    Car_tObj copCar;
    copCar.m_body = Newton_Alloc();
    copCar.m_body->active = 1;
    cop->attachCar(&copCar);
    cop->setEnabled(true);
    cop->placeOn(net, forks.get(1));
    Chase chase;
    cop->join(&chase);
    me->see(drivers[2]);
    me->see(drivers[3]);
    me->see(cop);
    // The cost is the difficulty plus the traffic seen on the path: 7, plus 1 for each of the two
    // racers, plus 2 for the chasing cop.
    EXPECT_FLOAT_EQ(me->pathCost(forks.get(1)), 11.0f);
    EXPECT_EQ(Pick(), forks.get(0));
    cop->leave(&chase);
    EXPECT_FLOAT_EQ(me->pathCost(forks.get(1)), 9.0f);  // a cop in no chase adds nothing
    Newton_Free(copCar.m_body);
    copCar.m_body = nullptr;
}

TEST_F(BranchTest, BothOverTheLimitTakeTheEarlierAndIdleBodiesAddNothing) {
    // Equal difficulties leave the traffic to decide. Two cars go on each fork, so both cost 9 + 2
    // = 11 and the first fork is taken.
    Build(9, 9, "low", "high");
    for (int i = 2; i < 6; ++i) {
        drivers[i]->placeOn(net, forks.get(i < 4 ? 0 : 1));
        me->see(drivers[i]);
    }
    // A driver of another type still adds 1, as the cost of 11 for its fork shows.
    drivers[4]->type = kPerp;
    EXPECT_FLOAT_EQ(me->pathCost(forks.get(0)), 11.0f);
    EXPECT_FLOAT_EQ(me->pathCost(forks.get(1)), 11.0f);
    EXPECT_EQ(Pick(), forks.get(0));
    // With one body idle the fork costs 10, which is still allowed, so the limit lies between 10
    // and 11.
    cars[4].m_body->active = 0;
    EXPECT_FLOAT_EQ(me->pathCost(forks.get(1)), 10.0f);
    EXPECT_EQ(Pick(), forks.get(1));
}

TEST_F(BranchTest, DifficultyElevenIsNeverACandidate) {
    // Even without traffic both forks are over the limit, and the choice falls back to the first.
    // In the next build only the second, at 2, qualifies.
    Build(11, 12, "low", "high");
    EXPECT_EQ(Pick(), forks.get(0));
    Build(12, 2, "low", "high");
    EXPECT_EQ(Pick(), forks.get(1));
    PathList single;
    single.add(forks.get(0));
    // With a single path there is nothing to choose, so no random number may be used.
    const uint32_t draws = Sim_GetRandomState().floatCalls;
    EXPECT_EQ(me->pickNextPath(single), forks.get(0));
    EXPECT_EQ(Sim_GetRandomState().floatCalls, draws);
}

TEST_F(BranchTest, TrackOverridesByPathName) {
    const struct {
        int track;
        const char *low, *high;
        int carIndex;
        int expected;  // index of the fork taken; the choice before the rules is index 1
    } cases[] = {
        {0, "AI_center22", "x", 1, 1},            // only the chosen path's name counts
        {0, "x", "AI_center22", 1, 0},
        {0, "AI_center14", "AI_center22", 1, 1},  // to 0, which is named 14: back to 1
        {7, "x", "AI_center110", 1, 0},
        {7, "AI_center15", "x", 1, 1},
        {6, "x", "AI_center014", 1, 0},
        {3, "x", "AI_center2", 1, 0},             // car 1 is below 1 human + 2
        {3, "x", "AI_center2", 3, 1},             // car 3 is not
        {10, "x", "AI_center22", 1, 1},
    };
    for (const auto& c : cases) {
        rules->SetData(kTrack, c.track);
        // Difficulty 7 beats 3, so the high fork is the choice that the name rules then start
        // from. Pick still demands a single draw, so an override may not use another.
        Build(3, 7, c.low, c.high, c.carIndex);
        EXPECT_EQ(Pick(), forks.get(c.expected)) << c.track << " " << c.high << " " << c.carIndex;
    }
}

}  // namespace aicatchup_test
