// The perp: a racer that a human-driven cop chases.
#pragma once

#include <cstdint>

#include "source/game_objects/ai/airacerbase.h"

namespace AI {

class AIPerp : public RacerBase {
public:
    // "easy/medium/hardPerpEvadeRoadblock" of AIChaseDefs.ini, the difficulty's, as a fraction:
    // a perp evades a roadblock when a random fraction is at most this.
    static float ms_perpEvadeRoadblock;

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
