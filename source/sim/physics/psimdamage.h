// A car's physics damage: eight flags (ids 0..3 a punctured tyre of that wheel), the front
// damage level and a damage value per corner. Collisions raise the level and the corners.
#pragma once

#include <cstdint>

class Car_tObj;

enum { kNumDamageIds = 8 };

class PsimDamage {
public:
    explicit PsimDamage(Car_tObj* owner) : m_owner(owner) { Reset(); }
    void Reset();
    bool IsSet(int id) const;
    void Set(int id);
    void ClearFlags();
    // 1.0 with the option "damagefx".
    float GetLevel() const;
    // Damage from the impact the collision pass stored on the car's body.
    void ApplyImpact();

    bool IsActive() const { return m_flags != 0; }
    uint8_t GetFlags() const { return m_flags; }
    int32_t GetStartTick() const { return m_startTick; }
    float GetCorner(int corner) const { return m_corner[corner & 3]; }
    Car_tObj* GetOwner() const { return m_owner; }

    // The three effects of an impact at a body-frame point p (d: its direction).
    void ApplyCornerDamage(float amount, const float* p);
    void ApplyFrontDamage(float amount, const float* p);
    void ApplyVisualDamage(float amount, const float* p, const float* d);

private:

    uint8_t m_flags;
    int32_t m_startTick;
    float m_level;
    float m_corner[4];  // 0 front left, 1 front right, 2 rear right, 3 rear left
    Car_tObj* m_owner;
};
