/*
 * Exercises the lowest file layer directly, with no device thread or operation queue in between.
 * The fixture creates a scratch directory on the host, enters it as c:\devtest and hands the layer
 * a table of only two slots, so tests can use short relative names and fill the table with two
 * opens. The tests then compare return values with the last error, the handle's state or the bytes
 * left on disk. TearDown shuts the layer down while the table memory still exists.
 */
#include "pc/tarn/filedev.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "pc/tarn/filetestkit.h"

namespace filedev_test {

// The device alone, over a small table of its own.
struct FiledevTest : testing::Test {
    std::vector<uint8_t> table;
    char oldCwd[4096] = {};
    std::string host;
    void SetUp() override {
        filetestkit::Printed();
        SYS_printhook = filetestkit::Capture;
        ASSERT_TRUE(getcwd(oldCwd, sizeof(oldCwd)));
        host = Fs_Root() + "/c/devtest";
        std::filesystem::remove_all(host);
        Fs_MakeDirs(host);
        ASSERT_TRUE(SetCurrentDirectoryA("c:\\devtest"));
        table.assign(FILEDEV_memsize(2), 0);
        FILEDEV_init(2, table.data());
        WriteWholeFile(host + "/hundred.bin", filetestkit::Pattern(100));
    }
    void TearDown() override {
        FILEDEV_shutdown();
        Win_SetFreeSpaceOverride(-1);
        ASSERT_EQ(chdir(oldCwd), 0);
        SYS_printhook = SYS_fatalhook;
    }
};

TEST_F(FiledevTest, HandlesAreSlotComplementsAndAFullTableFails) {
    uint32_t a = 0, b = 0, c = 7;
    ASSERT_EQ(FILEDEV_open("hundred.bin", FILEDEV_READONLY, &a), 1);
    // The complement of slot 0 is 0xFFFFFFFF and of slot 1 is 0xFFFFFFFE, so the two values show
    // that slots are handed out from the lowest index.
    EXPECT_EQ(a, 0xFFFFFFFFu);
    ASSERT_EQ(FILEDEV_open("hundred.bin", FILEDEV_READONLY, &b), 1);
    EXPECT_EQ(b, 0xFFFFFFFEu);
    EXPECT_EQ(FILEDEV_open("hundred.bin", FILEDEV_READONLY, &c), 0);
    // The variable started at 7, so 0 proves that a failed open overwrites the caller's handle.
    EXPECT_EQ(c, 0u);
    EXPECT_EQ(GetLastError(), uint32_t(ERROR_TOO_MANY_OPEN_FILES));
    EXPECT_EQ(FILEDEV_close(a), 1);
    ASSERT_EQ(FILEDEV_open("hundred.bin", FILEDEV_READONLY, &c), 1);
    EXPECT_EQ(c, 0xFFFFFFFFu);  // slot 0 again

    char buffer[4];
    // Complemented, these give slots 0xFFFFFFFF, 0xEDCBA987 and 2, all beyond a table whose last
    // index is 1.
    const uint32_t invalid[] = {0, 0x12345678u, 0xFFFFFFFDu /* slot 2: beyond the table */};
    for (uint32_t h : invalid) {
        // Cleared first, so that the 6 below can only come from this read.
        SetLastError(0);
        EXPECT_EQ(FILEDEV_read(h, buffer, 4), 0u);
        EXPECT_EQ(GetLastError(), 6u);
        EXPECT_EQ(FILEDEV_seek(h, 0), 0);
        EXPECT_EQ(FILEDEV_close(h), 0);
    }
    EXPECT_EQ(FILEDEV_close(b), 1);
    EXPECT_EQ(FILEDEV_close(b), 0);
    EXPECT_EQ(GetLastError(), 6u);
    EXPECT_EQ(FILEDEV_open("missing.bin", FILEDEV_READONLY, &a), 0);
    EXPECT_EQ(GetLastError(), 2u);
    EXPECT_EQ(FILEDEV_close(c), 1);
}

TEST_F(FiledevTest, ReadsAndSeeksClampToTheFile) {
    const std::string data = filetestkit::Pattern(100);
    // The same expectations run against a plain and a mapped file, since the two reach their bytes
    // in different ways but must clamp alike.
    for (uint32_t mode : {uint32_t(FILEDEV_READONLY), uint32_t(FILEDEV_READONLY | FILEDEV_MAPPED)}) {
        SCOPED_TRACE(mode);
        uint32_t h = 0;
        ASSERT_EQ(FILEDEV_open("hundred.bin", mode, &h), 1);
        EXPECT_EQ(FILEDEV_mappedaddress(h) != nullptr, (mode & FILEDEV_MAPPED) != 0);
        EXPECT_FALSE(FILEDEV_isinmemory(h));
        EXPECT_EQ(FILEDEV_device(h), 3);
        char buffer[16] = {};
        // Only 5 of the 100 bytes lie beyond position 95, so a read of 10 returns 5 and the next
        // one 0.
        FILEDEV_seek(h, 95);
        EXPECT_EQ(FILEDEV_read(h, buffer, 10), 5u);
        EXPECT_EQ(std::string(buffer, 5), data.substr(95));
        EXPECT_EQ(FILEDEV_read(h, buffer, 10), 0u);
        // Seeks clamp at both ends: -5 becomes 0 and 110 becomes 100.
        FILEDEV_seek(h, -5);
        EXPECT_EQ(FILEDEV_tell(h), 0u);
        FILEDEV_seek(h, 110);
        EXPECT_EQ(FILEDEV_tell(h), 100u);
        EXPECT_EQ(FILEDEV_abort(h), 0);  // idle
        FILEDEV_close(h);
    }
}

TEST_F(FiledevTest, WritesGrowDiskFilesButNotMappedOnes) {
    uint32_t h = 0;
    ASSERT_EQ(FILEDEV_open("new.bin", FILEDEV_CREATE, &h), 1);
    EXPECT_EQ(FILEDEV_write(h, "0123456789", 10), 10u);
    FILEDEV_seek(h, 10);
    EXPECT_EQ(FILEDEV_write(h, "abcde", 5), 5u);
    uint32_t mode = 0, size = 0;
    FILEDEV_info(h, &mode, &size);
    EXPECT_EQ(size, 15u);
    EXPECT_EQ(mode, uint32_t(FILEDEV_CREATE));
    FILEDEV_seek(h, 4);
    EXPECT_EQ(FILEDEV_setend(h, 2), 1);
    FILEDEV_info(h, nullptr, &size);
    EXPECT_EQ(size, 4u);
    FILEDEV_close(h);
    uint32_t again = 0;
    EXPECT_EQ(FILEDEV_open("new.bin", FILEDEV_CREATE, &again), 0);  // only a new file
    // 80 is the system's code for a file that already exists.
    EXPECT_EQ(GetLastError(), 80u);

    // The file is 4 bytes long and a view cannot grow, so writing 4 bytes at position 2 stores
    // only W and X.
    ASSERT_EQ(FILEDEV_open("new.bin", FILEDEV_MAPPED, &h), 1);  // read-write view
    FILEDEV_seek(h, 2);
    EXPECT_EQ(FILEDEV_write(h, "WXYZ", 4), 2u);
    FILEDEV_info(h, nullptr, &size);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(FILEDEV_setend(h, 0), 0);
    FILEDEV_close(h);
    EXPECT_EQ(ReadWholeFile(host + "/new.bin"), "01WX");

    char region[20] = "in memory";
    // The size 9 leaves out the terminator, so a read of 12 returns 9 and the zeroed buffer ends
    // the string.
    ASSERT_EQ(FILEDEV_openmemory(region, 9, 7, &h), 1);
    EXPECT_TRUE(FILEDEV_isinmemory(h));
    EXPECT_EQ(FILEDEV_device(h), 7);
    EXPECT_EQ(FILEDEV_mappedaddress(h), region);
    EXPECT_EQ(FILEDEV_write(h, "IN", 2), 2u);
    char back[12] = {};
    FILEDEV_seek(h, 0);
    EXPECT_EQ(FILEDEV_read(h, back, 12), 9u);
    EXPECT_STREQ(back, "IN memory");
    FILEDEV_close(h);
    ASSERT_EQ(FILEDEV_openmemory(region, 9, 7, &h, true), 1);  // a read-only region
    SetLastError(0);
    EXPECT_EQ(FILEDEV_write(h, "in", 2), 0u);
    EXPECT_EQ(GetLastError(), uint32_t(ERROR_ACCESS_DENIED));
    EXPECT_STREQ(region, "IN memory");
    FILEDEV_close(h);
    EXPECT_EQ(FILEDEV_delete("new.bin"), 1);
    EXPECT_EQ(FILEDEV_delete("new.bin"), 0);
}

TEST_F(FiledevTest, PathsRootsAndDrives) {
    char full[MAX_PATH];
    ASSERT_EQ(FILE_fullpath("sub\\x.txt", full), 1);
    EXPECT_STREQ(full, "C:\\devtest\\sub\\x.txt");
    EXPECT_EQ(FILEDEV_driveletter("x.txt"), 'C');
    EXPECT_EQ(FILEDEV_drivenumber("x.txt"), 3);
    EXPECT_EQ(FILEDEV_drivenumber("e:\\x.txt"), 5);
    EXPECT_EQ(FILEDEV_driveletter("a.big|x.txt"), 0);
    // A full path too long for the buffer has no drive (the buffer is left unwritten).
    std::string longName = "e:\\" + std::string(304, 'n');
    // The name has 307 characters, more than the 260 of MAX_PATH.
    EXPECT_EQ(FILEDEV_driveletter(longName.c_str()), 0);
    EXPECT_EQ(FILEDEV_drivenumber(longName.c_str()), 0);
    EXPECT_EQ(FILEDEV_drivenumber("a.big|x.txt"), 0);

    struct Case {
        const char* path;
        const char* root;
    } cases[] = {{"C:\\a\\b.txt", "C:\\"},     {"d:/x", "d:/"},
                 {"\\\\srv\\share\\a\\b", "\\\\srv\\share\\"}, {"//srv/share", "//srv/share"},
                 {"name", "name"}};
    // The root keeps the slashes as written, a share's root covers server and share, and a name
    // without a root comes back whole.
    for (const Case& c : cases) {
        char root[MAX_PATH];
        FILEDEV_getroot(c.path, root);
        EXPECT_STREQ(root, c.root) << c.path;
    }
    char root[MAX_PATH];
    EXPECT_EQ(FILEDEV_drivefromlist("x.txt", root), 'C');
    EXPECT_STREQ(root, "C:\\");

    // A value above 32 bits shows that the free space is not cut to its low half.
    Win_SetFreeSpaceOverride(int64_t(5) << 32);
    EXPECT_EQ(FILEDEV_freespace("C:\\"), uint64_t(5) << 32);
    EXPECT_EQ(FILEDEV_freespace("Q:\\nowhere\\"), 0u);

    setdirectory("c:\\nowhere");
    EXPECT_EQ(filetestkit::Printed(), "setdirectory - FAILED ON 'c:\\nowhere'\n");
    char here[512];
    // The failed change left the current directory alone, and the returned length excludes the
    // terminator.
    EXPECT_EQ(getdirectory(here), int(strlen("C:\\devtest")));
    EXPECT_STREQ(here, "C:\\devtest");
}

TEST_F(FiledevTest, DirectorySearchWithPatterns) {
    for (const char* name : {"one.txt", "Two.TXT", "three.dat"}) WriteWholeFile(host + "/" + name, "xyz");
    FILE_FINDDATA find;
    std::vector<std::string> names;
    for (bool more = FILE_findfirst("*.txt", &find); more; more = FILE_findnext(&find)) {
        names.push_back(find.name);
        EXPECT_EQ(find.size, 3u);
    }
    FILE_findclose(&find);
    EXPECT_EQ(find.handle, 0xFFFFFFFFu);
    // Sorting removes any dependence on the search order; capital T sorts before small o.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"Two.TXT", "one.txt"}));
    // A search without a match leaves the closed marker in the handle, so the next and close calls
    // below are still allowed.
    EXPECT_FALSE(FILE_findfirst("*.none", &find));
    EXPECT_EQ(find.handle, 0xFFFFFFFFu);
    EXPECT_FALSE(FILE_findnext(&find));
    FILE_findclose(&find);
}

}  // namespace filedev_test
