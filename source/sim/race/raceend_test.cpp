/*
 * Runs the end of a race on small, hand-built results and checks medals, money, places, estimated
 * laps, career statistics, the result table and the finish announcement. ResultRace opens the
 * protected parts of Race and replaces its clock, while RaceEndTest supplies the rules, the
 * computer cars and the reward table. Most tests set the rules first, then build a race and fill
 * in finishes, then call one step or the whole of FinishResults and compare the records. Rules
 * live outside the race, so a test that loops over cases sets the changed values again for each.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "libs/plexa/include/gui/glist.h"
#include "source/game_objects/ai/aicartestkit_test.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/fe/fe.h"
#include "source/sim/gob_manager/leveltestkit_test.h"
#include "source/sim/race/race.h"
#include "source/utilities/audio/speech.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/text/textids.h"

namespace raceend_test {

// A race whose clock and tables the test sets.
class ResultRace : public Race {
public:
    using Race::FinishResults;
    ResultRace(int playSetup, int raceType) : Race(playSetup, raceType) {}
    // CompleteUnfinished starts its estimates from this value, so a test can work out exact lap
    // ends.
    float GetRaceTicks() override { return ticks; }
    // Lets a test check what follows from a place without ranking any cars.
    void SetPlace(int car, int place) { m_places[car] = place; }
    void SetFinalPlace(int car, int place) { m_finalPlaces[car] = place; }
    // Called by the tests that expect place prizes. Medal payments do not depend on it, since
    // PayMedal does not ask AreRewardsPaid.
    void PayRewards() { SetFlags(0, 1); }
    RaceResults& At(int car) { return m_participants[car]; }
    float ticks = 0.0f;
};

class RaceEndTest : public leveltest::LevelTest {
protected:
    void SetUp() override {
        LevelTest::SetUp();
        rules = gameRules();
        // -1 switches a rule group off, so each test turns on only the groups it names.
        for (int32_t& v : eventRules) v = -1;
        // With one lap, lap 0 is also the last one, and a single Finish call completes a car's
        // race.
        rules->SetData(kNumLaps, 1);
        rules->SetNumCars(4);
        rules->SetData(kNumOpps, 3);
        racers.emplace();
    }
    void TearDown() override {
        // Drops the racer list while the level still exists; the base class takes the level down
        // afterwards.
        racers.reset();
        LevelTest::TearDown();
    }
    // Needed by tests that go through ComputePlaces, which reads the thresholds from the game
    // rules. Tests calling EvaluateMedal directly pass the array instead.
    void SetRules() { rules->SetEventRules(eventRules, medalRewards); }
    // Car `car` finished lap 0 at `ticks` in `position`.
    static void Finish(ResultRace& race, int car, int position, float ticks) {
        // Writes the position both to the car's results and to the race's finish table, as
        // CompleteUnfinished does, so that the two agree.
        race.At(car).m_carIndex = car;
        race.At(car).SetLapFinish(0, position, ticks);
        race.SetFinishPosition(0, position, car);
    }
    // A computer racer's car for `car`.
    void AddAICar(int car, int vehicle) {
        // Driver and body get the same car index before they are joined and the driver is put in
        // the list. Without this a car has no computer driver and CompleteUnfinished gives it no
        // estimates.
        ais[car].m_carIndex = car;
        ais[car].setCarModel(vehicle);
        bodies[car].SetCarIndex(car);
        ais[car].attachCar(&bodies[car]);
        racers->put(&ais[car]);
    }

    GameRules* rules = nullptr;
    int32_t eventRules[GameRules::kNumEventRules];
    // Indexed by medal: 100 for bronze, 200 for silver, 500 for gold.
    int32_t medalRewards[GameRules::kNumMedals] = {100, 200, 500};
    AI::ScopedEntityList ownCars;
    aitest::IdleDriver ais[kMaxCars];
    Car_tObj bodies[kMaxCars];
    std::optional<aitest::RacerList> racers;
    // Members are built in the order they are declared, so this initializer closes ownCars once
    // `ais` and `bodies` have been constructed. Moving it above them would close the list before
    // they exist.
    const bool carsOwned = [this] {
        ownCars.close();
        return true;
    }();
};

// ---- medals -------------------------------------------------------------------------------------

TEST_F(RaceEndTest, APlaceRuleGivesMedalsToTheFirstThree) {
    // Thresholds run from bronze to gold: third place or better, second or better, first.
    eventRules[9] = 3;
    eventRules[10] = 2;
    eventRules[11] = 1;
    rules->SetData(kGameMode, kZelmoraCareer);
    SetRules();
    const std::pair<int, int> cases[] = {{0, 2}, {1, 1}, {2, 0}, {3, -1}};  // place of car 0, medal
    for (const auto& c : cases) {
        ResultRace race(2, 0);
        for (int car = 0, slot = 0; car < 4; ++car) {
            // The other cars fill the positions around car 0. If car 0 is at position 1, cars 1, 2
            // and 3 get 0, 2 and 3.
            const int position = car == 0 ? c.first : (slot < c.first ? slot : slot + 1);
            if (car != 0) ++slot;
            Finish(race, car, position, 1000.0f + 100.0f * float(position));
        }
        race.ComputePlaces();
        EXPECT_EQ(race.GetPlace(0), c.first);
        // The final place is the medal turned round, so gold gives 0. Fourth place earns none and
        // shows 72, the value of kNoPlace, while GetPlace still gives 3.
        EXPECT_EQ(race.GetFinalPlace(0), c.second >= 0 ? 2 - c.second : 72) << c.first;
    }
}

TEST_F(RaceEndTest, ALapRuleJudgesSecondsCutToHundredths) {
    eventRules[3] = 80;
    eventRules[4] = 75;
    eventRules[5] = 70;
    // In seconds the laps are 72.5, 75, 75.5, 69 and 80.01 after the cut. Exactly 75 still earns
    // silver, 80.01 just misses bronze, and -1 means no lap was driven and fails every level.
    const std::pair<int, int> cases[] = {{4350, 1}, {4500, 1}, {4530, 0}, {4140, 2}, {4801, -1}, {-1, -1}};
    for (const auto& c : cases) {
        ResultRace race(2, 0);
        race.At(0).m_bestLap = c.first;
        EXPECT_EQ(race.EvaluateMedal(eventRules, &race.At(0), false), c.second) << c.first;
    }
}

TEST_F(RaceEndTest, TheSecondaryRuleMustPassToo) {
    eventRules[3] = 80;  // best lap
    eventRules[4] = 75;
    eventRules[5] = 70;
    eventRules[0] = 2;  // and busted at most
    eventRules[1] = 1;
    eventRules[2] = 0;
    ResultRace race(2, 0);
    race.At(0).m_bestLap = 4140;
    race.At(0).m_bustedCount = 1;
    // A lap of 69 s is good for gold, but one bust is more than gold's limit of 0, so both groups
    // first pass together at silver.
    EXPECT_EQ(race.EvaluateMedal(eventRules, &race.At(0), false), 1);
    // A cop's rule counts arrests, more being better.
    eventRules[0] = 1;
    eventRules[1] = 2;
    eventRules[2] = 3;
    race.At(0).m_arrestCount = 2;
    // The same group now asks for at least 1, 2 or 3 arrests. Two arrests reach silver, again
    // holding back the gold lap.
    EXPECT_EQ(race.EvaluateMedal(eventRules, &race.At(0), true), 1);
}

TEST_F(RaceEndTest, WithoutRulesNoMedalAndAnAssert) {
    ResultRace race(2, 0);
    // Empties the list of assertion boxes so the count below covers only this call.
    boxes.clear();
    // With every group off, the assertion is reported and the call still returns -1.
    EXPECT_EQ(race.EvaluateMedal(eventRules, &race.At(0), false), -1);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_STREQ(gAssertExpression, "crit[0]");
}

TEST_F(RaceEndTest, AMedalPaysItsRewardOrTheUpgradeAndRaisesTheEvent) {
    eventRules[9] = 3;
    eventRules[10] = 2;
    eventRules[11] = 1;
    rules->SetData(kGameMode, kZelmoraCareer);
    rules->SetTreeEvent(3);
    SetRules();
    struct Case {
        int raceType, status, money, medal, status2;
    };
    // The columns are race type, event status before, medal money, medal recorded and status
    // after. Status 4 stands for silver and 5 for gold.
    const Case cases[] = {
        {0, 4, 300, 2, 5},   // silver before: only the difference
        {0, 0, 500, 2, 5},   // first medal
        {9, 0, 1000, 2, 5},  // doubled
        {0, 5, 0, -1, 5},    // gold again pays nothing
    };
    for (const Case& c : cases) {
        CareerEvent* event = GetCareerEvent(kZelmoraCareer, 3);
        ASSERT_NE(event, nullptr);
        // PayMedal compares with the stored status, and the event record outlives each race, so it
        // has to be set again for every case.
        event->mStatus = c.status;
        rules->SetData(kRaceType, c.raceType);
        ResultRace race(2, c.raceType);
        // Type 9 is ranked by RankCops, so car 0 is made a cop in that case.
        race.At(0).m_driverType = c.raceType == 9 ? Race::kComputerCop : 0;
        race.At(0).m_bustedCount = c.raceType == 9 ? 5 : 0;
        for (int car = 0; car < 4; ++car) Finish(race, car, car, 1000.0f + 10.0f * float(car));
        // PayRewards is not called here, yet the medal money is expected: only place prizes depend
        // on it.
        race.FinishResults();
        EXPECT_EQ(race.At(0).GetMoney(RaceResults::kMoneyMedal), c.money) << c.raceType << " " << c.status;
        EXPECT_EQ(race.At(0).m_medal, c.medal);
        EXPECT_EQ(event->mStatus, c.status2);
    }
    // An event index outside the tree names no record: nothing paid.
    rules->SetTreeEvent(40);
    rules->SetData(kRaceType, 0);
    ResultRace race(2, 0);
    for (int car = 0; car < 4; ++car) Finish(race, car, car, 1000.0f + 10.0f * float(car));
    race.FinishResults();
    EXPECT_EQ(race.At(0).GetMoney(RaceResults::kMoneyMedal), 0);
}

TEST_F(RaceEndTest, ATournamentBeforeItsLastRaceJudgesNoMedal) {
    eventRules[9] = 3;
    eventRules[10] = 2;
    eventRules[11] = 1;
    rules->SetData(kGameMode, kChampionshipChallenge);
    rules->SetData(kRaceType, 2);
    rules->SetTreeEvent(0);
    SetRules();
    Tournament* tournament = rules->GetEventTournament();
    // With three races, finishing the first one cannot complete the tournament, so the medal and
    // the ranking by points must wait.
    tournament->SetNumRaces(3);
    tournament->Start();
    PlayerSetup* player = rules->GetPlayerSetup(0);
    // A copy, not a pointer, because FinishResults changes the player's record and the checks
    // compare with the old values.
    const PlayerSetup before = *player;
    ResultRace race(4, 2);
    race.PayRewards();
    AddAICar(0, 7);
    bodies[0].GetStats()->SetOdometer(1500.0f);
    for (int car = 0; car < 4; ++car) Finish(race, car, car, 1000.0f + 10.0f * float(car));
    race.At(0).SetPair(30.0f, 40.0f);
    race.FinishResults();
    for (int car = 0; car < 4; ++car) EXPECT_EQ(race.GetFinalPlace(car), race.GetPlace(car));
    EXPECT_EQ(race.GetFinalPlace(0), 0);
    EXPECT_EQ(race.At(0).m_medal, -1);
    // The places were stored under race 0 before the tournament moved on to race 1.
    EXPECT_EQ(tournament->GetCurrentRace(), 1);
    EXPECT_EQ(tournament->GetPlace(0, 2), 2);
    // Money, distance and records count; races and wins wait for the last race.
    EXPECT_GT(race.At(0).GetMoney(RaceResults::kMoneyPlace), 0);
    // Only the place prize reaches the player, which also shows that no medal was paid.
    EXPECT_EQ(player->GetMoney(), before.GetMoney() + race.At(0).GetMoney(RaceResults::kMoneyPlace));
    EXPECT_FLOAT_EQ(player->mDistance, before.mDistance + 1500.0f);
    EXPECT_FLOAT_EQ(player->mTopSpeedPerCar[7], 40.0f);
    EXPECT_EQ(player->mRacesPerType[2], before.mRacesPerType[2]);
    EXPECT_EQ(player->mRacesPerMode[4], before.mRacesPerMode[4]);
    EXPECT_EQ(player->mTypeStats[2][0], before.mTypeStats[2][0]);
    EXPECT_EQ(player->mRaceTotals[0], before.mRaceTotals[0] + 1);
}

// ---- places -------------------------------------------------------------------------------------

TEST_F(RaceEndTest, ARacerWithMoreEscapesGoesBeforeACopWithFewerArrests) {
    rules->SetNumCars(2);
    // Race type 6 ranks human cars by arrests plus escapes, here 2 against 3.
    ResultRace race(1, 6);
    race.At(0).m_driverType = Race::kHumanCop;
    race.At(0).m_arrestCount = 2;
    race.At(1).m_driverType = Race::kHumanRacer;
    race.At(1).m_eludedCount = 3;
    race.ComputePlaces();
    EXPECT_EQ(race.GetPlace(1), 0);
    EXPECT_EQ(race.GetPlace(0), 1);
}

TEST_F(RaceEndTest, EqualCarsKeepTheOrderOfTheirIndices) {
    for (int run = 0; run < 2; ++run) {
        ResultRace race(1, 0);
        race.ComputePlaces();
        // No car has a result, so every comparison ties and the places follow the indices. The
        // second run shows that the outcome repeats.
        for (int car = 0; car < 4; ++car) EXPECT_EQ(race.GetPlace(car), car);
        // Car 4 is outside the field of four and keeps 72, the value of kNoPlace.
        EXPECT_EQ(race.GetPlace(4), 72);
    }
}

TEST_F(RaceEndTest, ACarBustedPastTheLimitEarnsNoPlacePrize) {
    rules->SetData(kRaceType, 0);
    ResultRace race(1, 0);
    race.PayRewards();
    for (int car = 0; car < 4; ++car) Finish(race, car, car, 1000.0f + 10.0f * float(car));
    // One above the limit, because a count equal to it would still be paid.
    race.At(1).m_bustedCount = rules->GetEventCountLimit() + 1;
    race.FinishResults();
    EXPECT_GT(race.At(0).GetMoney(RaceResults::kMoneyPlace), 0);
    EXPECT_EQ(race.At(1).GetMoney(RaceResults::kMoneyPlace), 0);
}

// ---- the racers still out ------------------------------------------------------------------------

TEST_F(RaceEndTest, AnUnfinishedRacerIsGivenEstimatedLaps) {
    rules->SetData(kNumLaps, 3);
    ResultRace race(1, 0);
    race.ticks = 10000.0f;
    // Only cars 3 and 2 get drivers. Cars 0 and 1 have none, so their laps below stay as entered.
    AddAICar(3, 4);
    ais[3].setDistanceLeft(500.0f);
    bodies[3].GetStats()->SetSpeed(25.0f);
    AddAICar(2, 4);
    ais[2].setDistanceLeft(120.0f);  // at 2 m/s: counted as 12 m/s
    for (int lap = 0; lap < 3; ++lap) {
        Finish(race, 0, 0, 0.0f);
        race.At(0).SetLapFinish(lap, 0, 3000.0f * float(lap + 1));
        race.At(1).SetLapFinish(lap, 1, 3100.0f * float(lap + 1));
    }
    race.CompleteUnfinished();
    // Clock 10000, plus 500 at speed 25, which is 20 s or 1200 ticks, plus 11 ticks for each of
    // the 3 index steps.
    const int t = 10000 + 1200 + 33;
    EXPECT_EQ(int(race.At(3).GetLapEndTime(0)), t);
    // No lap was completed, so the first lap counts as long as the whole estimate and the second
    // ends at twice that; only the third is cut by 2%.
    EXPECT_EQ(int(race.At(3).GetLapEndTime(1)), 2 * t);
    EXPECT_EQ(int(race.At(3).GetLapEndTime(2)), 2 * t + int(float(t) * 0.98f));
    // 120 at speed 12 takes 10 s or 600 ticks, and car 2 adds 22.
    EXPECT_EQ(int(race.At(2).GetLapEndTime(0)), 10000 + 600 + 22);
    // Unplaced cars follow the placed ones, earliest first.
    for (int lap = 0; lap < 3; ++lap) {
        // Positions 0 and 1 are taken, so numbering goes on at 2. Car 2, estimated at 10622, goes
        // before car 3 at 11233.
        EXPECT_EQ(race.At(2).GetLapPosition(lap), 2);
        EXPECT_EQ(race.At(3).GetLapPosition(lap), 3);
        EXPECT_EQ(race.GetFinishPostition(3, lap), 3);
    }
}

TEST_F(RaceEndTest, AKnockoutOrdersItsRemainingCarsByTheirLastLap) {
    rules->SetData(kNumLaps, 2);
    ResultRace race(1, 1);
    for (int car = 0; car < 3; ++car) AddAICar(car, 4);
    // The last lap orders the cars 1, 2, 0, which differs from both their indices and the
    // positions entered below.
    const float ends[3] = {900.0f, 700.0f, 800.0f};
    for (int car = 0; car < 3; ++car) {
        race.At(car).SetLapFinish(0, car, ends[car] / 2.0f);
        race.At(car).SetLapFinish(1, car, ends[car]);
    }
    race.At(3).SetOutTick(1);  // out already
    race.CompleteUnfinished();
    // The first car in the order is left untouched. With last lap index 1, the second car gets 1
    // and the third gets 0.
    EXPECT_EQ(race.At(1).GetOutTick(), -1);  // the winner
    EXPECT_EQ(race.At(2).GetOutTick(), 1);
    EXPECT_EQ(race.At(0).GetOutTick(), 0);
}

// ---- statistics ---------------------------------------------------------------------------------

TEST_F(RaceEndTest, BustsCountForTheVehicleTheTrackAndTheTotal) {
    rules->SetData(kTrack, 4);
    PlayerSetup* player = rules->GetPlayerSetup(0);
    ResultRace race(1, 0);
    AddAICar(0, 7);
    race.At(0).m_bustedCount = 3;
    race.UpdateCareerStats();
    // Vehicle 7 and track 4 are used directly as indices into the per-vehicle and per-track
    // tables.
    EXPECT_EQ(player->mBustedPerCar[7], 3);
    EXPECT_EQ(player->mBustedPerTrack[4], 3);
    EXPECT_EQ(player->mBustedTotal, 3);
    // A vehicle or track outside the tables counts in the total only.
    rules->SetData(kTrack, 12);
    ais[0].setCarModel(-1);
    // Each call adds the race's 3 busts again, so the total reaches 6 while the count for vehicle
    // 7 stays at 3.
    race.UpdateCareerStats();
    EXPECT_EQ(player->mBustedPerCar[7], 3);
    EXPECT_EQ(player->mBustedTotal, 6);
}

TEST_F(RaceEndTest, WinsCountByPlaySetupAndOpponents) {
    struct Case {
        int playSetup, opponents, place;
        int typeWins, setupFiveRaces, setupFiveWins, skillWins, skillRaces;
    };
    // Play setup 5 counts a win even without opponents, but the skill counters need some. A lost
    // race still counts as driven.
    const Case cases[] = {
        {1, 0, 0, 0, 0, 0, 0, 0},  // a win against nobody is no win
        {1, 3, 0, 1, 0, 0, 1, 1},
        {1, 3, 1, 0, 0, 0, 0, 1},
        {5, 0, 0, 1, 1, 1, 0, 0},
        {5, 3, 2, 0, 1, 0, 0, 1},
    };
    // Starts each case from an empty record; otherwise the wins of earlier cases would add up.
    for (const Case& c : cases) {
        *rules->GetPlayerSetup(0) = PlayerSetup();
        rules->SetData(kNumOpps, c.opponents);
        rules->SetData(kOppSkill, 2);
        rules->SetData(kRaceType, 0);
        ResultRace race(c.playSetup, 0);
        // Sets the place directly, since ComputePlaces is not run here.
        race.SetPlace(0, c.place);
        race.UpdateCareerStats();
        const PlayerSetup& s = *rules->GetPlayerSetup(0);
        EXPECT_EQ(s.mTypeStats[0][0], c.typeWins) << c.playSetup << c.opponents << c.place;
        EXPECT_EQ(s.mSetup5RacesPerType[0], c.setupFiveRaces);
        EXPECT_EQ(s.mSetup5TypeStats[0][0], c.setupFiveWins);
        EXPECT_EQ(s.mWinsPerSkill[2], c.skillWins);
        EXPECT_EQ(s.mRacesPerSkill[2], c.skillRaces);
        EXPECT_EQ(s.mRacesPerType[0], 1);
    }
}

// ---- the result table ---------------------------------------------------------------------------

TEST_F(RaceEndTest, TheStatColumnCycles) {
    struct Case {
        int laps, humans, stat, next;
    };
    // The next column depends on the race as well as the current column: with three laps, column 0
    // leads to 4 for one human and to 6 for two.
    const Case cases[] = {{1, 2, 7, 0}, {3, 1, 0, 4}, {3, 1, 7, 1}, {1, 1, 4, 6}, {3, 2, 9, 1}, {3, 2, 0, 6}};
    for (const Case& c : cases) {
        rules->SetData(kNumLaps, c.laps);
        rules->SetData(kNumPlayers, c.humans);
        ResultRace race(1, 0);
        EXPECT_EQ(race.GetNextStat(c.stat), c.next) << c.laps << " " << c.humans << " " << c.stat;
    }
}

TEST_F(RaceEndTest, CellsShowSpeedsTimesAndTexts) {
    ResultRace race(1, 0);
    // Only the second value is shown in column 6. 20.5 m/s is about 45.9 mph or 73.8 km/h, and the
    // cell drops the fraction: 45 or 73.
    race.At(0).SetPair(10.0f, 20.5f);
    race.At(0).m_bustedCount = 2;
    race.At(0).AddMoney(RaceResults::kMoneyPlace, 100);
    race.At(0).AddMoney(RaceResults::kMoneyMedal, 50);
    race.At(0).m_bestLap = 4530;
    struct Case {
        int stat, units;
        const char* text;
    };
    // Unit 2 leaves the text as it was. Column 4 adds up both kinds of money, 100 + 50, and column
    // 1 shows 4530 ticks, or 75.5 s, as minutes and seconds.
    const Case cases[] = {{6, 0, "45"}, {6, 1, "73"}, {6, 2, "unchanged"}, {2, 0, "2"},
                          {4, 0, "150"}, {5, 0, "Wins"}, {9, 0, "TZ2 STAT"}, {1, 0, "1:15.50"}};
    for (const Case& c : cases) {
        rules->SetData(kOptionsHUDSpeedometer, c.units);
        GListItem item("unchanged");
        race.GetStatText(c.stat, 0, &item);
        EXPECT_STREQ(item.GetText().GetAnsi(), c.text) << c.stat << " " << c.units;
    }
    // A null item must be accepted without a crash.
    race.GetStatText(6, 0, nullptr);

    GListItem item;
    race.GetStatText(0, 0, &item);
    EXPECT_TRUE(item.GetText() == GUIStr(int(TextIds::kTxtDNF)));
    // Once the limit tick is set, the cell of a car without a finish changes from the DNF text to
    // the busted text.
    race.At(0).m_limitTick = 5;
    race.GetStatText(0, 0, &item);
    EXPECT_TRUE(item.GetText() == GUIStr(int(TextIds::kTxtBusted)));
}

TEST_F(RaceEndTest, TheFinishIsAnnouncedWithTheLocalPlayersPlace) {
    rules->SetData(kRaceType, 0);
    ResultRace race(1, 0);
    // The finishing order is reversed, so car 0 comes last with place 3 and is announced as the
    // 1-based 4.
    for (int car = 0; car < 4; ++car) Finish(race, car, 3 - car, 1000.0f + 10.0f * float(3 - car));
    race.ComputePlaces();
    rules->SetLocalCar(-1, 1);  // one local player
    int said = -1;
    CallTrace_SetHook([&said](const char* name, int argument) {
        if (std::string(name) == "Speech::SayResult") said = argument;
    });
    race.AnnounceFinish();
    EXPECT_EQ(said, 4);
    race.At(0).m_bustedCount = rules->GetEventCountLimit() + 1;
    race.AnnounceFinish();
    // Busted past the limit, the car is announced as unplaced: 72 + 1. The places are not computed
    // again in between.
    EXPECT_EQ(said, 73);
    // The hook holds a reference to the local `said`, so it has to be removed before the test
    // returns.
    CallTrace_SetHook({});
}

}  // namespace raceend_test
