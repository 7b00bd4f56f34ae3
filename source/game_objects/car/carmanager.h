// The car manager: the cars of a race.
#pragma once

#include <cstdint>

#include "source/utilities/debug/calltrace.h"
#include "source/utilities/system_init/gamesystem.h"

class Car_tObj;
struct StartGridBuild;
namespace AI {
class Entity;
}

// The catch-up values set at each level start; the AI and the race read them.
extern float gCatchUpBase;
extern float gCatchUp;
extern float gHumanTimeComp;

class CarManager : public GameSystem {
public:
    enum { kNumStartPositions = 24 };

    CarManager();
    ~CarManager() override;
    // Applied after every reset: the body's disabled ticks and the car's reset grace passes.
    static void GetResetValues(int32_t* disabledTicks, int32_t* graceTicks);
    void SystemInit() override {}
    void SystemDeInit() override {}
    // Reads the car tuning file, sets the catch-up values, loads the AI routes and builds the grid.
    void LevelInit() override;
    void LevelDeInit() override;
    void LevelReset() override;
    void FrontEndInit() override { LoadAllCars(); }
    void FrontEndDeInit() override;

    enum { kMaxCarObjs = 24 };
    // Car i of the race, null when none is loaded.
    Car_tObj* GetCar(int i) const { return i >= 0 && i < kMaxCarObjs ? m_cars[i] : nullptr; }
    // Tests place cars of their own; the count of cars set up follows.
    void SetCar(int i, Car_tObj* car) {
        if (i < 0 || i >= kMaxCarObjs) return;
        m_numCars += (car != nullptr) - (m_cars[i] != nullptr);
        m_cars[i] = car;
    }
    // The car of the slot the race rules name for local player i.
    Car_tObj* GetCarBySlot(int player) const;

    // Makes, sets up and stores a car; index -1 takes the first free slot. Null without a slot.
    Car_tObj* LoadCar(const char* name, int skin, AI::Entity* entity, int role, uint8_t automatic, int index);
    // Frees every car, holding the network's car lock.
    void FreeCars();
    // The front end's blank car in slot 0: zeroed storage, never constructed.
    void LoadAllCars();

    // Odd steps: every car of the race.
    void Update() { CallTrace_Note("CarManager::Update"); }
    // Odd steps: the impulses the step's collisions gathered.
    void ProcessImpacts();
    // Narrows the 26-point collision hull for a body shape.
    static void ApplyBodyShape(int shape, float (*hull)[3]);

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

    // The start grid from the level's start locators, the drive path, the AI routes and the
    // level's startpositions.ini (entries 0..7).
    void SetupStartPositions();
    // Entries to be checked that lie off the ground move to free ground in the current compartment.
    void ValidateStartPositions();
    // The start grid: a position and an orientation (3 x 3, rows right, up, forward) per index.
    const float* GetStartPosition(int index) const;
    const float* GetStartOrientation(int index) const;
    void SetStartPose(int index, const float* position, const float* orientation);
    // Entries 0..7 from a startpositions.ini; a missing file leaves the grid as built.
    void ReadStartPositionsIni(const char* path);
    // 1 when the entry is tested against the ground; 0 for drive-path entries.
    uint8_t GetStartCheck(int index) const { return index >= 0 && index < kNumStartPositions ? m_startCheck[index] : 0; }

private:
    bool IsBlank(int slot) const { return slot == 0 && m_blank; }
    void ResetStartPositions();
    void PlacePlayerCops(StartGridBuild* b);
    void PlaceCars(StartGridBuild* b);
    void PlaceOnLocator(StartGridBuild* b, int grid);
    void PlaceOnPath(StartGridBuild* b, int grid, int racersOnPath);
    void FillStartGaps(const bool* placed);

    float m_torqueFactor = 1.0f;
    int32_t m_numCars = 0;
    int32_t m_numDriverRoles = 0;
    int32_t m_numAICars = 0;
    int32_t m_numHumanCars = 0;
    float m_startPositions[kNumStartPositions][3] = {};
    float m_startOrientations[kNumStartPositions][9] = {};
    uint8_t m_startCheck[kNumStartPositions] = {};
    Car_tObj* m_cars[kMaxCarObjs] = {};
    int32_t m_limits[2] = {};  // 64 and 32 from each level start
    bool m_blank = false;       // slot 0 holds the front end's storage
};
