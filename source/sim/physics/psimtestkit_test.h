// Shared by the vehicle simulation tests: the reference car and the debug log of a call.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "source/sim/physics/psimrefcar_test.h"

namespace psimtest {

// The debug log of f, each line without its "Printf_Capture(file,line) " head.
template <typename F>
std::vector<std::string> LogLines(F f) {
    testing::internal::CaptureStdout();
    f();
    std::istringstream in(testing::internal::GetCapturedStdout());
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        const size_t head = line.find(") ");
        lines.push_back(line.rfind("Printf_Capture(", 0) == 0 && head != std::string::npos ? line.substr(head + 2)
                                                                                          : line);
    }
    return lines;
}

}  // namespace psimtest
