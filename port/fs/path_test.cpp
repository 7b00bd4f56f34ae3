/*
 * Checks the path mapping against real folders under Fs_Root, since matching by case depends on
 * what is on disc. The fixture creates one known file, c/tracks/Tr01/foo.ini, and the tests reach
 * it through differently spelled names. Others use names that do not exist, to see the given case
 * kept, and the last checks the error codes.
 */
#include "port/fs/path.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <fstream>

namespace path_test {

struct PathTest : testing::Test {
    std::string root = Fs_Root();
    void SetUp() override {
        Fs_MakeDirs(root + "/c/tracks/Tr01");
        std::ofstream(root + "/c/tracks/Tr01/foo.ini") << "x=1\n";
    }
};

TEST_F(PathTest, DriveLettersMapUnderTheRoot) {
    EXPECT_EQ(Fs_MapPath("c:\\stdout.txt"), root + "/c/stdout.txt");
    EXPECT_EQ(Fs_MapPath("C:\\Stdout.TXT"), root + "/c/Stdout.TXT");  // new names keep their case
    EXPECT_EQ(Fs_MapPath("d:\\x\\y.txt"), root + "/d/x/y.txt");
    EXPECT_EQ(Fs_MapPath("\\x.txt"), root + "/c/x.txt");  // the current drive
}

TEST_F(PathTest, ComponentsMatchWithoutRegardToCase) {
    EXPECT_EQ(Fs_MapPath("c:\\TRACKS\\TR01\\FOO.INI"), root + "/c/tracks/Tr01/foo.ini");
    // Matching corrects "tr01", then stops at "new", which does not exist; from there on the names
    // stay as given.
    EXPECT_EQ(Fs_MapPath("c:\\tracks\\tr01\\new\\file.txt"), root + "/c/tracks/Tr01/new/file.txt");
}

TEST_F(PathTest, RelativePathsStartInTheWorkingFolder) {
    char old[4096];
    ASSERT_TRUE(getcwd(old, sizeof(old)));
    // The working folder belongs to the whole process, so it is put back at the end. getcwd
    // returns a path free of symbolic links, so the comparisons need a root without them too.
    ASSERT_EQ(chdir((root + "/c").c_str()), 0);
    EXPECT_EQ(Fs_MapPath("TRACKS\\Tr01\\FOO.INI"), root + "/c/tracks/Tr01/foo.ini");
    EXPECT_EQ(Fs_MapPath(".\\tracks\\..\\TRACKS\\tr01\\foo.ini"), root + "/c/tracks/Tr01/foo.ini");
    FILE* f = Fs_fopen("TRACKS\\Tr01\\FOO.INI", "rt");
    ASSERT_NE(f, nullptr);
    // Zeroed, so the three bytes read are already a terminated string.
    char buf[8] = {};
    EXPECT_EQ(std::fread(buf, 1, 3, f), 3u);
    EXPECT_STREQ(buf, "x=1");
    std::fclose(f);
    ASSERT_EQ(chdir(old), 0);
}

TEST_F(PathTest, DotDotStopsAtTheDriveRoot) {
    // Both ".." are dropped at the drive's root, so the rest lands under c and not in the host's
    // /etc.
    EXPECT_EQ(Fs_MapPath("c:\\..\\..\\etc\\passwd"), root + "/c/etc/passwd");
    EXPECT_EQ(Fs_MapPath("c:\\tracks\\..\\..\\x"), root + "/c/x");
}

TEST_F(PathTest, NulDiscards) {
    EXPECT_TRUE(Fs_IsNullDevice("NUL"));
    EXPECT_TRUE(Fs_IsNullDevice("c:\\dir\\nul.txt"));
    // A fourth letter makes it an ordinary name; only an end or a dot may follow "nul".
    EXPECT_FALSE(Fs_IsNullDevice("c:\\null.txt"));
    EXPECT_EQ(Fs_MapPath("nul"), "/dev/null");
    FILE* f = Fs_fopen("NUL", "wt");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(std::fputs("gone", f) >= 0, true);
    std::fclose(f);
}

TEST_F(PathTest, ErrnoBecomesWin32Codes) {
    struct Case {
        int err;
        bool folder;
        DWORD code;
    } cases[] = {{ENOENT, false, 2}, {ENOTDIR, false, 3}, {EACCES, false, 5}, {EPERM, false, 5},
                 {EBADF, false, 6},  {EEXIST, false, 80}, {EEXIST, true, 183}};
    for (const Case& c : cases) EXPECT_EQ(Fs_ErrnoToWin32(c.err, c.folder), c.code) << c.err;
    // The folder tracks exists, so only the file is missing: 2. In the next line the folder is
    // missing as well: 3.
    EXPECT_EQ(Fs_ErrnoToWin32ForPath(ENOENT, root + "/c/tracks/missing.ini"), 2u);
    EXPECT_EQ(Fs_ErrnoToWin32ForPath(ENOENT, root + "/c/nofolder/missing.ini"), 3u);
    EXPECT_EQ(Fs_fopen("c:\\nofolder\\x.txt", "rb"), nullptr);
    // Fs_fopen does not look at the parent folder, so the code is 2 although nofolder is missing.
    EXPECT_EQ(GetLastError(), 2u);
}

}  // namespace path_test
