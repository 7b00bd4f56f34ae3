/*
 * Exercises the simulation's clock, step loop, random generator, event registry and debug keys,
 * and compares the results with exact numbers and call sequences. The fixture puts the shared
 * globals into a known state before each test. Its two hooks collect what happens meanwhile: one
 * fills the trace and its arguments, the other the texts of assert boxes. Several tests push the
 * wall clock ahead with behindBy, run frames, then read the ticks and the trace. The trace and its
 * arguments have to be cleared together, or their indices no longer match.
 */
#include "source/sim/simulation/simulation.h"
#include "source/game_objects/fe/hudmap.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/tarn/timer.h"
#include "port/win/clock.h"
#include "port/win/win.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/game_objects/common/newton.h"
#include "source/game_objects/fe/fe.h"
#include "source/sim/event/ceventmanager.h"
#include "source/sim/gob_manager/gobmanager.h"
#include "source/sim/network/client.h"
#include "source/sim/network/netgame.h"
#include "source/sim/network/server.h"
#include "source/sim/physics/antiphysics.h"
#include "source/sim/race/gamerules.h"
#include "source/utilities/audio/audioclc.h"
#include "source/utilities/audio/pc/audio.h"
#include "source/utilities/debug/calltrace.h"
#include "tests/support/installtestkit.h"
#include "source/utilities/input/inputmediator.h"
#include "source/utilities/input/pcdevice.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/utilities/text/textsys.h"

namespace simulation_test {

// An event object with an empty handler, so registration, reference counts and inbox processing
// can be watched without a message having any effect.
struct Receiver : CEventObject {
    void HandleMessage(EventMessage*) override {}
};

// The hooks set in SetUp capture this fixture, so TearDown has to take them out again before its
// vectors are destroyed.
class SimTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        // Runs once for the suite, before the first SetUp creates any system.
        ArgManager::Clear();
        TextSys_SetLanguage(TEXT_ENGLISH);
        MemClass_InitHeap();
    }
    void SetUp() override {
        // Answering "ignore" lets the code after a failed assert go on, so a test can check both
        // the box's text and what happened next.
        Win_SetMessageBoxHook([this](const MsgBoxInfo& box) {
            boxes.push_back(box.text);
            return IDIGNORE;
        });
        ClearInitError();
        InstallTestKit_WriteAIRacers();
        SystemManager_Create();
        SimClock::Get().Reset();
        gAntiPhysicsMode = 0;
        gAudioActive = true;
        // As at a level's start: no sound state, cars or bodies left over from other tests.
        AudioClc_LevelInit();
        Newton_InitPool();
        Sim_ClearRegistry();
        // Map view and sound number outlast a test, and the DebugKeys test counts up from zero.
        Sim_SetDebugKeyState({0, 0, 0, 0});
        // A key left down by an earlier test would act in the first step that looks at the keys.
        for (int key = 0; key < 256; ++key) PCDevice_SetKeyState(key, false);
        // The two vectors grow together: args[i] is the argument of the call named in trace[i].
        CallTrace_SetHook([this](const char* name, int argument) {
            trace.push_back(name);
            args.push_back(argument);
        });
    }
    void TearDown() override {
        CallTrace_SetHook({});
        // The directors are members of the fixture, so the global pointers to them must go before
        // the fixture does.
        gCameraDirectors[0] = gCameraDirectors[1] = nullptr;
        // The box hook is still in place here, so an assert during shutdown is answered by the
        // hook too.
        SystemManager_Shutdown();
        Win_SetMessageBoxHook(nullptr);
        gAntiPhysicsMode = 0;
        gAudioActive = false;
        gAudioPaused = false;
    }
    int count(const std::string& name) const {
        int n = 0;
        // The comparison counts as 0 or 1.
        for (auto& t : trace) n += t == name;
        return n;
    }
    // Puts the wall clock the given number of steps ahead of the ticks.
    void behindBy(int steps) {
        SimClock& clock = SimClock::Get();
        // For 40 steps at tick 0 this sets 40 / 60 + 0.001, about 0.6677 s. The extra millisecond,
        // far less than a step of 16.7 ms, keeps single-precision rounding from landing just below
        // the last whole step.
        clock.SetWallSeconds((clock.GetTicks() + steps) / 60.0f + 0.001f);
    }

    std::vector<std::string> boxes, trace;
    std::vector<int> args;
    SSCameraDirector directors[2];
};

TEST_F(SimTest, ClockConversionsAndTimerTask) {
    // 0.999 * 60 is 59.94, and the fraction is cut off, not rounded.
    EXPECT_EQ(Sim_SecondsToTicks(0.999f), 59);
    EXPECT_EQ(Sim_SecondsToTicks(5.0f), 300);
    EXPECT_EQ(Sim_SecondsToTicks(0.0f), 0);
    EXPECT_EQ(gSimCountdownLength, 300);

    SimClock& clock = SimClock::Get();
    // Every second call of the 120 Hz task moves the wall clock by a single-precision 1/60.
    for (int i = 0; i < 4; ++i) SimClock_TimerTask();
    // Four calls give two moves, about 0.0333 s. The groups of calls here are even in number, so
    // the result doesn't depend on which of its two phases the task starts in.
    EXPECT_FLOAT_EQ(clock.GetWallSeconds(), 2 * 0.016666668f);
    clock.Pause();
    for (int i = 0; i < 4; ++i) SimClock_TimerTask();
    EXPECT_FLOAT_EQ(clock.GetWallSeconds(), 2 * 0.016666668f);
    clock.Unpause();
    // At half speed two calls make one move of 1/120 s, about 0.0083 s.
    clock.SetTimeScale(0.5f);
    clock.SetWallSeconds(0.0f);
    for (int i = 0; i < 2; ++i) SimClock_TimerTask();
    EXPECT_FLOAT_EQ(clock.GetWallSeconds(), 0.5f * 0.016666668f);
    // Reset restores the time scale as well as the seconds, so a slowed clock doesn't carry over.
    clock.Reset();
    EXPECT_EQ(clock.GetTimeScale(), 1.0f);
    EXPECT_EQ(clock.GetWallSeconds(), 0.0f);
}

TEST_F(SimTest, FrameCatchesUpAtMostFifteenSteps) {
    behindBy(40);
    // Forty steps are due: two full frames of 15, the remaining 10, then a frame with nothing left
    // to do.
    for (int expected : {15, 15, 10, 0}) {
        int before = SimClock::Get().GetTicks();
        trace.clear();
        args.clear();
        Sim_RunFrame();
        EXPECT_EQ(SimClock::Get().GetTicks() - before, expected);
        EXPECT_EQ(count("Bench_Update"), expected);
        if (expected) {
            // The frame's last traced call carries the zero-based index of the last step, so a
            // frame of 15 steps ends with 14. A frame without steps has no index to check.
            EXPECT_EQ(args[trace.size() - 1], expected - 1);
        }  // the step index in the frame
    }
    EXPECT_FALSE(SimClock::Get().IsBehind());
}

TEST_F(SimTest, PausedOrAntiPhysicsRunsNoStepButPollsAndUpdatesCameras) {
    // Only the first slot gets a director, so a single camera update shows in each trace.
    gCameraDirectors[0] = &directors[0];
    behindBy(5);
    // Five steps are due, yet the ticks stay at 0: a pause outweighs any lag.
    SimClock::Get().Pause();
    Sim_RunFrame();
    EXPECT_EQ(SimClock::Get().GetTicks(), 0);
    EXPECT_EQ(trace, (std::vector<std::string>{"SSCameraDirector::Update", "PCDevice_Poll"}));

    SimClock::Get().Unpause();
    // The frame begins with the mode off and five steps still due. The key is polled and acted on
    // before the first step could run, so the ticks stay at 0 here too.
    PCDevice_SetKeyState(AntiPhysics::kKeyMode, true);  // F: mode 1
    trace.clear();
    args.clear();
    Sim_RunFrame();
    EXPECT_EQ(SimClock::Get().GetTicks(), 0);
    // The debug keys update the cameras themselves while the mode is on; the director switches
    // to its debug camera.
    EXPECT_EQ(trace, (std::vector<std::string>{"PCDevice_Poll", "SSCameraDirector::Update",
                                                "CarParticle::ClearDrawnFlags"}));
    PCDevice_SetKeyState(AntiPhysics::kKeyMode, false);
    Sim_DebugKeys();  // let go of F: the next press counts again
}

TEST_F(SimTest, StepRunsItsNeighboursInOrder) {
    gCameraDirectors[0] = &directors[0];
    gCameraDirectors[1] = &directors[1];
    directors[1].m_view = 1;
    Receiver receiver;
    // One registered object accounts for the single ProcessInbox entry at the head of both lists.
    Sim_RegisterWithSim(&receiver);
    gameRules()->SetNumCars(4);
    GOBManager objects;  // no definitions: an empty level
    gGOBDatabase = &objects;

    Sim_MainGameLoopOneIteration(1);
    const std::vector<std::string> odd = {
        "CEventObject::ProcessInbox", "Streamer::Update", "NetGame::Update", "StartLine::Update",
        "AI::System::Update", "Collide_PostStep", "CarManager::Update", "AI::Scheduler::tick",
        "Collide_Step", "AI::System::StepUpdate", "CarManager::ProcessImpacts",
        "GOBManager::Update", "CharacterSystem::UpdateActors", "StaticRefs_RefileMoved", "AudioClc_Update",
        "CarParticle::Update", "Streamer::NotifyPlayerPosition",
        "Streamer::NotifyPlayerPosition", "ParticleSystem::Update", "SSCameraDirector::Update",
        "SSCameraDirector::Update", "AI::PathRecorder::Update", "RaceManager::Update"};
    // The whole list is compared, so a call that is added, dropped or moved within the step fails
    // here.
    EXPECT_EQ(trace, odd);
    // The step closes the window for random draws again before it returns.
    EXPECT_FALSE(gSimRandomOkay);

    trace.clear();
    args.clear();
    // Three things differ from the first step: sound off, replay on and an even step number. The
    // shorter list shows their joint effect, with ReplayUpdate in place of the streamer's normal
    // update.
    gAudioActive = false;
    gameRules()->SetReplay(true);
    Sim_MainGameLoopOneIteration(2);
    const std::vector<std::string> even = {
        "CEventObject::ProcessInbox", "Streamer::ReplayUpdate", "NetGame::Update", "Collide_Step",
        "AI::System::StepUpdate", "Streamer::NotifyPlayerPosition", "Streamer::NotifyPlayerPosition",
        "ParticleSystem::Update", "SSCameraDirector::Update", "SSCameraDirector::Update", "AI::PathRecorder::Update",
        "RaceManager::Update"};
    EXPECT_EQ(trace, even);
    gameRules()->SetReplay(false);
    // The receiver and the object manager are locals, so the registry and the global database
    // pointer must let go of them before the test returns.
    Sim_UnregisterWithSim(&receiver);
    gGOBDatabase = nullptr;
}

TEST_F(SimTest, DedicatedServerAndNetworkGameCutTheStepShort) {
    server()->SetDedicated(true);
    Sim_MainGameLoopOneIteration(1);
    // On a dedicated server only streaming, network and race management remain of the step. The
    // random window must be closed on this shorter way out too.
    EXPECT_EQ(trace, (std::vector<std::string>{"Streamer::Update", "NetGame::Update", "RaceManager::Update"}));
    EXPECT_FALSE(gSimRandomOkay);
    server()->SetDedicated(false);

    // Before the network race starts no driving runs, no countdown is armed, no path follower.
    SimClock::Get().Reset();
    // The first argument makes it a network game, the second says whether its race is running.
    netgame()->SetState(true, false);
    trace.clear();
    args.clear();
    Sim_MainGameLoopOneIteration(1);
    EXPECT_FALSE(SimClock::Get().HasMark());
    EXPECT_EQ(trace, (std::vector<std::string>{"Streamer::Update", "NetGame::Update", "ParticleSystem::Update",
                                               "RaceManager::Update"}));
    netgame()->SetState(false, false);
}

TEST_F(SimTest, CountdownEndsThreeHundredTicksAfterTheFirstStep) {
    SimClock& clock = SimClock::Get();
    behindBy(400);
    while (clock.IsBehind()) Sim_RunFrame();
    // The first step runs at tick 0 and arms the countdown, so its end is 0 + 300.
    EXPECT_EQ(clock.GetCountdownEnd(), 300);
    // The step with ticks 301 sees the end passed and counts itself.
    EXPECT_TRUE(clock.IsRaceStarted());
    // The 400 steps carry ticks 0 to 399. Those from 301 to 399 count for the race, which makes
    // 99.
    EXPECT_EQ(clock.GetRaceSteps(), 400 - 301);
    EXPECT_EQ(clock.GetRaceTicks(), 400 - 301);
}

TEST_F(SimTest, RandomIsBitExactAndOnlyInsideAStep) {
    Sim_SeedRandom(0);
    SimRandomState s = Sim_GetRandomState();
    // Exact words for seed 0: a change to the seeding arithmetic shows up here, before any number
    // is drawn.
    const uint32_t seeded[6] = {0xF22D0E56u, 0x883126E9u, 0xC624DD2Fu, 0x0702C49Cu, 0x9E353F7Du, 0x6FDF3B64u};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(s.w[i], seeded[i]);

    // No step is running, so the test opens the window by hand; otherwise each draw would raise an
    // assert box.
    gSimRandomOkay = true;
    EXPECT_EQ(Sim_Random(), 0x559A51EDu);
    EXPECT_EQ(Sim_Random(), 0x274EA7F5u);
    Sim_SeedRandom(0);
    // Seeding again repeats the first draw, 0x559A51ED. The float uses its low 16 bits: 0x51ED is
    // 20973, and 20973 / 65536 is about 0.32.
    EXPECT_FLOAT_EQ(Sim_RandomFloat(), float(0x51ED) / 65536.0f);
    Sim_SeedRandom(12345);
    uint32_t sum = 0, last = 0;
    // Stores each draw in last, then adds it to the sum, which wraps at 32 bits. The sum covers
    // all 1000 draws, last only the final one.
    for (int i = 0; i < 1000; ++i) sum += last = Sim_Random();
    EXPECT_EQ(last, 0x2D879FC3u);
    EXPECT_EQ(sum, 0x69A8F1A8u);
    s = Sim_GetRandomState();
    EXPECT_EQ(s.w[5], 0x6FDF6F85u);
    // The draws made before this seeding don't show, so seeding also restarts the call counter.
    EXPECT_EQ(s.randomCalls, 1000u);
    gSimRandomOkay = false;

    EXPECT_TRUE(boxes.empty());
    Sim_Random();  // outside a step: asserts, then goes on
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("NOT ok to do a Sim_Random call here"), std::string::npos);
    // The draw outside a step is still carried out and counted.
    EXPECT_EQ(Sim_GetRandomState().randomCalls, 1001u);
}

TEST_F(SimTest, RegistryHoldsNinetyNineAndNeverWritesPastItsTable) {
    // Sized once and not grown afterwards, because the registry keeps the objects' addresses and a
    // reallocation would move them.
    std::vector<Receiver> objects(101);
    for (int i = 0; i < 99; ++i) Sim_RegisterWithSim(&objects[i]);
    EXPECT_TRUE(boxes.empty());
    Sim_RegisterWithSim(&objects[99]);
    // The 100th object raises the overflow box but is still stored; the 101st raises a second box
    // and is turned away. That is why the count below is 100, not 99 or 101.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("Sim_RegisterWithSim - Overflow of event object queue!"), std::string::npos);
    Sim_RegisterWithSim(&objects[100]);  // refused
    EXPECT_EQ(boxes.size(), 2u);
    EXPECT_EQ(Sim_GetRegistryCount(), 100);
    EXPECT_FALSE(Sim_CheckRegistry(&objects[100]));
    // A refused object gets no reference, so there is nothing to give back for it.
    EXPECT_EQ(objects[100].getRefCount(), 0);
    Sim_ClearRegistry();

    Receiver a, b, c;
    for (Receiver* r : {&a, &b, &c}) Sim_RegisterWithSim(r);
    EXPECT_EQ(a.getRefCount(), 1);
    Sim_UnregisterWithSim(&a);
    // The last entry moves into the gap: a, b, c becomes c, b. Slots stay contiguous, but the
    // order of registration is not kept.
    EXPECT_EQ(Sim_GetRegistryEntry(0), &c);
    EXPECT_EQ(Sim_GetRegistryEntry(1), &b);
    EXPECT_EQ(Sim_GetRegistryEntry(2), nullptr);
    EXPECT_EQ(Sim_GetRegistryCount(), 2);
    EXPECT_EQ(a.getRefCount(), 0);
    EXPECT_FALSE(Sim_CheckRegistry(&a));
    Sim_UnregisterWithSim(&a);  // not there: nothing changes
    EXPECT_EQ(Sim_GetRegistryCount(), 2);
    trace.clear();
    args.clear();
    Sim_DeliverEvents();
    EXPECT_EQ(count("CEventObject::ProcessInbox"), 2);
    Sim_ClearRegistry();  // gives back the references the survivors hold
    EXPECT_EQ(b.getRefCount(), 0);
    EXPECT_EQ(c.getRefCount(), 0);
}

TEST_F(SimTest, DebugKeys) {
    testing::internal::CaptureStdout();
    // Q held quits; H toggles the display once per press.
    PCDevice_SetKeyState(16, true);
    PCDevice_SetKeyState(35, true);
    Sim_DebugKeys();
    // The second call sees the same keys still held. If H acted on it as well, the display would
    // be on again.
    Sim_DebugKeys();
    EXPECT_EQ(frontEnd()->GetMode(), 6);
    EXPECT_FALSE(frontEnd()->IsDisplayOn());
    PCDevice_SetKeyState(16, false);
    PCDevice_SetKeyState(35, false);

    // F cycles the AntiPhysics mode per press.
    for (int expected : {1, 2, 0}) {
        // Key 33 is F. The second call with it held must not move the mode on, so each round
        // advances by one: 0 to 1, 1 to 2, 2 to 0.
        PCDevice_SetKeyState(33, true);
        Sim_DebugKeys();
        Sim_DebugKeys();
        PCDevice_SetKeyState(33, false);
        Sim_DebugKeys();  // the release is seen before the next press
        EXPECT_EQ(gAntiPhysicsMode, expected);
    }

    // The sound test: "=" up, "-" down but not below 0, Backspace plays again.
    trace.clear();
    args.clear();
    PCDevice_SetKeyState(12, true);
    Sim_DebugKeys();
    // The number is already 0 and stays there, so nothing is played.
    EXPECT_EQ(count("AudioClc_PlaySound"), 0);
    PCDevice_SetKeyState(12, false);
    PCDevice_SetKeyState(13, true);
    Sim_DebugKeys();
    Sim_DebugKeys();
    EXPECT_EQ(Sim_GetDebugKeyState().soundId, 1);
    // Two calls with "=" held give one stop and one play, so the key acts once per press.
    EXPECT_EQ(trace, (std::vector<std::string>{"AudioClc_StopSound", "AudioClc_PlaySound"}));
    // The index matches the PlaySound entry in the trace; the expected argument is 114001, which
    // ends in sound number 1.
    EXPECT_EQ(args[1], 114 * 1000 + 1);
    PCDevice_SetKeyState(13, false);
    PCDevice_SetKeyState(14, true);
    Sim_DebugKeys();
    // Backspace plays without changing the number, so only the count of plays rises.
    EXPECT_EQ(count("AudioClc_PlaySound"), 2);
    PCDevice_SetKeyState(14, false);

    // "]" held with Left Shift raises the map zoom each step.
    PCDevice_SetKeyState(27, true);
    PCDevice_SetKeyState(42, true);
    Sim_DebugKeys();
    Sim_DebugKeys();
    // Unlike the sound keys, a held zoom key acts on both calls; together they make 0.005 from
    // zero.
    EXPECT_FLOAT_EQ(Sim_GetDebugKeyState().mapZoom, 0.005f);
    EXPECT_FLOAT_EQ(HudMap::GetZoom(), 0.005f);
    PCDevice_SetKeyState(27, false);
    PCDevice_SetKeyState(42, false);
    Sim_DebugKeys();
    // A call with the keys released leaves the zoom where it was.
    EXPECT_FLOAT_EQ(HudMap::GetZoom(), 0.005f);

    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("\n ====> Playing sound ID: #1 <====\n"), std::string::npos);
    EXPECT_NE(out.find("\n ====> HUMAP Zoom: 0.0050, Pitch: 0.0000 , YOffset: 0.0000 <====\n"), std::string::npos);
}

TEST_F(SimTest, StartupRestartPauseAndUnpause) {
    testing::internal::CaptureStdout();
    SimClock& clock = SimClock::Get();
    // Three ticks on the clock let the checks below tell a clock that was kept from one that was
    // reset.
    behindBy(3);
    Sim_RunFrame();
    // A value other than zero, so that the reset by Sim_Startup can be seen.
    clock.SetRaceSteps(7);
    gAntiPhysicsMode = 2;
    Receiver r;
    Sim_RegisterWithSim(&r);
    Sim_Startup();
    EXPECT_EQ(gAntiPhysicsMode, 0);
    EXPECT_EQ(clock.GetRaceSteps(), 0);
    EXPECT_EQ(clock.GetTicks(), 3);  // the start leaves the clock
    EXPECT_EQ(Sim_GetRegistryCount(), 0);

    // A client in a running network race keeps the server's clock.
    client()->SetActive(true);
    netgame()->SetState(true, true);
    Sim_Restart();
    EXPECT_EQ(clock.GetTicks(), 3);
    client()->SetActive(false);
    netgame()->SetState(false, false);
    // With no network race running, the same call sets the clock back to zero.
    Sim_Restart();
    EXPECT_EQ(clock.GetTicks(), 0);

    trace.clear();
    args.clear();
    Sim_Pause();
    EXPECT_TRUE(clock.IsPaused());
    // The clock runs again at once, while the audio is left to fade in. The later call with true
    // clears gAudioPaused immediately.
    Sim_Unpause(false);
    EXPECT_FALSE(clock.IsPaused());
    EXPECT_EQ(trace, (std::vector<std::string>{"PCDevice_ResetForceFeedback", "AudioClc_ResumeAll",
                                               "Audio_UpdateMusicVolume"}));
    EXPECT_EQ(args[1], 1);  // still paused: the sound stays down
    Sim_Unpause(true);
    EXPECT_FALSE(gAudioPaused);

    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("Sim_Startup()...\n"), std::string::npos);
    EXPECT_NE(out.find("Sim_Restart()\n"), std::string::npos);
}

// Under virtual time the platform timer drives the clock: a second of frames runs the steps the
// wall clock asks for, the odd-step work half as often, and two runs are identical.
TEST_F(SimTest, TimerDrivenRaceIsIdenticalRunToRun) {
    auto run = [this](int frames) {
        // Line the run up on a whole millisecond and an even timer call.
        Clock::AdvanceNs((1000000 - Clock::NowNs() % 1000000) % 1000000);
        // At 120 calls a second, half of which move the wall clock, it advances 60 times a second.
        TIMER_init(120);
        SimClock_StartTask();
        SimClock::Get().Reset();
        Sim_SeedRandom(99);
        trace.clear();
        args.clear();
        uint32_t checksum = 0;
        // Takes the place of the fixture's hook and captures by reference, so the checksum grows
        // while the frames run.
        CallTrace_SetHook([&](const char* name, int argument) {
            // The sound's focus task runs on the platform's task list from start-up on, not in step.
            if (std::string(name) == "Audio_FocusTask") return;
            trace.push_back(name);
            // Multiplying by 31 makes the checksum depend on the order of the calls as well as on
            // their names and arguments.
            checksum = checksum * 31 + uint32_t(argument) + uint32_t(name[0]);
            // Drawing here falls inside the step, where it is allowed, and brings the generator's
            // state into the checksum once per step.
            if (std::string(name) == "RaceManager::Update") checksum ^= Sim_Random();
        });
        for (int i = 0; i < frames; ++i) {
            Sleep(16);
            Sim_RunFrame();
        }
        SimClock& clock = SimClock::Get();
        // After the last frame no whole step may be left over: the ticks equal the wall seconds in
        // truncated steps.
        EXPECT_EQ(clock.GetTicks(), Sim_SecondsToTicks(clock.GetWallSeconds()));
        return std::make_pair(checksum, clock.GetTicks());
    };
    auto first = run(64);
    // Counted before the second run, which clears the trace.
    int steps = count("RaceManager::Update");
    EXPECT_EQ(steps, first.second);
    // Steps are numbered from 0, so 61 steps hold 30 odd ones, the same as 61 / 2 in whole
    // numbers.
    EXPECT_EQ(count("CarManager::Update"), steps / 2);
    // 64 frames of 16 ms make 1.024 s, or about 61 steps.
    EXPECT_GE(steps, 60);
    auto second = run(64);
    EXPECT_EQ(first, second);
}

TEST_F(SimTest, FCyclesAntiPhysicsAndFreezesTheStepWhileOn) {
    AntiPhysics* anti = antiPhysics();
    ASSERT_NE(anti, nullptr);
    anti->LevelInit();
    struct Press {
        bool down;
        int mode;
    };
    // Holding F steps the mode once; each new press steps it again.
    const Press presses[] = {{true, 1}, {true, 1}, {false, 1}, {true, 2}, {false, 2}, {true, 0}, {false, 0}};
    for (const Press& p : presses) {
        PCDevice_SetKeyState(AntiPhysics::kKeyMode, p.down);
        int before = SimClock::Get().GetTicks();
        // Measured from the current ticks, so each round has two steps due even after rounds in
        // which none ran.
        behindBy(2);
        Sim_RunFrame();
        EXPECT_EQ(anti->GetMode(), p.mode);
        EXPECT_EQ(gAntiPhysicsMode, p.mode);
        // Any mode other than 0 holds back both steps; mode 0 lets both run, including in the
        // frame whose key press switched to it.
        EXPECT_EQ(SimClock::Get().GetTicks() - before, p.mode ? 0 : 2) << "mode " << p.mode;
    }

    PCDevice_SetKeyState(AntiPhysics::kKeyMode, true);
    Sim_DebugKeys();
    EXPECT_EQ(gAntiPhysicsMode, 1);
    anti->LevelReset();  // a restart while frozen starts running
    // The object's own mode and the global one must both return to 0, since the step loop and its
    // callers could otherwise disagree about being frozen.
    EXPECT_EQ(anti->GetMode(), 0);
    EXPECT_EQ(gAntiPhysicsMode, 0);
    PCDevice_SetKeyState(AntiPhysics::kKeyMode, false);
    Sim_DebugKeys();
    anti->LevelDeInit();
    for (auto& box : boxes) EXPECT_EQ(box.find("CEvent"), std::string::npos) << box;
}

TEST_F(SimTest, AntiPhysicsLevelEndGivesBackEveryReference) {
    AntiPhysics* anti = antiPhysics();
    ASSERT_NE(anti, nullptr);
    anti->SystemInit();  // with the simulation
    anti->LevelInit();   // and for its event type
    // One reference for each of the two registrations, so both have to be undone at the level's
    // end.
    EXPECT_EQ(anti->getRefCount(), 2);
    EXPECT_EQ(eventManager()->GetRegistration(EVENT_ANTIPHYSICS, 0), anti);

    // Ends the level through the system manager rather than by calling the object directly, so
    // this also checks that the manager reaches it.
    systemManager()->LevelDeInitAll();
    EXPECT_EQ(anti->getRefCount(), 0);
    EXPECT_EQ(Sim_GetRegistryCount(), 0);
    EXPECT_EQ(eventManager()->GetRegistrationCount(EVENT_ANTIPHYSICS), 0);
    for (auto& box : boxes) EXPECT_EQ(box.find("Not all events deregistered properly!"), std::string::npos) << box;
}

}  // namespace simulation_test
