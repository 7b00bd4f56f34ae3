// The car manager: the cars of a race.
#pragma once

#include "source/game_objects/car/car.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/system_init/gamesystem.h"

class CarManager : public GameSystem {
public:
    void SystemInit() override {}
    void SystemDeInit() override {}
    // Loads the level's AI route networks before the start grid is read.
    void LevelInit() override;
    void LevelDeInit() override {}
    void LevelReset() override {}

    enum { kMaxCarObjs = 24 };
    // Car i of the race, null when none is loaded.
    Car_tObj* GetCar(int i) const { return i >= 0 && i < kMaxCarObjs ? m_cars[i] : nullptr; }
    int GetNumCars() const {
        int count = 0;
        for (Car_tObj* car : m_cars) count += car != nullptr;
        return count;
    }
    // Until the cars are loaded, tests place them.
    void SetCar(int i, Car_tObj* car) {
        if (i >= 0 && i < kMaxCarObjs) m_cars[i] = car;
    }

    // Odd steps: every car of the race.
    void Update() { CallTrace_Note("CarManager::Update"); }
    // Odd steps: the impulses the step's collisions gathered.
    void ApplyCollisionImpulses() { CallTrace_Note("CarManager::ApplyCollisionImpulses"); }

private:
    Car_tObj* m_cars[kMaxCarObjs] = {};
};
