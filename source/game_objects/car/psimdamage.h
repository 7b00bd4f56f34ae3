// A car's physics damage: flags (ids 0..3 the four tyres blown) and the damage level.
#pragma once

#include <cstdint>

class Car_tObj;

class PsimDamage {
public:
    explicit PsimDamage(Car_tObj* owner) : m_owner(owner) { Reset(); }
    void Reset() {
        m_flags = 0;
        m_level = 0.0f;
    }
    bool IsSet(int id) const { return id >= 0 && id < 8 && (m_flags >> id & 1u) != 0; }
    float GetLevel() const { return m_level; }
    Car_tObj* GetOwner() const { return m_owner; }

private:
    Car_tObj* m_owner;
    uint8_t m_flags = 0;
    float m_level = 0.0f;
};
