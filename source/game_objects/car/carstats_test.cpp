/*
 * Checks the driving record in two ways: by feeding it hand-made updates and by drawing its
 * overlay into a real frame. Step stands in for the car's update and sets the inputs before it
 * runs the trackers, so each test is a list of speeds, ticks and metres with known results. The
 * overlay fixture opens a 2-D view, collects the triangles through a render hook and reads pixels
 * back from the back buffer. Hook and key state are global, so TearDown puts both back.
 */
#include "source/game_objects/car/carstats.h"

#include "source/utilities/system_init/platformtestenv_test.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "cmn/tarn/font.h"
#include "source/game_objects/ui/texfont.h"
#include "source/sim/render/pc/vexlinit.h"
#include "source/utilities/input/pcdevice.h"
#include "source/utilities/render_util/renderobject.h"
#include "source/utilities/system_init/argmanager.h"
#include "vexl/rendercontext.h"
#include "vexl/viewport.h"

namespace carstats_test {

// One step of the car's update: speed, distances and elapsed ticks, then the trackers.
void Step(CCarStats& s, float speed, int tick, float metres = 0.0f, int gas = 1) {
    // All inputs must be set before the trackers run, because these read the stored speed,
    // distances and ticks. The metres are added to the previous totals, while the tick is an
    // absolute elapsed time.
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
    // The speed is reached a second time, but 900 is not below the stored 300.
    Step(s, 26.8218f, 900);
    EXPECT_EQ(300, s.GetAccelerationTime(CCarStats::kAccel60Mph));
    EXPECT_EQ(0, s.GetAccelerationTime(CCarStats::kAccel100Kph)) << "27.778 not reached";
    // 45.0 lies above 27.778, 44.4448 and 44.703, so one step records the three remaining times at
    // once.
    Step(s, 45.0f, 1200);
    EXPECT_EQ(1200, s.GetAccelerationTime(CCarStats::kAccel100Kph));
    EXPECT_EQ(1200, s.GetAccelerationTime(CCarStats::kAccel100Mph));
    EXPECT_EQ(1200, s.GetAccelerationTime(CCarStats::kAccel160Kph));
    s.Reset();
    EXPECT_EQ(0, s.GetAccelerationTime(CCarStats::kAccel60Mph));
    // 500 is later than the old 300 and is stored only because Reset() cleared the record to 0.
    Step(s, 30.0f, 500);
    EXPECT_EQ(500, s.GetAccelerationTime(CCarStats::kAccel60Mph));
}

TEST(CarStats, QuarterMileAndFourHundredMetres) {
    CCarStats s;
    // Exactly 400 m already counts, as the comparison includes the limit.
    Step(s, 30.0f, 700, 400.0f);
    EXPECT_EQ(700, s.Get400mTime());
    EXPECT_EQ(30.0f, s.Get400mSpeed());
    Step(s, 31.0f, 710, 2.3f);  // 402.3 m
    EXPECT_EQ(0, s.GetQuarterMileTime());
    // Brings the trip to 402.336 m, the quarter-mile limit, which 402.3 m had just missed.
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
    // The stop began at odometer 10 and ended at 50 (30 + 5 + 5 m more), which gives 40.
    EXPECT_FLOAT_EQ(40.0f, s.GetStoppingDistance(CCarStats::kAccel60Mph));

    const struct {
        float metres;
        float kept;
    } stops[] = {{60.0f, 40.0f}, {25.0f, 25.0f}};
    for (const auto& stop : stops) {
        Step(s, 30.0f, 6);
        // This metre is added before the tracker stores its start, so the measured distance is
        // just stop.metres.
        Step(s, 26.0f, 7, 1.0f);
        Step(s, 0.0f, 8, stop.metres);
        EXPECT_FLOAT_EQ(stop.kept, s.GetStoppingDistance(CCarStats::kAccel60Mph)) << stop.metres;
    }
    // Without the flag nothing moves.
    Step(s, 30.0f, 9, 0.0f, 0);
    // At 30 m/s a running tracker would have moved to state 1.
    EXPECT_EQ(0, s.GetStoppingState(CCarStats::kAccel60Mph));
}

TEST(CarStats, CopiesTakeTheRecordsButNotTheWatch) {
    // The copy must carry the records over but leave the watch tick and the latch behind, so the
    // source gets values there that differ from the destination's.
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
    // 500 m in a single step passes the quarter mile too, so its time is also 300.
    EXPECT_EQ(300, c.GetQuarterMileTime());
    // The constructor set the flag in c, and assigning from a, where it is off, must not clear it.
    EXPECT_TRUE(c.IsAutoResetLatched()) << "the reset flag is the destination's";
}

TEST(CarStats, OverlayLinesShowTheRecordInItsUnits) {
    CCarStats s;
    s.SetTopSpeed(10.0f);
    char line[64];
    s.FormatOverlayLine(0, line, sizeof line);
    // 10 m/s times 2.23699 is 22.3699, rounded to two decimals.
    EXPECT_STREQ("Top Speed: 22.37 [mph]", line);
}

// The overlay drawn into a real frame: the race's 2-D view over the cleared back buffer.
class CarStatsOverlayTest : public PlatformEnv {
protected:
    void SetUp() override {
        PlatformEnv::SetUp();
        Start();
        ASSERT_EQ(GetInitError(), 0);
        // The lambda keeps a pointer to this fixture, so the hook must be removed before the
        // fixture is destroyed.
        RenderObject_SetHook([this](int, const RenderObjectVertex* v, int count, bool) {
            tris.emplace_back(v, v + count);
        });
        // The overlay does not open a view itself; this one stays open until TearDown ends it.
        RenderObject_BeginViewClear(gVexlOrthoView);
    }
    void TearDown() override {
        gVexlOrthoView->EndView();
        RenderObject_SetHook(nullptr);
        PCDevice_SetKeyState(17, false);
        PlatformEnv::TearDown();
    }
    // The back buffer's pixel at (x, y), without alpha.
    static uint32_t Pixel(int x, int y) {
        IDirect3DSurface8* s = nullptr;
        Vexl::gD3DDevice->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &s);
        uint32_t v = 0;
        // Pitch is the byte length of a row and each pixel takes 4 bytes.
        std::memcpy(&v, s->Bits() + y * s->Pitch() + x * 4, 4);
        // GetBackBuffer adds a reference to the surface, which has to be given back on each call.
        s->Release();
        return v & 0xFFFFFF;
    }
    // White pixels in the rectangle [x0, x1) x [y0, y1).
    static int Whites(int x0, int y0, int x1, int y1) {
        int count = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) count += Pixel(x, y) == 0xFFFFFF;
        return count;
    }
    std::vector<std::vector<RenderObjectVertex>> tris;
};

TEST_F(CarStatsOverlayTest, TheKeyTogglesOnItsEdgeAndStatsDrawsFiveBoxedLines) {
    CCarStats s;
    s.SetTopSpeed(44.704f);
    PCDevice_SetKeyState(17, true);
    s.DrawOverlay(nullptr);
    EXPECT_TRUE(s.IsOverlayOn());
    s.DrawOverlay(nullptr);  // still held: no second toggle
    EXPECT_TRUE(s.IsOverlayOn());
    EXPECT_TRUE(tris.empty()) << "nothing drawn without \"stats\"";
    EXPECT_EQ(Whites(0, 0, 200, 100), 0);

    // The key is still down and the overlay already on, so only the option changes between this
    // call and the last.
    ArgManager::SetFlag(ARG_STATS, 1);
    s.DrawOverlay(nullptr);
    FONT* font = fontsManager()->GetFont(0);
    ASSERT_EQ(tris.size(), 10u) << "two triangles a line";
    float y = 10.0f;
    float lowest = 0.0f;
    for (int line = 0; line < 5; ++line) {
        char text[64];
        s.FormatOverlayLine(line, text, sizeof text);
        float x0, y0, width, height;
        FONT_getrect(font, text, &x0, &y0, &width, &height);
        const float h = height + 2.0f;
        float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
        // Line n owns triangles 2n and 2n + 1, and the bounds of both together must equal its box.
        for (int t = 0; t < 2; ++t)
            for (const RenderObjectVertex& v : tris[size_t(line * 2 + t)]) {
                EXPECT_EQ(v.colour, 0xFF000000u);
                left = std::min(left, v.x), right = std::max(right, v.x);
                top = std::min(top, v.y), bottom = std::max(bottom, v.y);
            }
        EXPECT_EQ(left, 8.0f) << text;
        EXPECT_EQ(right, 12.0f + width) << text;
        EXPECT_EQ(top, y - 2.0f) << text;
        EXPECT_EQ(bottom, y + h + 2.0f) << text;
        // Repeats the overlay's own line advance, so a change of spacing there must be made here
        // too.
        y += h + 2.0f;
        lowest = bottom;
    }
    // White text on black: the box's left edge stays black, the text is inside the boxes and
    // nowhere below them.
    EXPECT_EQ(Pixel(8, 12), 0u);
    EXPECT_GT(Whites(10, 10, 300, int(lowest)), 100);
    EXPECT_EQ(Whites(0, int(lowest) + 1, 300, int(lowest) + 40), 0);

    PCDevice_SetKeyState(17, false);
    // A call with the key up is needed so that the next press counts as a new one. It still draws
    // the overlay, hence the clear afterwards.
    s.DrawOverlay(nullptr);
    tris.clear();
    PCDevice_SetKeyState(17, true);
    s.DrawOverlay(nullptr);
    EXPECT_FALSE(s.IsOverlayOn());
    EXPECT_TRUE(tris.empty());
}

}  // namespace carstats_test
