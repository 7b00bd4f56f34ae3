// A car's control block: what its driver last asked for and what the simulation made of it.
#pragma once

#include <cstdint>

class CarControl {
public:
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
    void SetGasInput(uint8_t gas, uint8_t analog) {
        m_rawGas = gas;
        m_gasAnalog = analog;
    }
    void SetBrakeInput(uint8_t brake, uint8_t analog) {
        m_rawBrake = brake;
        m_brakeAnalog = analog;
    }
    void SetSteering(float steering, uint8_t analog) {
        m_steering = steering;
        m_steeringAnalog = analog;
    }
    void SetHandBrake(uint8_t value) { m_handBrake = value; }
    void SetHorn(uint8_t value) { m_horn = value; }
    uint8_t GetHandBrake() const { return m_handBrake; }
    float GetSteering() const { return m_steering; }

    uint8_t m_rawGas;
    uint8_t m_horn;
    uint8_t m_spareByte;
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
    uint32_t m_gearChangeState;
    float m_steering;
    float m_clampedSteering;
    float m_controlValue;
    float m_throttle;
    uint32_t m_simState;
};
