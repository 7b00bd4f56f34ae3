#include "source/game_objects/car/psim.h"

#include <cstring>

#include "source/game_objects/car/car.h"
#include "source/game_objects/common/newton.h"
#include "source/utilities/debug/calltrace.h"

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

// Until the vehicle simulation exists the steps only note themselves.
void PSimCar_Update(Car_tObj* car) { CallTrace_Note("PSimCar_Update", car->GetCarIndex()); }
void PSimCar_UpdateNetCar(Car_tObj* car) { CallTrace_Note("PSimCar_UpdateNetCar", car->GetCarIndex()); }
