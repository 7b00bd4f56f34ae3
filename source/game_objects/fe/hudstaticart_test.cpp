/*
 * Sends HudStaticArt its refresh event and checks when each picture shows. The fixture resets the
 * globals that outlive a test, among them the shift light, the boost and the music counters, and
 * makes a view to hold the pictures. A test then makes a picture of one display type, sets up the
 * race, rules or car its rule looks at, refreshes it and reads its visibility. The music icons and
 * the off lamp count refreshes, while the flashing shift light goes by the virtual clock.
 */
#include "source/game_objects/fe/hudstaticart.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "port/win/clock.h"
#include "source/game_objects/fe/hudshiftlight.h"
#include "source/game_objects/fe/hudtesting_test.h"
#include "source/game_objects/ui/hud.h"
#include "source/sim/network/netgame.h"
#include "source/sim/race/cleandrivingboost.h"

namespace hudstaticart_test {

class HudStaticArtTest : public hudtest::HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        HudShiftLight::Reset();
        CleanDrivingBoost_Get()->m_boost = 0.0f;
        for (int& counter : gMusicVolumeDisplay) counter = 0;
        MakeView();
    }
    void TearDown() override {
        HudShiftLight::Reset();
        CleanDrivingBoost_Get()->m_boost = 0.0f;
        netgame()->SetState(false, false);
        HudTest::TearDown();
    }
    HudStaticArt* Art(uint32_t type) {
        auto* art = new HudStaticArt(view);
        art->mDisplayType = type;
        return art;
    }
    // Each call is a full refresh with its side effects, such as taking a music counter down, so
    // two calls are not the same as one.
    static bool Refresh(HudStaticArt* art) {
        art->SendEvent(GEVENT_HUDREFRESH, 0, 0);
        return art->IsVisible();
    }
    // A manual car in third gear, whose gear tops out at 40 m/s, at the speed and engine fraction.
    void Drive(float speed, float fraction) {
        car.SetAutomatic(false);
        car.GetParams().transmission.gear = 3;
        // Kept as an inverse, so speed times this value is the share of the gear's top speed: 36
        // m/s gives 0.9. The index has to match the gear set above.
        car.GetParams().derived.invGearTopSpeeds[3] = 1.0f / 40.0f;
        car.m_signedSpeed = speed;
        car.GetParams().engine.rpmRatio = fraction;
    }
    void SplitTimes() {
        rules->SetData(kCheckPointControl, 1);
        ArgManager::Clear();
    }
};

TEST_F(HudStaticArtTest, EachDisplayTypeShowsByItsRule) {
    struct Case {
        const char* name;
        uint32_t type;
        std::function<void()> setUp;
        bool shown;
    };
    const Case cases[] = {
        {"imperial badge in miles", HSA_IMPERIAL, [] {}, true},
        {"metric badge in miles", HSA_METRIC, [] {}, false},
        {"imperial badge in kilometres", HSA_IMPERIAL, [&] { rules->SetData(kOptionsHUDSpeedometer, 1); }, false},
        {"metric badge in kilometres", HSA_METRIC, [&] { rules->SetData(kOptionsHUDSpeedometer, 1); }, true},
        {"metric badge for another unit", HSA_METRIC, [&] { rules->SetData(kOptionsHUDSpeedometer, 2); }, true},
        {"call icon of a racer", HSA_IND_HELI, [] {}, false},
        {"call icon of a cop", HSA_IND_HELI, [&] { race->GetRaceResults(kCar)->m_driverType = Race::kHumanCop; }, true},
        {"call icon of a cop in a network game", HSA_IND_ROADBLOCKS,
         [&] {
             race->GetRaceResults(kCar)->m_driverType = Race::kHumanCop;
             // The driver is a cop here too, so the case shows that a network game hides the icon
             // all the same.
             netgame()->SetState(true, false);
         },
         false},
        {"no stars outside the split times", HSA_STAR_EMPTY1, [] {}, false},
        {"empty star in the split times", HSA_STAR_EMPTY5, [&] { SplitTimes(); }, true},
        {"third full star at 0.031", HSA_STAR_FULL1 + 2, [&] { SplitTimes(); CleanDrivingBoost_Get()->m_boost = 0.031f; }, true},
        {"fourth full star at 0.031", HSA_STAR_FULL1 + 3, [&] { SplitTimes(); CleanDrivingBoost_Get()->m_boost = 0.031f; }, false},
        {"fifth full star at 0.06", HSA_STAR_FULL5, [&] { SplitTimes(); CleanDrivingBoost_Get()->m_boost = 0.06f; }, true},
        {"full star without the split times", HSA_STAR_FULL1, [&] { CleanDrivingBoost_Get()->m_boost = 0.06f; }, false},
        {"tournament logo", HSA_TOURNAMENT_LOGO, [&] { rules->SetData(kQxmTournament, 1); }, true},
        {"shadow attack logo in a tournament", HSA_SHADOW_ATTACK_LOGO, [&] { SplitTimes(); rules->SetData(kQxmTournament, 1); }, false},
        {"shadow attack logo", HSA_SHADOW_ATTACK_LOGO, [&] { SplitTimes(); }, true},
        {"static art", HSA_STATIC, [] {}, false},
        {"a sprite the text fields draw", HSA_RECORD, [] {}, false},
        {"unknown value", 99, [] {}, false},
        {"split line", HSA_SPLITS_LINE_2, [] {}, true},
        {"pace line without a record", HSA_SPLITS_LINE_4, [&] { SplitTimes(); }, false},
    };
    for (const Case& c : cases) {
        // One level serves all the cases, so each starts from the same rules. Without this the
        // kilometre cases would leave their unit set for the rows after them.
        rules->SetData(kOptionsHUDSpeedometer, 0);
        rules->SetData(kCheckPointControl, 0);
        rules->SetData(kQxmTournament, 0);
        race->GetRaceResults(kCar)->m_driverType = Race::kHumanRacer;
        netgame()->SetState(false, false);
        CleanDrivingBoost_Get()->m_boost = 0.0f;
        c.setUp();
        HudStaticArt* art = Art(c.type);
        EXPECT_EQ(Refresh(art), c.shown) << c.name;
    }
}

TEST_F(HudStaticArtTest, WithoutADrivenCarEveryPictureHides) {
    HudStaticArt* art = Art(HSA_SPLITS_LINE_1);
    car.SetAIEntity(nullptr);
    EXPECT_FALSE(Refresh(art));
    // Putting the driver back shows that the hiding does not last, and that the final check fails
    // on the empty human slot alone.
    car.SetAIEntity(&driver);
    EXPECT_TRUE(Refresh(art));
    Car_SetHumanCarObj(0, nullptr);
    EXPECT_FALSE(Refresh(art));
}

TEST_F(HudStaticArtTest, MusicIconsCountTheirOwnCountersDown) {
    HudStaticArt* on = Art(HSA_MUSIC_ON);
    HudStaticArt* half = Art(HSA_MUSIC_HALF);
    gMusicVolumeDisplay[kMusicDisplayFull] = 2;
    gMusicVolumeDisplay[kMusicDisplayHalf] = 1;
    std::vector<std::pair<bool, bool>> shown;
    // The full icon shows at 2 and 1, the half icon at 1 only, and the third refresh finds both
    // counters at 0 and leaves them there.
    for (int i = 0; i < 3; ++i) shown.emplace_back(Refresh(on), Refresh(half));
    EXPECT_EQ(shown, (std::vector<std::pair<bool, bool>>{{true, true}, {true, false}, {false, false}}));
    EXPECT_EQ(gMusicVolumeDisplay[kMusicDisplayFull], 0);
}

TEST_F(HudStaticArtTest, ShiftLightStaysDarkForAnAutomaticOrBelowFirstGear) {
    HudStaticArt* light = Art(HSA_SHIFTNOW);
    HudStaticArt* lampOn = Art(HSA_SHIFT_LITE_ON);
    // 37 of 40 m/s is 0.925 and the engine fraction is 0.92, both above 0.9, so whatever darkens
    // the light below comes from the transmission or the gear.
    Drive(37.0f, 0.92f);
    EXPECT_TRUE(Refresh(light));
    EXPECT_TRUE(Refresh(lampOn));
    car.SetAutomatic(true);
    EXPECT_FALSE(Refresh(light));
    EXPECT_FALSE(Refresh(lampOn));
    for (int gear : {0, 1}) {
        Drive(37.0f, 0.92f);
        // Set after Drive, which would put the car back in gear 3.
        car.GetParams().transmission.gear = gear;
        EXPECT_FALSE(Refresh(light)) << gear;
    }
}

TEST_F(HudStaticArtTest, ShiftLightIsSteadyNearTheLimitAndFlashesPastIt) {
    HudStaticArt* light = Art(HSA_SHIFTNOW);
    struct Case {
        float speed, fraction;
        bool lit, shiftNow;
    };
    // 0.9 x 40 m/s = 36 m/s must be passed; the fraction must be above 0.9.
    const Case cases[] = {
        {35.9f, 0.93f, false, false}, {36.1f, 0.9f, false, false}, {36.1f, 0.91f, true, false},
        {36.1f, 0.95f, true, false},
    };
    for (const Case& c : cases) {
        Drive(c.speed, c.fraction);
        EXPECT_EQ(Refresh(light), c.lit) << c.speed << " " << c.fraction;
        // Read after the refresh, so that it reflects this case. At exactly 0.95 the light is
        // still steady and there is no call to shift.
        EXPECT_EQ(HudShiftLight::IsShiftNow(), c.shiftNow) << c.speed << " " << c.fraction;
    }
    // Past 95 percent the light flashes at most every 175 ms: refreshes come every 67 ms.
    Drive(38.0f, 0.97f);
    // 200 ms is longer than the 175 ms gap, so the first refresh can light up at once.
    Clock::AdvanceNs(200000000ull);
    std::vector<bool> lit;
    for (int i = 0; i < 6; ++i) {
        lit.push_back(Refresh(light));
        EXPECT_TRUE(HudShiftLight::IsShiftNow());
        Clock::AdvanceNs(67000000ull);
    }
    // The refreshes fall at 0, 67, 134, 201, 268 and 335 ms. The flash at 0 keeps 67 and 134 dark,
    // 201 is past the gap, and 335 is only 134 ms after that.
    EXPECT_EQ(lit, (std::vector<bool>{true, false, false, true, false, false}));
}

TEST_F(HudStaticArtTest, OffLampShowsFor90RefreshesAfterTheLimitWasLastNear) {
    HudStaticArt* light = Art(HSA_SHIFTNOW);
    HudStaticArt* lampOff = Art(HSA_SHIFT_LITE_OFF);
    Drive(37.0f, 0.92f);
    Refresh(light);
    EXPECT_FALSE(Refresh(lampOff)) << "the on lamp is lit";
    Refresh(light);
    Drive(30.0f, 0.5f);
    int shown = 0;
    // 100 rounds go past the 90 expected, so a lamp that stayed on too long would raise the count.
    for (int i = 0; i < 100; ++i) {
        Refresh(light);
        shown += Refresh(lampOff);
    }
    EXPECT_EQ(shown, 90);
    EXPECT_EQ(HudShiftLight::GetOffCountdown(), 0);
}

TEST_F(HudStaticArtTest, TheLayoutEditorLeavesThePictureAlone) {
    HudStaticArt* art = Art(HSA_STATIC);
    // The table test shows that HSA_STATIC hides on a plain refresh, so staying visible here is
    // the work of edit mode.
    art->SetEditMode(true);
    EXPECT_TRUE(Refresh(art));
}

}  // namespace hudstaticart_test
