#include "source/game_objects/car/carstats.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "source/utilities/debug/calltrace.h"
#include "source/utilities/input/pcdevice.h"
#include "source/utilities/system_init/argmanager.h"

namespace {

// One step of the car's update: speed, distances and elapsed ticks, then the trackers.
void Step(CCarStats& s, float speed, int tick, float metres = 0.0f, int gas = 1) {
    s.SetSpeed(speed);
    s.SetOdometer(s.GetOdometer() + metres);
    s.SetTripmeter(s.GetTripmeter() + metres);
    s.SetDeltaTick(tick);
    s.UpdateAcceleration60();
    s.UpdateAcceleration100();
    s.UpdateQuarterMile();
    s.Update400m();
    s.UpdateStoppingDistances(gas);
}

TEST(CarStats, AccelerationKeepsTheFirstTimeUntilReset) {
    CCarStats s;
    Step(s, 26.8218f, 300);
    Step(s, 20.0f, 600);
    Step(s, 26.8218f, 900);
    EXPECT_EQ(300, s.GetAccelerationTime(CCarStats::kAccel60Mph));
    EXPECT_EQ(0, s.GetAccelerationTime(CCarStats::kAccel100Kph)) << "27.778 not reached";
    Step(s, 45.0f, 1200);
    EXPECT_EQ(1200, s.GetAccelerationTime(CCarStats::kAccel100Kph));
    EXPECT_EQ(1200, s.GetAccelerationTime(CCarStats::kAccel100Mph));
    EXPECT_EQ(1200, s.GetAccelerationTime(CCarStats::kAccel160Kph));
    s.Reset();
    EXPECT_EQ(0, s.GetAccelerationTime(CCarStats::kAccel60Mph));
    Step(s, 30.0f, 500);
    EXPECT_EQ(500, s.GetAccelerationTime(CCarStats::kAccel60Mph));
}

TEST(CarStats, QuarterMileAndFourHundredMetres) {
    CCarStats s;
    Step(s, 30.0f, 700, 400.0f);
    EXPECT_EQ(700, s.Get400mTime());
    EXPECT_EQ(30.0f, s.Get400mSpeed());
    Step(s, 31.0f, 710, 2.3f);  // 402.3 m
    EXPECT_EQ(0, s.GetQuarterMileTime());
    Step(s, 32.0f, 720, 0.036f);
    EXPECT_EQ(720, s.GetQuarterMileTime());
    EXPECT_EQ(32.0f, s.GetQuarterMileSpeed());
    EXPECT_EQ(700, s.Get400mTime()) << "the earlier crossing stays";
}

TEST(CarStats, StoppingDistanceFromTheFirstFallBelowTheSpeed) {
    CCarStats s;
    Step(s, 30.0f, 1);
    Step(s, 26.8218f, 2, 10.0f);  // falls to the threshold: the stop starts at odometer 10
    EXPECT_EQ(2, s.GetStoppingState(CCarStats::kAccel60Mph));
    Step(s, 20.0f, 3, 30.0f);
    Step(s, 25.0f, 4, 5.0f);  // speeding up again does not leave state 2
    EXPECT_EQ(2, s.GetStoppingState(CCarStats::kAccel60Mph));
    Step(s, 1.5f, 5, 5.0f);
    EXPECT_EQ(0, s.GetStoppingState(CCarStats::kAccel60Mph));
    EXPECT_FLOAT_EQ(40.0f, s.GetStoppingDistance(CCarStats::kAccel60Mph));

    const struct {
        float metres;
        float kept;
    } stops[] = {{60.0f, 40.0f}, {25.0f, 25.0f}};
    for (const auto& stop : stops) {
        Step(s, 30.0f, 6);
        Step(s, 26.0f, 7, 1.0f);
        Step(s, 0.0f, 8, stop.metres);
        EXPECT_FLOAT_EQ(stop.kept, s.GetStoppingDistance(CCarStats::kAccel60Mph)) << stop.metres;
    }
    // Without the flag nothing moves.
    Step(s, 30.0f, 9, 0.0f, 0);
    EXPECT_EQ(0, s.GetStoppingState(CCarStats::kAccel60Mph));
}

TEST(CarStats, CopiesTakeTheRecordsButNotTheWatch) {
    CCarStats a;
    Step(a, 30.0f, 300, 500.0f);
    a.SetWatchStartTick(77);
    a.SetAutoResetLatch(false);
    CCarStats b(a);
    EXPECT_EQ(300, b.GetAccelerationTime(CCarStats::kAccel60Mph));
    EXPECT_EQ(500.0f, b.GetOdometer());
    EXPECT_EQ(0, b.GetWatchStartTick());
    CCarStats c;
    c = a;
    EXPECT_EQ(300, c.GetQuarterMileTime());
    EXPECT_TRUE(c.IsAutoResetLatched()) << "the reset flag is the destination's";
}

TEST(CarStats, TheOverlayKeyTogglesAndStatsDrawsIt) {
    ArgManager::Clear();
    std::vector<std::string> trace;
    CallTrace_SetHook([&](const char* name, int) { trace.push_back(name); });
    CCarStats s;
    PCDevice_SetKeyState(17, true);
    s.DrawOverlay(nullptr);
    EXPECT_TRUE(s.IsOverlayOn());
    s.DrawOverlay(nullptr);  // still held: no second toggle
    EXPECT_TRUE(s.IsOverlayOn());
    EXPECT_TRUE(trace.empty()) << "nothing drawn without \"stats\"";
    ArgManager::SetFlag(ARG_STATS, 1);
    s.DrawOverlay(nullptr);
    EXPECT_EQ(std::vector<std::string>{"CCarStats::DrawOverlay"}, trace);
    PCDevice_SetKeyState(17, false);
    s.DrawOverlay(nullptr);
    PCDevice_SetKeyState(17, true);
    s.DrawOverlay(nullptr);
    EXPECT_FALSE(s.IsOverlayOn());
    PCDevice_SetKeyState(17, false);
    CallTrace_SetHook({});
    ArgManager::Clear();

    s.SetTopSpeed(10.0f);
    char line[64];
    s.FormatOverlayLine(0, line, sizeof line);
    EXPECT_STREQ("Top Speed: 22.37 [mph]", line);
}

}  // namespace
