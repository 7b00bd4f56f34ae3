/*
 * Checks the query replies as exact text and the host's connection warning against a virtual
 * clock. Replies are fetched by calling the callbacks directly, while the warning test runs Init,
 * Think and Close and sends a real loopback datagram. Both kinds of test change the global server
 * record, so the fixture copies it before each test and puts it back afterwards.
 */
#include "source/sim/gamespyapp/gamespyqnr.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "port/online/onlinetestkit_test.h"
#include "port/win/clock.h"
#include "source/sim/gamespyapp/gamespybrowser.h"
#include "source/sim/gamespyapp/gamespycommon.h"
#include "source/sim/gamespyapp/gamespyserver.h"
#include "source/utilities/input/pcdevice.h"
#include "source/utilities/text/textids.h"

namespace gamespyqnr_test {

std::vector<int> gBoxes;
// Samples the text entry flag while the box is up, since it is expected to be off again once the
// box has returned.
bool gEntryDuringBox = false;

int RecordBox(int textId, uint32_t, const char*) {
    gBoxes.push_back(textId);
    gEntryDuringBox = PCDevice_TextEntryActive;
    return 2;
}

class GameSpyQNRTest : public testing::Test {
protected:
    void SetUp() override {
        Clock::SetVirtual(true);
        Sock::SetLoopbackOnly(true);
        onlinetest::ClearSettings();
        GameSpyCommon::ResetForTest();
        GameSpyCommon::Init();
        GameSpyQNR::ResetForTest();
        GameSpyCommon::SetMessageBoxForTest(RecordBox);
        // One picked port serves as base for both game kinds, so the tests do not depend on the
        // default query ports being free.
        const uint16_t base = onlinetest::PickBasePort();
        GameSpyCommon::SetBaseQueryPortLan(base);
        GameSpyCommon::SetBaseQueryPortInternet(base);
        gBoxes.clear();
        saved = gGameSpyServer;
    }
    void TearDown() override {
        // Has to come before the record is restored: Close writes "exiting" into the global
        // server's game mode, which would otherwise leak into the next test.
        GameSpyQNR::Close();
        GameSpyCommon::SetMessageBoxForTest(nullptr);
        GameSpyBrowser::SetGameKindDirect(GameSpyBrowser::kGameKindLan);
        gGameSpyServer = saved;
        onlinetest::ClearSettings();
        EXPECT_EQ(Online::StartupBalance(), 0);
        Sock::SetLoopbackOnly(false);
    }
    // Uses exactly the 1400 bytes the callbacks demand; one byte less would trip their assertion.
    static std::string Reply(void (*callback)(char*, int, void*)) {
        char buffer[1400];
        callback(buffer, int(sizeof buffer), nullptr);
        return buffer;
    }
    GameSpyServer saved;
};

TEST_F(GameSpyQNRTest, RepliesDescribeTheHostedServer) {
    gGameSpyServer.SetHostName("Arcade");
    gGameSpyServer.SetGameType(kMultiplayGameType_LapKnockout);
    gGameSpyServer.SetLaps(3);
    gGameSpyServer.SetCurrentTrackId(4);
    gGameSpyServer.SetNumPlayers(2);
    gGameSpyServer.SetMaxPlayers(8);
    gGameSpyServer.SetPasswordProtected(false);
    gGameSpyServer.SetBrowseMode(GameSpyBrowser::kGameKindInternet);
    const std::string info = Reply(GameSpyQNR::InfoCallback);
    // rfind with position 0 looks only at the start, so this is a prefix test.
    EXPECT_EQ(info.rfind("\\hostname\\Arcade\\", 0), 0u) << info;
    for (const char* pair : {"\\gametype\\Lap Knockout\\", "\\numplayers\\2\\", "\\maxplayers\\8\\", "\\pbmd\\1\\",
                             "\\password\\0\\"})
        EXPECT_NE(info.find(pair), std::string::npos) << pair << " in " << info;
    // Version and track close the reply, so comparing the end also proves that nothing follows
    // them.
    const std::string end = "\\nver\\18022640\\ctid\\4";
    EXPECT_EQ(info.substr(info.size() - end.size()), end);

    // 6 lies outside the classes 38 to 42 and is stored as "no restriction", which happens to be 6
    // as well.
    gGameSpyServer.SetClassRestriction(6);
    gGameSpyServer.SetDirection(2);
    gGameSpyServer.SetLaps(5);
    gGameSpyServer.SetDedicated(false);
    EXPECT_EQ(Reply(GameSpyQNR::RulesCallback), "\\res\\6\\dir\\2\\laps\\5\\ded\\0");
    EXPECT_EQ(Reply(GameSpyQNR::BasicCallback), "\\gamename\\krv6\\gamever\\240");
    EXPECT_EQ(Reply(GameSpyQNR::PlayersCallback), "");
}

TEST_F(GameSpyQNRTest, AValueNeitherSplitsThePairsNorOverrunsItsField) {
    gGameSpyServer.SetHostName("a\\b\\c");
    // 190 characters fit the record's 200-byte field, so the cut to 99 seen below comes from the
    // reply's own value buffer.
    gGameSpyServer.SetMapName(std::string(190, 'm').c_str());
    const std::string info = Reply(GameSpyQNR::InfoCallback);
    EXPECT_EQ(info.rfind("\\hostname\\a/b/c\\hostport\\", 0), 0u) << info;
    EXPECT_NE(info.find("\\mapname\\" + std::string(99, 'm') + "\\gametype\\"), std::string::npos) << info;
}

// Each case runs 60 s of virtual time, twice the wait, so a repeated warning would show up as a
// second box.
TEST_F(GameSpyQNRTest, TheHostIsToldOnceWhenNobodyAsksWithinThirtySeconds) {
    const struct {
        const char* what;
        int kind;
        bool queried;
        uint32_t stepMs;
        int boxes;
    } cases[] = {
        {"a LAN host is never told", GameSpyBrowser::kGameKindLan, false, 200, 0},
        {"an Internet host that was asked", GameSpyBrowser::kGameKindInternet, true, 200, 0},
        {"an Internet host nobody asked", GameSpyBrowser::kGameKindInternet, false, 200, 1},
        {"gaps of 500 ms do not count", GameSpyBrowser::kGameKindInternet, false, 500, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        gBoxes.clear();
        GameSpyBrowser::SetGameKindDirect(c.kind);
        GameSpyQNR::Init();
        ASSERT_TRUE(GameSpyQNR::IsReporting());
        for (uint32_t t = 0; t < 60000; t += c.stepMs) {
            // 20000 is a multiple of the 200 ms step, so this is hit exactly once, 10 s before the
            // wait would run out. The Think that follows finds the query already sent.
            if (c.queried && t == 20000) {
                onlinetest::UdpPeer browser;
                browser.SendTo(uint16_t(Online::Report_Port()), "\\info\\");
            }
            GameSpyQNR::Think();
            Clock::AdvanceNs(uint64_t(c.stepMs) * 1000000ull);
        }
        EXPECT_EQ(int(gBoxes.size()), c.boxes);
        if (c.boxes) {
            EXPECT_EQ(gBoxes[0], TextIds::kTxtGameSpyConnectFailure);
            EXPECT_TRUE(gEntryDuringBox);
        }
        GameSpyQNR::Close();
        EXPECT_FALSE(GameSpyQNR::IsReporting());
    }
    // Checked after the last case: the box must not leave text entry switched on.
    EXPECT_FALSE(PCDevice_TextEntryActive);
}

}  // namespace gamespyqnr_test
