// The car-state intake's gate: a state reaches its car's queue only while a started race takes
// states, and only when the gate is free at once (the main thread may hold it).
#include "source/game_objects/car/car.h"
#include "source/game_objects/car/carmanager.h"
#include "source/sim/network/messages.h"
#include "source/sim/network/netgame.h"
#include "source/utilities/system_init/systemmanager.h"

namespace {

Car_tObj* IntakeCar(NetGame& game, const uint8_t* payload) {
    if (!payload || !game.IsRaceStarted() || !game.IsAcceptingCarStates() || payload[1] >= kMaxCars) return nullptr;
    CarManager* cars = systemManager() ? carManager() : nullptr;
    return cars ? cars->GetCar(payload[1]) : nullptr;
}

}  // namespace

void NetGame::OnCarState(const uint8_t* payload) {
    if (!payload || !IsRaceStarted() || !IsAcceptingCarStates() || payload[1] >= kMaxCars || !TryGate()) return;
    if (Car_tObj* car = IntakeCar(*this, payload)) car->GetNetQueue().PushState(PackedCarState_Read(payload + 4));
    ReleaseGate();
}

void NetGame::OnDistantCarState(const uint8_t* payload) {
    if (!payload || !IsRaceStarted() || !IsAcceptingCarStates() || payload[1] >= kMaxCars || !TryGate()) return;
    if (Car_tObj* car = IntakeCar(*this, payload)) {
        const DistantCarState state = DistantCarState_Read(payload + 4);
        car->GetNetQueue().PushPosition(state.time, state.position);
    }
    ReleaseGate();
}
