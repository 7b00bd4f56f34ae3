// The base of every racing car's driver.
#pragma once

#include "source/game_objects/ai/aicarbase.h"
#include "source/game_objects/ai/aiprototype.h"

namespace AI {

class RacerBase : public CarBase {
public:
    explicit RacerBase(const RacerBaseProto* prototype) : CarBase(prototype) {}
    RacerBase* asRacerBase() override { return this; }

    // The distance raced so far; ranks are given by it.
    virtual float computeRaceDistance() { return m_raceDistance; }
    void setRank(int rank) { m_rank = rank; }
    int getRank() const { return m_rank; }

    float m_raceDistance = 0.0f;
    int32_t m_rank = 0;
};

}  // namespace AI
