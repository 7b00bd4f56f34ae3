/*
 * Checks the flash in two ways: by feeding OnTimer() by hand and reading the progress, and by
 * drawing into a context that writes down scale and colour instead of rendering. No real time
 * passes, so each call of OnTimer() with the text's own timer counts as one tick.
 */
#include "source/game_objects/fe/flashtext.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "source/game_objects/fe/fedc.h"
#include "source/game_objects/fe/fewidgettest_test.h"
#include "source/game_objects/fe/hudtesting_test.h"

namespace flashtext_test {

class FlashTextTest : public hudtest::HudTest {};

TEST_F(FlashTextTest, AFlashRunsFiftyTicksAtSpeedOneAndIsNotRestartedMeanwhile) {
    FlashText text;
    const uint32_t timer = text.GetFlashTimer();
    ASSERT_NE(timer, 0u);
    text.Flash();
    ASSERT_TRUE(text.IsFlashing());
    // 24 ticks of 0.02 bring the progress to 0.48.
    for (int tick = 1; tick < 25; ++tick) text.OnTimer(timer);
    const float halfWay = text.GetProgress();
    EXPECT_NEAR(halfWay, 0.48f, 1e-4f);
    text.Flash();
    EXPECT_EQ(text.GetProgress(), halfWay) << "a running flash goes on";
    text.OnTimer(timer + 4);  // another timer moves nothing
    EXPECT_EQ(text.GetProgress(), halfWay);
    int ticks = 24;
    while (text.IsFlashing() && ticks < 100) {
        text.OnTimer(timer);
        ++ticks;
    }
    // Adding 0.02 in floating point may reach 1.0 a tick early or late, hence the margin of one.
    EXPECT_NEAR(ticks, 50, 1);
    EXPECT_EQ(text.GetProgress(), 0.0f);
    text.Flash();
    EXPECT_TRUE(text.IsFlashing());
    EXPECT_EQ(text.GetProgress(), 0.0f);
}

TEST_F(FlashTextTest, HideWhenDoneHidesAtTheFirstTickWithoutAFlash) {
    FlashText text;
    text.mFlashStyle = FTS_FLASHHIDEWHENDONE;
    text.Flash();
    text.OnTimer(text.GetFlashTimer());
    EXPECT_TRUE(text.IsVisible()) << "flashing";
    // One tick now adds 50 x 0.02 = 1.0, so the next one ends the flash.
    text.mSpeed = 50.0f;
    text.OnTimer(text.GetFlashTimer());
    EXPECT_FALSE(text.IsFlashing());
    EXPECT_TRUE(text.IsVisible()) << "the tick that ends the flash";
    text.OnTimer(text.GetFlashTimer());
    EXPECT_FALSE(text.IsVisible());
    text.Flash();
    EXPECT_FALSE(text.IsVisible()) << "whoever flashes shows";
}

TEST_F(FlashTextTest, CopiesBlendEachChannelTowardsTheDestinationColour) {
    EXPECT_EQ(FlashText::Blend(GColor(0xFFFFFFFFu), GColor(0u), 0.5f).mValue, 0x7F7F7F7Fu);
    // 255 x 0.75 = 191.25, cut to 191, which is 0xBF.
    EXPECT_EQ(FlashText::Blend(GColor(0xFFFFFFFFu), GColor(0u), 0.25f).mValue, 0xBFBFBFBFu);
    EXPECT_EQ(FlashText::Blend(GColor(0xFF000000u), GColor(0xFF00FF00u), 1.0f).mValue, 0xFF00FF00u);
}

// The front end's drawing context without a screen, noting the text scale and colour of each text.
class ScaleRecorder : public FEDC {
public:
    // No display is needed, since DrawText() below is replaced and only notes its values.
    ScaleRecorder() : FEDC(nullptr) {}
    std::vector<std::string> texts;
    int DrawText(const GUIStr&, int32_t, int32_t, GColor color, uint32_t) override {
        char line[64];
        std::snprintf(line, sizeof line, "%.2f,%.2f %08x", mTextScaleX, mTextScaleY, unsigned(color.mValue));
        texts.push_back(line);
        return 1;
    }
};

class FlashTextDrawTest : public FEWidgetTest {};

TEST_F(FlashTextDrawTest, HalfWayTwoGrownCopiesFadeBehindThePlainText) {
    FlashText text;
    text.SetBounds(GRect(0, 0, 100, 20));
    text.SetText("GO");
    text.SetColor(GColor(0xFFFFFFFFu));
    ScaleRecorder fedc;
    text.OnDraw(&fedc);
    EXPECT_EQ(fedc.texts, (std::vector<std::string>{"1.00,1.00 ffffffff"}));

    text.Flash();
    for (int tick = 0; tick < 25; ++tick) text.OnTimer(text.GetFlashTimer());
    fedc.texts.clear();
    // 25 ticks give p = 0.5, so the first copy is 1 + 0.5 x 3 = 2.5 wide and 1 + 0.5 x 1 = 1.5
    // high. The second is 2.5 and 1.5 to the power 0.75, 1.99 and 1.36, and has faded by only
    // 0.25.
    text.OnDraw(&fedc);
    // Growth 3 by 1: the first copy at 1 + p x growth, the second at that to the power 0.75,
    // faded by p and by p x p towards transparent black.
    EXPECT_EQ(fedc.texts,
              (std::vector<std::string>{"2.50,1.50 7f7f7f7f", "1.99,1.36 bfbfbfbf", "1.00,1.00 ffffffff"}));
    EXPECT_EQ(text.GetColor().mValue, 0xFFFFFFFFu);
    EXPECT_EQ(fedc.mTextScaleX, 1.0f);
}

TEST_F(FlashTextDrawTest, ALayoutWithoutASpeedGivesAFlashThatNeverAdvances) {
    FlashText text;
    MapFile layout;
    // The layout holds no keys, so LoadMembers() puts its own defaults of 0 over the constructor's
    // speed of 1 and growth of 3.
    text.LoadMembers(&layout);
    EXPECT_EQ(text.mSpeed, 0.0f);
    EXPECT_EQ(text.mGrowX, 0.0f);
    text.Flash();
    for (int tick = 0; tick < 100; ++tick) text.OnTimer(text.GetFlashTimer());
    EXPECT_TRUE(text.IsFlashing());
    EXPECT_EQ(text.GetProgress(), 0.0f);
}

}  // namespace flashtext_test
