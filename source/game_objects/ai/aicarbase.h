// The AI driver of one car.
#pragma once

#include <cstdint>

#include "source/game_objects/ai/aivehicle.h"
#include "source/utilities/debug/calltrace.h"

class Car_tObj;

namespace AI {

class CarBase : public Vehicle {
public:
    explicit CarBase(const AIPrototype* prototype) : Vehicle(prototype) {}
    const CarBase* asCarBase() const override { return this; }
    CarBase* asCarBase() override { return this; }

    static bool HasFinished(const CarBase* car) { return car && car->m_finished; }
    int getCarIndex() const { return m_carIndex; }
    Car_tObj* getCar() const { return m_car; }
    // Draws the car's model (alpha: its transparent parts).
    void renderCar(bool alpha) const {
        CallTrace_Note(alpha ? "AI::CarBase::renderCarAlpha" : "AI::CarBase::renderCar", m_carIndex);
    }

    // Speed, race distance and difficulty above the car.
    void drawDebugText() const { CallTrace_Note("AI::CarBase::drawDebugText", m_carIndex); }

    int32_t m_carIndex = -1;
    Car_tObj* m_car = nullptr;
    bool m_finished = false;
};

}  // namespace AI
