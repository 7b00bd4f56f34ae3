/*
 * Fills a zeroed, fixed-size profile image at set byte offsets and seals it with a checksum.
 * ProfileBuild writes the caller's values and the fixed defaults through Set32 and SetName, then
 * calls ProfileCrc once everything else is in place.
 */
#include "tools/datakit/lib/profile.h"

namespace datakit {

namespace {

enum : size_t { kImageSize = 50276, kCarsOffset = 7332, kTracksOffset = 7466, kSelectionOffset = 7516,
                kFlagsOffset = 7548, kMoneyOffset = 7244, kBestLapOffset = 720, kZelmoraOffset = 8184,
                kChampionshipOffset = 28776, kControllersOffset = 49368, kDeadZonesOffset = 49576,
                kOptionsOffset = 50092, kVersionOffset = 50264, kCrcOffset = 50268, kValidOffset = 50272 };

// Low byte first, whatever the host's byte order; the offset must leave room for 4 bytes.
void Set32(Bytes* out, size_t offset, uint32_t v) {
    for (int i = 0; i < 4; ++i) (*out)[offset + i] = uint8_t(v >> (8 * i));
}

void SetName(Bytes* out, size_t offset, const std::string& name) {
    // Stops at 25 characters, so the 26th byte stays 0 and ends the name.
    for (size_t i = 0; i < 25 && i < name.size(); ++i) (*out)[offset + i] = uint8_t(name[i]);
}

// The options as a new player has them: 43 words.
void SetOptions(Bytes* out) {
    const uint32_t words[43] = {0,   0,   0,   0,   100, 100, 100, 100, 100, 100, 100, 100, 1,   0,   1,
                                1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   1,   0,   0,
                                100, 100, 100, 100, 100, 0,   0,   0,   0,   0,   0,   0,   0};
    // The 43 words take 172 bytes and end at 50264, exactly where the version begins; another word
    // would run into it.
    for (int i = 0; i < 43; ++i) Set32(out, kOptionsOffset + 4 * i, words[i]);
}

}  // namespace

uint32_t ProfileCrc(const Bytes& bytes) {
    uint32_t crc = 0xFFFFFFFFu;
    for (uint8_t b : bytes) {
        crc ^= b;
        for (int k = 0; k < 8; ++k) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
    }
    return ~crc;
}

Bytes ProfileBuild(const ProfileRecord& r) {
    Bytes out(kImageSize, 0);
    SetName(&out, 0, r.name);
    SetName(&out, 26, r.displayName);
    Set32(&out, kMoneyOffset, uint32_t(r.money));
    for (int car : r.cars)
        if (car >= 0 && car < 86) out[kCarsOffset + car] = 1;
    for (const auto& t : r.tracks)
        if (t.first >= 0 && t.first < 12 && t.second >= 0 && t.second < 4) out[kTracksOffset + t.first * 4 + t.second] = 1;
    if (r.bestLap[0] >= 0 && r.bestLap[0] < 12 && r.bestLap[1] >= 0 && r.bestLap[1] < 86)
        Set32(&out, kBestLapOffset + 4 * (r.bestLap[0] * 86 + r.bestLap[1]), uint32_t(r.bestLap[2]));
    const uint32_t selections[5] = {0, 9, 69, 17, 9};
    for (int i = 0; i < 5; ++i) Set32(&out, kSelectionOffset + 4 * i, selections[i]);
    out[kFlagsOffset] = out[kFlagsOffset + 1] = 1;
    Set32(&out, kZelmoraOffset, 1);
    Set32(&out, kChampionshipOffset, 1);
    // Sets the last word of each 68-byte record to all ones.
    for (int i = 0; i < 3; ++i) Set32(&out, kControllersOffset + 68 * i + 64, 0xFFFFFFFFu);
    for (int i = 0; i < 32; ++i) Set32(&out, kDeadZonesOffset + 16 * i, 0xFFFFFFFFu);
    SetOptions(&out);
    Set32(&out, kVersionOffset, uint32_t(r.version));
    out[kValidOffset] = r.valid ? 1 : 0;
    // Must stay last: the sum covers the whole image, valid flag included, with its own field
    // still 0.
    Set32(&out, kCrcOffset, ProfileCrc(out));
    return out;
}

}  // namespace datakit
