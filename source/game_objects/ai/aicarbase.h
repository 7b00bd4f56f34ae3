// The AI driver of one car.
#pragma once

#include <cstdint>

#include "source/game_objects/ai/aivehicle.h"
#include "source/utilities/debug/calltrace.h"

class Car_tObj;

namespace AI {

class CarBase : public Vehicle {
public:
    explicit CarBase(const AIPrototype* prototype = nullptr) : Vehicle(prototype) {}
    // A racer until the car classes say otherwise.
    int getType() const override { return m_archetype; }
    void update() override {}
    // Until the drivers think, a tick only steps the car.
    void doTick(bool skipVehicleStep) override;
    // The tick's vehicle update: the car's step time, then its simulation step (a network car
    // by its positioner's state).
    void updateVehicle();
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
    void driveAtSpeed(float speed, DriverInput& controls) override {
        (void)controls;
        m_targetSpeed = speed;
    }

    static bool HasFinished(const CarBase* car) { return car && car->m_finished; }
    // Ticks left of a timed action (a spin-out, a stun); none until the drivers time them.
    int GetActionTicksLeft() const { return 0; }
    // What the race reads until the drivers compute it: the distance left to the end of the lap
    // and the lap's length (metres), the race distance (-1000000 while not measured), the
    // forward speed.
    float GetDistanceLeft() const { return m_distanceLeft; }
    float GetRouteLength() const { return m_routeLength; }
    float getRaceDistance() const { return m_raceDistance; }
    float GetForwardSpeed() const { return m_forwardSpeed; }
    void SetFinished(bool finished) { m_finished = finished; }
    // Stamps the simulation tick when set, -1 when cleared.
    void SetRaceOver(bool over);
    // Sets the pull-over flag and pulls over with 1.
    void PullOver();
    // The car's own pull-over: 1 to stop at the road side, 2147483647 to leave the race.
    void PullOverWith(int value) { m_pullOverValue = value; }
    void SetHumanMode(int value) { m_humanMode = value; }
    int getCarIndex() const { return m_carIndex; }
    Car_tObj* getCar() const { return m_car; }
    void setCar(Car_tObj* car) { m_car = car; }
    // Draws the car's model (alpha: its transparent parts).
    void renderCar(bool alpha) const {
        CallTrace_Note(alpha ? "AI::CarBase::renderCarAlpha" : "AI::CarBase::renderCar", m_carIndex);
    }

    // Speed, race distance and difficulty above the car.
    void drawDebugText() const { CallTrace_Note("AI::CarBase::drawDebugText", m_carIndex); }

    float m_localVelocity[3] = {};
    float m_inverseOrientation[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    float m_targetSpeed = 0.0f;
    int32_t m_archetype = kRacer;
    float m_distanceLeft = 0.0f;
    float m_routeLength = 0.0f;
    float m_raceDistance = -1000000.0f;
    float m_forwardSpeed = 0.0f;
    int32_t m_raceOverTick = -1;
    bool m_pullOver = false;
    int32_t m_pullOverValue = 0;
    int32_t m_humanMode = 0;
    int32_t m_carIndex = -1;
    Car_tObj* m_car = nullptr;
    bool m_finished = false;
};

}  // namespace AI
