// AI vehicles that fly over a route network without a car: their body is a boom's rigid body,
// which they move themselves.
#pragma once

#include "source/game_objects/ai/ainewtonentity.h"

namespace AI {

class FlyingVehicle : public Vehicle, public NewtonHolder {
public:
    explicit FlyingVehicle(const AIPrototype* prototype) : Vehicle(prototype) {}
};

}  // namespace AI
