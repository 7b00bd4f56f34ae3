// The main of every test binary: a private root folder and headless, virtual-time running.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "port/fs/path.h"

int main(int argc, char** argv) {
    setenv("TZ2_HEADLESS", "1", 0);
    setenv("TZ2_VIRTUAL_TIME", "1", 0);
    if (!std::getenv("TZ2_ROOT")) {
        static std::string root = "/tmp/tz2-test-" + std::to_string(getpid());
        setenv("TZ2_ROOT", root.c_str(), 1);
    }
    if (!Fs_MakeDirs(std::getenv("TZ2_ROOT"))) return 1;
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
