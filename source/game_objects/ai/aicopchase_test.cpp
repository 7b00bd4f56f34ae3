// The dispatcher's handling of open chases: the radio, escalation, the bust, the arrest and the
// escape, and the end of a chase.
#include <gtest/gtest.h>

#include "source/game_objects/ai/aicoptestkit_test.h"
#include "source/game_objects/ai/aihelicopter.h"
#include "source/sim/gob_manager/levelmanager.h"
#include "source/utilities/animation/charactersystem.h"
#include "source/sim/gob_manager/leveltestkit_test.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/race/race.h"
#include "source/sim/race/racemanager.h"
#include "source/utilities/audio/speech.h"
#include "source/utilities/system_init/argmanager.h"

namespace aicopchase_test {

using aitest::PlacedCop;
using aitest::PlacedRacer;

// Sets up a race with one human in race type 0, and a cop and a racer 5 m apart, so that a test
// can open a chase and step it with manageChases. Tests change the racer to a human where the
// radio or the race report depends on it.
class ChaseHandlingTest : public aitest::PoliceTest {
protected:
    ChaseHandlingTest() : PoliceTest("aicopchase") {}
    void SetUp() override {
        PoliceTest::SetUp();
        rules = gameRules();
        rules->SetData(kNumPlayers, 1);
        rules->SetData(kRaceType, 0);
        raceManager()->CreateRace();
        race = raceManager()->GetRace();
        ASSERT_NE(race, nullptr);
        race->LevelInit();
        d->LevelInit();
        // A bust needs the cop within 20 m of a perp at a speed of at most about 5, held for one
        // second. The threat radius is a plain 100 m, because a race position factor of 0 keeps
        // the perp's place in the race out of it.
        Tune(AI::kTuneCopBustRadius, 20.0f);
        Tune(AI::kTuneCopBustSpeed, 5.0f);
        Tune(AI::kTuneCopBustTime, 1.0f);
        Tune(AI::kTuneCopThreatRadius, 100.0f);
        Tune(AI::kTuneCopThreatRacePositionFactor, 0.0f);
        cop = new PlacedCop;
        perpRacer = new PlacedRacer;
        cop->setEnabled(true);
        perpRacer->setEnabled(true);
        // The index selects the perp's entry in the race results, which the tests read as entry 0.
        // The cop gets a different one.
        perpRacer->m_carIndex = 0;
        cop->m_carIndex = 3;
        cop->at[2] = 5.0f;  // within the bust radius
    }
    void TearDown() override {
        // The dispatcher lets go of the level first, while the race it reports to still exists.
        d->LevelDeInit();
        raceManager()->LevelDeInit();
        PoliceTest::TearDown();
    }
    // A chase of `perp` by `cop`, past its start delay.
    AI::Chase* Running(int byCollision = 0) {
        // Returns null when the dispatcher refuses the chase. A fatal assertion is not possible in
        // a function that returns a value, so each caller checks the result itself.
        AI::Chase* chase = d->joinChase(cop, perpRacer, byCollision);
        if (!chase) return nullptr;
        // One tick beyond the delay, and the distances must be fresh before manageChases runs,
        // because that pass both starts the chase and judges how near the cops are.
        Ticks(AI::gChaseStartDelayTicks + 1);
        UpdateList();  // the distances between the cars
        d->manageChases();
        EXPECT_EQ(chase->getState(), AI::Chase::kRunning);
        return chase;
    }
    int LastRadio() const { return radio.last().kind; }

    AI::CopDispatcher* d = AI::CopDispatcher::instance();
    GameRules* rules = nullptr;
    Race* race = nullptr;
    PlacedCop* cop = nullptr;
    PlacedRacer* perpRacer = nullptr;
};

TEST_F(ChaseHandlingTest, OpeningAChaseIsAnnounced) {
    perpRacer->type = AI::kPlayer;
    ASSERT_NE(d->joinChase(cop, perpRacer, 0), nullptr);
    EXPECT_EQ(LastRadio(), 1);
    EXPECT_TRUE(speech()->IsRadioReserved());  // the single human's chase holds the radio
    EXPECT_EQ(d->getNumActiveChases(), 1);
    // The cop and the perp must be free again before they can open the next chase. The
    // dispatcher's count goes back to 0, yet the perp's earlier chase is remembered, as the next
    // radio line shows.
    d->endAllChases();
    EXPECT_EQ(d->getNumActiveChases(), 0);
    ASSERT_NE(d->joinChase(cop, perpRacer, 0), nullptr);
    EXPECT_EQ(LastRadio(), 2);  // the perp's second chase
    d->endAllChases();
    ASSERT_NE(d->joinChase(cop, perpRacer, 1), nullptr);
    EXPECT_EQ(LastRadio(), 3);  // rammed
}

TEST_F(ChaseHandlingTest, TheHumansCopCarGetsNoStrategy) {
    aitest::PlacedPlayerCop* mine = new aitest::PlacedPlayerCop;
    // A spare cop is registered, so the absence of backups is not for want of one.
    d->addCop(new PlacedCop);
    AI::Chase* chase = d->joinChase(mine, perpRacer, 0);
    ASSERT_NE(chase, nullptr);
    EXPECT_EQ(chase->getNumCops(), 1);
    EXPECT_EQ(chase->getStrategy().backups, 0);
    EXPECT_EQ(chase->getStrategy().roadblock, -1);
    EXPECT_FALSE(chase->getStrategy().helicopter);
    // Support counts as called already, which keeps the escalation from sending any later.
    EXPECT_TRUE(chase->getSupportCalled());
}

TEST_F(ChaseHandlingTest, AFinishedPerpCannotBeChasedAndOneFinishingWinsAtOnce) {
    perpRacer->type = AI::kPlayer;
    // A finished perp is refused when the chase is opened. Once the flag is cleared the same pair
    // can start one, and finishing during the chase then ends it within a single pass as an
    // escape.
    perpRacer->setFinished(true);
    EXPECT_EQ(d->joinChase(cop, perpRacer, 0), nullptr);
    perpRacer->setFinished(false);
    AI::Chase* chase = Running();
    ASSERT_NE(chase, nullptr);
    perpRacer->setFinished(true);
    d->manageChases();
    EXPECT_EQ(chase->getState(), AI::Chase::kFree);
    EXPECT_EQ(d->getNumActiveChases(), 0);
    EXPECT_EQ(race->GetRaceResults(0)->m_eludedCount, 1);
}

TEST_F(ChaseHandlingTest, TheEscalationSendsTheBackupWithItsRadioLine) {
    perpRacer->type = AI::kPlayer;
    PlacedCop& spare = *new PlacedCop;
    d->addCop(&spare);
    AI::Chase* chase = Running();
    ASSERT_NE(chase, nullptr);
    // The strategy is overwritten by hand and support marked as not yet called, so that exactly
    // one backup is outstanding whatever the dispatcher had chosen.
    chase->getStrategy().backups = 1;
    chase->setSupportCalled(false);
    perpRacer->setSpeed(30.0f);  // too fast for a bust
    // Stops one tick short of the due tick: if it is due at 500 and the clock stands at 200, 299
    // ticks lead to 499. The single tick below then reaches it.
    Ticks(chase->getBackupDueTick() - SimClock::Get().GetTicks() - 1);
    d->manageChases();
    EXPECT_EQ(chase->getNumCops(), 1);  // not yet due
    Ticks(1);
    d->manageChases();
    EXPECT_EQ(chase->getNumCops(), 2);
    EXPECT_EQ(spare.getChase(), chase);
    EXPECT_EQ(spare.getPursuitTactic(), AI::kTacticContentToPursue);
    EXPECT_EQ(LastRadio(), 25);
    EXPECT_TRUE(chase->getSupportCalled());
}

TEST_F(ChaseHandlingTest, AComputerPerpHeldSlowIsArrestedOnceStopped) {
    AI::Chase* chase = Running();
    ASSERT_NE(chase, nullptr);
    // The dispatcher keeps a flag for a chase of a computer racer. It must be cleared again when
    // the chase is over.
    EXPECT_TRUE(d->m_AIRacerIsInChase);
    perpRacer->setSpeed(0.0f);
    // The clock runs at 60 ticks a second, so 62 rounds cover the bust time of one second with two
    // to spare. The loop stops as soon as the chase leaves the running state.
    for (int i = 0; i < 62 && chase->getState() == AI::Chase::kRunning; ++i) {
        Ticks(1);
        d->manageChases();
    }
    ASSERT_EQ(chase->getState(), AI::Chase::kCopsWon);
    // Still rolling to the kerb: the arrest waits.
    perpRacer->setPullingOver();
    d->manageChases();
    EXPECT_EQ(chase->getState(), AI::Chase::kCopsWon);
    // Winning and arresting are separate steps: the chase stays at CopsWon while the perp rolls,
    // and only a parked perp lets the next pass close it.
    perpRacer->setParked();
    d->manageChases();
    EXPECT_EQ(chase->getState(), AI::Chase::kFree);
    EXPECT_FALSE(d->m_AIRacerIsInChase);
    EXPECT_EQ(d->getNumActiveChases(), 0);
    EXPECT_EQ(LastRadio(), 12);  // the radio is free in a one-human race
}

TEST_F(ChaseHandlingTest, OutrunningTheCountdownIsReportedAsEluded) {
    perpRacer->type = AI::kPlayer;
    AI::Chase* chase = Running();
    ASSERT_NE(chase, nullptr);
    perpRacer->setSpeed(40.0f);
    // 500 m is well beyond the threat radius of 100 m, so the countdown to the escape can run.
    // UpdateList has to follow, or the chase would still see the old distance of 5 m.
    cop->at[2] = 500.0f;  // out of the threat range
    UpdateList();
    // 6000 ticks are 100 s, an upper bound that turns an escape that never comes into a failed
    // test instead of an endless loop.
    for (int i = 0; i < 100 * 60 && chase->isActive(); ++i) {
        Ticks(1);
        d->manageChases();
    }
    EXPECT_FALSE(chase->isActive());
    EXPECT_EQ(race->GetRaceResults(0)->m_eludedCount, 1);
    EXPECT_EQ(race->GetRaceResults(0)->GetBustedCount(), 0);
}

TEST_F(ChaseHandlingTest, WithCopsWinTheEscapeBecomesAnArrest) {
    // The flag is the point of this test: a perp drives off just as in an escape, but the end of
    // the countdown gives the win to the cops.
    ArgManager::SetFlag(ARG_AICOPSWIN, 1);
    AI::Chase* chase = Running();
    ASSERT_NE(chase, nullptr);
    perpRacer->setSpeed(40.0f);
    cop->at[2] = 500.0f;
    UpdateList();
    // Watches for the end of the running state, because a chase won by the cops is not over yet:
    // it still waits for the arrest.
    for (int i = 0; i < 100 * 60 && chase->getState() == AI::Chase::kRunning; ++i) {
        Ticks(1);
        d->manageChases();
    }
    EXPECT_EQ(chase->getState(), AI::Chase::kCopsWon);
}

// A human arrested on a level without arrest points: no cut-scene; the chase ends as an arrest
// without one, with its radio line and the race's report.
TEST_F(ChaseHandlingTest, NoArrestPointEndsTheChaseWithoutTheSequence) {
    perpRacer->type = AI::kPlayer;
    AI::Chase* chase = Running();
    ASSERT_NE(chase, nullptr);
    // Registering the winner directly skips the bust, and parking the perp removes the wait for it
    // to stop, so the next pass goes straight to the arrest.
    chase->registerWinner(AI::Chase::kCopsWin);
    perpRacer->setParked();
    d->manageChases();
    EXPECT_EQ(chase->getState(), AI::Chase::kFree);
    EXPECT_FALSE(d->IsArrestSequencePlaying());
    EXPECT_EQ(LastRadio(), 27);  // the human's chase still holds the radio
    EXPECT_EQ(race->GetRaceResults(0)->GetBustedCount(), 1);
}

TEST_F(ChaseHandlingTest, WithTwoHumansTheArrestIsOnlySpoken) {
    rules->SetData(kNumPlayers, 2);
    for (int type : {0, 4}) {
        rules->SetData(kRaceType, type);
        perpRacer = new PlacedRacer;
        // Each round uses its own entry in the race results, so a count of 1 in both shows one
        // report per arrest and not a sum over the rounds.
        perpRacer->m_carIndex = type == 4 ? 1 : 0;
        perpRacer->type = AI::kPlayer;
        AI::Chase* chase = Running();
        ASSERT_NE(chase, nullptr);
        chase->registerWinner(AI::Chase::kCopsWin);
        perpRacer->setParked();
        d->manageChases();
        EXPECT_EQ(chase->getState(), AI::Chase::kFree) << type;
        EXPECT_EQ(LastRadio(), type == 4 ? 12 : 27) << type;
        // Reported once, by the chase itself in race type 4.
        EXPECT_EQ(race->GetRaceResults(perpRacer->m_carIndex)->GetBustedCount(), 1) << type;
    }
    // A second report of the same arrest would raise this assertion, so its absence confirms that
    // the chase and the dispatcher do not both report.
    EXPECT_FALSE(Asserted("already be disqualified"));
}

TEST_F(ChaseHandlingTest, TheArrestCallbackEndsTheChase) {
    perpRacer->type = AI::kPlayer;
    AI::Chase* chase = Running();
    ASSERT_NE(chase, nullptr);
    chase->registerWinner(AI::Chase::kCopsWin);
    // The arrest state and the progress flag are set by hand, which stands in for a sequence that
    // has been started and is waiting for its callback.
    chase->setState(AI::Chase::kArrest);
    d->setArrestInProgress(true);
    // Nothing happens once the level is over.
    d->LevelDeInit();
    // There is no level to act on here. The busted count of exactly 1 at the end shows that this
    // call reported nothing, since the race is the same throughout.
    AI::CopDispatcher::arrestSequenceCallback(0);
    d->LevelInit();
    // The old pointer belongs to the level that was closed, so a new chase is opened for the
    // callback that does count.
    chase = Running();
    ASSERT_NE(chase, nullptr);
    chase->registerWinner(AI::Chase::kCopsWin);
    chase->setState(AI::Chase::kArrest);
    d->setArrestInProgress(true);
    AI::CopDispatcher::arrestSequenceCallback(0);
    EXPECT_FALSE(chase->isActive());
    EXPECT_FALSE(d->IsArrestSequencePlaying());
    EXPECT_EQ(race->GetRaceResults(0)->GetBustedCount(), 1);
    EXPECT_FALSE(race->IsBeingArrested(0));
}

TEST_F(ChaseHandlingTest, AMissingHelicopterIsReportedOncePerChase) {
    AI::Chase* chase = Running();
    ASSERT_NE(chase, nullptr);
    // The strategy asks for a helicopter although none has been registered. At 30 the perp is too
    // fast for a bust, so the chase keeps running through all five passes.
    chase->getStrategy().helicopter = true;
    perpRacer->setSpeed(30.0f);
    // Drops messages from the set-up, so that only those of the passes below are counted.
    boxes.clear();
    for (int i = 0; i < 5; ++i) {
        Ticks(1);
        d->manageChases();
    }
    int said = 0;
    for (const std::string& b : boxes)
        if (b.find("Helicopter missing!") != std::string::npos) ++said;
    EXPECT_EQ(said, 1);
    EXPECT_EQ(chase->getHelicopter(), nullptr);
}

TEST_F(ChaseHandlingTest, StoppingFreesBothSlotsWithoutReports) {
    perpRacer->type = AI::kPlayer;
    PlacedRacer* other = new PlacedRacer;
    other->type = AI::kPlayer;
    ASSERT_NE(d->joinChase(cop, perpRacer, 0), nullptr);
    ASSERT_NE(d->joinChase(new PlacedCop, other, 0), nullptr);
    // Leaves a win by the cops pending in the first slot. Stopping must discard it, or the pass
    // after it would report a bust.
    d->getChase(0)->registerWinner(AI::Chase::kCopsWin);
    d->stopChases();
    EXPECT_EQ(d->getChase(0)->getState(), AI::Chase::kFree);
    EXPECT_EQ(d->getChase(1)->getState(), AI::Chase::kFree);
    EXPECT_EQ(perpRacer->getChase(), nullptr) << "the perps and cops let go of the slots";
    EXPECT_EQ(other->getChase(), nullptr);
    EXPECT_EQ(cop->getChase(), nullptr);
    // Run after the stop to show that the freed slots leave nothing behind to be reported.
    d->manageChases();
    EXPECT_EQ(race->GetRaceResults(0)->GetBustedCount(), 0);
    EXPECT_EQ(race->GetRaceResults(0)->m_eludedCount, 0);
}

TEST_F(ChaseHandlingTest, AFullCopTableLeavesTheCopOut) {
    // Patrol and roadblock cops have separate tables with their own limits, so the full patrol
    // table does not keep roadblock cops out below.
    for (int i = 0; i < AI::CopDispatcher::kMaxPatrolCops; ++i) EXPECT_TRUE(d->addCop(new PlacedCop));
    EXPECT_FALSE(d->addCop(new PlacedCop));
    EXPECT_EQ(d->getNumCops(), AI::CopDispatcher::kMaxPatrolCops);
    PlacedCop* roadblock[AI::CopDispatcher::kMaxRoadblockCops];
    // The loop variable is a reference to the array element, so each new cop is stored and
    // registered in one expression.
    for (PlacedCop*& r : roadblock) EXPECT_TRUE(d->addRoadblockCop(r = new PlacedCop));
    EXPECT_FALSE(d->addRoadblockCop(new PlacedCop));
    // Roadblock cops are numbered from 100000 in the order they are added, so the third gets
    // 100002.
    EXPECT_EQ(roadblock[2]->getCopNumber(), 100002);
    EXPECT_TRUE(roadblock[2]->isRoadblockCop());
}

TEST_F(ChaseHandlingTest, AnActiveCopBesideAHumanStaysPut) {
    PlacedRacer* human = new PlacedRacer;
    human->type = AI::kPlayer;
    // 10 m from the human is well within the distance at which a cop counts as seen, and a cop in
    // view must not vanish or be moved.
    human->at[0] = 10.0f;
    human->setEnabled(true);
    aiSystem()->setLocalHumanCar(0, human);
    PlacedCop& parked = *new PlacedCop;
    d->addCop(&parked);
    parked.handleEvent(AI::kCopEventSpeedTrap);
    ASSERT_NE(parked.getState(), AI::kCopStateInactivated);
    UpdateList();
    ASSERT_TRUE(parked.isNearHuman());
    const int state = parked.getState();
    // A refused reassignment returns false and has to leave the state untouched, which is why it
    // was noted beforehand.
    EXPECT_FALSE(d->reassign(&parked));
    EXPECT_EQ(parked.getState(), state);
    aiSystem()->setLocalHumanCar(0, nullptr);
}

TEST_F(ChaseHandlingTest, ABackupWithNoRouteBehindIsNotPlaced) {
    AI::Chase* chase = d->joinChase(cop, perpRacer, 0);
    ASSERT_NE(chase, nullptr);
    PlacedCop* second = new PlacedCop;
    PlacedCop* third = new PlacedCop;
    chase->addCop(second);
    chase->addCop(third);
    // Both backups are moved away from where they were built, and a throttle still at zero
    // afterwards shows that neither was set going.
    second->at[2] = third->at[2] = 77.0f;
    // The perp is on no route: the first search fails and nobody after it is placed.
    EXPECT_FALSE(d->placeBackupCops(chase, 1, 3));
    EXPECT_EQ(second->getThrottle(), 0.0f);
    EXPECT_EQ(third->getThrottle(), 0.0f);
    EXPECT_FALSE(Asserted("startPath"));
}

TEST_F(ChaseHandlingTest, NoSpeedTrapBeforeTheSpawnDelay) {
    PlacedCop& idle = *new PlacedCop;
    d->addCop(&idle);
    // The clock has not reached the delay, so the update must leave the registered cop inactive
    // even though it is free.
    AI::gInitialSpawnDelay = 1000;
    d->update();
    EXPECT_EQ(d->getNumEnabledCops(), 0);
    EXPECT_EQ(idle.getState(), AI::kCopStateInactivated);
}

TEST_F(ChaseHandlingTest, AtMostOneSpeedTrapAndNoneBesideAHumanCopCar) {
    AI::gNoLocalCop = true;
    // The limit is worked out during the reset from the flag at that moment, so the reset has to
    // be repeated after each change. The flag is global and is set back at the end.
    d->levelReset();
    EXPECT_EQ(d->getSpawnLocations().getMaxCopsAllowed(), 1u);
    AI::gNoLocalCop = false;
    d->levelReset();
    EXPECT_EQ(d->getSpawnLocations().getMaxCopsAllowed(), 0u);
    AI::gNoLocalCop = true;
}

datakit::LevelLocatorRec ArrestAt(float z) {
    datakit::LevelLocatorRec r;
    r.position[2] = z;
    return r;
}

// Null means that no point finds ground. The comparison is exact, which works because the test
// uses whole numbers that survive loading unchanged apart from their sign.
const float* gGrounded = nullptr;  // the one lifted point that finds ground, by its z
bool GroundedAt(const float position[3]) { return gGrounded && position[2] == *gGrounded; }

// Tests with a level file of their own. The ground check of the dispatcher is a static hook, saved
// at construction and put back after each test, so a test can decide which arrest points have
// ground below them.
class ArrestPointTest : public leveltest::LevelTest {
protected:
    void TearDown() override {
        AI::CopDispatcher::ms_groundBelow = saved;
        gGrounded = nullptr;
        LevelTest::TearDown();
    }
    bool (*saved)(const float*) = AI::CopDispatcher::ms_groundBelow;
    RadioRequests radio;
};

TEST_F(ArrestPointTest, TheNearestGroundedPointWins) {
    AI::CopDispatcher* d = AI::CopDispatcher::instance();
    EXPECT_EQ(d->chooseArrestLocator(), -1);  // no level
    datakit::LevelSection level;
    // Indices 1 and 3 tie at 30 m to test that the earlier one wins, and index 2 lies beyond 2000
    // m.
    level.locators[AI::kLocatorListArrest] = {ArrestAt(100.0f), ArrestAt(30.0f), ArrestAt(3000.0f), ArrestAt(30.0f)};
    WriteLevelDat(datakit::GobSection(), level);
    levelManager()->LevelInit();
    ASSERT_EQ(levelManager()->getNumLocators(AI::kLocatorListArrest), 4);
    AI::CopDispatcher::ms_groundBelow = GroundedAt;
    // The value 1 matches no loaded point. With -100 the grounded index 0 beats index 1 although
    // it is farther away, and with -3000 the grounded point is out of range, so the choice falls
    // back to the nearest, index 1.
    const float far = -3000.0f, near = -100.0f, none = 1.0f;  // loaded z is negated
    const struct {
        const float* grounded;
        int chosen;
    } kCases[] = {
        {&none, 1},  // nothing grounded: the nearest, the earlier of a tie
        {&near, 0},  // a grounded point beats a nearer one in the air
        {&far, 1},   // beyond 2000 m nothing counts as grounded
    };
    for (const auto& c : kCases) {
        gGrounded = c.grounded;
        EXPECT_EQ(d->chooseArrestLocator(), c.chosen) << *c.grounded;
    }
    levelManager()->LevelDeInit();
    gSimRandomOkay = false;
}

TEST_F(ArrestPointTest, ASingleHumansArrestPlaysTheSequenceUntilItsCallback) {
    datakit::LevelSection level;
    level.locators[AI::kLocatorListArrest] = {ArrestAt(40.0f)};
    WriteLevelDat(datakit::GobSection(), level);
    // The level comes first, then the race, then the dispatcher; the end of the test takes them
    // down in the reverse order.
    levelManager()->LevelInit();
    gSimRandomOkay = true;  // as inside a simulation step
    GameRules* rules = gameRules();
    rules->SetData(kNumPlayers, 1);
    rules->SetData(kRaceType, 0);
    raceManager()->CreateRace();
    Race* race = raceManager()->GetRace();
    ASSERT_NE(race, nullptr);
    race->LevelInit();
    AI::CopDispatcher* d = AI::CopDispatcher::instance();
    d->LevelInit();
    aitest::PlacedCop* cop = new aitest::PlacedCop;
    aitest::PlacedRacer* perp = new aitest::PlacedRacer;
    // Present to show that starting the sequence switches off a computer racer that has no part in
    // the arrest.
    aitest::PlacedRacer* rival = new aitest::PlacedRacer;  // a computer racer
    rival->setEnabled(true);
    perp->type = AI::kPlayer;
    perp->m_carIndex = 0;
    AI::Chase* chase = d->joinChase(cop, perp, 0);
    ASSERT_NE(chase, nullptr);
    chase->registerWinner(AI::Chase::kCopsWin);
    perp->setParked();
    // One pass does everything at once: it moves the chase to the arrest state, starts the
    // sequence, sends the radio line and gives up the radio. The bust itself is left for the
    // callback to report.
    d->manageChases();
    EXPECT_EQ(chase->getState(), AI::Chase::kArrest);
    EXPECT_TRUE(d->IsArrestSequencePlaying());
    EXPECT_TRUE(characterSystem()->IsSequencePlaying());
    EXPECT_EQ(radio.last().kind, 7);
    EXPECT_FALSE(speech()->IsRadioReserved());
    EXPECT_FALSE(rival->IsEnabled());
    EXPECT_TRUE(race->IsBeingArrested(0));
    EXPECT_EQ(race->GetRaceResults(0)->GetBustedCount(), 0);  // not before the callback
    // The being-arrested mark lasts 5 s.
    SimClock::Get().Tick();
    d->manageChases();
    EXPECT_TRUE(race->IsBeingArrested(0));
    // With the tick above this makes 299, one short of the 300 that 5 s take at 60 ticks a second,
    // so the mark must still be there. The next tick completes them.
    for (int i = 0; i < 298; ++i) SimClock::Get().Tick();
    d->manageChases();
    EXPECT_TRUE(race->IsBeingArrested(0));
    SimClock::Get().Tick();
    d->manageChases();
    EXPECT_FALSE(race->IsBeingArrested(0));
    // Only the mark has run out: the chase stays in the arrest state until the callback ends it.
    EXPECT_EQ(chase->getState(), AI::Chase::kArrest);
    // The test level has no arrest figures: the sequence's end is the callback alone.
    characterSystem()->SetSequencePlaying(false);
    AI::CopDispatcher::arrestSequenceCallback(0);
    EXPECT_FALSE(chase->isActive());
    EXPECT_FALSE(d->IsArrestSequencePlaying());
    EXPECT_FALSE(race->IsBeingArrested(0));
    EXPECT_EQ(race->GetRaceResults(0)->GetBustedCount(), 1);
    EXPECT_EQ(d->getNumActiveChases(), 0);
    d->LevelDeInit();
    raceManager()->LevelDeInit();
    levelManager()->LevelDeInit();
    gSimRandomOkay = false;
}

}  // namespace aicopchase_test
