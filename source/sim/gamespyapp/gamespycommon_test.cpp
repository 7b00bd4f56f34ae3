/*
 * Checks the shared online settings against a virtual clock and a scratch folder, so that neither
 * real time nor earlier log files matter. The module keeps its state between tests, which is why
 * the fixture resets it both before and after each one. Results are read through the getters, the
 * recorded assertion text, the HTTP run counter and captured standard output.
 */
#include "source/sim/gamespyapp/gamespycommon.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "port/online/onlinetestkit_test.h"
#include "port/win/clock.h"
#include "source/sim/gamespyapp/gamespybrowser.h"
#include "source/utilities/debug/ssassert.h"
#include "tests/support/workdir.h"

namespace gamespycommon_test {

class GameSpyCommonTest : public testing::Test {
protected:
    GameSpyCommonTest() : dir("gamespycommon") {}
    void SetUp() override {
        Clock::SetVirtual(true);
        GameSpyCommon::ResetForTest();
        onlinetest::ClearSettings();
    }
    // The shutdown is here as well as in the socket test, so a test that stops early does not
    // leave the reporting running for the next one.
    void TearDown() override {
        Online::Report_Shutdown();
        onlinetest::ClearSettings();
        GameSpyCommon::ResetForTest();
    }
    ScopedWorkDir dir;  // the network log goes here
};

// Leaves an empty string in the buffer, so the kit reads a terminated answer.
void NoReply(char* out, int, void*) { out[0] = 0; }

TEST_F(GameSpyCommonTest, InitGivesTheVersionAndTheKeyFromTheSettings) {
    GameSpyCommon::Init();
    EXPECT_STREQ(GameSpyCommon::GetVersionString(), "240");
    EXPECT_STREQ(GameSpyBrowser::GetGameName(), "krv6");
    EXPECT_STREQ(GameSpyBrowser::GetSecretKey(), "");  // no key is built in
    // The key is a copy made by Init, so the new setting shows after the second call.
    onlinetest::SetSetting("GameKey", "a1b2c3");
    GameSpyCommon::Init();
    EXPECT_STREQ(GameSpyBrowser::GetSecretKey(), "a1b2c3");
}

TEST_F(GameSpyCommonTest, PortsBelow1024AssertAndAreStoredAllTheSame) {
    for (auto c : {std::pair{1024, false}, {1023, true}, {65535, false}}) {
        // Cleared for each case, or the text left by 1023 would fail the check for 65535.
        gAssertExpression = nullptr;
        GameSpyCommon::SetLocalTCPPort(uint16_t(c.first));
        EXPECT_EQ(GameSpyCommon::GetLocalTCPPort(), c.first);
        if (c.second)
            EXPECT_STREQ(gAssertExpression, "value >= 1024 && value < 65536");
        else
            EXPECT_EQ(gAssertExpression, nullptr) << c.first;
    }
}

// Call 0 starts the pacing at 0 ms. Calls 1 and 2 see 50 and 100 ms, which is not yet more than
// 100; call 3 sees 150 and runs, and the count begins again from there.
TEST_F(GameSpyCommonTest, ThinkRunsTheHttpWorkEveryThirdCallAt50Ms) {
    std::vector<int> ran;
    for (int call = 0; call < 10; ++call) {
        const uint32_t before = Online::Http_ThinkRuns();
        GameSpyCommon::Think();
        if (Online::Http_ThinkRuns() != before) ran.push_back(call);
        Clock::AdvanceNs(50000000ull);
    }
    EXPECT_EQ(ran, (std::vector<int>{3, 6, 9}));
}

TEST_F(GameSpyCommonTest, DebugOutOnlyWithTheDiagnosticsSwitch) {
    testing::internal::CaptureStdout();
    GameSpyCommon::DebugOut("GameSpyQNR::InfoCallback");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    GameSpyCommon::SetShowFEDiags(true);
    testing::internal::CaptureStdout();
    GameSpyCommon::DebugOut("GameSpyQNR::InfoCallback");
    const std::string out = testing::internal::GetCapturedStdout();
    // The ")" closes the prefix that the debug output puts before the text.
    EXPECT_NE(out.find(") GameSpyQNR::InfoCallback\n"), std::string::npos) << out;
}

TEST_F(GameSpyCommonTest, CloseWarnsWhileTheKitHoldsSockets) {
    Sock::SetLoopbackOnly(true);
    ASSERT_EQ(Online::Report_Start(nullptr, onlinetest::PickBasePort(), "krv6", "", NoReply, NoReply, NoReply, NoReply,
                                   nullptr),
              0);
    testing::internal::CaptureStdout();
    GameSpyCommon::Close();
    EXPECT_NE(testing::internal::GetCapturedStdout().find(
                  "WARNING: GameSpy failed to clean up properly: #WSAStartup - #WSACleanup = 1.\n"),
              std::string::npos);
    Online::Report_Shutdown();
    testing::internal::CaptureStdout();
    GameSpyCommon::Close();
    EXPECT_EQ(testing::internal::GetCapturedStdout().find("WARNING"), std::string::npos);
    Sock::SetLoopbackOnly(false);
}

}  // namespace gamespycommon_test
