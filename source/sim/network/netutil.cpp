/*
 * Rounds up by correcting nearbyint: 2.3 gives 2, then 3.
 */
#include "source/sim/network/netutil.h"

#include <cmath>
#include <cstdint>

float CeilFloat(float x) {
    float r = std::nearbyint(x);
    return r < x ? r + 1.0f : r;
}

bool Race_BeatsTargetTime() { return false; }
