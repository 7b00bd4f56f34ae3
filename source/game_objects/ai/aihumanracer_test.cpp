/*
 * Runs a human racer attached to a bare car through Control and checks the steering, pedals and
 * buttons it gives, then when a reset is allowed and what reset clears. The fixture leaves one
 * enabled human in car 0 with the countdown at zero, so each test begins in a running race. The
 * tests move time with Ticks and sample it with Drive, which hands Control a fresh input for each
 * call.
 */
#include "source/game_objects/ai/aihumanracer.h"

#include <gtest/gtest.h>

#include "source/game_objects/ai/aicartestkit_test.h"
#include "source/game_objects/ai/aichase.h"
#include "source/game_objects/ai/aicop.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/common/newton.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/audio/speech.h"

namespace aihumanracer_test {

class HumanRacerTest : public aitest::SystemsTest {
protected:
    HumanRacerTest() : SystemsTest("aihumanracer") {}
    void SetUp() override {
        SystemsTest::SetUp();
        human = new AI::HumanRacer(nullptr);
        car.SetCarIndex(0);
        car.m_humanIndex = 0;
        car.m_body = Newton_Alloc();
        car.SetAIEntity(human);
        human->attachCar(&car);
        human->setEnabled(true);
        // The count lives outside the fixture and one test raises it to 2, so it is set again for
        // each test.
        AI::SetHumanCarCount(1);
        // The race clock runs from here.
        SimClock::Get().SetCountdown(0);
        SimClock::Get().Tick();
        SimClock::Get().CheckCountdown();
    }
    DriverInput Drive() {
        DriverInput c;
        human->Control(c);
        return c;
    }
    Car_tObj car;
    AI::HumanRacer* human = nullptr;
};

TEST_F(HumanRacerTest, ASpikeHitSwervesForASecond) {
    for (int kind : {1, 0}) {
        Ticks(100);
        human->recordSpikeHit(kind);
        // Drive comes before Ticks(1), so t is the number of ticks since the hit: samples 0 to 59
        // swerve, while 60 and 61 show the release.
        for (int t = 0; t < 62; ++t) {
            const DriverInput c = Drive();
            const bool swerving = t < 60;
            EXPECT_EQ(c.steer, swerving ? (kind ? 127 : -127) : 0) << kind << " " << t;
            EXPECT_EQ((c.buttons & kInputHandBrake) != 0, swerving) << kind << " " << t;
            Ticks(1);
        }
    }
    EXPECT_EQ(speech()->GetSpikeStripFlag(), 1);
}

TEST_F(HumanRacerTest, TheEndOfTheRaceForTheCar) {
    // Before race tick 100 the flag is cleared and the player drives on.
    Ticks(48);
    human->setDisabled(true);
    Ticks(1);
    DriverInput c = Drive();
    EXPECT_FALSE(human->isDisabled());
    EXPECT_FALSE(c.buttons & kInputHandBrake);

    // The first part ended before race tick 100; these ticks carry the clock past it, so the flag
    // now stays set.
    Ticks(100);
    human->setDisabled(true);
    trace.clear();
    c = Drive();
    EXPECT_TRUE(c.buttons & kInputHandBrake);  // held at first
    EXPECT_EQ(c.gas + c.brake, 0);
    Ticks(1201);
    c = Drive();
    EXPECT_FALSE(c.buttons & kInputHandBrake);  // then let go
    EXPECT_EQ(c.gas + c.brake, 0);
    EXPECT_TRUE(human->isDisabled());
}

TEST_F(HumanRacerTest, ACheckpointTimeOutBrakes) {
    human->setRaceOver(true);
    const DriverInput c = Drive();
    EXPECT_EQ(c.gas, 0);
    EXPECT_EQ(c.brake, 35);  // one human: gently
    AI::SetHumanCarCount(2);
    aitest::IdleDriver* finished = new aitest::IdleDriver;  // the entity list owns it
    finished->setFinished(true);
    finished->m_carIndex = 1;
    EXPECT_EQ(Drive().brake, 127);  // the other human has finished
    finished->m_carIndex = -1;  // no car 1 any more
    // The index was written straight to the field, so the list is told before Control looks for
    // the other human again.
    AI::Entity::List::noteChange();
    EXPECT_EQ(Drive().brake, 35);
}

TEST_F(HumanRacerTest, ResetOnlyAwayFromTheChasingCops) {
    EXPECT_TRUE(human->AIHumanRacer_MayReset());  // no chase
    AI::Chase chase;
    // A cop that stands where the test puts it: its update is empty, so updating the list does not
    // move it.
    struct Cop : AI::AICop {
        Cop() : AICop(nullptr) {}
        const float* getPosition() const override { return at; }
        void update() override {}
        float at[3] = {};
    };
    Cop* cop = new Cop;
    cop->setEnabled(true);
    chase.setPerp(human);
    chase.addCop(cop);
    human->join(&chase);
    EXPECT_FALSE(human->isChaseable());
    // The two positions lie either side of the 10 that the expectation uses: 9 refuses the reset
    // and 11 allows it.
    for (float x : {9.0f, 11.0f}) {
        cop->at[0] = x;
        AI::Entity::ms_list->update();
        AI::Entity::ms_list->update();
        EXPECT_EQ(human->AIHumanRacer_MayReset(), x > 10.0f) << x;
    }
    human->leave(&chase);
    EXPECT_TRUE(human->isChaseable());
    EXPECT_TRUE(human->AIHumanRacer_MayReset());
}

TEST_F(HumanRacerTest, ResetClearsTheRaceFlags) {
    human->setDisabled(true);
    human->setRaceOver(true);
    human->reset();
    EXPECT_FALSE(human->isDisabled());
    EXPECT_EQ(human->getRaceOver(), 0);
    EXPECT_TRUE(human->IsEnabled());
}

}  // namespace aihumanracer_test
