// A barrel a helicopter drops in front of the perp. It rests, inactive and unseen, in the
// helicopter manager's pool; dropped, its body falls and tumbles under the physics until it
// hits a car or its lifetime is over, then it explodes and goes back to the pool.
#pragma once

#include <cstdint>

#include "source/game_objects/ai/ainewtonentity.h"

class Boom;

namespace AI {

class Helicopter;
class HelicopterProjectileProto;

class HelicopterProjectile : public NewtonEntity {
public:
    enum { kExplosionTicks = 12, kDropEffectTicks = 5 };
    static constexpr float kSoundRange = 100.0f;

    explicit HelicopterProjectile(const HelicopterProjectileProto* prototype);
    int getType() const override { return kHeliProjectile; }
    void update() override {}
    void doTick(bool skipVehicleStep) override;
    // The body is active with the flag and visible while launched.
    void setEnabled(bool enabled) override;
    void reset() override;

    void setBoom(Boom* boom) { m_boom = boom; }
    Boom* getBoom() const { return m_boom; }
    void setIndex(int index) { m_index = index; }
    int getIndex() const { return m_index; }
    bool isInUse() const { return m_inUse; }
    void setInUse(bool inUse) { m_inUse = inUse; }
    bool isLaunched() const { return m_launched; }
    Helicopter* getHelicopter() const { return m_helicopter; }
    int32_t getHitCountdown() const { return m_hitCountdown; }
    int32_t getExplosionTimer() const { return m_explosionTimer; }

    // The drop: the helicopter's pose and the given velocity (simulation frame).
    void launch(Helicopter* helicopter, const float velocity[3]);
    // Back to the pool.
    void release();
    // Ticks since the drop; 0 while resting.
    int32_t getAge() const;
    bool isExpired() const;
    // The AI vehicle whose car the barrel hit this tick, or null.
    Entity* detectCollision(Newton* body);
    void onHit(Entity* vehicle);
    void explode();
    void startDropEffect();
    void doEffects();

private:
    // The boom's body, made when it has none (its hit record cleared); handed to the holder.
    Newton* takeBody(const char* assertion);

    int32_t m_index = 0;
    bool m_inUse = false;
    Boom* m_boom = nullptr;
    int32_t m_launchTick = 0;
    Helicopter* m_helicopter = nullptr;
    int32_t m_explosionTimer = 0;
    int32_t m_hitCountdown = 0;
    int32_t m_dropEffectTimer = 0;
    bool m_launched = false;
};

}  // namespace AI
