// The records that describe one race: a car slot per participant and the track settings.
// Car slots travel whole between machines and tournaments keep them, so the word positions
// are fixed.
#pragma once

#include <cstdint>

enum { kMaxCars = 24 };

// One participant of the race set-up: 24 words.
struct CarSlot {
    enum { kNameSize = 26 };

    int32_t mAIDifficulty = -1;    // word 0: 0, 1 or 2
    int32_t mDifficultyTable = 1;  // word 1: gates the network difficulty table
    int32_t mHuman = 0;            // word 2
    int32_t mRemote = 0;           // word 3: driven on another machine
    int32_t mCop = 0;              // word 4
    int32_t mRoadblock = 0;        // word 5
    int32_t mTraffic = 0;          // word 6
    int32_t mPlayerNumber = -1;    // word 7: -1 for none
    int32_t mStartPosition = -1;   // word 8: the starting-grid order
    char mName[kNameSize] = {};    // bytes 36-61: the driver's name, at most 25 characters
    uint8_t mPad[2] = {};
    int32_t mKind = 0;             // word 16: 4 for a computer racer added by a server
    float mDifficulty = 1.0f;      // word 17
    int32_t mVehicleId = 0;        // word 18
    int32_t mSkin = 0;             // word 19: skin or colour; 16 is the alternate skin
    int32_t mTransmission = 0;     // word 20: 1 automatic, 0 manual
    int32_t mAIPrototype = 0;      // word 21: a 6-bit value
    int32_t mScale = 0;            // word 22: the further value tournaments keep
    int32_t mReserved = 0;         // word 23

    // The record with every word 0, as the set-up record keeps unused slots.
    static CarSlot Zeroed();
};
static_assert(sizeof(CarSlot) == 96, "car slot");
static_assert(__builtin_offsetof(CarSlot, mName) == 36 && __builtin_offsetof(CarSlot, mVehicleId) == 72 &&
                  __builtin_offsetof(CarSlot, mTransmission) == 80,
              "car slot words");

inline CarSlot CarSlot::Zeroed() {
    CarSlot slot;
    slot.mAIDifficulty = 0;
    slot.mDifficultyTable = 0;
    slot.mPlayerNumber = 0;
    slot.mStartPosition = 0;
    slot.mDifficulty = 0.0f;
    return slot;
}

// The track settings of one race: seven words.
struct TourneyRaceInfo {
    int32_t mTrack = 0;
    int32_t mDirection = 0;
    int32_t mLaps = 0;
    int32_t mRaces = 0;
    int32_t mNight = 0;
    int32_t mWeather = 0;
    int32_t mCops = 0;
};
static_assert(sizeof(TourneyRaceInfo) == 28, "race info");
