/*
 * Runs the Path System against a made-up registry file, install folder and documents folder, and
 * checks the paths it builds and the error codes it sets. Each test writes an install record,
 * starts a PathSystem and compares its slots or the init error. Arguments, language, init error
 * and the located install folder are shared by the whole process, so the fixture resets them
 * around each test. Further tests cover the free-space check at start, the creation of missing
 * folders and the size arithmetic.
 */
#include "source/utilities/file/pathsystem.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "pc/tarn/filetestkit.h"
#include "port/fs/path.h"
#include "port/win/file.h"
#include "port/win/shell.h"
#include "source/utilities/file/fcache.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/utilities/text/textsys.h"

namespace pathsystem_test {

const char kKey1[] = "HKEY_LOCAL_MACHINE\\Software\\Qv Games\\Korvane Zelmora 2";
const char kKey2[] = "HKEY_LOCAL_MACHINE\\Software\\Qv Games\\Korvane Ombrevive 2";

// Writes the registry file with one install record; key null: none.
void WriteRegistry(const char* key, const char* installDir) {
    // The old file is truncated even when the key is null, which is how a test gets a registry
    // without an install record.
    std::ofstream out(Fs_Root() + "/registry.ini", std::ios::binary | std::ios::trunc);
    if (key) {
        std::string dir;
        // Registry text escapes a backslash by doubling it, so C:\Game is stored as C:\\Game.
        for (const char* p = installDir; *p; ++p) dir += *p == '\\' ? std::string("\\\\") : std::string(1, *p);
        out << "[" << key << "]\r\n\"Install Dir\"=\"" << dir << "\"\r\n";
    }
    // Closing comes before the reload, so that the reload sees the complete text.
    out.close();
    Reg_Reload();
}

struct PathSystemTest : filetestkit::FileSystemTest {
    // Held by pointer so that a test can swap in a fresh object with an empty folder table.
    std::unique_ptr<PathSystem> paths = std::make_unique<PathSystem>();
    void SetUp() override {
        folder = "pathtest";
        FileSystemTest::SetUp();
        Fs_MakeDirs(Fs_Root() + "/c/Game");
        // Starting without a documents folder makes the tests prove that the start creates it.
        std::filesystem::remove_all(Fs_Root() + "/Documents");
        ArgManager::Clear();
        ClearInitError();
        FCache_Reset();
        TextSys_SetLanguage(TEXT_ENGLISH);
    }
    void TearDown() override {
        ArgManager::Clear();
        ClearInitError();
        FCache_Reset();
        Win_SetFreeSpaceOverride(-1);
        WriteRegistry(nullptr, nullptr);
        FileSystemTest::TearDown();
    }
    std::string Documents() const { return Fs_HostToWin(Fs_Root() + "/Documents"); }
    static bool IsFolder(const std::string& win) {
        struct stat st;
        return ::stat(Fs_MapPath(win.c_str()).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
    }
};

TEST_F(PathSystemTest, BuildsFolderRowsAndSaveFolder) {
    WriteRegistry(kKey1, "C:\\Game");  // no trailing backslash
    paths->SystemInit();
    EXPECT_EQ(GetInitError(), 0);
    EXPECT_STREQ(paths->GetPath(0), ".\\");
    EXPECT_STREQ(paths->GetPath(2), ".\\TRACKS\\");
    EXPECT_STREQ(paths->GetPath(11), "C:\\Game\\..\\..\\ART\\UI\\");
    EXPECT_STREQ(paths->GetPath(13), ".\\TEXT\\");
    EXPECT_STREQ(paths->GetPath(15), "C:\\Game\\Controllers\\");
    // Slots 16 to 31 have no row in the table and must read as empty strings.
    for (int id = 16; id < PathSystem::kFolderSlots; ++id) EXPECT_STREQ(paths->GetPath(id), "") << id;
    std::string save = Documents() + "\\Qv Games\\Korvane Zelmora 2\\";
    EXPECT_EQ(paths->GetPath(PathSystem::kSaveFolder), save);
    EXPECT_TRUE(IsFolder(save));

    // Again with the folders already there, in French, from the second key only, with "gedit".
    WriteRegistry(kKey2, "C:\\Game\\");
    ArgManager::SetFlag(ARG_GEDIT, 1);
    TextSys_SetLanguage(TEXT_FRENCH);
    // Without this reset the second start could go on using the location found through the first
    // key.
    FCache_Reset();
    paths = std::make_unique<PathSystem>();
    paths->SystemInit();
    EXPECT_EQ(GetInitError(), 0);
    // The install folder is still located with "gedit" set; what changes is the base of slots 11
    // and 15, checked next.
    EXPECT_STREQ(FCache_InstallDir(), "C:\\Game\\");
    EXPECT_STREQ(paths->GetPath(11), ".\\..\\..\\ART\\UI\\");
    EXPECT_STREQ(paths->GetPath(15), ".\\Controllers\\");
    EXPECT_EQ(paths->GetPath(PathSystem::kSaveFolder), Documents() + "\\Qv Games\\Korvane Ombrevive 2\\");
}

TEST_F(PathSystemTest, StartUpErrors) {
    struct Case {
        const char* key;
        const char* dir;
        bool documentsIsFile;
        int error;
    } cases[] = {
        {nullptr, nullptr, false, 6},         // no install record
        {kKey1, "C:\\Nowhere", false, 6},      // the folder does not exist
        {kKey1, "C:\\Game", true, 8},          // documents folder unusable
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        ClearInitError();
        FCache_Reset();
        WriteRegistry(c.key, c.dir);
        // The temporary stream closes at the end of the statement, so a plain file already blocks
        // the documents path when SystemInit runs. The save folder cannot be made below it, hence
        // error 8.
        if (c.documentsIsFile) std::ofstream(Fs_Root() + "/Documents") << "x";
        paths = std::make_unique<PathSystem>();
        paths->SystemInit();
        EXPECT_EQ(GetInitError(), c.error);
        // Clears the blocking file, so that a later case would not inherit it.
        std::remove((Fs_Root() + "/Documents").c_str());
    }
}

TEST_F(PathSystemTest, StartNeedsInstallRecordAndFreeSpace) {
    EXPECT_EQ(FCache_Start(), 6);
    WriteRegistry(kKey1, "C:\\Game");
    ASSERT_TRUE(FCache_Locate());
    // The limit is inclusive: 299 MB gives error 5 and exactly 300 MB passes. The record must be
    // in place first, since its absence gives error 6.
    Win_SetFreeSpaceOverride(int64_t(299) * 1024 * 1024);
    EXPECT_EQ(FCache_Start(), 5);
    Win_SetFreeSpaceOverride(int64_t(300) * 1024 * 1024);
    EXPECT_EQ(FCache_Start(), 0);
}

TEST_F(PathSystemTest, EnsureFolderPathExistsCreatesMissingLevels) {
    // Only "a" exists beforehand, so the call has to make "a\b" before "a\b\c".
    Fs_MakeDirs(Host("a"));
    EnsureFolderPathExists("a\\b\\c");
    EXPECT_TRUE(IsFolder("a\\b\\c"));
    // The file used to test whether a folder is writable must be gone afterwards.
    EXPECT_FALSE(FCache_FileExists("a\\b\\c\\EnsureFolderPathExists.txt"));
    EnsureFolderPathExists("x\\y\\");
    EXPECT_TRUE(IsFolder("x\\y"));
    // Chains that end at a root stop there.
    EnsureFolderPathExists("Q:\\p\\q");
    EXPECT_TRUE(IsFolder("Q:\\p\\q"));
    EnsureFolderPathExists("\\");
}

TEST(PathMath, AlignAndPowers) {
    EXPECT_EQ(AlignUp(0, 16), 0u);
    EXPECT_EQ(AlignUp(17, 16), 32u);
    EXPECT_EQ(AlignUpValue(32, 16), 32u);
    // Pairs of input and expected result. The result is strictly below the input, so 8 gives 4
    // while 9 gives 8; 3 is under the threshold of 4 and stays.
    uint32_t cases[][2] = {{3, 3}, {4, 2}, {8, 4}, {9, 8}, {1024, 512}};
    for (auto& c : cases) {
        uint32_t v = c[0];
        PowerOfTwoBelow(&v);
        EXPECT_EQ(v, c[1]) << c[0];
    }
}

}  // namespace pathsystem_test
