// One local player's set-up: the controllers assigned to the player, the player's input
// devices and the driver profile.
#pragma once

#include <cstdint>

#include "source/game_objects/fe/driverprofile.h"

// The controllers a profile was set up with: definition names and device indices.
struct ProfileControllerList {
    enum { kMaxEntries = 3, kNameSize = 64 };
    struct Entry {
        char mName[kNameSize];  // 63 used
        int32_t mDevice;        // -1 when empty
    };
    uint32_t mCount = 0;
    Entry mEntries[kMaxEntries] = {{"", -1}, {"", -1}, {"", -1}};
};

struct PlayerDeviceEntry {
    int32_t mFirst;  // -1 when empty
    uint8_t mRest[12];
};
static_assert(sizeof(PlayerDeviceEntry) == 16);

struct PlayerSetup {
    enum { kMaxDevices = 32 };
    ProfileControllerList mControllers;
    PlayerDeviceEntry mDevices[kMaxDevices] = {};
    DriverProfile mProfile;

    ProfileControllerList* GetControllerAssignments() { return &mControllers; }
    DriverProfile* GetDriverProfile() { return &mProfile; }
};
