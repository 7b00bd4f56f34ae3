#include "source/game_objects/ai/aicarbase.h"

#include "source/game_objects/car/car.h"
#include "source/game_objects/common/newton.h"
#include "source/sim/physics/psimcar.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/debug/calltrace.h"

namespace AI {

const Newton* CarBase::getNewton() const { return m_car ? m_car->m_body : nullptr; }
Newton* CarBase::getNewton() { return m_car ? m_car->m_body : nullptr; }

void CarBase::SetRaceOver(bool over) { m_raceOverTick = over ? SimClock::Get().GetTicks() : -1; }

namespace {

// Positioner states of a network car that the full simulation step drives.
enum { kPosStateGuide = 3, kPosStateDrone = 4, kPosStateCatchUp = 6 };

// The AI's own movement of a car it does not simulate; noted until the drivers move cars.
void MoveKinematic(Car_tObj* car) { CallTrace_Note("AI::CarBase::moveKinematic", car->GetCarIndex()); }

void StepOrMove(Car_tObj* car) {
    const Newton* body = car->GetBody();
    if (body && Newton::IsActive(body)) PSimCar_Update(car);
    else MoveKinematic(car);
}

}  // namespace

void CarBase::doTick(bool skipVehicleStep) {
    if (!skipVehicleStep) updateVehicle();
}

void CarBase::updateVehicle() {
    Car_tObj* car = m_car;
    if (!car) return;
    // The simulation time since the car's last tick, so a replay steps the same at any frame pace.
    const int32_t now = int32_t(SimClock::Get().GetTicks());
    const float since = car->m_lastStepTick != 0 ? float(now - car->m_lastStepTick) / 60.0f : -1.0f;
    car->m_lastStepTick = now;
    const float dt = car->GetScaledFrameTime(since);
    car->m_simStep = dt;
    car->m_simRate = dt > 0.0f ? 1.0f / dt : 0.0f;

    if (getType() != kNetCar) {
        StepOrMove(car);
        return;
    }
    const int state = car->GetNetQueue().GetPosState();
    if (state == kPosStateGuide || state == kPosStateDrone) {
        StepOrMove(car);
        return;
    }
    if (state == kPosStateCatchUp) MoveKinematic(car);
    PSimCar_UpdateNetCar(car);
}

void CarBase::PullOver() {
    m_pullOver = true;
    PullOverWith(1);
}

}  // namespace AI
