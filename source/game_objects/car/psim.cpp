#include "source/game_objects/car/psim.h"

#include <cmath>

#include "source/game_objects/common/newton.h"
#include "source/utilities/debug/ssassert.h"

namespace {
bool Finite(const float* v, int n) {
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i])) return false;
    return true;
}
}  // namespace

bool PSIM_CheckNewton(const Newton* body, const char* file, int line) {
    if (!body) return true;
    if (Finite(body->orientMat, 9) && Finite(body->linearVel, 3) && Finite(body->angularVel, 3) &&
        Finite(body->position, 3))
        return true;
    printf_Link("ASSERTCAR %s line %d: invalid number in body", file ? file : "?", line);
    return false;
}
