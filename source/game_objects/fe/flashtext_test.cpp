#include "source/game_objects/fe/flashtext.h"

#include <gtest/gtest.h>

#include "source/game_objects/fe/hudtesting_test.h"

namespace {

class FlashTextTest : public hudtest::HudTest {};

TEST_F(FlashTextTest, AFlashRunsFiftyTicksAtSpeedOneAndIsNotRestartedMeanwhile) {
    FlashText text;
    const uint32_t timer = text.GetFlashTimer();
    ASSERT_NE(timer, 0u);
    text.Flash();
    ASSERT_TRUE(text.IsFlashing());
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
    EXPECT_EQ(FlashText::Blend(GColor(0xFFFFFFFFu), GColor(0u), 0.25f).mValue, 0xBFBFBFBFu);
    EXPECT_EQ(FlashText::Blend(GColor(0xFF000000u), GColor(0xFF00FF00u), 1.0f).mValue, 0xFF00FF00u);
}

}  // namespace
