#include "source/game_objects/car/vehicle.h"

#include "source/game_objects/car/car.h"

void Vehicle::SetSiren(bool on) {
    if (m_car) m_car->GetControl().m_siren = on ? 1 : 0;
}
