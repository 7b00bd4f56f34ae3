#include "source/game_objects/ai/aicarbase.h"

#include "source/game_objects/car/car.h"
#include "source/sim/simulation/simulation.h"

namespace AI {

const Newton* CarBase::getNewton() const { return m_car ? m_car->m_body : nullptr; }
Newton* CarBase::getNewton() { return m_car ? m_car->m_body : nullptr; }

void CarBase::SetRaceOver(bool over) { m_raceOverTick = over ? SimClock::Get().GetTicks() : -1; }

void CarBase::PullOver() {
    m_pullOver = true;
    PullOverWith(1);
}

}  // namespace AI
