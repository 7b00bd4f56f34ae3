// A car's driving record: distances, speeds, times and counts of the race.
#pragma once

#include <cstdint>

class CCarStats {
public:
    CCarStats();
    void Reset();

    float GetSpeed() const { return m_speed; }
    float GetTopSpeed() const { return m_topSpeed; }
    int32_t GetResets() const { return m_resets; }
    // The race tick of the latest poll with the gas below 20 (the third trailing word).
    int32_t GetLastNoGasTick() const { return m_spare[2]; }
    void SetLastNoGasTick(int32_t tick) { m_spare[2] = tick; }

    struct StopTracker {
        int32_t state;
        float startOdometer;
        float distance;
    };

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
    int32_t m_spare[6];
};
