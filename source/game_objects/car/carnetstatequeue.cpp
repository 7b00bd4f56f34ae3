/*
 * Keeps the timed states of one remote car in a singly linked list threaded through a fixed array,
 * so queueing allocates nothing. A push checks the values, then under the lock checks the time and
 * files the state in time order. TakeState pops from the old end and makes the last state popped
 * the current one, which in turn bars older states from being queued. The critical section covers
 * the list and the current state; the newest time is atomic because it is also read without the
 * lock.
 */
#include "source/game_objects/car/carnetstatequeue.h"

#include <cmath>
#include <cstring>

#include "source/sim/network/netcarstate.h"

namespace {

CarNetState NoState() {
    CarNetState s;
    std::memset(&s, 0, sizeof(s));
    s.time = CarNetStateQueue::kNoTime;
    return s;
}

bool AllFinite(const float* v, int n) {
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i])) return false;
    return true;
}

// A peer's state that would put a non-finite number into the simulation is not taken.
bool IsFinite(const CarNetState& s) {
    return AllFinite(s.position, 3) && AllFinite(s.orientation, 9) && AllFinite(s.velocity, 3) &&
           AllFinite(s.angularVelocity, 3);
}

}  // namespace

CarNetStateQueue::CarNetStateQueue() {
    // Reset enters the lock, so it must exist first.
    InitializeCriticalSection(&m_lock);
    Reset();
}

CarNetStateQueue::~CarNetStateQueue() { DeleteCriticalSection(&m_lock); }

void CarNetStateQueue::Reset() {
    EnterCriticalSection(&m_lock);
    for (Entry& e : m_entries) {
        e.state = NoState();
        e.next = nullptr;
        e.inUse = 0;
        e.kind = KIND_FULL;
    }
    // With no current state, Queue bars nothing as too old and TakeState may hand out an entry
    // later than wanted.
    m_current = NoState();
    m_currentKind = KIND_FULL;
    m_newestTime.store(0, std::memory_order_release);
    m_oldest = nullptr;
    m_newest = nullptr;
    m_posState = 0;
    m_posTime = 0;
    m_posParam = 0.0f;
    LeaveCriticalSection(&m_lock);
}

void CarNetStateQueue::PushState(const PackedCarState& packed, uint32_t raceTicks) {
    const CarNetState state = DecodeState(packed);
    // Decoding and these tests touch nothing shared, so they run before the lock. An x of exactly
    // zero is refused as well.
    if (state.position[0] == 0.0f || !IsFinite(state)) return;
    EnterCriticalSection(&m_lock);
    if (IsPlausibleTime(state.time, raceTicks)) Queue(state, KIND_FULL);
    LeaveCriticalSection(&m_lock);
}

void CarNetStateQueue::PushPosition(uint32_t time, const float position[3], uint32_t raceTicks) {
    if (!AllFinite(position, 3)) return;
    CarNetState state;
    std::memset(&state, 0, sizeof(state));
    state.time = time;
    std::memcpy(state.position, position, sizeof(state.position));
    EnterCriticalSection(&m_lock);
    if (IsPlausibleTime(time, raceTicks)) Queue(state, KIND_POSITION);
    LeaveCriticalSection(&m_lock);
}

// While the race clock runs (or counts down to its start) a state may lie only a little ahead
// of the car's newest one and of the clock, the car's first state too: a pause in the states is
// caught up from the clock. Without a race clock (a late joiner's game) a pause cannot be told
// from a jump ahead.
bool CarNetStateQueue::IsPlausibleTime(uint32_t t, uint32_t raceTicks) const {
    // This also shuts out kNoTime, so a queued entry can't look like an empty state.
    if (t > kMaxTime) return false;
    const uint32_t newest = m_newestTime.load(std::memory_order_relaxed);
    if (raceTicks == 0) return true;
    const uint32_t base = newest > raceTicks ? newest : raceTicks;
    // With newest 1000 and clock 1200, 1800 passes and 1801 does not. The first comparison keeps
    // the unsigned subtraction from wrapping.
    return t <= base || t - base <= kMaxAheadTicks;
}

void CarNetStateQueue::Queue(const CarNetState& state, int32_t kind) {
    const uint32_t t = state.time;
    if (m_current.time != kNoTime && m_current.time > t) return;
    // The oldest entry makes room even if the new state is older still.
    if (CountEntries() == kNumEntries) {
        CarNetState dropped;
        PopOldest(&dropped);
    }
    // Stopping at a strictly later entry keeps equal times in arrival order.
    Entry* later = m_oldest;
    while (later && later->state.time <= t) later = later->next;
    if (later)
        InsertBefore(state, later, kind);
    else
        Append(state, kind);
    // Only ever raised here, so a late arrival does not turn it back. The release store pairs with
    // the acquire in GetNewestTime.
    if (t != kNoTime && t > m_newestTime.load(std::memory_order_relaxed))
        m_newestTime.store(t, std::memory_order_release);
}

bool CarNetStateQueue::TakeState(uint32_t wanted, uint32_t maxAge, CarNetState* out, int32_t* kind) {
    EnterCriticalSection(&m_lock);
    bool found = false;
    while (m_oldest) {
        const uint32_t head = m_oldest->state.time;
        const int32_t diff = int32_t(wanted - head);
        const uint32_t age = diff < 0 ? 0u - uint32_t(diff) : uint32_t(diff);
        CarNetState taken;
        if (maxAge != 0 && age > maxAge) {
            // A head too far ahead ends the search, since the entries behind it are no earlier.
            if (wanted <= head) break;
            PopOldest(&taken);  // stale
            continue;
        }
        const bool haveCurrent = m_current.time != kNoTime;
        // With current 700, a wanted 1600 still waits for a later head and 1601 takes it. That
        // state then becomes current and holds back the next later one.
        if (wanted != 0 && wanted < head && haveCurrent && !(m_current.time + kStaleCurrentTicks < wanted)) break;
        const int32_t takenKind = PopOldest(&taken);
        if (haveCurrent && m_current.time > taken.time) continue;
        found = true;
        m_current = taken;
        m_currentKind = takenKind;
        if (wanted == 0) break;
    }
    // On entry kind is the caller's choice: only KIND_FULL refreshes velocity and speed, whatever
    // kind was taken.
    if (found && *kind == KIND_FULL) {
        std::memcpy(m_currentVelocity, m_current.velocity, sizeof(m_currentVelocity));
        const float* v = m_currentVelocity;
        m_currentSpeed = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    }
    *out = m_current;
    *kind = m_currentKind;
    LeaveCriticalSection(&m_lock);
    return found;
}

int32_t CarNetStateQueue::CountEntries() const {
    int32_t n = 0;
    for (const Entry& e : m_entries) n += e.inUse ? 1 : 0;
    return n;
}

CarNetStateQueue::Entry* CarNetStateQueue::FindFreeEntry() {
    for (Entry& e : m_entries)
        if (!e.inUse) return &e;
    return nullptr;
}

void CarNetStateQueue::PeekOldest(CarNetState* out) const { *out = m_oldest ? m_oldest->state : NoState(); }

// On an empty queue out is left untouched.
int32_t CarNetStateQueue::PopOldest(CarNetState* out) {
    Entry* e = m_oldest;
    if (!e) return KIND_FULL;
    *out = e->state;
    m_oldest = e->next;
    if (!m_oldest) m_newest = nullptr;
    e->next = nullptr;
    e->inUse = 0;
    return e->kind;
}

void CarNetStateQueue::InsertBefore(const CarNetState& state, Entry* before, int32_t kind) {
    Entry* slot = FindFreeEntry();
    if (!slot || !before) return;
    // There is no back link, so the predecessor is found by scanning. At the head nothing matches
    // and m_oldest moves instead.
    for (Entry& e : m_entries)
        if (e.inUse && e.next == before) e.next = slot;
    slot->next = before;
    if (m_oldest == before) m_oldest = slot;
    slot->inUse = 1;
    slot->state = state;
    slot->kind = kind;
}

void CarNetStateQueue::Append(const CarNetState& state, int32_t kind) {
    Entry* slot = FindFreeEntry();
    if (!slot) return;
    if (m_newest)
        m_newest->next = slot;
    else
        m_oldest = slot;
    m_newest = slot;
    slot->next = nullptr;
    slot->inUse = 1;
    slot->state = state;
    slot->kind = kind;
}
