/*
 * Checks the print module by catching its output in a string instead of on the console. Reset
 * rebuilds the channel and device tables under a chosen environment and installs a recording
 * device, so that a test can compare exact text. Later tests swap the SYS_printf hook or answer
 * assert message boxes through a callback or TZ2_MSGBOX. Cases that end the process run as gtest
 * exit tests, in a child process.
 */
#include "cmn/tarn/print.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "cmn/tarn/assert.h"
#include "cmn/tarn/sys.h"
#include "port/fs/path.h"

namespace tarn_print_test {

std::string gCaptured;
void capture(int channel, const char* text) { gCaptured += std::to_string(channel) + ":" + text; }

// Fresh tables with a capturing device 4 and the given environment.
struct PrintTest : testing::Test {
    // The order matters: PRINT_init clears devices from 4 up, so the capture device is installed
    // after it. The variables are set first because init and the later calls read them.
    void Reset(const char* channels, const char* devices = nullptr) {
        channels ? setenv("PRINT_CHANNEL", channels, 1) : unsetenv("PRINT_CHANNEL");
        devices ? setenv("PRINT_DEVICE", devices, 1) : unsetenv("PRINT_DEVICE");
        PRINT_restore();
        PRINT_init();
        PRINT_setdevice(4, "capture", capture);
        PRINT_enabledevice(4, 1);
        PRINT_enabledevice(1, 0);
        gCaptured.clear();
    }
    // Hooks and tables are process globals, so the next test must start without this environment
    // and without the capture device.
    void TearDown() override {
        unsetenv("PRINT_CHANNEL");
        unsetenv("PRINT_DEVICE");
        PRINT_restore();
        PRINT_init();
    }
};

TEST_F(PrintTest, AfterInitOnlyAlertIsOn) {
    Reset(nullptr);
    for (int c = 0; c < PRINT_MAX_CHANNELS; ++c) EXPECT_EQ(PRINT_ischannelenabled(c), c == 2 ? 1 : 0) << c;
    PRINT_printf(3, "quiet");
    PRINT_alert("loud %d\n", 7);
    EXPECT_EQ(gCaptured, "2:loud 7\n");
}

TEST_F(PrintTest, EnvironmentOverridesAndIsReapplied) {
    // Tokens apply from left to right: "all" switches every channel on, then "-memory" switches
    // channel 4 off again.
    Reset("all,-memory");
    for (int c = 0; c < PRINT_MAX_CHANNELS; ++c) EXPECT_EQ(PRINT_ischannelenabled(c), c == 4 ? 0 : 1) << c;
    // The environment is applied again after the caller's change, so this request loses.
    PRINT_enablechannel(4, 1);
    EXPECT_EQ(PRINT_ischannelenabled(4), 0);

    // "tarn" is channel 1 and reaches all library channels; "fi" agrees with "file" on two letters
    // and with "font" on one, so channel 7 goes off.
    Reset("tarn !fi");
    EXPECT_EQ(PRINT_ischannelenabled(7), 0);
    EXPECT_EQ(PRINT_ischannelenabled(13), 1);
    EXPECT_EQ(PRINT_ischannelenabled(14), 0);  // nameless, not a library channel

    Reset("x");  // matches nothing
    EXPECT_EQ(PRINT_ischannelenabled(2), 1);
    EXPECT_EQ(PRINT_ischannelenabled(0), 0);
}

TEST_F(PrintTest, NamesMatchByLongestPrefix) {
    Reset(nullptr);
    EXPECT_EQ(PRINT_findchannel("mem"), 4);
    EXPECT_EQ(PRINT_findchannel("MEMORYX"), 4);
    EXPECT_EQ(PRINT_findchannel("g"), 3);  // "general" and "graphics" tie: the lower wins
    EXPECT_EQ(PRINT_findchannel("x"), -1);
    EXPECT_EQ(PRINT_finddevice("cap"), 4);
    EXPECT_EQ(PRINT_finddevice("de"), 2);
}

TEST_F(PrintTest, DeviceWithoutFunctionStaysOff) {
    Reset(nullptr);
    PRINT_enabledevice(5, 1);
    EXPECT_EQ(PRINT_isdeviceenabled(5), 0);
    // The name "capture" exists only after PRINT_setdevice, so "-cap" takes effect then and again
    // when Reset tries to enable the device.
    Reset(nullptr, "-cap");
    EXPECT_EQ(PRINT_isdeviceenabled(4), 0);
    PRINT_alert("dropped");
    EXPECT_EQ(gCaptured, "");
}

TEST_F(PrintTest, LongTextIsCutNotOverrun) {
    Reset(nullptr);
    std::string big(20000, 'a');
    PRINT_alert("%s", big.c_str());
    // The two extra characters are the "2:" that capture puts in front; the text buffer holds 8191
    // characters and a terminator.
    EXPECT_EQ(gCaptured.size(), 2u + 8191u);
}

TEST_F(PrintTest, DisabledChannelNeverFormats) {
    Reset(nullptr);
    // Formatting this would read through a bad pointer.
    PRINT_printf(3, "%s", static_cast<const char*>(nullptr) + 1);
    EXPECT_EQ(gCaptured, "");
}

TEST_F(PrintTest, FileLogWritesEverythingPrinted) {
    Reset(nullptr);
    PRINTFILE_open("c:\\printlog.txt");
    EXPECT_EQ(PRINT_isdeviceenabled(3), 1);
    PRINT_alert("one\n");
    PRINT_alert("two\n");
    PRINTFILE_close();
    EXPECT_EQ(PRINT_isdeviceenabled(3), 0);
    std::ifstream f(Fs_MapPath("c:\\printlog.txt"));
    std::stringstream ss;
    ss << f.rdbuf();
    // The file device writes the bare text, without the channel number.
    EXPECT_EQ(ss.str(), "one\ntwo\n");
}

std::string gHooked;
void hook(const char* format, const char* text) {
    gHooked = std::string(format) + "|" + text;
}

TEST_F(PrintTest, SysPrintfGoesThroughTheHook) {
    Reset(nullptr);
    SYS_printhook = hook;
    SYS_printf("FILE_size - unable to open file %s\n", "x.dat");
    EXPECT_EQ(gHooked, "%s|FILE_size - unable to open file x.dat\n");
    std::string big(2000, 'b');
    SYS_printf("%s", big.c_str());
    // Three characters for "%s|", then the 511 that fit a 512-byte buffer with its terminator.
    EXPECT_EQ(gHooked.size(), 3u + 511u);
    SYS_printhook = SYS_fatalhook;
}

// SYS_printf reaches SYS_fatal through the default hook and leaves by SYS_exit with status 0. The
// assignments happen in the child, so the parent keeps its own values.
TEST_F(PrintTest, DeliveredHookIsFatal) {
    EXPECT_EXIT(
        {
            PRINT_restore();
            SYS_errorfile = "sys.c";
            SYS_errorline = 12;
            SYS_printf("TIMER_addtask - LIST FULL\n");
        },
        testing::ExitedWithCode(0), "");
}

TEST(Assert, BoxAnswersDecideWhatFollows) {
    unsetenv("TZ2_MSGBOX");
    MsgBoxInfo seen;
    int answer = IDIGNORE;
    // The lambda refers to locals, so it is removed before the test returns.
    Win_SetMessageBoxHook([&](const MsgBoxInfo& b) {
        seen = b;
        return answer;
    });
    EXPECT_FALSE(ASSERT_fail("cmn\\queue", 42, "q != NULL"));
    EXPECT_EQ(seen.title, "TARN Library");
    EXPECT_NE(seen.text.find("File:\tcmn\\queue\nLine:\t42"), std::string::npos);
    EXPECT_NE(seen.text.find("q != NULL is FALSE"), std::string::npos);
    EXPECT_EQ(seen.type & MB_TYPEMASK, UINT(MB_ABORTRETRYIGNORE));
    answer = IDRETRY;
    EXPECT_TRUE(ASSERT_fail("f", 1, "e"));
    Win_SetMessageBoxHook(nullptr);
}

TEST(Assert, HeadlessIgnoreContinuesAndAbortEndsAtOnce) {
    setenv("TZ2_MSGBOX", "ignore", 1);
    bool reached = false;
    TARN_ASSERT(1 == 2);
    reached = true;
    EXPECT_TRUE(reached);
    setenv("TZ2_MSGBOX", "abort", 1);
    // Status 0 rather than 7 shows that the registered callback did not run.
    EXPECT_EXIT(
        {
            SYS_addexitfunc(+[] { _exit(7); });  // exit callbacks must not run
            ASSERT_fail("f", 1, "e");
        },
        testing::ExitedWithCode(0), "Abort");
    unsetenv("TZ2_MSGBOX");
}

TEST(Assert, OverlongTextIsCutInsteadOfRecursing) {
    std::string file(3000, 'f');
    MsgBoxInfo seen;
    int boxes = 0;
    Win_SetMessageBoxHook([&](const MsgBoxInfo& b) {
        ++boxes;
        seen = b;
        return IDIGNORE;
    });
    EXPECT_FALSE(ASSERT_fail(file.c_str(), 1, "e"));
    Win_SetMessageBoxHook(nullptr);
    EXPECT_EQ(boxes, 1);
    EXPECT_LE(seen.text.size(), 511u);
}

}  // namespace tarn_print_test
