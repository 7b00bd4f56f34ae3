// The car model as the PC draws it.
#pragma once

class VehicleModelPlatform {
public:
    // The resources every car model shares, made at the start of a level or front-end run and
    // freed at its end. Nothing is shared yet.
    static void InitShared() {}
    static void ReleaseShared() {}
};
