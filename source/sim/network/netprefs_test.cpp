/*
 * Runs NetPrefs against a real ini file in a scratch folder: a test writes key lines or exports
 * them, imports, and then looks at the values in NetPrefs and in the classes that own the rest.
 * Nearly all of that state is static and outlives a test, so the fixture resets it before and
 * after each one. gNet stays null unless a test creates a Net, which lets the tests cover import
 * both with and without the connection manager.
 */
#include "source/sim/network/netprefs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "source/sim/gamespyapp/gamespybrowser.h"
#include "source/sim/gamespyapp/gamespycommon.h"
#include "source/sim/network/net.h"
#include "source/utilities/bandwidth_detect/bandwidthdetect.h"
#include "pc/tarn/filesys.h"
#include "pc/tarn/filetestkit.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/file/iniload.h"
#include "tests/support/workdir.h"

namespace netprefs_test {

class NetPrefsTest : public testing::Test {
protected:
    NetPrefsTest() : dir("netprefs") {}
    // GoogleTest calls this once, before the first SetUp, so one heap serves the whole suite.
    static void SetUpTestSuite() { MemClass_InitHeap(); }
    void SetUp() override {
        FILESYS_setmemcallbacks(filetestkit::Alloc, filetestkit::Free);
        ASSERT_TRUE(FILESYS_init(0, 0, 0));
        ResetAll();
    }
    void TearDown() override {
        ResetAll();
        FILESYS_shutdown();
        // Deleting null is harmless for tests that made no Net. The pointer must be cleared
        // afterwards because ImportPorts and ExportToIni decide by it whether to use the object.
        delete gNet;
        gNet = nullptr;
    }
    // NetPrefs::ResetForTest covers only its own members, so each owner that an import writes to
    // is reset here too; a new owner has to be added to this list.
    static void ResetAll() {
        NetPrefs::ResetForTest();
        GameSpyCommon::ResetForTest();
        GameSpyBrowser::ResetForTest();
        BandwidthDetect::ResetForTest();
        IniCache_Flush();
    }
    // The header has to match the section name NetPrefs looks in, so tests pass only the key
    // lines.
    void WritePrefs(const std::string& lines) { WriteWholeFile(dir.path() + "/netprefs.ini", "[Settings]\n" + lines); }
    std::string File() { return ReadWholeFile(dir.path() + "/netprefs.ini"); }
    static std::vector<std::string> List() {
        std::vector<std::string> out;
        for (int i = 0; i < NetPrefs::kNumLastUsedIPs; ++i) out.push_back(NetPrefs::GetLastUsedIP(i));
        return out;
    }

    ScopedWorkDir dir;
};

TEST_F(NetPrefsTest, NoFileKeepsTheDefaultsAndExportWritesEveryKeyInOrder) {
    gNet = new Net();
    NetPrefs::ImportFromIni();
    // Empty text here stands for the import having made no file.
    EXPECT_TRUE(File().empty());
    EXPECT_EQ(NetPrefs::GetBandwidthOverrideUpKbps(), 100000000u);
    EXPECT_TRUE(GameSpyBrowser::GetDiscardServers());
    EXPECT_EQ(gNet->GetTCPPort(), 8511);

    NetPrefs::ExportToIni();
    // Listed in the order ExportToIni writes them. A few numbered keys, such as lastUsedIP2, are
    // left out; the equals sign keeps "lastUsedIP=" from matching a numbered key.
    const std::string keys[] = {"guiMode=0",
                                "showFps=0",
                                "showDiagnostics=0",
                                "showPlayerData=0",
                                "showCarData=0",
                                "queryAnotherGame=0",
                                "showFEDiags=0",
                                "useSpamQuantInternet=0",
                                "useSpamQuantLan=0",
                                "discardServers=1",
                                "maxConcUpdates=10",
                                "bandwidthOverrideUpKbps=100000000",
                                "tcpPort=8511",
                                "udpPort=8512",
                                "baseQueryPortInternet=61220",
                                "baseQueryPortLan=61220",
                                "bandwidthPort=1230",
                                "playerName=",
                                "lastUsedIP=",
                                "lastUsedIP1=",
                                "lastUsedIP4=",
                                "bandwidthPingIp0=",
                                "bandwidthPingIp2="};
    const std::string file = File();
    size_t at = 0;
    for (const std::string& key : keys) {
        // Each search starts where the previous key was found, so a key written too early fails as
        // surely as one that is absent.
        const size_t found = file.find(key, at);
        ASSERT_NE(found, std::string::npos) << key << " after " << at << " in\n" << file;
        at = found;
    }
    // The online service's local ports are written only when set.
    EXPECT_EQ(file.find("localTCPPort"), std::string::npos);
}

TEST_F(NetPrefsTest, ImportAppliesTheRulesOfEachKey) {
    gNet = new Net();
    WritePrefs(
        "showFps=2\nshowDiagnostics=1\nshowCarData=x\ndiscardServers=0\ntcpPort=70000\nudpPort=0\n"
        "baseQueryPortLan=61225\nlocalTCPPort=3000\nmaxConcUpdates=20\nbandwidthPort=2000\n"
        "playerName=" + std::string(100, 'p') + "\nbandwidthPingIp1=probe.example\n");
    // Switched on beforehand, so that a value left alone can be told from one set to off.
    NetPrefs::SetShowCarData(true);
    NetPrefs::ImportFromIni();
    EXPECT_FALSE(NetPrefs::GetShowFps());
    EXPECT_TRUE(NetPrefs::GetShowDiagnostics());
    EXPECT_TRUE(NetPrefs::GetShowCarData());  // a value that does not parse counts as absent
    EXPECT_FALSE(GameSpyBrowser::GetDiscardServers());
    // 70000 - 65536 = 4464; the udpPort of 0 in the same file counts as missing and leaves 8512.
    EXPECT_EQ(gNet->GetTCPPort(), 4464);
    EXPECT_EQ(gNet->GetUDPPort(), 8512);
    EXPECT_EQ(GameSpyCommon::GetBaseQueryPortLan(), 61225);
    EXPECT_EQ(GameSpyCommon::GetLocalTCPPort(), 3000);
    EXPECT_EQ(GameSpyBrowser::GetMaxConcUpdates(), 20);
    EXPECT_EQ(BandwidthDetect::GetPort(), 2000);
    EXPECT_EQ(std::string(NetPrefs::GetPreferredPlayerName()), std::string(79, 'p'));
    EXPECT_STREQ(BandwidthDetect::GetPingIp(1), "probe.example");

    // The two values just outside the accepted range: the default itself and default + 10. The
    // reset is needed because the 61225 imported above would otherwise remain.
    for (const char* lan : {"61220", "61230"}) {
        GameSpyCommon::ResetForTest();
        WritePrefs(std::string("baseQueryPortLan=") + lan + "\n");
        NetPrefs::ImportFromIni();
        EXPECT_EQ(GameSpyCommon::GetBaseQueryPortLan(), 61220) << lan;
    }
    WritePrefs("showFps=1\n");
    NetPrefs::ImportFromIni();
    EXPECT_TRUE(NetPrefs::GetShowFps());
}

TEST_F(NetPrefsTest, PortsOfTheConnectionManagerWaitForIt) {
    // No Net exists in this test, so both ports are read and dropped.
    WritePrefs("tcpPort=9000\nlocalUDPPort=4000\n");
    NetPrefs::ImportFromIni();
    EXPECT_EQ(GameSpyCommon::GetLocalUDPPort(), 0);
    NetPrefs::ExportToIni();
    // The search is case-sensitive, so it could not match localUDPPort by mistake.
    EXPECT_EQ(File().find("udpPort"), std::string::npos);
}

TEST_F(NetPrefsTest, OwnersReportLowPortsAndStoreThem) {
    // In this test an assertion records its expression and lets the setter go on, so a low port is
    // both reported and stored. The record is cleared before a check so that an earlier report is
    // not taken for a new one.
    gAssertExpression = nullptr;
    BandwidthDetect::SetPort(80);
    EXPECT_STREQ(gAssertExpression, "port >= 1024");
    EXPECT_EQ(BandwidthDetect::GetPort(), 80);
    gAssertExpression = nullptr;
    // 1024 is the lowest port that passes without a report, 1023 the first one below it.
    GameSpyCommon::SetLocalTCPPort(1024);
    EXPECT_EQ(gAssertExpression, nullptr);
    GameSpyCommon::SetLocalTCPPort(1023);
    EXPECT_STREQ(gAssertExpression, "value >= 1024 && value < 65536");
    EXPECT_EQ(GameSpyCommon::GetLocalTCPPort(), 1023);
}

TEST_F(NetPrefsTest, LastUsedAddressesAreAMostRecentlyUsedList) {
    // The cases are an address from the middle, a new one that pushes out Z, one already in front,
    // and a text of 17 characters that is cut to 15.
    const char* start[] = {"V", "W", "X", "Y", "Z"};
    const struct {
        const char* address;
        std::vector<std::string> list;
    } cases[] = {
        {"X", {"X", "V", "W", "Y", "Z"}},
        {"N", {"N", "V", "W", "X", "Y"}},
        {"V", {"V", "W", "X", "Y", "Z"}},
        {"123.123.123.12345", {"123.123.123.123", "V", "W", "X", "Y"}},
    };
    for (const auto& c : cases) {
        NetPrefs::ResetForTest();
        // On an empty list each address finds its own slot free, so nothing shifts and the order
        // is that of start.
        for (int i = 0; i < 5; ++i) NetPrefs::SetLastUsedIP(i, start[i]);
        ASSERT_EQ(List(), (std::vector<std::string>{"V", "W", "X", "Y", "Z"}));
        NetPrefs::SetLastUsedIP(0, c.address);
        EXPECT_EQ(List(), c.list) << c.address;
    }

    // The list still holds the result of the last case. The reset between export and import makes
    // sure the values compared come from the file.
    NetPrefs::ExportToIni();
    NetPrefs::ResetForTest();
    NetPrefs::ImportFromIni();
    EXPECT_EQ(List(), cases[3].list);
}

TEST_F(NetPrefsTest, SpamQuantFollowsTheBrowsersKindOfGame) {
    // The Internet switch stays off from the reset, so only the kind of game can change the
    // answer.
    NetPrefs::SetUseSpamQuantLan(true);
    GameSpyBrowser::SetGameKindDirect(GameSpyBrowser::kGameKindLan);
    EXPECT_TRUE(NetPrefs::UseSpamQuant());
    GameSpyBrowser::SetGameKindDirect(GameSpyBrowser::kGameKindInternet);
    EXPECT_FALSE(NetPrefs::UseSpamQuant());
}

}  // namespace netprefs_test
