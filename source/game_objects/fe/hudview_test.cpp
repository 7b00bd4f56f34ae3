/*
 * Tests the HUD view against a live race fixture: its refresh timer, the causes that hide it, how
 * nested elements find it, its ticker set-up and the set-up queries for split times and time
 * trials. Tests build a view with MakeView, add the children they need, then call Begin, because
 * Begin looks the named children up. Time is driven by hand through the clock and the GUI event
 * pump, so nothing waits for real seconds. Several tests put local objects into global slots for
 * cars and cameras and must empty those slots before returning.
 */
#include "source/game_objects/fe/hudview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "libs/plexa/include/gui/gtimer.h"
#include "pc/tarn/timer.h"
#include "port/win/clock.h"
#include "source/game_objects/ai/aicartestkit_test.h"
#include "source/game_objects/ai/aientity.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/fe/feregistry.h"
#include "source/game_objects/fe/hudtesting_test.h"
#include "source/game_objects/fe/mticker.h"
#include "source/sim/network/server.h"
#include "source/sim/race/race.h"
#include "source/sim/race/racemanager.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/system_init/argmanager.h"

namespace hudview_test {

// Counts the HUD refreshes that reach it.
class RefreshCounter : public GWidget {
public:
    explicit RefreshCounter(GUI* parent) : GWidget(parent) {}
    // Tests reset this between phases, so each expectation counts one phase alone.
    int refreshes = 0;

protected:
    int EventProc(int id, int p1, int p2) override {
        if (id == GEVENT_HUDREFRESH) ++refreshes;
        // The event still goes on to the base class, so counting does not change how the widget
        // handles it.
        return GWidget::EventProc(id, p1, p2);
    }
};

class HudViewTest : public hudtest::HudTest {};

TEST_F(HudViewTest, RefreshReachesEveryElementFifteenTimesASecondWhileTheRaceClockRuns) {
    HudView* view = MakeView();
    auto* first = new RefreshCounter(view);
    // This counter sits one widget deeper, which shows that a refresh travels down the tree and
    // not just to direct children.
    auto* nested = new RefreshCounter(new GWidget(view));
    view->Begin();
    // The timer system is started only if nobody has done so yet, and the last line stops it under
    // the same condition, so a timer that was already running stays untouched.
    const bool ownTimer = TIMERhz == 0;
    if (ownTimer) TIMER_init(120);
    auto runSeconds = [&](int seconds) {
        first->refreshes = nested->refreshes = 0;
        for (int frame = 0; frame < seconds * 60; ++frame) {
            // A frame is 1000000000 / 60 = 16666666 ns after integer division, so 60 frames fall
            // 40 ns short of a second. That is one reason the count below has a tolerance of 1.
            Clock::AdvanceNs(1000000000ull / 60);
            GUI_ProcessEvents();
        }
    };
    runSeconds(1);  // the first refresh, posted at the start, arrives on the way
    runSeconds(2);
    // Two seconds at 15 refreshes a second give 30.
    EXPECT_NEAR(first->refreshes, 30, 1);
    EXPECT_EQ(nested->refreshes, first->refreshes);
    SimClock::Get().Pause();
    runSeconds(1);
    // GUI events were still pumped for a full second here, so the zero comes from the paused race
    // clock.
    EXPECT_EQ(first->refreshes, 0);
    SimClock::Get().Unpause();
    view->SetEditMode(true);
    // Calling OnTimer directly bypasses the clock. The refresh arrives within the call, since no
    // events are pumped before the counter is read.
    view->OnTimer(view->GetRefreshTimer());
    EXPECT_EQ(first->refreshes, 0);
    view->SetEditMode(false);
    view->OnTimer(view->GetRefreshTimer());
    EXPECT_EQ(first->refreshes, 1);
    view->OnTimer(view->GetRefreshTimer() + 4);  // another timer
    EXPECT_EQ(first->refreshes, 1);
    if (ownTimer) TIMER_restore();
}

TEST_F(HudViewTest, EachCauseHidesTheViewAtTheNextFrameAndItShowsAgainWhenItEnds) {
    HudView* view = MakeView();
    view->Begin();
    SSCameraDirector director(0);
    // The stack needs a camera that allows the HUD underneath, so that popping the denying one
    // later brings the view back.
    director.PushCamera(kCamLow);
    gCameraDirectors[0] = &director;
    struct Cause {
        const char* name;
        std::function<void(bool)> apply;
    };
    // Each entry switches one cause on or off and must undo itself fully, because the loop carries
    // the same view and race state into the next cause. The cast to void in the camera entry gives
    // both arms of the conditional the same type.
    const Cause causes[] = {
        {"HUD option off", [&](bool on) { rules->SetData(kOptionsHUDVisible, on ? 0 : 1); }},
        {"dedicated server",
         [&](bool on) {
             server()->SetRunning(on);
             server()->SetDedicated(on);
         }},
        {"no car", [&](bool on) { Car_SetHumanCarObj(0, on ? nullptr : &car); }},
        {"camera denies the HUD", [&](bool on) { on ? director.PushCamera(12) : void(director.PopCamera()); }},
        {"car arrested", [&](bool on) { race->SetArrested(car.GetCarIndex(), on); }},
    };
    for (const Cause& cause : causes) {
        // Visibility is settled in OnIdle, so a cause has no effect on the view until this is
        // called. Checking for a visible view first also exposes a cause that the previous round
        // failed to undo.
        view->OnIdle(1);
        EXPECT_TRUE(view->IsVisible()) << cause.name;
        cause.apply(true);
        view->OnIdle(1);
        EXPECT_FALSE(view->IsVisible()) << cause.name;
        cause.apply(false);
        view->OnIdle(1);
        EXPECT_TRUE(view->IsVisible()) << cause.name;
    }
    // The editor's views are left alone.
    rules->SetData(kOptionsHUDVisible, 0);
    // The HUD option is off at this point and would hide a normal view, as the first cause showed.
    view->SetEditMode(true);
    view->OnIdle(1);
    EXPECT_TRUE(view->IsVisible());
    // The director is a local object, so the global slot must not keep its address after the test.
    gCameraDirectors[0] = nullptr;
}

TEST_F(HudViewTest, ElementsFindTheirViewAndTheCarOfItsPlayer) {
    Car_tObj second;
    Car_SetHumanCarObj(1, &second);
    HudView* view = MakeView();
    // Two plain widgets lie between the element and the view, so the lookup has to climb past
    // parents that are not the view.
    GWidget* inner = new GWidget(new GWidget(view));
    HudElement element(inner);
    EXPECT_EQ(element.GetHudView(), view);
    EXPECT_EQ(element.GetCar(), &car);
    EXPECT_EQ(element.GetPlayerView(), &gCameraDirectors[0]);
    // The flag moves both lookups from index 0 to index 1: the car and the camera director slot.
    view->mbIsPlayer2 = 1;
    EXPECT_EQ(element.GetCar(), &second);
    EXPECT_EQ(element.GetPlayerView(), &gCameraDirectors[1]);
    view->SetEditMode(true);
    EXPECT_EQ(element.GetCar(), nullptr);
    view->SetEditMode(false);
    // The view is recognised by its name. Once renamed it is no longer found, and the lookups that
    // depend on it give null as well.
    view->SetName("NotTheView");
    EXPECT_EQ(element.GetHudView(), nullptr);
    EXPECT_EQ(element.GetCar(), nullptr);
    EXPECT_EQ(element.GetPlayerView(), nullptr);
    // The second car is a local object and has to leave the global slot before it is destroyed.
    Car_SetHumanCarObj(1, nullptr);
}

TEST_F(HudViewTest, WithoutTheTickerOptionTheTickerAndItsBoxesAreHidden) {
    for (bool option : {false, true}) {
        // Arguments are global, so they are cleared before each round and the option is set in the
        // second round alone.
        ArgManager::Clear();
        if (option) hudtest::Option(ARG_TICKER, "1");
        HudView* view = MakeView();
        const char* const names[] = {"TickerBackground", "<TICKER>", "LapsTimeBox", "SplitsTimeBox"};
        for (const char* name : names) {
            // The ticker child must really be an MTicker, because GetTicker hands it out as one;
            // plain widgets will do for the boxes.
            GUI* child = std::string(name) == "<TICKER>" ? new MTicker(view) : new GWidget(view);
            child->SetName(name);
        }
        view->Begin();
        EXPECT_EQ(view->FindChild("TickerBackground")->IsVisible(), option);
        EXPECT_EQ(view->FindChild("<TICKER>")->IsVisible(), option);
        EXPECT_EQ(view->FindChild("LapsTimeBox")->IsVisible(), option);
        EXPECT_FALSE(view->FindChild("SplitsTimeBox")->IsVisible()) << "not the split-times set-up";
        ASSERT_NE(view->GetTicker(), nullptr);
        MTicker* ticker = view->GetTicker();
        // A fatal check, since the lines below index the queue up to entry 8, the last of nine.
        ASSERT_EQ(ticker->GetPendingCount(), 9u);
        // The priority sample goes to the head of the queue.
        EXPECT_TRUE(ticker->GetPending(0)->mText.Equals("TIMED PRIORITY MESSAGE"));
        EXPECT_EQ(ticker->GetPending(0)->mDuration, GUI_SecondsToTicks(30.0f));
        EXPECT_TRUE(ticker->GetPending(1)->mText.Equals("Color cycle"));
        EXPECT_EQ(ticker->GetPending(1)->mStyle, 5u);
        EXPECT_EQ(ticker->GetPending(1)->mBaseColor.mValue, 0xFF00FF7Fu);
        EXPECT_EQ(ticker->GetPending(1)->mDuration, GUI_SecondsToTicks(500.0f));
        EXPECT_TRUE(ticker->GetPending(8)->mText.Equals("(Fade in text)"));
        // The next round needs a fresh view, as the option is applied when a view begins.
        DestroyView();
    }
    EXPECT_TRUE(boxes.empty());
}

TEST_F(HudViewTest, MissingTickerChildrenAreReportedAndTheViewGoesOn) {
    HudView* view = MakeView();
    auto* counter = new RefreshCounter(view);
    view->Begin();
    // No ticker children were made, so Begin reports three of them and leaves the ticker null.
    EXPECT_EQ(hudtest::CountSaying(boxes, "Not found!"), 3) << hudtest::Join(boxes);
    EXPECT_EQ(view->GetTicker(), nullptr);
    GUI_ProcessEvents();
    EXPECT_EQ(counter->refreshes, 1) << "the first refresh is posted all the same";
}

// The set-up comes from the cars on the grid, whatever the command line says: a race from the
// menus gives no count of computer racers.
TEST_F(HudViewTest, SplitTimesSetUpNeedsOneLocalHumanWithCheckpointsAndNoComputerRacers) {
    rules->SetData(kCheckPointControl, 1);
    hudtest::Option(ARG_AICARS, "3");
    EXPECT_TRUE(IsSplitTimesSetup());
    EXPECT_TRUE(IsTimeTrialSetup());
    {
        hudtest::GridRival rival(5);
        // The computer racer count on the command line is 3, but the count comes from the one
        // rival on the grid.
        EXPECT_EQ(RivalsOnGrid(), 1);
        EXPECT_FALSE(IsSplitTimesSetup());
        EXPECT_FALSE(IsTimeTrialSetup());
        // A loaded record run makes a time trial against it.
        GameRules_SetGlobalFlag(1);
        EXPECT_TRUE(IsTimeTrialSetup());
        // The flag is global and would keep the time trial answer true for the checks that follow.
        GameRules_SetGlobalFlag(0);
        // Another player's car in a network race is a rival; traffic is none.
        rival.driver.type = AI::kNetCar;
        EXPECT_EQ(RivalsOnGrid(), 1);
        rival.driver.type = AI::kTraffic;
        EXPECT_EQ(RivalsOnGrid(), 0);
        EXPECT_TRUE(IsSplitTimesSetup());
    }
    AI::SetHumanCarCount(2);
    EXPECT_FALSE(IsSplitTimesSetup());
    EXPECT_FALSE(IsTimeTrialSetup());
    // Back to one human before checkpoints go off, so that a single condition fails at a time.
    // Split times need checkpoints, a time trial does not.
    AI::SetHumanCarCount(1);
    rules->SetData(kCheckPointControl, 0);
    EXPECT_FALSE(IsSplitTimesSetup());
    EXPECT_TRUE(IsTimeTrialSetup());
}

}  // namespace hudview_test
