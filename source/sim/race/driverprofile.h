// A driver profile: one player's set-up, a copy of the options, a version and a CRC-32. It is
// stored as a flat little-endian block of 50,276 bytes, the image of a ".sav" file:
//
//   0      PlayerSetup (50,092 bytes; every table at a fixed offset)
//   50092  GameOptions (43 words)
//   50264  version (222 to 224 are read; 224 is written)
//   50268  CRC-32 of all 50,276 bytes taken with this field at 0
//   50272  valid flag, then 3 bytes of padding
//
// Padding is always written as zero, so one record always gives one image and one CRC.
#pragma once

#include <cstdint>

#include "source/game_objects/fe/gameoptions.h"
#include "source/sim/race/playersetup.h"

class DriverProfile {
public:
    enum { kImageSize = 50276, kBodySize = 50092, kOptionsSize = 172, kVersionOffset = 50264, kCrcOffset = 50268,
           kValidOffset = 50272 };
    enum { kProfileVersionNumber = 224, kOldestProfileVersion = 222 };

    // A new driver: the body reset, the options at their defaults, valid.
    DriverProfile();
    // The profile stored in that file. It stays a new, invalid driver when the file cannot be
    // read whole or fails the version or CRC check.
    explicit DriverProfile(const char* fileName);

    bool IsValid() const { return mValid != 0; }
    // The version and CRC check of this record as it would be stored.
    bool Check() const;
    // The same check of a stored image of kImageSize bytes.
    static bool CheckImage(const uint8_t* image);

    // Copies local player `player` (0 or 1; any other number means 0) and the game's options
    // in, with a fresh CRC.
    void FillFrom(int player);
    // Writes the image to the file through a temporary file, so a failed save leaves the old
    // file as it was. False when nothing was saved.
    bool Save(const char* fileName);
    // Copies the body into local player `player`'s set-up and the options into the game rules.
    // False for a profile that did not pass its check.
    bool Apply(int player);

    // The stored image, with the CRC field as held.
    void Serialize(uint8_t image[kImageSize]) const;
    // Takes every field from a stored image; names are cut to their fields.
    void Deserialize(const uint8_t image[kImageSize]);
    // The CRC of the record as it would be stored.
    void UpdateCrc();

    const char* GetName() const { return mBody.mName; }
    void SetName(const char* name);
    void SetDisplayName(const char* name);

    PlayerSetup mBody;
    GameOptions mOptions;
    int32_t mVersion = kProfileVersionNumber;
    uint32_t mCrc = 0;
    uint8_t mValid = 0;
};
