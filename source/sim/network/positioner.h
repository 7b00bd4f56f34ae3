// The remote-car positioner: turns the timed states a car's queue holds into the motion of the
// local copy of a car driven on another machine. Once per network update it takes the newest
// usable state and picks one of the positioner states (kept in the car's queue); on every
// simulation step the car's body asks it to move the body, which it does itself while
// interpolating or simulating and leaves to the vehicle simulation otherwise.
#pragma once

#include <cstdint>

class Car_tObj;
class NetGame;
struct CarNetState;

class Positioner {
public:
    explicit Positioner(NetGame& owner) : m_owner(owner) {}

    // Main thread, once per network update for every remote car, wanted = the race ticks.
    void Update(uint32_t wanted, Car_tObj* car);
    // Every simulation step from the body's update; true when the positioner moved the body.
    bool ApplyStep(float dt, Car_tObj* car);
    // Places the car at once at its state for that time (the client's clock catch-up).
    void WarpToTime(uint32_t time, Car_tObj* car);
    uint32_t GetNewestTime(Car_tObj* car) const;

    // The newest remote time met during this placement pass; cleared before each pass.
    uint32_t m_newestRemoteTime = 0;

private:
    struct Snapshot;
    uint16_t PlaceFromDistant(const Snapshot& snap, Car_tObj* car);
    uint16_t PlaceFromFull(const Snapshot& snap, Car_tObj* car);
    // The full-snapshot rows: the lag and distance rules, the warps, the slow cars.
    uint16_t ChooseByLag(uint16_t state, const Snapshot& snap) const;
    uint16_t WarpIfStray(uint16_t state, const Snapshot& snap, Car_tObj* car);
    uint16_t WatchProgress(uint16_t state, const Snapshot& snap, Car_tObj* car);
    void KeepDisabled(uint16_t state, const Snapshot& snap, Car_tObj* car);
    // A warp, or POS_STATE_CATCHUP when a local player watches the car and the target lies
    // outside player 0's compartment.
    uint16_t Warp(const Snapshot& snap, Car_tObj* car, bool distant);
    bool MayWarpTo(const float* target, Car_tObj* car) const;
    void ApplyInterpolate(float dt, Car_tObj* car);
    void ApplySimulate(float dt, Car_tObj* car);
    void CountNewData(bool taken, Car_tObj* car, uint32_t now);

    NetGame& m_owner;
    // How often the measured car gets new data, written to the network log once a second.
    int32_t m_statsLine = 0;
    int32_t m_statsCount = 0;
    uint32_t m_statsTime = 0;
};
