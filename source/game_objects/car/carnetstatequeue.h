// The network states of a car driven on another machine, in time order; written by the network
// thread under the queue's lock, read by the positioner on the main thread.
#pragma once

#include <cstdint>

#include "port/win/sync.h"

// The positioner's states of a remote car.
enum PositionerState {
    POS_STATE_NULL = 0,
    POS_STATE_WARP = 1,
    POS_STATE_INTERPOLATE = 2,
    POS_STATE_GUIDE = 3,
    POS_STATE_DRONE = 4,
    POS_STATE_SIMULATE = 5,
    POS_STATE_CATCHUP = 6,
};

struct CarNetState {
    uint32_t time;  // 0xFFFFFFFF: no state
    float position[3];
    float orientation[9];
    float velocity[3];
    float angularVelocity[3];
    uint32_t flags;
};
static_assert(sizeof(CarNetState) == 80);

class CarNetStateQueue {
public:
    enum { kNumEntries = 48 };
    enum : uint32_t { kNoTime = 0xFFFFFFFFu };

    CarNetStateQueue();
    ~CarNetStateQueue();
    CarNetStateQueue(const CarNetStateQueue&) = delete;
    CarNetStateQueue& operator=(const CarNetStateQueue&) = delete;

    // Empties the queue and forgets the current state.
    void Reset();
    void Lock() { EnterCriticalSection(&m_lock); }
    void Unlock() { LeaveCriticalSection(&m_lock); }
    const CarNetState& GetCurrentState() const { return m_current; }
    int GetCount() const;
    // The positioner's state and its parameter.
    uint16_t GetPosState() const { return m_posState; }
    float GetPosParam() const { return m_posParam; }
    void SetPosState(uint16_t state, float param) {
        m_posState = state;
        m_posParam = param;
    }

    struct Entry {
        CarNetState state;
        Entry* next;
        int32_t inUse;
        int32_t kind;
    };

private:
    CRITICAL_SECTION m_lock;
    CarNetState m_current;
    int32_t m_currentKind = 0;
    float m_currentSpeed = 0.0f;
    float m_currentVelocity[3] = {};
    float m_posVector[3] = {};
    Entry m_entries[kNumEntries];
    uint32_t m_newestTime = 0;
    Entry* m_oldest = nullptr;
    Entry* m_newest = nullptr;
    uint16_t m_posState = 0;
    uint32_t m_posTime = 0;
    float m_posParam = 0.0f;
};
