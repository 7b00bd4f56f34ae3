// The network states of a car driven on another machine, in time order; written by the network
// thread under the queue's lock, taken by the positioner on the main thread.
#pragma once

#include <atomic>
#include <cstdint>

#include "port/win/sync.h"

struct PackedCarState;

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

// One state of a remote car, twenty words. A position-only state has its time and position.
struct CarNetState {
    uint32_t time;  // sender's race ticks; 0xFFFFFFFF: no state
    float position[3];
    float orientation[9];  // rows: right, up, forward
    float velocity[3];
    float angularVelocity[3];
    uint32_t flags;  // bits 0..14 as the car-state message carries them
};
static_assert(sizeof(CarNetState) == 80);

class CarNetStateQueue {
public:
    enum { kNumEntries = 48 };
    enum : uint32_t { kNoTime = 0xFFFFFFFFu };
    // A current state older than this many ticks before the wanted time lets a later one in.
    enum : uint32_t { kStaleCurrentTicks = 900 };
    enum { KIND_FULL = 0, KIND_POSITION = 1 };
    // Once a state is queued and the race clock runs, a state further ahead than this of both
    // the newest one queued and the race clock is refused: one time from the far future would
    // hold the race clock's catch-up for the rest of the race.
    enum : uint32_t { kMaxAheadTicks = 600 };
    // No state's time lies beyond this: race ticks are a signed count.
    enum : uint32_t { kMaxTime = 0x7FFFFFFFu };

    CarNetStateQueue();
    ~CarNetStateQueue();
    CarNetStateQueue(const CarNetStateQueue&) = delete;
    CarNetStateQueue& operator=(const CarNetStateQueue&) = delete;

    // Empties the queue and forgets the current state. Speed, velocity and positioner vector stay.
    void Reset();
    // Network thread: a full state from the packed state of a car-state message, judged against
    // the local race ticks (0: no race clock, only kMaxTime bounds the time).
    void PushState(const PackedCarState& packed, uint32_t raceTicks = 0);
    // Network thread: a position-only state.
    void PushPosition(uint32_t time, const float position[3], uint32_t raceTicks = 0);
    // Main thread: the newest state not later than wanted (0: exactly the oldest); a maximum age
    // (0: none) discards older ones. True when a state was taken; out gets the current state.
    bool TakeState(uint32_t wanted, uint32_t maxAge, CarNetState* out, int32_t* kind);

    // Raised under the lock by the network thread, read without it by the main thread.
    uint32_t GetNewestTime() const { return m_newestTime.load(std::memory_order_acquire); }
    // Plain accessors: no lock, main thread.
    const CarNetState& GetCurrentState() const { return m_current; }
    int32_t GetCurrentKind() const { return m_currentKind; }
    float GetCurrentSpeed() const { return m_currentSpeed; }
    const float* GetCurrentVelocity() const { return m_currentVelocity; }
    uint16_t GetPosState() const { return m_posState; }
    void SetPosState(uint16_t state) { m_posState = state; }
    float GetPosParam() const { return m_posParam; }
    void SetPosParam(float param) { m_posParam = param; }
    uint32_t GetPosTime() const { return m_posTime; }
    void SetPosTime(uint32_t time) { m_posTime = time; }
    const float* GetPosVector() const { return m_posVector; }
    void SetPosVector(float x, float y, float z) {
        m_posVector[0] = x;
        m_posVector[1] = y;
        m_posVector[2] = z;
    }

    // The network protocol's unpacking of a packed car state (kept with the network code).
    static CarNetState DecodeState(const PackedCarState& packed);

    struct Entry {
        CarNetState state;
        Entry* next;
        int32_t inUse;
        int32_t kind;
    };

private:
    // With the lock held.
    void Queue(const CarNetState& state, int32_t kind);
    bool IsPlausibleTime(uint32_t t, uint32_t raceTicks) const;
    int32_t CountEntries() const;
    Entry* FindFreeEntry();
    void PeekOldest(CarNetState* out) const;
    int32_t PopOldest(CarNetState* out);
    void InsertBefore(const CarNetState& state, Entry* before, int32_t kind);
    void Append(const CarNetState& state, int32_t kind);

    CRITICAL_SECTION m_lock;
    CarNetState m_current;
    int32_t m_currentKind = 0;
    float m_currentSpeed = 0.0f;
    float m_currentVelocity[3] = {};
    float m_posVector[3] = {};
    Entry m_entries[kNumEntries];
    std::atomic<uint32_t> m_newestTime{0};
    Entry* m_oldest = nullptr;
    Entry* m_newest = nullptr;
    uint16_t m_posState = 0;
    uint32_t m_posTime = 0;
    float m_posParam = 0.0f;
};
