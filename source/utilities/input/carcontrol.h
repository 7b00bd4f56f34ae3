// A car's control block: what its driver last asked for and what the simulation made of it.
#pragma once

#include <cstdint>

// Keeps the driver's requests apart from the values derived from them; the setters only store, and
// nothing here filters or clamps. Pedals and steering arrive as a value with an analog marker, and
// the gear request stands beside the engaged gear and the lever. Reset overwrites the object's raw
// bytes, so the members must stay plain data, with no virtual functions or owning types.
class CarControl {
public:
    enum : uint32_t { kHeld = 0x1 };

    CarControl();
    void Reset();

    uint8_t GetHorn() const { return m_horn; }
    bool IsSirenOn() const { return m_siren != 0; }
    uint8_t GetFilteredBrake() const { return m_filteredBrake; }
    uint8_t GetRawBrake() const { return m_rawBrake; }
    uint8_t GetRawGas() const { return m_rawGas; }
    uint8_t GetFilteredGas() const { return m_filteredGas; }
    uint8_t GetGearRequest() const { return m_gearRequest; }
    void SetGear(uint8_t gear) { m_gearRequest = gear; }
    // The engaged gear as the simulation last copied it.
    uint8_t GetCurrentGear() const { return m_engagedGear; }
    void SetCurrentGear(uint8_t gear) { m_engagedGear = gear; }
    uint8_t GetLever() const { return m_selectedGear; }
    void SetLever(uint8_t lever) { m_selectedGear = lever; }
    int32_t GetShiftHoldTimer() const { return m_shiftHoldTimer; }
    void SetShiftHoldTimer(int32_t steps) { m_shiftHoldTimer = steps; }
    // Bit 0x1 of the flags: the car is held at a standstill.
    bool IsHeld() const { return (m_flags & kHeld) != 0; }
    // Changes bit 0x1 alone: flags of 0x5 become 0x4 on release.
    void SetHeld(bool held) { m_flags = held ? (m_flags | kHeld) : (m_flags & ~uint32_t(kHeld)); }
    float GetThrottle() const { return m_throttle; }
    float GetBrake() const { return m_brake; }
    void SetGasInput(uint8_t gas, uint8_t analog) {
        m_rawGas = gas;
        m_gasAnalog = analog;
    }
    void SetBrakeInput(uint8_t brake, uint8_t analog) {
        m_rawBrake = brake;
        m_brakeAnalog = analog;
    }
    // Stored as given: an input of -128 divided by 127 arrives as about -1.008 and stays so. The
    // clamped copy is not touched here.
    void SetSteering(float steering, uint8_t analog) {
        m_steering = steering;
        m_steeringAnalog = analog;
    }
    void SetHandBrake(uint8_t value) { m_handBrake = value; }
    void SetHorn(uint8_t value) { m_horn = value; }
    uint8_t GetHandBrake() const { return m_handBrake; }
    // Differs from getSteering only in the case of its first letter; this one returns the
    // unclamped value.
    float GetSteering() const { return m_steering; }
    // The raw steering clamped to -1..1.
    float getSteering() const { return m_clampedSteering; }

    uint8_t m_rawGas;
    uint8_t m_horn;
    uint8_t m_spareByte;
    // Has no setter, so a writer must go through the public member.
    uint8_t m_siren;
    uint8_t m_filteredBrake;
    uint8_t m_rawBrake;
    uint8_t m_gearRequest;
    uint8_t m_filteredGas;
    uint8_t m_engagedGear;
    uint8_t m_handBrake;
    uint8_t m_selectedGear;
    uint32_t m_flags;
    uint8_t m_gasAnalog;
    uint8_t m_brakeAnalog;
    uint8_t m_steeringAnalog;
    int32_t m_shiftHoldTimer;
    float m_steering;
    float m_clampedSteering;
    float m_brake;
    float m_throttle;
    int32_t m_handbrakeRamp;  // 0..30
};
