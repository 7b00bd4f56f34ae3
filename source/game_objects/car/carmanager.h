// The car manager: the cars of a race.
#pragma once

#include <cstdint>

#include "source/utilities/debug/calltrace.h"
#include "source/utilities/system_init/gamesystem.h"

class Car_tObj;

class CarManager : public GameSystem {
public:
    enum { kNumStartPositions = 24 };

    CarManager();
    void SystemInit() override {}
    void SystemDeInit() override {}
    // Loads the level's AI route networks before the start grid is read.
    void LevelInit() override;
    void LevelDeInit() override;
    void LevelReset() override {}

    enum { kMaxCarObjs = 24 };
    // Car i of the race, null when none is loaded.
    Car_tObj* GetCar(int i) const { return i >= 0 && i < kMaxCarObjs ? m_cars[i] : nullptr; }
    // Until the cars are loaded, tests place them; the count of cars set up follows.
    void SetCar(int i, Car_tObj* car) {
        if (i < 0 || i >= kMaxCarObjs) return;
        m_numCars += (car != nullptr) - (m_cars[i] != nullptr);
        m_cars[i] = car;
    }

    // Odd steps: every car of the race.
    void Update() { CallTrace_Note("CarManager::Update"); }
    // Odd steps: the impulses the step's collisions gathered.
    void ProcessImpacts() { CallTrace_Note("CarManager::ProcessImpacts"); }

    // Multiplies every torque point read from a handling file.
    float GetTorqueFactor() const { return m_torqueFactor; }
    void SetTorqueFactor(float factor) { m_torqueFactor = factor; }

    // The counts kept by the cars' role set-up.
    void CountCar() { ++m_numCars; }
    void CountDriverRole() { ++m_numDriverRoles; }
    void CountAICar() { ++m_numAICars; }
    void CountHumanCar() { ++m_numHumanCars; }
    int GetNextHumanIndex() const { return m_numHumanCars; }
    int GetNumCars() const { return m_numCars; }
    int GetNumDriverRoles() const { return m_numDriverRoles; }
    int GetNumAICars() const { return m_numAICars; }
    int GetNumHumanCars() const { return m_numHumanCars; }
    void ClearCounts();

    // The start grid: a position and an orientation (3 x 3, rows right, up, forward) per index.
    const float* GetStartPosition(int index) const;
    const float* GetStartOrientation(int index) const;
    void SetStartPose(int index, const float* position, const float* orientation);

private:
    float m_torqueFactor = 1.0f;
    int32_t m_numCars = 0;
    int32_t m_numDriverRoles = 0;
    int32_t m_numAICars = 0;
    int32_t m_numHumanCars = 0;
    float m_startPositions[kNumStartPositions][3] = {};
    float m_startOrientations[kNumStartPositions][9] = {};
    Car_tObj* m_cars[kMaxCarObjs] = {};
};
