#include <gtest/gtest.h>

#include <string>

#include "port/win/clock.h"
#include "source/game_objects/fe/hudtesting_test.h"
#include "source/game_objects/fe/hudtext.h"
#include "source/sim/race/checkpointlogic.h"

namespace {

// One human racing alone with checkpoint control: the HUD shows sections, not places.
class HudSplitsTest : public hudtest::HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        HudText::ResetSharedState();
        rules->SetData(kCheckPointControl, 1);
        for (int i = 0; i < kMaxCars; ++i) rules->GetCarSlot(i)->mHuman = 0;
        rules->GetCarSlot(kCar)->mHuman = 1;
        driver.m_carIndex = kCar;
        AI::SetCarBase(kCar, &driver);
        MakeView();
        cp = race->GetCheckPointLogic();
        cp->SetSplitStartTime(0.0f);
        SimClock::Get().SetCountdown(-1);
        SimClock::Get().CheckCountdown();
    }
    void TearDown() override {
        AI::SetCarBase(kCar, nullptr);
        HudTest::TearDown();
    }
    HudText* Field(uint32_t type, int x = 300) {
        auto* field = new HudText(view);
        field->mDisplayType = type;
        field->SetBounds(GRect(x, 100, 100, 20));
        return field;
    }
    void Refresh() { view->BroadcastEvent(GEVENT_HUDREFRESH, 0, 0, 0); }
    static void Ticks(int n) {
        for (int i = 0; i < n; ++i) SimClock::Get().Tick();
    }
    static void Ms(uint32_t ms) { Clock::AdvanceNs(uint64_t(ms) * 1000000ull); }
    static std::string Text(HudText* field) {
        if (!field->IsVisible()) return "(hidden)";
        return field->GetText().GetAnsi() ? field->GetText().GetAnsi() : "";
    }

    CheckPointLogic* cp = nullptr;
};

TEST_F(HudSplitsTest, ANewSplitBlinksWhileTheNextSectionSlidesInAndCountsUp) {
    HudText* first = Field(HT_SPLITS_SPLIT_1_CURRENT);
    HudText* second = Field(HT_SPLITS_SPLIT_1_CURRENT + 1);
    HudText* third = Field(HT_SPLITS_SPLIT_1_CURRENT + 2);
    HudText* title = Field(HT_SPLITS_SPLIT_1_CURRENT_TITLE + 1);
    HudText* quick = Field(HT_QUICK_SPLIT_VIEW);
    Ticks(600);
    cp->RecordSplitTime(0, 600.0f);  // the first checkpoint, 10 s in
    int lit = 0;
    bool wasLit = true;
    std::string counted;
    for (int refresh = 0; refresh < 40; ++refresh) {
        Ms(75);
        Ticks(6);
        Refresh();
        const bool shown = first->IsVisible();
        if (shown && !wasLit) ++lit;
        wasLit = shown;
        if (refresh == 0) {
            EXPECT_EQ(second->GetBounds().x, 140);  // 160 px to the left, sliding back
            EXPECT_EQ(second->GetColor().mValue, 0xFFFFF10Bu);
            EXPECT_EQ(Text(title), "2");
            EXPECT_EQ(Text(quick), " 0:10.000");
        }
        if (refresh == 8) EXPECT_EQ(second->GetBounds().x, 300);
    }
    EXPECT_GE(lit, 8);
    EXPECT_LE(lit, 10);
    // The blink is over: the section stays, half transparent without a record.
    EXPECT_EQ(Text(first), " 0:10.000");
    EXPECT_EQ(first->GetColor().mValue, 0x80FFF10Bu);
    EXPECT_EQ(Text(second), " 0:04.000");  // 240 ticks since the checkpoint
    EXPECT_EQ(Text(third), "(hidden)");
    EXPECT_FALSE(cp->IsNewSplit());
}

TEST_F(HudSplitsTest, TitlesAndTheTimeExtensionAlert) {
    HudText* splitsTitle = Field(HT_SPLITS_TITLE);
    HudText* overallTitle = Field(HT_SPLITS_OVERALL_TITLE);
    HudText* diff = Field(HT_SPLITS_SPLIT_1_DIFF);
    Refresh();
    EXPECT_EQ(Text(splitsTitle), "Sections");
    EXPECT_EQ(Text(overallTitle), "(hidden)");  // time trial without a loaded record
    EXPECT_EQ(Text(diff), "(hidden)");

    rules->SetData(kCheckPointControl, 0);
    hudtest::Option(ARG_AICARS, "2");
    HudText* alert = Field(HT_TIME_EXTENSION);
    Ticks(60);
    cp->RecordSplitTime(0, 60.0f);
    Refresh();
    EXPECT_EQ(Text(splitsTitle), "Position");
    EXPECT_EQ(Text(overallTitle), "Gap");
    EXPECT_EQ(Text(alert), "TIME EXTENSION !");
    EXPECT_FALSE(cp->IsNewSplit());
    Ms(1500);
    Refresh();
    EXPECT_EQ(Text(alert), "TIME EXTENSION !");
    Ms(1);
    Refresh();  // the last refresh of the latch still shows it
    EXPECT_EQ(Text(alert), "TIME EXTENSION !");
    Refresh();
    EXPECT_EQ(Text(alert), "(hidden)");
    // A finished car sees no alert.
    cp->RecordSplitTime(0, 120.0f);
    driver.setFinished(true);
    Refresh();
    EXPECT_EQ(Text(alert), "(hidden)");
}

}  // namespace
