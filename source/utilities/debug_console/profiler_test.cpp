#include "source/utilities/debug_console/profiler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <limits>
#include <vector>

#include "cmn/tarn/font.h"
#include "source/utilities/input/pcdevice.h"
#include "source/utilities/render_util/renderobject.h"
#include "tools/datakit/lib/font.h"
#include "vexl/font.h"

namespace profiler_test {

ProfileTimer gA(PROFILE_CATEGORY_AI, "A");
ProfileTimer gB(PROFILE_CATEGORY_RENDER, "B");
// Enough timers in the list for more rows than the display shows.
ProfileTimer gRows[] = {{0, "r0"}, {0, "r1"}, {0, "r2"}, {0, "r3"}, {0, "r4"}, {0, "r5"},
                        {0, "r6"}, {0, "r7"}, {0, "r8"}, {0, "r9"}, {0, "r10"}, {0, "r11"}};

// The profiler's clock: stamps and ticks the test moves by hand; a sleep moves the stamp.
uint64_t gStamp;
int32_t gTicks;
uint64_t gSleepCycles;
uint64_t Stamp() { return gStamp; }
int32_t Ticks() { return gTicks; }
void Sleep(uint32_t) { gStamp += gSleepCycles; }

struct Quad {
    RenderObjectVertex v[4];
};

class ProfilerTest : public testing::Test {
protected:
    void SetUp() override {
        gStamp = 1000;
        gTicks = 0;
        gSleepCycles = 1345500;  // 5,382,000 cycles a second
        Profiler::SetClock({&Stamp, &Ticks, &Sleep});
        gA.Clear();
        gB.Clear();
        RenderObject_SetQuadHook([this](const RenderObjectVertex c[4], bool, bool) {
            Quad q;
            for (int i = 0; i < 4; ++i) q.v[i] = c[i];
            quads.push_back(q);
        });
    }
    void TearDown() override {
        RenderObject_SetQuadHook(nullptr);
        Profiler::SetDefaultClock();
        gProfiler.Enabled = true;
        gProfiler.MaxDisplayed = 10;
        PCDevice_SetKeyState(48, false);
    }
    static float Width(const Quad& q) { return q.v[1].x - q.v[0].x; }
    std::vector<Quad> quads;
};

TEST_F(ProfilerTest, NestedScopesChargeChildTime) {
    {
        ProfileScope a(&gA);
        gStamp += 10;
        {
            ProfileScope b(&gB);
            EXPECT_EQ(gProfiler.GetCurrentScope(), &b);
            gStamp += 5;
        }
        gStamp += 3;
    }
    EXPECT_EQ(gA.NumCycles, 18u);
    EXPECT_EQ(gA.NumChildCycles, 5u);
    EXPECT_EQ(gB.NumCycles, 5u);
    EXPECT_EQ(gB.NumChildCycles, 0u);
    EXPECT_EQ(gProfiler.GetCurrentScope(), nullptr);

    // Recursion counts the inner cycles twice gross and once as child time.
    gA.Clear();
    {
        ProfileScope outer(&gA);
        gStamp += 10;
        {
            ProfileScope inner(&gA);
            gStamp += 5;
        }
        gStamp += 3;
    }
    EXPECT_EQ(gA.NumCycles, 23u);
    EXPECT_EQ(gA.NumChildCycles, 5u);
    EXPECT_EQ(gA.NumCalls, 2);

    // Stamps wrap at 32 bits.
    gA.Clear();
    gStamp = 0xFFFFFFF0u;
    {
        ProfileScope a(&gA);
        gStamp += 0x20;
    }
    EXPECT_EQ(gA.NumCycles, 0x20u);

    gA.Clear();
    gProfiler.Enabled = false;
    {
        ProfileScope a(&gA);
        EXPECT_EQ(gProfiler.GetCurrentScope(), nullptr);
    }
    EXPECT_EQ(gA.NumCalls, 0);
}

TEST_F(ProfilerTest, FramesCountAndUpdateOncePerInterval) {
    Profiler p;
    gTicks = 500;  // the first frame counts every tick since the timer started
    p.Frame();
    EXPECT_EQ(p.GetTotalTicks(), 500);
    EXPECT_EQ(p.GetFrames(), 0);  // 500 ticks closed the interval at once
    gTicks = 560;
    p.Frame();
    EXPECT_EQ(p.GetFrames(), 1);
    EXPECT_EQ(p.GetTicks(), 60);

    // Figures come from the interval's counts; a timer without calls keeps undefined per-call
    // figures, which GetStat gives as 0.
    gProfiler.Reset();
    {
        ProfileScope a(&gA);
        gStamp += 30;
    }
    {
        ProfileScope a(&gA);
        gStamp += 20;
    }
    gStamp += 150;
    gTicks += 100000;
    gProfiler.Frame();
    EXPECT_EQ(gA.TotalCycles, 50u);
    EXPECT_EQ(gA.TotalCalls, 2);
    EXPECT_EQ(gA.NumCalls, 0);
    EXPECT_FLOAT_EQ(gA.GetFigure(7), 25.0f);
    EXPECT_FLOAT_EQ(gA.GetFigure(PROFILE_STAT_PERCENT_GROSS_CYCLES), 25.0f);
    EXPECT_TRUE(std::isnan(gB.GetFigure(7)));
    EXPECT_EQ(gB.GetStat(7), 0);
    EXPECT_EQ(gA.GetStat(PROFILE_STAT_TOTAL_CALLS), 2);
}

// The frame that closes an interval runs inside timers still open: each gives the interval its
// cycles so far and the next interval the rest, so a parent's net time never goes below zero.
TEST_F(ProfilerTest, AnUpdateInsideOpenScopesSplitsTheirCyclesBetweenTheIntervals) {
    gTicks += 1000000;  // past any interval an earlier test left open
    gProfiler.Frame();
    gProfiler.Reset();
    {
        ProfileScope a(&gA);
        gStamp += 10;
        {
            ProfileScope b(&gB);
            gStamp += 5;
        }
        {
            ProfileScope b(&gB);
            gStamp += 2;
            gTicks += 100000;
            gProfiler.Frame();
            EXPECT_EQ(gA.TotalCycles, 17u);
            EXPECT_EQ(gA.TotalChildCycles, 7u);
            EXPECT_EQ(gA.GetStat(PROFILE_STAT_TOTAL_NET_CYCLES), 10);
            EXPECT_EQ(gB.TotalCycles, 7u);
            gStamp += 3;
        }
        gStamp += 4;
    }
    EXPECT_EQ(gA.NumCycles, 7u);
    EXPECT_EQ(gA.NumChildCycles, 3u);
    EXPECT_EQ(gB.NumCycles, 3u);
    EXPECT_EQ(gA.NumCalls, 0) << "a call counts in the interval it began in";
}

TEST_F(ProfilerTest, StatisticsAsIntegers) {
    const struct {
        float figure;
        int64_t expected;
    } cases[] = {{12.75f, 12},
                 {-3.5f, -3},
                 {std::numeric_limits<float>::quiet_NaN(), 0},
                 {std::numeric_limits<float>::infinity(), 0},
                 {1e30f, 0}};
    for (const auto& c : cases) {
        gA.Figures[PROFILE_STAT_PERCENT_GROSS_CYCLES - PROFILE_STAT_FIRST_FIGURE] = c.figure;
        EXPECT_EQ(gA.GetStat(PROFILE_STAT_PERCENT_GROSS_CYCLES), c.expected) << c.figure;
    }
    EXPECT_EQ(gA.GetStat(27), 0);
    EXPECT_EQ(gA.GetStat(-1), 0);
    EXPECT_STREQ(kProfileStatNames[0], "NumCycles");
    EXPECT_STREQ(kProfileStatNames[26], "TotalPercentNetCycles");
    EXPECT_STREQ(Profiler_CategoryName(5), "Render");
    EXPECT_EQ(Profiler_CategoryName(11), nullptr);
}

TEST_F(ProfilerTest, BTogglesTheDisplayOncePerPress) {
    Profiler p;
    PCDevice_SetKeyState(48, true);
    p.Frame();
    EXPECT_TRUE(p.Display);
    p.Frame();
    EXPECT_TRUE(p.Display);
    PCDevice_SetKeyState(48, false);
    p.Frame();
    EXPECT_TRUE(p.Display);
    PCDevice_SetKeyState(48, true);
    p.Frame();
    EXPECT_FALSE(p.Display);
}

TEST_F(ProfilerTest, FrameRateBar) {
    Profiler p;
    p.DrawFPS(nullptr);  // calibrates: 5,382,000 cycles a second
    p.DrawFPS(nullptr);  // measures across the calibration's stall
    const struct {
        uint64_t elapsed;
        float length;
        uint32_t colour;
        const char* text;
    } cases[] = {
        {119600, 135.0f, 0xFFFFFF00u, "FPS 45"},
        {89700, 180.0f, 0xFF00FF00u, "FPS 60"},
        {180000, 89.7f, 0xFFFF0000u, "FPS 29"},
        {0, 89.7f, 0xFFFF0000u, "FPS 29"},  // no cycles: the last reading again
    };
    for (const auto& c : cases) {
        quads.clear();
        gStamp += c.elapsed;
        p.DrawFPS(nullptr);
        ASSERT_EQ(quads.size(), 1u);
        EXPECT_NEAR(Width(quads[0]), c.length, 1e-3f) << c.text;
        EXPECT_EQ(quads[0].v[0].colour, c.colour) << c.text;
        EXPECT_EQ(quads[0].v[0].z, -1.0f);
        EXPECT_STREQ(p.GetFPSText(), c.text);
    }
}

TEST_F(ProfilerTest, TimerRowsAndTheirBars) {
    const struct {
        float percent;
        uint32_t colour;
    } cases[] = {{80.0f, 0x40FF0000u}, {75.0f, 0x40FFFF00u}, {50.0f, 0x4000FF00u}};
    for (const auto& c : cases) {
        quads.clear();
        gA.Figures[PROFILE_STAT_PERCENT_GROSS_CYCLES - PROFILE_STAT_FIRST_FIGURE] = c.percent;
        gProfiler.DrawTimerRow(&gA, nullptr, 40.0f, 100.0f);
        ASSERT_EQ(quads.size(), 1u);
        EXPECT_FLOAT_EQ(Width(quads[0]), c.percent * 3.0f);
        EXPECT_FLOAT_EQ(quads[0].v[0].x, 40.0f + 70.0f + 220.0f + 60.0f);
        EXPECT_NEAR(quads[0].v[2].y - quads[0].v[0].y, 16.8f, 1e-4f);
        EXPECT_EQ(quads[0].v[0].colour, c.colour) << c.percent;
    }

    for (int most : {10, 20}) {
        quads.clear();
        gProfiler.MaxDisplayed = most;
        const float height = gProfiler.DrawTimers(nullptr, 40.0f, 100.0f, 10);
        EXPECT_EQ(int(quads.size()), most);
        EXPECT_NEAR(height, most * 21.84f, 1e-3f);
    }
}

// Every glyph a row draws, by its row.
std::vector<std::pair<float, float>> gGlyphs;  // y, x
void RecordGlyph(FONT*, const FONTGLYPH*, float x, float y) { gGlyphs.push_back({y, x}); }
void NoCall(FONT*) {}
const FONTDRIVER kGlyphRecorder = {RecordGlyph, NoCall, NoCall, NoCall, NoCall};

// At the display's scale in an 800 by 600 view (1.25 x 1.4) the columns stay apart: each
// glyph of a row starts after the one before it ends, across the category, the name and the
// percentage ("Render" is wider than the 70 the layout gives the category).
TEST_F(ProfilerTest, ColumnsStayApartAtTheLargeFont) {
    std::string error;
    std::vector<uint8_t> data;
    ASSERT_TRUE(datakit::FontBuild(datakit::DemoFontSpec(16, false), &data, &error)) << error;
    // The recorder from the font's creation on: the graphics library's driver wants a device.
    FONT_installdriver(&kGlyphRecorder);
    FONT* font = FONT_create(data.data());
    if (!font) FONT_installdriver(VexlFont::GetDriver());
    ASSERT_NE(font, nullptr);
    const float scale = 1.25f * 1.4f, glyphWidth = float(16 * 3 / 5) * scale;
    font->xscale = font->yscale = scale;
    gB.Figures[PROFILE_STAT_PERCENT_GROSS_CYCLES - PROFILE_STAT_FIRST_FIGURE] = 24.95f;
    gGlyphs.clear();
    gProfiler.DrawTimers(font, 40.0f, 100.0f, 10);
    FONT_installdriver(VexlFont::GetDriver());
    ASSERT_FALSE(gGlyphs.empty());
    std::sort(gGlyphs.begin(), gGlyphs.end());
    for (size_t i = 1; i < gGlyphs.size(); ++i)
        if (gGlyphs[i].first == gGlyphs[i - 1].first) {
            EXPECT_GE(gGlyphs[i].second, gGlyphs[i - 1].second + glyphWidth - 1e-3f) << "row at y " << gGlyphs[i].first;
        }
    // Each bar starts after its row's percentage.
    ASSERT_FALSE(quads.empty());
    for (const Quad& q : quads)
        for (const auto& [y, x] : gGlyphs)
            if (std::fabs(y - q.v[0].y) < 10.0f) {
                EXPECT_GE(q.v[0].x, x + glyphWidth) << "bar of the row at y " << y;
            }
}

}  // namespace profiler_test
