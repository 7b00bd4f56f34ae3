// A car of the race.
#pragma once

#include <cstdint>

struct Newton;

// What a car did in the race: its top speed, current speed (m/s) and odometer (metres).
class CCarStats {
public:
    float GetTopSpeed() const { return m_topSpeed; }
    float GetSpeed() const { return m_speed; }
    float m_topSpeed = 0.0f;
    float m_speed = 0.0f;
    float m_odometer = 0.0f;
};

class Car_tObj {
public:
    // True when another machine drives the car.
    bool IsNetRacer() const { return m_netRacer != 0; }
    CCarStats* GetStats() { return &m_stats; }
    // True when the car is not driven by a human.
    bool IsAI() const { return m_isAI != 0; }
    // True when the body lies inside its four wheel contacts in plan view and the wheels touch.
    bool CheckWheelContact() const { return m_wheelContact != 0; }

    // -1 for a car no local human drives.
    int GetHumanIndex() const { return m_humanIndex; }
    // The drive-path slice the car is at.
    int GetPathSlice() const { return m_pathSlice; }

    int32_t m_carIndex = 0;
    int32_t m_humanIndex = -1;
    int32_t m_pathSlice = 0;
    uint8_t m_isAI = 1;
    uint8_t m_wheelContact = 0;
    Newton* m_newton = nullptr;
    // First of the three floats after the driver controls; above 400 an AI car gets the milder
    // spin rules.
    float m_exemption = 0.0f;
    uint8_t m_netRacer = 0;
    CCarStats m_stats;
};

// The car object of local human player 0 or 1, null when there is none.
Car_tObj* getHumanCarObj(int player);
// Test seam until the car manager fills the players' cars.
void Car_SetHumanCarObj(int player, Car_tObj* car);
