// A cop car driven by a local player.
#pragma once

#include "source/game_objects/ai/aicopbase.h"
#include "source/game_objects/ai/aiprototype.h"

namespace AI {

class AIPlayerCop : public CopBase {
public:
    explicit AIPlayerCop(const PlayerCopProto* prototype) : CopBase(prototype) {}
    int getType() const override { return kPlayerCop; }
    // The player's controls, or the replay's.
    void Control(DriverInput& controls) override { readHumanControls(controls); }
    // The player's cop opens its chases through the dispatcher.
    void initiateChase(RacerBase* racer, int flag) override;
};

}  // namespace AI
