/*
 * Checks the race record through its public methods: laps, refused input, counters and money, the
 * network copy and the result order. The tests run on a level fixture that supplies the game rules
 * and collects assertion messages in boxes. The order tests fill two records, choose criteria and
 * ask IsBefore, mostly in both directions, since a tie makes both answers false.
 */
#include "source/sim/race/raceresults.h"

#include <gtest/gtest.h>

#include "source/game_objects/ai/aicarbase.h"
#include "source/game_objects/ai/aicartestkit_test.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/sim/gob_manager/leveltestkit_test.h"
#include "source/sim/network/netgame.h"
#include "source/sim/network/netraceresult.h"
#include "source/sim/simulation/simulation.h"

namespace raceresults_test {

class RaceResultsTest : public leveltest::LevelTest {
protected:
    // 9 is kNoCriterion, so nothing is compared until a test fills in an entry. Each test gets its
    // own fixture and thus a fresh list.
    int32_t criteria[RaceResults::kNumCriteria] = {9, 9, 9, 9, 9, 9, 9, 9, 9, 9};
};

TEST_F(RaceResultsTest, LapTimes) {
    RaceResults r;
    r.SetLapFinish(0, 3, 240.0f);
    // One finished lap leaves m_currentLap at 0, which is too few for an average.
    EXPECT_FLOAT_EQ(r.GetAverageLapTicks(), -1.0f);
    r.SetLapFinish(1, 2, 450.0f);
    EXPECT_FLOAT_EQ(r.GetLapTicks(0), 240.0f);
    EXPECT_FLOAT_EQ(r.GetLapTicks(1), 210.0f);
    EXPECT_EQ(r.GetBestLap(), 210);
    EXPECT_EQ(r.GetLapPosition(0), 3);
    EXPECT_EQ(r.GetLapPosition(1), 2);
    EXPECT_EQ(r.GetLap(), 1);
    EXPECT_EQ(r.GetLapsCompleted(), 2);
    EXPECT_FLOAT_EQ(r.GetAverageLapTicks(), 225.0f);
    EXPECT_TRUE(r.HasMoreLapsThan(1));

    // A negative lap resets the progress but leaves the tables alone, so lap 1 still ends at 450
    // below.
    r.SetLapFinish(-1, 0, 999.0f);
    EXPECT_EQ(r.GetLap(), -1);
    EXPECT_EQ(r.GetLapsCompleted(), 0);
    EXPECT_FLOAT_EQ(r.GetLapEndTime(1), 450.0f);
    EXPECT_FLOAT_EQ(r.GetLapTicks(-1), -1.0f);
    // 100 is the first index past the lap table.
    EXPECT_FLOAT_EQ(r.GetLapEndTime(100), -1.0f);
    EXPECT_EQ(r.GetLapPosition(150), -1);

    r.ResetLaps();
    EXPECT_FLOAT_EQ(r.GetLapEndTime(0), -1.0f);
    EXPECT_EQ(r.GetLapPosition(0), -1);
}

TEST_F(RaceResultsTest, LapsOutsideTheTablesAreRefused) {
    RaceResults r;
    r.SetLapFinish(0, 0, 100.0f);
    // Drops earlier messages, so the count of 2 below belongs to the two refused calls.
    boxes.clear();
    r.SetLapFinish(100, 1, 500.0f);
    r.SetLapFinish(1, 24, 500.0f);
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_TRUE(BoxSays("( (zeroBasedLapNumber<GameRules_kMaxLaps) && (lapFinishPosition<kMaxCars) )"));
    EXPECT_EQ(r.GetLap(), 0);
    EXPECT_EQ(r.GetLapsCompleted(), 1);

    // Outside network games a lap needs the one before it.
    boxes.clear();
    // Lap 2 was never set: its length comes out as -1 minus -1, which is 0 and fails the check for
    // a positive lap.
    r.SetLapFinish(3, 1, 500.0f);
    EXPECT_TRUE(BoxSays("Previous Lap Not Set"));
    boxes.clear();
    // In this state the same kind of gap, lap 6 without lap 5, must raise no message. The state is
    // put back before the check.
    netgame()->SetState(true, false);
    r.SetLapFinish(6, 1, 900.0f);
    netgame()->SetState(false, false);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(RaceResultsTest, CountersMoneyAndBusts) {
    RaceResults r;
    gameRules()->SetEventLimit(2, 3);
    EXPECT_TRUE(r.IncrementCounter(2));
    EXPECT_TRUE(r.IncrementCounter(2));
    EXPECT_TRUE(r.IncrementCounter(2));
    EXPECT_FALSE(r.IncrementCounter(2));
    EXPECT_EQ(r.GetCounter(2), 3);
    // A counter at 0 stays there instead of going negative.
    r.DecrementCounter(4);
    EXPECT_EQ(r.GetCounter(4), 0);
    EXPECT_EQ(r.GetCounter(10), -1);
    EXPECT_FALSE(r.IncrementCounter(10));

    r.AddMoney(RaceResults::kMoneyElude, 200);
    r.AddMoney(RaceResults::kMoneyElude, 300);
    // Categories run from 0 to 4, so this amount is dropped and the sum stays at 500.
    r.AddMoney(7, 300);
    EXPECT_EQ(r.GetMoney(RaceResults::kMoneyElude), 500);
    EXPECT_EQ(r.m_moneyCounts[RaceResults::kMoneyElude], 2);

    r.AddBusted();  // the event count limit is 0
    EXPECT_TRUE(r.HasExceededLimit());
    EXPECT_EQ(r.GetLimitTick(), SimClock::Get().GetTicks());

    r.m_name.Format("Driver");
    RaceResults copy(r);
    RaceResults assigned;
    assigned = r;
    // Self-assignment must leave the record whole; without the guard the name would be formatted
    // from its own text.
    assigned = assigned;
    EXPECT_STREQ(copy.m_name.GetAnsi(), "Driver");
    EXPECT_EQ(assigned.GetMoney(RaceResults::kMoneyElude), 500);
    EXPECT_EQ(assigned.GetCounter(2), 3);

    r.Reset();
    EXPECT_EQ(r.GetCounter(2), 0);
    EXPECT_FALSE(r.HasExceededLimit());
    EXPECT_EQ(r.GetMoney(RaceResults::kMoneyElude), 0);
}

TEST_F(RaceResultsTest, NetworkRecordRoundTrip) {
    RaceResults r;
    r.SetPair(40.0f, 55.0f);
    r.SetLapFinish(0, 4, 300.0f);
    r.m_disconnected = true;
    // SetOutTick writes m_knockOutOrder, the field HasFinished tests, so a value above 0 has to
    // survive the trip.
    r.SetOutTick(2);
    NetRaceResult record;
    r.Save(&record);
    RaceResults back;
    back.Load(record);
    EXPECT_FLOAT_EQ(back.m_topSpeed, 55.0f);
    EXPECT_FLOAT_EQ(back.m_finishSpeed, 40.0f);
    EXPECT_TRUE(back.IsDisconnected());
    EXPECT_EQ(back.GetLapPosition(0), 4);
    EXPECT_FLOAT_EQ(back.GetLapEndTime(0), 300.0f);
    EXPECT_TRUE(back.HasFinished());
    EXPECT_EQ(back.GetBestLap(), 300);
    EXPECT_EQ(back.GetLapsCompleted(), 1);
}

TEST_F(RaceResultsTest, ResultOrder) {
    RaceResults a, b;
    a.m_carIndex = 0;
    b.m_carIndex = 1;
    // With no criterion set neither side wins, so both get the tie score.
    EXPECT_EQ(a.Compare(b, criteria), 20);
    EXPECT_EQ(b.Compare(a, criteria), 20);
    EXPECT_FALSE(a.IsBefore(b, criteria));

    // Race time: the same hundredth ties and the human goes first.
    gameRules()->SetData(kNumLaps, 1);
    gameRules()->GetCarSlot(0)->mHuman = 0;
    gameRules()->GetCarSlot(1)->mHuman = 1;
    criteria[0] = 0;
    // Both times are cut to 600 ticks and show as 10.00 s, so the human in car 1 wins despite the
    // larger raw time.
    a.SetLapFinish(0, 0, 600.2f);
    b.SetLapFinish(0, 1, 600.7f);
    EXPECT_TRUE(b.IsBefore(a, criteria));
    EXPECT_FALSE(a.IsBefore(b, criteria));
    // 601 ticks show as 10.01 s, now behind on time alone.
    a.SetLapFinish(0, 0, 601.0f);
    EXPECT_TRUE(b.IsBefore(a, criteria));
    // 599 ticks show as 9.98 s; a faster time beats the preference for a human.
    a.SetLapFinish(0, 0, 599.0f);
    EXPECT_TRUE(a.IsBefore(b, criteria));
    // Has no lap time, so it goes behind any record that has one.
    RaceResults none;
    EXPECT_TRUE(b.IsBefore(none, criteria));
    EXPECT_FALSE(none.IsBefore(b, criteria));

    // The highest-index criterion that tells them apart decides.
    criteria[1] = 7;
    b.m_disconnected = true;
    EXPECT_TRUE(a.IsBefore(b, criteria));
    // Now slower than b, yet still first: index 1 is tried before index 0, and a wins there with
    // 10 - 1 = 9. b wins just the race time, which scores 10.
    a.SetLapFinish(0, 0, 700.0f);
    EXPECT_TRUE(a.IsBefore(b, criteria));
    EXPECT_EQ(a.Compare(b, criteria), 9);
}

TEST_F(RaceResultsTest, LapAndDistanceOrder) {
    int32_t byLap[RaceResults::kNumCriteria] = {8, 9, 9, 9, 9, 9, 9, 9, 9, 9};
    AI::ScopedEntityList own;
    aitest::IdleDriver near, far;
    own.close();
    near.setDistanceLeft(120.0f);
    far.setDistanceLeft(300.0f);
    aitest::RacerList racers;
    // The distance is looked up by car index, so these must match the indexes in the records
    // below.
    far.m_carIndex = 0;
    near.m_carIndex = 1;
    racers.put(&far);
    racers.put(&near);
    RaceResults a, b;
    a.m_carIndex = 0;
    b.m_carIndex = 1;
    // Equal laps leave the decision to the distance: 120 against 300 puts b first.
    a.m_currentLap = b.m_currentLap = 2;
    EXPECT_TRUE(b.IsBefore(a, byLap));
    a.m_currentLap = 3;
    EXPECT_TRUE(a.IsBefore(b, byLap));
    // A car without an AI car counts 0 metres left.
    RaceResults c;
    c.m_carIndex = 3;
    c.m_currentLap = 3;
    EXPECT_TRUE(c.IsBefore(a, byLap));
}

TEST_F(RaceResultsTest, Criteria) {
    struct Case {
        int criterion;
        void (*set)(RaceResults& a, RaceResults& b);
    };
    // Each entry sets up x to go first under its criterion; the loop also checks that y does not.
    const Case cases[] = {
        {2, [](RaceResults& a, RaceResults& b) { a.SetOutTick(-1); b.SetOutTick(3); }},
        {2, [](RaceResults& a, RaceResults& b) { a.SetOutTick(5); b.SetOutTick(3); }},
        {3, [](RaceResults& a, RaceResults& b) { a.m_limitTick = 900; b.m_limitTick = 400; }},
        {4, [](RaceResults& a, RaceResults& b) { a.m_arrestCount = 1; b.m_arrestCount = 2; }},
        {5, [](RaceResults& a, RaceResults& b) { a.m_bestLap = 300; b.m_bestLap = -1; }},
        {6, [](RaceResults& a, RaceResults& b) { b.m_arrested = true; a.m_arrested = false; }},
    };
    for (const Case& c : cases) {
        // New records for each case, so values from the previous criterion can't decide this one.
        RaceResults x, y;
        c.set(x, y);
        int32_t list[RaceResults::kNumCriteria] = {c.criterion, 9, 9, 9, 9, 9, 9, 9, 9, 9};
        EXPECT_TRUE(x.IsBefore(y, list)) << c.criterion;
        EXPECT_FALSE(y.IsBefore(x, list)) << c.criterion;
    }
}

}  // namespace raceresults_test
