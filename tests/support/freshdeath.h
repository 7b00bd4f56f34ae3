// Death tests whose child is this program started again rather than a fork of it: a fork of a
// process whose threads run (the platform's sound, file and drawing threads) can wait for ever
// on a lock one of them held at the fork.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

// For the life of one of these, death tests start a fresh process. Where the kernel runs
// 32-bit programs only under the emulator, it is started through the build's wrapper, which
// ctest names in TZ2_RUN32.
class FreshProcessDeathTests {
public:
    FreshProcessDeathTests() : style_(GTEST_FLAG_GET(death_test_style)) {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        const char* run32 = std::getenv("TZ2_RUN32");
        if (run32 && *run32) {
            std::vector<std::string> argv = testing::internal::GetArgvs();
            argv.insert(argv.begin(), run32);
            testing::internal::SetInjectableArgvs(argv);
        }
    }
    ~FreshProcessDeathTests() {
        testing::internal::ClearInjectableArgvs();
        GTEST_FLAG_SET(death_test_style, style_);
    }
    FreshProcessDeathTests(const FreshProcessDeathTests&) = delete;
    FreshProcessDeathTests& operator=(const FreshProcessDeathTests&) = delete;

private:
    std::string style_;
};
