/*
 * Checks the audit record's reset values, the exact text that a write appends, and the case where
 * the file cannot be opened. The fixture changes the process's working folder, because the record
 * is written to a relative path, and changes it back afterwards.
 */
#include "source/utilities/led/auditrecord.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "port/fs/path.h"

namespace auditrecord_test {

// Each test runs in a fresh working folder of its own.
struct AuditRecordTest : testing::Test {
    char oldCwd[4096];
    std::string folder;
    void SetUp() override {
        ASSERT_TRUE(getcwd(oldCwd, sizeof oldCwd));
        folder = Fs_Root() + "/audit-" + testing::UnitTest::GetInstance()->current_test_info()->name();
        Fs_MakeDirs(folder);
        // The folder is named after the test and outlives it, so a file from an earlier run would
        // otherwise add its blocks to this one.
        std::remove((folder + "/Aduits.txt").c_str());
        ASSERT_EQ(chdir(folder.c_str()), 0);
    }
    void TearDown() override { ASSERT_EQ(chdir(oldCwd), 0); }

    std::string audits() {
        std::string text;
        if (FILE* f = std::fopen("Aduits.txt", "rb")) {
            char buf[512];
            text.append(buf, std::fread(buf, 1, sizeof buf, f));
            std::fclose(f);
        }
        return text;
    }
};

TEST_F(AuditRecordTest, InitGivesTheResultRecord) {
    // The fields are made dirty first; a fresh global would already hold zeros and prove little
    // about the reset.
    AuditRecord_SetResult(4.0f, 9);
    gAuditRecord.name[0] = 'X';
    AuditRecord_Init();
    EXPECT_STREQ(gAuditRecord.name, "RESULTS");
    EXPECT_EQ(gAuditRecord.type, kAuditTypeResult);
    EXPECT_EQ(gAuditRecord.type, 1u);
    EXPECT_EQ(gAuditRecord.data, &gAuditRecord.time);
    EXPECT_EQ(gAuditRecord.time, 0.0f);
    EXPECT_EQ(gAuditRecord.completion, 0);
}

TEST_F(AuditRecordTest, EachWriteAppendsABlockAndKeepsWhatWasThere) {
    if (FILE* f = std::fopen("Aduits.txt", "w")) {
        std::fputs("earlier\n", f);
        std::fclose(f);
    }
    AuditRecord_Init();
    AuditRecord_SetResult(7.5f, 3);
    AuditRecord_Write();
    // -0.125 is exact in binary and halfway between two hundredths; the tie goes to the even
    // digit, giving -0.12.
    AuditRecord_SetResult(-0.125f, -2);
    AuditRecord_Write();
    EXPECT_EQ(audits(),
              "earlier\n"
              "RESULTS\nAUDIT_TYPE_RESULT\nTime 7.50\nComplete 3.00\n"
              "RESULTS\nAUDIT_TYPE_RESULT\nTime -0.12\nComplete -2.00\n");
}

TEST_F(AuditRecordTest, AFileThatCannotBeOpenedIsSkipped) {
    // Opening a folder for appending fails, so AuditRecord_Write takes its early return.
    ASSERT_EQ(mkdir("Aduits.txt", 0777), 0);  // a folder in its place
    AuditRecord_Init();
    AuditRecord_Write();
    struct stat st;
    ASSERT_EQ(stat("Aduits.txt", &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    rmdir("Aduits.txt");
}

}  // namespace auditrecord_test
