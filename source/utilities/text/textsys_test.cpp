/*
 * Tests the text system against table files written by datakit into a test folder, and the id
 * names against textids.inc. The fixture resets the shared text state around each test; its
 * helpers write tables and a registry file with the wanted locale. The tests cover choosing and
 * loading a language, missing or damaged tables, and looking up ids by name.
 */
#include "source/utilities/text/textsys.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "pc/tarn/filetestkit.h"
#include "port/fs/path.h"
#include "port/win/win.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/text/textids.h"
#include "tools/datakit/lib/texttable.h"

namespace textsys_test {

using namespace TextIds;

// Null and empty text must stay distinct in comparisons, so null becomes a visible "(null)".
std::u16string Wide(const void* p) { return p ? std::u16string(static_cast<const char16_t*>(p)) : u"(null)"; }
std::string Narrow(const void* p) { return p ? std::string(static_cast<const char*>(p)) : "(null)"; }

// The table, the language and the argument flags are global. Without the reset, a table loaded by
// one test would still be in place for the next, because TextSys_Load keeps what it finds.
struct TextSysTest : filetestkit::FileSystemTest {
    void SetUp() override {
        folder = "texttest";
        FileSystemTest::SetUp();
        TextSys_Unload();
        ArgManager::Clear();
        TextSys_SetLanguage(TEXT_ENGLISH);
    }
    void TearDown() override {
        TextSys_Unload();
        ArgManager::Clear();
        TextSys_SetLanguage(TEXT_ENGLISH);
        FileSystemTest::TearDown();
    }
    // Each id's name followed by the suffix, as datakit writes the demo tables.
    static std::vector<std::string> Strings(const std::string& suffix) {
        std::vector<std::string> s(datakit::TEXT_STRING_COUNT);
        // Ids without a name get the suffix alone.
        for (int id = 0; id < datakit::TEXT_STRING_COUNT; ++id) s[size_t(id)] = kTextIdNames[id] + suffix;
        return s;
    }
    void WriteTable(const std::string& file, const datakit::Bytes& b) {
        Fs_MakeDirs(Host("TEXT"));
        Write("TEXT/" + file, std::string(b.begin(), b.end()));
    }
    static void WriteLocale(const char* locale) {
        std::ofstream(Fs_Root() + "/registry.ini", std::ios::trunc)
            << "[HKEY_CURRENT_USER\\Control Panel\\International]\n\"Locale\"=\"" << locale << "\"\n";
        // The file has just been rewritten, so the registry is reloaded before the next locale
        // query.
        Reg_Reload();
    }
};

TEST_F(TextSysTest, LocalePicksTheLanguageAndItsTables) {
    // The literal is split because "b" and "e" are hex digits and would otherwise be taken into
    // the \xbc escape. The three tables have different suffixes, so a text shows which file it
    // came from.
    WriteTable("unicodeText.GER", datakit::WriteTextTable(Strings(" \xc3\xbc" "ber"), true));
    WriteTable("text.GER", datakit::WriteTextTable(Strings(" 8bit"), false));
    WriteTable("unicodeText.ENG", datakit::WriteTextTable(Strings(" en"), true));
    // The first four differ in their low ten bits, which choose the language; "zz" holds no hex
    // number and falls back to English.
    struct Case {
        const char* locale;
        int language;
    } cases[] = {{"00000407", TEXT_GERMAN}, {"0000040C", TEXT_FRENCH}, {"00000412", TEXT_KOREAN},
                 {"00000409", TEXT_ENGLISH}, {"zz", TEXT_ENGLISH}};
    for (const Case& c : cases) {
        WriteLocale(c.locale);
        EXPECT_EQ(TextSys_LanguageFromLocale(), c.language) << c.locale;
    }
    // The loop ended on "zz", so the German locale is written again.
    WriteLocale("00000407");
    TextSys_SetLanguage(TextSys_LanguageFromLocale());
    EXPECT_EQ(Wide(TextSys_GetString(kTxtLoading)), u"kTxtLoading \u00fcber");  // loads on first use
    EXPECT_TRUE(TextSys_IsUnicode());
    EXPECT_EQ(TextSys_Len(kTxtLoading), int(std::char_traits<char16_t>::length(u"kTxtLoading \u00fcber")));
    // The last id has no following text to measure against, so this takes the path that counts up
    // to the terminator.
    EXPECT_EQ(TextSys_Len(2629), int(std::char_traits<char16_t>::length(u"kTxtEngMediterraneanParadise \u00fcber")));
    int id = 0;
    TextSys_IdFromName("kTxtLoading", &id);
    EXPECT_EQ(id, kTxtLoading);
    EXPECT_EQ(Wide(TextSys_GetString(id)), u"kTxtLoading \u00fcber");

    // "gedit" reads the 8-bit table.
    TextSys_Unload();
    // The flag matters only while loading, hence the unload before it and the explicit load after
    // it.
    ArgManager::SetFlag(ARG_GEDIT, 1);
    TextSys_Load(TEXT_GERMAN);
    EXPECT_FALSE(TextSys_IsUnicode());
    EXPECT_EQ(Narrow(TextSys_GetString(kTxtOK)), "kTxtOK 8bit");
    // Six characters of name, a space and "8bit" make 11.
    EXPECT_EQ(TextSys_Len(kTxtOK), 11);
    EXPECT_EQ(TextSys_GetString(0), nullptr);
    EXPECT_EQ(TextSys_GetString(2630), nullptr);
    EXPECT_EQ(TextSys_Len(0), 0);
}

// Each stage unloads before reading a new file if a table may be in memory; otherwise the earlier
// table would go on answering.
TEST_F(TextSysTest, MissingAndDamagedTables) {
    testing::internal::CaptureStdout();
    EXPECT_EQ(Wide(TextSys_GetString(kTxtOK)), u"");  // nothing loaded: empty, never a null table
    EXPECT_FALSE(TextSys_IsUnicode());
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("text.ENG is missing!"), std::string::npos) << out;

    datakit::Bytes b = datakit::WriteTextTable(Strings(""), false);
    // This is the highest byte of the offset, so the offset becomes at least 0x7F000000.
    b[kTxtOK * 4 + 3] = 0x7F;                // far past the end
    // The offset becomes 16, below the 10520 bytes that the offset table takes.
    b[2629 * 4] = 0x10, b[2629 * 4 + 1] = 0; // inside the offset table
    WriteTable("text.ENG", b);
    testing::internal::CaptureStdout();
    TextSys_Load(TEXT_ENGLISH);
    out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("outta sync with source code! (A)"), std::string::npos) << out;
    EXPECT_EQ(Narrow(TextSys_GetString(kTxtOK)), "");
    EXPECT_EQ(Narrow(TextSys_GetString(2629)), "");
    // Damage to some offsets leaves the other ids readable.
    EXPECT_EQ(Narrow(TextSys_GetString(kTxtNo)), "kTxtNo");
    // The next id is damaged and reads as the shared empty text, so the length cannot come from
    // the distance between starts and is counted instead.
    EXPECT_EQ(TextSys_Len(kTxtOK - 1), int(std::string(kTextIdNames[kTxtOK - 1]).size()));

    // A file cut inside its strings: nothing in it is trusted past its end.
    TextSys_Unload();
    b = datakit::WriteTextTable(Strings(""), false);
    // The cut removes the final terminator, and without one every id reads as empty text.
    b.resize(b.size() - 3);
    WriteTable("text.ENG", b);
    testing::internal::CaptureStdout();
    TextSys_Load(TEXT_ENGLISH);
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(Narrow(TextSys_GetString(2629)), "");

    // A 16-bit table of odd size whose zero bytes at the end do not make a whole unit: the
    // last string has no terminator.
    TextSys_Unload();
    b = datakit::WriteTextTable(Strings(""), true);
    // The last unit changes from 0 to 0x0041. With the extra byte the file still ends in two zero
    // bytes, but they belong to different units: Validate drops the odd one and finds the unit
    // before it not zero.
    b[b.size() - 2] = 'A';
    b.push_back(0);
    WriteTable("unicodeText.ENG", b);
    testing::internal::CaptureStdout();
    TextSys_Load(TEXT_ENGLISH);
    out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("outta sync with source code! (A)"), std::string::npos) << out;
    EXPECT_EQ(TextSys_Len(kTextStringCount - 1), 0);
}

// The enum and the name table are both made from textids.inc: each listed name is at its own
// id, each id is the one its line gives (stored tables are read by position), and no position
// outside the list carries a name.
TEST(TextIds, TableAndEnumAgreeWithTheList) {
    int listed = 0;
#define TEXT_ID(name, id)                         \
    EXPECT_STREQ(kTextIdNames[id], #name) << id;  \
    EXPECT_EQ(int(name), id) << #name;            \
    ++listed;
#include "source/utilities/text/textids.inc"
#undef TEXT_ID
    int named = 0;
    for (const char* name : kTextIdNames) named += *name != 0;
    EXPECT_EQ(named, listed);
    // Pins the size of the list, so adding or removing a name means changing this number too.
    EXPECT_EQ(listed, 362);
}

// Covers both ways to an id: the number after "kEnum", bounded to 0 through 2629, and the exact,
// case-sensitive name.
TEST(TextIds, NamesGiveIds) {
    struct Case {
        const char* name;
        int id;
    } cases[] = {{"kEnum5", 5},           {"kEnum2629", 2629},   {"kEnum2630", -1},      {"kEnum-1", -1},
                 {"KTxtcred3110", -1},    {"kEnum2196", 2196},   {"kTxtNULL", 0},         {"kTxtNope", -1},
                 {"kErrCorruptFiles", -1}, {"ktxtok", -1},        {"kTxtcred1000000", 2611}, {"kTxttit100", 2082},
                 {"kTxtEngRandom", 2614}, {"kTxtEngCoastalParklands", 2618}, {"", -1}};
    for (const Case& c : cases) {
        // Starts at a value no case expects, so a result of -1 shows that the call wrote it.
        int id = 99;
        TextSys_IdFromName(c.name, &id);
        EXPECT_EQ(id, c.id) << c.name;
    }
    TextSys_IdFromName("kTxtOK", nullptr);  // nothing to write to
    // The name is in the table, so its -1 above comes from the capital K failing the prefix test,
    // not from a missing entry.
    EXPECT_STREQ(kTextIdNames[2196], "KTxtcred3110");
    EXPECT_EQ(kErrMissingRegistry, 2063);
    EXPECT_EQ(kErrUnabletoCon, 2077);
}

}  // namespace textsys_test
