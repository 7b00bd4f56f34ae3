/*
 * Checks the exact text of debug lines and assert boxes, and what happens after each answer to a
 * box. Debug lines are read by capturing standard output around a call; boxes never wait for a
 * user, because a hook answers them and records their contents. The debugger flag, the print place
 * and the options are process-wide, so tests set the ones they depend on and put back what could
 * disturb others.
 */
#include "source/utilities/debug/ssassert.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmn/tarn/print.h"
#include "port/win/win.h"
#include "source/utilities/system_init/argmanager.h"
#include "tests/support/freshdeath.h"

namespace ssassert_test {

// Answers every box with a fixed button and keeps what was shown.
class BoxRecorder {
public:
    // The hook holds a pointer to this object, so it must be removed before the object goes; the
    // destructor does that. Only one recorder should live at a time, since the hook is a single
    // slot.
    explicit BoxRecorder(int answer) {
        Win_SetMessageBoxHook([this, answer](const MsgBoxInfo& box) {
            boxes.push_back(box);
            return answer;
        });
    }
    ~BoxRecorder() { Win_SetMessageBoxHook(nullptr); }
    std::vector<MsgBoxInfo> boxes;
};

// Runs f and returns what it wrote to standard output, which is where the debug log goes.
template <typename F>
std::string captured(F f) {
    testing::internal::CaptureStdout();
    f();
    return testing::internal::GetCapturedStdout();
}

// The last case fills the 2048-byte buffer: 14 characters of prefix, 2032 of the 3000 letters and
// the line feed make 2047, plus the terminator. The expected 2047 - 15 is that prefix and line
// feed taken off.
TEST(DebugLines, PrintfLinkEndsInALineFeedAndHidesPercentSigns) {
    const struct {
        std::string text;
        std::string line;
    } cases[] = {
        {"50% done", "printf_Link() 50. done\n"},
        {"line\n", "printf_Link() line\n"},
        {"", "printf_Link() \n"},
        {std::string(3000, 'a'), "printf_Link() " + std::string(2047 - 15, 'a') + "\n"},
    };
    for (auto& c : cases) {
        int n = 0;
        std::string out = captured([&] { n = printf_Link("%s", c.text.c_str()); });
        EXPECT_EQ(out, c.line);
        EXPECT_EQ(n, int(c.line.size()));
    }
}

// Covers a path with folders, a bare name, a path ending in a backslash, which leaves an empty
// name, and an overlong message. In the last, the prefix takes 25 characters, so 998 letters fit
// into 1023.
TEST(DebugLines, DebugPrintfPrefixesTheFileNameAndLine) {
    const struct {
        const char* file;
        std::string text;
        std::string line;
    } cases[] = {
        {"c:\\src\\game\\car.cpp", "speed 3", "Printf_Capture(car.cpp,12) speed 3"},
        {"car.cpp", "x\n", "Printf_Capture(car.cpp,12) x\n"},
        {"c:\\src\\", "y", "Printf_Capture(,12) y"},
        {"a.cpp", std::string(2000, 'z'), "Printf_Capture(a.cpp,12) " + std::string(1023 - 25, 'z')},
    };
    for (auto& c : cases) {
        gPrintFile = c.file;
        gPrintLine = 12;
        int n = 0;
        std::string out = captured([&] { n = DebugPrintf("%s", c.text.c_str()); });
        EXPECT_EQ(out, c.line);
        EXPECT_EQ(n, int(c.line.size()));
    }
    // The macro stores its own place over the one set by the loop, so the test's file name must
    // appear instead of "a.cpp".
    EXPECT_NE(captured([] { DEBUGPRINTF("here"); }).find("Printf_Capture(ssassert_test.cpp,"), std::string::npos);
}

TEST(DebugLines, AIPrintfOnlyWithTheOptionAndUnderItsOwnSource) {
    ArgManager::Clear();
    gPrintFile = "other.cpp";
    gPrintLine = 3;
    // Starts at 1 so that the returned 0 can be told from a value never assigned.
    int n = 1;
    EXPECT_EQ(captured([&] { n = AIPrintf("%d", 5); }), "");
    EXPECT_EQ(n, 0);
    ArgManager::SetFlag(ARG_AIPRINT, 1);
    // Filed under this file and line, not under the last debug print's.
    unsigned line = __LINE__ + 1;
    std::string out = captured([&] { n = AIPrintf("%d", 5); });
    // The expected number is computed on the line directly above the call, so those two lines must
    // stay adjacent.
    EXPECT_EQ(out, "Printf_Capture(ssassert_test.cpp," + std::to_string(line) + ") 5");
    EXPECT_EQ(captured([&] { n = AIPrintfAt("ai.cpp", 7, "%d", 6); }), "Printf_Capture(ai.cpp,7) 6");
    // Clears the option again, so that later tests start without it.
    ArgManager::Clear();
}

// The handler takes a va_list, which only a function with variable arguments can make.
void vexlPrint(const char* format, ...) {
    va_list a;
    va_start(a, format);
    minimc::VexlPrintHandler(format, a);
    va_end(a);
}

TEST(DebugLines, GraphicsPrintsAndConsoleDevice) {
    EXPECT_EQ(captured([] { vexlPrint("mode %dx%d\n", 800, 600); }),
              "Printf_Capture(minimc::VexlPrintHandler,0) mode 800x600\n");
    EXPECT_EQ(captured([] { minimc::TarnPrintCaptureFunc(2, "dropped"); }), "");
}

int gAfterAssert;
// gAfterAssert turns 1 only when execution passes the assert, which shows that a failed check
// returned to its caller.
int assertingCaller(int x) {
    gAfterAssert = 0;
    SSASSERT(x > 0, "bad %d", x);
    gAfterAssert = 1;
    return x;
}

TEST(Asserts, BoxShowsWhereAndWhatAndTheCallerGoesOn) {
    // Both answers must let the caller go on; Retry passes through DebugBreak first.
    for (int answer : {IDIGNORE, IDRETRY}) {
        BoxRecorder boxes(answer);
        SetDebuggerAttached(false);
        EXPECT_EQ(assertingCaller(-7), -7);
        EXPECT_EQ(gAfterAssert, 1);
        ASSERT_EQ(boxes.boxes.size(), 1u);
        const MsgBoxInfo& box = boxes.boxes[0];
        EXPECT_EQ(box.title, "SSAssert - Assertion Failed");
        // The line is compared with gAssertLine, which the macro has just stored, so edits above
        // the assert do not break the test.
        EXPECT_EQ(box.text, "Assert:\tx > 0\nFile:\tssassert_test.cpp\nLine:\t" + std::to_string(gAssertLine) +
                                "\nInfo:\tbad -7\n(Press Retry to debug the application)");
        EXPECT_EQ(box.type, UINT(MB_ABORTRETRYIGNORE | MB_ICONERROR | MB_TASKMODAL | MB_SETFOREGROUND));
    }
    // A condition that holds must show no box.
    BoxRecorder none(IDIGNORE);
    assertingCaller(1);
    EXPECT_TRUE(none.boxes.empty());
}

// A check made for a caller reports the caller's own expression.
void checkFor(int value, const char* expression) { SSASSERT_EXPR(value > 0, expression, "value %d", value); }

TEST(Asserts, ExpressionFormReportsTheGivenExpression) {
    BoxRecorder boxes(IDIGNORE);
    SetDebuggerAttached(false);
    checkFor(-2, "count >= 1");
    // This check passes and must add no box, so the single recorded one belongs to -2.
    checkFor(3, "count >= 1");
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Assert:\tcount >= 1\nFile:\tssassert_test.cpp\nLine:\t" +
                                       std::to_string(gAssertLine) + "\nInfo:\tvalue -2\n(Press Retry to debug the application)");
}

TEST(Asserts, UnderADebuggerTheBoxAsksYesOrNo) {
    BoxRecorder boxes(IDNO);
    SetDebuggerAttached(true);
    // Called directly, without the macro, so the place and expression are exactly the given ones
    // and AssertBreak is not involved.
    SSAssert("f.cpp", 9, "p", "info");
    // Reset before the expectations, since a failing ASSERT_EQ would leave the test early with the
    // flag still set.
    SetDebuggerAttached(false);
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].text, "Assert:\tp\nFile:\tf.cpp\nLine:\t9\nInfo:\tinfo\nAbort?");
    EXPECT_EQ(boxes.boxes[0].type & MB_TYPEMASK, UINT(MB_YESNO));
}

TEST(Asserts, PlatformErrorReportsBecomeAssertBoxes) {
    BoxRecorder boxes(IDIGNORE);
    SYS_PRINTHOOK previous = SYS_printhook;
    SYS_printhook = minimc::SysPrintHook;
    // The percent sign in the argument would be taken for a conversion if the finished report were
    // used as a format again.
    SYS_printf("FILE_open - %s", "100% gone");
    // The hook is a global of the platform library, so the former one is put back.
    SYS_printhook = previous;
    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_NE(boxes.boxes[0].text.find("\nInfo:\tFILE_open - 100% gone\n"), std::string::npos) << boxes.boxes[0].text;
}

// The exit with 0 after the assert is there to expose an Abort that returns: the run would then
// end with 0 instead of kExitAbnormal, which is 3.
TEST(AssertsDeathTest, AbortEndsTheRunWithAFailureCode) {
    FreshProcessDeathTests fresh;
    EXPECT_EXIT(
        {
            Win_SetMessageBoxHook([](const MsgBoxInfo&) { return IDABORT; });
            assertingCaller(0);
            std::exit(0);
        },
        testing::ExitedWithCode(kExitAbnormal), "");
}

}  // namespace ssassert_test
