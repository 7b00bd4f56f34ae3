// The main of every test binary: a private root folder and headless, virtual-time running.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "port/fs/path.h"

namespace {
pid_t gMainPid;
bool gFinished;

// A fatal stop inside a test (SYS_exit, exit(0)) would end the run early with success and hide
// every test after it; fail the run instead. Death tests' children have their own pid.
void CheckFinished() {
    if (getpid() == gMainPid && !gFinished) {
        std::fputs("test run ended before all tests finished\n", stderr);
        std::fflush(nullptr);
        _exit(1);
    }
}
}  // namespace

int main(int argc, char** argv) {
    gMainPid = getpid();
    std::atexit(CheckFinished);
    setenv("TZ2_HEADLESS", "1", 0);
    setenv("TZ2_VIRTUAL_TIME", "1", 0);
    if (!std::getenv("TZ2_ROOT")) {
        static std::string root = "/tmp/tz2-test-" + std::to_string(getpid());
        setenv("TZ2_ROOT", root.c_str(), 1);
    }
    if (!Fs_MakeDirs(std::getenv("TZ2_ROOT"))) return 1;
    testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    gFinished = true;
    return result;
}
