// A car's driving record: distances, speeds, times and counts of the race. Times are simulation
// ticks (60 a second), distances metres, speeds metres per second.
#pragma once

#include <cstdint>

class Car_tObj;

class CCarStats {
public:
    // Speed thresholds of the acceleration and stopping records.
    static constexpr float k60Mph = 26.8218f;
    static constexpr float k100Mph = 44.703f;
    static constexpr float k100Kph = 27.778f;
    static constexpr float k160Kph = 44.4448f;
    static constexpr float kQuarterMile = 402.336f;
    enum { kAccel60Mph, kAccel100Mph, kAccel100Kph, kAccel160Kph };

    CCarStats();
    ~CCarStats() {}
    // Copies the overlay switch and the records; the reset flag and the trailing words stay.
    CCarStats(const CCarStats& other);
    CCarStats& operator=(const CCarStats& other);
    void Reset();

    float GetSpeed() const { return m_speed; }
    void SetSpeed(float speed) { m_speed = speed; }
    float GetTopSpeed() const { return m_topSpeed; }
    void SetTopSpeed(float speed) { m_topSpeed = speed; }
    float GetAverageSpeed() const { return m_averageSpeed; }
    void SetAverageSpeed(float speed) { m_averageSpeed = speed; }
    // Metres driven since the start placement.
    float GetOdometer() const { return m_odometer; }
    void SetOdometer(float metres) { m_odometer = metres; }
    float GetTripmeter() const { return m_tripmeter; }
    void SetTripmeter(float metres) { m_tripmeter = metres; }
    int32_t GetTrapTick() const { return m_trapTick; }
    void SetTrapTick(int32_t tick) { m_trapTick = tick; }
    int32_t GetDeltaTick() const { return m_deltaTick; }
    void SetDeltaTick(int32_t ticks) { m_deltaTick = ticks; }
    int32_t GetFatalCrashes() const { return m_fatalCrashes; }
    void SetFatalCrashes(int32_t count) { m_fatalCrashes = count; }
    int32_t GetResets() const { return m_resets; }
    void SetResets(int32_t count) { m_resets = count; }
    int32_t GetBestLap() const { return m_bestLap; }
    void SetBestLap(int32_t ticks) { m_bestLap = ticks; }
    int32_t GetTimeOffLeader() const { return m_timeOffLeader; }
    void SetTimeOffLeader(int32_t ticks) { m_timeOffLeader = ticks; }
    int32_t GetQuarterMileTime() const { return m_quarterMileTime; }
    float GetQuarterMileSpeed() const { return m_quarterMileSpeed; }
    int32_t Get400mTime() const { return m_400mTime; }
    float Get400mSpeed() const { return m_400mSpeed; }
    // kAccel60Mph .. kAccel160Kph; 0 until recorded.
    int32_t GetAccelerationTime(int which) const { return which >= 0 && which < 4 ? m_accelTimes[which] : 0; }
    // The stopping distance from the same four speeds; 0 until recorded.
    float GetStoppingDistance(int which) const { return which >= 0 && which < 4 ? m_stopTrackers[which].distance : 0.0f; }
    int32_t GetStoppingState(int which) const { return which >= 0 && which < 4 ? m_stopTrackers[which].state : 0; }
    // Back to state 0 for every stopping tracker, as when the trap restarts.
    void RestartStoppingTrackers();

    // The automatic reset watch's latch, kept in the reset flag byte.
    bool IsAutoResetLatched() const { return m_reset != 0; }
    void SetAutoResetLatch(bool on) { m_reset = on ? 1 : 0; }
    int32_t GetWatchStartTick() const { return m_watchStartTick; }
    void SetWatchStartTick(int32_t tick) { m_watchStartTick = tick; }
    int32_t GetLastCollisionTick() const { return m_lastCollisionTick; }
    void SetLastCollisionTick(int32_t tick) { m_lastCollisionTick = tick; }
    // The race tick of the latest poll with the gas below 20.
    int32_t GetLastNoGasTick() const { return m_lastNoGasTick; }
    void SetLastNoGasTick(int32_t tick) { m_lastNoGasTick = tick; }
    // Seconds driven while racing.
    float GetRaceDriveTime() const { return m_raceDriveTime; }
    void SetRaceDriveTime(float seconds) { m_raceDriveTime = seconds; }
    bool IsOverlayOn() const { return m_overlayOn != 0; }

    // The threshold records, run after speed, odometer, tripmeter and delta tick are set.
    void UpdateAcceleration60();
    void UpdateAcceleration100();
    void UpdateQuarterMile();
    void Update400m();
    // Only while the flag is non-zero.
    void UpdateStoppingDistances(int flag);
    // The key with scan code 17 switches the overlay; with the option "stats" it is drawn.
    void DrawOverlay(Car_tObj* car);
    // The overlay's five lines.
    void FormatOverlayLine(int line, char* out, int size) const;

    struct StopTracker {
        int32_t state;  // 0 waiting for the speed, 1 above it, 2 stopping
        float startOdometer;
        float distance;
    };

private:
    void TrackStoppingDistance(StopTracker& tracker, float threshold);
    void CopyRecords(const CCarStats& other);

    uint8_t m_reset;
    uint8_t m_overlayOn;
    int32_t m_trapTick;
    int32_t m_deltaTick;
    int32_t m_fatalCrashes;
    int32_t m_resets;
    float m_odometer;
    float m_tripmeter;
    float m_speed;  // current
    float m_topSpeed;
    float m_averageSpeed;
    int32_t m_bestLap;
    int32_t m_timeOffLeader;
    int32_t m_quarterMileTime;
    int32_t m_400mTime;
    float m_quarterMileSpeed;
    float m_400mSpeed;
    int32_t m_accelTimes[4];
    StopTracker m_stopTrackers[4];
    int32_t m_watchStartTick;
    int32_t m_lastCollisionTick;
    int32_t m_lastNoGasTick;
    float m_raceDriveTime;
    int32_t m_spare[2];
};
