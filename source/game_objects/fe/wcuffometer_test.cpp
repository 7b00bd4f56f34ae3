/*
 * Builds a meter with its stars and two bars in a HUD view, joins the driver to a chase and checks
 * what each refresh shows. Time is moved by hand: Run ticks the simulation clock and then steps
 * the bust meter, Refresh sends the HUD event, and Blinks calls the steady bar's timer handler.
 * Sounds are caught by a hook that notes their ids. The final test needs none of this and checks
 * the width calculation alone.
 */
#include "source/game_objects/fe/wcuffometer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "libs/plexa/include/gui/gdc.h"
#include "source/game_objects/ai/aichase.h"
#include "source/game_objects/fe/flashtext.h"
#include "source/game_objects/fe/hudrearview.h"
#include "source/game_objects/fe/hudtesting_test.h"
#include "source/utilities/audio/audioclc.h"

namespace wcuffometer_test {

// Global because the hook's lambda captures nothing and so cannot reach a fixture member. It
// outlives each test, hence the clear in SetUp.
std::vector<int> gSoundIds;

class WCuffometerTest : public hudtest::HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        gSoundIds.clear();
        AudioClc_SetPlaySoundHook([](int id, int, int, int) { gSoundIds.push_back(id); });
        MakeView();
        meter = new WCuffometer(view);
        meter->SetBounds(GRect(10, 200, 100, 20));
        // The children must exist and carry their names before Begin, since the meter looks them
        // up by name only there.
        for (int i = 0; i < WCuffometer::kStars; ++i) {
            char name[16];
            std::snprintf(name, sizeof(name), "<star%d>", i);
            stars[i] = new GStaticImage(meter);
            stars[i]->SetName(name);
        }
        steady = new ProgressBar(meter);
        steady->SetName("<bar>");
        flashing = new ProgressBar(meter);
        flashing->SetName("<bar2>");
        meter->Begin();
        driver.join(&chase);
        bust = chase.GetBustMeter();
        // The whole countdown in ticks: a Run of 300 fills half the bar.
        bust->setDuration(600);
        bust->reset();
        bust->start(SimClock::Get().GetTicks());
    }
    void TearDown() override {
        AudioClc_SetPlaySoundHook(nullptr);
        driver.leave(&chase);
        HudTest::TearDown();
    }
    bool Refresh() {
        // Goes through the meter's event handler, so Update is reached by the same way as from the
        // HUD.
        meter->SendEvent(GEVENT_HUDREFRESH, 0, 0);
        return meter->IsVisible();
    }
    // The countdown runs for the ticks, the perp pressed at their end or not.
    void Run(int ticks, bool pressed) {
        for (int i = 0; i < ticks; ++i) SimClock::Get().Tick();
        // A single step after all the ticks is enough for the fraction to come out right.
        bust->step(pressed);
    }
    std::string Stars() const {
        std::string shown;
        for (GStaticImage* star : stars) shown += star->IsVisible() ? '*' : '.';
        return shown;
    }
    // The bars' visibility over the steady bar's blink ticks.
    std::vector<bool> Blinks(int ticks) {
        std::vector<bool> shown;
        for (int i = 0; i < ticks; ++i) {
            steady->OnTimer(steady->GetBlinkTimer());
            // Follows the active bar, whichever it is. A refresh must have set the mode first, as
            // the pointer is null until then.
            shown.push_back(meter->GetPair().mActive->IsVisible());
        }
        return shown;
    }

    WCuffometer* meter = nullptr;
    GStaticImage* stars[WCuffometer::kStars] = {};
    ProgressBar* steady = nullptr;
    ProgressBar* flashing = nullptr;
    AI::Chase chase;
    AI::BustMeter* bust = nullptr;
};

TEST_F(WCuffometerTest, NoMeterWithoutAChaseOrInTheCopsOwnRaceTypes) {
    EXPECT_EQ(Stars(), ".....") << "stars hide at begin";
    EXPECT_TRUE(Refresh());
    for (int type : {10, 4}) {
        // The chase still holds the car here, so the race type alone hides the meter.
        rules->SetData(kRaceType, type);
        EXPECT_FALSE(Refresh()) << type;
    }
    // Back to a type that shows the meter, so that the next hiding can only come from leaving the
    // chase.
    rules->SetData(kRaceType, 0);
    driver.leave(&chase);
    EXPECT_FALSE(Refresh());
    EXPECT_FALSE(meter->GetPair().mFlashing);
}

TEST_F(WCuffometerTest, StarsFollowTheChaseLevelAndACopRaceLightsAll) {
    for (auto [level, shown] : {std::pair{0, "....."}, {3, "***.."}, {5, "*****"}}) {
        bust->setLevel(uint32_t(level));
        Refresh();
        EXPECT_EQ(Stars(), shown) << level;
    }
    rules->SetData(kRaceType, 6);
    // One star is enough to light the row in this race type.
    bust->setLevel(1);
    Refresh();
    EXPECT_EQ(Stars(), "*****");
}

TEST_F(WCuffometerTest, TheBarBlinksEveryQuarterSecondWhileTheCopsPress) {
    Run(300, true);
    Refresh();
    EXPECT_TRUE(meter->GetPair().mFlashing);
    EXPECT_EQ(meter->GetPair().mActive, flashing);
    EXPECT_FLOAT_EQ(flashing->GetFraction(), 0.5f);
    EXPECT_FALSE(steady->IsVisible());
    // The bar is shown when the mode is set, so the first blink hides it and the sequence starts
    // with false.
    EXPECT_EQ(Blinks(4), (std::vector<bool>{false, true, false, true}));
    // Pressure that lapsed leaves the steady bar up without blinking.
    Run(200, false);
    Refresh();
    EXPECT_FALSE(meter->GetPair().mFlashing);
    EXPECT_EQ(meter->GetPair().mActive, steady);
    EXPECT_FALSE(flashing->IsVisible());
    EXPECT_EQ(Blinks(3), (std::vector<bool>{true, true, true}));
}

// A second of a race: the HUD refreshes 15 times and the blink ticks 4 times; the refreshes
// leave the blink's phase alone, so the flashing bar shows half the frames.
TEST_F(WCuffometerTest, RefreshesBetweenBlinksKeepTheBlinksPhase) {
    Run(300, true);
    int shown = 0;
    for (int frame = 0; frame < 60; ++frame) {
        if (frame % 4 == 0) Refresh();
        // The blinks fall on frames 14, 29, 44 and 59, each before that frame is counted. The bar
        // is therefore shown on frames 0 to 13, 29 to 43 and 59: 14 + 15 + 1 = 30.
        if (frame % 15 == 14) steady->OnTimer(steady->GetBlinkTimer());
        shown += flashing->IsVisible() ? 1 : 0;
    }
    EXPECT_EQ(shown, 30);
    EXPECT_FALSE(steady->IsVisible());
    // A change of mode shows the new active bar at once.
    Run(200, false);
    Refresh();
    EXPECT_TRUE(steady->IsVisible());
    EXPECT_FALSE(flashing->IsVisible());
}

TEST_F(WCuffometerTest, ARefusedResetFlashesTheSignAndPlaysTheTacticSoundOnce) {
    car.m_resetPending = 1;
    Refresh();
    EXPECT_EQ(car.m_resetPending, 1) << "kept while the layout has no sign";
    EXPECT_TRUE(gSoundIds.empty());
    auto* sign = new FlashText(view);
    // The meter searches its siblings for this name, so the sign sits in the view beside the
    // meter.
    sign->SetName("Reset");
    sign->SetText(GUIStr("RESET"));
    // Hidden first, so that its being visible afterwards is the refresh's doing.
    sign->Show(false);
    Refresh();
    EXPECT_TRUE(sign->IsVisible());
    EXPECT_TRUE(sign->IsFlashing());
    EXPECT_EQ(car.m_resetPending, 0);
    Refresh();
    // One entry after two further refreshes: the first answered the request and cleared it, so the
    // second had nothing to play.
    EXPECT_EQ(gSoundIds, (std::vector<int>{114}));
}

TEST_F(WCuffometerTest, TheMeterTakesTheHiddenMirrorsRowAndComesBack) {
    auto* mirror = new HudRearView(view);
    mirror->SetBounds(GRect(300, 40, 160, 60));
    GDC* dc = GUI_GetDC();
    ASSERT_NE(dc, nullptr);
    auto draw = [&] {
        meter->BeginDraw(dc);
        meter->EndDraw(dc);
        return GPoint(meter->GetBounds().x, meter->GetBounds().y);
    };
    EXPECT_EQ(draw(), GPoint(10, 200));
    mirror->Show(false);
    // Only y follows the mirror, from 200 to 40; x stays at the meter's own 10, not the mirror's
    // 300.
    EXPECT_EQ(draw(), GPoint(10, 40));
    mirror->Show(true);
    EXPECT_EQ(draw(), GPoint(10, 200));
    // Edit mode skips the placing altogether, so the meter stays where the last draw left it,
    // which was home.
    meter->SetEditMode(true);
    mirror->Show(false);
    EXPECT_EQ(draw(), GPoint(10, 200)) << "the layout editor never moves it";
}

TEST(ProgressBarWidth, TheBarFillsFromTheLeftAndDrawsNothingBelowAPixel) {
    const struct {
        int view;
        float fraction;
        // The expected widths are truncated, not rounded: 0.9 of a pixel gives 0. A negative
        // fraction gives 0 as well.
        int width;
    } cases[] = {{100, 0.0f, 0}, {100, 0.009f, 0}, {100, -0.5f, 0}, {100, 0.5f, 50}, {100, 1.0f, 100}, {7, 0.3f, 2}};
    for (const auto& c : cases) EXPECT_EQ(ProgressBar::FilledWidth(c.view, c.fraction), c.width) << c.fraction;
}

}  // namespace wcuffometer_test
