// The player's cop car: the siren opens a chase with the nearest car ahead; roadblock, backup and
// helicopter requests, spaced out and once per chase.
#include "source/game_objects/ai/aiplayercop.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "source/game_objects/ai/aicoptestkit_test.h"
#include "source/game_objects/ai/aispikestrip.h"
#include "source/game_objects/car/car.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/race/racemanager.h"
#include "source/utilities/audio/speech.h"
#include "source/utilities/input/pcdevice.h"
#include "source/utilities/system_init/argmanager.h"

namespace aiplayercop_test {

using namespace aitest;

constexpr int kTacticSound = 114 * 1000 + 9;

class PlayerCopTest : public PoliceTest {
protected:
    PlayerCopTest() : PoliceTest("aiplayercop") {}
    void SetUp() override {
        PoliceTest::SetUp();
        for (int key = 0; key < 256; ++key) PCDevice_SetKeyState(key, false);
        car.SetCarIndex(1);
        car.m_body = Newton_Alloc();
        Newton_Init(car.m_body, 1500.0f, 0.9f, 0.7f, 2.2f, 0, 0);
        cop = new PlacedPlayerCop;
        car.SetAIEntity(cop);
        cop->attachCar(&car);
        cop->setEnabled(true);
        raceManager()->CreateRace();
        for (int kind : {3, 7, 8}) gameRules()->SetEventLimit(kind, 5);
        SimClock::Get().SetCountdown(0);
        Ticks(1);
        SimClock::Get().CheckCountdown();
    }
    void TearDown() override {
        for (int key = 0; key < 256; ++key) PCDevice_SetKeyState(key, false);
        PoliceTest::TearDown();
    }
    // A racer of the race's table standing at the world point.
    PlacedRacer* Racer(float x, float z) {
        PlacedRacer* r = new PlacedRacer;
        r->at[0] = x;
        r->at[2] = z;
        r->setEnabled(true);
        aiSystem()->addRacer(r);
        return r;
    }
    // One update of the player's controls with the key held.
    void Press(int key) {
        PCDevice_SetKeyState(key, true);
        DriverInput controls;
        cop->Control(controls);
    }
    void Release(int key) {
        PCDevice_SetKeyState(key, false);
        DriverInput controls;
        cop->Control(controls);
    }
    bool Siren() { return car.GetControl().IsSirenOn(); }
    int Count(const char* name, int argument) const {
        int n = 0;
        for (size_t i = 0; i < trace.size(); ++i) n += trace[i] == name && arguments[i] == argument;
        return n;
    }

    Car_tObj car;
    PlacedPlayerCop* cop = nullptr;
};

TEST_F(PlayerCopTest, TheSirenChasesTheNearestCarAheadOnly) {
    PlacedRacer* far = Racer(0.0f, -600.0f);   // ahead is -z in the world
    PlacedRacer* behind = Racer(0.0f, 40.0f);
    UpdateList();
    Press(AI::AIPlayerCop::kSirenKey);
    EXPECT_EQ(cop->getChase(), nullptr);
    EXPECT_FALSE(Siren());

    // A later press looks again.
    Release(AI::AIPlayerCop::kSirenKey);
    far->at[2] = -120.0f;
    PlacedRacer* nearer = Racer(10.0f, -60.0f);
    UpdateList();
    trace.clear();
    arguments.clear();
    Press(AI::AIPlayerCop::kSirenKey);
    ASSERT_NE(cop->getChase(), nullptr);
    EXPECT_EQ(cop->getChase()->getPerp(), nearer);
    EXPECT_TRUE(Siren());
    EXPECT_TRUE(cop->getChase()->getSupportCalled());
    EXPECT_GE(Count("Speech::PoliceRadio", 1), 1);
    (void)behind;

    // During the chase the siren button does nothing.
    Release(AI::AIPlayerCop::kSirenKey);
    Press(AI::AIPlayerCop::kSirenKey);
    EXPECT_TRUE(Siren());
    EXPECT_EQ(cop->getChase()->getPerp(), nearer);
}

TEST_F(PlayerCopTest, RequestsAreSpacedOutAndOncePerChase) {
    ArgManager::SetFlag(ARG_AIPRINT, 1);
    AI::CopDispatcher* d = AI::CopDispatcher::instance();
    d->addRoadblockCop(new PlacedCop);
    d->addRoadblockCop(new PlacedCop);
    d->getSpikestrips().add(new AI::Spikestrip(nullptr));
    PlacedCop* backup = new PlacedCop;
    d->addCop(backup);
    Tune(AI::kTunePlayerRoadblockWaitTime, 2.0f);
    PlacedRacer* perp = Racer(0.0f, -50.0f);
    cop->initiateChase(perp, 0);
    AI::Chase* chase = cop->getChase();
    ASSERT_NE(chase, nullptr);
    Ticks(400);

    // A roadblock: placed only once the wait is over; another meanwhile is refused.
    trace.clear();
    arguments.clear();
    Press(AI::AIPlayerCop::kRoadblockKey);
    const int32_t due = cop->getRoadblockRequestTick();
    EXPECT_EQ(due, AI::Now() + 120);
    EXPECT_EQ(d->getRoadblockChase(), chase);
    EXPECT_EQ(Count("Speech::PoliceRadio", 21) + Count("Speech::PoliceRadio", 28), 1);
    EXPECT_EQ(Count("AudioClc_PlaySound", kTacticSound), 0);
    Press(AI::AIPlayerCop::kRoadblockKey);  // held: refused
    EXPECT_EQ(Count("AudioClc_PlaySound", kTacticSound), 1);
    Release(AI::AIPlayerCop::kRoadblockKey);
    Press(AI::AIPlayerCop::kRoadblockKey);
    EXPECT_EQ(Count("AudioClc_PlaySound", kTacticSound), 2);
    Release(AI::AIPlayerCop::kRoadblockKey);
    EXPECT_EQ(chase->getStrategy().roadblock, -1);

    // Backup 4 s after the roadblock: too soon, with the log line and the sound.
    Ticks(240);
    testing::internal::CaptureStdout();
    Press(AI::AIPlayerCop::kBackupKey);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_NE(log.find("AIPlayerCop:: minimum duration between advanced tactic calls enforced!"), std::string::npos);
    EXPECT_EQ(Count("AudioClc_PlaySound", kTacticSound), 3);
    EXPECT_EQ(chase->getNumCops(), 1);
    Release(AI::AIPlayerCop::kBackupKey);

    // The wait is long over: the roadblock of the drawn type is called for.
    EXPECT_GE(AI::Now(), due);
    EXPECT_EQ(cop->getRoadblockRequestTick(), 0);
    EXPECT_EQ(chase->getStrategy().roadblock, cop->getRoadblockType());

    // Backup once the interval has passed, then never again in this chase.
    Ticks(120);
    trace.clear();
    arguments.clear();
    Press(AI::AIPlayerCop::kBackupKey);
    EXPECT_EQ(chase->getNumCops(), 2);
    EXPECT_TRUE(cop->isBackupUsed());
    EXPECT_EQ(Count("Speech::PoliceRadio", 0), 1);
    EXPECT_EQ(Count("Speech::PoliceRadio", 25), 1);
    // Between the two radio messages, the area sentence.
    std::vector<std::string> said;
    for (size_t i = 0; i < trace.size(); ++i)
        if (trace[i] == "Speech::AreaSentence" || (trace[i] == "Speech::PoliceRadio" && (arguments[i] == 0 || arguments[i] == 25)))
            said.push_back(trace[i] + " " + std::to_string(arguments[i]));
    EXPECT_EQ(said, (std::vector<std::string>{"Speech::PoliceRadio 0", "Speech::AreaSentence 0", "Speech::PoliceRadio 25"}));
    Release(AI::AIPlayerCop::kBackupKey);
    Ticks(400);
    d->addCop(new PlacedCop);
    Press(AI::AIPlayerCop::kBackupKey);
    EXPECT_EQ(chase->getNumCops(), 2);
    EXPECT_EQ(Count("AudioClc_PlaySound", kTacticSound), 1);
}

TEST_F(PlayerCopTest, AHelicopterTheRaceRefusesIsAskedForQuietlyAfterwards) {
    PlacedRacer* perp = Racer(0.0f, -50.0f);
    cop->initiateChase(perp, 0);
    ASSERT_NE(cop->getChase(), nullptr);
    Ticks(400);
    trace.clear();
    arguments.clear();
    // None is free: asked for and refused on the radio; the race did grant it.
    Press(AI::AIPlayerCop::kHelicopterKey);
    EXPECT_EQ(Count("Speech::PoliceRadio", 13), 1);
    EXPECT_EQ(Count("Speech::PoliceRadio", 14), 1);
    EXPECT_FALSE(speech()->IsHelicopterRefused(0));
    EXPECT_FALSE(cop->isHelicopterUsed());
    EXPECT_EQ(cop->getChase()->getHelicopter(), nullptr);
    Release(AI::AIPlayerCop::kHelicopterKey);

    // The race refuses: said once more, then only the refusal sound.
    gameRules()->SetEventLimit(7, 0);
    Press(AI::AIPlayerCop::kHelicopterKey);
    Release(AI::AIPlayerCop::kHelicopterKey);
    EXPECT_EQ(Count("Speech::PoliceRadio", 14), 2);
    EXPECT_TRUE(speech()->IsHelicopterRefused(0));
    Press(AI::AIPlayerCop::kHelicopterKey);
    EXPECT_EQ(Count("Speech::PoliceRadio", 13), 2);
    EXPECT_EQ(Count("Speech::PoliceRadio", 14), 2);
    EXPECT_EQ(Count("AudioClc_PlaySound", kTacticSound), 1);
}

TEST_F(PlayerCopTest, TheRaceEndedHoldsTheCarOnTheHandbrake) {
    Ticks(200);  // the race clock is past its first 100 ticks
    cop->setDisabled(true);
    DriverInput controls;
    controls.buttons = 0x10000u | 0x4u;
    cop->Control(controls);
    EXPECT_TRUE(cop->isDisabled());
    EXPECT_EQ(controls.buttons & 0x2u, 0x2u);
    EXPECT_EQ(controls.gas, 0);
    Ticks(1201);
    DriverInput later;
    cop->Control(later);
    EXPECT_EQ(later.buttons, 0u);
}

}  // namespace aiplayercop_test
