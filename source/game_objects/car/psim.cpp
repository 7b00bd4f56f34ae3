#include "source/game_objects/car/psim.h"

#include <cmath>
#include <cstring>

#include "source/game_objects/car/car.h"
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

// Until the vehicle simulation exists a reset stops the body and clears the working values.
void PSimCar_Reset(Car_tObj* car) {
    if (Newton* body = car->GetBody()) {
        std::memset(body->linearVel, 0, sizeof(body->linearVel));
        std::memset(body->angularVel, 0, sizeof(body->angularVel));
    }
    std::memset(car->m_params.simWork, 0, sizeof(car->m_params.simWork));
}

void PSimCar_ResetWheels(Car_tObj* car) {
    for (int i = 0; i < 4; ++i) {
        CCarWheel& w = car->GetWheel(i);
        w.m_spin = 0.0f;
        w.m_slipAngle = 0.0f;
        w.m_skidTrail = nullptr;
    }
}

void PSimEngine_Reset(Car_tObj* car) { std::memset(&car->m_params.engine, 0, sizeof(car->m_params.engine)); }

namespace {
int ClampGear(const Car_tObj* car, int gear) {
    const int top = car->GetSpecs().getTransmission().numberOfGears - 1;
    if (gear > top) gear = top;
    return gear < 0 ? 0 : gear;
}
}  // namespace

int Engine_GearForShiftUp(Car_tObj* car) { return ClampGear(car, car->m_params.transmission.gear + 1); }
int Engine_GearForShiftDown(Car_tObj* car) { return ClampGear(car, car->m_params.transmission.gear - 1); }
int Engine_GearForSelection(Car_tObj* car, int n) { return ClampGear(car, n); }
