// The base of every cop car's driver.
#pragma once

#include "source/game_objects/ai/aicarbase.h"

namespace AI {

class CopBase : public CarBase {
public:
    explicit CopBase(const CarBaseProto* prototype) : CarBase(prototype) {}
    CopBase* asCopBase() override { return this; }
    // Set when the dispatcher registers the cop at a roadblock.
    bool isRoadblockCop() const { return m_roadblockCop != 0; }
    void setRoadblockCop(bool on) { m_roadblockCop = on ? 1 : 0; }

protected:
    uint8_t m_roadblockCop = 0;
};

}  // namespace AI
