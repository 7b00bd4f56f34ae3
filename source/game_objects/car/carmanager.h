// The car manager: the cars of a race.
#pragma once

#include "source/utilities/debug/calltrace.h"
#include "source/utilities/system_init/gamesystem.h"

class Car_tObj;

class CarManager : public GameSystem {
public:
    void SystemInit() override {}
    void SystemDeInit() override {}
    // Loads the level's AI route networks before the start grid is read.
    void LevelInit() override;
    void LevelDeInit() override {}
    void LevelReset() override {}

    // Odd steps: every car of the race.
    void Update() { CallTrace_Note("CarManager::Update"); }
    // Odd steps: the impulses the step's collisions gathered.
    void ApplyCollisionImpulses() { CallTrace_Note("CarManager::ApplyCollisionImpulses"); }

    enum { kMaxCars = 24 };
    int GetNumCars() const { return m_numCars; }
    // Null out of range.
    Car_tObj* GetCar(int i) const { return i >= 0 && i < m_numCars ? m_cars[i] : nullptr; }
    // Until the car manager builds the race's cars, tests hand them in.
    void SetCar(int i, Car_tObj* car) {
        if (i < 0 || i >= kMaxCars) return;
        m_cars[i] = car;
        if (i >= m_numCars) m_numCars = i + 1;
    }

private:
    int m_numCars = 0;
    Car_tObj* m_cars[kMaxCars] = {};
};
