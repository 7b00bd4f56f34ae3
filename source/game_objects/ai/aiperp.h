// The perp: a computer racer kept in the race for a human-driven cop to chase. It is switched on
// ahead of its player cop, warped back ahead whenever the two drift apart out of sight, collects
// damage from the lead cop's hits and helicopter barrels, and when the cops win it pulls over,
// blinks and is switched off, ready to be used again.
#pragma once

#include <cstdint>

#include "source/game_objects/ai/airacer.h"

namespace AI {

class AIPerp : public AIRacer {
public:
    enum { kBlinkTicks = 12, kParkTicks = 300 };
    // What gapToPlayer answers while either car has no distance to go.
    static constexpr float kNoGap = -1000000.0f;
    // A later warp needs a spot no human sees within this (or Perp.warpTo when smaller).
    static constexpr float kWarpClearance = 300.0f;

    // "easy/medium/hardPerpEvadeRoadblock" of AIChaseDefs.ini, the difficulty's, as a fraction:
    // a perp evades a roadblock when a random fraction is at most this.
    static float ms_perpEvadeRoadblock;

    // Switched off and parked.
    explicit AIPerp(const PerpProto* prototype);
    int getType() const override { return kPerp; }

    // The warp check, then the racer's update.
    void update() override;
    bool isHidden(const SSCameraDirector* director) const override;
    void reset() override;
    // Parked: switched off kParkTicks later.
    void setParked() override;
    // The cops won: the blinking starts.
    void setPullingOver() override;
    // The lead cop's hits add damage.
    void onCollision(const NewtonContact& contact) override;
    // The spike strips under the car, then the racer's control.
    void Control(DriverInput& controls) override;
    void pullOverControl(DriverInput& controls) override;
    void parkedControl(DriverInput& controls) override;
    // Roadblock cops and spike strips are seen only while evading.
    void addToLaneProfile(AILaneProfile& profile, Entity* other, float speed) override;
    float glueFactor() const override { return 1.0f; }
    Chaser* getChaser() { return this; }

    // The chase: the evade chance is drawn on joining; leaving clears the damage.
    void join(Chase* chase) override;
    void leave(Chase* chase) override;

    Entity* GetPlayerToBother() const { return m_playerToBother; }
    void SetPlayerToBother(Entity* player) { m_playerToBother = player; }
    int32_t getPulledOverTick() const { return m_pulledOverTick; }
    // Enabled, driving, and placed ahead of its player cop: Perp.firstWarpTo ahead even in sight
    // the first time, else Perp.warpTo ahead out of sight.
    void activate(bool first);
    void warp(bool first);
    // Switched off, parked or pulling over.
    bool isOutOfPlay() const;
    // A helicopter barrel's hit, only while chased.
    void applyProjectileDamage(float amount);
    // The player cop's distance to go less the perp's (positive: the perp is ahead), brought
    // within half the route length; kNoGap while either has none.
    float gapToPlayer() const;

    float getDamage() const { return m_damage; }
    bool getEvadeRoadblocks() const { return m_evadeRoadblocks != 0; }

protected:
    // Toggles the hidden flag every kBlinkTicks.
    void blink();
    void addDamage(float amount);

    uint8_t m_hidden = 0;
    int32_t m_blinkTick = 0;
    int32_t m_parkEndTick = 0;
    int32_t m_pulledOverTick = 0;
    uint8_t m_evadeRoadblocks = 1;
    float m_damage = 0.0f;
    Entity* m_playerToBother = nullptr;
};

}  // namespace AI
