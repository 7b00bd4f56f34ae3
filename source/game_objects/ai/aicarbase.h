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

    // The car's body and controls; the car is attached when the race's cars are built.
    const Newton* getNewton() const override;
    Newton* getNewton() override;
    int getNetworkIndex() const override { return 0; }
    float getGasInput() const override { return 0.0f; }
    float getBrakeInput() const override { return 0.0f; }
    float getSteerInput() const override { return 0.0f; }
    const float* getLocalVelocity() const override { return m_localVelocity; }
    float* getLocalVelocity() override { return m_localVelocity; }
    void setLocalVelocity(float x, float y, float z) override {
        m_localVelocity[0] = x;
        m_localVelocity[1] = y;
        m_localVelocity[2] = z;
    }
    using Vehicle::setLocalVelocity;
    const float* getInverseOrientation() const override { return m_inverseOrientation; }
    float* getInverseOrientation() override { return m_inverseOrientation; }
    void driveAtSpeed(float speed, ControlsRecord& controls) override {
        (void)controls;
        m_targetSpeed = speed;
    }

    static bool HasFinished(const CarBase* car) { return car && car->m_finished; }
    int getCarIndex() const { return m_carIndex; }
    Car_tObj* getCar() const { return m_car; }
    // Draws the car's model (alpha: its transparent parts).
    void renderCar(bool alpha) const {
        CallTrace_Note(alpha ? "AI::CarBase::renderCarAlpha" : "AI::CarBase::renderCar", m_carIndex);
    }

    // Speed, race distance and difficulty above the car.
    void drawDebugText() const { CallTrace_Note("AI::CarBase::drawDebugText", m_carIndex); }

    float m_localVelocity[3] = {};
    float m_inverseOrientation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    float m_targetSpeed = 0.0f;
    int32_t m_carIndex = -1;
    Car_tObj* m_car = nullptr;
    bool m_finished = false;
};

}  // namespace AI
