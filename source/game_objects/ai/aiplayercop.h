// A cop car driven by a local player.
#pragma once

#include "source/game_objects/ai/aicopbase.h"
#include "source/game_objects/ai/aiprototype.h"

namespace AI {

class AIPlayerCop : public CopBase {
public:
    // The route distance while the car has no place on the network.
    static constexpr float kNoRouteDistance = -1000000.0f;

    explicit AIPlayerCop(const PlayerCopProto* prototype) : CopBase(prototype) {}
    int getType() const override { return kPlayerCop; }
    // The route distance, then the car base's tick.
    void doTick(bool skipVehicleStep) override;
    void reset() override;
    // The player's controls, or the replay's.
    void Control(DriverInput& controls) override { readHumanControls(controls); }
    // The player's cop opens its chases through the dispatcher.
    void initiateChase(RacerBase* racer, int flag) override;

    // The car's distance to go along the route network.
    float getRouteDistance() const { return m_routeDistance; }
    void updateRouteDistance();

protected:
    float m_routeDistance = -1.0f;
};

}  // namespace AI
