// The AI's speeds in metres a second, and its clock.
#pragma once

#include <cstdint>

#include "source/sim/simulation/simulation.h"

namespace AI {

constexpr float kMph10 = 4.4703f;
constexpr float kMph15 = 6.70545f;
constexpr float kMph20 = 8.9406f;
constexpr float kMph60 = 26.8218f;

// The simulation tick the AI works on.
inline int32_t Now() { return SimClock::Get().GetTicks(); }

}  // namespace AI
