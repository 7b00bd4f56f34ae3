// The clean-driving bonus: earned by driving without hits.
#pragma once

#include <cstdint>

class CleanDrivingBoost {
public:
    enum { EVENT_HIT = 1 };
    // Kind 1 reports a hit.
    static void OnEvent(CleanDrivingBoost* tracker, int kind);

    // Hits reported so far.
    uint32_t m_hits = 0;
};

// The race's tracker.
CleanDrivingBoost* CleanDrivingBoost_Get();
