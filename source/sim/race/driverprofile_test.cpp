/*
 * Pins the stored form of a driver profile and the rules for loading, saving and applying it. The
 * helpers turn a record into an image, patch single words in it and make its CRC match again, so
 * that a test can damage exactly one thing. The layout test writes its offsets out as numbers,
 * which makes it a second statement of the file format. Save and load tests use real files and the
 * set-ups held by the game rules, while others need just a PlayerSetup. The last test compares
 * with images built by a separate writer in datakit.
 */
#include "source/sim/race/driverprofile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "source/game_objects/car/vehiclemanager.h"
#include "source/sim/gob_manager/leveltestkit_test.h"
#include "tools/datakit/lib/profile.h"

namespace driverprofile_test {

using Image = std::vector<uint8_t>;

// Assembles 1 to 4 bytes, lowest first, without the profile's own reader, so the layout test does
// not lean on the code it tests.
uint32_t WordAt(const Image& image, size_t offset, int size) {
    uint32_t v = 0;
    for (int i = 0; i < size; ++i) v |= uint32_t(image[offset + i]) << (8 * i);
    return v;
}

// Overwrites four bytes in place and leaves the image's CRC as it was; call Seal afterwards when
// the CRC must match.
void PutWord(Image* image, size_t offset, uint32_t v) {
    for (int i = 0; i < 4; ++i) (*image)[offset + i] = uint8_t(v >> (8 * i));
}

class DriverProfileTest : public leveltest::LevelTest {
protected:
    // The CRC in the image is the one held in the record, so call UpdateCrc first where it
    // matters.
    static Image ImageOf(const DriverProfile& p) {
        Image image(DriverProfile::kImageSize);
        p.Serialize(image.data());
        return image;
    }
    // The image with its CRC field made to match the rest.
    static void Seal(Image* image) {
        // The sum is taken from the record written out again, so it fits only an image whose
        // padding is zero and whose names are ended.
        DriverProfile p;
        p.Deserialize(image->data());
        p.UpdateCrc();
        PutWord(image, DriverProfile::kCrcOffset, p.mCrc);
    }
    std::string Host(const char* name) { return FileSystemTest::Host(name); }
    long FileSize(const char* name) {
        FILE* f = std::fopen(Host(name).c_str(), "rb");
        if (!f) return -1;
        std::fseek(f, 0, SEEK_END);
        const long size = std::ftell(f);
        std::fclose(f);
        return size;
    }
};

TEST_F(DriverProfileTest, ANewProfileIsSealedAndOpensTheStartingCarsAndTracks) {
    // With no vehicles listed, Reset can add no free cars, so just the six built-in ones may be
    // open.
    vehicleManager()->GetVehicleIdTable()->m_numVehicles = 0;
    DriverProfile p;
    EXPECT_TRUE(p.IsValid());
    EXPECT_TRUE(p.Check());
    const Image image = ImageOf(p);
    ASSERT_EQ(image.size(), 50276u);
    EXPECT_EQ(WordAt(image, DriverProfile::kVersionOffset, 4), 224u);
    EXPECT_TRUE(DriverProfile::CheckImage(image.data()));
    for (int car = 0; car < PlayerSetup::kNumCars; ++car) {
        const bool starting = car == 5 || car == 9 || car == 14 || car == 21 || car == 22 || car == 69;
        EXPECT_EQ(p.mBody.IsCarAvailable(car), starting) << car;
    }
    EXPECT_TRUE(p.mBody.IsTrackUnlocked(0, 0));
    EXPECT_TRUE(p.mBody.IsTrackUnlocked(10, 0));
    EXPECT_FALSE(p.mBody.IsTrackUnlocked(10, 1));
    const int32_t selections[8] = {0, 9, 69, 17, 9, 0, 0, 0};
    EXPECT_EQ(std::memcmp(p.mBody.mSelection, selections, sizeof selections), 0);
    EXPECT_EQ(p.mBody.mFlags[0], 1);
    EXPECT_EQ(p.mBody.mFlags[1], 1);
    EXPECT_EQ(p.mBody.mZelmoraCareer[0].mStatus, 1);
    EXPECT_EQ(p.mBody.mChampionshipCareer[0].mStatus, 1);
    EXPECT_EQ(p.mBody.mChampionshipCareer[1].mStatus, 0);
}

TEST_F(DriverProfileTest, ResetOpensTheFreeCarsAndTracksOfTheLists) {
    std::vector<datakit::TrackRecord> tracks = datakit::DemoTracks();
    // Every price is made non-zero first, so that entry 2 of track 3 is the only free one.
    for (datakit::TrackRecord& t : tracks)
        for (auto& price : t.prices) price = 1000;
    tracks[3].prices[2] = 0;
    WriteTracks(tracks);
    trackManager()->SystemInit();
    VehicleId* table = vehicleManager()->GetVehicleIdTable();
    table->m_numVehicles = 3;
    // None of the ids 40 to 42 is a starting car, so their state can only come from this table: no
    // price opens one, a price or the traffic mark keeps it shut.
    table->m_records[0] = VehicleIdRecord();
    table->m_records[0].mId = 40;  // free
    table->m_records[1] = VehicleIdRecord();
    table->m_records[1].mId = 41;
    table->m_records[1].mPrice = 500;
    table->m_records[2] = VehicleIdRecord();
    table->m_records[2].mId = 42;  // free, but traffic
    table->m_records[2].mTraffic = true;
    PlayerSetup s;
    s.mRacesPerType[3] = 7;
    s.Reset();
    EXPECT_TRUE(s.IsCarAvailable(40));
    EXPECT_FALSE(s.IsCarAvailable(41));
    EXPECT_FALSE(s.IsCarAvailable(42));
    EXPECT_TRUE(s.IsTrackUnlocked(3, 2));
    EXPECT_FALSE(s.IsTrackUnlocked(3, 1));
    EXPECT_EQ(s.mRacesPerType[3], 7);  // statistics stay
}

// Every table lands at its place in the stored image, little-endian, padding zero.
TEST_F(DriverProfileTest, TheImageLaysEveryFieldAtItsOffset) {
    struct Case {
        size_t offset;
        int size;
        uint32_t value;
        std::function<void(DriverProfile&)> set;
    };
    auto f = [](float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, 4);
        return bits;
    };
    // Many cases use a table's last element, which pins its size as well as its start: 248 + (13 *
    // 8 + 7) * 4 = 692 is the word just before the table at 696, and 720 + (11 * 86 + 85) * 4 =
    // 4844 the one before 4848. Text is read as a word too: Joe is 4A 6F 65 00, hence 0x00656F4A.
    // Two cases put 0xFF into the struct's padding and expect zeros, because padding in memory
    // must not reach the file.
    const Case cases[] = {
        {0, 4, 0x00656F4Au, [](DriverProfile& p) { p.SetName("Joe"); }},
        {26, 4, 0x00796D41u, [](DriverProfile& p) { p.SetDisplayName("Amy"); }},
        {52, 4, 0x11223344u, [](DriverProfile& p) { p.mBody.mValue52 = 0x11223344; }},
        {56 + 26 * 4, 4, 0xA1B2C3D4u, [](DriverProfile& p) { p.mBody.mControllerSettings.mBindings[26].mWord = 0xA1B2C3D4u; }},
        {164, 4, 7, [](DriverProfile& p) { p.mBody.mValue164 = 7; }},
        {168 + 5 * 4, 4, 11, [](DriverProfile& p) { p.mBody.mRacesPerType[5] = 11; }},
        {224 + 5 * 4, 4, 12, [](DriverProfile& p) { p.mBody.mRacesPerMode[5] = 12; }},
        {248 + (13 * 8 + 7) * 4, 4, 13, [](DriverProfile& p) { p.mBody.mTypeStats[13][7] = 13; }},
        {696 + 8, 4, 14, [](DriverProfile& p) { p.mBody.mWinsPerSkill[2] = 14; }},
        {708, 4, 15, [](DriverProfile& p) { p.mBody.mRacesPerSkill[0] = 15; }},
        {720 + (11 * 86 + 85) * 4, 4, 16, [](DriverProfile& p) { p.mBody.mBestLap[11][85] = 16; }},
        {4848 + 44, 4, 17, [](DriverProfile& p) { p.mBody.mBustedPerTrack[11] = 17; }},
        {4896 + 340, 4, 18, [](DriverProfile& p) { p.mBody.mBustedPerCar[85] = 18; }},
        {5240, 4, 19, [](DriverProfile& p) { p.mBody.mBustedTotal = 19; }},
        {5244, 4, f(1.5f), [](DriverProfile& p) { p.mBody.mTopSpeedPerTrack[0] = 1.5f; }},
        {5292 + 340, 4, f(2.5f), [](DriverProfile& p) { p.mBody.mTopSpeedPerCar[85] = 2.5f; }},
        {5636, 4, 20, [](DriverProfile& p) { p.mBody.mBestRaceStat[0] = 20; }},
        {5980 + 340, 4, 21, [](DriverProfile& p) { p.mBody.mCarValues[85] = 21; }},
        {6324, 4, f(3.5f), [](DriverProfile& p) { p.mBody.mTopSpeed = 3.5f; }},
        {6328 + 44, 4, f(4.5f), [](DriverProfile& p) { p.mBody.mFinishSpeedPerTrack[11] = 4.5f; }},
        {6376, 4, f(5.5f), [](DriverProfile& p) { p.mBody.mFinishSpeedPerCar[0] = 5.5f; }},
        {6724, 4, 22, [](DriverProfile& p) { p.mBody.mTotals[1] = 22; }},
        {6732 + 52, 4, 23, [](DriverProfile& p) { p.mBody.mSetup5RacesPerType[13] = 23; }},
        {6788, 4, 24, [](DriverProfile& p) { p.mBody.mSetup5TypeStats[0][0] = 24; }},
        {7244, 4, 25, [](DriverProfile& p) { p.mBody.mRaceTotals[2] = 25; }},
        {7248 + 52, 4, 26, [](DriverProfile& p) { p.mBody.mMoneyPerType[13] = 26; }},
        {7304 + 20, 4, 27, [](DriverProfile& p) { p.mBody.mMoneyPerSetup[5] = 27; }},
        {7328, 4, 28, [](DriverProfile& p) { p.mBody.mValue7328 = 28; }},
        {7332 + 85, 1, 1, [](DriverProfile& p) { p.mBody.SetCarAvailable(85, true); }},
        {7418 + 46, 2, 0xBEEF, [](DriverProfile& p) { p.mBody.mCarValues16[23] = 0xBEEF; }},
        {7466 + 47, 1, 1, [](DriverProfile& p) { p.mBody.UnlockTrack(11, 3); }},
        {7514, 2, 0, [](DriverProfile& p) { p.mBody.mPad7514[0] = p.mBody.mPad7514[1] = 0xFF; }},
        {7516 + 28, 4, 29, [](DriverProfile& p) { p.mBody.mSelection[7] = 29; }},
        {7549, 1, 0, [](DriverProfile& p) { p.mBody.mFlags[1] = 0; }},
        {7550, 2, 0, [](DriverProfile& p) { p.mBody.mPad7550[0] = 0xFF; }},
        {7552, 4, 9, [](DriverProfile& p) { p.mBody.SetLastCamera(9); }},
        {7556, 4, f(6.5f), [](DriverProfile& p) { p.mBody.mDistance = 6.5f; }},
        {7560, 4, 30, [](DriverProfile& p) { p.mBody.mEludedWithReward = 30; }},
        {7564, 4, 0x31u, [](DriverProfile& p) { p.mBody.mTournament.m_state = 0x31; }},
        {7564 + 548 + 46, 2, 0x3233, [](DriverProfile& p) { p.mBody.mTournament.m_results[23] = 0x3233; }},
        {8184 + 624, 4, 5, [](DriverProfile& p) { p.mBody.mZelmoraCareer[1].mStatus = 5; }},
        {8184 + 32 * 624 + 4 + 308, 1, 7, [](DriverProfile& p) { p.mBody.mZelmoraCareer[32].mTournament.m_places[0][0] = 7; }},
        {28776 + 32 * 624, 4, 4, [](DriverProfile& p) { p.mBody.mChampionshipCareer[32].mStatus = 4; }},
        {49368 + 2 * 68, 4, 0x00796B73u, [](DriverProfile& p) { std::strcpy(p.mBody.mControllers.mEntries[2].mName, "sky"); }},
        {49368 + 2 * 68 + 64, 4, 2, [](DriverProfile& p) { p.mBody.mControllers.mEntries[2].mDevice = 2; }},
        {49572, 4, 3, [](DriverProfile& p) { p.mBody.mControllers.mCount = 3; }},
        {49576 + 31 * 16, 4, 33, [](DriverProfile& p) { p.mBody.mDeadZones.mEntries[31].mAxis = 33; }},
        {49576 + 31 * 16 + 12, 4, 35, [](DriverProfile& p) { p.mBody.mDeadZones.mEntries[31].mDeadZone = 35; }},
        {50088, 4, 34, [](DriverProfile& p) { p.mBody.mDeadZones.mCount = 34; }},
        {50092, 4, 3, [](DriverProfile& p) { p.mOptions.mLanguage = 3; }},
        {50092 + 42 * 4, 4, 35, [](DriverProfile& p) { p.mOptions.mReserved1[7] = 35; }},
        {50272, 1, 1, [](DriverProfile&) {}},
        {50273, 3, 0, [](DriverProfile&) {}},
    };
    for (const Case& c : cases) {
        // A fresh record per case keeps one setter from hiding or causing another's result. The
        // CRC is stale here, which does not matter because no case reads its field.
        DriverProfile p;
        c.set(p);
        EXPECT_EQ(WordAt(ImageOf(p), c.offset, c.size), c.value) << "offset " << c.offset;
    }
}

TEST_F(DriverProfileTest, AnImageLoadsBackToTheSameImage) {
    DriverProfile p;
    p.SetName("Round Trip");
    p.mBody.mBestLap[4][7] = 1234;
    p.mBody.mTopSpeed = 71.25f;
    p.mBody.mChampionshipCareer[9].mTournament.m_values[3] = 77;
    p.mOptions.mHUDSpeedometer = 1;
    // The edits above bypass the CRC; without this line the final Check would fail on q, which
    // takes the stored CRC along.
    p.UpdateCrc();
    const Image image = ImageOf(p);
    DriverProfile q;
    q.Deserialize(image.data());
    EXPECT_EQ(ImageOf(q), image);
    EXPECT_TRUE(q.Check());
}

TEST_F(DriverProfileTest, OnlyVersions222To224PassAndTheVersionIsCheckedFirst) {
    const std::pair<int, bool> cases[] = {{221, false}, {222, true}, {223, true}, {224, true}, {225, false}};
    for (const auto& c : cases) {
        Image image = ImageOf(DriverProfile());
        // Changing the version also breaks the CRC, so Seal repairs it and leaves the version as
        // the sole reason for a refusal.
        PutWord(&image, DriverProfile::kVersionOffset, uint32_t(c.first));
        Seal(&image);
        // The result is dropped so that the text fetched after the check belongs to this case.
        Log();
        EXPECT_EQ(DriverProfile::CheckImage(image.data()), c.second) << c.first;
        const std::string log = Log();
        EXPECT_EQ(log.find("Profile failed version check!") != std::string::npos, !c.second) << c.first;
        // The sealed CRC fits in each case, so no CRC complaint may appear, whether the version
        // passes or not.
        EXPECT_EQ(log.find("crc check"), std::string::npos) << c.first;
    }
}

TEST_F(DriverProfileTest, AnyChangedByteButTheCrcFieldFailsTheCheck) {
    DriverProfile p;
    p.SetName("Crc");
    p.UpdateCrc();
    const Image image = ImageOf(p);
    std::vector<size_t> offsets;
    // A step of 97 samples 519 offsets, the last at 50246; the listed ones add the padding, the
    // version, the valid flag and the end of the image.
    for (size_t i = 0; i < image.size(); i += 97) offsets.push_back(i);
    for (size_t i : {7514, 7515, 7550, 7551, 50264, 50272, 50273, 50274, 50275}) offsets.push_back(i);
    for (size_t offset : offsets) {
        if (offset >= DriverProfile::kCrcOffset && offset < DriverProfile::kCrcOffset + 4) continue;
        Image changed = image;
        // One flipped bit is enough, as a CRC-32 detects any single-bit change. At 50264 the
        // version turns from 224 into 160 and is refused before the CRC is looked at.
        changed[offset] ^= 0x40;
        EXPECT_FALSE(DriverProfile::CheckImage(changed.data())) << offset;
    }
    // The field's own value is not part of the sum.
    const uint32_t crc = p.mCrc;
    // A wrong held value must not leak into the new sum, or UpdateCrc would depend on what was
    // there before.
    p.mCrc = 0xDEADBEEFu;
    p.UpdateCrc();
    EXPECT_EQ(p.mCrc, crc);
}

TEST_F(DriverProfileTest, BestResultsKeepTheLowestPositiveLap) {
    struct Case {
        int stored, lap, kept;
    };
    // Stored, offered, kept. A stored value of 0 or below counts as no lap yet, so 45 replaces
    // both 0 and -5; an offered lap of 0 or below is ignored, so 30 stays.
    const Case cases[] = {{30, 45, 30}, {0, 45, 45}, {30, 20, 20}, {-5, 45, 45}, {30, -1, 30}, {30, 0, 30}};
    for (const Case& c : cases) {
        PlayerSetup s;
        s.mBestLap[2][3] = c.stored;
        s.SetBestResult(2, 3, c.lap);
        EXPECT_EQ(s.mBestLap[2][3], c.kept) << c.stored << " " << c.lap;
    }
    PlayerSetup s;
    // The table holds 12 tracks by 86 cars, so 12 and 86 are each one past the end.
    s.SetBestResult(12, 3, 10);
    s.SetBestResult(2, 86, 10);
    s.SetBestResult(-1, -1, 10);  // ignored, nothing written outside the tables
}

TEST_F(DriverProfileTest, CountsAndAverages) {
    PlayerSetup s;
    s.mZelmoraCareer[4].mStatus = 5;
    s.mZelmoraCareer[7].mStatus = 5;
    s.mChampionshipCareer[2].mStatus = 5;
    EXPECT_EQ(s.CountCareerEvents(2, 5), 2);
    EXPECT_EQ(s.CountCareerEvents(4, 5), 1);
    EXPECT_EQ(s.CountCareerEvents(0, 1), 1);  // any other mode reads the championship
    EXPECT_EQ(s.GetAverage(), 0);
    s.mTotals[1] = 3000;
    s.mRacesPerType[5] = 4;
    EXPECT_EQ(s.GetAverage(), 750);
    // INT32_MIN / -1 does not fit an int32_t and is undefined in C++; a test of the count for zero
    // alone would let it through.
    s.mTotals[1] = INT32_MIN;
    s.mRacesPerType[5] = -1;  // a damaged count divides nothing
    EXPECT_EQ(s.GetAverage(), 0);
}

TEST_F(DriverProfileTest, ASavedProfileLoadsBackEqualAndAppliesToAPlayer) {
    PlayerSetup* player = gameRules()->GetPlayerSetup(0);
    std::snprintf(player->mName, PlayerSetup::kNameSize, "%s", "Saver");
    player->mRaceTotals[2] = 4321;
    player->mBestLap[1][2] = 999;
    gameRules()->GetDetailSettings()->mHUDSpeedometer = 1;
    DriverProfile saved;
    saved.FillFrom(0);
    ASSERT_TRUE(saved.Save("Saver.sav"));
    EXPECT_EQ(FileSize("Saver.sav"), 50276);
    // The temporary file was renamed, not copied, so nothing is left of it.
    EXPECT_EQ(FileSize("Saver.sav.tmp"), -1);

    DriverProfile loaded("Saver.sav");
    ASSERT_TRUE(loaded.IsValid());
    EXPECT_EQ(ImageOf(loaded), ImageOf(saved));

    *player = PlayerSetup();
    // Player and option are both cleared, so the values found after Apply can only come from the
    // loaded profile.
    gameRules()->GetDetailSettings()->mHUDSpeedometer = 0;
    ASSERT_TRUE(loaded.Apply(0));
    EXPECT_STREQ(player->mName, "Saver");
    EXPECT_EQ(player->GetMoney(), 4321);
    EXPECT_EQ(player->mBestLap[1][2], 999);
    EXPECT_EQ(gameRules()->GetDetailSettings()->mHUDSpeedometer, 1);

    // Player 5 means player 0.
    DriverProfile other;
    other.FillFrom(5);
    EXPECT_STREQ(other.GetName(), "Saver");
}

TEST_F(DriverProfileTest, ABadFileLeavesAnInvalidNewProfileThatAppliesNothing) {
    DriverProfile good;
    good.SetName("Good");
    ASSERT_TRUE(good.Save("Good.sav"));
    Image image = ImageOf(good);
    // Byte 100 lies in the controller bindings, 56 to 163, so the version still passes and the CRC
    // must catch it.
    image[100] ^= 1;
    Write("Flipped.sav", std::string(image.begin(), image.end()));
    // One byte off either way, 50275 and 50277, is refused by the size test before any content is
    // looked at.
    Write("Short.sav", std::string(image.begin(), image.end() - 1));
    Write("Long.sav", std::string(image.begin(), image.end()) + "x");
    for (const char* name : {"Missing.sav", "Flipped.sav", "Short.sav", "Long.sav"}) {
        DriverProfile p(name);
        EXPECT_FALSE(p.IsValid()) << name;
        // The flipped file does hold the name Good; an empty name shows that no field was taken
        // from it.
        EXPECT_STREQ(p.GetName(), "") << name;
        std::snprintf(gameRules()->GetPlayerSetup(1)->mName, PlayerSetup::kNameSize, "%s", "Kept");
        EXPECT_FALSE(p.Apply(1)) << name;
        EXPECT_STREQ(gameRules()->GetPlayerSetup(1)->mName, "Kept") << name;
    }
    EXPECT_TRUE(DriverProfile("Good.sav").IsValid());
}

TEST_F(DriverProfileTest, AFailedSaveReportsFailureAndKeepsTheOldFile) {
    DriverProfile first;
    first.SetName("First");
    ASSERT_TRUE(first.Save("Kept.sav"));
    // The temporary file cannot be made: a folder stands in its place.
    Fs_MakeDirs(Host("Kept.sav.tmp"));
    DriverProfile second;
    second.SetName("Second");
    // Opening the temporary file fails, so the rename is not reached and Kept.sav is not touched.
    EXPECT_FALSE(second.Save("Kept.sav"));
    // The temporary profile lives to the end of the full expression, so the name pointer is still
    // good during the comparison.
    EXPECT_STREQ(DriverProfile("Kept.sav").GetName(), "First");
    EXPECT_FALSE(second.Save("no such folder\\Lost.sav"));
    EXPECT_FALSE(second.Save(""));
}

// A file written from the stored layout alone reads back field for field.
TEST_F(DriverProfileTest, AFileWrittenFromTheLayoutLoads) {
    datakit::ProfileRecord record;
    record.name = "Written";
    record.money = 2500;
    record.cars = {3, 85};
    record.tracks = {{7, 2}};
    record.bestLap[0] = 11;
    record.bestLap[1] = 85;
    record.bestLap[2] = 3456;
    const datakit::Bytes image = datakit::ProfileBuild(record);
    Write("Written.sav", std::string(image.begin(), image.end()));
    DriverProfile p("Written.sav");
    ASSERT_TRUE(p.IsValid());
    EXPECT_STREQ(p.GetName(), "Written");
    EXPECT_EQ(p.mBody.GetMoney(), 2500);
    // Car 5 and track 0 are open in a new driver, so finding them shut shows that the file's
    // tables replace the defaults.
    EXPECT_TRUE(p.mBody.IsCarAvailable(3) && p.mBody.IsCarAvailable(85) && !p.mBody.IsCarAvailable(5));
    EXPECT_TRUE(p.mBody.IsTrackUnlocked(7, 2) && !p.mBody.IsTrackUnlocked(0, 0));
    EXPECT_EQ(p.mBody.mBestLap[11][85], 3456);
    // Storing the loaded record gives the writer's bytes back, so the two agree on padding,
    // version and CRC as well.
    EXPECT_EQ(ImageOf(p), image);
    // The layout's writer and the game agree on a new driver, byte for byte.
    vehicleManager()->GetVehicleIdTable()->m_numVehicles = 0;
    DriverProfile fresh;
    fresh.SetName("Driver");
    fresh.SetDisplayName("Driver");
    // Bindings come from whatever controllers the earlier tests attached.
    fresh.mBody.mControllerSettings = ControllerSettings();
    fresh.mBody.mControllers = ProfileControllerList();
    fresh.mBody.mDeadZones = AxisDeadZoneTable();
    // Names and controller tables were changed after the constructor took its CRC.
    fresh.UpdateCrc();
    EXPECT_EQ(ImageOf(fresh), datakit::ProfileBuild(datakit::ProfileRecord()));
}

}  // namespace driverprofile_test
