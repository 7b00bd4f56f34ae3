// The base of every cop car's driver.
#pragma once

#include "source/game_objects/ai/aicarbase.h"

namespace AI {

class CopBase : public CarBase {
public:
    explicit CopBase(const CarBaseProto* prototype) : CarBase(prototype) {}
    CopBase* asCopBase() override { return this; }
};

}  // namespace AI
