// The AI's entities: every car, cop, helicopter and spike strip of a race. The rest of the game
// tells their kinds apart through the type query and the casts.
#pragma once

#include <cstdint>
#include <vector>

namespace AI {

class CarBase;

enum EntityType {
    kEntityRacer = 0,
    kEntityPlayer = 1,
    kEntityPlayerCop = 2,
    kEntityCop = 3,
    kEntityTraffic = 4,
    kEntityPerp = 5,
    kEntityNetCar = 6,
    kEntityHelicopter = 7,
    kEntitySpikestrip = 8,
};

// A pursuit's arrest meter.
struct BustMeter {
    float value = 0.0f;
};

// One pursuit.
class Chase {
public:
    BustMeter* GetBustMeter() { return &m_bustMeter; }

private:
    BustMeter m_bustMeter;
};

// What links a car to its chase.
class Chaser {
public:
    virtual ~Chaser() {}
    // The chase the car is in, null when none.
    virtual Chase* getChase() { return nullptr; }
    // A human racer may reset unless a cop, roadblock or spike strip of the pursuit is near.
    virtual bool AIHumanRacer_MayReset() { return true; }
};

class CopBase;

// An AI entity that drives along the route network.
class Vehicle {
public:
    virtual ~Vehicle() {}
    // True while it drives the path backward.
    virtual bool IsGoingBackward() const { return false; }
};

// A driver of the race or another AI object; the kind is its entity type (1 human racer,
// 2 human cop, 3 computer cop ...).
class Entity {
public:
    enum { kHumanRacer = kEntityPlayer, kHumanCop = kEntityPlayerCop, kComputerCop = kEntityCop };

    virtual ~Entity() {}
    virtual int getType() const { return kind; }
    virtual Vehicle* asVehicle() { return nullptr; }
    virtual Chaser* asChaser() { return nullptr; }
    virtual CopBase* asCopBase() { return nullptr; }

    // The entities a race looks up, racers and cops alike.
    static std::vector<Entity*>& getList();
    // The first entity that drives the car, null when none.
    static Entity* FindByCar(int carIndex);

    int kind = 0;
    CarBase* car = nullptr;
    uint8_t copRaceOver = 0;  // a cop controller's race-over byte
    float topSpeed = 0.0f;
    bool allowsPullOver = true;
};

}  // namespace AI
