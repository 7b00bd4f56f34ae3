/*
 * Checks module loading by name and the shapes of the local date and time. The module test edits
 * TZ2_MISSING_MODULES in its own process, clearing it first so that an outside setting cannot
 * interfere, and again at the end.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <regex>

#include "port/win/datetime.h"
#include "port/win/module.h"

namespace services_test {

TEST(Modules, LoadableUnlessListedMissing) {
    unsetenv("TZ2_MISSING_MODULES");
    HMODULE d3d = LoadLibraryA("d3d8.dll");
    ASSERT_NE(d3d, nullptr);
    EXPECT_TRUE(FreeLibrary(d3d));
    EXPECT_EQ(LoadLibraryA("nosuch.dll"), nullptr);
    EXPECT_EQ(GetLastError(), 126u);

    setenv("TZ2_MISSING_MODULES", "Win2kHook.dll;D3D8.DLL", 1);
    EXPECT_EQ(LoadLibraryA("D3D8.DLL"), nullptr);
    EXPECT_EQ(LoadLibraryA("win2khook.DLL"), nullptr);
    EXPECT_NE(LoadLibraryA("QXMInputRaw.dll"), nullptr);
    unsetenv("TZ2_MISSING_MODULES");
}

TEST(LocalTime, RuntimeDateAndTimeShapes) {
    // Eight characters and the NUL.
    char date[9], time[9];
    EXPECT_TRUE(std::regex_match(_strdate(date), std::regex("[01][0-9]/[0-3][0-9]/[0-9][0-9]")));
    // The seconds may begin with 6, which leaves room for a leap second's 60.
    EXPECT_TRUE(std::regex_match(_strtime(time), std::regex("[0-2][0-9]:[0-5][0-9]:[0-6][0-9]")));
    SYSTEMTIME st;
    GetLocalTime(&st);
    EXPECT_GE(st.wMonth, 1);
    EXPECT_LE(st.wMonth, 12);
    EXPECT_GE(st.wYear, 2000);
}

}  // namespace services_test
