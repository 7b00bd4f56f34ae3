/*
 * Checks the needle's angles, motion and drawing against worked numbers. The fixture puts a needle
 * at (10, 20), 100 by 60, under a plain root, so its centre is (50, 30) in the widget and (60, 50)
 * on screen. Aim sets directions and style, SetValue and OnIdle move the needle, and Frame renders
 * the root and returns the recorded drawing calls as text in screen coordinates.
 */
#include "source/game_objects/fe/mneedle.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "source/game_objects/fe/fewidgettest_test.h"

namespace mneedle_test {

// Directions on the dial: up is angle 0, left 0.25, right -0.25, down 0.5.
const GVector kUp(0.0f, 0.0f, 1.0f);
const GVector kLeft(-1.0f, 0.0f, 0.0f);
const GVector kRight(1.0f, 0.0f, 0.0f);

class MNeedleTest : public FEWidgetTest {
public:
    GUI* root = nullptr;
    MNeedle* needle = nullptr;

    void SetUp() override {
        FEWidgetTest::SetUp();
        root = new GUI;
        root->ModifyStyle(GS_HIDE | GS_DISABLE, 0);
        root->SetBounds(GRect(0, 0, 640, 480));
        needle = new MNeedle(root);
        needle->ModifyStyle(GS_HIDE, 0);
        needle->SetBounds(GRect(10, 20, 100, 60));
    }
    void TearDown() override {
        delete root;
        FEWidgetTest::TearDown();
    }
    void Aim(const GVector& start, const GVector& end, uint32_t style) {
        needle->mStart = start;
        needle->mEnd = end;
        needle->mNeedleStyle = style;
        // Assigning the fields changes no angle by itself, so the cached ones are refreshed here.
        needle->UpdateAngles();
    }
    // The drawing calls of one frame.
    std::vector<std::string> Frame() {
        dc->calls.clear();
        root->Render(dc, 0);
        std::vector<std::string> out;
        for (const std::string& call : dc->calls)
            if (call.rfind("Draw", 0) == 0 || call.rfind("PushClip", 0) == 0 || call.rfind("PopClip", 0) == 0)
                out.push_back(call);
        return out;
    }
};

TEST_F(MNeedleTest, ConstructedAsADisplayOnlyWidget) {
    EXPECT_FALSE(needle->IsEnabled());
    EXPECT_FALSE(needle->HasStyle(GS_TAB, false));
    EXPECT_EQ(needle->mSpeed, 5.0f);
    EXPECT_NEAR(needle->GetStartAngle(), -0.25f, 1e-6f);
    EXPECT_NEAR(needle->GetEndAngle(), -0.25f, 1e-6f);
    EXPECT_EQ(static_cast<HudElement*>(needle)->GetHudView(), nullptr);
}

// Angles aren't brought back into 0 to 1: 0.75 stands for right just as -0.25 does, and the pair
// tells which way the needle sweeps.
TEST_F(MNeedleTest, AnglesFollowTheDirectionsAndTheStyle) {
    const struct {
        GVector start, end;
        uint32_t style;
        float startAngle, endAngle;
    } kCases[] = {
        {kRight, kLeft, 0, -0.25f, 0.25f},
        {kUp, kLeft, 0, 0.0f, 0.25f},
        // Flipping takes the other way round: through the bottom instead of the top.
        {kRight, kLeft, MNS_FLIP, 0.75f, 0.25f},
        {kLeft, kRight, MNS_FLIP, 0.25f, 0.75f},
        {kRight, kLeft, MNS_360, 0.0f, 1.0f},
        // A full circle flipped turns the other way rather than not at all.
        {kRight, kLeft, MNS_360 | MNS_FLIP, 1.0f, 0.0f},
    };
    for (const auto& c : kCases) {
        Aim(c.start, c.end, c.style);
        EXPECT_NEAR(needle->GetStartAngle(), c.startAngle, 1e-6f) << c.style;
        EXPECT_NEAR(needle->GetEndAngle(), c.endAngle, 1e-6f) << c.style;
    }
}

TEST_F(MNeedleTest, LoadingGivesTheReadersDefaultsAndTheAngles) {
    MapFile layout;
    layout.values["MNeedle.mNeedleStyle"] = "MNS_360";
    // Set away from 5 so the check shows that loading wrote the default.
    needle->mSpeed = 1.0f;
    needle->LoadMembers(&layout);
    EXPECT_EQ(needle->mSpeed, 5.0f);
    EXPECT_EQ(needle->mStart.x, 0.0f) << "a missing vector is zero";
    EXPECT_EQ(needle->GetStartAngle(), 0.0f);
    EXPECT_EQ(needle->GetEndAngle(), 1.0f);

    MapFile saved;
    needle->mSpeed = 2.5f;
    needle->mStart = kLeft;
    // mEnd is still the zero that loading left, which is the writer's default, so its key stays
    // out.
    needle->SaveMembers(&saved);
    EXPECT_EQ(saved.values["MNeedle.mSpeed"], "2.50");
    EXPECT_EQ(saved.values["MNeedle.mNeedleStyle"], "MNS_360");
    EXPECT_EQ(saved.values.count("MNeedle.mEnd"), 0u) << "defaults are not written";
}

// Speed 5 times 1/60 s covers 1/12 of the gap, which leaves 11/12 of it after a frame.
TEST_F(MNeedleTest, TheValueApproachesTheTargetByATwelfthPerSixtiethAtSpeedFive) {
    needle->SetValue(1.0f, true);
    float remaining = 1.0f;
    for (int frame = 0; frame < 30; ++frame) {
        needle->OnIdle(2);  // 1/60 s at 120 ticks a second
        const float now = 1.0f - needle->GetValue();
        EXPECT_NEAR(now, remaining * 11.0f / 12.0f, 1e-5f) << frame;
        remaining = now;
    }
    // A long frame reaches the target and stops there.
    needle->OnIdle(1200);
    EXPECT_EQ(needle->GetValue(), 1.0f);
    needle->SetValue(0.25f, true);
    needle->OnIdle(1200);
    EXPECT_EQ(needle->GetValue(), 0.25f);
}

TEST_F(MNeedleTest, ValuesAreClampedAndAJumpSkipsTheApproach) {
    needle->SetValue(1.7f, true);
    EXPECT_EQ(needle->GetTarget(), 1.0f);
    EXPECT_EQ(needle->GetValue(), 0.0f);
    needle->SetValue(-0.2f, false);
    EXPECT_EQ(needle->GetTarget(), 0.0f);
    EXPECT_EQ(needle->GetValue(), 0.0f);
    needle->SetValue(0.6f, false);
    EXPECT_EQ(needle->GetValue(), 0.6f);
}

// 0.9 to 0.1 climbs through 1 and 0.1 to 0.9 falls through 0, so the shown value must stay in the
// outer tenths all the way.
TEST_F(MNeedleTest, AFullCircleNeedleTakesTheShortWayAcrossTheTop) {
    Aim(kRight, kLeft, MNS_360);
    for (float from : {0.9f, 0.1f}) {
        const float to = 1.0f - from;
        needle->SetValue(from, false);
        needle->SetValue(to, true);
        bool wrapped = false;
        for (int frame = 0; frame < 200 && needle->GetValue() != to; ++frame) {
            const float before = needle->GetValue();
            needle->OnIdle(2);
            const float v = needle->GetValue();
            ASSERT_TRUE(v >= 0.9f || v <= 0.1f) << "swept back through the middle at " << v;
            // A frame's own step is far below 0.5, so such a jump in the number comes from the
            // wrap at the top.
            if (std::fabs(v - before) > 0.5f) wrapped = true;
        }
        EXPECT_TRUE(wrapped) << from;
        EXPECT_NEAR(needle->GetValue(), to, 1e-6f) << from;
    }
    // Without the style the same move goes through the middle.
    Aim(kRight, kLeft, 0);
    needle->SetValue(0.9f, false);
    needle->SetValue(0.1f, true);
    // Six ticks are 0.05 s, so the step is 0.8 x 5 x 0.05 = 0.2 and the needle falls to about 0.7.
    needle->OnIdle(6);
    EXPECT_LT(needle->GetValue(), 0.9f);
}

TEST_F(MNeedleTest, InTheEditorTheNeedleSweepsByItself) {
    needle->SetEditMode(true);
    needle->SetValue(0.5f, true);
    needle->OnIdle(2);
    EXPECT_NEAR(needle->GetValue(), 0.005f, 1e-7f);
    // With the call above that makes 201 steps of 0.005, enough to pass 1 once. Rounding decides
    // whether the reset falls on the last step or the one before, hence the margin of just over
    // one step.
    for (int i = 0; i < 200; ++i) needle->OnIdle(2);
    EXPECT_NEAR(needle->GetValue(), 0.0f, 0.006f) << "back to 0 once past 1";
}

TEST_F(MNeedleTest, WithoutAnImageADialNeedleIsALineWithAShadow) {
    // Pointing right from the centre (50, 30) of the widget at (10, 20): the radius is half the width.
    needle->SetColor(GColor(0xFF102030u));
    EXPECT_EQ(Frame(), (std::vector<std::string>{"DrawLine 110,50 60,50 ff102030 ff102030",
                                                 "DrawLine 111,50 61,50 7f000000 7f000000"}));
    Aim(kUp, kLeft, 0);
    needle->SetValue(0.5f, false);  // up and to the left, 45 degrees
    // 50 x 0.707 rounds to 35, so the tip is 35 left of and 35 above (60, 50).
    EXPECT_EQ(Frame()[0], "DrawLine 25,15 60,50 ff102030 ff102030");
}

// At 0.6 the needle leans 0.15 turns, with a cosine of 0.588: the radius 60 / 1.176 is 51, and 51
// x 0.588 is 30, the height from the centre to the top edge at 20.
TEST_F(MNeedleTest, AtTheTopTheTipStaysOnTheTopEdgeAsTheNeedleLeans) {
    Aim(kUp, kLeft, MNS_TOP);
    for (float value : {0.0f, 0.2f, 0.4f, 0.6f}) {
        needle->SetValue(value, false);
        const std::string line = Frame()[0];
        EXPECT_EQ(line.substr(line.find(',') + 1, 3), "20 ") << value << ": " << line;
    }
}

TEST_F(MNeedleTest, AnImageIsTurnedAboutItsCentreOnTheDial) {
    // A 20 x 40 needle image; the radius is 50 - 20.
    const uint32_t shape = dc->AddShape("needle", 20, 40);
    ASSERT_EQ(needle->mImage.Load("needle"), GUI_OK);
    Aim(kUp, kLeft, 0);
    const std::string quad = "DrawShapeQuad " + std::to_string(shape) + " ";
    // Upright: the tip 30 above the centre, the image unturned.
    EXPECT_EQ(Frame(), (std::vector<std::string>{quad + "50,0 70,0 70,40 50,40 ffffffff 0"}));
    // A quarter turn left: the tip 30 left of the centre, the image lying on its side.
    needle->SetValue(1.0f, false);
    // The tip is at (30, 50) and the 40 long image lies from x 10 to 50. Its first corner, the top
    // left when upright, is now the bottom left.
    EXPECT_EQ(Frame(), (std::vector<std::string>{quad + "10,60 10,40 50,40 50,60 ffffffff 0"}));
}

TEST_F(MNeedleTest, AFlatNeedleSlidesAcrossInsideItsSubClip) {
    dc->logClips = true;
    needle->mNeedleStyle = MNS_FLAT | MNS_SUBCLIP;
    needle->mSubClip = GRect(5, 5, 80, 40);
    needle->SetColor(GColor(0xFF00FF00u));
    needle->SetValue(0.5f, false);
    const std::vector<std::string> calls = Frame();
    // The clip is the sub rectangle moved by the widget's (10, 20). The search passes over calls
    // before it, and the length check keeps the range below inside the list.
    const auto clip = std::find(calls.begin(), calls.end(), "PushClip 15,25,80,40");
    ASSERT_TRUE(clip != calls.end() && calls.end() - clip >= 4);
    EXPECT_EQ(std::vector<std::string>(clip + 1, clip + 4),
              (std::vector<std::string>{"DrawLine 60,20 60,80 ff00ff00 ff00ff00",
                                        "DrawLine 61,20 61,80 ff00ff00 ff00ff00", "PopClip"}));
    dc->logClips = false;

    const uint32_t shape = dc->AddShape("slider", 10, 8);
    ASSERT_EQ(needle->mImage.Load("slider"), GUI_OK);
    needle->mNeedleStyle = MNS_FLAT;
    needle->SetValue(1.0f, false);
    // The image travels 100 - 10 = 90, so at 1 it sits at 10 + 90 with its right edge on the
    // widget's.
    EXPECT_EQ(Frame(), (std::vector<std::string>{"DrawShape " + std::to_string(shape) + " 100,20,10,8 ff00ff00 0"}));
}

TEST_F(MNeedleTest, TheEditorSeesTheCentreAndBothEnds) {
    Aim(kUp, kLeft, 0);
    needle->SetEditMode(true);
    const std::vector<std::string> calls = Frame();
    // Two needle lines come first, then the centre box and the two end lines, which reach 100 from
    // the centre and so leave the widget.
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[2], "DrawRect 58,48,4,4 ffff0000 0");
    EXPECT_EQ(calls[3], "DrawLine 60,50 60,-50 ffff0000 ffff0000");
    EXPECT_EQ(calls[4], "DrawLine 60,50 -40,50 ffff0000 ffff0000");
}

}  // namespace mneedle_test
