// One local player's set-up: the body of a driver profile. Profiles are stored whole, so the
// layout is fixed: 50,092 bytes.
#pragma once

#include <cstdint>

#include "source/sim/race/tournament.h"
#include "source/utilities/input/controlbinding.h"

class CCarStats;

// The player's bindings, one per control id.
struct ControllerSettings {
    enum { kNumControls = 27 };
    ControlBinding mBindings[kNumControls];
};
static_assert(sizeof(ControllerSettings) == 108, "controller settings");

// The controllers a profile was set up with: definition names and device indices.
struct ProfileControllerList {
    enum { kMaxEntries = 3, kNameSize = 64 };
    struct Entry {
        char mName[kNameSize] = {};  // 63 used
        int32_t mDevice;        // -1 when empty
    };
    Entry mEntries[kMaxEntries] = {{"", -1}, {"", -1}, {"", -1}};
    uint32_t mCount = 0;
};
static_assert(sizeof(ProfileControllerList) == 208, "profile controllers");

// The dead zones a player chose per axis range, keyed by (axis, min, max); a free entry has
// axis -1 and the other words 0. The joystick is not part of the key, so joysticks of one kind
// share their dead zones.
struct AxisDeadZoneTable {
    enum { kMaxEntries = 32 };
    struct Entry {
        uint32_t mAxis = 0xFFFFFFFFu;
        uint32_t mMin = 0;
        uint32_t mMax = 0;
        uint32_t mDeadZone = 0;
    };
    // Updates the key's entry or fills the first free one; axis -1 is ignored and a full table
    // takes nothing new.
    void Set(uint32_t axis, uint32_t minimum, uint32_t maximum, uint32_t deadZone);
    // The key's entry or null.
    const Entry* Find(uint32_t axis, uint32_t minimum, uint32_t maximum) const;
    Entry mEntries[kMaxEntries];
    uint32_t mCount = 0;
};
static_assert(sizeof(AxisDeadZoneTable) == 516);

class PlayerSetup {
public:
    enum { kNameSize = 26, kMaxDevices = 32, kNumCars = 86, kNumTracks = 12, kNumDirections = 4,
           kNumRaceTypes = 14, kNumGameModes = 6, kCareerEvents = 33, kNumSkills = 3, kNumSelections = 8 };
    // Race type 5 is the free run.
    enum { kFreeRunType = 5 };

    // A new player: every table cleared, the starting cars and tracks open, the first event of
    // each career open.
    PlayerSetup();
    // Back to the starting cars, tracks, money and selections; statistics stay.
    void Reset();

    // Keeps the lowest positive lap of a track and car.
    void SetBestResult(int track, int car, int lapTicks);
    void SetTrackStats(int track, float topSpeed, float finishSpeed);
    void SetCarStats(int car, float topSpeed, float finishSpeed);
    // Folds a car's race statistics into the car's best value and the running total.
    void AddRaceStats(int car, const CCarStats& stats);
    // The events of the mode's career (2 the first table, any other the second) with that status.
    int CountCareerEvents(int mode, int status) const;
    // The average free-run time in ticks.
    int GetAverage() const;
    int GetMoney() const { return mRaceTotals[2]; }

    ControllerSettings* GetControllerSettings() { return &mControllerSettings; }
    ProfileControllerList* GetControllerAssignments() { return &mControllers; }
    AxisDeadZoneTable* GetDeadZoneTable() { return &mDeadZones; }

    // Cars the player may drive, by car number.
    bool IsCarAvailable(int car) const { return car >= 0 && car < kNumCars && m_bCar[car]; }
    void SetCarAvailable(int car, bool available);
    bool IsTrackUnlocked(int track, int direction) const;
    void UnlockTrack(int track, int direction);
    // Career event `event` of game mode 2 (the first table) or 4 (the second); null otherwise.
    CareerEvent* GetCareerEvent(int mode, int event);
    Tournament* GetTournament() { return &mTournament; }
    // The screens' remembered choices: 0 the track, 1 the car, 2 the police car, 3 and 4 the
    // careers' cars, 6 and 7 the careers' events. An entry outside the table reads 0.
    int GetLastChoice(int entry) const { return entry >= 0 && entry < kNumSelections ? mSelection[entry] : 0; }
    void SetLastChoice(int entry, int value) {
        if (entry >= 0 && entry < kNumSelections) mSelection[entry] = value;
    }
    // Each career introduces itself once, on its first visit.
    bool IsZelmoraIntroPending() const { return mFlags[0] != 0; }
    void SetZelmoraIntroPending(bool pending) { mFlags[0] = pending; }
    bool IsChampionshipIntroPending() const { return mFlags[1] != 0; }
    void SetChampionshipIntroPending(bool pending) { mFlags[1] = pending; }
    void SetLastCamera(int id) { mLastCamera = id; }
    int GetLastCamera() const { return mLastCamera; }

    char mName[kNameSize] = {};                             // 0
    char mDisplayName[kNameSize] = {};                      // 26
    int32_t mValue52 = {};                                  // 52
    ControllerSettings mControllerSettings = {};            // 56
    int32_t mValue164 = {};                                 // 164
    int32_t mRacesPerType[kNumRaceTypes] = {};              // 168
    int32_t mRacesPerMode[kNumGameModes] = {};              // 224
    int32_t mTypeStats[kNumRaceTypes][8] = {};              // 248
    int32_t mWinsPerSkill[3] = {};                          // 696
    int32_t mRacesPerSkill[3] = {};                         // 708
    int32_t mBestLap[kNumTracks][kNumCars] = {};            // 720
    int32_t mBustedPerTrack[kNumTracks] = {};               // 4848
    int32_t mBustedPerCar[kNumCars] = {};                   // 4896
    int32_t mBustedTotal = {};                              // 5240
    float mTopSpeedPerTrack[kNumTracks] = {};               // 5244
    float mTopSpeedPerCar[kNumCars] = {};                   // 5292
    int32_t mBestRaceStat[kNumCars] = {};                   // 5636
    int32_t mCarValues[kNumCars] = {};                      // 5980
    float mTopSpeed = {};                                   // 6324
    float mFinishSpeedPerTrack[kNumTracks] = {};            // 6328
    float mFinishSpeedPerCar[kNumCars] = {};                // 6376
    int32_t mTotals[3] = {};                                // 6720: arrests, free-run time, race time
    int32_t mSetup5RacesPerType[kNumRaceTypes] = {};        // 6732
    int32_t mSetup5TypeStats[kNumRaceTypes][8] = {};        // 6788
    int32_t mRaceTotals[3] = {};                            // 7236: races, running total, money
    int32_t mMoneyPerType[kNumRaceTypes] = {};              // 7248
    int32_t mMoneyPerSetup[kNumGameModes] = {};             // 7304
    int32_t mValue7328 = {};                                // 7328
    uint8_t m_bCar[kNumCars] = {};                          // 7332
    uint16_t mCarValues16[24] = {};                         // 7418
    uint8_t m_bTrack[kNumTracks][kNumDirections] = {};      // 7466
    uint8_t mPad7514[2] = {};                               // 7514
    int32_t mSelection[8] = {};                             // 7516
    uint8_t mFlags[2] = {};                                 // 7548
    uint8_t mPad7550[2] = {};                               // 7550
    int32_t mLastCamera = {};                               // 7552
    float mDistance = {};                                   // 7556
    int32_t mEludedWithReward = {};                         // 7560
    Tournament mTournament = {};                            // 7564
    CareerEvent mZelmoraCareer[kCareerEvents] = {};         // 8184
    CareerEvent mChampionshipCareer[kCareerEvents] = {};    // 28776
    ProfileControllerList mControllers = {};                // 49368
    AxisDeadZoneTable mDeadZones = {};                      // 49576
};
static_assert(sizeof(PlayerSetup) == 50092, "player set-up");
static_assert(__builtin_offsetof(PlayerSetup, m_bCar) == 7332 && __builtin_offsetof(PlayerSetup, mTournament) == 7564 &&
                  __builtin_offsetof(PlayerSetup, mControllers) == 49368 &&
                  __builtin_offsetof(PlayerSetup, mDeadZones) == 49576,
              "player set-up offsets");
