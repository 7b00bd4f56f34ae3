// A computer-driven racer.
#pragma once

#include "source/game_objects/ai/airacerbase.h"

namespace AI {

class AIRacer : public RacerBase {
public:
    explicit AIRacer(const AIRacerProto* prototype) : RacerBase(prototype) {}
    int getType() const override { return kRacer; }
    // The racer's own driving comes with its control.
    void Control(DriverInput& controls) override { (void)controls; }
};

}  // namespace AI
