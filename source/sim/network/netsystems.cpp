/*
 * Every lookup tests systemManager() first and calls a system's accessor only while it exists.
 * CarAt and VehicleIds also test the system they get before using it.
 */
#include "source/sim/network/netsystems.h"

#include "source/game_objects/car/carmanager.h"
#include "source/game_objects/car/vehiclemanager.h"
#include "source/sim/network/client.h"
#include "source/utilities/system_init/systemmanager.h"

NetGame* CurrentNetGame() { return systemManager() ? netgame() : nullptr; }

Car_tObj* CarAt(int index) {
    CarManager* cars = systemManager() ? carManager() : nullptr;
    return cars ? cars->GetCar(index) : nullptr;
}

VehicleId* VehicleIds() {
    VehicleManager* vehicles = systemManager() ? vehicleManager() : nullptr;
    return vehicles ? vehicles->GetVehicleIdTable() : nullptr;
}

Client* ActiveClient() {
    Client* own = systemManager() ? client() : nullptr;
    // An inactive client counts as none, so IsClientActive needs no test of its own.
    return own && own->IsActive() ? own : nullptr;
}

bool IsClientActive() { return ActiveClient() != nullptr; }
