#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "port/fs/path.h"
#include "port/win/clock.h"
#include "source/game_objects/car/vehicleid.h"
#include "source/game_objects/car/vehiclemanager.h"
#include "source/game_objects/fe/hudtesting_test.h"
#include "source/game_objects/fe/hudtext.h"
#include "source/sim/network/netgame.h"
#include "source/sim/race/carrecordtracking.h"
#include "source/sim/race/checkpointlogic.h"
#include "source/utilities/debug/calltrace.h"

namespace hudsplits_test {

// One human racing alone with checkpoint control: the HUD shows sections, not places.
class HudSplitsTest : public hudtest::HudTest {
protected:
    // The racer the AI finds under the human's car index, while the list is open.
    std::optional<aitest::RacerList> racerList;

    void SetUp() override {
        HudTest::SetUp();
        HudText::ResetSharedState();
        rules->SetData(kCheckPointControl, 1);
        for (int i = 0; i < kMaxCars; ++i) rules->GetCarSlot(i)->mHuman = 0;
        rules->GetCarSlot(kCar)->mHuman = 1;
        driver.m_carIndex = kCar;
        MakeView();
        cp = race->GetCheckPointLogic();
        cp->SetSplitStartTime(0.0f);
        SimClock::Get().SetCountdown(-1);
        SimClock::Get().CheckCountdown();
        racerList.emplace();
        racerList->put(&driver);
    }
    void TearDown() override {
        racerList.reset();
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
        if (refresh == 8) {
            EXPECT_EQ(second->GetBounds().x, 300);
        }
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
    hudtest::GridRival rival(5);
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
    // The checkpoint timer set going again latches it too: a network client records no split.
    cp->UpdateClients(true);
    Refresh();
    EXPECT_EQ(Text(alert), "TIME EXTENSION !");
    EXPECT_FALSE(cp->IsTimerRunning());
    Ms(1501);
    Refresh();
    Refresh();
    EXPECT_EQ(Text(alert), "(hidden)");
    // A finished car sees no alert.
    cp->RecordSplitTime(0, 120.0f);
    driver.setFinished(true);
    Refresh();
    EXPECT_EQ(Text(alert), "(hidden)");
}

TEST_F(HudSplitsTest, WithoutTheQuickViewTheNewSplitStaysSetAndTheBlinkStartsOver) {
    HudText* first = Field(HT_SPLITS_SPLIT_1_CURRENT);
    Field(HT_SPLITS_SPLIT_1_CURRENT + 1);
    Ticks(600);
    cp->RecordSplitTime(0, 600.0f);
    bool dark = false;
    for (int refresh = 0; refresh < 40; ++refresh) {
        Ms(75);
        Refresh();
        dark = dark || !first->IsVisible();
    }
    EXPECT_TRUE(cp->IsNewSplit());
    EXPECT_TRUE(dark);
    // Still blinking long after nine lit phases: each refresh chose the field anew.
    Ms(75);
    Refresh();
    const bool before = first->IsVisible();
    Ms(75);
    Refresh();
    EXPECT_NE(first->IsVisible(), before);
}

TEST_F(HudSplitsTest, ASplitFieldThatHidesSlidesInAgainWhenItReturns) {
    HudText* second = Field(HT_SPLITS_SPLIT_1_CURRENT + 1);
    HudText* secondTitle = Field(HT_SPLITS_SPLIT_1_CURRENT_TITLE + 1);
    Ticks(600);
    cp->RecordSplitTime(0, 600.0f);
    cp->ClearNewSplit();
    for (int refresh = 0; refresh < 9; ++refresh) Refresh();
    ASSERT_EQ(second->GetBounds().x, 300);
    ASSERT_EQ(secondTitle->GetBounds().x, 300);
    rules->SetData(kCheckPointControl, 0);  // out of the split-times set-up: the fields hide
    Refresh();
    EXPECT_EQ(Text(second), "(hidden)");
    EXPECT_EQ(Text(secondTitle), "(hidden)");
    rules->SetData(kCheckPointControl, 1);
    Refresh();
    EXPECT_EQ(second->GetBounds().x, 140);
    EXPECT_EQ(secondTitle->GetBounds().x, 140);
}

// The same race against a loaded record run of car "coupe".
class HudPaceTest : public HudSplitsTest {
protected:
    void SetUp() override {
        HudSplitsTest::SetUp();
        VehicleId* table = vehicleManager()->GetVehicleIdTable();
        table->m_numVehicles = 4;
        table->m_records[3] = VehicleIdRecord();
        table->m_records[3].mId = 3;
        std::snprintf(table->m_records[3].mName, sizeof table->m_records[3].mName, "coupe");
        rules->GetCarSlot(kCar)->mRemote = 0;
        rules->GetCarSlot(kCar)->mVehicleId = 3;
        CarRecordTracking_CurrentRun()->ResetSlices();
        CarRecordTracking_Record()->ResetSlices();
        CallTrace_SetHook([this](const char* name, int patch) {
            if (std::string(name) == "AudioClc_PlayBankPatch") sounds.push_back(patch);
        });
    }
    void TearDown() override {
        CallTrace_SetHook({});
        if (!recordFile.empty()) std::remove(recordFile.c_str());
        CarRecordTracking_Record()->Read();  // no file now: no record
        HudSplitsTest::TearDown();
    }
    // Writes and reads the record: its slices take the given times, its sections the given splits.
    void LoadRecord(const std::vector<float>& slices, const std::vector<float>& sections) {
        CarRecordTracking record;
        record.SetRunTime(6000.0f);
        for (size_t i = 0; i < slices.size(); ++i) record.SetSliceTime(int(i), slices[i]);
        float splits[CarRecordTracking::kSplitLaps * CarRecordTracking::kSplitsPerLap] = {};
        for (size_t i = 0; i < sections.size(); ++i) splits[i] = sections[i];
        const std::vector<uint8_t> image = record.Serialise(splits, GetPlayerDifficulty(kCar), 3, 0);
        char path[260];
        ASSERT_TRUE(CarRecordTracking::BuildFileName(path, sizeof path, "records\\cabinet", 0));
        Fs_MakeDirs(Host("records/cabinet"));
        recordFile = Fs_MapPath(path);
        FILE* f = Fs_fopen(path, "wb");
        ASSERT_NE(f, nullptr) << path;
        std::fwrite(image.data(), 1, image.size(), f);
        std::fclose(f);
        CarRecordTracking_Record()->Read();
        ASSERT_TRUE(CarRecordTracking_Record()->IsLoaded());
    }
    // The run reaches its next slice at the race's time now.
    void NextSlice() {
        CarRecordTracking* run = CarRecordTracking_CurrentRun();
        driver.setRaceDistance(run->GetNextSliceDistance() + 1.0f);
        run->Track();
    }

    std::vector<int> sounds;
    std::string recordFile;
};

TEST_F(HudPaceTest, SectionsAreColouredAgainstTheRecord) {
    LoadRecord({}, {630.0f, 630.0f});
    HudText* first = Field(HT_SPLITS_SPLIT_1_CURRENT);
    HudText* second = Field(HT_SPLITS_SPLIT_1_CURRENT + 1);
    HudText* running = Field(HT_SPLITS_SPLIT_1_CURRENT + 2);
    Ticks(1230);
    cp->RecordSplitTime(0, 600.0f);   // half a second faster than the record
    cp->RecordSplitTime(0, 1230.0f);  // as fast as the record
    cp->ClearNewSplit();
    Refresh();
    EXPECT_EQ(first->GetColor().mValue, 0x8000FF00u);
    EXPECT_EQ(second->GetColor().mValue, 0x80FF0000u);
    EXPECT_EQ(running->GetColor().mValue, 0xFFFFF10Bu);
}

TEST_F(HudPaceTest, OnTheFinalLapEverySectionIsComparedAndThePaceIsTheFinishAgainstTheRecord) {
    rules->SetData(kNumLaps, 1);
    race->RegisterDriver(kCar, Race::kHumanRacer, "me", "car", 0, 0);
    LoadRecord({1000.0f, 100.0f}, {630.0f, 630.0f, 600.0f});  // the record's finish: 6000 ticks
    HudText* fields[3] = {Field(HT_SPLITS_SPLIT_1_CURRENT), Field(HT_SPLITS_SPLIT_1_CURRENT + 1),
                          Field(HT_SPLITS_SPLIT_1_CURRENT + 2)};
    HudText* pace = Field(HT_SPLITS_OVERALL);
    Ticks(60);
    NextSlice();  // ahead of the record
    Ticks(1170);
    cp->RecordSplitTime(0, 600.0f);
    cp->RecordSplitTime(0, 1230.0f);
    Ticks(570);
    race->GetRaceResults(kCar)->SetLapFinish(0, 0, 1800.0f);
    driver.setFinished(true);
    cp->RecordSplitTime(0, 1800.0f);  // the last section, 570 ticks against the record's 600
    cp->ClearNewSplit();
    Ticks(60);
    Refresh();
    EXPECT_EQ(Text(fields[2]), " 0:09.500");
    EXPECT_EQ(fields[0]->GetColor().mValue, 0x8000FF00u);
    EXPECT_EQ(fields[1]->GetColor().mValue, 0x80FF0000u);
    EXPECT_EQ(fields[2]->GetColor().mValue, 0x8000FF00u);
    // The car's race time, 1860 ticks, against the record's 6000, in the sign of the run's last
    // comparison.
    EXPECT_EQ(Text(pace), "- 1:09.000");
}

TEST_F(HudPaceTest, PaceTurnsRedOrPulsesGreenAndSoundsNoMoreThanEveryThreeSeconds) {
    LoadRecord({1000.0f, 100.0f, 10000.0f, 100.0f, 100000.0f}, {});
    ArgManager::SetFlag(ARG_HIGHSCOREPLAYERNAME, 0);  // a record without its holder's name
    HudText* pace = Field(HT_SPLITS_OVERALL);
    HudText* title = Field(HT_SPLITS_OVERALL_TITLE);
    Ticks(60);
    NextSlice();  // ahead
    Refresh();
    EXPECT_EQ(Text(title), "Pace");
    EXPECT_EQ(pace->GetColor().mValue, 0x0000FF00u);
    EXPECT_EQ(Text(pace), "- 0:15.667");
    EXPECT_TRUE(sounds.empty());  // the first change falls inside the first three seconds
    // The alpha climbs to 0xE0 in steps of 0x20 and falls back.
    std::vector<uint32_t> alphas;
    for (int i = 0; i < 10; ++i) {
        Ms(34);
        Refresh();
        alphas.push_back(pace->GetColor().mValue >> 24);
    }
    EXPECT_EQ(alphas, (std::vector<uint32_t>{0x20, 0x40, 0x60, 0x80, 0xA0, 0xC0, 0xE0, 0xE0, 0xC0, 0xA0}));

    Ms(10000);
    Ticks(540);
    NextSlice();  // behind, 10 s in
    Refresh();
    EXPECT_EQ(pace->GetColor().mValue, 0xFFFF0000u);
    EXPECT_EQ(sounds, (std::vector<int>{0}));
    Ms(2000);
    Ticks(120);
    NextSlice();  // ahead again 2 s later: no sound
    Refresh();
    EXPECT_EQ(pace->GetColor().mValue & 0x00FFFFFFu, 0x0000FF00u);
    EXPECT_EQ(sounds, (std::vector<int>{0}));
    Ms(500);
    Ticks(30);
    NextSlice();  // behind, still inside the three seconds
    Refresh();
    Ms(7500);
    Ticks(450);
    NextSlice();  // ahead
    Refresh();
    EXPECT_EQ(sounds, (std::vector<int>{0, 1}));

    hudtest::Option(ARG_HIGHSCOREPLAYERNAME, "highscoreplayer");
    Refresh();
    EXPECT_EQ(Text(title), "highscorep");
}

}  // namespace hudsplits_test
