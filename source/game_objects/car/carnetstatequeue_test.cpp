#include "source/game_objects/car/carnetstatequeue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <limits>
#include <thread>
#include <vector>

#include "source/sim/network/netcarstate.h"

namespace carnetstatequeue_test {

// A position-only state whose x tells the states apart.
void Push(CarNetStateQueue& q, uint32_t time, float id) {
    const float position[3] = {id, 1.0f, 2.0f};
    q.PushPosition(time, position);
}

// A full state through the car-state message's packing.
void PushFull(CarNetStateQueue& q, uint32_t time, float x, float vx, uint16_t flags = 0) {
    CarNetState s{};
    s.time = time;
    s.position[0] = x;
    s.position[1] = 0.5f;
    s.position[2] = -3.0f;
    s.orientation[0] = s.orientation[4] = s.orientation[8] = 1.0f;
    s.velocity[0] = vx;
    s.flags = flags;
    q.PushState(PackCarState(s));
}

// Takes one state at a time until none is left: the ids in taking order.
std::vector<float> Drain(CarNetStateQueue& q) {
    std::vector<float> ids;
    CarNetState s;
    int32_t kind = 0;
    while (q.TakeState(0, 0, &s, &kind)) ids.push_back(s.position[0]);
    return ids;
}

TEST(CarNetStateQueue, KeepsTheNewestInTimeOrderAndEqualTimesInPushingOrder) {
    CarNetStateQueue q;
    for (int i = 1; i <= 49; ++i) Push(q, uint32_t(i), float(i));
    std::vector<float> ids = Drain(q);
    ASSERT_EQ(ids.size(), 48u);
    EXPECT_EQ(ids.front(), 2.0f);  // the first one made room
    EXPECT_EQ(ids.back(), 49.0f);
    EXPECT_EQ(q.GetNewestTime(), 49u);

    q.Reset();
    const struct {
        uint32_t time;
        float id;
    } pushes[] = {{30, 1}, {10, 2}, {20, 3}, {10, 4}, {40, 5}, {20, 6}, {5, 7}};
    for (const auto& p : pushes) Push(q, p.time, p.id);
    EXPECT_EQ(Drain(q), (std::vector<float>{7, 2, 4, 3, 6, 1, 5}));
    EXPECT_EQ(q.GetNewestTime(), 40u);
}

TEST(CarNetStateQueue, DropsStatesOlderThanTheCurrentOrUnfitForTheSimulation) {
    CarNetStateQueue q;
    CarNetState s;
    int32_t kind = 0;
    Push(q, 100, 1);
    ASSERT_TRUE(q.TakeState(0, 0, &s, &kind));
    Push(q, 99, 2);    // older than the current state
    Push(q, 100, 3);   // as old: kept
    PushFull(q, 101, 0.0f, 1.0f);  // x exactly 0: never queued
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    PushFull(q, 102, nan, 1.0f);
    PushFull(q, 103, inf, 1.0f);
    const float bad[3] = {5.0f, inf, 0.0f};
    q.PushPosition(104, bad);
    EXPECT_EQ(Drain(q), std::vector<float>{3});
    EXPECT_EQ(q.GetNewestTime(), 100u);
}

TEST(CarNetStateQueue, TakesTheNewestStateNotLaterThanWanted) {
    CarNetStateQueue q;
    CarNetState s;
    int32_t kind = 0;
    // Without a current state the oldest is taken even when later than wanted; later ones stay.
    Push(q, 500, 1);
    Push(q, 600, 2);
    EXPECT_TRUE(q.TakeState(400, 0, &s, &kind));
    EXPECT_EQ(s.time, 500u);
    EXPECT_EQ(kind, CarNetStateQueue::KIND_POSITION);
    // With a current state only later states: nothing, the current state stays.
    EXPECT_FALSE(q.TakeState(450, 0, &s, &kind));
    EXPECT_EQ(s.time, 500u);
    // Up to the wanted time every state is taken and the last of them kept.
    Push(q, 700, 3);
    Push(q, 2000, 4);
    EXPECT_TRUE(q.TakeState(750, 0, &s, &kind));
    EXPECT_EQ(s.time, 700u);
    // A current state more than 900 ticks before the wanted time lets a later one in.
    EXPECT_FALSE(q.TakeState(700 + 900, 0, &s, &kind));
    EXPECT_EQ(s.time, 700u);
    EXPECT_TRUE(q.TakeState(700 + 901, 0, &s, &kind));
    EXPECT_EQ(s.time, 2000u);
}

TEST(CarNetStateQueue, MaximumAgeDiscardsStaleStates) {
    CarNetStateQueue q;
    CarNetState s;
    int32_t kind = 0;
    Push(q, 100, 1);
    Push(q, 200, 2);
    Push(q, 290, 3);
    Push(q, 400, 4);
    EXPECT_TRUE(q.TakeState(300, 50, &s, &kind));  // 100 and 200 are stale, 290 is taken
    EXPECT_EQ(s.time, 290u);
    EXPECT_FALSE(q.TakeState(300, 50, &s, &kind));  // 400 is too far ahead to take
    EXPECT_EQ(Drain(q), std::vector<float>{4});
}

TEST(CarNetStateQueue, SpeedAndVelocityFollowFullTakesOfKindZeroCallers) {
    CarNetStateQueue q;
    CarNetState s;
    int32_t kind = 0;
    PushFull(q, 10, 1.0f, 3.0f, 0x8005);
    ASSERT_TRUE(q.TakeState(0, 0, &s, &kind));
    EXPECT_EQ(kind, CarNetStateQueue::KIND_FULL);
    EXPECT_EQ(s.flags, 5u);  // bit 15 carries nothing
    EXPECT_FLOAT_EQ(q.GetCurrentSpeed(), 3.0f);
    EXPECT_FLOAT_EQ(s.orientation[4], 1.0f);
    PushFull(q, 20, 1.0f, 8.0f);
    kind = CarNetStateQueue::KIND_POSITION;
    ASSERT_TRUE(q.TakeState(0, 0, &s, &kind));
    EXPECT_FLOAT_EQ(s.velocity[0], 8.0f);
    EXPECT_FLOAT_EQ(q.GetCurrentSpeed(), 3.0f);
    EXPECT_FLOAT_EQ(q.GetCurrentVelocity()[0], 3.0f);

    // After a reset nothing is there; speed and positioner vector stay.
    q.SetPosVector(1, 2, 3);
    q.SetPosState(POS_STATE_GUIDE);
    q.Reset();
    kind = CarNetStateQueue::KIND_POSITION;
    EXPECT_FALSE(q.TakeState(0, 0, &s, &kind));
    EXPECT_EQ(s.time, CarNetStateQueue::kNoTime);
    EXPECT_EQ(kind, 0);
    EXPECT_EQ(q.GetNewestTime(), 0u);
    EXPECT_EQ(q.GetPosState(), 0);
    EXPECT_FLOAT_EQ(q.GetCurrentSpeed(), 3.0f);
    EXPECT_FLOAT_EQ(q.GetPosVector()[2], 3.0f);
}

// The network thread pushes while the main thread takes: every state comes out whole, in time
// order, or not at all.
TEST(CarNetStateQueue, APusherAndATakerShareTheQueue) {
    CarNetStateQueue q;
    constexpr uint32_t kStates = 4000;
    std::thread pusher([&q] {
        for (uint32_t t = 1; t <= kStates; ++t) PushFull(q, t, float(t), float(t % 100) * 0.25f, uint16_t(t & 0x3F));
    });
    uint32_t last = 0;
    int taken = 0;
    CarNetState s;
    while (last < kStates) {
        int32_t kind = 0;
        if (!q.TakeState(0, 0, &s, &kind)) {
            std::this_thread::yield();
            continue;
        }
        ASSERT_GT(s.time, last);
        ASSERT_EQ(s.position[0], float(s.time));
        ASSERT_EQ(s.velocity[0], float(s.time % 100) * 0.25f);
        ASSERT_EQ(s.flags, s.time & 0x3F);
        last = s.time;
        ++taken;
    }
    pusher.join();
    EXPECT_GT(taken, 0);
}

TEST(CarNetStateQueue, AFullQueueFilesAnOlderStateAtTheHead) {
    CarNetStateQueue q;
    for (uint32_t t = 10; t < 58; ++t) Push(q, t, float(t));
    Push(q, 5, 5.0f);  // the 49th: 10 makes room, 5 goes first
    std::vector<float> want = {5};
    for (uint32_t t = 11; t < 58; ++t) want.push_back(float(t));
    EXPECT_EQ(Drain(q), want);
    EXPECT_EQ(q.GetNewestTime(), 57u) << "the newest time stays where it was";
}

TEST(CarNetStateQueue, AWantedTimeOfZeroTakesOneStateAndShortStatesCarryOnlyAPosition) {
    CarNetStateQueue q;
    PushFull(q, 10, 1.0f, 4.0f, 0x1F);
    Push(q, 11, 2.0f);
    Push(q, 12, 3.0f);
    CarNetState s;
    int32_t kind = 0;
    ASSERT_TRUE(q.TakeState(0, 0, &s, &kind));
    EXPECT_EQ(s.time, 10u);
    ASSERT_TRUE(q.TakeState(0, 0, &s, &kind));
    EXPECT_EQ(s.time, 11u);
    EXPECT_EQ(kind, CarNetStateQueue::KIND_POSITION);
    EXPECT_EQ(s.position[0], 2.0f);
    for (float v : s.orientation) EXPECT_EQ(v, 0.0f);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(s.velocity[i] + s.angularVelocity[i], 0.0f);
    EXPECT_EQ(s.flags, 0u);
    EXPECT_EQ(Drain(q), std::vector<float>{3});
}

// The pusher waits for the taker after every 40 states, so the queue never overflows: every
// state pushed must come out exactly once, in order.
TEST(CarNetStateQueue, NothingIsLostOrTakenTwiceBetweenTwoThreads) {
    CarNetStateQueue q;
    constexpr uint32_t kStates = 2000, kBatch = 40;
    std::atomic<uint32_t> takenUpTo{0};
    std::thread pusher([&] {
        for (uint32_t t = 1; t <= kStates; ++t) {
            PushFull(q, t, float(t), 1.0f);
            if (t % kBatch == 0)
                while (takenUpTo.load() < t) std::this_thread::yield();
        }
    });
    uint32_t expected = 1;
    CarNetState s;
    while (expected <= kStates) {
        int32_t kind = 0;
        if (!q.TakeState(0, 0, &s, &kind)) {
            std::this_thread::yield();
            continue;
        }
        if (s.time != expected || s.position[0] != float(expected)) {
            ADD_FAILURE() << "took " << s.time << " for " << expected;
            takenUpTo.store(kStates);  // let the pusher finish
            break;
        }
        takenUpTo.store(expected);
        ++expected;
    }
    pusher.join();
    EXPECT_EQ(q.GetNewestTime(), kStates);
}

}  // namespace carnetstatequeue_test
