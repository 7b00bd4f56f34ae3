/*
 * Moves a driver profile between the live game, a record in memory and a fixed-size file image.
 * One templated walk lists the fields in stored order; with ImageWriter it stores, with
 * ImageReader it loads, so both directions share one layout. The CRC is computed over such an
 * image, so a changed record keeps a stale mCrc until UpdateCrc runs. Opening a file tests size,
 * version and CRC before any field is taken, and Apply refuses a record whose mValid is 0.
 */
#include "source/sim/race/driverprofile.h"

#include <cstdio>
#include <cstring>
#include <vector>

#include "port/win/file.h"
#include "source/sim/race/gamerules.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/scripting/crc.h"
#include "source/utilities/system_init/systemmanager.h"

namespace {

// ---- the field walk: one list of fields and offsets for storing and loading ------------------

class ImageWriter {
public:
    explicit ImageWriter(uint8_t* image) : m_image(image) {}
    // Checks the position and does not move it. One mismatch keeps m_ok false to the end, so a
    // single Ok() after the walk covers all offsets.
    void At(uint32_t offset) { m_ok = m_ok && m_pos == offset; }
    // Fields are taken by reference, though only read here, so that the same walk also compiles
    // with ImageReader.
    void Field(uint8_t& v) { m_image[m_pos++] = v; }
    void Field(char& v) { m_image[m_pos++] = uint8_t(v); }
    void Field(uint16_t& v) { Put(v, 2); }
    void Field(uint32_t& v) { Put(v, 4); }
    void Field(int32_t& v) { Put(uint32_t(v), 4); }
    void Field(float& v) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        Put(bits, 4);
    }
    void Pad(uint32_t count) {
        std::memset(m_image + m_pos, 0, count);
        m_pos += count;
    }
    bool Ok() const { return m_ok; }

private:
    void Put(uint32_t v, int bytes) {
        // Lowest byte first whatever the host's byte order: 0x11223344 becomes 44 33 22 11.
        for (int i = 0; i < bytes; ++i) m_image[m_pos++] = uint8_t(v >> (8 * i));
    }
    uint8_t* m_image;
    uint32_t m_pos = 0;
    bool m_ok = true;
};

// Mirror of ImageWriter: for each type it must consume as many bytes as the writer produces, or
// all later fields shift.
class ImageReader {
public:
    explicit ImageReader(const uint8_t* image) : m_image(image) {}
    void At(uint32_t offset) { m_ok = m_ok && m_pos == offset; }
    void Field(uint8_t& v) { v = m_image[m_pos++]; }
    void Field(char& v) { v = char(m_image[m_pos++]); }
    void Field(uint16_t& v) { v = uint16_t(Get(2)); }
    void Field(uint32_t& v) { v = Get(4); }
    void Field(int32_t& v) { v = int32_t(Get(4)); }
    void Field(float& v) {
        const uint32_t bits = Get(4);
        std::memcpy(&v, &bits, 4);
    }
    void Pad(uint32_t count) { m_pos += count; }
    bool Ok() const { return m_ok; }

private:
    uint32_t Get(int bytes) {
        uint32_t v = 0;
        for (int i = 0; i < bytes; ++i) v |= uint32_t(m_image[m_pos++]) << (8 * i);
        return v;
    }
    const uint8_t* m_image;
    uint32_t m_pos = 0;
    bool m_ok = true;
};

// The count comes from the array's type, so resizing a table moves all that follows and trips the
// next At().
template <class IO, class T, size_t N>
void Each(IO& io, T (&values)[N]) {
    for (T& v : values) io.Field(v);
}

template <class IO, class T, size_t N, size_t M>
void Each(IO& io, T (&values)[N][M]) {
    for (auto& row : values) Each(io, row);
}

// Holds no offset checks of its own; its 620 bytes are verified by the next At() in WalkBody, as
// 7564 + 620 = 8184.
template <class IO>
void WalkTournament(IO& io, Tournament& t) {
    io.Field(t.m_state);
    Each(io, t.m_races);
    for (TournamentCar& car : t.m_carData) {
        io.Field(car.mBits);
        io.Field(car.mSkin);
        io.Field(car.mValue);
    }
    Each(io, t.m_places);
    Each(io, t.m_values);
    Each(io, t.m_results);
    Each(io, t.m_unused);
}

// An event takes 4 + 620 = 624 bytes, so 33 of them fill 20,592 and lead from 8184 to 28776.
template <class IO>
void WalkCareer(IO& io, CareerEvent (&events)[PlayerSetup::kCareerEvents]) {
    for (CareerEvent& e : events) {
        io.Field(e.mStatus);
        WalkTournament(io, e.mTournament);
    }
}

// The order of these lines is the file format. An At() also confirms the size of the table before
// it: 12 tracks by 86 cars of 4 bytes, starting at 720, end at 4848.
template <class IO>
void WalkBody(IO& io, PlayerSetup& s) {
    io.At(0); Each(io, s.mName);
    io.At(26); Each(io, s.mDisplayName);
    io.At(52); io.Field(s.mValue52);
    io.At(56);
    for (ControlBinding& b : s.mControllerSettings.mBindings) io.Field(b.mWord);
    io.At(164); io.Field(s.mValue164);
    io.At(168); Each(io, s.mRacesPerType);
    io.At(224); Each(io, s.mRacesPerMode);
    io.At(248); Each(io, s.mTypeStats);
    io.At(696); Each(io, s.mWinsPerSkill);
    io.At(708); Each(io, s.mRacesPerSkill);
    io.At(720); Each(io, s.mBestLap);
    io.At(4848); Each(io, s.mBustedPerTrack);
    io.At(4896); Each(io, s.mBustedPerCar);
    io.At(5240); io.Field(s.mBustedTotal);
    io.At(5244); Each(io, s.mTopSpeedPerTrack);
    io.At(5292); Each(io, s.mTopSpeedPerCar);
    io.At(5636); Each(io, s.mBestRaceStat);
    io.At(5980); Each(io, s.mCarValues);
    io.At(6324); io.Field(s.mTopSpeed);
    io.At(6328); Each(io, s.mFinishSpeedPerTrack);
    io.At(6376); Each(io, s.mFinishSpeedPerCar);
    io.At(6720); Each(io, s.mTotals);
    io.At(6732); Each(io, s.mSetup5RacesPerType);
    io.At(6788); Each(io, s.mSetup5TypeStats);
    io.At(7236); Each(io, s.mRaceTotals);
    io.At(7248); Each(io, s.mMoneyPerType);
    io.At(7304); Each(io, s.mMoneyPerSetup);
    io.At(7328); io.Field(s.mValue7328);
    io.At(7332); Each(io, s.m_bCar);
    io.At(7418); Each(io, s.mCarValues16);
    io.At(7466); Each(io, s.m_bTrack);
    io.At(7514); io.Pad(2);
    io.At(7516); Each(io, s.mSelection);
    io.At(7548); Each(io, s.mFlags);
    io.At(7550); io.Pad(2);
    io.At(7552); io.Field(s.mLastCamera);
    io.At(7556); io.Field(s.mDistance);
    io.At(7560); io.Field(s.mEludedWithReward);
    io.At(7564); WalkTournament(io, s.mTournament);
    io.At(8184); WalkCareer(io, s.mZelmoraCareer);
    io.At(28776); WalkCareer(io, s.mChampionshipCareer);
    io.At(49368);
    for (ProfileControllerList::Entry& e : s.mControllers.mEntries) {
        Each(io, e.mName);
        io.Field(e.mDevice);
    }
    io.Field(s.mControllers.mCount);
    io.At(49576);
    for (AxisDeadZoneTable::Entry& e : s.mDeadZones.mEntries) {
        io.Field(e.mAxis);
        io.Field(e.mMin);
        io.Field(e.mMax);
        io.Field(e.mDeadZone);
    }
    io.Field(s.mDeadZones.mCount);
}

template <class IO>
void WalkProfile(IO& io, DriverProfile& p) {
    WalkBody(io, p.mBody);
    io.At(DriverProfile::kBodySize);
    // The options travel as 43 plain words. The copy back is what delivers them on loading; on
    // storing it returns the same values.
    int32_t words[DriverProfile::kOptionsSize / 4];
    std::memcpy(words, &p.mOptions, sizeof words);
    Each(io, words);
    std::memcpy(&p.mOptions, words, sizeof words);
    io.At(DriverProfile::kVersionOffset); io.Field(p.mVersion);
    io.At(DriverProfile::kCrcOffset); io.Field(p.mCrc);
    io.At(DriverProfile::kValidOffset); io.Field(p.mValid);
    io.Pad(3);
    io.At(DriverProfile::kImageSize);
}

// ---- checks ------------------------------------------------------------------------------------

uint32_t ReadWord(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }

// The shared instance is asked for only once the system manager exists; the fallback is built on
// first use and kept for the rest of the run.
CRCSystem* Crc() {
    if (CRCSystem* shared = systemManager() ? GetCRCSystem() : nullptr) return shared;
    // Tools and tests without the system manager check with the same parameters.
    static CRCSystem* own = [] {
        auto* crc = new CRCSystem(32, 0x04C11DB7u, 0xFFFFFFFFu, 0xFFFFFFFFu, true);
        crc->SystemInit();
        return crc;
    }();
    return own;
}

// The CRC-32 of the image with its own CRC field taken as zero.
uint32_t ImageCrc(const uint8_t* image) {
    static const uint8_t kZero[4] = {};
    CRCSystem* crc = Crc();
    // The calculator may be shared and keeps a running sum, so it must start afresh.
    crc->Reset();
    crc->AddBuffer(image, DriverProfile::kCrcOffset);
    crc->AddBuffer(kZero, 4);
    // The tail is 50276 - 50268 - 4 = 4 bytes, so the valid flag and its padding are covered too.
    crc->AddBuffer(image + DriverProfile::kCrcOffset + 4, DriverProfile::kImageSize - DriverProfile::kCrcOffset - 4);
    return crc->GetValue();
}

// Cuts a long name to kNameSize - 1 characters plus the ending zero; null gives an empty name.
void CopyName(char* field, const char* name) {
    std::snprintf(field, PlayerSetup::kNameSize, "%s", name ? name : "");
}

bool WriteWhole(const char* fileName, const uint8_t* bytes, uint32_t size) {
    HANDLE file = CreateFileA(fileName, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD written = 0;
    // The flush comes before the caller renames the file, so the data is pushed to disk before it
    // replaces the old copy.
    const bool ok = WriteFile(file, bytes, size, &written, nullptr) && written == size && FlushFileBuffers(file);
    // CloseHandle stands first so that the handle is closed even after a failed write.
    return CloseHandle(file) && ok;
}

bool ReadWhole(const char* fileName, uint8_t* bytes, uint32_t size) {
    HANDLE file = CreateFileA(fileName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD read = 0;
    const bool ok =
        GetFileSize(file, nullptr) == size && ReadFile(file, bytes, size, &read, nullptr) && read == size;
    CloseHandle(file);
    return ok;
}

}  // namespace

// ---- the record ---------------------------------------------------------------------------------

DriverProfile::DriverProfile() {
    mVersion = kProfileVersionNumber;
    // Version and valid flag are part of the image, so they are set before the CRC is taken.
    mValid = 1;
    mBody.Reset();
    UpdateCrc();
}

DriverProfile::DriverProfile(const char* fileName) {
    mVersion = kProfileVersionNumber;
    mValid = 0;
    mBody.Reset();
    UpdateCrc();
    std::vector<uint8_t> image(kImageSize);
    if (!fileName || !ReadWhole(fileName, image.data(), kImageSize)) {
        DebugPrintf("Warning:  Profile '%s' could not be read\n", fileName ? fileName : "");
        return;
    }
    if (!CheckImage(image.data())) return;
    Deserialize(image.data());
    // Deserialize has just copied the file's own flag; having passed the check is what counts, so
    // the flag is overwritten.
    mValid = 1;
    // Padding read from the file is dropped: the record's own CRC is that of its own image.
    UpdateCrc();
}

// An image with a version out of range is reported as such, without its CRC being computed.
bool DriverProfile::CheckImage(const uint8_t* image) {
    const int32_t version = int32_t(ReadWord(image + kVersionOffset));
    if (version < kOldestProfileVersion || version > kProfileVersionNumber) {
        DebugPrintf("Warning:  Profile failed version check!");
        return false;
    }
    if (ImageCrc(image) != ReadWord(image + kCrcOffset)) {
        DebugPrintf("Warning:  Profile failed crc check !\n");
        return false;
    }
    return true;
}

bool DriverProfile::Check() const {
    std::vector<uint8_t> image(kImageSize);
    Serialize(image.data());
    return CheckImage(image.data());
}

void DriverProfile::Serialize(uint8_t image[kImageSize]) const {
    ImageWriter writer(image);
    // The walk is shared with loading; storing leaves the record as it was.
    WalkProfile(writer, const_cast<DriverProfile&>(*this));
    SSASSERT(writer.Ok(), "profile layout");
}

void DriverProfile::Deserialize(const uint8_t image[kImageSize]) {
    ImageReader reader(image);
    WalkProfile(reader, *this);
    SSASSERT(reader.Ok(), "profile layout");
    // Names arrive as raw bytes and may lack an end; a zero forced into the last byte bounds them.
    mBody.mName[PlayerSetup::kNameSize - 1] = 0;
    mBody.mDisplayName[PlayerSetup::kNameSize - 1] = 0;
    for (ProfileControllerList::Entry& e : mBody.mControllers.mEntries) e.mName[ProfileControllerList::kNameSize - 1] = 0;
}

// The old mCrc that Serialize writes does not matter, as ImageCrc counts that field as zero;
// calling this twice gives the same value.
void DriverProfile::UpdateCrc() {
    std::vector<uint8_t> image(kImageSize);
    Serialize(image.data());
    mCrc = ImageCrc(image.data());
}

// Without game rules the record keeps its own body and options, and only the CRC is renewed.
// mValid is not touched.
void DriverProfile::FillFrom(int player) {
    if (player != 0 && player != 1) player = 0;
    GameRules* rules = systemManager() ? gameRules() : nullptr;
    if (rules) {
        mBody = *rules->GetPlayerSetup(player);
        mOptions = *rules->GetDetailSettings();
    }
    UpdateCrc();
}

bool DriverProfile::Save(const char* fileName) {
    if (!fileName || !*fileName) return false;
    UpdateCrc();
    std::vector<uint8_t> image(kImageSize);
    Serialize(image.data());
    char temporary[MAX_PATH];
    // A name cut by the buffer would point at another file, so it is refused: with MAX_PATH at
    // 260, 255 characters plus .tmp still fit.
    if (std::snprintf(temporary, sizeof temporary, "%s.tmp", fileName) >= int(sizeof temporary)) return false;
    // The rename is tried only after a complete write, and it alone touches the old file. Either
    // failure removes the temporary file.
    if (!WriteWhole(temporary, image.data(), kImageSize) || !MoveFileExA(temporary, fileName, MOVEFILE_REPLACE_EXISTING)) {
        DeleteFileA(temporary);
        DebugPrintf("Warning:  Profile '%s' could not be saved\n", fileName);
        return false;
    }
    return true;
}

// All refusals come before the first assignment, so a false result means nothing was changed.
bool DriverProfile::Apply(int player) {
    if (!IsValid()) return false;
    if (player != 0 && player != 1) player = 0;
    GameRules* rules = systemManager() ? gameRules() : nullptr;
    if (!rules) return false;
    *rules->GetPlayerSetup(player) = mBody;
    *rules->GetDetailSettings() = mOptions;
    return true;
}

// Neither setter renews mCrc, so run UpdateCrc before Check. Save does so itself.
void DriverProfile::SetName(const char* name) { CopyName(mBody.mName, name); }
void DriverProfile::SetDisplayName(const char* name) { CopyName(mBody.mDisplayName, name); }
