// The AI system: the computer drivers.
#pragma once

#include "source/utilities/debug/calltrace.h"
#include "source/utilities/system_init/gamesystem.h"

class Car_tObj;

namespace AI {

// An AI driver's car.
class CarBase {
public:
    static bool HasFinished(const CarBase* car) { return car && car->m_finished; }
    Car_tObj* getCar() const { return m_car; }
    void setCar(Car_tObj* car) { m_car = car; }
    bool m_finished = false;
    Car_tObj* m_car = nullptr;
};

class System : public GameSystem {
public:
    // The AI record of a car, 0 when the car has none.
    static CarBase* findCarBase(System* system, int carIndex);

    enum { kNumTuningValues = 61, kTuningResetSpeedMPH = 7 };
    // The tuning block (racetune.ini); every value 0 until it is read.
    float* GetTuning() { return m_tuning; }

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

private:
    float m_tuning[kNumTuningValues] = {};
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
