/*
 * Drives the HUD handlers by hand: a test builds an object, sends it GEVENT_BEGIN through the
 * handler, then moves the race clock or changes race state and sends GEVENT_IDLE to see what
 * shows. The car's driver is replaced by one on a straight road whose velocity the test sets, so
 * backward driving comes down to one component. The clock, rules, race, camera director and
 * sequence flag are shared state, which is why the fixture and some tests put parts of it back.
 */
#include "source/game_objects/fe/hudhooks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "libs/plexa/include/gui/gnames.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/game_objects/common/newton.h"
#include "source/game_objects/fe/flashtext.h"
#include "source/game_objects/fe/hudtesting_test.h"
#include "source/utilities/ai_path/aipath.h"
#include "source/utilities/animation/charactersystem.h"

namespace hudhooks_test {

using namespace TextIds;

// A driver on a straight road along +z whose body moves along it or back.
struct RoadDriver : aitest::IdleDriver {
    // Two points 100 apart along z make a road with one stretch, the one getSegmentIndex's
    // constant 0 selects.
    RoadDriver() {
        AI::Segment s[2] = {};
        s[1].z = 100.0f;
        road.setSegments(s, 2, "road");
        body = Newton_Alloc();
    }
    const AI::Path* getPath() const override { return &road; }
    int getSegmentIndex() const override { return 0; }
    const Newton* getNewton() const override { return body; }
    Newton* getNewton() override { return body; }
    // The body's z runs against the world's.
    void SetBackward(bool back) { body->linearVel[2] = back ? 5.0f : -5.0f; }

    AI::Path road;
    Newton* body = nullptr;
};

class HudHooksTest : public hudtest::HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        reversing.SetCarIndex(kCar);
        reverser.SetBackward(false);
        car.SetAIEntity(&reverser);
        MakeView();
        // The countdown is run out here because GoingBackward reports false until the race has
        // started.
        SimClock::Get().SetCountdown(-1);
        SimClock::Get().CheckCountdown();
        // With the clock at 1000, a sign that begins in reverse is due at 820, clear of the 0 that
        // means not reversing.
        SimClock::Get().SetRaceTicks(1000);
    }
    void TearDown() override {
        // The car outlives reverser, so it must not be left pointing at it.
        car.SetAIEntity(&driver);
        characterSystem()->SetSequencePlaying(false);
        // One test stores the address of a local director here, which is gone by now.
        gCameraDirectors[0] = nullptr;
        HudTest::TearDown();
    }
    GUI* Sign() {
        auto* sign = new GWidget(view);
        sign->SetName("<WW1>");
        Hud_WrongWay(sign, GEVENT_BEGIN, 0, 0);
        return sign;
    }
    // The sign's alpha after the ticks; -1 while hidden.
    static int Idle(GUI* object, int ticks = 0) {
        // The whole step is taken before one idle, so the handler sees a jump of the clock and not
        // the ticks between.
        SimClock::Get().SetRaceTicks(SimClock::Get().GetRaceTicks() + ticks);
        object->SendEvent(GEVENT_IDLE, 0, 0);
        return object->IsVisible() ? object->GetColor().GetAlpha() : -1;
    }
    FlashText* Message(const char* name) {
        auto* text = new FlashText(view);
        text->SetName(name);
        HudView_Message(text, GEVENT_BEGIN, 0, 0);
        return text;
    }
    static std::string Shown(FlashText* text) {
        text->SendEvent(GEVENT_IDLE, 0, 0);
        if (!text->IsVisible()) return "(hidden)";
        return text->GetText().GetAnsi() ? text->GetText().GetAnsi() : "";
    }

    Car_tObj reversing;
    RoadDriver reverser;
};

TEST_F(HudHooksTest, WrongWaySignComesAfterThreeSecondsBackwardAndFades) {
    GUI* sign = Sign();
    EXPECT_FALSE(sign->IsVisible());
    reverser.SetBackward(true);
    EXPECT_EQ(Idle(sign), -1);
    // Reversing was first seen at tick 1000, so the sign is due at 1180: 1179 still hides it, 1180
    // shows it at 255, 1360 at 127 and 1450 at the floor of 63.
    EXPECT_EQ(Idle(sign, 179), -1);
    EXPECT_EQ(Idle(sign, 1), 255);
    EXPECT_EQ(Idle(sign, 180), 127);
    EXPECT_EQ(Idle(sign, 90), 63);
    EXPECT_EQ(Idle(sign, 600), 63) << "stays at a quarter";
    // 2.9 s backwards and then forward never shows it.
    reverser.SetBackward(false);
    EXPECT_EQ(Idle(sign), -1);
    reverser.SetBackward(true);
    EXPECT_EQ(Idle(sign), -1);
    EXPECT_EQ(Idle(sign, 174), -1);
    reverser.SetBackward(false);
    EXPECT_EQ(Idle(sign, 1), -1);
    reverser.SetBackward(true);
    EXPECT_EQ(Idle(sign, 1), -1);
    // The clock is at 2326. The earlier stretch would have been due at 2230, so staying hidden
    // proves that driving forward cleared it; the new one is due at 2406.
    EXPECT_EQ(Idle(sign, 100), -1);
}

// A car standing on the grid trembles as its springs settle: backward at a few centimetres a
// second for as long as it stands is not driving the wrong way; a slow reverse is.
TEST_F(HudHooksTest, ACarStandingOrCreepingBackwardSeesNoWrongWaySign) {
    GUI* sign = Sign();
    for (const float creep : {0.001f, 0.3f, 0.99f}) {
        reverser.body->linearVel[2] = creep;
        EXPECT_EQ(Idle(sign, 600), -1) << creep;
        // The first idle could at most start the count; this second one, 600 ticks later, is where
        // a sign would show.
        EXPECT_EQ(Idle(sign, 600), -1) << creep;
    }
    reverser.body->linearVel[2] = 1.5f;
    EXPECT_EQ(Idle(sign), -1);
    EXPECT_EQ(Idle(sign, 180), 255);
}

TEST_F(HudHooksTest, ACarReversingAtTheStartSeesTheSignAtOnceHalfFaded) {
    reverser.SetBackward(true);
    // Reverse must be set before the start event, because that is when Hud_WrongWay backdates the
    // due tick.
    GUI* sign = Sign();
    EXPECT_FALSE(sign->IsVisible());
    EXPECT_EQ(Idle(sign), 127);
}

TEST_F(HudHooksTest, NoWrongWaySignInACopRaceAfterAnArrestOrFromAnotherCamera) {
    SSCameraDirector director(0);
    director.PushCamera(kCamLow);
    gCameraDirectors[0] = &director;
    reverser.SetBackward(true);
    GUI* sign = Sign();
    // A visible sign first, so that each later -1 comes from the one condition just changed.
    ASSERT_EQ(Idle(sign), 127);
    rules->SetData(kRaceType, 6);
    EXPECT_EQ(Idle(sign), -1);
    rules->SetData(kRaceType, 0);
    race->SetArrested(kCar, true);
    EXPECT_EQ(Idle(sign), -1);
    race->SetArrested(kCar, false);
    director.PushCamera(12);
    EXPECT_EQ(Idle(sign), -1);
    director.PopCamera();
    // A blocked sign keeps its due tick. Had it been cleared, this idle would start a new wait of
    // 180 ticks and stay hidden.
    EXPECT_NE(Idle(sign), -1);
}

TEST_F(HudHooksTest, EndMessagesByGameModeAndRaceType) {
    struct Case {
        const char* name;
        int mode, type;
        bool over, finished, arrested;
        const char* title;
        const char* text;
    };
    const Case cases[] = {
        {"timed out", 1, 0, true, false, false, "kTxtTimedout", "(hidden)"},
        {"timed out in a tournament", 1, 2, true, false, false, "kTxtTimedout", "(hidden)"},
        {"race still on", 1, 0, false, false, false, "(hidden)", "(hidden)"},
        {"not timed out outside single challenges", 0, 0, true, false, false, "(hidden)", "(hidden)"},
        {"knocked out", 0, 1, false, true, false, "kTxtKOCAPS", "kTxtYouAreDisqual"},
        {"no knock-out message in a single challenge", 1, 1, false, true, false, "(hidden)", "(hidden)"},
        {"busted", 1, 10, false, false, true, "kTxtBusted", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rules->SetData(kGameMode, c.mode);
        rules->SetData(kRaceType, c.type);
        // Ties kCar to player 0, the player MessageIdle looks up for these two names; without a
        // slot it shows no message.
        rules->SetLocalCar(kCar, 0);
        rules->SetData(kNumLaps, 3);
        FlashText* title = Message("<TITLE_1>");
        FlashText* text = Message("<TEXT_1>");
        race->SetRaceOver(c.over);
        race->GetRaceResults(kCar)->m_knockOutOrder = c.finished ? 1 : 0;
        race->SetArrested(kCar, c.arrested);
        EXPECT_EQ(Shown(title), c.title);
        EXPECT_EQ(Shown(text), c.text);
        race->SetRaceOver(false);
        race->SetArrested(kCar, false);
        race->GetRaceResults(kCar)->m_knockOutOrder = 0;
    }
}

TEST_F(HudHooksTest, BustedTitleWaitsForTheArrestSequenceAndFlashesOnce) {
    rules->SetData(kRaceType, 10);
    rules->SetLocalCar(kCar, 0);
    FlashText* title = Message("<TITLE_1>");
    auto* overlay = new FlashText(view);
    overlay->SetText(GUIStr("BUSTED"));
    Hud_BustedOverlay(overlay, GEVENT_BEGIN, 0, 0);
    race->SetArrested(kCar, true);
    characterSystem()->SetSequencePlaying(true);
    // This idle returns before SetMessage, so the title's text stays empty and its flash is saved
    // for after the sequence.
    EXPECT_EQ(Shown(title), "(hidden)");
    overlay->SendEvent(GEVENT_IDLE, 0, 0);
    EXPECT_TRUE(overlay->IsVisible());
    EXPECT_TRUE(overlay->IsFlashing());
    characterSystem()->SetSequencePlaying(false);
    overlay->SendEvent(GEVENT_IDLE, 0, 0);
    EXPECT_FALSE(overlay->IsVisible());
    EXPECT_EQ(Shown(title), "kTxtBusted");
    EXPECT_TRUE(title->IsFlashing());
    // A plain widget gets no message.
    GWidget plain(view);
    EXPECT_EQ(HudView_Message(&plain, GEVENT_BEGIN, 0, 0), 0u);
    EXPECT_FALSE(plain.HasHooks());
}

}  // namespace hudhooks_test
