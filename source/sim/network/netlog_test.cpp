/*
 * Checks the network log through the shared gNetLogFile, which the file tests close first so that
 * the next line printed has to open netlog.txt in their own work folder. The name lookups are
 * checked without a file.
 */
#include "source/sim/network/netlog.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/support/workdir.h"

namespace netlog_test {

TEST(NetLog, TheFirstLineOfARunStartsTheFileAndEveryLineIsOnDiskAtOnce) {
    ScopedWorkDir dir("netlog");
    {
        std::ofstream old(dir.path() + "/netlog.txt");
        old << "last run\n";
    }
    gNetLogFile.Close();
    EXPECT_EQ(NetLog_Printf("Listening on TCP port: %d...\n", 8511), 31);
    // Read while the log is still open, so a line left in a buffer would be missed here; "last
    // run" must be gone too.
    EXPECT_EQ(ReadWholeFile(dir.path() + "/netlog.txt"), "Listening on TCP port: 8511...\n");
    NetLog_Printf("%s", "second\n");
    EXPECT_EQ(ReadWholeFile(dir.path() + "/netlog.txt"), "Listening on TCP port: 8511...\nsecond\n");

    std::string longText(2000, 'x');
    // Text too long for one line gives a negative result, yet its first 1023 characters are still
    // written.
    EXPECT_LT(NetLog_Printf("%s", longText.c_str()), 0);
    gNetLogFile.Close();
    std::string all = ReadWholeFile(dir.path() + "/netlog.txt");
    // 1061 bytes: the cut line gets no newline of its own.
    EXPECT_EQ(all.size(), 31u + 7u + 1023u);
}

TEST(NetLog, ALogThatCannotBeOpenedDropsTheLineAndTriesAgain) {
    ScopedWorkDir dir("netlog_blocked");
    Fs_MakeDirs(dir.path() + "/netlog.txt");  // a folder where the file should be
    gNetLogFile.Close();
    NetLog_Printf("dropped\n");
    // Removes only an empty folder. No Close follows, so the next print must retry the open by
    // itself.
    ASSERT_TRUE(std::filesystem::remove(dir.path() + "/netlog.txt"));
    NetLog_Printf("kept\n");
    gNetLogFile.Close();
    EXPECT_EQ(ReadWholeFile(dir.path() + "/netlog.txt"), "kept\n");
}

TEST(NetLog, Names) {
    const struct {
        int code;
        const char* name;
    } errors[] = {{10000, "WSABASEERR - no error"}, {10035, "WSAEWOULDBLOCK"}, {10048, "WSAEADDRINUSE"},
                  {10093, "WSANOTINITIALISED"},     {0, "WSA error 0 not found"}, {11001, "WSA error 11001 not found"}};
    for (const auto& e : errors) EXPECT_STREQ(GetWSAErrorName(e.code), e.name) << e.code;
    EXPECT_STREQ(GetMessageName(37), "MSG_SPAM");
    EXPECT_STREQ(GetMessageName(0), "MSG_NULL");
    EXPECT_STREQ(GetMessageName(57), "MSG_MAX");
    // 41 is a gap between named ids, 200 lies past MSG_MAX.
    EXPECT_STREQ(GetMessageName(41), "unknown");
    EXPECT_STREQ(GetMessageName(200), "unknown");
}

}  // namespace netlog_test
