/*
 * Checks GameSpyServer's settings and their trip through server.ini against real files in a
 * scratch directory. Each test builds its own server object, while the fixture brings the file
 * system up and down and flushes the INI cache around it. WriteIni supplies the text that
 * ImportFromIni reads, and the raw bytes and mode bits of the file judge ExportToIni. Rule
 * violations are seen through gAssertExpression, so a test clears it just before the call it wants
 * to observe.
 */
#include "source/sim/gamespyapp/gamespyserver.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "pc/tarn/filesys.h"
#include "pc/tarn/filetestkit.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/file/iniload.h"
#include "tests/support/workdir.h"

namespace gamespyserver_test {

class GameSpyServerTest : public testing::Test {
protected:
    GameSpyServerTest() : dir("gamespyserver") {}
    static void SetUpTestSuite() { MemClass_InitHeap(); }
    void SetUp() override {
        // The callbacks go in before FILESYS_init, so whatever the file system allocates from its
        // start comes from the test kit.
        FILESYS_setmemcallbacks(filetestkit::Alloc, filetestkit::Free);
        ASSERT_TRUE(FILESYS_init(0, 0, 0));
        IniCache_Flush();
    }
    void TearDown() override {
        // Flushed while the file system is still up, the reverse of the order in SetUp.
        IniCache_Flush();
        FILESYS_shutdown();
    }
    void WriteIni(const std::string& lines) { WriteWholeFile(Path(), "[Settings]\n" + lines); }
    // Import and export take no path, so the tests depend on the server using server.ini in this
    // directory.
    std::string Path() { return dir.path() + "/server.ini"; }

    ScopedWorkDir dir;
};

TEST_F(GameSpyServerTest, AMissingFileChangesAndMakesNothing) {
    GameSpyServer server;
    server.SetHostName("Kept");
    server.ImportFromIni();
    EXPECT_STREQ(server.GetHostName(), "Kept");
    EXPECT_EQ(server.GetClassRestriction(), 6);
    EXPECT_EQ(server.GetMaxPlayers(), 8);
    // stat has to fail: importing must not create the file it did not find.
    struct stat st;
    EXPECT_NE(stat(Path().c_str(), &st), 0);
}

TEST_F(GameSpyServerTest, ImportReadsTheRotationAndTheRules) {
    WriteIni("hostName=Night Run\ntrackId=4\npassword=secret\nlaps=3\ngameType=1\ndirection=3\n"
             "classRestriction=40\nmessageOfTheDay=Welcome\nTrack1=3\nTrack2=15\nTrack3=7\n");
    GameSpyServer server;
    // An empty rotation answers -1 rather than a track.
    EXPECT_EQ(server.GetNextTrack(), -1);
    server.ImportFromIni();
    EXPECT_STREQ(server.GetHostName(), "Night Run");
    EXPECT_EQ(server.GetTrackId(), 4);
    EXPECT_EQ(server.GetLaps(), 3);
    EXPECT_EQ(server.GetGameType(), kMultiplayGameType_LapKnockout);
    EXPECT_TRUE(server.IsBackward());
    EXPECT_TRUE(server.IsMirrored());
    EXPECT_EQ(server.GetClassRestriction(), 40);
    EXPECT_STREQ(server.GetMessageOfTheDay(), "Welcome");
    EXPECT_TRUE(server.IsPasswordProtected());
    // The fourth call wraps back to the first entry. Track2=15 comes back as 12, so a track number
    // from the file is not taken over as it stands.
    for (int track : {3, 12, 7, 3}) EXPECT_EQ(server.GetNextTrack(), track);

    // A key that is present with an empty value clears the old password, and the protection goes
    // with it.
    WriteIni("password=\n");
    server.ImportFromIni();
    EXPECT_STREQ(server.GetPassword(), "");
    EXPECT_FALSE(server.IsPasswordProtected());
}

TEST_F(GameSpyServerTest, SettersKeepTheirRules) {
    GameSpyServer server;
    // 38, 40 and 42 are kept; 37 and 43, just outside them, and 0 all turn into 6.
    for (auto c : {std::pair{40, 40}, {38, 38}, {42, 42}, {43, 6}, {0, 6}, {37, 6}}) {
        server.SetClassRestriction(c.first);
        EXPECT_EQ(server.GetClassRestriction(), c.second) << c.first;
    }
    server.SetGameTypeByDescription("Lap Knockout");
    EXPECT_EQ(server.GetGameType(), 1);
    EXPECT_STREQ(server.GetGameTypeDescription(), "Lap Knockout");
    server.SetGameTypeByDescription("Single Race");
    gAssertExpression = nullptr;
    // Descriptions match by exact case, so the lower-case form raises the assertion and the type
    // reads 0 afterwards.
    server.SetGameTypeByDescription("lap knockout");
    EXPECT_NE(gAssertExpression, nullptr);
    EXPECT_EQ(server.GetGameType(), 0);

    gAssertExpression = nullptr;
    // 30 characters are cut to 23 besides raising the assertion: the text is shortened, not
    // refused.
    server.SetHostName(std::string(30, 'h').c_str());
    EXPECT_STREQ(gAssertExpression, "::strlen(text) < sizeof(m_hostName)");
    EXPECT_EQ(std::string(server.GetHostName()), std::string(23, 'h'));

    // The remainder keeps the track numbers within 0..11, so only the limit of 16 entries can drop
    // the last four.
    for (int i = 0; i < 20; ++i) server.AddTrack(i % 12);
    EXPECT_EQ(server.GetRotationCount(), 16);
}

TEST_F(GameSpyServerTest, ExportWritesTheSettingsForItsOwnerOnly) {
    GameSpyServer server;
    server.SetHostName("Host");
    server.SetPassword("pw");
    server.SetDedicated(true);
    server.AddTrack(3);
    server.ExportToIni();
    const std::string file = ReadWholeFile(Path());
    const char* keys[] = {"hostName=Host", "trackId=0",        "password=pw",    "laps=0",
                          "gameType=0",    "direction=0",      "classRestriction=6", "isDedicated=1",
                          "messageOfTheDay="};
    // Each search starts where the last key was found, which makes the order of the keys part of
    // the check.
    size_t at = 0;
    for (const char* key : keys) {
        const size_t found = file.find(key, at);
        ASSERT_NE(found, std::string::npos) << key << "\n" << file;
        at = found;
    }
    // The search is case-sensitive, so trackId does not match: the rotation holds track 3, yet no
    // TrackN key is written.
    EXPECT_EQ(file.find("Track"), std::string::npos);
    struct stat st;
    ASSERT_EQ(stat(Path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // An existing file readable by others is rewritten for its owner only.
    chmod(Path().c_str(), 0644);
    // The changed value shows that the second export rewrote the contents and not just the mode.
    server.SetDedicated(false);
    server.ExportToIni();
    ASSERT_EQ(stat(Path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(ReadWholeFile(Path()).find("isDedicated=0"), std::string::npos);

    // The file now says isDedicated=0, but the reader stays dedicated: import leaves that setting
    // alone.
    GameSpyServer reader;
    reader.SetDedicated(true);
    reader.ImportFromIni();
    EXPECT_TRUE(reader.IsDedicated());
}

}  // namespace gamespyserver_test
