/*
 * Feeds car state messages straight into NetGame's handlers and reads from the car's queue which
 * ones were filed. The fixture keeps one car at index 2 of a started level. Newest() is the gauge:
 * it rises when a state with a later time is filed and stays put when one is refused. The last
 * test turns to CheckCarStateSender, which matches a message's client with the connection it came
 * on.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <thread>

#include "source/game_objects/ai/aicartestkit_test.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/car/carmanager.h"
#include "source/sim/network/messages.h"
#include "source/sim/network/netcarstate.h"
#include "source/sim/network/netgame.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/simulation/simulation.h"

namespace netcarintake_test {

class CarStateIntakeTest : public aitest::SystemsTest {
protected:
    CarStateIntakeTest() : SystemsTest("carintake") {}
    void SetUp() override {
        SystemsTest::SetUp();
        // The car is a member of the fixture, so TearDown empties this slot while the car still
        // exists.
        carManager()->SetCar(2, &car);
        netgame()->LevelInit();
        netgame()->SetState(true, true);
    }
    void TearDown() override {
        carManager()->SetCar(2, nullptr);
        SystemsTest::TearDown();
    }
    static MsgSpam Full(uint8_t index, uint32_t time, float x) {
        CarNetState s{};
        s.time = time;
        s.position[0] = x;
        // The diagonal makes an identity matrix, which PackCarState can turn into a quaternion;
        // all zeros would be no rotation.
        s.orientation[0] = s.orientation[4] = s.orientation[8] = 1.0f;
        MsgSpam msg{};
        msg.carIndex = index;
        msg.clientId = 7;
        msg.state = PackCarState(s);
        return msg;
    }
    static MsgDistantSpam Distant(uint8_t index, uint32_t time, float x) {
        MsgDistantSpam msg{};
        msg.carIndex = index;
        msg.state.time = time;
        msg.state.position[0] = x;
        return msg;
    }
    uint32_t Newest() { return car.GetNetQueue().GetNewestTime(); }

    Car_tObj car;
};

TEST_F(CarStateIntakeTest, FilesStatesOnlyInARunningLevelForCarsOfTheRace) {
    NetGame* net = netgame();
    net->OnCarState(Full(2, 10, 1.0f));
    net->OnDistantCarState(Distant(2, 20, 2.0f));
    EXPECT_EQ(Newest(), 20u);
    net->OnCarState(Full(24, 30, 1.0f));  // no such car index
    net->OnCarState(Full(5, 30, 1.0f));   // no car there: nothing, and the gate opens again
    // TryGate takes the gate when it is free, so each successful check needs its ReleaseGate.
    // Index 24 is turned away before the gate, while index 5 takes it and must give it back.
    EXPECT_TRUE(net->TryGate());
    net->ReleaseGate();

    // Each row fails one condition and meets the other. Time 40 is later than the 20 already
    // filed, so a state let through would show.
    const struct {
        bool started, level;
    } closed[] = {{false, true}, {true, false}};
    for (const auto& c : closed) {
        if (c.level)
            net->LevelInit();
        else
            net->LevelDeInit();
        net->SetState(true, c.started);
        net->OnCarState(Full(2, 40, 1.0f));
        net->OnDistantCarState(Distant(2, 40, 1.0f));
        EXPECT_EQ(Newest(), 20u) << c.started << c.level;
        // The gate is left as it was: free.
        EXPECT_TRUE(net->TryGate());
        net->ReleaseGate();
    }
}

TEST_F(CarStateIntakeTest, AGateHeldByTheMainThreadDropsTheState) {
    NetGame* net = netgame();
    net->WaitGate();
    // The join returns because a handler tries the gate once and leaves; one that waited would
    // hang here, as this thread holds the gate.
    std::thread pump([net] {
        net->OnCarState(Full(2, 10, 1.0f));
        net->OnDistantCarState(Distant(2, 11, 1.0f));
    });
    pump.join();
    EXPECT_EQ(Newest(), 0u);
    net->ReleaseGate();
    std::thread again([net] { net->OnCarState(Full(2, 12, 1.0f)); });
    again.join();
    EXPECT_EQ(Newest(), 12u);
}

TEST_F(CarStateIntakeTest, ShortStatesOfNoFinitePositionAreDropped) {
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (float bad : {inf, -inf, nan}) {
        MsgDistantSpam msg = Distant(2, 50, 1.0f);
        // Only y is bad and time 50 is acceptable, so the position alone causes the refusal.
        msg.state.position[1] = bad;
        netgame()->OnDistantCarState(msg);
    }
    EXPECT_EQ(Newest(), 0u);
}

// A time from the far future would raise the car's newest time for good: the race clock would
// run at double speed for the rest of the race.
TEST_F(CarStateIntakeTest, TimesFarAheadOfTheCarOrTheRaceClockAreRefused) {
    NetGame* net = netgame();
    SimClock& clock = SimClock::Get();
    clock.Reset();
    clock.SetWallSeconds(0.0f);
    clock.SetRaceTicks(1000);
    gameRules()->SetLocalCar(0, 0);
    const uint32_t window = CarNetStateQueue::kMaxAheadTicks;

    net->OnCarState(Full(2, 0x80000000u, 1.0f));
    EXPECT_EQ(Newest(), 0u) << "a first state past any race's ticks";

    // The rows run in order on one queue: 1003 raises the newest time, and each later row must
    // leave it there. With the clock at 1000, the last row lies one tick past the window counted
    // from 1003.
    const struct {
        const char* what;
        uint32_t time, newest;
    } cases[] = {
        {"normal", 1000, 1000},
        {"slightly ahead", 1003, 1003},
        {"far future", 0xFFFFFFFEu, 1003},
        {"past the signed count", 0x80000000u, 1003},
        {"behind", 900, 1003},
        {"just past the window", 1003 + window + 1, 1003},
    };
    for (const auto& c : cases) {
        net->OnCarState(Full(2, c.time, 1.0f));
        EXPECT_EQ(Newest(), c.newest) << c.what;
        net->OnDistantCarState(Distant(2, c.time, 1.0f));
        EXPECT_EQ(Newest(), c.newest) << c.what << " (position only)";
    }
    EXPECT_EQ(net->CatchUpScale(Newest()), 1.0f) << "the race clock keeps its pace";


    // After a pause in the car's states the window runs from the race clock.
    clock.SetRaceTicks(5000);
    // The window starts at the later of the car's newest time and the race clock, here 5000 rather
    // than 1003. Its end is included: 5000 + window is filed, one tick more is not.
    net->OnCarState(Full(2, 5000 + window + 1, 1.0f));
    EXPECT_EQ(Newest(), 1003u);
    net->OnCarState(Full(2, 5000 + window, 1.0f));
    EXPECT_EQ(Newest(), 5000 + window);

    // Counting down to the start, a car's first state may not lie far ahead either.
    car.GetNetQueue().Reset();
    clock.Reset();
    // The mark makes RaceTicks() answer 1 during the countdown, so even an empty queue has a clock
    // to measure the first state against.
    clock.SetCountdown(180);
    ASSERT_TRUE(clock.HasMark());
    net->OnCarState(Full(2, 90000, 1.0f));
    EXPECT_EQ(Newest(), 0u) << "a first state a race ahead of the grid";
    net->OnCarState(Full(2, 3, 1.0f));
    EXPECT_EQ(Newest(), 3u);
    net->OnCarState(Full(2, 3 + window + 1, 1.0f));
    EXPECT_EQ(Newest(), 3u) << "a countdown's state past the window";
    clock.Reset();
}

TEST_F(CarStateIntakeTest, TheSenderMustBeThePlayerOnItsOwnConnection) {
    NetGame* net = netgame();
    net->OnPlayerJoined(7, "Ann", 3);
    net->OnRacerUpdate(7, 4, CLIENT_STATE_RACER, CarSlot());
    MsgSpam msg = Full(0, 10, 1.0f);  // the client's byte 1 is never trusted
    // 45 << 9 is 0x5A00, and with bits 15 and 0 set the flags are 0xDA01. Shifted down by 9 that
    // is 109, and the mask 0x3F drops bit 15 again, leaving 45.
    msg.state.flags = uint16_t((45u << CARSTATE_COMPARTMENT_SHIFT) | 0x8001u);
    const struct {
        int16_t clientId, connection;
        int answer;
    } cases[] = {{7, 3, 4}, {7, 2, -1}, {8, 3, -1}};
    for (const auto& c : cases) {
        msg.clientId = c.clientId;
        // 99 cannot come out of six bits, so finding it afterwards proves a refused sender leaves
        // the output untouched.
        uint32_t compartment = 99;
        EXPECT_EQ(net->CheckCarStateSender(msg, c.connection, &compartment), c.answer) << c.clientId << c.connection;
        EXPECT_EQ(compartment, c.answer >= 0 ? 45u : 99u);
    }
}

}  // namespace netcarintake_test
