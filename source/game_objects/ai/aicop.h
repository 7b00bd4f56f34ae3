// A computer-driven cop car.
#pragma once

#include "source/game_objects/ai/aicopbase.h"
#include "source/game_objects/ai/aiprototype.h"

namespace AI {

class AICop : public CopBase {
public:
    explicit AICop(const AICopProto* prototype) : CopBase(prototype) {}
    int getType() const override { return kCop; }
    // The cop's own driving comes with its patrol and chase.
    void Control(DriverInput& controls) override { (void)controls; }
};

}  // namespace AI
