#include "source/game_objects/ai/aicarbase.h"

#include "source/game_objects/car/car.h"

namespace AI {

const Newton* CarBase::getNewton() const { return m_car ? m_car->m_newton : nullptr; }
Newton* CarBase::getNewton() { return m_car ? m_car->m_newton : nullptr; }

}  // namespace AI
