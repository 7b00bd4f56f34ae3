/*
 * Runs the file, mapping, path, drive and search calls against real files in C:\ftest, which is
 * the folder c/ftest under the game's root on the host. The fixture empties that folder and makes
 * it current before each test, so bare names such as data.bin resolve there. Several tests write a
 * name in one case and look it up in another, because the lookup has to ignore case. Failures are
 * checked through GetLastError as plain Windows error numbers.
 */
#include "port/win/file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>

#include "port/fs/path.h"

namespace win_file_test {

struct FileTest : testing::Test {
    char oldCwd[4096];
    void SetUp() override {
        // The host's working folder is saved before the switch to c:\ftest, so TearDown has a
        // place to go back to.
        ASSERT_TRUE(getcwd(oldCwd, sizeof(oldCwd)));
        std::filesystem::remove_all(Fs_Root() + "/c/ftest");  // each test starts on an empty folder
        // The folder was just deleted and must exist again before it can become the current one.
        Fs_MakeDirs(Fs_Root() + "/c/ftest");
        ASSERT_TRUE(SetCurrentDirectoryA("c:\\ftest"));
    }
    void TearDown() override { ASSERT_EQ(chdir(oldCwd), 0); }
};

TEST_F(FileTest, DispositionsReadWriteSeekAndTruncate) {
    HANDLE h = CreateFileA("data.bin", GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(h, "0123456789", 10, &n, nullptr));
    EXPECT_EQ(n, 10u);
    EXPECT_EQ(GetFileSize(h, nullptr), 10u);
    EXPECT_EQ(SetFilePointer(h, 4, nullptr, FILE_BEGIN), 4u);
    // The file is cut at the file pointer, so the seek to 4 has to come first; of the ten bytes
    // "0123" stays, and the read further down relies on that.
    ASSERT_TRUE(SetEndOfFile(h));
    EXPECT_EQ(GetFileSize(h, nullptr), 4u);
    EXPECT_EQ(SetFilePointer(h, -5, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
    EXPECT_TRUE(CloseHandle(h));
    EXPECT_FALSE(CloseHandle(h));  // a closed handle is refused, not followed
    EXPECT_EQ(GetLastError(), 6u);

    // Error 80 means the file exists: DATA.BIN has to find data.bin although the case differs.
    EXPECT_EQ(CreateFileA("DATA.BIN", GENERIC_READ, 0, nullptr, CREATE_NEW, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), 80u);
    h = CreateFileA("Data.Bin", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    char buf[16] = {};
    // Asking for 16 bytes of a 4-byte file succeeds with a short count. The zeroed buffer supplies
    // the terminator for the string comparison.
    ASSERT_TRUE(ReadFile(h, buf, sizeof(buf), &n, nullptr));
    EXPECT_EQ(n, 4u);
    EXPECT_STREQ(buf, "0123");
    EXPECT_FALSE(WriteFile(h, "x", 1, &n, nullptr));  // opened for reading
    CloseHandle(h);

    EXPECT_EQ(CreateFileA("missing.bin", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), 2u);
    // A missing folder on the way gives 3, while a missing file in an existing folder gives 2.
    EXPECT_EQ(CreateFileA("nodir\\x.bin", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), 3u);
    EXPECT_TRUE(DeleteFileA("data.bin"));
    EXPECT_FALSE(DeleteFileA("data.bin"));
}

TEST_F(FileTest, MappedViewsReadAndWrite) {
    HANDLE h = CreateFileA("map.bin", GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD n;
    WriteFile(h, "abcdef", 6, &n, nullptr);
    // Sizes of zero map the file at its present length, so the six bytes are written beforehand.
    HANDLE m = CreateFileMappingA(h, nullptr, PAGE_READWRITE, 0, 0, nullptr);
    ASSERT_NE(m, nullptr);
    char* v = static_cast<char*>(MapViewOfFile(m, FILE_MAP_WRITE, 0, 0, 6));
    ASSERT_NE(v, nullptr);
    CloseHandle(m);
    CloseHandle(h);  // the view outlives both handles
    EXPECT_EQ(std::memcmp(v, "abcdef", 6), 0);
    // The write goes through the view after both handles are closed, and must show up when the
    // file is opened afresh below.
    v[0] = 'X';
    EXPECT_TRUE(UnmapViewOfFile(v));
    EXPECT_FALSE(UnmapViewOfFile(v));
    h = CreateFileA("map.bin", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    char buf[7] = {};
    ReadFile(h, buf, 6, &n, nullptr);
    EXPECT_STREQ(buf, "Xbcdef");
    // A failed mapping gives null, not INVALID_HANDLE_VALUE as CreateFileA does.
    EXPECT_EQ(CreateFileMappingA(h, nullptr, PAGE_READWRITE, 0, 0, nullptr), nullptr);  // read-only file
    CloseHandle(h);
    EXPECT_TRUE(DeleteFileA("map.bin"));
}

TEST_F(FileTest, FullPathsAndDrives) {
    char buf[MAX_PATH];
    char* part = nullptr;
    // The path is worked out as text: sub was never created, yet it cancels against the "..". The
    // part pointer lands on the last name inside buf.
    ASSERT_GT(GetFullPathNameA("sub\\..\\file.txt", sizeof(buf), buf, &part), 0u);
    EXPECT_STREQ(buf, "C:\\ftest\\file.txt");
    EXPECT_STREQ(part, "file.txt");
    GetFullPathNameA("d:\\a\\.\\b\\..\\c", sizeof(buf), buf, nullptr);
    EXPECT_STREQ(buf, "D:\\a\\c");
    // A rooted name without a drive letter takes the current drive, here C.
    GetFullPathNameA("\\x", sizeof(buf), buf, nullptr);
    EXPECT_STREQ(buf, "C:\\x");
    // The count leaves out the terminator: C:\ftest is 8 characters.
    EXPECT_EQ(GetCurrentDirectoryA(sizeof(buf), buf), 8u);
    EXPECT_STREQ(buf, "C:\\ftest");
    EXPECT_EQ(Fs_HostToWin("/usr/lib"), "Z:\\usr\\lib");
    EXPECT_EQ(Fs_MapPath("z:\\usr\\lib"), "/usr/lib");
    EXPECT_EQ(Fs_HostToWin(Fs_Root() + "/d"), "D:\\");
    DWORD flags = 0;
    ASSERT_TRUE(GetVolumeInformationA("C:\\", nullptr, 0, nullptr, nullptr, &flags, nullptr, 0));
    EXPECT_EQ(flags & (FILE_CASE_PRESERVED_NAMES | FILE_UNICODE_ON_DISK), DWORD(FILE_CASE_PRESERVED_NAMES | FILE_UNICODE_ON_DISK));
    // Bit 0 stands for drive A, so C is bit 2.
    EXPECT_TRUE(GetLogicalDrives() & (1u << 2));
    char drives[128];
    ASSERT_GT(GetLogicalDriveStringsA(sizeof(drives), drives), 0u);
    // The list holds one terminated string per drive; the comparison stops at the first terminator
    // and so checks the first entry.
    EXPECT_STREQ(drives, "C:\\");
    // Unlike the full path call, this one fails with 0 for a path that is not on the disk.
    EXPECT_EQ(GetLongPathNameA("c:\\no\\such", buf, sizeof(buf)), 0u);
}

TEST_F(FileTest, FreeSpaceCanBeOverridden) {
    uint64_t free = 0;
    Win_SetFreeSpaceOverride(100 * 1024 * 1024);
    ASSERT_TRUE(GetDiskFreeSpaceExA("C:\\", &free, nullptr, nullptr));
    EXPECT_EQ(free, 100u * 1024 * 1024);
    DWORD spc, bps, fc, tc;
    ASSERT_TRUE(GetDiskFreeSpaceA("C:\\", &spc, &bps, &fc, &tc));
    // The split into sectors, clusters and free clusters must multiply back to exactly 104857600
    // bytes.
    EXPECT_EQ(uint64_t(spc) * bps * fc, 100u * 1024 * 1024);
    // The override outlives the call that set it, so it is switched off before the real figure is
    // checked.
    Win_SetFreeSpaceOverride(-1);
    ASSERT_TRUE(GetDiskFreeSpaceExA("C:\\", &free, nullptr, nullptr));
    EXPECT_GT(free, 0u);
}

TEST_F(FileTest, FindMatchesPatternsWithoutRegardToCase) {
    for (const char* n : {"a.INI", "b.ini", "c.txt", "noext"}) {
        HANDLE h = CreateFileA(n, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        CloseHandle(h);
    }
    CreateDirectoryA("folder", nullptr);
    EXPECT_FALSE(CreateDirectoryA("FOLDER", nullptr));
    EXPECT_EQ(GetLastError(), 183u);
    struct Case {
        const char* pattern;
        std::set<std::string> names;
    } cases[] = {{"*.ini", {"a.INI", "b.ini"}},
                 {"c:\\FTEST\\?.txt", {"c.txt"}},
                 {"*.*", {".", "..", "a.INI", "b.ini", "c.txt", "noext", "folder"}},
                 {"*.bmp", {}}};
    for (const Case& c : cases) {
        std::set<std::string> got;
        WIN32_FIND_DATAA fd;
        HANDLE s = FindFirstFileA(c.pattern, &fd);
        if (s != INVALID_HANDLE_VALUE) {
            // FindFirstFileA has already filled in the first match, so the entry is used before
            // FindNextFileA asks for another.
            do {
                got.insert(fd.cFileName);
                if (std::string(fd.cFileName) == "folder") {
                    EXPECT_TRUE(fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
                }
            } while (FindNextFileA(s, &fd));
            EXPECT_TRUE(FindClose(s));
        } else {
            // A pattern without matches gives error 2 and no search handle, so there is nothing to
            // close.
            EXPECT_EQ(GetLastError(), 2u);
        }
        EXPECT_EQ(got, c.names) << c.pattern;
    }
}

TEST_F(FileTest, AttributesReportWriteProtectionFromTheMode) {
    const std::string host = Fs_Root() + "/c/ftest/attr.txt";
    FILE* f = std::fopen(host.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
    EXPECT_EQ(GetFileAttributesA("c:\\ftest\\attr.txt"), DWORD(FILE_ATTRIBUTE_NORMAL));
    // Mode 0444 takes away the write bits, and the attribute has to change from normal to
    // read-only with it.
    ASSERT_EQ(chmod(host.c_str(), 0444), 0);
    EXPECT_EQ(GetFileAttributesA("c:\\ftest\\ATTR.TXT"), DWORD(FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(GetFileAttributesA("c:\\ftest"), DWORD(FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_EQ(GetFileAttributesA("c:\\ftest\\none.txt"), 0xFFFFFFFFu);
    chmod(host.c_str(), 0644);
}

}  // namespace win_file_test
