/*
 * Checks the track table and the level life cycle against ini files that each test writes itself.
 * Most tests build a list of records, have Reread write and load it, and then query the shared
 * track manager. Assertion messages are gathered in boxes, which lets a test demand a certain
 * failure or none at all. The last test follows the object database through LevelInit and
 * LevelDeInit and reads the log for the order of the teardown.
 */
#include "source/game_objects/track/trackmanager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "source/sim/gob_manager/gobmanager.h"
#include "source/sim/gob_manager/leveltestkit_test.h"
#include "source/sim/race/playersetup.h"
#include "tools/datakit/lib/trackfiles.h"

namespace trackmanager_test {

class TrackManagerTest : public leveltest::LevelTest {
protected:
    TrackManagerTest() { folder = "trackmanagertest"; }
    // The ini cache is flushed between writing and loading, so that SystemInit reads the new file
    // and not an earlier one.
    void Reread(const std::vector<datakit::TrackRecord>& tracks) {
        WriteTracks(tracks);
        IniCache_Flush();
        trackManager()->SystemInit();
    }
    // Fields not set here keep the record's defaults, among them the price of 1000 that a test
    // below expects.
    static datakit::TrackRecord Track(int section, const std::string& name) {
        datakit::TrackRecord t;
        t.section = section;
        t.name = name;
        return t;
    }
};

// Uses a manager of its own without the fixture, so SystemInit never runs on it.
TEST(TrackManagerNameTest, InvalidUntilATrackIsMadeCurrent) {
    TrackManager manager;
    EXPECT_STREQ(manager.GetTrackName(), "Invalid");
    EXPECT_EQ(manager.GetTrackCount(), 0);
}

TEST_F(TrackManagerTest, TableStopsAtTheFirstGapAndReadsEachRecord) {
    std::vector<datakit::TrackRecord> tracks;
    // Section 4 is left out, so reading ends there: four records are held and track5 is never
    // reached.
    for (int i : {0, 1, 2, 3, 5}) tracks.push_back(Track(i, "t" + std::to_string(i)));
    tracks[1].id = 17;
    tracks[1].prices[2] = 0;
    // Resetting a field leaves its key out of the file, unlike the loop of 0 written for track 3.
    tracks[2].loop.reset();
    tracks[2].length.reset();
    tracks[3].loop = 0;
    tracks[3].length = 2500.5f;
    Reread(tracks);
    TrackManager* manager = trackManager();
    ASSERT_EQ(manager->GetTrackCount(), 4);
    EXPECT_STREQ(manager->GetTrackName(), "t0");
    const TrackDataEntry* second = manager->GetTrackEntry(1);
    ASSERT_TRUE(second);
    // The name fills words 0 to 2 and the two text ids words 3 and 4, which puts the id at index
    // 5.
    EXPECT_EQ(reinterpret_cast<const int32_t*>(second)[5], 17) << "the id is the sixth word";
    EXPECT_EQ(second->price[0], 1000);
    EXPECT_FALSE(second->free[0]);
    EXPECT_TRUE(second->free[2]);
    EXPECT_EQ(second->price[2], 0);
    PlayerSetup* player = gameRules()->GetPlayerSetup(0);
    // Only direction 2 of track 1 was given a price of 0, so direction 1 must stay locked.
    EXPECT_TRUE(player->IsTrackUnlocked(1, 2));
    EXPECT_FALSE(player->IsTrackUnlocked(1, 1));
    EXPECT_TRUE(manager->IsLooped(0));
    EXPECT_FALSE(manager->IsLooped(2)) << "a missing loop key";
    EXPECT_FLOAT_EQ(manager->GetTrackEntry(2)->length, 0.0f) << "a missing length";
    EXPECT_FLOAT_EQ(manager->GetTrackEntry(3)->length, 2500.5f);
    EXPECT_FALSE(manager->IsLooped(3));
    EXPECT_EQ(manager->GetTrackEntry(4), nullptr);
}

TEST_F(TrackManagerTest, TableHoldsThirtyTwoRecordsAndCutsLongNames) {
    std::vector<datakit::TrackRecord> tracks;
    for (int i = 0; i < 40; ++i) tracks.push_back(Track(i, "n" + std::to_string(i)));
    tracks[0].name = "averyveryverylongname";
    tracks[20].prices[0] = 0;  // beyond the profile's twelve tracks: not unlocked
    Reread(tracks);
    EXPECT_EQ(trackManager()->GetTrackCount(), 32);
    // The field has 12 bytes, so 11 characters and the terminator remain.
    EXPECT_STREQ(trackManager()->GetTrackName(), "averyveryve");
    EXPECT_TRUE(trackManager()->GetTrackEntry(20)->free[0]);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(TrackManagerTest, IndexesOutsideTheTableAreRefused) {
    std::vector<datakit::TrackRecord> tracks = {Track(0, "first"), Track(1, "second"), Track(2, "third")};
    Reread(tracks);
    TrackManager* manager = trackManager();
    EXPECT_STREQ(manager->SetCurrentTrack(1), "second");
    struct Case {
        int index;
        // Null where no assertion is due: 5 lies within 0 to 11 but has no record among the three.
        const char* box;
    } cases[] = {{-1, "Invalid Track Index < 0"}, {12, "Invalid Track Index > Max"}, {5, nullptr}};
    for (const Case& c : cases) {
        boxes.clear();
        EXPECT_STREQ(manager->SetCurrentTrack(c.index), "second") << c.index;
        EXPECT_EQ(manager->GetCurrentTrackIndex(), 1) << c.index;
        if (c.box) EXPECT_TRUE(BoxSays(c.box)) << c.index;
        else EXPECT_TRUE(boxes.empty()) << c.index;
    }
}

TEST_F(TrackManagerTest, LevelMakesOneDatabaseAndLogsItsEnd) {
    TrackManager* manager = trackManager();
    manager->LevelInit();
    GOBManager* first = gGOBDatabase;
    ASSERT_TRUE(first);
    EXPECT_TRUE(boxes.empty());
    // A second start without a LevelDeInit trips the assertion, yet must still end with a
    // database.
    manager->LevelInit();
    EXPECT_TRUE(BoxSays("!gGOBDatabase"));
    EXPECT_TRUE(gGOBDatabase);
    Log();
    manager->LevelDeInit();
    EXPECT_EQ(gGOBDatabase, nullptr);
    const std::string log = Log();
    const char* lines[] = {"track manager: start level deinit", "track manager: boom deinit",
                           "track manager: sky deinit", "track manager: delete gGOBDatabase",
                           "track manager: end level deinit"};
    size_t at = 0;
    for (const char* line : lines) {
        // Each search starts where the last line was found, so the lines must appear in this
        // order; after a miss the later ones fail too.
        at = log.find(line, at);
        EXPECT_NE(at, std::string::npos) << line;
    }
}

}  // namespace trackmanager_test
