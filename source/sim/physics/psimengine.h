// The engine, clutch and drivetrain of a car, and the choice of its gear. Gears: 0 reverse,
// 1 neutral, 2 first gear and up. Each step the control step applies the gear request, then the
// engine step turns the throttle into drive forces at the wheels.
#pragma once

class Car_tObj;

enum {
    kGearReverse = 0,
    kGearNeutral = 1,
    kGearFirst = 2,
    // Event flag of the car: an upshift into gear 3 or higher.
    kCarEventUpshift = 0x1000,
    kSoundGearChange = 122,
};

// Engine flag bits.
enum : unsigned { kEngineReset = 0x1, kEngineThrottleFell = 0x4, kEngineHoldWheels = 0x20 };

void PSimEngine_Init(Car_tObj* car);
void PSimEngine_Reset(Car_tObj* car);
void PSimEngine_Update(Car_tObj* car);
void PSimEngine_ControlAndUpdate(Car_tObj* car);
int PSimEngine_GetFlywheelRPM(const Car_tObj* car);

// The gear to request; the callers store it through CarControl::SetGear.
int PSimEngine_ShiftUp(Car_tObj* car);
int PSimEngine_ShiftDown(Car_tObj* car);
int PSimEngine_SelectGear(Car_tObj* car, int index);

void PSimEngine_AutomaticGearLogic(Car_tObj* car);
void PSimEngine_ApplyAutomaticGearRequest(Car_tObj* car);
void PSimEngine_ApplyManualGearRequest(Car_tObj* car);
void PSimEngine_AutoShift(Car_tObj* car);
// The driveshaft speed (rad/s) at a road speed (m/s).
float PSimEngine_ShaftSpeedForRoadSpeed(const Car_tObj* car, float v);

