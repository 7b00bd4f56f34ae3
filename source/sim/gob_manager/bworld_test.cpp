/*
 * Checks the track path builders on a demo track list, with the system manager running over a
 * scratch folder. The fixture catches message boxes in a list, so a test can tell a quiet success
 * from a reported assertion. The tests pick a track, sometimes change its id or the race
 * direction, and compare whole path strings.
 */
#include "source/sim/gob_manager/bworld.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/tarn/filetestkit.h"
#include "port/fs/path.h"
#include "port/win/win.h"
#include "source/game_objects/track/trackmanager.h"
#include "source/sim/race/gamerules.h"
#include "tests/support/installtestkit.h"
#include "source/utilities/file/pathsystem.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/utilities/text/textsys.h"
#include "tools/datakit/lib/trackfiles.h"

namespace bworld_test {

class BWorldPathTest : public filetestkit::FileSystemTest {
protected:
    static void SetUpTestSuite() {
        ArgManager::Clear();
        TextSys_SetLanguage(TEXT_ENGLISH);
        MemClass_InitHeap();
    }
    BWorldPathTest() { folder = "bworldtest"; }
    void SetUp() override {
        FileSystemTest::SetUp();
        Fs_MakeDirs(Host("TRACKS"));
        // Written before SystemManager_Create, so the track list is already on disk when the
        // managers start.
        Write("TRACKS/Tracks.ini", datakit::IniText(datakit::TracksIni(datakit::DemoTracks())));
        ClearInitError();
        InstallTestKit_WriteRecord();
        // Answering IDIGNORE lets the code run on after a failed assertion, which the tests of
        // overlong paths need. The hook holds this fixture's address, so TearDown has to remove
        // it.
        Win_SetMessageBoxHook([this](const MsgBoxInfo& box) {
            boxes.push_back(box.text);
            return IDIGNORE;
        });
        testing::internal::CaptureStdout();
        SystemManager_Create();
        // Slot 2 is the one bworld.cpp asks for. It can be set only once the path system exists,
        // and it needs the closing backslash.
        std::snprintf(systemManager()->GetPathSystem()->mFolders[2], PathSystem::kPathSize, "TRACKS\\");
        // Drops boxes raised during start-up, so that the list holds only what the test itself
        // causes.
        boxes.clear();
    }
    void TearDown() override {
        SystemManager_Shutdown();
        // Ends the capture begun in SetUp and discards the text; Google Test allows one stdout
        // capture at a time.
        testing::internal::GetCapturedStdout();
        Win_SetMessageBoxHook(nullptr);
        FileSystemTest::TearDown();
    }
    std::vector<std::string> boxes;
};

TEST_F(BWorldPathTest, LevelFolderFollowsTrackIdAndDirection) {
    trackManager()->SetCurrentTrack(3);
    // Index 3 still names track03, while id 7 picks the level: 7 % 3 = 1. An id equal to the index
    // would give level00 and hide a mix-up of the two.
    trackManager()->GetTrackEntry(3)->id = 7;
    struct Case {
        int direction;
        const char* path;
    } cases[] = {
        {0, "TRACKS\\track03\\level01\\level.dat"},
        {1, "TRACKS\\track03\\level04\\level.dat"},
        {2, "TRACKS\\track03\\level01\\level.dat"},
        {3, "TRACKS\\track03\\level04\\level.dat"},
    };
    for (const Case& c : cases) {
        gameRules()->SetData(kDirection, c.direction);
        EXPECT_STREQ(BWorld_GetLevelDataPath("level.dat"), c.path) << c.direction;
    }
    // 2 % 3 + 3 = 5 when reversed; 9 % 3 = 0 forward.
    EXPECT_EQ(BWorld_LevelNumber(2, 3), 5);
    EXPECT_EQ(BWorld_LevelNumber(9, 0), 0);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(BWorldPathTest, TrackPathsAndSharedBuffers) {
    trackManager()->SetCurrentTrack(11);
    EXPECT_STREQ(BWorld_GetTrackDataPath("traudio.ini"), "TRACKS\\track11\\traudio.ini");
    EXPECT_STREQ(BWorld_GetTrackFilePath(".viv"), "TRACKS\\track11\\Tr.viv");
    const char* first = BWorld_GetLevelDataPath("objects.ini");
    const char* second = BWorld_GetLevelDataPath("checkpoints.ini");
    // Both calls return the same buffer, so the first pointer now reads the second path.
    EXPECT_EQ(first, second);
    EXPECT_STREQ(first, "TRACKS\\track11\\level02\\checkpoints.ini");
    // Each builder has a buffer of its own.
    EXPECT_NE(BWorld_GetTrackDataPath("a"), first);
    EXPECT_TRUE(boxes.empty());
}

TEST_F(BWorldPathTest, PathsThatDoNotFitAssertAndComeBackEmpty) {
    trackManager()->SetCurrentTrack(0);
    // 7 + 250 + 5 = 262 fails the room check, whose box comes first; the full path, 265 long, then
    // comes back empty.
    const std::string longName(250, 'x');
    EXPECT_STREQ(BWorld_GetTrackDataPath(longName.c_str()), "");
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes[0].find("strlen(PATH_TRACKS)+strlen(datafile)+5 < sizeof(strspc)"), std::string::npos);
    // The file name fits the first check, but the track and level folders push it past the end.
    boxes.clear();
    // 7 + 245 + 5 = 257 passes the room check, but the level path needs 268 characters and the Tr
    // path 262.
    const std::string nearly(245, 'y');
    EXPECT_STREQ(BWorld_GetLevelDataPath(nearly.c_str()), "");
    EXPECT_STREQ(BWorld_GetTrackFilePath(nearly.c_str()), "");
    // One box for each call, raised by Finish alone.
    EXPECT_EQ(boxes.size(), 2u);
    for (const std::string& box : boxes) EXPECT_NE(box.find("Bad"), std::string::npos);
}

}  // namespace bworld_test
