// The perp: a racer that a human-driven cop chases.
#pragma once

#include <cstdint>

#include "source/game_objects/ai/airacerbase.h"

namespace AI {

class AIPerp : public RacerBase {
public:
    explicit AIPerp(const PerpProto* prototype) : RacerBase(prototype) {}
    int getType() const override { return kPerp; }
    // The perp's own driving comes with its control.
    void Control(DriverInput& controls) override { (void)controls; }

    Entity* GetPlayerToBother() const { return m_playerToBother; }
    void SetPlayerToBother(Entity* player) { m_playerToBother = player; }
    int32_t getPulledOverTick() const { return m_pulledOverTick; }
    // Puts the perp on the road ahead of its player.
    void activate(bool activation) { m_activated = activation; }

    Entity* m_playerToBother = nullptr;
    int32_t m_pulledOverTick = 0;
    bool m_activated = false;
};

}  // namespace AI
