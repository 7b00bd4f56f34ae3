/*
 * Runs the patch check from request to outcome without a real player, dialog or process exit. The
 * fixture replaces the message box, the random source and the exit with recorders, and a virtual
 * clock supplies the time. A check gets its answer in one of three ways: from a simulated result
 * in an ini file, from a direct call to the patch callback, or from a master service on the
 * loopback address. The tests then read the recorded boxes, exit code and opened addresses. These
 * recorders are globals, so the fixture sets them back before each test.
 */
#include "source/sim/gamespyapp/gamespypatching.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "pc/tarn/filesys.h"
#include "pc/tarn/filetestkit.h"
#include "port/fs/path.h"
#include "port/online/onlinetestkit_test.h"
#include "port/win/clock.h"
#include "port/win/shell.h"
#include "libs/plexa/source/guitest.h"
#include "source/game_objects/fe/pc/multiplayerscreen.h"
#include "source/sim/gamespyapp/gamespybrowser.h"
#include "source/sim/gamespyapp/gamespycommon.h"
#include "source/sim/gamespyapp/gamespyusage.h"
#include "source/sim/network/netprefs.h"
#include "source/utilities/file/iniload.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/utilities/text/textids.h"

namespace gamespypatching_test {

struct BOX {
    int textId;
    uint32_t style;
    std::string insert;
};
std::vector<BOX> gBoxes;
// What the fake box returns: the tests below use 2 to accept the patch and 3 to decline it.
int gAnswer = 2;
// -1 means the exit hook has not run; an accepted patch is expected to record 1.
int gExitCode = -1;

// A null insert is stored as an empty string, because building a std::string from a null pointer
// is undefined.
int RecordBox(int textId, uint32_t style, const char* insert) {
    gBoxes.push_back(BOX{textId, style, insert ? insert : ""});
    return gAnswer;
}
void RecordExit(int code) { gExitCode = code; }
// Every third number divides by 60: the simulated answer comes on the third turn.
int gTurn = 0;
// Successive calls give 7, 7, 120, 7, 7, 120. It relies on gTurn being set to 0 in SetUp; a count
// left over from another test would move the answer to a different turn.
int ThirdTime() { return ++gTurn % 3 == 0 ? 120 : 7; }

class GameSpyPatchingTest : public testing::Test {
protected:
    static void SetUpTestSuite() { MemClass_InitHeap(); }
    // The hooks go in after the resets, and the settings start out empty, so a test that wants a
    // download host or a service has to set it itself.
    void SetUp() override {
        FILESYS_setmemcallbacks(filetestkit::Alloc, filetestkit::Free);
        ASSERT_TRUE(FILESYS_init(0, 0, 0));
        IniCache_Flush();
        Clock::SetVirtual(true);
        Sock::SetLoopbackOnly(true);
        onlinetest::ClearSettings();
        GameSpyCommon::ResetForTest();
        GameSpyCommon::Init();
        GameSpyCommon::SetMessageBoxForTest(RecordBox);
        GameSpyPatching::ResetForTest();
        GameSpyPatching::SetRandomForTest(ThirdTime);
        GameSpyPatching::SetExitForTest(RecordExit);
        GameSpyUsage::ResetForTest();
        Shell_ClearOpenCalls();
        gBoxes.clear();
        gAnswer = 2;
        gExitCode = -1;
        gTurn = 0;
        // The folder has to exist first, since fopen in WriteTestFile creates a file but no
        // directories.
        Fs_MakeDirs(Fs_MapPath(GetSaveDataPath()));
        // A file left by an aborted run would switch simulation on for the tests that write none.
        // If there is no file, remove just fails, and the result is ignored.
        std::remove(TestFile().c_str());
        // the multiplayer screen is a widget
        ASSERT_EQ(GUI_Init(&GuiTest::kRoutines, 1 << 20, nullptr, GUI_VERSION), GUI_OK);
    }
    // Undoes SetUp. The startup balance is read only after the patching reset, so an online start
    // that is still open by then fails the test that left it.
    void TearDown() override {
        GUI_Restore();
        std::remove(TestFile().c_str());
        GameSpyCommon::SetMessageBoxForTest(nullptr);
        GameSpyPatching::ResetForTest();
        onlinetest::ClearSettings();
        EXPECT_EQ(Online::StartupBalance(), 0);
        Sock::SetLoopbackOnly(false);
        IniCache_Flush();
        FILESYS_shutdown();
    }
    static std::string TestFile() { return Fs_MapPath((std::string(GetSaveDataPath()) + "patchtest.ini").c_str()); }
    // The caller's text lands inside [Settings], one key=value per line. The assertion leaves only
    // this helper, so after a failed open the test itself carries on.
    static void WriteTestFile(const std::string& settings) {
        FILE* f = std::fopen(TestFile().c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fprintf(f, "[Settings]\nsimulate=1\n%s", settings.c_str());
        std::fclose(f);
    }
    // Thinks first and then moves the clock 20 ms, so Frames(3) thinks at 0, 20 and 40 ms and
    // leaves the clock at 60 ms.
    static void Frames(int n) {
        for (int i = 0; i < n; ++i) {
            GameSpyPatching::Think();
            Clock::AdvanceNs(20000000ull);
        }
    }
    // The %d in the page setting takes the file id: a patch with id 123 and no address of its own
    // opens the page for 123.
    static void DownloadHost() {
        onlinetest::SetSetting("DownloadHost", "patches.example");
        onlinetest::SetSetting("DownloadPage", "https://patches.example/file/%d/page");
    }
};

// The first argument asks for a message even when there is no patch. Turns one and two draw 7 and
// stay silent, turn three draws 120 and brings the box. The ten further turns would reach 120
// again, so they show that the check has really ended.
TEST_F(GameSpyPatchingTest, NoPatchIsReportedOnceAndNotAskedForAgain) {
    WriteTestFile("available=0\n");
    GameSpyPatching::CheckForPatch(true, false);
    Frames(2);
    EXPECT_TRUE(gBoxes.empty());
    Frames(1);
    ASSERT_EQ(gBoxes.size(), 1u);
    EXPECT_EQ(gBoxes[0].textId, TextIds::kTxtNoPatchAvailable);
    EXPECT_FALSE(GameSpyPatching::IsCheckWanted());
    EXPECT_FALSE(GameSpyPatching::IsChecking());
    Frames(10);
    EXPECT_EQ(gBoxes.size(), 1u);
}

// Calls the callback directly, so no turns or simulated file are needed. The table separates two
// refusals: a bad address is dropped before the player is asked, while a program on the right host
// is offered but never handed to the opener.
TEST_F(GameSpyPatchingTest, AnAcceptedPatchIsOpenedAtExitOnlyFromTheDownloadHost) {
    DownloadHost();
    const struct {
        const char* what;
        const char* url;
        int fileId;
        const char* opened;  // null: nothing handed to the opener
        bool asked;
    } cases[] = {
        {"the page of the file id", "", 123, "https://patches.example/file/123/page", true},
        {"an archive is opened", "https://patches.example/p/new.zip", 0, "https://patches.example/p/new.zip", true},
        {"a program is never started", "https://patches.example/p/SETUP.Exe", 0, nullptr, true},
        {"another host is no patch", "https://elsewhere.example/new.zip", 0, nullptr, false},
        {"plain http is no patch", "http://patches.example/new.zip", 0, nullptr, false},
        {"a local program is no patch", "C:\\\\windows\\\\cmd.exe", 0, nullptr, false},
        {"an overlong address is no patch", nullptr, 0, nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts afresh, or the address accepted in the previous case could still be
        // there. The exit recorder is installed again after the reset.
        GameSpyPatching::ResetForTest();
        GameSpyPatching::SetExitForTest(RecordExit);
        Shell_ClearOpenCalls();
        gBoxes.clear();
        gExitCode = -1;
        // A null in the table stands for the overlong address, which is built here: 24 characters
        // of host prefix, 2100 letters and 4 of extension make 2128.
        const std::string url = c.url ? c.url : "https://patches.example/" + std::string(2100, 'a') + ".zip";
        GameSpyPatching::CheckForPatch(false, false);
        GameSpyPatching::PatchCallback(true, true, "2.5", c.fileId, url.c_str(), nullptr);
        if (!c.asked) {
            EXPECT_TRUE(gBoxes.empty());
            EXPECT_STREQ(GameSpyPatching::GetDownloadUrl(), "");
            continue;
        }
        ASSERT_EQ(gBoxes.size(), 1u);
        EXPECT_EQ(gBoxes[0].textId, TextIds::kTxtDownloadPatch);
        EXPECT_EQ(gBoxes[0].style, 0x42u);
        EXPECT_EQ(gBoxes[0].insert, "2.5");
        EXPECT_EQ(gExitCode, 1);  // no front end: straight out
        // Accepting only stores the address and asks for the exit; the opener is called from here,
        // so the open calls are checked after this line.
        GameSpyPatching::LaunchUpdater();
        if (c.opened) {
            ASSERT_EQ(Shell_OpenCalls().size(), 1u);
            EXPECT_EQ(Shell_OpenCalls()[0], c.opened);
        } else {
            EXPECT_TRUE(Shell_OpenCalls().empty());
        }
    }
    GameSpyPatching::ResetForTest();  // nothing for the real exit
}

// A refusal moves the browser from Internet to LAN, calls no exit and leaves the check wanted,
// unlike the no-patch answer, which clears that flag. The two requests before the first turn must
// still end in a single box.
TEST_F(GameSpyPatchingTest, DecliningFallsBackToTheLanAndTheNextTurnAsksAgain) {
    DownloadHost();
    WriteTestFile("available=1\nversionName=2.5\nfileID=123\ndownloadURL=\n");
    NetPrefs::ResetForTest();
    GameSpyBrowser::ResetForTest();
    GameSpyBrowser::Init();
    MultiplayerScreen screen;
    screen.SetBrowserMode(GameSpyBrowser::kGameKindInternet);
    gAnswer = 3;
    GameSpyPatching::CheckForPatch(false, true);
    GameSpyPatching::CheckForPatch(false, true);  // while checking: only the flags
    Frames(3);
    ASSERT_EQ(gBoxes.size(), 1u);
    EXPECT_EQ(GameSpyBrowser::GetGameKind(), GameSpyBrowser::kGameKindLan);
    EXPECT_EQ(gExitCode, -1);
    EXPECT_TRUE(GameSpyPatching::IsCheckWanted());
    GameSpyBrowser::Close();
}

TEST_F(GameSpyPatchingTest, WithoutAServiceNothingIsSentAndTheLocalServiceAnswers) {
    onlinetest::CountingLayer counting;
    // The layer is a local object, so it is taken out again below, before the real loopback
    // traffic starts and before the object goes away.
    Sock::SetLayer(&counting);
    GameSpyPatching::CheckForPatch(true, false);
    EXPECT_FALSE(GameSpyPatching::IsChecking());
    GameSpyBrowser::SetGameKindDirect(GameSpyBrowser::kGameKindInternet);
    GameSpyUsage::Init();
    EXPECT_EQ(counting.sends, 0);
    Sock::SetLayer(nullptr);

    Online::Master service;
    // Port 0 lets the system choose a free port, which is read back for the ServicePort setting.
    ASSERT_TRUE(service.Start(0));
    onlinetest::SetSetting("ServiceAddress", "127.0.0.1");
    onlinetest::SetSetting("ServicePort", std::to_string(service.Port()));
    onlinetest::SetSetting("ProductId", "4711");
    GameSpyUsage::ResetForTest();
    NetPrefs::ResetForTest();
    GameSpyBrowser::ResetForTest();
    GameSpyBrowser::Init();
    MultiplayerScreen screen;
    // however often the player turns to the Internet, one usage report a run
    for (int i = 0; i < 3; ++i) {
        screen.SetBrowserMode(GameSpyBrowser::kGameKindInternet);
        screen.SetBrowserMode(GameSpyBrowser::kGameKindLan);
    }
    EXPECT_FALSE(GameSpyUsage::IsReportPending());
    EXPECT_TRUE(GameSpyPatching::IsChecking());
    GameSpyPatching::CheckForPatch(true, false);  // the running check now reports no patch
    // At most 20 rounds of 150 ms, 3 s of virtual time, so a lost answer fails the test instead of
    // hanging it. The service runs before Think so that its reply can be picked up in the same run
    // of the loop.
    for (int i = 0; i < 20 && GameSpyPatching::IsChecking(); ++i) {
        service.Process();
        Clock::AdvanceNs(150000000ull);
        GameSpyPatching::Think();
    }
    EXPECT_FALSE(GameSpyPatching::IsChecking());
    ASSERT_EQ(gBoxes.size(), 1u);
    EXPECT_EQ(gBoxes[0].textId, TextIds::kTxtNoPatchAvailable);
    EXPECT_EQ(service.UsageReports(), 1);
    GameSpyBrowser::Close();
}

}  // namespace gamespypatching_test
