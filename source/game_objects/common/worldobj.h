// The root of everything in the simulated world that has a position, and the links by which
// such an object sits in one intrusive list at a time.
#pragma once

#include <cstdint>

class WorldObj {
public:
    WorldObj() : m_next(nullptr), m_prev(nullptr) {}
    // Simulation coordinates.
    virtual void GetPosition(float* out) const = 0;

    uint32_t m_word = 0;
    WorldObj* m_next;  // the following object of the list
    WorldObj* m_prev;  // the previous node: the list's sentinel for the first object
};
