/*
 * Tests the replay at two levels. ReplayTest feeds made-up inputs straight into Record and
 * compares what Play returns, including the look-ahead, a full buffer and a missing one.
 * ReplayRaceTest drives a real car over flat ground with scripted keys, first recording and then
 * replaying, and compares the car's state after every step. Both rely on SetReplay being called
 * before LevelReset, which chooses between recording and playback, and on FinishRecording to set
 * the end that playback stops at.
 */
#include "source/utilities/input/replay.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "source/game_objects/ai/aicarbase.h"
#include "source/game_objects/car/carmanager.h"
#include "source/game_objects/fe/fe.h"
#include "source/game_objects/track/streamer.h"
#include "source/game_objects/track/worldtestkit_test.h"
#include "source/sim/gob_manager/leveltestkit_test.h"
#include "source/sim/physics/psimrefcar_test.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/input/carinput.h"
#include "source/utilities/input/inputmediator.h"
#include "source/utilities/input/pcdevice.h"

namespace replay_test {

enum { kKeyLeft = 0xCB, kKeyRight = 0xCD, kKeyA = 0x1E };
// What the front end's mode reads once a replay has ended.
enum { kResultEndReplay = 23 };

// Controls that can be computed again from the step number, so playback needs no stored copy to
// compare with. Steer runs through -127..127; gas and brake wrap at 256, so step 999 has gas 6993
// % 256 = 81.
DriverInput Input(int step) {
    DriverInput in;
    in.steer = int8_t(step % 255 - 127);
    in.gas = uint8_t(step * 7);
    in.brake = uint8_t(step * 3);
    in.buttons = uint32_t(step) << 1;  // bit 0 belongs to the direction
    return in;
}

bool Same(const DriverInput& a, const DriverInput& b) { return std::memcmp(&a, &b, sizeof(a)) == 0; }

class ReplayTest : public leveltest::LevelTest {
protected:
    ReplayTest() { folder = "replaytest"; }
    void SetUp() override {
        LevelTest::SetUp();
        r = replay();
        // LevelReset reads this flag, so it has to be cleared first for the test to start out
        // recording.
        gameRules()->SetReplay(false);
        r->LevelReset();
    }
    void TearDown() override {
        gameRules()->SetReplay(false);
        LevelTest::TearDown();
    }
    // Records steps 0..count-1, the streamer moving a compartment on every 100 steps and turning
    // at every 300.
    void RecordSteps(int count) {
        for (int step = 0; step < count; ++step) {
            // Step 250 is in compartment 2 facing forward; step 350 is in compartment 3 facing
            // backward.
            track()->SetCurrentCompartment(0, step / 100);
            track()->SetPlayerForward(0, step / 300 % 2 == 0);
            const DriverInput in = Input(step);
            r->Record(0, &in);
        }
    }
    Replay* r = nullptr;
};

TEST_F(ReplayTest, PlaysBackEveryRecordedInputWithTheStreamersLookAhead) {
    RecordSteps(1000);
    r->FinishRecording();
    EXPECT_EQ(r->GetEnd(), 1000u);
    EXPECT_EQ(std::string(r->GetFileName()), "replay.tz2");

    gameRules()->SetReplay(true);
    r->LevelReset();
    // Neither 99 nor 9 is a recorded value, so a call that wrote nothing would be noticed.
    uint32_t compartment = 99;
    uint8_t forward = 9;
    // Before the first Play this comes from entry 0, which LevelReset looked up.
    r->GetStreamerState(0, &compartment, &forward);
    EXPECT_EQ(compartment, 0u);
    EXPECT_EQ(forward, 1);
    for (int step = 0; step < 1000; ++step) {
        DriverInput out;
        ASSERT_TRUE(r->Play(0, &out)) << step;
        DriverInput want = Input(step);
        // Input leaves bit 0 clear; Record filled it with the direction, so the expected value
        // needs it too.
        want.buttons |= step / 300 % 2 == 0 ? uint32_t(kInputReplayDirection) : 0u;
        ASSERT_TRUE(Same(out, want)) << step;
        // After the last entry there is no next one, and the look-ahead keeps its old value.
        if (step + 1 < 1000) {
            r->GetStreamerState(0, &compartment, &forward);
            ASSERT_EQ(compartment, uint32_t((step + 1) / 100)) << step;
            ASSERT_EQ(forward, (step + 1) / 300 % 2 == 0 ? 1 : 0) << step;
        }
    }
    DriverInput out;
    // The count has reached the end of 1000, so Play refuses before it touches the output or the
    // index.
    EXPECT_FALSE(r->Play(0, &out));
    r->GetLastInput(&out);
    EXPECT_EQ(out.gas, Input(999).gas);

    // The end stays over a reset: the same recording plays again.
    r->LevelReset();
    EXPECT_TRUE(r->Play(0, &out));
    EXPECT_EQ(out.gas, Input(0).gas);
}

TEST_F(ReplayTest, ALongRecordingKeepsItsFirstStepsAndTheLatest) {
    const int steps = int(kReplayEntriesPerPage) + 50;
    RecordSteps(steps);
    // The end is already set without FinishRecording, because Record sets it whenever the buffer
    // is full.
    EXPECT_EQ(r->GetEnd(), kReplayEntriesPerPage - 1);
    EXPECT_EQ(r->GetIndex(), kReplayEntriesPerPage - 1);
    DriverInput last;
    r->GetLastInput(&last);
    // The index stays at 21599, so the last input is entry 21598, the last one that was not
    // written over.
    EXPECT_EQ(last.gas, Input(int(kReplayEntriesPerPage) - 2).gas);
    r->FinishRecording();

    gameRules()->SetReplay(true);
    r->LevelReset();
    DriverInput out;
    int played = 0;
    while (r->Play(0, &out)) ++played;
    EXPECT_EQ(played, int(kReplayEntriesPerPage) - 1);
    // The Play that ended the loop returned before writing, so the output still holds the last
    // entry played.
    EXPECT_EQ(out.gas, Input(int(kReplayEntriesPerPage) - 2).gas);
    // The entry written over holds the latest step; GetLastInput clamps to the buffer.
    r->GetLastInput(&out);
    EXPECT_EQ(out.gas, Input(int(kReplayEntriesPerPage) - 2).gas);
    r->Rewind();
    r->GetLastInput(&out);
    // At index 0 there is no previous entry, and entry 0 is returned.
    EXPECT_EQ(out.gas, Input(0).gas);
}

TEST_F(ReplayTest, WithoutAFinishedRecordingOrABufferNothingPlays) {
    gameRules()->SetReplay(true);
    r->LevelReset();
    DriverInput out;
    // Needs a Replay that has not recorded yet: neither Rewind nor LevelReset clears the end.
    EXPECT_FALSE(r->Play(0, &out)) << "end 0: the replay ends at once";

    r->SystemDeInit();
    gameRules()->SetReplay(false);
    r->LevelReset();
    const DriverInput in = Input(5);
    r->Record(0, &in);
    // Record returns before counting when there is no buffer, so the end set next is 0 as well.
    EXPECT_EQ(r->GetFrameCount(), 0u);
    r->FinishRecording();
    EXPECT_FALSE(r->Play(0, &out));
    r->SystemInit();
    Log();
    r->LevelDeInit();
    EXPECT_NE(Log().find("replay: start level deinit"), std::string::npos);
}

// A driver whose controls are the human's: polled and recorded, or taken from the replay.
struct HumanDriver : AI::CarBase {
    HumanDriver() : CarBase(nullptr) {}
    int getType() const override { return AI::kPlayer; }
    // Left empty because Race::Run calls Control itself, once per step.
    void update() override {}
    void Control(DriverInput& controls) override { readHumanControls(controls); }
};

ControlBinding Key(int scanCode) {
    ControlBinding b;
    b.SetKey(uint32_t(scanCode));
    return b;
}

// One race of a fresh car on flat ground: the human's keys from a script, one car step per odd
// simulation step. The car's state after every step.
struct Race {
    struct State {
        float position[3], velocity[3], orientation[9];
        // Compares bits, not values, so even 0.0 and -0.0 differ; 15 floats leave no padding that
        // could upset it.
        bool operator==(const State& o) const { return std::memcmp(this, &o, sizeof(*this)) == 0; }
    };
    std::vector<State> states;

    // Records or replays depending on the SetReplay flag. It stops early when the front end's mode
    // leaves 0, so the number of states tells at which step a replay ended. A nudgeAt of -1
    // matches no step.
    void Run(int steps, int nudgeAt = -1) {
        psimtest::ResetClock(true);
        psimtest::ReferenceCar car;
        psimtest::MakeDrivable(car);
        psimtest::OnPhysics physics(car);
        // The AI system owns its drivers.
        HumanDriver& driver = *new HumanDriver;
        car->m_humanIndex = 0;
        driver.attachCar(car.get());
        driver.setEnabled(true);
        car->SetAIEntity(&driver);
        // The replay takes its x position from the car in slot 0, so the car has to be there
        // before the first Control call.
        carManager()->SetCar(0, car.get());
        gameRules()->SetLocalCar(0, 0);
        replay()->LevelReset();
        // The mode is tested only before a step, so the step in which the replay ends is still
        // simulated and stored.
        for (int step = 0; step < steps && frontEnd()->GetMode() == 0; ++step) {
            // Gas is held for 70 of every 90 steps, left for steps 41-59 of every 120 and right
            // for steps 101-149 of every 150, which mixes straights, turns and coasting.
            PCDevice_SetKeyState(kKeyA, step % 90 < 70);
            PCDevice_SetKeyState(kKeyLeft, step % 120 > 40 && step % 120 < 60);
            PCDevice_SetKeyState(kKeyRight, step % 150 > 100);
            // Moved before Control, so the check in Play sees it in the same step. The car must be
            // within 256 of the origin in x: beyond that floats are about 3e-5 apart and 1e-5
            // would round away.
            if (step == nudgeAt) car->GetBody()->position[0] += 1e-5f;
            DriverInput controls;
            driver.Control(controls);
            carInputEventHandler()->ApplyInput(&driver, controls);
            physics.Step();
            const Newton* b = car->GetBody();
            State s;
            std::memcpy(s.position, b->position, sizeof(s.position));
            std::memcpy(s.velocity, b->linearVel, sizeof(s.velocity));
            std::memcpy(s.orientation, b->orientMat, sizeof(s.orientation));
            states.push_back(s);
        }
        // Also runs after a replay. A complete one has played up to the end and leaves it
        // unchanged; one cut short at step 120 moves the end to 120.
        replay()->FinishRecording();
        for (int k : {kKeyA, kKeyLeft, kKeyRight}) PCDevice_SetKeyState(k, false);
        // The car dies with this function while the driver lives on, so the slot and both links
        // between them are cleared here.
        carManager()->SetCar(0, nullptr);
        car->SetAIEntity(nullptr);
        driver.attachCar(nullptr);
        driver.setEnabled(false);
    }
};

class ReplayRaceTest : public ReplayTest {
protected:
    void SetUp() override {
        ReplayTest::SetUp();
        // Flat ground in the race's own streamer, which the wall tests ask too.
        datakit::MeshSim mesh;
        mesh.quads = {worldtest::Quad(-5000, -5000, 5000, 5000, 0.0f, nullptr, 1)};
        mesh.BuildGrid(100.0f);
        ground = datakit::WriteMeshSim(mesh);
        track()->GetCompartmentSimData(0, 0)->Attach(ground.data(), uint32_t(ground.size()));
        track()->SetNumCompartments(1);
        carInputEventHandler()->RegisterForInput();
        inputSystem()->SetBinding(kBindGas, Key(kKeyA));
        inputSystem()->SetBinding(kBindLeft, Key(kKeyLeft));
        inputSystem()->SetBinding(kBindRight, Key(kKeyRight));
        // Run loops only while the mode is 0, so a result left from before would stop it at the
        // first step.
        frontEnd()->SetResult(0);
    }
    void TearDown() override {
        psimtest::ResetClock(false);
        // Unloaded while the bytes in ground still exist; they go away with the fixture.
        track()->GetCompartmentSimData(0, 0)->Unload();
        carInputEventHandler()->UnregisterForInput();
        ReplayTest::TearDown();
    }
    datakit::Bytes ground;
};

TEST_F(ReplayRaceTest, AReplayDrivesTheRecordedRaceAgainExactly) {
    Race recorded;
    recorded.Run(400);
    ASSERT_EQ(recorded.states.size(), 400u);
    const Race::State& last = recorded.states.back();
    // More than 10 units from the origin in the ground plane. A car that never moved would make
    // the comparison below pass without proving anything.
    ASSERT_GT(last.position[0] * last.position[0] + last.position[2] * last.position[2], 100.0f)
        << "the car went somewhere";

    gameRules()->SetReplay(true);
    Race replayed;
    replayed.Run(400);
    ASSERT_EQ(replayed.states.size(), 400u);
    for (size_t i = 0; i < 400; ++i) ASSERT_TRUE(replayed.states[i] == recorded.states[i]) << "step " << i;
    EXPECT_EQ(frontEnd()->GetMode(), 0);
    EXPECT_FALSE(BoxSays("out of synch"));

    // One step more than the recording ends the replay.
    Race longer;
    // The recording covers steps 0..399. At step 400 Play returns false and the mode changes, but
    // that step is still stored, which makes 401 states.
    longer.Run(401);
    EXPECT_EQ(frontEnd()->GetMode(), kResultEndReplay);
    EXPECT_EQ(longer.states.size(), 401u);
}

TEST_F(ReplayRaceTest, TheSmallestDifferenceInTheFirstCarsXEndsTheReplay) {
    Race recorded;
    recorded.Run(200);
    gameRules()->SetReplay(true);
    Race replayed;
    replayed.Run(200, 120);
    EXPECT_EQ(frontEnd()->GetMode(), kResultEndReplay);
    // Steps 0..119 match and step 120 finds the nudge, so 121 states are stored instead of 200.
    EXPECT_EQ(replayed.states.size(), 121u) << "the step that found it was the last";
    EXPECT_TRUE(BoxSays("player car is out of synch, end replay!"));
}

}  // namespace replay_test
