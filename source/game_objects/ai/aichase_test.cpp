/*
 * Drives one chase by hand through its start, countdown, result and end, with a placed cop and
 * perp in place of a running game. Time moves only when a test calls Ticks(), directly or through
 * Run(), so limits can be checked to the exact tick. Most tests call start(), let time pass and
 * then read the chase, its meter and the participants. Speech, asserts and calls to the helicopter
 * code are checked through what was recorded of them. A test that starts the chase again first has
 * to free the perp and the cop, through end() or by hand.
 */
#include "source/game_objects/ai/aichase.h"

#include <gtest/gtest.h>

#include "source/game_objects/ai/aicoptestkit_test.h"
#include "source/game_objects/ai/aihelicopter.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/race/race.h"
#include "source/sim/race/racemanager.h"
#include "source/utilities/audio/speech.h"
#include "source/utilities/system_init/argmanager.h"

namespace aichase_test {

using aitest::PlacedCop;
using aitest::PlacedPlayerCop;
using aitest::PlacedRacer;

// Holds a computer cop and a perp that passes for a human player; tests that need another kind of
// perp change its type before the step that depends on it.
class ChaseTest : public aitest::PoliceTest {
protected:
    ChaseTest() : PoliceTest("aichase") {}
    void SetUp() override {
        PoliceTest::SetUp();
        cop = new PlacedCop;
        perp = new PlacedRacer;
        perp->type = AI::kPlayer;
        cop->setEnabled(true);
        perp->setEnabled(true);
    }
    // Updates every tick until the countdown gives a result or the ticks run out.
    int Run(int ticks, int pressure) {
        // Steps one tick per update, so each running update charges exactly one tick and the
        // caller can tell on which tick a result came.
        for (int i = 0; i < ticks; ++i) {
            Ticks(1);
            const int r = chase.update(pressure);
            if (r) return r;
        }
        return 0;
    }
    AI::Chase chase;
    PlacedCop* cop = nullptr;
    PlacedRacer* perp = nullptr;
};

TEST_F(ChaseTest, StartSetsTheCountdownByLevel) {
    // Levels 1, 3 and 5 give 30 * 60 = 1800 and 45 * 60 = 2700 ticks. Level 0 has no time; 6 and
    // -1 are held to level 5 but have no time either.
    struct Case {
        int level;
        unsigned pursuitLevel;
        int durationTicks;
    } cases[] = {{1, 1, 1800}, {3, 3, 2700}, {5, 5, 2700}, {0, 0, 0}, {6, 5, 0}, {-1, 5, 0}};
    for (const Case& c : cases) {
        chase.reset();
        // reset() forgets the participants without telling them, so both leave by hand before the
        // next start.
        perp->leave(&chase);
        cop->leave(&chase);
        chase.start(cop, perp, c.level);
        const AI::BustMeter* m = chase.GetBustMeter();
        EXPECT_EQ(chase.getPursuitLevel(), c.pursuitLevel) << c.level;
        EXPECT_EQ(m->getDuration(), c.durationTicks) << c.level;
        EXPECT_EQ(m->getFreezeThreshold(), int(c.durationTicks * 0.2f)) << c.level;
        EXPECT_EQ(m->getFraction(), c.durationTicks ? 1.0f : 0.0f) << c.level;
        EXPECT_EQ(chase.getState(), AI::Chase::kStarting);
        EXPECT_EQ(chase.getNumCops(), 1);
        EXPECT_EQ(chase.getStrategy().aiCops, 1);
        EXPECT_EQ(chase.getStrategy().roadblock, -1);
        EXPECT_EQ(perp->getChase(), &chase);
        EXPECT_EQ(cop->getChase(), &chase);
        EXPECT_EQ(cop->getState(), AI::kCopStatePursuit);
        EXPECT_GE(chase.getBackupWait(), 600);
        EXPECT_LE(chase.getBackupWait(), 900);
        EXPECT_EQ(chase.getBackupDueTick(), chase.getStartTick() + chase.getBackupWait());
    }
    // One join for each of the six cases: start() joins the perp once.
    EXPECT_EQ(perp->getJoins(), 6);
}

TEST_F(ChaseTest, NoTimeExpiresAtTheFirstRunningUpdate) {
    // Level 6 has a countdown of 0 ticks and a freeze threshold of 0, so even the press that
    // start() records cannot hold it.
    chase.start(cop, perp, 6);
    EXPECT_EQ(Run(1, 0), AI::Chase::kPerpWins);
    EXPECT_EQ(chase.getWinner(), AI::Chase::kPerpWins);
    EXPECT_EQ(chase.getState(), AI::Chase::kFree);
    EXPECT_EQ(chase.GetBustMeter()->getFraction(), 0.0f);
}

TEST_F(ChaseTest, TheStartingPhaseLastsThreeSeconds) {
    chase.start(cop, perp, 1);
    // At exactly 180 ticks the chase is still starting, as the delay has to be exceeded.
    Ticks(180);
    EXPECT_TRUE(chase.checkStartDelay());
    Ticks(1);
    EXPECT_FALSE(chase.checkStartDelay());
    EXPECT_EQ(chase.getState(), AI::Chase::kRunning);
}

TEST_F(ChaseTest, APressedPerpCannotEscapeInTheFinalStretch) {
    chase.start(cop, perp, 1);  // 30 s: frozen below 360 ticks left
    // After 1441 updates 359 ticks are left, the first value below 360, and the other 1559 pressed
    // updates change nothing.
    EXPECT_EQ(Run(3000, 1), 0);
    const AI::BustMeter* m = chase.GetBustMeter();
    EXPECT_TRUE(m->isInFinalStretch());
    const int left = m->getRemaining();
    EXPECT_GE(left, 355);
    // The pressure is remembered for 2 s, then the rest runs out.
    EXPECT_EQ(Run(120, 0), 0);
    EXPECT_EQ(m->getRemaining(), left);
    EXPECT_FALSE(m->isPressureOld());
    // The press is now too old and every update charges a tick; this leaves exactly one for the
    // last update.
    EXPECT_EQ(Run(left - 1, 0), 0);
    EXPECT_EQ(Run(1, 0), AI::Chase::kPerpWins);
}

TEST_F(ChaseTest, WithoutPressureTheCountdownRunsOutOnTime) {
    chase.start(cop, perp, 1);
    // start() counts as a press, but that is long forgotten when the final stretch begins after
    // 1441 ticks, so nothing freezes and 1 tick is left here.
    EXPECT_EQ(Run(1799, 0), 0);
    EXPECT_EQ(Run(1, 0), AI::Chase::kPerpWins);
}

TEST_F(ChaseTest, APlayerCopKeepsAComputerPerpFrozen) {
    PlacedPlayerCop* human = new PlacedPlayerCop;
    // The rule needs a perp that is not a player; with the fixture's kPlayer the countdown would
    // run out.
    perp->type = AI::kRacer;
    chase.start(human, perp, 1);
    EXPECT_EQ(chase.getStrategy().aiCops, 0);
    // No pressure is passed for more than three times the 1800 ticks, so only the player cop can
    // be holding the countdown.
    EXPECT_EQ(Run(6000, 0), 0);
    EXPECT_TRUE(chase.GetBustMeter()->isInFinalStretch());
}

TEST_F(ChaseTest, ADisabledPerpCarCountsAsPressed) {
    Car_tObj car;
    perp->attachCar(&car);
    car.SetDamageDisabled(true, AI::Now());
    chase.start(cop, perp, 1);
    EXPECT_EQ(Run(4000, 0), 0);
    // The car is a local of this test and the perp outlives it, so the pointer has to go before
    // the car does.
    perp->attachCar(nullptr);
}

TEST_F(ChaseTest, AiCopsWinTurnsAnEscapeIntoAnArrest) {
    ArgManager::SetFlag(ARG_AICOPSWIN, 1);
    gameRules()->SetData(kGameMode, 0);
    chase.start(cop, perp, 1);
    // The countdown expires on tick 1800 as usual, and update() returns the arrest in place of the
    // escape.
    EXPECT_EQ(Run(1800, 0), AI::Chase::kCopsWin);
    EXPECT_EQ(chase.getWinner(), AI::Chase::kCopsWin);
    EXPECT_EQ(chase.getState(), AI::Chase::kCopsWon);
    EXPECT_EQ(chase.getCopsWonTick(), AI::Now());
    EXPECT_EQ(cop->getState(), AI::kCopStatePulloverAndWait);  // the cops won: the cop pulls over
}

TEST_F(ChaseTest, APerpThatFinishedWins) {
    chase.start(cop, perp, 1);
    perp->setFinished(true);
    // Pressure is passed and no tick has gone by, so the win can come only from the finished race.
    EXPECT_EQ(chase.update(1), AI::Chase::kPerpWins);
    EXPECT_EQ(chase.getWinner(), AI::Chase::kPerpWins);
}

TEST_F(ChaseTest, TheEscapeSpeechByTheNearestCop) {
    // With a single human the line goes to radio player 0 and the reservation is lifted, which the
    // loop checks.
    gameRules()->SetData(kNumPlayers, 1);
    speech()->AssignUnitId(0, 1);  // the chase's radio unit
    // One distance on each side of the limit of 200: 250 gives event 8 and 150 gives event 9.
    for (float x : {250.0f, 150.0f}) {
        chase.reset();
        perp->leave(&chase);
        cop->leave(&chase);
        cop->at[0] = x;
        UpdateList();
        chase.start(cop, perp, 1);
        // Reserved beforehand, so finding it free afterwards shows that LetPerpWin() lifted it.
        speech()->SetRadioReserved(true);
        chase.LetPerpWin();
        EXPECT_EQ(radio.last().kind, x <= 200.0f ? 9 : 8) << x;
        EXPECT_EQ(radio.last().n, 2);
        EXPECT_FALSE(speech()->IsRadioReserved());
    }
    // No cops: the far line.
    chase.end();
    // end() cleared the perp, so a new one is accepted; with no cops the nearest distance stays at
    // its starting 10000.
    chase.setPerp(perp);
    chase.LetPerpWin();
    EXPECT_EQ(radio.last().kind, 8);
    // Race types 4 and 10 speak nothing here.
    gameRules()->SetRaceType(10);
    // Leaves -1 as the last recorded kind, so a line spoken by the next call would show.
    speech()->PoliceRadio(-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
    chase.LetPerpWin();
    EXPECT_EQ(radio.last().kind, -1);
}

TEST_F(ChaseTest, EndReleasesEveryone) {
    // Never sent in pursuit, so end() has to hand it back to the manager rather than call it off.
    AI::Helicopter* waiting = new AI::Helicopter(nullptr);
    chase.start(cop, perp, 1);
    chase.setHelicopter(waiting);
    EXPECT_EQ(chase.getHelicopterLaunchTick(), AI::Now() + 450);
    AI::CopDispatcher::instance()->setRoadblockChase(&chase);
    chase.end();
    EXPECT_EQ(perp->getChase(), nullptr);
    EXPECT_EQ(cop->getChase(), nullptr);
    EXPECT_EQ(chase.getPerp(), nullptr);
    EXPECT_EQ(chase.getNumCops(), 0);
    EXPECT_EQ(chase.getState(), AI::Chase::kFree);
    EXPECT_EQ(chase.getHelicopter(), nullptr);
    EXPECT_TRUE(Traced("AI::HelicopterManager::releaseHelicopter"));
    EXPECT_FALSE(Traced("AI::Helicopter::endPursuit"));
    EXPECT_EQ(AI::CopDispatcher::instance()->getRoadblockChase(), nullptr);
    // With a grace period set, the perp being inside it shows that end() stamped its start.
    Tune(AI::kTunePerpGracePeriod, 10.0f);
    EXPECT_TRUE(perp->isInGracePeriod(false));
    EXPECT_EQ(cop->getState(), AI::kCopStatePulloverAndWait);  // escaped: the cop waits

    // A flying helicopter is called off instead.
    AI::Helicopter* flying = new AI::Helicopter(nullptr);
    chase.start(cop, perp, 1);
    flying->startPursuit(&chase);
    chase.setHelicopter(flying);
    // The first half traced a release, which would make the last check fail if it stayed in the
    // record.
    trace.clear();
    chase.end();
    EXPECT_TRUE(Traced("AI::Helicopter::endPursuit"));
    EXPECT_FALSE(Traced("AI::HelicopterManager::releaseHelicopter"));
}

TEST_F(ChaseTest, TheChaseReportsTheArrestOnlyInRaceTypesFourAndTen) {
    raceManager()->CreateRace();
    Race* race = raceManager()->GetRace();
    ASSERT_NE(race, nullptr);
    Car_tObj car;
    car.SetCarIndex(3);
    perp->attachCar(&car);
    // Type 0 is the counterexample, where the count must stay the same.
    for (int type : {0, 4, 10}) {
        gameRules()->SetRaceType(type);
        // The count carries over from one race type to the next, so each pass compares with its
        // own starting value.
        const int before = race->GetRaceResults(3)->GetBustedCount();
        chase.start(cop, perp, 1);
        chase.registerWinner(AI::Chase::kCopsWin);
        // The report comes from end(), not from registerWinner(), so the count is read only after
        // this.
        chase.end();
        EXPECT_EQ(race->GetRaceResults(3)->GetBustedCount(), before + (type == 0 ? 0 : 1)) << type;
    }
    perp->attachCar(nullptr);
}

TEST_F(ChaseTest, ResetLetsGoOfTheRoadblockAndHelicopter) {
    AI::Helicopter* heli = new AI::Helicopter(nullptr);
    chase.start(cop, perp, 1);
    heli->startPursuit(&chase);
    chase.setHelicopter(heli);
    AI::RoadblockLocationManager& places = AI::CopDispatcher::instance()->getRoadblockLocations();
    // Three locations make id 2 the last one; it is marked in use so that the release by reset()
    // can be seen.
    places.allocate(3);
    places.getLocation(2).setInUse(true);
    chase.setRoadblockId(2);
    chase.reset();
    EXPECT_FALSE(places.getLocation(2).isInUse());
    EXPECT_FALSE(chase.isValidRoadblockId());
    EXPECT_EQ(heli->getChase(), nullptr);
    EXPECT_EQ(chase.getHelicopter(), nullptr);
}

TEST_F(ChaseTest, AFourthCopAndASecondPerpAreRefused) {
    chase.start(cop, perp, 1);
    PlacedCop* more[3] = {new PlacedCop, new PlacedCop, new PlacedCop};
    // start() already added one cop, so the first two fill the chase and the third is turned away
    // without joining.
    for (PlacedCop* c : more) chase.addCop(c);
    EXPECT_EQ(chase.getNumCops(), 3);
    EXPECT_EQ(more[2]->getChase(), nullptr);
    EXPECT_EQ(chase.getStrategy().aiCops, 4);
    EXPECT_TRUE(Asserted("m_copCount < maxCops"));
    PlacedRacer* other = new PlacedRacer;
    chase.setPerp(other);
    EXPECT_TRUE(Asserted("m_perp == 0"));
    EXPECT_EQ(chase.getPerp(), perp);
}

TEST_F(ChaseTest, EscalationWaitsForHalfTimeOrTheBackupTick) {
    chase.start(cop, perp, 1);
    EXPECT_FALSE(chase.shouldEscalate());
    // No update has run, so the countdown is still full and only the backup tick can trigger the
    // escalation.
    Ticks(chase.getBackupWait());
    EXPECT_TRUE(chase.shouldEscalate());
    chase.setSupportCalled(true);
    EXPECT_FALSE(chase.shouldEscalate());

    chase.end();
    // Equal limits leave a span of 1, so the random part is 0 and the wait is exact. It is also
    // long enough to leave only the half-time rule in play.
    AI::gSecondsMinBackupWait = AI::gSecondsMaxBackupWait = 100000;
    chase.start(cop, perp, 1);
    EXPECT_EQ(chase.getBackupWait(), 100000);
    // 901 of 1800 ticks are left, just over half; two more updates leave 899, just under it.
    Run(899, 0);
    EXPECT_FALSE(chase.shouldEscalate());
    Run(2, 0);
    EXPECT_TRUE(chase.shouldEscalate());
}

TEST_F(ChaseTest, OnlyAHumanPerpStillDrivingHasNotStopped) {
    EXPECT_TRUE(chase.perpHasStopped());  // no perp
    chase.start(cop, perp, 1);
    perp->setDriveState(AI::CarBase::kPullingOver);
    EXPECT_FALSE(chase.perpHasStopped());
    perp->setDriveState(AI::CarBase::kParked);
    EXPECT_TRUE(chase.perpHasStopped());
    // The same drive state that counted as moving for a player counts as stopped for this type.
    perp->type = AI::kPerp;
    perp->setDriveState(AI::CarBase::kPullingOver);
    EXPECT_TRUE(chase.perpHasStopped());
}

TEST_F(ChaseTest, ASlowPerpWithACopNearIsBusted) {
    Tune(AI::kTuneCopBustSpeed, 10.0f);
    Tune(AI::kTuneCopBustTime, 2.0f);
    AI::Chaser* c = perp;
    c->updateBust(5.0f, true);
    const int start = AI::Now();
    EXPECT_EQ(c->getBustStartTick(), start);
    // A bust time of 2.0 is 120 ticks, which must be exceeded: not busted here, busted one tick
    // later.
    Ticks(120);
    c->updateBust(5.0f, true);
    EXPECT_FALSE(c->isBusted());
    Ticks(1);
    c->updateBust(5.0f, true);
    EXPECT_TRUE(c->isBusted());
    const int lastNear = AI::Now();
    // The cop drops back: for 14 ticks the clock keeps running, at 15 it starts again.
    Ticks(14);
    c->updateBust(5.0f, false);
    EXPECT_EQ(c->getBustStartTick(), start);
    Ticks(1);
    c->updateBust(5.0f, false);
    // The old clock is dropped and a new one started in the same call, because the car is still
    // slow.
    EXPECT_EQ(c->getBustStartTick(), lastNear + 15);
    EXPECT_FALSE(c->isBusted());
    // Speeding up clears it.
    c->updateBust(10.0f, true);
    // 10 is not below the limit of 10, so even the limit itself stops the clock, with a cop near.
    EXPECT_EQ(c->getBustStartTick(), 0);
    EXPECT_FALSE(c->isBusted());
}

TEST_F(ChaseTest, BackupJoinsContentToPursue) {
    AI::CopDispatcher* d = AI::CopDispatcher::instance();
    PlacedCop* spare = new PlacedCop;
    // The dispatcher has to know the spare cop before it can send it as backup.
    d->addCop(spare);
    chase.start(cop, perp, 1);
    chase.requestBackup();
    EXPECT_TRUE(chase.getSupportCalled());
    EXPECT_EQ(spare->getChase(), &chase);
    EXPECT_EQ(spare->getPursuitTactic(), AI::kTacticContentToPursue);
}

TEST_F(ChaseTest, HelicopterLeaving) {
    AI::Helicopter* heli = new AI::Helicopter(nullptr);
    chase.start(cop, perp, 3);
    heli->startPursuit(&chase);
    chase.getStrategy().helicopter = true;
    // Null is ignored, so the chase still has no helicopter and the next call sets the first one.
    chase.setHelicopter(nullptr);
    EXPECT_EQ(chase.getHelicopter(), nullptr);
    chase.setHelicopter(heli);
    chase.helicopterLeaves();
    EXPECT_FALSE(chase.getStrategy().helicopter);
    EXPECT_FALSE(heli->isPursuing());
    EXPECT_EQ(chase.getHelicopter(), nullptr);
}

}  // namespace aichase_test
