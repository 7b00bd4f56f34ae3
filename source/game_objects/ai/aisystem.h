// The AI system: the computer drivers.
#pragma once

#include <cstdint>
#include <vector>

#include "source/game_objects/ai/aientity.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/system_init/gamesystem.h"

class Car_tObj;

namespace AI {

// An AI driver's car. Until the drivers exist, the race's tests fill in what the race reads.
class CarBase {
public:
    static bool HasFinished(const CarBase* car) { return car && car->m_finished; }
    // The distance left to the end of the lap, metres.
    float GetDistanceLeft() const { return m_distanceLeft; }
    // The length of the car's route network's lap, metres.
    float GetRouteLength() const { return m_routeLength; }
    // (laps completed + 1) x route length - distance left; -1000000 while not measured.
    float getRaceDistance() const { return m_raceDistance; }
    float GetForwardSpeed() const { return m_forwardSpeed; }
    int getCarIndex() const { return m_carIndex; }
    // The car it drives, null when none.
    Car_tObj* getCar() const { return m_car; }
    void setCar(Car_tObj* car) { m_car = car; }
    void SetFinished(bool finished) { m_finished = finished; }
    // Stamps the simulation tick when set, -1 when cleared.
    void SetRaceOver(bool over);
    // Sets the pull-over flag and pulls over with 1.
    void PullOver();
    // The car's own pull-over operation: 1 to stop at the road side, 2147483647 to leave the race.
    void PullOverWith(int value) { m_pullOverValue = value; }
    void SetHumanMode(int value) { m_humanMode = value; }

    int m_carIndex = -1;
    Car_tObj* m_car = nullptr;
    bool m_finished = false;
    float m_distanceLeft = 0.0f;
    float m_routeLength = 0.0f;
    float m_raceDistance = -1000000.0f;
    float m_forwardSpeed = 0.0f;
    int m_raceOverTick = -1;
    bool m_pullOver = false;
    int m_pullOverValue = 0;
    int m_humanMode = 0;
};

// The cop dispatcher: the pursuits of both players.
class CopDispatcher {
public:
    static CopDispatcher* instance();
    void StopPursuits() { ++m_stops; }
    int m_stops = 0;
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
