/*
 * Checks the sampling of AISplinePath and the walk of AIPathFollower over it, using small paths
 * whose samples can be worked out by hand. The fixture catches message boxes in a list, so tests
 * can see which assertions fired and what the code did afterwards. The cases cover the sample
 * values, refused and zero-length paths, approach and walk, both kinds of end, and calls made
 * without a start, a path or a proper step.
 */
#include "source/utilities/ai_path/aisplinepath.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "port/win/win.h"
#include "source/sim/gob_manager/gobdefs.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/text/textsys.h"

namespace aisplinepath_test {

class SplinePathTest : public testing::Test {
protected:
    // Runs once, ahead of the first test, as Build allocates its blocks with operator new[].
    static void SetUpTestSuite() {
        TextSys_SetLanguage(TEXT_ENGLISH);
        MemClass_InitHeap();
    }
    void SetUp() override {
        // Answering IDIGNORE lets execution go on after a failed assertion, so the same test can
        // check the outputs that follow. The hook holds this, which is why TearDown takes it off
        // before the fixture goes away.
        Win_SetMessageBoxHook([this](const MsgBoxInfo& box) {
            boxes.push_back(box.text);
            return IDIGNORE;
        });
    }
    void TearDown() override { Win_SetMessageBoxHook(nullptr); }
    // Looks for a part of the text, so whatever else the box says does not matter.
    bool Asserted(const std::string& text) const {
        for (const std::string& b : boxes)
            if (b.find(text) != std::string::npos) return true;
        return false;
    }
    // A straight path along x at height 0: control points every 10 m.
    void Straight(AISplinePath* path, int points, int loopMode = 0, uint32_t facing = 0) {
        std::vector<PathVertex> v;
        for (int i = 0; i < points; ++i) v.push_back({10.0f * float(i), 0.0f, 0.0f});
        // From three points on, the first sample lies at x = (0 + 4 x 10 + 20) / 6 = 10, not at 0.
        // A failing ASSERT here leaves only this helper, not the test that called it.
        ASSERT_TRUE(path->Build(v.data(), points, 7, loopMode, facing));
    }
    std::vector<std::string> boxes;
};

TEST_F(SplinePathTest, ThreeControlPointsGiveSevenSamples) {
    const PathVertex p[3] = {{0, 0, 0}, {6, 3, 12}, {12, 0, 6}};
    AISplinePath path;
    ASSERT_TRUE(path.Build(p, 3, 5, 1, 0));
    ASSERT_EQ(path.m_count, 7);
    EXPECT_EQ(path.m_word, 5u);
    EXPECT_EQ(path.m_loopMode, 1);
    // The first sample is (P0 + 4 P1 + P2) / 6, the last the last control point; z turned round.
    EXPECT_FLOAT_EQ(path.m_points[0][0], (0 + 24 + 12) / 6.0f);
    EXPECT_FLOAT_EQ(path.m_points[0][1], 12 / 6.0f);
    EXPECT_FLOAT_EQ(path.m_points[0][2], -(0 + 48 + 6) / 6.0f);
    // Compared exactly, because the last sample is copied from the control point and not computed
    // from weights.
    EXPECT_EQ(path.m_points[6][0], 12.0f);
    EXPECT_EQ(path.m_points[6][2], -6.0f);
    EXPECT_EQ(path.m_spanLengths[6], 0.0f);
    for (int i = 0; i < 7; ++i) {
        const float* t = path.m_tangents[i];
        EXPECT_NEAR(t[0] * t[0] + t[1] * t[1] + t[2] * t[2], 1.0f, 1e-5f) << i;
    }
    for (int i = 0; i < 6; ++i) {
        const float d[3] = {path.m_points[i + 1][0] - path.m_points[i][0], path.m_points[i + 1][1] - path.m_points[i][1],
                            path.m_points[i + 1][2] - path.m_points[i][2]};
        EXPECT_NEAR(path.m_spanLengths[i], std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]), 1e-5f) << i;
    }
}

TEST_F(SplinePathTest, ShortPathsAreRefusedAndCoincidentSamplesKeepDefinedTangents) {
    const PathVertex one[1] = {{1, 2, 3}};
    AISplinePath single, none;
    EXPECT_FALSE(single.Build(one, 1, 0, 0, 0));
    EXPECT_EQ(single.m_count, 0);
    EXPECT_EQ(single.m_points, nullptr);
    EXPECT_FALSE(none.Build(nullptr, 0, 0, 0, 0));
    EXPECT_EQ(none.m_count, 0);
    // A follower on a refused path does not move.
    AIPathFollower f;
    f.setPath(&single);
    const float at[3] = {1, 2, -3};
    // With no samples the nearest distance is 1000, so the follower becomes active but not on the
    // path; the update then returns at its check of m_count.
    f.start(at);
    float out[3] = {9, 9, 9}, dir[3] = {9, 9, 9};
    EXPECT_EQ(UpdatePathFollower2D(&f, at, 1.0f, out, dir), 0);
    EXPECT_EQ(out[0], 9.0f);

    // All points in one place: zero tangents and zero spans, stepped over to the end.
    const PathVertex same[3] = {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}};
    AISplinePath still;
    ASSERT_TRUE(still.Build(same, 3, 0, 0, 0));
    for (int i = 0; i < still.m_count; ++i)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(still.m_tangents[i][c], 0.0f);
    f.setPath(&still);
    const float on[3] = {0, 0, 0};
    // The distance is 0, within the 0.01 limit, so the approach is skipped.
    f.start(on);
    ASSERT_TRUE(f.isOnPath());
    // None of the six spans uses up any of the step, so one update runs through to the last sample
    // and reports the end.
    EXPECT_EQ(UpdatePathFollower2D(&f, on, 1.0f, out, dir), 1);
    EXPECT_FALSE(f.isActive());
    for (int c = 0; c < 3; ++c) {
        // Scaling a zero tangent without the guard in Unit would divide 0 by 0 and show up here.
        EXPECT_FALSE(std::isnan(out[c]));
        EXPECT_FALSE(std::isnan(dir[c]));
    }
    EXPECT_EQ(out[1], 0.0f);
}

TEST_F(SplinePathTest, AFollowerApproachesThenRunsAlongTheSamples) {
    for (uint32_t facing : {0u, 1u}) {
        SCOPED_TRACE(facing);
        const float sign = facing ? -1.0f : 1.0f;
        AISplinePath path;
        Straight(&path, 5, 0, facing);
        AIPathFollower f;
        f.setPath(&path);
        // 5 m to the side of sample 3, 7 m up: the height stays the caller's.
        float pos[3] = {path.m_points[3][0], 7.0f, 5.0f};
        f.start(pos);
        EXPECT_EQ(f.getIndex(), 3);
        EXPECT_FALSE(f.isOnPath());
        float dir[3];
        for (int update = 1; update <= 5; ++update) {
            float out[3];
            EXPECT_EQ(UpdatePathFollower2D(&f, pos, 1.0f, out, dir), 0);
            EXPECT_EQ(out[1], 7.0f);
            // After four steps exactly 1 m is left, which still counts as approaching; the fifth
            // step leaves 0 and arrives.
            EXPECT_EQ(f.isOnPath(), update == 5) << update;
            if (update < 5) {
                EXPECT_FLOAT_EQ(dir[2], -sign);
                EXPECT_FLOAT_EQ(pos[2] - out[2], 1.0f);
            }
            std::copy(out, out + 3, pos);
        }
        // On arrival the direction switches from the line of approach to the tangent of the
        // sample.
        for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(dir[c], sign * path.m_tangents[3][c]);

        // A step longer than the span carries on into the next spans.
        const float start = path.m_points[3][0];
        // Sample 3 lies at x = 20 and the spans here are 10 / 3 m, so the step is about 7.17 m and
        // ends 0.5 m into span 5, near x = 27.17.
        const float step = path.m_spanLengths[3] + path.m_spanLengths[4] + 0.5f;
        float out[3];
        EXPECT_EQ(UpdatePathFollower2D(&f, pos, step, out, dir), 0);
        EXPECT_EQ(f.getIndex(), 5);
        EXPECT_NEAR(out[0], start + step, 1e-4f);
        EXPECT_NEAR(out[2], 0.0f, 1e-5f);
        EXPECT_EQ(out[1], 7.0f);
        EXPECT_FLOAT_EQ(dir[0], sign);
        EXPECT_EQ(dir[1], 0.0f);
    }
}

TEST_F(SplinePathTest, TheEndWrapsRoundOrStops) {
    for (int loop : {1, 0}) {
        SCOPED_TRACE(loop);
        AISplinePath path;
        Straight(&path, 4, loop);
        AIPathFollower f;
        f.setPath(&path);
        // Height 0 matters for start, which measures in three dimensions. It is raised to 2 only
        // afterwards, to show that the update hands the caller's height through.
        float pos[3] = {path.m_points[0][0], 0.0f, path.m_points[0][2]};
        f.start(pos);
        ASSERT_TRUE(f.isOnPath());
        pos[1] = 2.0f;
        float out[3], dir[3];
        // The samples run from x = 10 to x = 40, so 1000 m goes far past the end in one update.
        EXPECT_EQ(UpdatePathFollower2D(&f, pos, 1000.0f, out, dir), 1);
        const int end = loop ? 0 : path.m_count - 1;
        EXPECT_EQ(f.getIndex(), end);
        EXPECT_EQ(out[0], path.m_points[end][0]);
        EXPECT_EQ(out[1], 2.0f);
        for (int c = 0; c < 3; ++c) EXPECT_EQ(dir[c], path.m_tangents[end][c]);
        EXPECT_EQ(f.isActive(), loop != 0);
        if (!loop) {
            // Stopped: later updates leave the outputs alone.
            float kept[3] = {-1, -1, -1};
            EXPECT_EQ(UpdatePathFollower2D(&f, out, 1.0f, kept, dir), 0);
            EXPECT_EQ(kept[0], -1.0f);
            // Started again it resumes from the nearest sample.
            out[1] = 0.0f;
            f.start(out);
            EXPECT_TRUE(f.isActive());
            // The search leaves out the last sample, so even from the very end the nearest is
            // number 8 of 0 to 9.
            EXPECT_EQ(f.getIndex(), path.m_count - 2);
        }
    }
}

TEST_F(SplinePathTest, BadCallsAssertAndInactiveFollowersStay) {
    AISplinePath path;
    Straight(&path, 3);
    AIPathFollower f;
    const float at[3] = {0, 0, 0};
    float out[3] = {5, 5, 5}, dir[3] = {5, 5, 5};
    // Never started.
    f.setPath(&path);
    // The activity check comes before the path check, and a step of 1 passes the first assertion,
    // so no box appears.
    EXPECT_EQ(UpdatePathFollower2D(&f, at, 1.0f, out, dir), 0);
    EXPECT_EQ(out[0], 5.0f);
    EXPECT_TRUE(boxes.empty());
    // A step of 0.001 or less asserts and goes on.
    f.start(at);
    UpdatePathFollower2D(&f, at, 0.001f, out, dir);
    EXPECT_TRUE(Asserted("zero magnitude passed to UpdatePathFollower2D"));
    // The height went from 5 to that of the position, which shows the update ran on after the
    // assertion.
    EXPECT_EQ(out[1], 0.0f);
    // Without a path.
    f.setPath(nullptr);
    f.start(at);
    // start made the follower active, so the update gets as far as the path assertion and then
    // returns 0.
    EXPECT_EQ(UpdatePathFollower2D(&f, at, 1.0f, out, dir), 0);
    EXPECT_TRUE(Asserted("No AI Path set!"));
}

}  // namespace aisplinepath_test
