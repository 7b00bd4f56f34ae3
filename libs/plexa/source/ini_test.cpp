/*
 * Checks INI parsing, editing and saving against exact expected text. The parse cases run from
 * memory on files built without a directory or name, while the save case writes under the mapped
 * C: root and reads the bytes back from the host. Dump flattens a parsed file into one string, so
 * a table row can state sections, keys, order and duplicates at once.
 */
#include "libs/plexa/include/gui/ini.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>

#include "port/fs/path.h"

namespace ini_test {

// The file as "[section]key=value;key=value|[section]..." for compact expectations.
std::string Dump(const INIFile& f) {
    std::string out;
    for (int i = 0; i < f.GetSectionCount(); ++i) {
        INISection* s = f.GetSection(i);
        if (i) out += "|";
        out += "[" + std::string(s->GetName()) + "]";
        for (int k = 0; k < s->GetKeyCount(); ++k) {
            if (k) out += ";";
            out += std::string(s->GetKey(k)->GetName()) + "=" + s->GetKey(k)->GetValue();
        }
    }
    return out;
}

// The default keyFlags of 1 replace a repeated key within a section; sectionFlags of 0 keep
// repeated sections apart.
std::string Parsed(const std::string& text, uint32_t sectionFlags = 0, uint32_t keyFlags = 1) {
    INIFile f(nullptr, nullptr);
    f.Parse(text.data(), uint32_t(text.size()), sectionFlags, keyFlags);
    return Dump(f);
}

TEST(IniParse, TextForms) {
    struct Case {
        const char* text;
        uint32_t sectionFlags, keyFlags;
        const char* expect;
    } cases[] = {
        {"[A]\r\n  k  =  v  \r\n", 0, 1, "[A]k=v  "},
        {"[A]\r\nk=a=b\r\n", 0, 1, "[A]k=a=b"},
        {"k=1\r\nj=2\r\n", 0, 1, ""},                               // no header
        {"x=1\r\n[A]\r\nk=1\r\n", 0, 1, "[A]k=1"},                  // keys before the first header
        {"[]\r\nk=1\r\n[B]\r\nj=2\r\n", 0, 1, "[B]j=2"},            // empty brackets
        {"[A\r\nk=1\r\n[B]\r\nj=2\r\n", 0, 1, "[B]j=2"},            // no closing bracket
        {"[A]\r\nk=1\r\n[A]\r\nk=2\r\n", 0, 1, "[A]k=1|[A]k=2"},
        {"[A]\r\nk=1\r\n[A]\r\nk=2\r\n", 1, 1, "[A]k=2"},
        {"[A]\r\nk=1\r\n[A]\r\nk=2\r\n", 1, 0, "[A]k=1;k=2"},
        {"[A]\rk=1\rj=2\r[B]\rm=3", 0, 1, "[A]k=1;j=2|[B]m=3"},    // CR-only line ends
        {"[A]\nk=1\r\n\r\n\n  j=2\n", 0, 1, "[A]k=1;j=2"},         // mixed ends, blank lines
        {"[A]\r\n; c=1\r\n// note\r\nplain\r\n", 0, 1, "[A]; c=1"}, // no comment syntax
        {"[ a b ] tail\r\n\"q\"=\"v\"\r\n=e\r\n", 0, 1, "[ a b ]\"q\"=\"v\";=e"},
        {"  [A]\r\nk=1", 0, 1, "[A]k=1"},                           // blanks before the first header
        {"[A]\r\nKey=1\r\nkey=2\r\n", 0, 1, "[A]Key=1;key=2"},       // names keep their case
        {"[A]\r\nk=\r\n", 0, 1, "[A]k="},
    };
    // Rows with [A] given twice show how the flags combine: 0,1 keeps two sections; 1,1 merges
    // them and the second k replaces the first; 1,0 merges them but keeps k=1 and k=2 side by
    // side.
    for (const Case& c : cases) EXPECT_EQ(Parsed(c.text, c.sectionFlags, c.keyFlags), c.expect) << c.text;
}

TEST(IniParse, LongLineIsCutAndNextLineReadNormally) {
    std::string text = "[A]\r\nk=" + std::string(1500, 'x') + "\r\nj=2\r\n";
    INIFile f(nullptr, nullptr);
    f.Parse(text.data(), uint32_t(text.size()), 0, 1);
    INISection* s = f.FindSection("A");
    ASSERT_TRUE(s);
    ASSERT_TRUE(s->FindKey("k"));
    // The line buffer keeps 1023 characters plus the terminator, and "k=" takes two of them,
    // leaving 1021 for the value.
    EXPECT_EQ(std::strlen(s->FindKey("k")->GetValue()), 1023u - 2);
    ASSERT_TRUE(s->FindKey("j"));
    EXPECT_STREQ(s->FindKey("j")->GetValue(), "2");
}

TEST(IniParse, LookupsFindTheFirstAndParseStartsEmpty) {
    std::string text = "[A]\r\nk=1\r\n[A]\r\nk=2\r\n";
    INIFile f(nullptr, nullptr);
    f.Parse(text.data(), uint32_t(text.size()), 0, 1);
    EXPECT_STREQ(f.FindSection("A")->FindKey("k")->GetValue(), "1");
    EXPECT_EQ(f.FindSection("a"), nullptr);
    // Null text still clears the sections of the earlier parse.
    f.Parse(nullptr, 0, 0, 1);
    EXPECT_EQ(f.GetSectionCount(), 0);
    // The parse reads only the given length.
    f.Parse(text.data(), 7, 0, 1);
    // Seven bytes cover "[A]", its line end and "k=", so the value is cut to nothing.
    EXPECT_EQ(Dump(f), "[A]k=");
}

TEST(IniFile, EditAndText) {
    INIFile f(nullptr, nullptr);
    EXPECT_EQ(f.AddSection(nullptr, 0), nullptr);
    INISection* a = f.AddSection("A", 0);
    EXPECT_EQ(f.AddSection("A", INI_MERGE), a);
    EXPECT_NE(f.AddSection("A", 0), a);
    a->SetKey("k", nullptr, 0);
    // Takes effect on the k added above with a null, hence empty, value instead of adding a second
    // one.
    a->SetKey("k", "2", INI_REPLACE);
    a->SetKey("j", "3 ", 0);
    a->RemoveKey("missing");
    EXPECT_EQ(f.ToText(), "[A]\r\nk=2\r\nj=3 \r\n\r\n\r\n[A]\r\n\r\n\r\n");
    a->RemoveKey("k");
    // Deletes the first A, so a is no longer usable from here; the empty second A is what remains.
    f.RemoveSection("A");
    EXPECT_EQ(f.ToText(), "[A]\r\n\r\n\r\n");
    EXPECT_EQ(f.GetSection(1), nullptr);
}

std::string ReadHost(const char* winPath) {
    std::ifstream in(Fs_MapPath(winPath), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(IniFile, SaveDropsCommentsAndRefusesWithoutPathOrWhenReadOnly) {
    std::string text = "; header comment\r\n[A]\r\n;note\r\nk = v \r\n[B]\r\nj=1\r\n";
    INIFile f("C:\\", "save.ini");
    // A file left by an earlier run would make the next check test that file's mark instead of a
    // missing file.
    std::remove(Fs_MapPath("C:\\save.ini").c_str());
    EXPECT_FALSE(f.IsReadOnly());  // not there yet
    f.Parse(text.data(), uint32_t(text.size()), 0, 1);
    EXPECT_EQ(f.Save(), 1);
    // The first comment stands before a header and the second has no '=', so neither is stored.
    // The blank after v belongs to the value and is written back.
    EXPECT_EQ(ReadHost("C:\\save.ini"), "[A]\r\nk=v \r\n\r\n\r\n[B]\r\nj=1\r\n\r\n\r\n");

    ::chmod(Fs_MapPath("C:\\save.ini").c_str(), 0444);
    if (f.IsReadOnly()) {  // root ignores the mark
        EXPECT_EQ(f.Save(), 0);
    }
    ::chmod(Fs_MapPath("C:\\save.ini").c_str(), 0644);

    INIFile nameless(nullptr, nullptr);
    EXPECT_TRUE(nameless.IsReadOnly());
    EXPECT_EQ(nameless.Save(), 0);
    // A folder that does not exist: nothing is written and the failure is reported.
    INIFile lost("C:\\no\\such\\", "x.ini");
    EXPECT_EQ(lost.Save(), 0);
}

}  // namespace ini_test
