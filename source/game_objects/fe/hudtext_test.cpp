/*
 * Checks what HUD text fields show for a given state of the race, by sending them the refresh
 * event directly. A test makes its fields with Field, sets the rules, car, clock or race, and
 * calls Shown, which does one refresh and reads back the text. Colour, bounds, flashing and
 * recorded sounds are then read from the field or from gSounds. Much of the state lives outside
 * the fields, in static members and globals, so the fixture resets part of it around a test and
 * some tests save and restore the rest themselves. Tests that need a running clock go through
 * RunRaceClock, which starts the race first.
 */
#include "source/game_objects/fe/hudtext.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "libs/plexa/include/gui/gio.h"
#include "port/win/clock.h"
#include "source/game_objects/fe/hudleaderboard.h"
#include "source/game_objects/fe/hudshiftlight.h"
#include "source/game_objects/fe/hudtesting_test.h"
#include "source/game_objects/ui/hud.h"
#include "source/sim/gob_manager/levelmanager.h"
#include "source/sim/race/checkpointlogic.h"
#include "source/sim/race/raceresults.h"
#include "source/utilities/audio/audioclc.h"

namespace hudtext_test {

using namespace TextIds;

// Sounds recorded by the hook that SetUp installs. It sits at namespace scope so that the hook's
// lambda can reach it without a capture.
std::vector<std::string> gSounds;

class HudTextTest : public hudtest::HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        // The blink phase and the last beeped second are static, so what one test leaves there
        // would swallow or shift the next test's first beep or flip.
        HudText::ResetSharedState();
        HudShiftLight::SetShiftNow(false);
        gSounds.clear();
        // A sound is kept as "id patch bend volume", so one string comparison covers all four:
        // "114 2 64 127" is id 114, patch 2, bend 64, volume 127.
        AudioClc_SetPlaySoundHook([](int id, int patch, int bend, int volume) {
            gSounds.push_back(std::to_string(id) + " " + std::to_string(patch) + " " + std::to_string(bend) + " " +
                              std::to_string(volume));
        });
        // Field parents new fields to the view, so it has to exist before a test body runs.
        MakeView();
    }
    void TearDown() override {
        AudioClc_SetPlaySoundHook(nullptr);
        HudShiftLight::SetShiftNow(false);
        HudTest::TearDown();
    }
    // The parent matters: a field finds its view, and through it the player's car, by looking up
    // from itself. The type is set after construction, so it can take effect at Begin or at a
    // refresh, not in the constructor.
    HudText* Field(uint32_t type) {
        auto* field = new HudText(view);
        field->mDisplayType = type;
        return field;
    }
    // The field's text after one refresh; "(hidden)" when it hides.
    static std::string Shown(HudText* field) {
        // Sent straight to the field instead of waiting for the view's timer, so one call is
        // exactly one refresh and tests can count steps.
        field->SendEvent(GEVENT_HUDREFRESH, 0, 0);
        if (!field->IsVisible()) return "(hidden)";
        return field->GetText().GetAnsi() ? field->GetText().GetAnsi() : "";
    }
    // The countdown over: the race has started and its clock runs.
    static void StartRace() {
        SimClock& clock = SimClock::Get();
        // Makes repeated calls harmless: RunRaceClock calls this each time, and a running clock
        // must not be started over.
        if (clock.IsRaceClockRunning()) return;
        clock.SetCountdown(-1);
        clock.CheckCountdown();
    }
    // Ticks are sixtieths of a second and add up over calls: 1199 and then 1 leave the clock at
    // 1200, which is 20 seconds.
    static void RunRaceClock(int ticks) {
        StartRace();
        for (int i = 0; i < ticks; ++i) SimClock::Get().Tick();
    }
};

// One turn is 2 pi radians and a minute 60 seconds, so 6550 rpm is about 685.9 rad/s, the unit the
// flywheel speed is set in.
float RadiansPerSecond(float rpm) { return rpm * 6.2831855f / 60.0f; }

TEST_F(HudTextTest, DisplayTypesShowTheRaceAsTheDriverReadsIt) {
    struct Case {
        const char* name;
        uint32_t type;
        std::function<void()> setUp;
        std::string shown;
    };
    // The speeds pin the rounding: 26.82 m/s is 59.99 mph and 96.55 km/h, shown as 60 and 97, so
    // they round to nearest. The tachometer shows 6550 as 6500. Gears are stored from reverse, so
    // 0 is R, 1 is N and 2 is first. The record option is in milliseconds: 83500 is 83.5 s, or
    // 1:23.500.
    const Case cases[] = {
        {"miles", HT_SPEED, [&] { car.m_signedSpeed = 26.82f; }, "60 MPH"},
        {"kilometres", HT_SPEED, [&] { rules->SetData(kOptionsHUDSpeedometer, 1); car.m_signedSpeed = 26.82f; }, "97 KPH"},
        {"unknown unit", HT_SPEED, [&] { rules->SetData(kOptionsHUDSpeedometer, 2); car.m_signedSpeed = 26.82f; }, "(hidden)"},
        {"backwards", HT_SPEED, [&] { car.m_signedSpeed = -26.82f; }, "60 MPH"},
        {"raw speed", HT_SPEEDRAW, [&] { car.m_signedSpeed = 26.82f; }, "60"},
        {"reverse", HT_GEAR, [&] { car.GetParams().transmission.gear = 0; }, "R"},
        {"neutral", HT_GEAR, [&] { car.GetParams().transmission.gear = 1; }, "N"},
        {"first", HT_GEAR, [&] { car.GetParams().transmission.gear = 2; }, "1"},
        {"tachometer", HT_TACH, [&] { car.GetParams().engine.flywheelAngVel = RadiansPerSecond(6550.0f); }, "6500 RPM"},
        {"manual", HT_TRANSMISION, [] {}, "M"},
        {"automatic", HT_TRANSMISION, [&] { rules->GetCarSlot(kCar)->mTransmission = 1; }, "A"},
        {"one lap", HT_STATS_1, [&] { rules->SetData(kNumLaps, 1); }, "1 of 1"},
        {"laps", HT_STATS_1, [&] { rules->SetData(kNumLaps, 3); }, "1 of 3"},
        {"laps label", HT_STATSLABEL_1, [] {}, "kTxtLaps"},
        {"best lap of one lap", HT_STATS_2, [&] { rules->SetData(kRaceType, 5); rules->SetData(kNumLaps, 1); },
         "(hidden)"},
        {"no statistic for the race type", HT_STATS_1, [&] { rules->SetData(kRaceType, 8); }, "(hidden)"},
        {"record time option", HT_STATS_3, [] { hudtest::Option(ARG_RECORDTIME, "83500"); }, " 1:23.500"},  // minutes take two places
        {"no record", HT_STATS_3, [] {}, "-:--.---"},
        {"record label", HT_STATSLABEL_3, [] {}, "Record"},
        {"position before the start", HT_POSITION, [] {}, "-"},
        {"divider before the start", HT_POS_DIVIDER, [] {}, "(hidden)"},
        {"checkpoint title", HT_CHECKPOINT_TIME_TITLE, [] {}, "Time"},
        {"splits title", HT_SPLITS_TITLE, [] {}, "Position"},
        {"race position", HT_RACE_POSITION, [] {}, "(hidden)"},
        {"split times until they are drawn", HT_SPLITS_SPLIT_1_CURRENT, [] {}, "(hidden)"},
        {"music hint", HT_MUSIC, [] { gMusicHintCounter = 2; }, "HOLD TO CHANGE VOLUME"},
        {"no music hint", HT_MUSIC, [] { gMusicHintCounter = 0; }, "(hidden)"},
        {"calls of a racer", HT_IND_HELI, [] {}, "(hidden)"},
    };
    for (const Case& c : cases) {
        // The cases share one set of rules and options, so these go back to their defaults before
        // each set-up. Without the Clear, the record time of one case would still be there for "no
        // record" right after it.
        rules->SetData(kOptionsHUDSpeedometer, 0);
        rules->SetData(kRaceType, 0);
        rules->SetData(kNumLaps, 2);
        rules->GetCarSlot(kCar)->mTransmission = 0;
        ArgManager::Clear();
        c.setUp();
        EXPECT_EQ(Shown(Field(c.type)), c.shown) << c.name;
    }
}

TEST_F(HudTextTest, SpeedZoneReadingBlinksEveryQuarterSecondAndIsDroppedAfterFiveFlips) {
    // A trap through path slices 5 to 6 measures 26.82 m/s; the car then drives on at 10 m/s.
    const int32_t savedSections = gNumCriticalRaceSections;
    gCriticalRaceSections[0][0] = 5;
    gCriticalRaceSections[0][1] = 6;
    gNumCriticalRaceSections = 1;
    CheckPointLogic* cp = race->GetCheckPointLogic();
    car.m_signedSpeed = 26.82f;  // the trap reads the speed of the car's last step
    for (int slice : {5, 7, 6}) {
        car.m_pathSlice = slice;
        cp->UpdateSpeedTrap(&car);
    }
    ASSERT_FLOAT_EQ(CheckPointLogic::GetLastTrapSpeed(), 26.82f);
    // Slowed after the trap has read the car, so the two sources can be told apart: the live speed
    // is 10 m/s, or 22 MPH, and the reading is 60 MPH.
    car.m_signedSpeed = 10.0f;
    HudText* speed = Field(HT_SPEED);
    HudText* raw = Field(HT_SPEEDRAW);
    EXPECT_EQ(Shown(speed), "22 MPH") << "only on hard";
    hudtest::Option(ARG_DIFFICULTY, "hard");
    // A quarter second passes before the first refresh, so that refresh already flips. Five flips
    // give hidden, 60, hidden, 60, hidden; from the sixth refresh on, the live 22 MPH is back.
    Clock::AdvanceNs(250000000ull);
    std::vector<std::string> shown;
    for (int flip = 0; flip < 8; ++flip) {
        shown.push_back(Shown(speed));
        Clock::AdvanceNs(250000000ull);
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"(hidden)", "60 MPH", "(hidden)", "60 MPH", "(hidden)", "22 MPH",
                                               "22 MPH", "22 MPH"}));
    // A negative speed marks that there is no reading. The field itself clears the shared value
    // when its blink ends, which is why the raw field below shows the live speed too.
    EXPECT_LT(CheckPointLogic::GetLastTrapSpeed(), 0.0f);
    EXPECT_EQ(Shown(raw), "22");
    // Kilometres per hour never show the reading.
    for (int slice : {5, 7, 6}) {
        car.m_pathSlice = slice;
        cp->UpdateSpeedTrap(&car);
    }
    rules->SetData(kOptionsHUDSpeedometer, 1);
    EXPECT_EQ(Shown(speed), "36 KPH");
    gNumCriticalRaceSections = savedSections;
}

// The text survives because these types hide without writing it, unlike a shift alert that has run
// out, which is emptied. The value 1000 stands for a type beyond the end of the enum.
TEST_F(HudTextTest, StaticAndUnknownTypesHideAndKeepTheirText) {
    for (uint32_t type : {uint32_t(HT_STATIC), uint32_t(HT_NUM_TYPES), 1000u}) {
        HudText* field = Field(type);
        field->SetText(GUIStr("as laid out"));
        EXPECT_EQ(Shown(field), "(hidden)");
        EXPECT_TRUE(field->GetText().Equals("as laid out"));
    }
}

TEST_F(HudTextTest, WithoutACarOrItsDriverTheFieldIsBlank) {
    HudText* field = Field(HT_GEAR);
    field->SetText(GUIStr("3"));
    car.SetAIEntity(nullptr);
    field->SendEvent(GEVENT_HUDREFRESH, 0, 0);
    EXPECT_TRUE(field->GetText().IsEmpty());
    // The driver goes back in first, so that in the second half the missing car alone accounts for
    // the blank text.
    car.SetAIEntity(&driver);
    Car_SetHumanCarObj(0, nullptr);
    field->SetText(GUIStr("3"));
    field->SendEvent(GEVENT_HUDREFRESH, 0, 0);
    EXPECT_TRUE(field->GetText().IsEmpty());
}

TEST_F(HudTextTest, PositionHasItsSuffixAndColourOnceTheRaceClockRuns) {
    // Before the clock runs the field shows "-" whatever the place is, so a few ticks are needed
    // before places can be compared.
    RunRaceClock(5);
    struct Case {
        int place;
        const char* shown;
        uint32_t colour;
    };
    const Case cases[] = {{1, "1st", 0xFF01D71A}, {2, "2nd", 0xFF4D88E1}, {3, "3rd", 0xFFFFFFFF},
                          {11, "11th", 0xFFFFFFFF}, {21, "21th", 0xFFFFFFFF}};
    // The local place is static in HudLeaderboard and outlives the test, hence the save here and
    // the restore after the loop.
    const int saved = HudLeaderboard::GetLocalPlace();
    for (const Case& c : cases) {
        HudLeaderboard::SetLocalPlace(c.place);
        HudText* field = Field(HT_POSITION);
        EXPECT_EQ(Shown(field), c.shown);
        EXPECT_EQ(field->GetColor().mValue, c.colour) << c.shown;
    }
    HudLeaderboard::SetLocalPlace(saved);
    EXPECT_EQ(Shown(Field(HT_POS_DIVIDER)), "/");
}

// The limit is 1200 ticks at 60 a second. The alert still shows at 1199 and is gone one tick
// later, although the shift flag stays set, so the clock alone ends it.
TEST_F(HudTextTest, ShiftAlertOnlyInTheFirstTwentySeconds) {
    HudShiftLight::SetShiftNow(true);
    HudText* field = Field(HT_SHIFT_NOW);
    RunRaceClock(1199);
    EXPECT_EQ(Shown(field), "SHIFT !");
    RunRaceClock(1);
    EXPECT_EQ(Shown(field), "(hidden)");
    EXPECT_TRUE(field->GetText().IsEmpty());
}

TEST_F(HudTextTest, CopsSeeTheirCallsLeft) {
    race->RegisterDriver(kCar, Race::kHumanCop, "cop", "car", 0, 0);
    // Uses up one call of event 8, the roadblocks, so that count is one below its limit while the
    // helicopter and backup counts stay full.
    race->AddPursuit(kCar, 8);
    EXPECT_EQ(Shown(Field(HT_IND_ROADBLOCKS)), std::to_string(Race::GetPresetEventLimit(8) - 1));
    EXPECT_EQ(Shown(Field(HT_IND_HELI)), std::to_string(Race::GetPresetEventLimit(7)));
    EXPECT_EQ(Shown(Field(HT_IND_BACKUP)), std::to_string(Race::GetPresetEventLimit(3)));
}

TEST_F(HudTextTest, CheckpointTimerTurnsRedAndBeepsOncePerSecondSharedByEveryField) {
    rules->SetData(kCheckPointControl, 1);
    rules->SetData(kNumLaps, 3);
    race->RegisterDriver(kCar, Race::kHumanRacer, "me", "car", 0, 0);
    HudText* timer = Field(H_CHECKPOINT_TIME);
    HudText* twin = Field(H_CHECKPOINT_TIME);
    HudText* shadow = Field(HT_CP_TIME_SHADOW);
    EXPECT_EQ(Shown(timer), "-");
    EXPECT_EQ(Shown(shadow), "(hidden)");
    RunRaceClock(1);
    // The clock has to be running before the limit is set, since the time is given relative to
    // now.
    CheckPointLogic::SetTimeFromNow(11);
    RunRaceClock(60);  // 11 whole seconds left
    EXPECT_EQ(Shown(timer), "11");
    EXPECT_EQ(timer->GetColor().mValue, 0xFF0080FFu);
    EXPECT_EQ(Shown(shadow), "11");
    RunRaceClock(60);
    EXPECT_EQ(Shown(timer), "10");
    EXPECT_EQ(timer->GetColor().mValue, 0xFFFF0000u);
    EXPECT_EQ(Shown(twin), "10");
    // Both fields were refreshed at 10 seconds, yet there is one sound: the last beeped second is
    // shared, so the second field finds it already done. The 11 before it made no sound.
    EXPECT_EQ(gSounds, std::vector<std::string>{"114 2 64 127"});
    RunRaceClock(60);
    // The twin goes first this time, showing that the beep belongs to whichever field gets to the
    // new second first.
    EXPECT_EQ(Shown(twin), "9");
    EXPECT_EQ(Shown(timer), "9");
    EXPECT_EQ(gSounds.size(), 2u);
    rules->SetData(kCheckPointControl, 0);
    EXPECT_EQ(Shown(timer), "(hidden)");
}

TEST_F(HudTextTest, SlideInMovesTwentyPixelsPerRefreshHiddenOrNot) {
    HudText* speed = Field(HT_SPEED);
    speed->SetBounds(GRect(100, 300, 80, 20));
    HudText* statics = Field(HT_POSITION);
    statics->SetBounds(GRect(400, 10, 40, 20));
    // Begin moves the fields to their starting places: the speed field 160 pixels down, from 300
    // to 460, and the position field 280 to the left, from 400 to 120.
    view->Begin();
    EXPECT_EQ(speed->GetBounds().y, 460);
    EXPECT_EQ(statics->GetBounds().x, 120);
    car.SetAIEntity(&driver);
    for (int refresh = 1; refresh <= 8; ++refresh) {
        speed->SendEvent(GEVENT_HUDREFRESH, 0, 0);
        EXPECT_EQ(speed->GetBounds().y, 460 - 20 * refresh);
    }
    // Eight steps of 20 cover the 160 pixels; a ninth refresh must not carry the field past its
    // laid-out place.
    speed->SendEvent(GEVENT_HUDREFRESH, 0, 0);
    EXPECT_EQ(speed->GetBounds().y, 300);
    rules->SetData(kOptionsHUDSpeedometer, 2);  // hidden from here on, still sliding
    HudText* hidden = Field(HT_STATS_1);
    hidden->SetBounds(GRect(0, 0, 10, 10));
    hidden->Begin();
    // Race type 8 has no statistic for this field, so it stays hidden through all ten refreshes
    // and must still end at x 0. A slide that waited for the field to show would leave it off its
    // place.
    rules->SetData(kRaceType, 8);
    for (int refresh = 0; refresh < 10; ++refresh) hidden->SendEvent(GEVENT_HUDREFRESH, 0, 0);
    EXPECT_FALSE(hidden->IsVisible());
    EXPECT_EQ(hidden->GetBounds().x, 0);
}

TEST_F(HudTextTest, UnknownFontsAreReportedAndTheFieldStillWorks) {
    HudText* field = Field(HT_GEAR);
    view->Begin();
    EXPECT_EQ(hudtest::CountSaying(boxes, "Failed to load required font handle"), 2);
    // Gear 3 is second gear, as 0 is reverse and 1 neutral.
    car.GetParams().transmission.gear = 3;
    EXPECT_EQ(Shown(field), "2");
}

TEST_F(HudTextTest, NewBestLapFlashesValueAndLabelTogether) {
    rules->SetData(kRaceType, 5);
    rules->SetData(kNumLaps, 3);
    HudText* value = Field(HT_STATS_2);
    HudText* label = Field(HT_STATSLABEL_2);
    value->mSpeed = 1.0f;
    label->mSpeed = 1.0f;
    // Flash does nothing before the start, so without this neither field could flash.
    StartRace();
    race->RegisterDriver(kCar, Race::kHumanRacer, "me", "car", 0, 0);
    EXPECT_EQ(Shown(value), " 0:00.000");
    EXPECT_FALSE(value->IsFlashing());
    // Lap times are in ticks: 3000 / 60 is 50 seconds. The earlier refresh showed a zero lap
    // without flashing, so it is the change that sets the flash off.
    race->GetRaceResults(kCar)->m_bestLap = 3000;
    EXPECT_EQ(Shown(value), " 0:50.000");
    EXPECT_EQ(Shown(label), "kTxtBest");
    EXPECT_TRUE(value->IsFlashing());
    EXPECT_TRUE(label->IsFlashing());
    EXPECT_EQ(value->GetUserData(), 3000u);
}

// The three steps vary one condition at a time: text without a start, a start without text, then
// both.
TEST_F(HudTextTest, FlashesOnlyWithTextOnceTheRaceHasStarted) {
    HudText* field = Field(HT_STATIC);
    field->SetText(GUIStr("GO"));
    field->Flash();
    EXPECT_FALSE(field->IsFlashing());
    StartRace();
    field->SetText(GUIStr());
    field->Flash();
    EXPECT_FALSE(field->IsFlashing());
    field->SetText(GUIStr("GO"));
    field->Flash();
    EXPECT_TRUE(field->IsFlashing());
}

TEST_F(HudTextTest, DisplayTypesReadAndWriteByName) {
    // Goes by number because the enum leaves out names for some values, such as 21 to 28 between
    // the first and tenth split, and the table must name those as well.
    for (uint32_t type = 0; type < HT_NUM_TYPES; ++type) {
        const GUIStr name = GIO_EnumToText(HudText_TypeTable, type);
        EXPECT_FALSE(name.IsEmpty()) << type;
        EXPECT_EQ(GIO_TextToEnum(HudText_TypeTable, name), type);
    }
    // Layouts store these names, so the exact spelling counts, including the "H_" that differs
    // from its neighbours.
    EXPECT_TRUE(GIO_EnumToText(HudText_TypeTable, 12).Equals("H_CHECKPOINT_TIME"));
    EXPECT_TRUE(GIO_EnumToText(HudText_TypeTable, 56).Equals("HT_IND_BACKUP"));
}

}  // namespace hudtext_test
