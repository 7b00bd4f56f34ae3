// The car of a player racing on another machine.
#pragma once

#include "source/game_objects/ai/airacerbase.h"

namespace AI {

class NetRacer : public RacerBase {
public:
    explicit NetRacer(const AINetCarProto* prototype) : RacerBase(prototype) {}
    int getType() const override { return kNetCar; }
    // The car follows the states its machine sends; nothing is steered here.
    void Control(DriverInput& controls) override { (void)controls; }
};

}  // namespace AI
