#include "source/game_objects/fe/hudleaderboard.h"
#include "source/game_objects/ai/aicartestkit_test.h"

#include <gtest/gtest.h>

#include <optional>

#include <cstdio>
#include <cstring>
#include <string>

#include "source/game_objects/ai/aicopbase.h"
#include "source/game_objects/car/carmanager.h"
#include "source/game_objects/fe/hudtesting_test.h"
#include "source/game_objects/fe/hudtext.h"
#include "source/sim/race/raceresults.h"
#include "source/utilities/input/cabinetinput.h"

namespace hudleaderboard_test {

struct TestCop : AI::CopBase {
    TestCop() : CopBase(nullptr) {}
    int getType() const override { return AI::kCop; }
    void initiateChase(AI::RacerBase*, int) override {}
    void update() override {}
    void Control(DriverInput&) override {}
};

constexpr int kLeaderLampByte = 104;

// The fixture's car (index 3) races the cars it adds; the HUD's leaderboard box holds the entry
// widgets of eight cars and the standings' own field.
class HudLeaderboardTest : public hudtest::HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        HudText::ResetSharedState();
        HudLeaderboard::Discard();
        HudLeaderboard::SetLocalPlace(0);
        hudtest::Option(ARG_AICARS, "3");
        for (int i = 0; i < kMaxCars; ++i) rules->GetCarSlot(i)->mHuman = 0;
        rules->GetCarSlot(kCar)->mHuman = 1;
        rules->SetLocalCar(kCar, 0);
        rules->SetData(kNumOpps, 3);
        rules->SetData(kNumLaps, 3);
        race->LevelInit();
        std::memset(&gCabinetInputState, 0, sizeof gCabinetInputState);
        Enter(kCar, &car, &driver);
        MakeView();
        box = new GWidget(view);
        box->SetName("LeaderboardBox");
        auto* title = new GWidget(box);
        title->SetName("<DTimeBox>");
        for (int tag = 1; tag <= 9; ++tag)
            for (const char* format : {"<DTimeName%d>", "<DTimeTime%d>", "<DLDBackBar%d>", "<DLDNumText%d>", "<DLDNumBox%d>"}) {
                char name[32];
                std::snprintf(name, sizeof name, format, tag);
                (new GWidget(box))->SetName(name);
            }
        standings = new HudText(box);
        standings->mDisplayType = HT_LEADERBOARD_BOX;
        gap = new HudText(view);
        gap->mDisplayType = HT_SPLITS_OVERALL;
        position = new HudText(view);
        position->mDisplayType = HT_POSITION;
        // The countdown has begun: the race clock has its start mark and counts.
        SimClock::Get().SetCountdown(-1);
        SimClock::Get().CheckCountdown();
        SimClock::Get().Tick();
    }
    void TearDown() override {
        DestroyView();
        racerList.reset();
        for (int i = 0; i < kMaxCars; ++i) carManager()->SetCar(i, nullptr);
        HudLeaderboard::Discard();
        HudLeaderboard::SetLocalPlace(0);
        std::memset(&gCabinetInputState, 0, sizeof gCabinetInputState);
        HudTest::TearDown();
    }
    // A car of the race at index i, driven by the given racer.
    void Enter(int i, Car_tObj* obj, AI::CarBase* ai) {
        obj->SetCarIndex(i);
        obj->SetAIEntity(ai);
        ai->m_carIndex = i;
        if (!racerList) {
            racerList.emplace();
            racerList->put(&driver);  // the local player's racer
        }
        if (AI::RacerBase* racer = ai->asRacerBase()) racerList->put(racer);
        carManager()->SetCar(i, obj);
    }
    void AddRacer(int i, float distance, float speed = 20.0f) {
        Enter(i, &cars[i], &racers[i]);
        racers[i].setRaceDistance(distance);
        cars[i].m_signedSpeed = speed;
    }
    void Refresh() { view->BroadcastEvent(GEVENT_HUDREFRESH, 0, 0, 0); }
    static std::string Text(HudText* field) {
        if (!field->IsVisible()) return "(hidden)";
        return field->GetText().GetAnsi() ? field->GetText().GetAnsi() : "";
    }
    // The cars in standings order, by index.
    static std::string Order() {
        std::string order;
        for (uint32_t i = 0; i < HudLeaderboard::GetRacerCount(); ++i)
            order += std::to_string(HudLeaderboard::GetRanked(i)->car->GetCarIndex());
        return order;
    }
    uint8_t Lamp() const { return gCabinetInputState.bytes[kLeaderLampByte]; }

    Car_tObj cars[kMaxCars];
    AI::ScopedEntityList ownRacers;
    aitest::IdleDriver racers[kMaxCars];
    const bool racersOwned = [this] {
        ownRacers.close();
        return true;
    }();
    GWidget* box = nullptr;
    HudText* standings = nullptr;
    HudText* gap = nullptr;
    HudText* position = nullptr;
    // The racers the AI finds by car index: the ones entered, while the list is open.
    std::optional<aitest::RacerList> racerList;
};

TEST_F(HudLeaderboardTest, SecondPlaceShowsTheGapToTheLeaderInSecondsAndTenths) {
    AddRacer(0, 530.0f);
    AddRacer(1, 100.0f);
    AddRacer(2, 900.0f);
    racers[2].type = AI::kTraffic;
    driver.setRaceDistance(500.0f);
    car.m_signedSpeed = 20.0f;
    Refresh();
    EXPECT_EQ(Order(), "031");  // traffic is never ranked
    EXPECT_EQ(HudLeaderboard::GetLocalPlace(), 2);
    EXPECT_EQ(Text(gap), "+1.5");
    EXPECT_EQ(Text(position), "2nd");
    EXPECT_EQ(Lamp(), 0);
    // The entries carry the widgets tagged with their car's index + 1.
    ASSERT_EQ(HudLeaderboard::GetRacerCount(), 3u);
    EXPECT_STREQ(HudLeaderboard::GetRanked(1)->pNameBox->GetName().GetAnsi(), "<DTimeName4>");
    EXPECT_NE(HudLeaderboard::GetRanked(1)->flags & RacerPosInfo::kLocal, 0u);
    EXPECT_FLOAT_EQ(HudLeaderboard::GetRanked(2)->gap, -1.5f);

    // Standing still counts as 1 m/s: the gap in seconds is the distance in metres.
    car.m_signedSpeed = 0.0f;
    Refresh();
    EXPECT_EQ(Text(gap), "+30.0");
}

TEST_F(HudLeaderboardTest, ALeadOfMoreThanALapIsCountedInWholeLaps) {
    driver.routeLength = 1000.0f;
    AddRacer(0, 1000.0f);
    AddRacer(1, 900.0f);
    AddRacer(2, 800.0f);
    driver.setRaceDistance(2500.0f);
    Refresh();
    EXPECT_EQ(HudLeaderboard::GetLocalPlace(), 1);
    float value = 0.0f;
    bool laps = false;
    ASSERT_TRUE(HudLeaderboard::GetGap(&value, &laps));
    EXPECT_TRUE(laps);
    EXPECT_FLOAT_EQ(value, -1.0f);
    EXPECT_EQ(Text(gap), "-1.0");
    EXPECT_EQ(Text(position), "1st");
    EXPECT_EQ(Lamp(), 0x80);
}

TEST_F(HudLeaderboardTest, FinishedCarsComeFirstAndCarsWithoutAPlaceLast) {
    rules->SetData(kNumLaps, 1);
    rules->SetData(kNumOpps, 1);  // two racers left: only places 0 and 1 exist
    AddRacer(0, 10.0f);
    AddRacer(1, 400.0f);
    AddRacer(2, 5.0f);
    driver.setRaceDistance(300.0f);
    racers[0].setFinished(true);
    race->GetRaceResults(0)->SetLapFinish(0, 0, 100.0f);
    race->SetFinishPosition(0, 0, 0);
    Refresh();
    EXPECT_EQ(Order(), "0132");
    EXPECT_NE(HudLeaderboard::GetRanked(0)->flags & RacerPosInfo::kFinished, 0u);
    EXPECT_EQ(HudLeaderboard::GetRanked(0)->iPosition, -8);
    const RacerPosInfo* last = HudLeaderboard::GetRanked(3);
    EXPECT_NE(last->flags & RacerPosInfo::kNoPlace, 0u);
    EXPECT_FLOAT_EQ(last->gap, HudLeaderboard::kNoPlaceGap);
    EXPECT_EQ(HudLeaderboard::GetLocalPlace(), 3);

    // A finishing place past the eighth is refused with a message.
    race->SetFinishPosition(0, 9, 0);
    Refresh();
    EXPECT_EQ(hudtest::CountSaying(boxes, "Position error"), 1) << hudtest::Join(boxes);
}

TEST_F(HudLeaderboardTest, CopsAreLeftOutAndTheLampNeedsARival) {
    AI::ScopedEntityList ownCop;
    TestCop cop;
    ownCop.close();
    Car_tObj copCar;
    Enter(0, &copCar, &cop);
    AddRacer(1, 50.0f);
    AddRacer(2, 900.0f);
    racers[1].type = AI::kTraffic;
    racers[2].type = AI::kTraffic;
    driver.setRaceDistance(100.0f);
    Refresh();
    EXPECT_EQ(Order(), "3");
    EXPECT_EQ(Text(position), "-") << "alone with police and traffic: a time trial, no place";
    EXPECT_EQ(Lamp(), 0);  // leading alone lights nothing
    racers[1].type = AI::kRacer;
    Refresh();
    EXPECT_EQ(Order(), "31");
    EXPECT_EQ(Lamp(), 0x80);
    racers[1].setRaceDistance(150.0f);
    Refresh();
    EXPECT_EQ(Lamp(), 0);
}

// On a point-to-point road every race distance stays negative until the finish: the gap is
// the difference all the same, and the racer count is the ranked cars, police and traffic left
// out.
TEST_F(HudLeaderboardTest, NegativeDistancesStillGiveAGapAndOnlyRankedCarsAreCounted) {
    auto* racerCount = new HudText(view);
    racerCount->mDisplayType = HT_NUM_RACERS;
    AI::ScopedEntityList ownCop;
    TestCop cop;
    ownCop.close();
    Car_tObj copCar;
    Enter(4, &copCar, &cop);
    AddRacer(0, -470.0f);
    AddRacer(1, -900.0f);
    AddRacer(2, -100.0f);
    racers[2].type = AI::kTraffic;
    driver.setRaceDistance(-500.0f);
    car.m_signedSpeed = 20.0f;
    Refresh();
    EXPECT_EQ(Order(), "031");
    EXPECT_EQ(Text(position), "2nd");
    EXPECT_EQ(Text(gap), "+1.5");
    EXPECT_EQ(Text(racerCount), "3");
    // A racer without a route has no distance: it reads as 0.
    racers[0].setRaceDistance(-AI::RacerBase::kNoRaceDistance);
    EXPECT_EQ(HudLeaderboard::RaceDistance(&cars[0]), 0.0f);
}

// A race from the menus gives no count of computer racers on the command line: the set-up
// comes from the grid, and a place not known shows as "-", never "0th".
TEST_F(HudLeaderboardTest, TheSetupComesFromTheGridAndNoPlaceIsZero) {
    ArgManager::SetFlag(ARG_AICARS, 0);
    Refresh();
    EXPECT_EQ(Text(position), "-") << "alone: a time trial has no place";
    AddRacer(0, 530.0f);
    AddRacer(1, 100.0f);
    AddRacer(2, 900.0f);
    racers[2].type = AI::kTraffic;
    driver.setRaceDistance(500.0f);
    car.m_signedSpeed = 20.0f;
    EXPECT_EQ(RivalsOnGrid(), 2);
    EXPECT_FALSE(IsTimeTrialSetup());
    Refresh();
    EXPECT_EQ(Order(), "031");
    EXPECT_EQ(Text(position), "2nd");
    EXPECT_EQ(Text(gap), "+1.5");
}

TEST_F(HudLeaderboardTest, EntryWidgetsShowOnlyFromTheBuildToTheEndOfTheFirstPass) {
    AddRacer(0, 10.0f);
    AddRacer(1, 1.0f);
    AddRacer(2, 2.0f);
    driver.setRaceDistance(5.0f);
    GUI* name = box->FindChild("<DTimeName1>");
    name->Show(false);
    HudLeaderboard::Discard();
    // The build alone: the time-trial set-up (against a loaded record) computes no standings.
    GameRules_SetGlobalFlag(1);
    ASSERT_TRUE(IsTimeTrialSetup());
    HudLeaderboard::SetLocalPlace(5);
    Refresh();
    EXPECT_TRUE(HudLeaderboard::IsBuilt());
    EXPECT_TRUE(name->IsVisible());
    EXPECT_FALSE(box->FindChild("<DTimeBox>")->IsVisible());
    EXPECT_EQ(HudLeaderboard::GetLocalPlace(), 5);
    // The first pass hides them for good.
    GameRules_SetGlobalFlag(0);
    Refresh();
    EXPECT_FALSE(name->IsVisible());
    EXPECT_TRUE(HudLeaderboard::IsHidden());
    EXPECT_EQ(HudLeaderboard::GetLocalPlace(), 2);
}

TEST_F(HudLeaderboardTest, NineRacersLeaveTheNinthOut) {
    for (int i = 0; i < 9; ++i)
        if (i != kCar) AddRacer(i, 1000.0f - float(i));
    driver.setRaceDistance(1.0f);
    rules->SetData(kNumOpps, 8);
    Refresh();
    EXPECT_EQ(HudLeaderboard::GetRacerCount(), 8u);
    EXPECT_GE(hudtest::CountSaying(boxes, "Too many racers!?"), 1) << hudtest::Join(boxes);
}

TEST_F(HudLeaderboardTest, WithoutTheLocalCarThePlaceAndGapKeepTheirValues) {
    AddRacer(0, 530.0f);
    AddRacer(1, 10.0f);
    AddRacer(2, 20.0f);
    driver.setRaceDistance(500.0f);
    car.m_signedSpeed = 20.0f;
    Refresh();
    ASSERT_EQ(Text(gap), "+1.5");
    carManager()->SetCar(kCar, nullptr);
    racers[0].setRaceDistance(900.0f);
    Refresh();
    EXPECT_EQ(hudtest::CountSaying(boxes, "Didn't find my car in the array!"), 1) << hudtest::Join(boxes);
    EXPECT_EQ(hudtest::CountSaying(boxes, "Dude! where's my car?"), 1);
    EXPECT_EQ(HudLeaderboard::GetLocalPlace(), 2);
    EXPECT_EQ(Text(gap), "+1.5");
}

}  // namespace hudleaderboard_test
