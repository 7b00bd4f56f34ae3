// The AI entity that moves on a route network.
#pragma once

#include "source/game_objects/ai/aientity.h"

namespace AI {

class Vehicle : public Entity {
public:
    explicit Vehicle(const AIPrototype* prototype) : Entity(prototype) {}
    Vehicle* asVehicle() override { return this; }
    // The unit forward direction in world coordinates.
    virtual const float* getForward() const { return m_forward; }

    float m_forward[3] = {0.0f, 0.0f, 1.0f};
};

}  // namespace AI
