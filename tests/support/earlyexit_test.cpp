// Tests that end their binary's run before its end, each its own way, and tests of what a run
// shows. The binary is run only by earlyexit.cmake: each run that ends early must fail, naming
// the test it was in.
#include <gtest/gtest.h>

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

#include "port/win/process.h"
#include "tests/support/freshdeath.h"

namespace earlyexit_test {

TEST(EarlyExit, ByExitProcess) { ExitProcess(0); }
TEST(EarlyExit, ByUnderscoreExit) { _exit(0); }
TEST(EarlyExit, ByExit) { std::exit(0); }
TEST(EarlyExit, ByAbort) { std::abort(); }
TEST(EarlyExit, BySignal) { raise(SIGSEGV); }
TEST(EarlyExit, ByKill) { kill(getpid(), SIGKILL); }

TEST(EarlyExit, AfterItsLastTest) {
    // Static destruction that dies by a signal once every test has passed (one the address
    // sanitizer leaves alone: it turns a SIGSEGV into an exit of its own).
    static struct CrashOnDestruction {
        ~CrashOnDestruction() { raise(SIGTERM); }
    } crash;
}

// What the code under test prints is shown for a failing test only.
TEST(Output, OfAPassingTestIsDropped) { std::fprintf(stderr, "words of a passing test\n"); }
TEST(Output, OfAFailingTestIsShown) {
    std::printf("words of a failing test\n");
    ADD_FAILURE() << "as meant";
}

// Death tests stop their own child, which is no early end of the run.
TEST(DeathTestsStillWork, InAForkedChild) {
    GTEST_FLAG_SET(death_test_style, "fast");
    EXPECT_EXIT(ExitProcess(7), testing::ExitedWithCode(7), "");
    EXPECT_EXIT(std::exit(0), testing::ExitedWithCode(0), "");
    EXPECT_DEATH(std::abort(), "");
}

TEST(DeathTestsStillWork, InAFreshProcess) {
    FreshProcessDeathTests fresh;
    EXPECT_EXIT(ExitProcess(7), testing::ExitedWithCode(7), "");
    EXPECT_EXIT(_exit(0), testing::ExitedWithCode(0), "");
    EXPECT_EXIT(raise(SIGTERM), testing::KilledBySignal(SIGTERM), "");
}

TEST(DeathTestsStillWork, AndTheRunEndsWell) { SUCCEED(); }

}  // namespace earlyexit_test
