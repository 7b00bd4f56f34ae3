#include "source/game_objects/car/vehicle.h"

#include "source/game_objects/car/car.h"
#include "source/game_objects/car/vehiclemanager.h"
#include "source/utilities/system_init/systemmanager.h"

void Vehicle::Init(int vehicleId, int skinType) {
    if (VehicleManager* vehicles = vehicleManager()) vehicles->ApplyDetailSettings();
    m_vehicleId = vehicleId;
    m_kind = skinType;
}

void Vehicle::DeInit() {
    m_vehicleId = -1;
    m_car = nullptr;
}

void Vehicle::SetSiren(bool on) {
    if (m_car) m_car->GetControl().m_siren = on ? 1 : 0;
}
