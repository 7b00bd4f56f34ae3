// The AI system: the computer drivers.
#pragma once

#include "source/utilities/system_init/gamesystem.h"

namespace AI {

// An AI driver's car.
class CarBase {
public:
    static bool HasFinished(const CarBase* car) { return car && car->m_finished; }
    bool m_finished = false;
};

class System : public GameSystem {
public:
    // The AI record of a car, 0 when the car has none.
    static CarBase* findCarBase(System* system, int carIndex);

    void SystemInit() override {}
    void SystemDeInit() override {}
    void LevelInit() override {}
    void LevelDeInit() override {}
    void LevelReset() override {}
};

// The number of human-driven cars of the race.
int countHumanCars();
// 0, 1 or 2 for the option "difficulty" easy, medium, hard; 0 when absent.
int GetDifficulty();
// Test seams until the race fills them.
void SetHumanCarCount(int count);
void SetCarBase(int carIndex, CarBase* car);

}  // namespace AI

// The car index of the first human car driven here, -1 when none.
int getFirstLocalHumanCarIndex();
