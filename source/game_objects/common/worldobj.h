// The root of everything in the simulated world that has a position.
#pragma once

class WorldObj {
public:
    // Simulation coordinates.
    virtual void GetPosition(float* out) const = 0;

protected:
    // Objects are never deleted through this root.
    ~WorldObj() = default;
};
