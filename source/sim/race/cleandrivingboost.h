// The clean-driving bonus: every 10 seconds of driving without a hit that also covers 200
// units of race distance adds 0.01 to the player's speed, up to 0.05; a hit takes it all away.
#pragma once

#include <cstdint>

class CleanDrivingBoost {
public:
    enum { EVENT_HIT = 1 };
    enum { kCleanStretchMs = 10000, kHitGapMs = 250 };
    static constexpr float kStep = 0.01f;
    static constexpr float kStretchDistance = 200.0f;

    CleanDrivingBoost();

    // Kind 1: the collision code saw the first local human's car hit something this step.
    static void OnEvent(CleanDrivingBoost* tracker, int kind);
    // Once per simulation step: whether that car was hit in the step.
    void Report(bool collided);
    // The step's report, built from the hits the collision code passed on since the last one.
    void ReportStep();
    void ResetBoost() { m_boost = 0.0f; }
    // Added to the car's time factor.
    float GetBoost() const { return m_boost; }

    // Hits passed on by the collision code so far.
    uint32_t m_hits = 0;
    float m_boost = 0.0f;

private:
    void BoostStep();

    uint8_t m_lastReport = 0;
    uint8_t m_hitThisStep = 0;
    uint32_t m_lastCollision = 0;
    uint32_t m_cleanSince = 0;  // 0 while not timing
    float m_distanceMark = 0.0f;
};

// The one tracker of the run.
CleanDrivingBoost* CleanDrivingBoost_Get();
