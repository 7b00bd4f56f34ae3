/*
 * Runs the game in fixed steps of a sixtieth of a second. A timer task advances the wall clock,
 * and Sim_RunFrame runs steps until the tick count catches up or the frame's budget is spent. A
 * step delivers events to the registered objects, then updates the track, the network game, the
 * driving work, the cameras and the race in a fixed order, with much of the driving work on odd
 * step numbers only. Random numbers come from one seeded state that both draw functions advance,
 * so the order of the calls decides who gets which number.
 */
#include "source/sim/simulation/simulation.h"

#include "cmn/tarn/systask.h"
#include "pc/tarn/timer.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/game_objects/car/carmanager.h"
#include "source/game_objects/car/carparticles.h"
#include "source/game_objects/fe/fe.h"
#include "source/game_objects/special_effects/particlesystem.h"
#include "source/game_objects/track/startline.h"
#include "source/game_objects/track/streamer.h"
#include "source/game_objects/fe/hudmap.h"
#include "source/game_objects/ui/hud.h"
#include "source/sim/event/ceventmanager.h"
#include "source/sim/gob_manager/gobmanager.h"
#include "source/sim/network/client.h"
#include "source/sim/network/netgame.h"
#include "source/sim/network/server.h"
#include "source/sim/physics/antiphysics.h"
#include "source/sim/physics/collide.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/race/cleandrivingboost.h"
#include "source/sim/race/racemanager.h"
#include "source/utilities/render_util/bench.h"
#include "source/utilities/ai_path/aipath.h"
#include "source/utilities/audio/audioclc.h"
#include "source/utilities/audio/pc/audio.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/input/inputmediator.h"
#include "source/utilities/input/pcdevice.h"
#include "source/utilities/system_init/systemmanager.h"

int32_t gAntiPhysicsMode = 0;
float gSimCurrentSeconds = 0.0f;
// Five seconds at 60 ticks each, so 300 ticks.
int32_t gSimCountdownLength = Sim_SecondsToTicks(5.0f);
bool gSimRandomOkay = false;

namespace {

std::atomic<uint32_t> gTimerCalls{0};

// The flags of the network game, the input system and the HUD that a race start clears.
uint8_t gRaceStartFlags[5];

CEventObject* gEventObjects[kMaxSimEventObjects];
int gEventObjectCount = 0;

// The random generator's state. For carries gW[5] is the lowest word and gW[0] the highest, and
// gW[0] is also the result.
uint32_t gW[6];
uint32_t gRandomCalls = 0;
uint32_t gFloatCalls = 0;

// The debug keys' state.
int gSoundId = 0;
float gMapZoom = 0.0f, gMapPitch = 0.0f, gMapYOffset = 0.0f;
// What HudMap last received; Sim_DebugKeys compares against these so that it sets the view only
// after a change.
float gMapZoomApplied = 0.0f, gMapPitchApplied = 0.0f, gMapYOffsetApplied = 0.0f;

enum {
    kKeyQuit = 16,       // Q
    kKeyDisplay = 35,    // H
    kKeySoundUp = 13,    // =
    kKeySoundDown = 12,  // -
    kKeySoundPlay = 14,  // Backspace
    kKeyMapDown = 26,    // [
    kKeyMapUp = 27,      // ]
    kKeyLeftShift = 42,
    kKeyLeftCtrl = 29,
    kTestSound = 114,
};
const float kMapStep = 0.0025f;

// The systems the step calls. Without a manager (or with an empty slot) the accessors have
// asserted; the step then goes on without that system.
SystemManager* systems() { return systemManager(); }

// Takes one of the manager's accessors and gives null when there is no manager, so callers need
// only test the result.
template <class T>
T* get(T* (SystemManager::*accessor)()) {
    SystemManager* m = systems();
    if (!m) {
        SSASSERT(0, "Invalid System Pointer");
        return nullptr;
    }
    return (m->*accessor)();
}

SimMeter gMeter = nullptr;

static_assert(int(kSimMeterPhysics) == int(kNumSystems), "the parts of no system follow the system manager's slots");

// The parts by the system manager's slots.
enum { kPartTrack = 8, kPartEvents = 14, kPartParticles = 15, kPartCars = 16, kPartAI = 18, kPartAudio = 19,
       kPartRaces = 22, kPartNet = 25, kPartCameras = 29, kPartStartLine = 33 };

void updateCameraDirectors() {
    for (SSCameraDirector* director : gCameraDirectors)
        if (director) director->Update();
}

// Adds the words up from gW[5] towards gW[0], each sum replacing its word and feeding the next,
// then counts the whole state up by one. With gW[5] at 0xFFFFFFFF and gW[4] at 1, the first sum
// wraps to 0 and leaves a carry of 1 for gW[3].
uint32_t step() {
    uint32_t s = gW[5] + gW[4];
    // The carry after the first sum tests the new sum against each word; after the later
    // sums only against the word just added (not the exact carry of a three-term sum).
    uint32_t carry = (s < gW[5] || s < gW[4]) ? 1u : 0u;
    gW[4] = s;
    for (int i = 3; i >= 0; --i) {
        s = s + gW[i] + carry;
        carry = s < gW[i] ? 1u : 0u;
        gW[i] = s;
    }
    // Increments the six words as one long number: the loop goes on to the next higher word only
    // when the current one wraps to 0.
    for (int i = 5; i >= 0; --i)
        if (++gW[i] != 0) break;
    return gW[0];
}

void checkRandomOkay() {
    // A draw outside a step would shift every later number of the sequence.
    SSASSERT(gSimRandomOkay,
             "NOT ok to do a Sim_Random call here. Only call Sim_Random during Sim_MainGameLoopOneIteration");
}

}  // namespace

// ---- the clock ---------------------------------------------------------------------------------

SimClock& SimClock::Get() {
    // Built on the first call, so it can be asked for at any point of the start-up.
    static SimClock clock;
    return clock;
}

void SimClock::Reset() {
    m_ticks = 0;
    m_raceTicks = 0;
    m_raceSteps = 0;
    m_countdownEnd = 0;
    m_paused = 0;
    m_raceStarted = 0;
    m_raceClockRunning = 0;
    // The seconds must go back together with the ticks: 10 seconds left here against 0 ticks would
    // put the clock 600 steps behind.
    m_seconds.store(0.0f, std::memory_order_relaxed);
    m_timeScale.store(1.0f, std::memory_order_relaxed);
}

void SimClock::CheckCountdown() {
    // The end tick itself still belongs to the countdown: with the end at 300, the race starts
    // when the count is 301.
    if (m_ticks > m_countdownEnd) {
        m_raceStarted = 1;
        m_raceClockRunning = 1;
    }
}

void SimClock::Tick() {
    if (m_paused) return;
    ++m_ticks;
    // CheckCountdown runs at the start of a step and Tick after it, so the step that starts the
    // race is already counted.
    if (m_raceClockRunning) ++m_raceTicks;
}

// At 0.5 wall seconds the target is 30 ticks, so this holds for counts up to 29.
bool SimClock::IsBehind() const { return m_ticks < Sim_SecondsToTicks(GetWallSeconds()); }

void SimClock::AdvanceWallClock() {
    // A pause holds the wall clock as well as the ticks, so no backlog of steps builds up
    // meanwhile.
    if (m_paused.load(std::memory_order_relaxed)) return;
    // The single-precision sixtieth, added in single precision.
    float seconds = GetWallSeconds() + GetTimeScale() * 0.016666668f;
    SetWallSeconds(seconds);
}

int32_t Sim_SecondsToTicks(float seconds) {
    float ticks = seconds * 60.0f;
    // Cuts off the fraction: 1.5 ticks become 1.
    return int32_t(ticks);
}

float TicksToSeconds(int32_t ticks) { return float(ticks) / 60.0f; }

void SimClock_TimerTask() {
    uint32_t calls = gTimerCalls.fetch_add(1, std::memory_order_relaxed) + 1;
    // Only odd calls advance the clock, the first one included. Each adds a sixtieth of a second
    // at time scale 1, so the clock keeps real time when the task is called 120 times a second.
    // The count wraps from an odd value to 0, so the alternation survives an overflow.
    if (calls & 1) SimClock::Get().AdvanceWallClock();
}

void SimClock_StartTask() { TIMER_addtask(SimClock_TimerTask); }

// ---- frame and step ----------------------------------------------------------------------------

void Sim_RunFrame() {
    SimClock& clock = SimClock::Get();
    SYNCTASK_update(0);
    // No step runs during a pause, so the camera directors are updated here, once a frame.
    if (clock.IsPaused()) updateCameraDirectors();

    int budget = kSimMaxStepsPerFrame;
    int stepIndex = 0;
    while (clock.IsBehind()) {
        PCDevice_Poll();
        gSimCurrentSeconds = float(clock.GetSeconds());
        Sim_DebugKeys();
        // With gAntiPhysicsMode set the ticks stand still, so a frame does at most one round of
        // polling and debug keys and leaves here before a step runs.
        if (clock.IsPaused() || gAntiPhysicsMode != 0) break;
        Sim_MainGameLoopOneIteration(clock.GetTicks());
        // Comes after the step, so the step is given the count before the increment: the first one
        // after a reset is number 0, an even step.
        clock.Tick();
        Bench_Update(stepIndex);
        ++stepIndex;
        // Steps still owed are not dropped: the wall clock keeps its lead, and the next frame goes
        // on from there.
        if (--budget == 0) break;
    }
}

namespace {

// The driving work of a step: the start line, the AI, the cars and their physics, and on odd
// steps what follows from their moves.
void RunDrivingWork(bool odd) {
    // The collision step, the boost report and the AI's StepUpdate run on every call. The odd-step
    // work is split around them: the start line, AI and cars come before the collision step, and
    // impacts, objects, audio and particles after it.
    AI::System* ai = get(&SystemManager::GetAISystem);
    CarManager* cars = get(&SystemManager::GetCarManager);
    if (odd) {
        if (StartLine* line = get(&SystemManager::GetStartLine)) {
            // The meter closes the part in its destructor, so the braces decide what is timed.
            SimMetered part(kPartStartLine);
            line->Update();
        }
        if (ai) {
            SimMetered part(kPartAI);
            ai->Update();
        }
        {
            SimMetered part(kSimMeterPhysics);
            Collide_PostStep();
        }
        if (cars) {
            SimMetered part(kPartCars);
            cars->Update();
        }
        if (ai) {
            SimMetered part(kPartAI);
            ai->TickScheduler();
        }
    }
    {
        SimMetered part(kSimMeterPhysics);
        Collide_Step(odd);
    }
    {
        SimMetered part(kPartRaces);
        CleanDrivingBoost_Get()->ReportStep();
    }
    if (ai) {
        SimMetered part(kPartAI);
        ai->StepUpdate();
    }
    if (odd) {
        if (cars) {
            SimMetered part(kPartCars);
            cars->ProcessImpacts();
        }
        if (gGOBDatabase) {
            SimMetered part(kSimMeterObjects);
            gGOBDatabase->Update();
        }
        {
            SimMetered part(kPartAudio);
            Sim_UpdateAudio();
        }
        // Has no block of its own: the part ends with the enclosing one, just after the particle
        // update.
        SimMetered part(kPartParticles);
        CarParticle::Update();
    }
}

}  // namespace

void Sim_MainGameLoopOneIteration(int32_t stepNumber) {
    SimClock& clock = SimClock::Get();
    const bool odd = (stepNumber & 1) != 0;
    // Opens the random numbers for this step; each way out of the function has to close them
    // again.
    gSimRandomOkay = true;

    // One step sets the countdown and the following ones test it. In a network game no countdown
    // is set here.
    if (!clock.IsRaceStarted()) {
        if (clock.HasMark())
            clock.CheckCountdown();
        else if (!InNetworkGame())
            clock.SetCountdown(gSimCountdownLength);
    }

    {
        SimMetered part(kPartEvents);
        Sim_DeliverEvents();
    }

    GameRules* rules = get(&SystemManager::GetGameRules);
    if (Streamer* streamer = get(&SystemManager::GetTrack)) {
        SimMetered part(kPartTrack);
        if (rules && rules->IsReplay())
            streamer->ReplayUpdate(odd);
        else
            streamer->Update(odd);
    }

    NetGame* net = get(&SystemManager::GetNetGame);
    if (net) {
        SimMetered part(kPartNet);
        net->Update();
    }

    RaceManager* races = get(&SystemManager::GetRaceManager);
    Server* server = get(&SystemManager::GetServer);
    if (server && server->IsDedicated()) {
        // Its computer cars race here, and the players' machines follow them.
        if (server->DrivesComputerCars() && net && net->IsRaceStarted()) RunDrivingWork(odd);
        // Counted before the race manager's update, so the step count already includes this step
        // when it runs. The normal path below keeps the same order.
        if (clock.IsRaceStarted()) clock.SetRaceSteps(clock.GetRaceSteps() + 1);
        if (races) races->Update();
        // This return skips the end of the function, so the flag is cleared here too. A dedicated
        // server gets no camera, particle or path recorder update from this step.
        gSimRandomOkay = false;
        return;
    }

    // An active network game holds the driving work back until its race has started; without one
    // it runs during the countdown as well.
    if (!(net && net->IsActive() && !net->IsRaceStarted())) RunDrivingWork(odd);

    // The focus points are read after the driving work but before the directors' own update
    // further down.
    if (Streamer* streamer = get(&SystemManager::GetTrack)) {
        SimMetered part(kPartTrack);
        for (int view = 0; view < 2; ++view) {
            if (!gCameraDirectors[view]) continue;
            float focus[3];
            gCameraDirectors[view]->GetFocusPoint(focus);
            streamer->NotifyPlayerPosition(view, focus);
        }
    }
    if (ParticleSystem* particles = get(&SystemManager::GetParticleSystem)) {
        SimMetered part(kPartParticles);
        particles->Update(odd);
    }
    {
        SimMetered part(kPartCameras);
        updateCameraDirectors();
    }
    if (!(net && net->IsActive())) {
        SimMetered part(kPartAI);
        AI::gPathRecorder.Update();
    }
    if (clock.IsRaceStarted()) clock.SetRaceSteps(clock.GetRaceSteps() + 1);
    if (races) {
        SimMetered part(kPartRaces);
        races->Update();
    }
    gSimRandomOkay = false;
    SYNCTASK_update(0);
}

void Sim_SetMeter(SimMeter meter) { gMeter = meter; }

SimMetered::SimMetered(int part) : m_part(part) {
    // Without a meter a part costs only this test. The meter is looked up again at the end, so one
    // set while a part is open gets the end without the start.
    if (gMeter) gMeter(m_part, true);
}

SimMetered::~SimMetered() {
    if (gMeter) gMeter(m_part, false);
}

void Sim_UpdateAudio() {
    if (!gAudioActive) return;
    SYNCTASK_update(0);
    AudioClc_Update();
}

void Sim_DebugKeys() {
    FE* fe = get(&SystemManager::GetFrontEnd);
    if (CInputMediator::IsKeyDown(kKeyQuit, false) && fe) fe->SetResult(6);

    if (AntiPhysics* anti = get(&SystemManager::GetAntiPhysics)) anti->UpdateKeys();
    // No step runs in this mode, so the directors get their update here.
    if (gAntiPhysicsMode != 0) updateCameraDirectors();

    if (CInputMediator::IsKeyDown(kKeyDisplay, true) && fe) fe->ToggleDisplay();

    int sound = gSoundId;
    if (CInputMediator::IsKeyDown(kKeySoundUp, true)) ++sound;
    // The number stops at 0 on the way down.
    if (CInputMediator::IsKeyDown(kKeySoundDown, true) && sound > 0) --sound;
    bool replay = CInputMediator::IsKeyDown(kKeySoundPlay, true);
    // Plays on a changed number, or again with the same one when the replay key asks for it.
    if (sound != gSoundId || replay) {
        gSoundId = sound;
        DebugPrintf("\n ====> Playing sound ID: #%d <====\n", gSoundId);
        AudioClc_StopSound(kTestSound);
        AudioClc_PlaySound(kTestSound, gSoundId, 64, 127, 0, 0);
    }

    // Both map keys together cancel out to exactly 0 and change nothing. One key held for 60 calls
    // moves its value by 0.15. Left Shift selects the zoom and wins over left Ctrl, which selects
    // the pitch.
    float delta = 0.0f;
    if (CInputMediator::IsKeyDown(kKeyMapDown, false)) delta -= kMapStep;
    if (CInputMediator::IsKeyDown(kKeyMapUp, false)) delta += kMapStep;
    if (delta != 0.0f) {
        if (CInputMediator::IsKeyDown(kKeyLeftShift, false))
            gMapZoom += delta;
        else if (CInputMediator::IsKeyDown(kKeyLeftCtrl, false))
            gMapPitch += delta;
        else
            gMapYOffset += delta;
    }
    // The exact comparison of floats works because the applied values are plain copies.
    if (gMapZoom != gMapZoomApplied || gMapPitch != gMapPitchApplied || gMapYOffset != gMapYOffsetApplied) {
        DebugPrintf("\n ====> HUMAP Zoom: %.4f, Pitch: %.4f , YOffset: %.4f <====\n", gMapZoom, gMapPitch,
                    gMapYOffset);
        gMapZoomApplied = gMapZoom;
        gMapPitchApplied = gMapPitch;
        gMapYOffsetApplied = gMapYOffset;
        HudMap::SetView(gMapZoom, gMapPitch, gMapYOffset);
    }
}

SimDebugKeyState Sim_GetDebugKeyState() { return {gSoundId, gMapZoomApplied, gMapPitchApplied, gMapYOffsetApplied}; }

void Sim_SetDebugKeyState(const SimDebugKeyState& state) {
    // Value and applied copy are set together, so the next Sim_DebugKeys sees no change: restoring
    // a state neither plays the sound nor calls HudMap::SetView.
    gSoundId = state.soundId;
    gMapZoom = gMapZoomApplied = state.mapZoom;
    gMapPitch = gMapPitchApplied = state.mapPitch;
    gMapYOffset = gMapYOffsetApplied = state.mapYOffset;
}

// ---- life --------------------------------------------------------------------------------------

void Sim_Startup() {
    DebugPrintf("Sim_Startup()...\n");
    gAntiPhysicsMode = 0;
    for (uint8_t& flag : gRaceStartFlags) flag = 0;
    // Only the race steps are cleared here; the ticks and the wall seconds are reset by
    // Sim_Restart.
    SimClock::Get().SetRaceSteps(0);
    Collide_Startup();
    Sim_ClearRegistry();
}

void Sim_Restart() {
    DebugPrintf("Sim_Restart()\n");
    gAntiPhysicsMode = 0;
    // A client's clock belongs to the server once the network race runs.
    Client* client = get(&SystemManager::GetClient);
    NetGame* net = get(&SystemManager::GetNetGame);
    // A client in a running network race keeps its ticks and seconds; only the anti-physics mode
    // has been cleared by now.
    if (client && client->IsActive() && net && net->IsRaceStarted()) return;
    SimClock::Get().SetRaceSteps(0);
    SimClock::Get().Reset();
}

void Sim_Pause() {
    PCDevice_ResetForceFeedback();
    SimClock::Get().Pause();
}

void Sim_Unpause(bool resumeWithoutFade) {
    // Set before the sounds resume: false for resumeWithoutFade leaves gAudioPaused true. The
    // clock starts again last.
    gAudioPaused = !resumeWithoutFade;
    AudioClc_ResumeAll();
    SimClock::Get().Unpause();
}

// ---- the registry ------------------------------------------------------------------------------

void Sim_RegisterWithSim(CEventObject* object) {
    // A full table refuses: nothing is written past it.
    if (gEventObjectCount >= kMaxSimEventObjects) {
        int curEventObject = gEventObjectCount;
        SSASSERT((curEventObject < kMaxSimEventObjects), "Sim_RegisterWithSim - Overflow of event object queue!");
        return;
    }
    // Duplicates are not filtered: an object registered twice has two entries and two references,
    // gets two deliveries a step and needs two deregistrations.
    gEventObjects[gEventObjectCount++] = object;
    if (object) object->addRef();
    // Filling the last slot already trips this assertion, although the object is registered; the
    // call after that is refused above.
    int curEventObject = gEventObjectCount;
    SSASSERT((curEventObject < kMaxSimEventObjects), "Sim_RegisterWithSim - Overflow of event object queue!");
}

bool Sim_CheckRegistry(CEventObject* object) {
    for (int i = 0; i < gEventObjectCount; ++i)
        if (gEventObjects[i] == object) return true;
    return false;
}

void Sim_UnregisterWithSim(CEventObject* object) {
    for (int i = 0; i < kMaxSimEventObjects; ++i) {
        if (gEventObjects[i] != object || gEventObjectCount == 0) continue;
        int last = gEventObjectCount - 1;
        // The last entry fills the gap, so the table stays dense but not in order: removing A from
        // A, B, C leaves C, B.
        gEventObjects[i] = gEventObjects[last];
        gEventObjects[last] = nullptr;
        gEventObjectCount = last;
        // Released last, because this may be the final reference and the table must no longer
        // point to the object then.
        if (object) object->release();
        return;
    }
}

void Sim_ClearRegistry() {
    // Each entry holds a reference: give it back, or the object's later deregistration asserts.
    // A level reset may have zeroed the count already.
    for (int i = 0; i < gEventObjectCount; ++i)
        if (gEventObjects[i] && gEventObjects[i]->getRefCount() > 0) gEventObjects[i]->release();
    gEventObjectCount = 0;
    for (CEventObject*& slot : gEventObjects) slot = nullptr;
}

void Sim_DeliverEvents() {
    // The count is read anew on each pass, so an object registered during delivery is still
    // reached in the same round.
    for (int i = 0; i < gEventObjectCount; ++i)
        if (gEventObjects[i]) gEventObjects[i]->ProcessInbox();
}

int Sim_GetRegistryCount() { return gEventObjectCount; }

CEventObject* Sim_GetRegistryEntry(int slot) {
    // Tested against the table size, not the count; slots past the count hold null.
    return slot >= 0 && slot < kMaxSimEventObjects ? gEventObjects[slot] : nullptr;
}

// ---- random numbers ----------------------------------------------------------------------------

void Sim_SeedRandom(uint32_t seed) {
    static const uint32_t kOffsets[6] = {0xF22D0E56u, 0x883126E9u, 0xC624DD2Fu,
                                         0x0702C49Cu, 0x9E353F7Du, 0x6FDF3B64u};
    // The six different offsets keep the words distinct for any seed, and the sums wrap at 32
    // bits. Seed 1 makes gW[0] 0xF22D0E57.
    for (int i = 0; i < 6; ++i) gW[i] = seed + kOffsets[i];
    gRandomCalls = 0;
    gFloatCalls = 0;
}

uint32_t Sim_Random() {
    checkRandomOkay();
    ++gRandomCalls;
    return step();
}

float Sim_RandomFloat() {
    checkRandomOkay();
    ++gFloatCalls;
    // Uses the low 16 bits, so the result runs from 0 to just below 1: 0x8000 gives 0.5. It draws
    // from the same sequence as Sim_Random.
    return float(step() & 0xFFFFu) * (1.0f / 65536.0f);
}

SimRandomState Sim_GetRandomState() {
    // A copy of the words and both call counts; taking it does not advance the sequence.
    SimRandomState state;
    for (int i = 0; i < 6; ++i) state.w[i] = gW[i];
    state.randomCalls = gRandomCalls;
    state.floatCalls = gFloatCalls;
    return state;
}
