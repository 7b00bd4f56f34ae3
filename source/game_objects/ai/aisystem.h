// The AI system: the computer drivers.
#pragma once

#include "source/utilities/debug/calltrace.h"
#include "source/utilities/system_init/gamesystem.h"

namespace AI {

// An AI driver's car.
class CarBase {
public:
    static bool HasFinished(const CarBase* car) { return car && car->m_finished; }
    // The distance left to the end of the lap, metres.
    float GetDistanceLeft() const { return m_distanceLeft; }
    bool m_finished = false;
    float m_distanceLeft = 0.0f;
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

    // Odd steps: each car's driver logic, controls and vehicle simulation.
    void Update() { CallTrace_Note("AI::System::Update"); }
    // Odd steps, after the car manager: the pass over the AI car records of the race's cars.
    void UpdateCars(int numCars) { CallTrace_Note("AI::System::UpdateCars", numCars); }
    // Every step, after collision: the second pass with the record tracking.
    void UpdateRecordTracking() { CallTrace_Note("AI::System::UpdateRecordTracking"); }
};

// The number of human-driven cars of the race.
int countHumanCars();
// 0, 1 or 2 for the option "difficulty" easy, medium, hard; 0 when absent.
int GetDifficulty();
// The colour table: "black" 0 .. "light green" 12; -1 for any other name.
int ColorFromName(const char* name);
// "skin00" and "skin01" give 0, "skin<N>" gives N - 1, any other name 0.
int SkinFromName(const char* name);
// Test seams until the race fills them.
void SetHumanCarCount(int count);
void SetCarBase(int carIndex, CarBase* car);

}  // namespace AI

// The first car slot that is human and not remote, -1 when none.
int getFirstLocalHumanCarIndex();
