#include "source/sim/race/race.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <memory>
#include <thread>
#include <typeinfo>

#include "cmn/tarn/rand.h"
#include "source/game_objects/fe/hudleaderboard.h"
#include "source/game_objects/ai/aicarbase.h"
#include "source/game_objects/ai/aicartestkit_test.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/car/carmanager.h"
#include "source/game_objects/car/vehicleid.h"
#include "source/game_objects/car/vehiclemanager.h"
#include "source/game_objects/fe/fe.h"
#include "source/game_objects/track/trackmanager.h"
#include "source/game_objects/prop/boom.h"
#include "source/sim/gob_manager/gobdefs.h"
#include "source/sim/gob_manager/gobmanager.h"
#include "source/sim/gob_manager/levelmanager.h"
#include "source/sim/gob_manager/bworld.h"
#include "source/sim/network/netrecord_test.h"
#include "source/utilities/ai_path/ainetwork.h"
#include "source/utilities/ai_path/aipathfile.h"
#include "tools/datakit/lib/aipaths.h"
#include "tools/datakit/lib/model.h"
#include "source/sim/render/pc/vexlinit.h"
#include "vexl/device.h"
#include "source/sim/gob_manager/leveltestkit_test.h"
#include "source/sim/network/client.h"
#include "source/sim/network/netgame.h"
#include "source/sim/network/server.h"
#include "port/win/clock.h"
#include "source/sim/race/carrecordtracking.h"
#include "source/sim/race/checkpointlogic.h"
#include "source/sim/race/cleandrivingboost.h"
#include "source/sim/race/racekinds.h"
#include "source/sim/race/racemanager.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/input/cabinetinput.h"
#include "source/utilities/system_init/argmanager.h"

namespace race_test {

class RaceTest : public leveltest::LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        rules = gameRules();
        SimClock::Get().Reset();
        // These races register no drivers, whose first starts the checkpoint countdown and so
        // forgets an earlier race's end (a whole game run by another test leaves it set).
        CheckPointLogic().StartCountdown();
        frontEnd()->SetResult(0);
        gGameEndCode = 0;
        MakeVehicleTable();
        racers.emplace();
    }
    // 24 vehicles: ids 0-4 class 1, 5-9 class 2, 10-14 class 3, 15-18 class 4, 19-21 class 5,
    // 22-23 traffic; cop skins on 1, 2, 8, 11, 12, 16, 17 and 20.
    void MakeVehicleTable() {
        VehicleId* table = vehicleManager()->GetVehicleIdTable();
        table->m_numVehicles = 24;
        for (int id = 0; id < 24; ++id) {
            VehicleIdRecord& r = table->m_records[id];
            r = VehicleIdRecord();
            r.mId = id;
            r.mClass = id < 5 ? kClass1 : id < 10 ? kClass2 : id < 15 ? kClass3 : id < 19 ? kClass4 : kClass5;
            r.mTraffic = id >= 22;
            r.mSkinCount = id >= 22 ? 1 : 5;
            r.mHasCopSkin = id == 1 || id == 2 || id == 8 || id == 11 || id == 12 || id == 16 || id == 17 || id == 20;
        }
    }
    // Uses of each vehicle id over the first `cars` car slots.
    std::map<int, int> Uses(int cars) {
        std::map<int, int> uses;
        for (int car = 0; car < cars; ++car) ++uses[rules->GetCarSlot(car)->mVehicleId];
        return uses;
    }
    void TearDown() override {
        racers.reset();
        AI::RaceDriver::getList().clear();
        netgame()->SetState(false, false);
        netgame()->SetMode(0);
        server()->SetRunning(false);
        trackManager()->GetTrackEntry(0)->loop = true;
        rules->SetReplay(false);
        LevelTest::TearDown();
    }
    // A driver for car `car`: its AI car and its entity.
    void AddDriver(int car, int kind) {
        cars[car].m_carIndex = car;
        entities[car].kind = kind;
        entities[car].car = &cars[car];
        racers->put(&cars[car]);
        AI::RaceDriver::getList().push_back(&entities[car]);
    }
    void Step(int ticks) {
        for (int i = 0; i < ticks; ++i) {
            SimClock::Get().Tick();
            race->Update();
        }
    }
    void MakeRace(int mode, int type) {
        rules->SetData(kGameMode, mode);
        rules->SetData(kRaceType, type);
        raceManager()->CreateRace();
        race = raceManager()->GetRace();
        ASSERT_NE(race, nullptr);
        race->LevelInit();
    }

    GameRules* rules = nullptr;
    Race* race = nullptr;
    AI::ScopedEntityList ownCars;  // the cars below are the test's own
    aitest::IdleDriver cars[kMaxCars];
    AI::RaceDriver entities[kMaxCars];
    std::optional<aitest::RacerList> racers;
    const bool carsOwned = [this] {
        ownCars.close();
        return true;
    }();
};

TEST_F(RaceTest, FactoryKinds) {
    struct Case {
        int mode, type;
        const std::type_info& kind;
    };
    const Case cases[] = {
        {2, 6, typeid(StandardRace)},       {4, 4, typeid(StandardRace)},   {1, 6, typeid(CopVsPerp)},
        {4, 10, typeid(QuotaChallengeRace)}, {1, 14, typeid(StandardRace)}, {3, -1, typeid(StandardRace)},
        {0, 0, typeid(SingleRace)},         {1, 1, typeid(LapKnockout)},     {5, 13, typeid(ArrestQuotaRace)},
        {2, 4, typeid(QuotaChallengeRace)}, {7, 6, typeid(CopVsPerp)},       {1, 11, typeid(DualQuotaRace)},
    };
    for (const Case& c : cases) {
        Race* r = CreateRaceObject(c.type, c.mode, "test race", CLASS_LEVEL);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(typeid(*r), c.kind) << c.mode << " " << c.type;
        Race* clone = r->Clone();
        EXPECT_EQ(typeid(*clone), c.kind);
        delete clone;
        delete r;
    }
    Race* freeRun = CreateRaceObject(5, 1, "test race", CLASS_LEVEL);
    EXPECT_FALSE(freeRun->IsRewardRace());
    delete freeRun;
}

// A tournament started from the default set-up (one race, no stored race descriptions): a
// series of at least two races, each run with the set-up's laps rather than none.
TEST_F(RaceTest, TournamentFromTheDefaultSetUp) {
    MakeVehicleTable();
    Tournament* t = rules->GetEventTournament();
    ASSERT_NE(t, nullptr);
    t->Reset();
    rules->SetData(kNumPlayers, 1);
    rules->SetData(kNumOpps, 1);
    rules->SetData(kNumRaces, 1);
    rules->SetData(kNumLaps, 3);
    rules->GetCarSlot(0)->mVehicleId = 12;
    MakeRace(0, 2);
    EXPECT_TRUE(t->IsRunning());
    EXPECT_EQ(t->GetNumRaces(), 2);
    EXPECT_EQ(rules->GetNumLaps(), 3);
    EXPECT_EQ(rules->GetNumRaces(), 2);
    raceManager()->LevelDeInit();
    t->Reset();
}

TEST_F(RaceTest, ManagerMakesKeepsAndDeletesRaces) {
    std::vector<std::string> trace;
    CallTrace_SetHook([&](const char* name, int) { trace.push_back(name); });
    netgame()->SetState(true, false);
    MakeRace(1, 0);
    netgame()->SetState(false, false);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "Race::SelectVehicles"), 0);
    Race* first = race;
    Race* result = raceManager()->GetResultRace();
    ASSERT_NE(result, nullptr);
    EXPECT_NE(result, first);
    raceManager()->CreateRace();
    CallTrace_SetHook({});
    EXPECT_EQ(raceManager()->GetRace(), first);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "Race::SelectVehicles"), 1);
    Log();
    raceManager()->LevelDeInit();
    EXPECT_NE(Log().find("race manager: start level deinit"), std::string::npos);
    EXPECT_EQ(raceManager()->GetRace(), nullptr);
    EXPECT_EQ(raceManager()->GetResultRace(), nullptr);
}

TEST_F(RaceTest, LapReports) {
    rules->SetData(kNumLaps, 3);
    rules->SetData(kNumOpps, 3);
    MakeRace(1, 0);
    AddDriver(0, AI::RaceDriver::kHumanRacer);
    AddDriver(1, 5);
    race->RegisterDriver(0, Race::kHumanRacer, "me", "coupe", 0, 0);
    race->RegisterDriver(1, 5, "A driver whose name is far too long", "van", 0, 0);
    EXPECT_STREQ(rules->GetCarSlot(1)->mName, "A driver whose name is fa");
    EXPECT_GT(CheckPointLogic::GetTimeRemaining(), 0);

    EXPECT_FLOAT_EQ(race->LapCompleted(1, 1, 100.0f, 0.0f), 100.0f);
    EXPECT_FLOAT_EQ(race->LapCompleted(1, 1, 130.0f, 0.0f), 130.0f);  // repeated: nothing recorded
    EXPECT_FLOAT_EQ(race->GetRaceResults(1)->GetLapEndTime(0), 100.0f);
    race->LapCompleted(0, 1, 120.0f, 0.0f);
    EXPECT_EQ(race->GetFinishPostition(1, 0), 0);
    EXPECT_EQ(race->GetFinishPostition(0, 0), 1);
    EXPECT_EQ(race->GetRaceResults(1)->GetMoney(RaceResults::kMoneyLapBonus), 75);
    EXPECT_EQ(race->GetRaceResults(0)->GetMoney(RaceResults::kMoneyLapBonus), 0);
    EXPECT_EQ(race->GetBestHumanLap(), 120);
    EXPECT_EQ(race->GetLapArrivals(0), 1);

    // Back to the moment of crossing: 1.0 past the line, 3.0 before it one update earlier.
    cars[1].routeLength = 500.0f;
    cars[1].setDistanceLeft(499.0f);
    EXPECT_FLOAT_EQ(race->LapCompleted(1, 2, 1000.0f, 3.0f), 999.75f);
    // A car on the line: no correction (and no division by zero).
    cars[0].routeLength = 500.0f;
    cars[0].setDistanceLeft(500.0f);
    EXPECT_FLOAT_EQ(race->LapCompleted(0, 2, 1100.0f, 0.0f), 1100.0f);

    // Indices from elsewhere are refused before a table is touched.
    race->LapCompleted(24, 1, 50.0f, 0.0f);
    race->LapCompleted(-3, 1, 50.0f, 0.0f);
    EXPECT_EQ(race->GetLapArrivals(0), 1);
    race->LapCompleted(1, 150, 50.0f, 0.0f);
    EXPECT_EQ(race->GetRaceResults(1)->GetLapsCompleted(), 2);

    // The last lap takes the car out.
    race->LapCompleted(1, 3, 1500.0f, 0.0f);
    EXPECT_TRUE(cars[1].hasFinished());
    EXPECT_TRUE(cars[1].isPullingOver());
}

TEST_F(RaceTest, ManagerQueriesAndDescriptions) {
    rules->SetData(kNumLaps, 3);
    MakeRace(1, 0);
    rules->GetCarSlot(0)->mHuman = 0;
    rules->GetCarSlot(4)->mHuman = 1;
    rules->GetCarSlot(6)->mHuman = 1;
    rules->GetCarSlot(6)->mRemote = 1;
    race->GetRaceResults(6)->SetLapFinish(0, 0, 100.0f);
    race->GetRaceResults(6)->SetLapFinish(1, 0, 200.0f);
    EXPECT_FALSE(raceManager()->IsAnyLocalHumanOnFinalLap());
    EXPECT_TRUE(raceManager()->IsAnyHumanOnFinalLap());
    race->GetRaceResults(4)->SetLapFinish(0, 1, 120.0f);
    EXPECT_EQ(raceManager()->GetPlayerLap(), 1);
    EXPECT_EQ(raceManager()->GetCurrentLap(6), 2);
    EXPECT_EQ(raceManager()->GetLapTime(6, 1), 100);
    EXPECT_EQ(raceManager()->GetBestLap(6), 100);
    EXPECT_EQ(raceManager()->GetParticipant(24), nullptr);

    // A local human registers under the profile's name.
    rules->SetLocalCar(4, 0);
    std::snprintf(rules->GetPlayerSetup(0)->mName, PlayerSetup::kNameSize, "%s", "Profile Name");
    AddDriver(4, AI::RaceDriver::kHumanRacer);
    race->RegisterDriver(4, Race::kHumanRacer, "ignored", "coupe", 0, 0);
    EXPECT_STREQ(race->GetRaceResults(4)->m_name.GetAnsi(), "Profile Name");
    EXPECT_STREQ(rules->GetCarSlot(4)->mName, "");
}

TEST_F(RaceTest, PointToPointFinishesAtTheFirstReport) {
    rules->SetData(kNumLaps, 3);
    trackManager()->SetCurrentTrack(0);
    trackManager()->GetTrackEntry(0)->loop = false;
    MakeRace(1, 0);
    AddDriver(2, AI::RaceDriver::kHumanRacer);
    race->RegisterDriver(2, Race::kHumanRacer, "me", "coupe", 0, 0);
    race->LapCompleted(2, 7, 900.0f, 0.0f);
    EXPECT_EQ(race->GetRaceResults(2)->GetLap(), 0);
    EXPECT_TRUE(cars[2].hasFinished());
    EXPECT_TRUE(cars[2].isDisabled());
    EXPECT_FLOAT_EQ(race->GetRaceResults(2)->GetFinishTime(), 900.0f);
    EXPECT_TRUE(race->IsOnFinalLap(5));
    // The road is driven once, whatever the set-up said: the race is decided and ends.
    EXPECT_EQ(rules->GetNumLaps(), 1);
    EXPECT_TRUE(race->IsRaceDecided());
    EXPECT_EQ(race->GetEndTick(), SimClock::Get().GetTicks() + 600);
}

// However a game hears of the finishers (its own cars as they cross, the others' cars when
// their messages come), every reader gets one order: by the time as shown, a human first when
// two show the same time, then the car index.
TEST_F(RaceTest, FinishersRankOneWayInWhateverOrderTheyAreReported) {
    struct Report {
        int car;
        float ticks;
    };
    // Car 0 is the human: 1000.4 shows as 1000 ticks, as car 2's 1000.0 does, and goes first.
    const Report reports[] = {{2, 1000.0f}, {0, 1000.4f}, {3, 1010.0f}, {1, 990.0f}};
    const int expected[] = {1, 0, 2, 3};  // places of cars 0..3
    for (bool network : {false, true}) {
        int order[] = {0, 1, 2, 3};
        do {
            rules->SetData(kNumLaps, 1);
            rules->SetData(kNumOpps, 3);
            MakeRace(1, 0);
            netgame()->SetState(network, false);
            for (int car = 0; car < 4; ++car) {
                rules->GetCarSlot(car)->mHuman = car == 0;
                AddDriver(car, car == 0 ? AI::RaceDriver::kHumanRacer : 5);
                race->RegisterDriver(car, car == 0 ? Race::kHumanRacer : 5, car == 0 ? "me" : "ai", "coupe", 0, 0);
                // On the line: the time is the reported one.
                cars[car].routeLength = 500.0f;
                cars[car].setDistanceLeft(500.0f);
            }
            std::string heard;
            for (int i : order) {
                race->LapCompleted(reports[i].car, 1, reports[i].ticks, network ? -1.0f : 0.0f);
                heard += std::to_string(reports[i].car);
            }
            SCOPED_TRACE((network ? "network, heard " : "heard ") + heard);
            for (int car = 0; car < 4; ++car) {
                EXPECT_EQ(race->GetFinishPostition(car, 0), expected[car]) << "car " << car;
                EXPECT_EQ(race->GetRaceResults(car)->GetLapPosition(0), expected[car]) << "car " << car;
            }
            // The result table at the race's end orders them alike.
            int list[kMaxCars] = {};
            ASSERT_GE(race->GetRacerOrder(list, kMaxCars), 4);
            for (int place = 0; place < 4; ++place) EXPECT_EQ(expected[list[place]], place) << "car " << list[place];
            netgame()->SetState(false, false);
            raceManager()->LevelDeInit();
            AI::RaceDriver::getList().clear();
            racers.emplace();
        } while (std::next_permutation(order, order + 4));
    }
}

// A game that joined late hears the host's count of each car's laps: the last lap it missed ends
// as long ago as the car's current lap has run, and nothing is taken away or counted twice.
TEST_F(RaceTest, TheHostsReportGivesALateGameTheLapsItMissed) {
    rules->SetData(kNumLaps, 3);
    rules->SetData(kNumOpps, 1);
    MakeRace(1, 0);
    netgame()->SetState(true, false);
    for (int car = 0; car < 2; ++car) {
        AddDriver(car, 5);
        race->RegisterDriver(car, 5, "ai", "coupe", 0, 0);
        cars[car].routeLength = 500.0f;
        cars[car].setDistanceLeft(500.0f);
    }
    SimClock::Get().SetRaceTicks(5000);
    race->TakeNetResult(1, NetRaceSummary{1, 0, 400}, 2);
    EXPECT_EQ(race->GetRaceResults(1)->GetLapsCompleted(), 2);
    EXPECT_FLOAT_EQ(race->GetRaceResults(1)->GetLapEndTime(1), 4600.0f);
    EXPECT_EQ(race->GetFinishPostition(1, 1), 0);
    ASSERT_NE(race->GetNetResult(1), nullptr);
    EXPECT_EQ(race->GetNetResult(1)->lapsCompleted, 2);

    struct Case {
        const char* what;
        NetRaceSummary summary;
        int laps;
    };
    const Case unchanged[] = {
        {"fewer laps", {1, 0, 100}, 1},
        {"the same laps again", {1, 0, 100}, 2},
        {"a car no longer racing", {0, 1, 100}, 3},
        {"a lap time below zero", {1, 1, -5}, 3},
    };
    for (const Case& c : unchanged) {
        race->TakeNetResult(1, c.summary, c.laps);
        EXPECT_EQ(race->GetRaceResults(1)->GetLapsCompleted(), 2) << c.what;
        EXPECT_FLOAT_EQ(race->GetRaceResults(1)->GetLapEndTime(1), 4600.0f) << c.what;
    }
    // the car's own lap message, heard after the report, counts nothing twice
    race->LapCompleted(1, 2, 4700.0f, -1.0f);
    EXPECT_EQ(race->GetLapArrivals(1), 0);
    EXPECT_FLOAT_EQ(race->GetRaceResults(1)->GetLapEndTime(1), 4600.0f);
    SimClock::Get().SetRaceTicks(0);
    netgame()->SetState(false, false);
}

TEST_F(RaceTest, ArrestsEndTheRaceForTheLastHuman) {
    for (int humans : {1, 2}) {
        rules->SetData(kNumPlayers, humans);
        MakeRace(1, 0);
        AddDriver(0, AI::RaceDriver::kHumanRacer);
        AddDriver(1, AI::RaceDriver::kHumanCop);
        AddDriver(3, AI::RaceDriver::kComputerCop);
        race->RegisterDriver(0, Race::kHumanRacer, "me", "coupe", 0, 0);
        race->RegisterDriver(3, Race::kComputerCop, "cop", "cruiser", 0, 0);
        race->Arrest(-1, 0, 0);  // the event count limit is 0: one bust is past it
        EXPECT_EQ(race->GetRaceResults(0)->GetBustedCount(), 1);
        EXPECT_TRUE(race->IsArrested(0));
        EXPECT_TRUE(cars[0].hasFinished());
        EXPECT_EQ(race->GetEndTick(), SimClock::Get().GetTicks() + (humans == 1 ? 0 : 180));
        EXPECT_EQ(race->GetRaceResults(3)->GetArrestCount(), 0);
        race->Race::Arrest(3, -1, 0);
        EXPECT_EQ(race->GetRaceResults(3)->GetArrestCount(), 1);
        EXPECT_EQ(entities[3].copRaceOver, 1);  // the countdown took the cops out
        raceManager()->LevelDeInit();
        AI::RaceDriver::getList().clear();
    }
}

TEST_F(RaceTest, PositionsAndPursuits) {
    rules->SetData(kNumOpps, 3);
    rules->SetData(kNumPlayers, 1);
    rules->SetNumCars(4);
    MakeRace(1, 0);
    EXPECT_EQ(race->GetRacePosition(5), 66);
    EXPECT_EQ(raceManager()->GetRacePosition(5), 66);
    AddDriver(0, AI::RaceDriver::kHumanRacer);
    AddDriver(1, 5);
    AddDriver(2, 5);
    cars[0].setRaceDistance(300.0f);
    cars[1].setRaceDistance(500.0f);
    cars[2].setRaceDistance(100.0f);
    EXPECT_EQ(race->GetRacePosition(0), 1);
    EXPECT_EQ(race->GetRacePosition(1), 0);
    race->SetArrested(1, true);
    EXPECT_EQ(race->GetRacePosition(0), 0);
    // Bounded: over the loaded cars, and only below the racers left.
    Car_tObj loaded[3];
    for (int i = 0; i < 3; ++i) carManager()->SetCar(i, &loaded[i]);
    EXPECT_EQ(race->GetRacePositionBounded(0), 0);
    EXPECT_EQ(race->GetRacePositionBounded(7), -1);
    race->SetArrested(1, false);
    cars[2].setRaceDistance(900.0f);
    rules->SetData(kNumOpps, 0);
    rules->SetLocalCar(-1, 0);
    rules->SetLocalCar(-1, 1);
    EXPECT_EQ(race->GetRacePositionBounded(0), -1);  // no racers left to be behind
    for (int i = 0; i < 3; ++i) carManager()->SetCar(i, nullptr);

    rules->SetEventLimit(4, 1);
    EXPECT_TRUE(race->AddPursuit(0, 4));
    EXPECT_FALSE(race->AddPursuit(0, 4));
    race->RemovePursuit(0, 4);
    EXPECT_EQ(race->GetRaceResults(0)->GetCounter(4), 0);
    race->ArrestEluded(0, 0, 3);
    EXPECT_EQ(race->GetRaceResults(0)->GetMoney(RaceResults::kMoneyElude), 300);
    EXPECT_EQ(race->GetRaceResults(0)->m_eludedCount, 1);

    // Finish speeds: a computer car's top speed drops by up to 15 %.
    Car_tObj driven;
    driven.GetStats()->SetTopSpeed(80.0f);
    driven.GetStats()->SetSpeed(30.0f);
    driven.SetCarIndex(2);
    cars[2].attachCar(&driven);
    race->RecordFinishSpeeds(2);
    EXPECT_LE(entities[2].topSpeed, 80.0f);
    EXPECT_GE(entities[2].topSpeed, 68.0f);
    EXPECT_FLOAT_EQ(race->GetRaceResults(2)->m_finishSpeed, 30.0f);
}

TEST_F(RaceTest, AllPositionsAtOnceMatchThePositionsAskedOneByOne) {
    int positions[kMaxCars];
    raceManager()->GetRacePositions(positions);  // no race yet
    for (int car = 0; car < kMaxCars; ++car) EXPECT_EQ(positions[car], Race::kNoPosition) << car;
    rules->SetData(kNumOpps, 6);
    rules->SetData(kNumPlayers, 1);
    rules->SetNumCars(7);
    MakeRace(1, 0);
    AddDriver(0, AI::RaceDriver::kHumanRacer);
    for (int car = 1; car < 6; ++car) AddDriver(car, 5);  // car 6 has no racer
    // 0 and 2 tie; 1 is gone, 3 finished and 4 arrested: none of those counts as ahead.
    const float distances[6] = {300.0f, 500.0f, 300.0f, 100.0f, 700.0f, 400.0f};
    for (int car = 0; car < 6; ++car) cars[car].setRaceDistance(distances[car]);
    race->SetDisconnected(1, true);
    race->FinishCar(3);
    race->SetArrested(4, true);
    raceManager()->GetRacePositions(positions);
    for (int car = 0; car < kMaxCars; ++car) EXPECT_EQ(positions[car], race->GetRacePosition(car)) << car;
    const int expected[7] = {1, 0, 1, positions[3], 0, 0, Race::kNoPosition};
    for (int car = 0; car < 7; ++car) EXPECT_EQ(positions[car], expected[car]) << car;
}

TEST_F(RaceTest, EndCountdownAndEnd) {
    MakeRace(1, 0);
    Step(10);
    race->SetEndCountdown(4);
    race->SetEndCountdown(0);
    EXPECT_EQ(race->GetEndTick(), 250);
    Step(239);
    EXPECT_FALSE(race->HasEnded());
    Step(1);
    EXPECT_TRUE(race->HasEnded());
    EXPECT_EQ(frontEnd()->GetMode(), 21);
    EXPECT_NE(raceManager()->GetResultRace(), race);
    EXPECT_TRUE(raceManager()->GetResultRace()->HasEnded() == false);
    EXPECT_EQ(race->GetRaceCounter(), 2);

    // EndRace before the end tick arms an end on the next update.
    race->Rearm();
    EXPECT_FALSE(race->HasEndTick());
    race->EndRace();
    EXPECT_FALSE(race->HasEnded());
    Step(1);
    EXPECT_TRUE(race->HasEnded());
}

TEST_F(RaceTest, EndResults) {
    MakeRace(1, 6);
    race->SetEndCountdown(0);
    SimClock::Get().Tick();
    race->Race::Update();  // the match's own step ends only a decided round
    EXPECT_EQ(frontEnd()->GetMode(), 28);
    raceManager()->LevelDeInit();

    rules->SetReplay(true);
    MakeRace(1, 0);
    Race* resultBefore = raceManager()->GetResultRace();
    race->SetEndCountdown(0);
    Step(1);
    EXPECT_EQ(frontEnd()->GetMode(), 23);
    EXPECT_EQ(raceManager()->GetResultRace(), resultBefore);
    rules->SetReplay(false);
    raceManager()->LevelDeInit();

    // A network client waits for the results state; the host does not.
    MakeRace(1, 0);
    netgame()->SetState(true, true);
    race->SetEndCountdown(4);
    EXPECT_FALSE(race->HasEndTick());
    netgame()->SetMode(6);
    race->SetEndCountdown(4);
    EXPECT_TRUE(race->HasEndTick());
}

TEST_F(RaceTest, ResetAndDisplayPositions) {
    rules->SetData(kNumLaps, 3);
    MakeRace(1, 1);
    race->SetFinishPosition(1, 3, 4);
    race->ResetResults();
    EXPECT_EQ(race->GetFinishPostition(4, 1), -1);
    const int32_t expected[10] = {8, 0, 2, 6, 7, 9, 9, 9, 9, 9};  // the knock-out's own order
    for (int i = 0; i < 10; ++i) EXPECT_EQ(race->GetCriteria()[i], expected[i]);

    // A 1 + 7 knock-out: the first car knocked out is eighth.
    rules->SetData(kNumOpps, 7);
    rules->SetData(kNumPlayers, 1);
    RaceResults* out = race->GetRaceResults(5);
    out->SetOutTick(1);
    out->m_finishTime = 500.0f;
    EXPECT_EQ(race->GetPosition(5), 8);

    boxes.clear();
    EXPECT_EQ(race->GetRaceResults(24), nullptr);
    EXPECT_EQ(race->GetFinishPostition(2, 100), -1);
    EXPECT_TRUE(BoxSays("CarIndex (24) Exceeds Max Cars (24)."));
}

TEST_F(RaceTest, CheckpointTimeOut) {
    MakeRace(1, 0);
    AddDriver(0, AI::RaceDriver::kHumanRacer);
    rules->GetCarSlot(0)->mHuman = 1;
    race->RegisterDriver(0, Race::kHumanRacer, "me", "coupe", 0, 0);
    SimClock::Get().SetCountdown(-1);
    SimClock::Get().CheckCountdown();
    CheckPointLogic::SetTimeFromNow(-1);  // the time runs out at the first race tick
    Step(1);
    EXPECT_TRUE(CheckPointLogic::IsTimedOut());
    EXPECT_FALSE(race->IsRaceOver());
    Step(1);  // nobody moves: the game ends
    EXPECT_TRUE(race->IsRaceOver());
    EXPECT_EQ(gGameEndCode, 2);
    EXPECT_EQ(race->GetEndTick(), 2 + 240);
}

TEST_F(RaceTest, CabinetSkipsTheClosingSeconds) {
    MakeRace(1, 0);
    gCabinetInputActive = 1;
    gCabinetInputState = QXMINPUTRAWSTATE{};
    race->SetEndTick(1000);
    Step(549);
    EXPECT_EQ(gCabinetInputState.bytes[QXM_LAMP_OFFSET], 0);
    Step(1);
    EXPECT_EQ(gCabinetInputState.bytes[QXM_LAMP_OFFSET], 138);
    EXPECT_FALSE(race->HasEnded());
    gCabinetInputState.bytes[QXM_BUTTONS_OFFSET] = 0x10;
    Step(1);
    EXPECT_TRUE(race->HasEnded());
    gCabinetInputActive = 0;
    gCabinetInputState = QXMINPUTRAWSTATE{};
}

TEST_F(RaceTest, TheLockKeepsOutTheMainThread) {
    MakeRace(1, 0);
    std::thread network([this] { race->Lock(); });
    network.join();
    EXPECT_FALSE(race->TestSignal());
    race->Unlock();
    EXPECT_TRUE(race->TestSignal());
    race->Unlock();
    Race* clone = race->Clone();
    EXPECT_FALSE(clone->TestSignal());  // a clone has no lock
    delete clone;
}

TEST_F(RaceTest, SelectionFillsRolesAndKeepsVariationsBounded) {
    struct Case {
        int occ, cops, humanVehicle;
    };
    for (const Case c : {Case{kClass3, 1, 12}, Case{kClassSame, 1, 12}, Case{kClass1, 1, 0}}) {
        rules->SetData(kNumPlayers, 1);
        rules->SetData(kNumOpps, 7);
        rules->SetData(kCops, c.cops);
        rules->SetData(kTraffic, 1);
        rules->SetData(kOppCarClass, c.occ);
        if (c.occ == kClass1) {
            VehicleId* table = vehicleManager()->GetVehicleIdTable();
            table->m_records[1].mHasCopSkin = table->m_records[2].mHasCopSkin = false;
        }
        rules->GetCarSlot(0)->mVehicleId = c.humanVehicle;
        rules->GetCarSlot(0)->mCop = 0;
        MakeRace(0, 8);
        EXPECT_TRUE(boxes.empty()) << boxes.front();
        ASSERT_EQ(rules->GetNumCops(), 4);
        ASSERT_EQ(rules->GetNumCars(), 12);
        EXPECT_EQ(rules->GetCarSlot(0)->mStartPosition, 7);
        for (int i = 0; i < 4; ++i) {
            const CarSlot* cop = rules->GetCarSlot(1 + i);
            EXPECT_TRUE(cop->mCop);
            EXPECT_EQ(cop->mStartPosition, 10 + i);
            EXPECT_EQ(cop->mRoadblock != 0, i >= 2);
            EXPECT_TRUE(vehicleManager()->GetVehicleIdTable()->m_records[cop->mVehicleId].mHasCopSkin);
        }
        if (c.occ == kClass1) {
            const int first = rules->GetCarSlot(1)->mVehicleId;
            EXPECT_TRUE(first == 16 || first == 8) << first;
        }
        for (int i = 0; i < 7; ++i) {
            const CarSlot* racer = rules->GetCarSlot(5 + i);
            EXPECT_EQ(racer->mStartPosition, i);
            EXPECT_FALSE(racer->mCop);
            const int carClass = vehicleManager()->GetVehicleIdTable()->m_records[racer->mVehicleId].mClass;
            EXPECT_EQ(c.occ == kClassSame ? racer->mVehicleId : carClass, c.occ == kClassSame ? c.humanVehicle : c.occ);
        }
        for (int i = 0; i < 4; ++i) {
            EXPECT_TRUE(rules->GetCarSlot(12 + i)->mTraffic);
            EXPECT_EQ(rules->GetCarSlot(12 + i)->mStartPosition, -1);
        }
        for (auto [id, uses] : Uses(12)) EXPECT_LE(uses, 8) << id;
        if (c.occ == kClassSame) {
            EXPECT_EQ(Uses(12)[c.humanVehicle], 8);
        }
        raceManager()->LevelDeInit();
        MakeVehicleTable();
        racers.emplace();
    }
}

// A vehicle of the table that the AI's model table does not name (a data set's extra car) cannot
// be built into a car: neither a racer nor a cop ever drives it.
TEST_F(RaceTest, NoCarIsDrawnThatTheAICannotBuild) {
    VehicleId* table = vehicleManager()->GetVehicleIdTable();
    VehicleIdRecord& extra = table->m_records[table->m_numVehicles++];
    extra = table->m_records[11];  // class 3, skins and a cop skin
    extra.mId = 38;
    for (uint32_t seed = 0; seed < 16; ++seed) {
        RAND_seed(seed);
        rules->SetData(kNumPlayers, 1);
        rules->SetData(kNumOpps, 7);
        rules->SetData(kCops, 1);
        rules->SetData(kOppCarClass, kClass3);
        rules->GetCarSlot(0)->mVehicleId = 12;
        rules->GetCarSlot(0)->mCop = 0;
        MakeRace(0, 8);
        for (int car = 1; car < rules->GetNumCars(); ++car)
            EXPECT_NE(rules->GetCarSlot(car)->mVehicleId, 38) << "seed " << seed << " car " << car;
        raceManager()->LevelDeInit();
        racers.emplace();
    }
}

TEST_F(RaceTest, CarCountsFollowOptionsAndFitTheSlots) {
    rules->SetData(kOppCarClass, kClass3);
    rules->GetCarSlot(0)->mVehicleId = 12;
    rules->GetCarSlot(1)->mVehicleId = 11;
    // Two humans in a knock-out: one lap and one racer fewer.
    rules->SetData(kNumPlayers, 2);
    rules->SetData(kNumOpps, 6);
    rules->SetData(kNumLaps, 4);
    rules->SetData(kCops, 0);
    MakeRace(0, 1);
    EXPECT_EQ(rules->GetNumAIRacers(), 5);
    EXPECT_EQ(rules->GetNumLaps(), 3);
    EXPECT_EQ(rules->GetNumCops(), 0);
    raceManager()->LevelDeInit();
    // "aicops" 0 takes the cops away; a huge value is cut so every car has a slot.
    rules->SetData(kNumPlayers, 1);
    rules->SetData(kCops, 1);
    for (const char* value : {"0", "40"}) {
        rules->SetData(kNumOpps, 7);
        rules->SetData(kTraffic, 1);
        ArgManager::SetFlag(ARG_AICOPS, 1);
        ArgManager::SetValue(ARG_AICOPS, value);
        MakeRace(0, 8);
        ArgManager::SetFlag(ARG_AICOPS, 0);
        const int cops = rules->GetNumCops();
        EXPECT_EQ(cops, value[0] == '0' ? 0 : 16);
        EXPECT_LE(rules->GetNumCars() + rules->GetNumTrafficCars(), int(kMaxCars));
        raceManager()->LevelDeInit();
        boxes.clear();
    }
    // One cop vehicle cannot carry eight cops: the race has as many as it has uses.
    VehicleId* table = vehicleManager()->GetVehicleIdTable();
    for (int id = 0; id < 24; ++id) table->m_records[id].mHasCopSkin = id == 12;
    rules->SetData(kNumOpps, 7);
    rules->SetData(kTraffic, 0);
    ArgManager::SetFlag(ARG_AICOPS, 1);
    ArgManager::SetValue(ARG_AICOPS, "8");
    MakeRace(0, 8);
    EXPECT_EQ(rules->GetNumCops(), 7);
    EXPECT_EQ(rules->GetNumCars(), 15);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    for (int car = 1; car < 8; ++car) EXPECT_EQ(rules->GetCarSlot(car)->mVehicleId, 12);
    EXPECT_TRUE(rules->GetCarSlot(7)->mRoadblock);
    EXPECT_NE(rules->GetCarSlot(8)->mVehicleId, 12);
}

TEST_F(RaceTest, SingleRaceAndKnockOutArrests) {
    rules->SetData(kNumPlayers, 1);
    rules->SetData(kNumOpps, 7);
    rules->SetData(kCops, 0);
    rules->SetData(kOppCarClass, kClass3);
    rules->GetCarSlot(0)->mVehicleId = 12;
    MakeRace(0, 0);
    AddDriver(0, AI::RaceDriver::kHumanRacer);
    race->RegisterDriver(0, Race::kHumanRacer, "me", "coupe", 0, 0);
    race->Arrest(5, 0, 0);
    EXPECT_EQ(race->GetEndTick(), SimClock::Get().GetTicks());
    raceManager()->LevelDeInit();
    AI::RaceDriver::getList().clear();

    // A knock-out of 1 human and 7 computer racers: the car behind the next-to-last goes out.
    rules->SetData(kNumLaps, 8);
    MakeRace(0, 1);
    ASSERT_EQ(typeid(*race), typeid(LapKnockout));
    for (int car = 0; car < 8; ++car) {
        AddDriver(car, car == 0 ? AI::RaceDriver::kHumanRacer : AI::RaceDriver::kComputerCop + 1);
        race->RegisterDriver(car, car == 0 ? Race::kHumanRacer : 0, "x", "y", 0, 0);
    }
    // Lap 1: cars 0..6 cross in order; the seventh (position 6) is the next-to-last, car 7 goes.
    for (int car = 0; car < 7; ++car) race->LapCompleted(car, 1, 100.0f + car, 0.0f);
    EXPECT_EQ(race->GetRaceResults(7)->GetOutTick(), 1);
    for (int car = 0; car < 6; ++car) race->LapCompleted(car, 2, 200.0f + car, 0.0f);
    EXPECT_EQ(race->GetRaceResults(6)->GetOutTick(), 2);
    // A busted racer is out at once.
    race->Arrest(-1, 3, 0);
    EXPECT_EQ(race->GetRaceResults(3)->GetOutTick(), 3);
    raceManager()->LevelDeInit();
    boxes.clear();
}

TEST_F(RaceTest, TimedKindsAndCopVsPerpRounds) {
    rules->SetData(kNumPlayers, 1);
    rules->SetData(kNumOpps, 1);
    rules->SetData(kOppCarClass, kClass3);
    rules->GetCarSlot(0)->mVehicleId = 12;
    for (int time : {-5, 6000000, 600}) {
        rules->SetData(kRaceTime, time);
        MakeRace(5, 13);
        EXPECT_EQ(rules->GetData(kRaceTime), time == 600 ? 600 : 10800);
        raceManager()->LevelDeInit();
    }
    boxes.clear();
    // Three rounds between local players 0 and 1: 2-0 decides the match.
    rules->SetData(kNumRaces, 3);
    rules->SetLocalCar(0, 0);
    rules->SetLocalCar(1, 1);
    CopVsPerp match(1, 6);
    const auto steps = [&match](int ticks) {
        for (int i = 0; i < ticks; ++i) {
            SimClock::Get().Tick();
            match.Update();
        }
    };
    match.Arrest(0, 1, 0);
    EXPECT_FALSE(match.IsMatchDecided());
    // A round that decides nothing leads to the next round, not to the race's end.
    steps(300);
    EXPECT_FALSE(match.HasEndTick()) << "both cars stay in for the next round";
    match.Arrest(0, 2, 0);
    EXPECT_EQ(match.GetRoundScore(0), 2);
    EXPECT_TRUE(match.IsMatchDecided());
    steps(300);
    EXPECT_TRUE(match.HasEnded()) << "the decided match ends";
}

TEST_F(RaceTest, CleanDrivingBoostGrowsWithCleanStretchesAndDropsOnHits) {
    std::vector<int> patches;
    CallTrace_SetHook([&](const char* name, int value) {
        if (std::string(name) == "CleanDrivingBoost::PlayPatch") patches.push_back(value);
    });
    AddDriver(0, AI::RaceDriver::kHumanRacer);
    aiSystem()->setLocalHumanCar(0, &cars[0]);
    float distance = 0.0f;
    const auto clean = [&](float more, uint64_t ms, CleanDrivingBoost& b) {
        distance += more;
        cars[0].setRaceDistance(distance);
        Clock::AdvanceNs(ms * 1000000ull);
        b.Report(false);
    };
    GameRules_SetGlobalFlag(1);
    SimClock::Get().SetCountdown(-1);
    SimClock::Get().CheckCountdown();
    CleanDrivingBoost boost;
    clean(0.0f, 1, boost);  // starts timing
    for (int stretch = 0; stretch < 6; ++stretch) clean(200.0f, 10001, boost);
    EXPECT_NEAR(boost.GetBoost(), 0.05f, 1e-5f);
    EXPECT_EQ(patches, (std::vector<int>{2, 3, 4, 5, 7}));

    // Two hits 100 ms apart: the bonus is gone with one sound.
    patches.clear();
    boost.Report(true);
    Clock::AdvanceNs(100000000ull);
    boost.Report(true);
    EXPECT_EQ(boost.GetBoost(), 0.0f);
    EXPECT_EQ(patches, (std::vector<int>{6}));

    // A short stretch only restarts the timer.
    clean(0.0f, 1, boost);
    clean(100.0f, 10001, boost);
    EXPECT_EQ(boost.GetBoost(), 0.0f);
    clean(150.0f, 5000, boost);
    EXPECT_EQ(boost.GetBoost(), 0.0f);
    clean(0.0f, 5001, boost);
    EXPECT_NEAR(boost.GetBoost(), 0.01f, 1e-5f);

    // Without the record-run flag, or with the option, nothing is earned.
    for (bool option : {false, true}) {
        CleanDrivingBoost other;
        GameRules_SetGlobalFlag(option ? 1 : 0);
        if (option) ArgManager::SetFlag(ARG_CLEANDRIVINGBOOST, 1);
        clean(0.0f, 1, other);
        clean(300.0f, 10001, other);
        EXPECT_EQ(other.GetBoost(), 0.0f);
    }
    GameRules_SetGlobalFlag(0);
    CallTrace_SetHook({});
    aiSystem()->setLocalHumanCar(0, nullptr);
}

// ---- record runs --------------------------------------------------------------------------------

class RecordRunTest : public RaceTest {
protected:
    void SetUp() override {
        RaceTest::SetUp();
        VehicleId* table = vehicleManager()->GetVehicleIdTable();
        std::snprintf(table->m_records[3].mName, sizeof table->m_records[3].mName, "coupe");
        rules->SetData(kNumLaps, 1);
        rules->GetCarSlot(0)->mHuman = 1;
        rules->GetCarSlot(0)->mRemote = 0;
        rules->GetCarSlot(0)->mVehicleId = 3;
        MakeRace(1, 0);
        AddDriver(0, AI::RaceDriver::kHumanRacer);
        rules->SetData(kCheckPointControl, 1);
        race->RegisterDriver(0, Race::kHumanRacer, "me", "coupe", 0, 0);  // the countdown starts
        Fs_MakeDirs(Host("records/cabinet"));
        CarRecordTracking_CurrentRun()->ResetSlices();
        CarRecordTracking_Record()->ResetSlices();
    }
    void TearDown() override {
        // The record a test wrote goes, and the race's record with it.
        std::remove(Host(kFile).c_str());
        CarRecordTracking_Record()->Read();
        RaceTest::TearDown();
    }
    void StartRaceClock() {
        SimClock::Get().SetCountdown(-1);
        SimClock::Get().CheckCountdown();
    }
    static constexpr const char* kFile = "records/cabinet/track0_car_coupe_diff0_mirror0_laps1.bin";
};

TEST_F(RecordRunTest, FileImageRoundTripsAndRepeatsTheLastState) {
    auto run = std::make_unique<CarRecordTracking>();
    run->SetRunTime(1234.5f);
    for (int i = 0; i < 40; ++i) run->SetSliceTime(i, 10.0f * float(i));
    for (int i = 0; i < 100; ++i) {
        const float position[3] = {float(i) * 1.5f, -2.25f, -300.0f - float(i)};
        const float q[4] = {0.0f, 0.6f, 0.0f, -0.8f};
        run->AddState(position, q);
    }
    float splits[250] = {};
    splits[0] = 61.0f;
    splits[249] = 7.0f;
    const std::vector<uint8_t> image = run->Serialise(splits, 1, 3, 2);
    ASSERT_EQ(image.size(), 534620u);
    const uint8_t* entry99 = &image[80016 + 99 * 18];
    for (int i : {100, 12345, 25199}) EXPECT_EQ(0, std::memcmp(&image[80016 + i * 18], entry99, 18)) << i;

    // The state packing: whole part, sign bit and fraction byte; quaternions in 1/16384.
    float position[3], q[4];
    CarRecordTracking::State state;
    std::memcpy(state.bytes, entry99, 18);
    state.Unpack(position, q);
    EXPECT_FLOAT_EQ(position[0], 148.5f);
    EXPECT_FLOAT_EQ(position[1], -2.25f);
    EXPECT_FLOAT_EQ(position[2], -399.0f);
    EXPECT_EQ(entry99[3], 0x80);  // y is negative
    EXPECT_NEAR(q[1], 0.6f, 1.0f / 16384.0f);
    EXPECT_NEAR(q[3], -0.8f, 1.0f / 16384.0f);
    EXPECT_EQ(entry99[12] | entry99[13] << 8, std::lround(0.6 * 65536) >> 2);

    // Read back with a name longer than its 11 bytes: byte for byte the same run.
    std::vector<uint8_t> named = image;
    const char name[] = "ABCDEFGHIJKLMN";
    named.insert(named.end(), name, name + 14);
    auto back = std::make_unique<CarRecordTracking>();
    float recordTime = 0.0f, table[250] = {};
    char got[12] = {};
    bool hasName = false;
    back->Deserialise(named.data(), named.size(), &recordTime, table, got, &hasName);
    EXPECT_TRUE(hasName);
    EXPECT_STREQ(got, "ABCDEFGHIJK");
    EXPECT_EQ(recordTime, 1234.5f);
    EXPECT_EQ(back->Serialise(table, back->GetDifficulty(), back->GetCarId(), back->GetColour()), image);

    // A short file leaves the rest as it was; a car the vehicle table lacks refuses the file.
    auto partial = std::make_unique<CarRecordTracking>();
    partial->Deserialise(image.data(), 4 + 40000, nullptr, nullptr, nullptr, nullptr);
    EXPECT_EQ(partial->GetSliceTime(39), 390.0f);
    EXPECT_EQ(partial->GetSliceSpeed(0), 0.0f);
    EXPECT_FALSE(partial->HasStates());
    EXPECT_TRUE(CarRecordTracking::IsKnownCar(image.data(), image.size()));
    std::vector<uint8_t> stranger = image;
    stranger[80008] = 99;
    EXPECT_FALSE(CarRecordTracking::IsKnownCar(stranger.data(), stranger.size()));
    Write(kFile, std::string(stranger.begin(), stranger.end()));
    CarRecordTracking_Record()->Read();
    EXPECT_FALSE(CarRecordTracking_Record()->IsLoaded());
    EXPECT_EQ(CarRecordTracking_Record()->GetSliceTime(39), 100000.0f);
    // The record's own car reads, and its trailing name becomes the record holder's.
    Write(kFile, std::string(named.begin(), named.end()));
    CarRecordTracking_Record()->Read();
    EXPECT_TRUE(CarRecordTracking_Record()->IsLoaded());
    EXPECT_EQ(CarRecordTracking_Record()->GetSliceTime(39), 390.0f);
    EXPECT_STREQ(ArgManager::GetValue(ARG_HIGHSCOREPLAYERNAME), "ABCDEFGHIJK");
    // A file cut short, its car still named, is no record.
    Write(kFile, std::string(image.begin(), image.begin() + 80020));
    CarRecordTracking_Record()->Read();
    EXPECT_FALSE(CarRecordTracking_Record()->IsLoaded());
    EXPECT_EQ(CarRecordTracking_Record()->GetSliceTime(39), 100000.0f);
}

TEST_F(RecordRunTest, RunWithoutRecordIsAheadAndItsFinishWritesTheFile) {
    CarRecordTracking* record = CarRecordTracking_Record();
    CarRecordTracking* run = CarRecordTracking_CurrentRun();
    record->Read();
    EXPECT_FALSE(record->IsLoaded());
    EXPECT_EQ(record->GetSliceTime(0), 100000.0f);
    EXPECT_EQ(record->GetSliceTime(9999), 100000.0f);
    float difference = 1.0f;
    run->SetSliceTime(0, -1.0f);
    EXPECT_FALSE(run->IsAhead(&difference));  // no slice yet
    EXPECT_EQ(difference, 0.0f);

    StartRaceClock();
    Step(30);
    cars[0].setRaceDistance(0.5f);
    run->Track();
    EXPECT_EQ(run->GetSliceCount(), 1);
    EXPECT_EQ(record->GetSliceCount(), 1);
    EXPECT_EQ(run->GetSliceTime(0), 30.0f);
    EXPECT_TRUE(run->GetAhead());
    // Slice i is taken once the distance passes 5 x i.
    cars[0].setRaceDistance(5.0f);
    run->Track();
    EXPECT_EQ(run->GetSliceCount(), 1);
    cars[0].setRaceDistance(5.01f);
    run->Track();
    EXPECT_EQ(run->GetSliceCount(), 2);

    // The last checkpoint before the line on the final lap: the finish comes next.
    gCheckpointTimes[0] = gCheckpointTimes[1] = 20;
    CheckPointLogic::SetCheckpointCount(2);
    CheckPointLogic::SetCheckpoint(0, 1, 0.0f);
    CheckPointLogic::SetCheckpoint(1, 0, 500.0f);
    cars[0].routeLength = 1000.0f;
    auto car = std::make_unique<Car_tObj>();
    car->SetCarIndex(0);
    cars[0].setRaceDistance(501.0f);
    race->GetCheckPointLogic()->CheckCar(car.get());
    ASSERT_EQ(CheckPointLogic::GetNext(), CheckPointLogic::kFinish);

    // The finish: the run's time once, then the file under the car's name in the cabinet folder.
    race->GetRaceResults(0)->SetLapFinish(0, 0, 90.0f);
    cars[0].setFinished(true);
    run->Track();
    EXPECT_EQ(run->GetRunTime(), race->GetFinishTime(0));
    ASSERT_TRUE(run->GetAhead());
    const auto exists = [this] {
        std::FILE* f = std::fopen(Host(kFile).c_str(), "rb");
        if (f) std::fclose(f);
        return f != nullptr;
    };
    ASSERT_FALSE(exists());
    race->GetCheckPointLogic()->CheckCar(car.get());
    EXPECT_TRUE(exists());
    std::FILE* leftOver = std::fopen((Host(kFile) + ".tmp").c_str(), "rb");
    EXPECT_EQ(leftOver, nullptr) << "written beside the record, then put in its place";
    if (leftOver) std::fclose(leftOver);
    EXPECT_NE(std::string(gZadavaDodezeFileName).find("track0_car_coupe_diff0_mirror0_laps1.bin"), std::string::npos);
    EXPECT_EQ(race->GetCheckPointLogic()->GetSplitTime(0, 1), race->GetFinishTime(0) - race->GetCheckPointLogic()->GetSplitTime(0, 0));

    // Read back: loaded, the states there, the name option set to "Driver".
    record->Read();
    EXPECT_TRUE(record->IsLoaded());
    EXPECT_EQ(record->GetSliceTime(0), 30.0f);
    EXPECT_TRUE(ArgManager::IsSet(ARG_HIGHSCOREPLAYERNAME));
    EXPECT_STREQ(ArgManager::GetValue(ARG_HIGHSCOREPLAYERNAME), "Driver");
    cars[0].setFinished(false);

    // The rename batch: a line per track, difficulty, vehicle and lap count.
    CarRecordTracking::WriteRenameBatch();
    std::FILE* f = std::fopen(Host("rename.bat").c_str(), "r");
    ASSERT_NE(f, nullptr);
    char line[256];
    int lines = 0;
    std::string vehicle3;
    while (std::fgets(line, sizeof line, f))
        if (++lines == 3 * 3 + 1) vehicle3 = line;  // track 0, difficulty 0, vehicle 3, laps 0
    std::fclose(f);
    EXPECT_EQ(lines, 11 * 3 * 24 * 3);
    EXPECT_EQ(vehicle3,
              "rename records\\default\\track0_car_coupe_diff0_mirror0_laps0.bin track0_car_coupe_diff0_mirror0_laps0.bin\n");
}

// ---- checkpoints --------------------------------------------------------------------------------

// Checkpoints 0 (the line), 1 and 2 on a 1000-unit route; 1 lies 700 before the line, 2 lies 300.
class CheckpointTest : public RecordRunTest {
protected:
    void SetUp() override {
        RecordRunTest::SetUp();
        rules->SetData(kNumLaps, 2);
        const int32_t times[3] = {20, 15, 15};
        for (int i = 0; i < 3; ++i) gCheckpointTimes[i] = times[i];
        CheckPointLogic::SetCheckpointCount(3);
        CheckPointLogic::SetCheckpoint(0, 1, 0.0f);
        CheckPointLogic::SetCheckpoint(1, 2, 700.0f);
        CheckPointLogic::SetCheckpoint(2, 0, 300.0f);
        for (int car = 0; car < 2; ++car) {
            cars[car].routeLength = 1000.0f;
            carObjs[car] = std::make_unique<Car_tObj>();
            carObjs[car]->SetCarIndex(car);
        }
        race->RegisterDriver(0, Race::kHumanRacer, "me", "coupe", 0, 0);
        StartRaceClock();
        Step(10);
        nettest::ClearSent(client());
    }
    void TearDown() override {
        nettest::ClearSent(server());
        nettest::ClearSent(client());
        RecordRunTest::TearDown();
    }
    CheckPointLogic* Logic() { return race->GetCheckPointLogic(); }
    // The first human's race distance; then its checkpoint test.
    int DriveTo(float distance) {
        cars[0].setRaceDistance(distance);
        Logic()->CheckCar(carObjs[0].get());
        return CheckPointLogic::GetNext();
    }
    // Little-endian fields of a message, as the other side builds them.
    static void Put(std::vector<uint8_t>& m, uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) m.push_back(uint8_t(v >> (8 * i)));
    }
    static void Put32At(std::vector<uint8_t>& m, size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) m[at + i] = uint8_t(v >> (8 * i));
    }
    std::unique_ptr<Car_tObj> carObjs[2];
};

TEST_F(CheckpointTest, CountdownStartsTimesOutAndKeepsItsMinimum) {
    EXPECT_EQ(CheckPointLogic::GetDeadline(), (60 + 1) * 60);  // started at race tick 0
    rules->SetData(kTrack, 3);
    race->RegisterDriver(0, Race::kHumanRacer, "me", "coupe", 0, 0);
    EXPECT_EQ(CheckPointLogic::GetTimeRemaining(), (70 + 1) * 60);
    EXPECT_EQ(CheckPointLogic::GetNext(), 1);

    CheckPointLogic::SetTimeFromNow(10);
    CheckPointLogic::EnsureMinimumTime();
    EXPECT_EQ(CheckPointLogic::GetTimeRemaining(), 31 * 60);
    CheckPointLogic::SetTimeFromNow(40);
    CheckPointLogic::EnsureMinimumTime();
    EXPECT_EQ(CheckPointLogic::GetTimeRemaining(), 41 * 60);

    // "notimeout": below 600 ticks an hour's minute is added.
    ArgManager::SetFlag(ARG_NOTIMEOUT, 1);
    CheckPointLogic::SetTimeFromNow(-1);
    Step(1);
    EXPECT_EQ(CheckPointLogic::GetTimeRemaining(), 3600 - 1);
    ArgManager::SetFlag(ARG_NOTIMEOUT, 0);

    // Without checkpoint control nothing counts down.
    rules->SetData(kCheckPointControl, 0);
    CheckPointLogic::SetTimeFromNow(-1);
    Step(600);
    EXPECT_FALSE(CheckPointLogic::IsTimedOut());
    EXPECT_FALSE(race->IsRaceOver());
    cars[0].setRaceDistance(400.0f);
    Logic()->CheckCar(carObjs[0].get());
    EXPECT_EQ(CheckPointLogic::GetNext(), 1);
}

TEST_F(CheckpointTest, ARaceWithoutCheckpointsAfterATimeOutIsNotOverAtItsStart) {
    CheckPointLogic::SetTimeFromNow(-1);
    Step(1);
    ASSERT_TRUE(CheckPointLogic::IsTimedOut());
    // The front end switches checkpoints off and the next race starts.
    rules->SetData(kCheckPointControl, 0);
    race->RegisterDriver(0, Race::kHumanRacer, "me", "coupe", 0, 0);
    EXPECT_FALSE(CheckPointLogic::IsTimedOut()) << "its cars would brake";
    EXPECT_FALSE(Logic()->Update()) << "it would end at once";
}

// A network race on a track without checkpoints (the default server race) races without them
// though their control is on: no assert at each car's check, no time-out ending the race.
TEST_F(CheckpointTest, ANetworkRaceOnATrackWithoutCheckpointsRacesWithoutThem) {
    netgame()->SetState(true, true);
    server()->SetRunning(true);
    CheckPointLogic::SetCheckpointCount(0);
    race->RegisterDriver(0, Race::kHumanRacer, "me", "coupe", 0, 0);
    std::vector<std::string> asserts;
    Win_SetMessageBoxHook([&](const MsgBoxInfo& box) {
        asserts.push_back(box.text);
        return IDIGNORE;
    });
    CheckPointLogic::SetTimeFromNow(-1);
    Step(600);
    cars[0].setRaceDistance(400.0f);
    Logic()->CheckCar(carObjs[0].get());
    Win_SetMessageBoxHook({});
    EXPECT_TRUE(asserts.empty()) << (asserts.empty() ? "" : asserts.front());
    EXPECT_FALSE(CheckPointLogic::IsTimedOut());
    EXPECT_FALSE(race->IsRaceOver());
    server()->SetRunning(false);
    netgame()->SetState(false, false);
}

TEST_F(CheckpointTest, OnlyTheLeadingHumanPassesAndACheckpointRecoversTheTimeOut) {
    rules->GetCarSlot(1)->mHuman = 1;
    AddDriver(1, AI::RaceDriver::kHumanRacer);
    cars[0].setRaceDistance(305.0f);
    cars[1].setLaps(0);  // 310 along, 10 past checkpoint 1 after a step of 20
    cars[1].setDistanceLeft(690.0f);
    cars[1].setPrevDistanceLeft(710.0f);
    const int before = CheckPointLogic::GetDeadline();
    Logic()->CheckCar(carObjs[0].get());  // behind the other human: nothing
    EXPECT_EQ(CheckPointLogic::GetNext(), 1);
    Logic()->CheckCar(carObjs[1].get());
    EXPECT_EQ(CheckPointLogic::GetNext(), 2);
    EXPECT_EQ(CheckPointLogic::GetPrevious(), 1);
    // 15 s, less 2 for the allowance spread, plus 3 on the first lap.
    EXPECT_EQ(CheckPointLogic::GetDeadline() - before, (15 - 1 + 3) * 60);
    EXPECT_EQ(Logic()->GetSplitTime(0, 0), 10.0f - 0.5f);
    EXPECT_EQ(Logic()->GetCurrentSplitIx(), 1);

    CheckPointLogic::SetTimeFromNow(-1);
    Step(1);
    ASSERT_TRUE(CheckPointLogic::IsTimedOut());
    Log();
    cars[1].setRaceDistance(701.0f);
    Logic()->CheckCar(carObjs[1].get());
    EXPECT_NE(Log().find("CheckPointLogic: Timeout recovered at"), std::string::npos);
    EXPECT_FALSE(CheckPointLogic::IsTimedOut());
    EXPECT_EQ(CheckPointLogic::GetNext(), 0);
}

TEST_F(CheckpointTest, BonusGuardsAndSplitSlots) {
    EXPECT_EQ(Logic()->GetCheckpointTimeBonus(2), 15 - 1);
    ArgManager::SetValue(ARG_CHECKPOINTDIFF, "9");  // kept to the last allowance
    ArgManager::SetFlag(ARG_CHECKPOINTDIFF, 1);
    race->RegisterDriver(0, Race::kHumanRacer, "me", "coupe", 0, 0);
    EXPECT_EQ(Logic()->GetCheckpointTimeBonus(2), 15 - 7);
    // One checkpoint and one lap: no spread to divide.
    rules->SetData(kNumLaps, 1);
    CheckPointLogic::SetCheckpointCount(1);
    race->RegisterDriver(0, Race::kHumanRacer, "me", "coupe", 0, 0);
    EXPECT_EQ(Logic()->GetCheckpointTimeBonus(0), 20);
    CheckPointLogic::SetCheckpointCount(0);
    EXPECT_EQ(Logic()->GetCheckpointTimeBonus(1), 15 + 3);

    // A split past the 25 slots of a lap is dropped.
    boxes.clear();
    for (int i = 0; i < 27; ++i) Logic()->RecordSplitTime(0, float(100 + i));
    EXPECT_EQ(Logic()->GetCurrentSplitIx(), 25);
    EXPECT_EQ(Logic()->GetSplitTime(0, 24), 24.0f - 23.0f);
    EXPECT_TRUE(BoxSays("m_iCurrentSplitIx < TOTAL_SPLIT_TIMES"));
}

TEST_F(CheckpointTest, ServerAndClientMessages) {
    netgame()->SetState(true, true);
    server()->SetRunning(true);
    cars[0].setRaceDistance(350.0f);
    Logic()->CheckCar(carObjs[0].get());
    ASSERT_FALSE(nettest::Sent(server()).empty());
    const nettest::SentMessage sent = nettest::Sent(server()).back();
    std::vector<uint8_t> expected = {18, 0, 0, 0};
    Put(expected, 10, 4);
    Put(expected, uint32_t(CheckPointLogic::GetDeadline()), 4);
    Put(expected, 4, 4);  // a checkpoint was passed
    Put(expected, 2, 2);
    Put(expected, 1, 2);
    Put(expected, 0, 2);
    EXPECT_EQ(sent.bytes, expected);
    EXPECT_EQ(sent.flags, 0x20u);

    // A client's message 19: checkpoint 2 passed 4 ticks ago, with a 10 s bonus.
    std::vector<uint8_t> query = {19, 0, 0, 0};
    Put(query, 6, 4);
    Put(query, 2, 2);
    Put(query, 0, 2);
    Put(query, 1, 2);
    Put(query, 10, 2);
    ASSERT_EQ(query.size(), 16u);
    int before = CheckPointLogic::GetDeadline();
    Logic()->ServerCheckpointQuery(query.data(), int(query.size()));
    EXPECT_EQ(CheckPointLogic::GetDeadline() - before, 600 + 4);
    EXPECT_EQ(CheckPointLogic::GetNext(), 0);
    EXPECT_EQ(CheckPointLogic::GetPrevious(), 2);
    // Checkpoint numbers outside 0..9 and 127 are refused; a sender ahead of us adds no ticks.
    query[8] = 50;
    before = CheckPointLogic::GetDeadline();
    Logic()->ServerCheckpointQuery(query.data(), int(query.size()));
    EXPECT_EQ(CheckPointLogic::GetDeadline(), before);
    query[8] = 1;
    query[4] = 200;
    Logic()->ServerCheckpointQuery(query.data(), int(query.size()));
    EXPECT_EQ(CheckPointLogic::GetDeadline() - before, 600);
    // A bonus beyond what the checkpoint gives is cut to it.
    query[8] = 2;
    query[14] = query[15] = 0xFF;
    before = CheckPointLogic::GetDeadline();
    Logic()->ServerCheckpointQuery(query.data(), int(query.size()));
    EXPECT_EQ(CheckPointLogic::GetDeadline() - before, Logic()->GetCheckpointTimeBonus(2) * 60);
    query[8] = 1;
    query[14] = 10;
    query[15] = 0;

    // On a client: the server's state, its deadline moved by the tick difference.
    server()->SetRunning(false);
    std::vector<uint8_t> state = {18, 0, 0, 0};
    Put(state, 7, 4);  // sent 3 ticks before our race tick 10
    Put(state, 5000, 4);
    Put(state, 1, 4);  // the time-out
    Put(state, 1, 2);
    Put(state, 0, 2);
    Put(state, 1, 2);
    Logic()->ClientStateUpdate(state.data(), int(state.size()));
    EXPECT_EQ(CheckPointLogic::GetDeadline(), 5000 - 3);
    EXPECT_TRUE(CheckPointLogic::IsTimedOut());
    EXPECT_EQ(CheckPointLogic::GetNext(), 1);
    EXPECT_EQ(CheckPointLogic::GetLapCounter(), 1);
    state[16] = 126;  // no such checkpoint
    state[8] = 0;
    Logic()->ClientStateUpdate(state.data(), int(state.size()));
    EXPECT_EQ(CheckPointLogic::GetDeadline(), 5000 - 3);
    state[16] = 1;
    Put32At(state, 4, 0x7FFFFFFF);  // from the future: no shift
    Logic()->ClientStateUpdate(state.data(), int(state.size()));
    EXPECT_EQ(CheckPointLogic::GetDeadline(), 0x1300);
    Put32At(state, 4, 0x80000000u);  // from long ago: no shift beyond our own ticks
    Logic()->ClientStateUpdate(state.data(), int(state.size()));
    EXPECT_EQ(CheckPointLogic::GetDeadline(), 0x1300 - 10);
    // A client never detects checkpoints.
    cars[0].setRaceDistance(900.0f);
    Logic()->CheckCar(carObjs[0].get());
    EXPECT_EQ(CheckPointLogic::GetNext(), 1);
}

// The first finisher of a network game sends message 56; whoever receives it, and the server
// that sends it, leave at least 30 seconds on the clock.
TEST_F(CheckpointTest, TheFirstFinisherGivesTheOthersThirtySeconds) {
    rules->SetData(kNumLaps, 1);
    race->RegisterDriver(0, Race::kHumanRacer, "me", "coupe", 0, 0);
    const int position = HudLeaderboard::GetLocalPlace();
    struct Restore {
        int position;
        ~Restore() { HudLeaderboard::SetLocalPlace(position); }
    } restore{position};
    netgame()->SetState(true, true);
    server()->SetRunning(true);
    HudLeaderboard::SetLocalPlace(1);
    EXPECT_EQ(DriveTo(301.0f), 2);
    EXPECT_EQ(DriveTo(701.0f), CheckPointLogic::kFinish);  // the line ends the only lap
    cars[0].setFinished(true);
    race->GetRaceResults(0)->SetLapFinish(0, 0, 100.0f);
    CheckPointLogic::SetTimeFromNow(5);
    nettest::ClearSent(server());
    DriveTo(1001.0f);
    ASSERT_EQ(nettest::Sent(server()).size(), 1u);
    std::vector<uint8_t> finish(22, 0);
    finish[0] = 56;
    EXPECT_EQ(nettest::Sent(server())[0].bytes, finish);
    EXPECT_EQ(nettest::Sent(server())[0].flags, 0x20u);
    EXPECT_EQ(CheckPointLogic::GetTimeRemaining(), 31 * 60);
    DriveTo(1001.0f);  // once only
    EXPECT_EQ(nettest::Sent(server()).size(), 1u);

    // A finisher in second place says nothing.
    race->RegisterDriver(0, Race::kHumanRacer, "me", "coupe", 0, 0);
    HudLeaderboard::SetLocalPlace(2);
    DriveTo(301.0f);
    DriveTo(701.0f);
    nettest::ClearSent(server());
    DriveTo(1001.0f);
    EXPECT_TRUE(nettest::Sent(server()).empty());

    // The server passes a client's notice on to everybody.
    CheckPointLogic::SetTimeFromNow(5);
    Logic()->CheckpointFinishReceived();
    ASSERT_EQ(nettest::Sent(server()).size(), 1u);
    EXPECT_EQ(nettest::Sent(server())[0].bytes, finish);
    EXPECT_EQ(CheckPointLogic::GetTimeRemaining(), 31 * 60);

    // A client: told by the server that the finish comes next, it sends its own 16 bytes.
    race->RegisterDriver(0, Race::kHumanRacer, "me", "coupe", 0, 0);
    server()->SetRunning(false);
    nettest::ClearSent(server());
    HudLeaderboard::SetLocalPlace(1);
    std::vector<uint8_t> state = {18, 0, 0, 0};
    Put(state, 10, 4);
    Put(state, 3000, 4);
    Put(state, 0, 4);
    Put(state, CheckPointLogic::kFinish, 2);
    Put(state, 0, 2);
    Put(state, 1, 2);
    Logic()->ClientStateUpdate(state.data(), int(state.size()));
    DriveTo(1001.0f);
    ASSERT_EQ(nettest::Sent(client()).size(), 1u);
    EXPECT_EQ(nettest::Sent(client())[0], std::vector<uint8_t>(finish.begin(), finish.begin() + 16));
    EXPECT_TRUE(nettest::Sent(server()).empty());
    CheckPointLogic::SetTimeFromNow(5);
    Logic()->CheckpointFinishReceived();
    EXPECT_TRUE(nettest::Sent(server()).empty());
    EXPECT_EQ(CheckPointLogic::GetTimeRemaining(), 31 * 60);
    cars[0].setFinished(false);
}

// ---- the level's checkpoints, banner and speed traps ----------------------------------------

// The level of track 0: the checkpoints of objects.ini on a 300-unit route along +z (the start
// at 0, then 100, 250 and 280), the banner's models "Arch" and "Gate" among the checkpoint models
// (the finish model "Post" is missing), and two speed traps among the critical race sections.
// The route is measured as a road from end to end; the race itself runs laps.
class CheckpointLevelTest : public CheckpointTest {
protected:
    void SetUp() override {
        CheckpointTest::SetUp();
        if (!gVexlDev) {
            ownDevice = std::make_unique<Vexl::Device>();
            gVexlDev = ownDevice.get();
        }
        AI::AINetwork_SetLoopedOverride(0);
        rules->SetData(kDirection, 0);
        WriteLevelDat(datakit::GobSection(), datakit::LevelSection());
        Write("TRACKS/track00/level00/objects.ini",
              "[Header]\ncheckpoints=4\n"
              "[Checkpoint0]\ntype=start\npositionZ=0\ngeom=Gate\nstart=Arch\nfinish=Post\nCheckpointTime=20\n"
              "[Checkpoint1]\ntype=checkpoint\npositionZ=100\ngeom=Gate\nCheckpointTime=15\n"
              "[Checkpoint2]\ntype=checkpoint\npositionZ=250\ngeom=Gate\nCheckpointTime=15\n"
              "[Checkpoint3]\ntype=checkpoint\npositionZ=280\ngeom=Gate\nCheckpointTime=15\n");
        datakit::Bytes models;
        std::string error;
        ASSERT_TRUE(datakit::ModelFileBuild({datakit::ModelDemo("Arch"), datakit::ModelDemo("Gate")},
                                            datakit::ElfOptions(), &models, &error))
            << error;
        Fs_MakeDirs(Host("TRACKS/track00/level00/Checkpoints"));
        WriteLevelFile("Checkpoints/levelG.o", models);
        const std::string sections =
            std::string("tracks/criticalRaceSections/") + trackManager()->GetTrackName() + "_0_0";
        Fs_MakeDirs(Host(sections));
        Write(sections + "/criticalRaceSections.txt", "10 20\n40 45\n");
        WriteLevelFile("aipaths.dat", datakit::AiPathsBytes(datakit::AiChain(), {}));
        levelManager()->LevelInit();
        ASSERT_NE(gGOBDefs, nullptr);
        gGOBDatabase = new ("GOBManager", CLASS_TRACK) GOBManager();
        gGOBDatabase->InitBooms();
        AI::AIPaths_Load(BWorld_GetLevelDataPath("aipaths.dat"), aiSystem()->getNetwork(0));
        const float finish[3] = {0.0f, 0.0f, 300.0f};  // distances left count to the end of the road
        aiSystem()->getNetwork(0)->buildRoute(finish);
        levelManager()->FindCheckpointRenderObject(&gate, "Gate");
        ASSERT_NE(gate, nullptr);
    }
    void TearDown() override {
        delete gGOBDatabase;
        gGOBDatabase = nullptr;
        aiSystem()->getNetwork(0)->clear();
        aiSystem()->getNetwork(1)->clear();
        levelManager()->LevelDeInit();
        gNumCriticalRaceSections = 0;
        AI::AINetwork_SetLoopedOverride(-1);
        if (ownDevice) gVexlDev = nullptr;
        CheckpointTest::TearDown();
    }
    // The boom of checkpoint 0.
    Boom* Banner() {
        for (int i = 0; i < gGOBDatabase->NumBooms(); ++i) {
            Boom* boom = gGOBDatabase->GetBoom(i);
            const GOBInstance* inst = boom->GetInstance();
            if (inst && inst->gob && inst->gob->render && inst->gob->render->checkpoint == 0) return boom;
        }
        return nullptr;
    }
    std::unique_ptr<Vexl::Device> ownDevice;
    Vexl::Model* gate = nullptr;
};

TEST_F(CheckpointLevelTest, MeasuresTheChainAndSwitchesTheBanner) {
    // The fourth checkpoint renumbered 10 is ignored: number 3 keeps the place it had.
    for (int i = 0; i < gGOBDatabase->NumBooms(); ++i) {
        RenderInfo* render = gGOBDatabase->GetBoom(i)->GetInstance()->gob->render;
        if (render && render->checkpoint == 3) render->checkpoint = 10;
    }
    CheckPointLogic::SetCheckpoint(3, 0, 10.0f);
    Logic()->MeasureCheckpoints();
    AI::AINetwork_SetLoopedOverride(1);  // raced as laps
    rules->SetData(kNumLaps, 3);
    race->RegisterDriver(0, Race::kHumanRacer, "me", "coupe", 0, 0);
    cars[0].routeLength = 300.0f;
    Boom* banner = Banner();
    ASSERT_NE(banner, nullptr);
    EXPECT_EQ(CheckPointLogic::GetBannerState(), 0);

    // Each checkpoint is due where the race distance reaches (lap + 1) x 300 less its distance left
    // (the route's own reference lies 0.1 short of the road's end).
    EXPECT_EQ(DriveTo(99.0f), 1);
    EXPECT_EQ(DriveTo(101.0f), 2);
    // The first checkpoint passed: the banner shows the start's own model.
    EXPECT_EQ(CheckPointLogic::GetBannerState(), 1);
    EXPECT_EQ(banner->m_model, gate);
    EXPECT_EQ(CheckPointLogic::GetBannerPosition().z, banner->m_position[2]);
    EXPECT_EQ(DriveTo(249.0f), 2);
    EXPECT_EQ(DriveTo(251.0f), 3);
    EXPECT_EQ(DriveTo(285.0f), 3);  // not where the renumbered one stands
    EXPECT_EQ(DriveTo(290.0f), 0);
    race->GetRaceResults(0)->SetLapFinish(0, 0, 90.0f);
    EXPECT_EQ(DriveTo(301.0f), 1);
    EXPECT_EQ(CheckPointLogic::GetLapCounter(), 1);
    // The next-to-last lap.
    EXPECT_EQ(DriveTo(401.0f), 2);
    EXPECT_EQ(CheckPointLogic::GetBannerState(), 2);
    EXPECT_EQ(banner->m_model, gate);
    // The final lap: the finish model is missing, which only logs and leaves the banner bare.
    race->GetRaceResults(0)->SetLapFinish(1, 0, 180.0f);
    Log();
    boxes.clear();
    EXPECT_EQ(DriveTo(551.0f), 3);
    EXPECT_EQ(CheckPointLogic::GetBannerState(), 3);
    EXPECT_EQ(banner->m_model, nullptr);
    EXPECT_NE(Log().find("didn't find CHECKPOINT render object: Post"), std::string::npos);
    EXPECT_TRUE(boxes.empty());
}

// Raced from end to end, the road is lap -1 until its finish (race distance = -distance left):
// each checkpoint falls due where it stands, 100, 250 and 280 along, and the finish follows.
TEST_F(CheckpointLevelTest, OnARoadEachCheckpointFallsDueWhereItStands) {
    Logic()->MeasureCheckpoints();
    rules->SetData(kNumLaps, 1);
    race->RegisterDriver(0, Race::kHumanRacer, "me", "coupe", 0, 0);
    cars[0].routeLength = 299.9f;
    const struct {
        float distance;
        int next;
    } steps[] = {{-201.0f, 1}, {-199.0f, 2}, {-51.0f, 2}, {-49.0f, 3}, {-21.0f, 3},
                 {-19.0f, CheckPointLogic::kFinish}};  // the one lap is the final one
    for (const auto& s : steps) EXPECT_EQ(DriveTo(s.distance), s.next) << s.distance;
    EXPECT_EQ(CheckPointLogic::GetPrevious(), 3);
}

TEST_F(CheckpointLevelTest, SpeedTrapsAreTheLevelsCriticalSections) {
    ASSERT_EQ(gNumCriticalRaceSections, 2);
    Car_tObj* car = carObjs[0].get();
    const struct {
        int slice;
        float speed;
        float result;  // the last trap's after the step; -1 where not checked
    } steps[] = {{9, 1.0f, -1.0f},   {10, 2.0f, -1.0f}, {11, 30.0f, -1.0f}, {12, -25.0f, -1.0f},
                 {13, 28.0f, -1.0f}, {20, 3.0f, 25.0f}, {41, 5.0f, 25.0f},  {40, 9.0f, 25.0f},
                 {41, 35.0f, 25.0f}, {45, 1.0f, 35.0f}};
    for (const auto& s : steps) {
        car->m_pathSlice = s.slice;
        car->m_signedSpeed = s.speed;
        Logic()->UpdateSpeedTrap(car);
        if (s.result >= 0.0f) {
            EXPECT_EQ(CheckPointLogic::GetLastTrapSpeed(), s.result) << s.slice;
        }
    }
}

}  // namespace race_test
