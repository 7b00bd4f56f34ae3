// A cop car driven by a local player: the siren picks a car ahead and opens a chase with it;
// during a chase the player asks for a roadblock, backup or a helicopter, each once per chase
// and not too soon after the last.
#pragma once

#include <cstdint>

#include "source/game_objects/ai/aicopbase.h"
#include "source/game_objects/ai/aiprototype.h"

namespace AI {

class AIPlayerCop : public CopBase {
public:
    // The route distance while the car has no place on the network.
    static constexpr float kNoRouteDistance = -1000000.0f;
    // How far ahead the siren looks for a car to chase, and its cone (45 degrees).
    static constexpr float kChaseSearchRadius = 500.0f;
    static constexpr float kChaseSearchCone = 0.707f;
    // The requests: button bit and scan code.
    enum : uint32_t {
        kSirenButton = 0x200, kRoadblockButton = 0x1000, kBackupButton = 0x800, kHelicopterButton = 0x2000
    };
    enum { kSirenKey = 0x23, kRoadblockKey = 0x1E, kBackupKey = 0x1F, kHelicopterKey = 0x20 };
    // The race's pursuit counters.
    enum { kPursuitBackup = 3, kPursuitHelicopter = 7, kPursuitRoadblock = 8 };

    explicit AIPlayerCop(const PlayerCopProto* prototype) : CopBase(prototype) {}
    int getType() const override { return kPlayerCop; }
    // The route distance, then the car base's tick.
    void doTick(bool skipVehicleStep) override;
    void reset() override;
    // The player's controls, the requests, the end of the race and a roadblock falling due.
    void Control(DriverInput& controls) override;
    void pullOverControl(DriverInput& controls) override;
    void parkedControl(DriverInput& controls) override;
    // The player's cop opens its chases through the dispatcher.
    void initiateChase(RacerBase* racer, int flag) override;
    void joinChase(Chase* chase) override;
    void leaveChase(Chase* chase) override;

    // The car's distance to go along the route network.
    float getRouteDistance() const { return m_routeDistance; }
    void updateRouteDistance();

    // Siren on: picks the nearest car ahead and chases it. Siren on without a chase: off.
    void sirenOperation();
    // The requests; each says whether it was granted.
    bool requestRoadblock();
    bool requestBackup();
    bool requestHelicopter();
    // The requested roadblock is built now.
    void placeRequestedRoadblock();

    int32_t getRoadblockRequestTick() const { return m_requestingRoadblock; }
    int getRoadblockType() const { return m_roadblockType; }
    bool isHelicopterUsed() const { return m_helicopterUsed != 0; }
    bool isBackupUsed() const { return m_backupUsed != 0; }
    bool isRoadblockUsed() const { return m_roadblockUsed != 0; }
    int32_t getLastTacticTick() const { return m_lastTacticTick; }

protected:
    // Whether a request may come now; logs when it may not.
    bool tacticIntervalPassed() const;
    // The refusal sound of the car's local player.
    void refuse() const;
    // The radio voice of the cop's chase: the lead cop's, 0 when it has none.
    int voice() const;

    int32_t m_requestingRoadblock = 0;
    uint8_t m_helicopterUsed = 0;
    uint8_t m_backupUsed = 0;
    uint8_t m_roadblockUsed = 0;
    int32_t m_lastTacticTick = 0;
    uint8_t m_sirenLatch = 0;
    uint8_t m_backupLatch = 0;
    uint8_t m_roadblockLatch = 0;
    uint8_t m_helicopterLatch = 0;
    float m_routeDistance = -1.0f;
    int32_t m_roadblockType = 0;
};

}  // namespace AI
