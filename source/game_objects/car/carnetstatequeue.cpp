#include "source/game_objects/car/carnetstatequeue.h"

#include <cstring>

CarNetStateQueue::CarNetStateQueue() {
    InitializeCriticalSection(&m_lock);
    Reset();
}

CarNetStateQueue::~CarNetStateQueue() { DeleteCriticalSection(&m_lock); }

void CarNetStateQueue::Reset() {
    Lock();
    std::memset(&m_current, 0, sizeof(m_current));
    m_current.time = kNoTime;
    m_currentKind = 0;
    std::memset(static_cast<void*>(m_entries), 0, sizeof(m_entries));
    m_newestTime = 0;
    m_oldest = nullptr;
    m_newest = nullptr;
    m_posState = 0;
    Unlock();
}

int CarNetStateQueue::GetCount() const {
    int n = 0;
    for (const Entry& e : m_entries) n += e.inUse ? 1 : 0;
    return n;
}
