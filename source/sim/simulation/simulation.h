// The simulation: a fixed rate of 60 steps a second, decoupled from the frame rate. The timer
// thread moves a wall-clock target forward; each frame the main thread runs the steps that
// catch up with it. Also the simulation's random generator and its registry of event objects.
#pragma once

#include <atomic>
#include <cstdint>

class CEventObject;

enum {
    kSimTicksPerSecond = 60,
    kMaxSimEventObjects = 100,
    kSimMaxStepsPerFrame = 15,
};

class SimClock {
public:
    static SimClock& Get();

    void Reset();
    int32_t GetTicks() const { return m_ticks; }
    double GetSeconds() const { return m_ticks / 60.0; }
    bool IsPaused() const { return m_paused != 0; }
    bool IsRaceStarted() const { return m_raceStarted != 0; }
    bool IsRaceClockRunning() const { return m_raceClockRunning != 0; }
    // True once a countdown is set.
    bool HasMark() const { return m_countdownEnd != 0; }
    void Pause() { m_paused = 1; }
    void Unpause() { m_paused = 0; }
    void SetCountdown(int32_t length) { m_countdownEnd = m_ticks + length; }
    int32_t GetCountdownEnd() const { return m_countdownEnd; }
    // Ticks left until the countdown's end; 0 or less once it has passed (or without one).
    int32_t GetTicksToMark() const { return m_countdownEnd - m_ticks; }
    void CheckCountdown();
    int32_t GetRaceSteps() const { return m_raceSteps; }
    void SetRaceSteps(int32_t value) { m_raceSteps = value; }
    int32_t GetRaceTicks() const { return m_raceTicks; }
    void SetRaceTicks(int32_t ticks) { m_raceTicks = ticks; }
    void Tick();
    // True while the steps run behind the wall clock.
    bool IsBehind() const;
    // On the timer thread: one sixtieth of a second, scaled, unless paused.
    void AdvanceWallClock();
    float GetWallSeconds() const { return m_seconds.load(std::memory_order_relaxed); }
    void SetWallSeconds(float seconds) { m_seconds.store(seconds, std::memory_order_relaxed); }
    // Brings the seconds up to date with the ticks.
    void UpdateSeconds() { SetWallSeconds(float(m_ticks) / float(kSimTicksPerSecond)); }
    float GetTimeScale() const { return m_timeScale.load(std::memory_order_relaxed); }
    void SetTimeScale(float scale) { m_timeScale.store(scale, std::memory_order_relaxed); }
    // Set while a replay runs the clock.
    bool IsReplay() const { return m_replay; }
    void SetReplay(bool on) { m_replay = on; }

private:
    int32_t m_ticks = 0;
    int32_t m_raceTicks = 0;
    int32_t m_raceSteps = 0;
    int32_t m_countdownEnd = 0;
    // Read by the timer thread.
    std::atomic<uint8_t> m_paused{0};
    uint8_t m_raceStarted = 0;
    uint8_t m_raceClockRunning = 0;
    bool m_replay = false;
    // Written by the timer thread, read by the main thread.
    std::atomic<float> m_seconds{0.0f};
    std::atomic<float> m_timeScale{1.0f};
};

// Seconds to whole ticks, truncated.
int32_t Sim_SecondsToTicks(float seconds);
// Ticks to seconds.
float TicksToSeconds(int32_t ticks);

// The timer task: every second call moves the wall clock on, so 60 times a second at 120 Hz.
void SimClock_TimerTask();
// Registers the timer task with the platform timer; it is never removed.
void SimClock_StartTask();

// While non-zero no step runs; the AntiPhysics key cycles it 0, 1, 2.
extern int32_t gAntiPhysicsMode;
// The clock's seconds, stored before each step.
extern float gSimCurrentSeconds;
// Length of the start countdown in ticks (five seconds).
extern int32_t gSimCountdownLength;
// True only during a step and during a level reset: random numbers may be drawn only then.
extern bool gSimRandomOkay;

// Where a step's time goes, for the simulation benchmark: with a meter set, each part of a step
// is announced as it begins and as it ends, by the system manager's slot of the system doing
// it, or one of the parts below that belong to no system. Without one a part costs one test.
// Parts nest: a car's dynamics, stepped inside the AI's tick, is announced as physics within it.
enum { kSimMeterPhysics = 35, kSimMeterObjects = 36, kSimMeterParts = 37 };
using SimMeter = void (*)(int part, bool begin);
void Sim_SetMeter(SimMeter meter);

// One part of a step under the meter, for the length of its scope.
class SimMetered {
public:
    explicit SimMetered(int part);
    ~SimMetered();
    SimMetered(const SimMetered&) = delete;
    SimMetered& operator=(const SimMetered&) = delete;

private:
    int m_part;
};

// One frame of play: the steps that catch up with the wall clock, at most 15.
void Sim_RunFrame();
// One step; the step number is the clock's ticks, its lowest bit selects the odd-step work.
void Sim_MainGameLoopOneIteration(int32_t step);
// Once per step, before the pause test.
void Sim_DebugKeys();
void Sim_UpdateAudio();

void Sim_Startup();
void Sim_Restart();
void Sim_Pause();
// resumeWithoutFade false: the audio fades back in.
void Sim_Unpause(bool resumeWithoutFade);

// The registry of event objects that receive their events each step.
void Sim_RegisterWithSim(CEventObject* object);
bool Sim_CheckRegistry(CEventObject* object);
void Sim_UnregisterWithSim(CEventObject* object);
void Sim_ClearRegistry();
void Sim_DeliverEvents();
int Sim_GetRegistryCount();
CEventObject* Sim_GetRegistryEntry(int slot);

// The simulation's generator: six words with carry, plus call counters.
void Sim_SeedRandom(uint32_t seed);
uint32_t Sim_Random();
float Sim_RandomFloat();
struct SimRandomState {
    uint32_t w[6];
    uint32_t randomCalls;
    uint32_t floatCalls;
};
SimRandomState Sim_GetRandomState();

// The debug keys' track-map view and test sound, as last applied.
struct SimDebugKeyState {
    int soundId;
    float mapZoom, mapPitch, mapYOffset;
};
SimDebugKeyState Sim_GetDebugKeyState();
void Sim_SetDebugKeyState(const SimDebugKeyState& state);
