// The clean-driving bonus: earned by driving without hits.
#pragma once

#include <cstdint>

class CleanDrivingBoost {
public:
    enum { EVENT_HIT = 1 };
    // Kind 1 reports a hit.
    static void OnEvent(CleanDrivingBoost* tracker, int kind);

    // The bonus on the AI's time scale; none until the bonus is earned.
    float GetBoost() const { return m_boost; }

    // Hits reported so far.
    uint32_t m_hits = 0;
    float m_boost = 0.0f;
};

// The race's tracker.
CleanDrivingBoost* CleanDrivingBoost_Get();
