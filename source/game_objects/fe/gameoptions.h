// The player's options: language, cameras, volumes, HUD, detail and game options. 43 words,
// kept whole inside every driver profile file, so the word order is fixed.
#pragma once

#include <cstdint>

// Each member is an int32_t or an array of them, so there is no padding and word n lies at byte 4
// x n. A member added, removed or moved shifts the words after it in stored profiles.
struct GameOptions {
    int32_t mLanguage = 0;                  // 0
    int32_t mCamera[3] = {};                // 1-3
    int32_t mMenuMusicVolume = 100;         // 4
    int32_t mRaceMusicVolume = 100;         // 5
    int32_t mSfxVolume = 100;               // 6
    int32_t mFurtherVolumes[3] = {100, 100, 100};  // 7-9
    int32_t mEngineVolume = 100;            // 10
    int32_t mVoiceVolume = 100;             // 11
    int32_t mAudioMode = 1;                 // 12
    int32_t mHUDSpeedometer = 0;            // 13: 1 kilometres, 0 miles
    int32_t mHUDMap = 1;                    // 14
    int32_t mHUDRearViewMirror = 1;         // 15
    int32_t mHUDVisible = 1;                // 16
    int32_t mTrackDetail = 1;               // 17
    int32_t mCarDetail = 1;                 // 18
    int32_t mSpecialEffects = 1;            // 19
    int32_t mViewAngle = 1;                 // 20
    int32_t mHorizon = 1;                   // 21
    int32_t mSplitScreenType = 1;           // 22
    int32_t mJumpCam = 1;                   // 23
    int32_t mP1Vib = 1;                     // 24
    int32_t m360Cam = 1;                    // 25
    int32_t mP2Vib = 1;                     // 26
    int32_t mAutoSave = 1;                  // 27
    // Keeps words 28 and 29 in place, so that mLevels still starts at word 30.
    int32_t mReserved0[2] = {};             // 28-29
    int32_t mLevels[5] = {100, 100, 100, 100, 100};  // 30-34
    int32_t mReserved1[8] = {};             // 35-42

    // The eight volume levels, words 4 to 11.
    int32_t* VolumeLevel(int i) {
        // Built on each call because the pointers lead into this very object; they are valid only
        // as long as it is. Index i is word 4 + i: index 3 is mFurtherVolumes[0], word 7.
        int32_t* levels[8] = {&mMenuMusicVolume, &mRaceMusicVolume, &mSfxVolume,    &mFurtherVolumes[0],
                              &mFurtherVolumes[1], &mFurtherVolumes[2], &mEngineVolume, &mVoiceVolume};
        // An index outside 0 to 7 gives null, so callers have to check before writing through it.
        return i >= 0 && i < 8 ? levels[i] : nullptr;
    }
};
// 43 words of 4 bytes are 172.
static_assert(sizeof(GameOptions) == 172, "game options");
static_assert(__builtin_offsetof(GameOptions, mAudioMode) == 12 * 4 && __builtin_offsetof(GameOptions, mAutoSave) == 27 * 4 &&
                  __builtin_offsetof(GameOptions, mJumpCam) == 23 * 4 &&
                  __builtin_offsetof(GameOptions, mP2Vib) == 26 * 4 && __builtin_offsetof(GameOptions, mLevels) == 30 * 4,
              "game options words");
