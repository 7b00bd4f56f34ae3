// The helicopter's and its projectiles' prototypes.
#pragma once

#include "source/game_objects/ai/aiprototype.h"

namespace AI {

// A speed in m/s; 300 mph unless given.
class MaxSpeed {
public:
    MaxSpeed() = default;
    explicit MaxSpeed(float value) : m_value(value) {}
    float get() const { return m_value; }
    void set(float value) { m_value = value; }

private:
    float m_value = 134.109f;
};

class HelicopterProto : public NonCarProto {
public:
    explicit HelicopterProto(float maxSpeed) : m_maxSpeed(maxSpeed) {}
    int getType() const override { return 7; }
    // "maxspeed" in mph; returns 1.
    int load(IniLoadFile& ini, const char* section) override;
    const MaxSpeed& getMaxSpeed() const { return m_maxSpeed; }

private:
    MaxSpeed m_maxSpeed;
};

// Made by the helicopter manager for its projectiles; never read from a file.
class HelicopterProjectileProto : public NonCarProto {
public:
    int getType() const override { return 9; }
    bool isNonVehicleProto() const override { return true; }
    int load(IniLoadFile&, const char*) override { return 1; }
};

// The longest decimal number at the start of the text (after blanks), 0 when there is none;
// the same in every locale.
double ParseDecimalPrefix(const char* text);

}  // namespace AI
