// Test support: an AI car driver that drives nothing of its own, for tests of the code around it.
#pragma once

#include "source/game_objects/ai/aicarbase.h"

namespace aitest {

struct IdleDriver : AI::CarBase {
    int getType() const override { return type; }
    void update() override {}
    void Control(DriverInput&) override {}
    int type = AI::kRacer;
};

}  // namespace aitest
