/*
 * Exercises the ini reader and writer through real files in a scratch folder, from typed reads to
 * the cache behind them. Reads go through IniLoadFile getters, which report success and fill an
 * output variable. Setters change the object's data, and the file on disk changes when the object
 * is destroyed, so those tests close a scope before they read the bytes back. The cache tests use
 * reference counts and IniCache_Flush to show how long a kept file lives.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>

#include "pc/tarn/filetestkit.h"
#include "source/utilities/file/iniload.h"

namespace iniloadfile_test {

struct IniLoadFileTest : filetestkit::FileSystemTest {
    void SetUp() override {
        folder = "initest";
        FileSystemTest::SetUp();
    }
    void TearDown() override {
        // The cache outlives a test's IniLoadFile objects, so it is emptied here; otherwise the
        // next test would start with this one's entries.
        IniCache_Flush();
        FileSystemTest::TearDown();
    }
    std::string Read(const std::string& name) const {
        std::ifstream in(Host(name), std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

TEST_F(IniLoadFileTest, TypedGetters) {
    Write("car.ini", "[Engine]\r\nrpm = 7200\r\nmix=12abc\r\nbad=abc\r\nempty=\r\nneg=-1\r\nbig=70000\r\n"
                     "f=2.5\r\nc=[1,2,3,4]\r\nc2=[9]\r\nname=  V8 turbo\r\n[engine]\r\nrpm=1\r\n");
    IniLoadFile ini("CAR.INI");
    int32_t i = 5;
    EXPECT_TRUE(ini.GetInt("ENGINE", "RPM", &i));  // any case; the first of repeated sections
    EXPECT_EQ(i, 7200);
    // The variable starts at -9, so a failed read also proves that the caller's value is left
    // alone. "12abc" succeeds with 12 because the leading digits are enough.
    struct IntCase {
        const char* key;
        bool ok;
        int32_t expect;
    } ints[] = {{"mix", true, 12}, {"bad", false, -9}, {"empty", false, -9}, {"missing", false, -9}};
    for (const IntCase& c : ints) {
        int32_t v = -9;
        EXPECT_EQ(ini.GetInt("Engine", c.key, &v), c.ok) << c.key;
        EXPECT_EQ(v, c.expect) << c.key;
    }
    // An oversized number wraps and still counts as success: 70000 - 65536 = 4464.
    uint16_t us = 3;
    EXPECT_TRUE(ini.GetUShort("Engine", "big", &us));
    EXPECT_EQ(us, uint16_t(70000));
    uint8_t uc = 3;
    EXPECT_TRUE(ini.GetUChar("Engine", "neg", &uc));
    EXPECT_EQ(uc, 255);
    EXPECT_FALSE(ini.GetUChar("Engine", "bad", &uc));
    EXPECT_EQ(uc, 255);
    float f = 0;
    EXPECT_TRUE(ini.GetFloat("Engine", "f", &f));
    EXPECT_EQ(f, 2.5f);
    // List items fill the colour from the top byte down, so [1,2,3,4] gives 0x01020304 and [9]
    // replaces just the AA byte.
    uint32_t color = 0xAABBCCDDu;
    EXPECT_TRUE(ini.GetColor("Engine", "c", &color));
    EXPECT_EQ(color, 0x01020304u);
    color = 0xAABBCCDDu;
    EXPECT_TRUE(ini.GetColor("Engine", "c2", &color));  // the rest keep their bytes
    EXPECT_EQ(color, 0x09BBCCDDu);
    // Six bytes hold five characters and the terminator. The blanks before V8 are dropped first,
    // then the text is cut, and the call still succeeds.
    char text[6] = "xxxxx";
    EXPECT_TRUE(ini.GetString("Engine", "name", text, sizeof(text)));
    EXPECT_STREQ(text, "V8 tu");
    EXPECT_FALSE(ini.GetString("Engine", "empty", text, sizeof(text)));
    EXPECT_STREQ(text, "V8 tu");
}

TEST_F(IniLoadFileTest, SettersWriteBackOnDestruction) {
    Write("set.ini", "; tuned\r\n[A]\r\nk=1\r\n");
    {
        IniLoadFile ini("set.ini");
        EXPECT_TRUE(ini.SetInt("a", "K", -4));      // existing key, other case
        EXPECT_TRUE(ini.SetFloat("B", "f", 1.0f / 3.0f, 3));
        // 2.5 is exact in binary, so with no decimals the tie rounds to the even digit and the
        // file gets 2, not 3.
        EXPECT_TRUE(ini.SetFloat("B", "g", 2.5f, 0));
        EXPECT_TRUE(ini.SetColor("B", "c", 0x01020304u));
        EXPECT_TRUE(ini.SetUChar("B", "u", 200));
        EXPECT_EQ(Read("set.ini"), "; tuned\r\n[A]\r\nk=1\r\n");  // not before the object goes
    }
    // The rewrite drops the leading comment line, keeps the spelling of existing names, and ends
    // each section with two blank lines.
    EXPECT_EQ(Read("set.ini"), "[A]\r\nk=-4\r\n\r\n\r\n[B]\r\nf=0.333\r\ng=2\r\nc=[1, 2, 3, 4]\r\nu=200\r\n\r\n\r\n");
    IniLoadFile again("set.ini");
    uint32_t color = 0;
    EXPECT_TRUE(again.GetColor("b", "c", &color));
    EXPECT_EQ(color, 0x01020304u);
}

TEST_F(IniLoadFileTest, NewFileIsWritableAndReadOnlyRefusesSetters) {
    {
        // A missing file is no error: reads fail, writes are accepted, and the file appears at
        // destruction.
        IniLoadFile ini("new.ini");
        int32_t v = 1;
        EXPECT_FALSE(ini.GetInt("A", "k", &v));
        EXPECT_TRUE(ini.SetString("A", "k", "x"));
    }
    EXPECT_EQ(Read("new.ini"), "[A]\r\nk=x\r\n\r\n\r\n");

    Write("ro.ini", "[A]\r\nk=1\r\n");
    ::chmod(Host("ro.ini").c_str(), 0444);
    {
        IniLoadFile ini("ro.ini");
        if (ini.IsReadOnly()) {  // root ignores the mark
            EXPECT_FALSE(ini.SetInt("A", "k", 2));
        }
    }
    ::chmod(Host("ro.ini").c_str(), 0644);
    EXPECT_EQ(Read("ro.ini"), "[A]\r\nk=1\r\n");

    IniLoadFile nameless("");
    EXPECT_FALSE(nameless.SetInt("A", "k", 2));
}

TEST_F(IniLoadFileTest, CacheSharesKeptFilesAndFlushSparesFilesInUse) {
    Write("a.ini", "[A]\r\nk=1\r\n");
    IniCache_Flush();
    {
        IniLoadFile one("a.ini", true);
        // The name differs in case alone, so both objects share one record with two references.
        IniLoadFile two("A.INI", true);
        EXPECT_EQ(one.GetFile(), two.GetFile());
        EXPECT_EQ(one.GetFile()->mRefCount, 2);
        IniLoadFile other("b.ini", false);  // not kept: outside the cache
        EXPECT_EQ(IniCache_Count(), 1);

        IniCache_Flush();  // in use: leaves the cache but lives on
        EXPECT_EQ(IniCache_Count(), 0);
        int32_t v = 0;
        EXPECT_TRUE(two.GetInt("A", "k", &v));
        EXPECT_EQ(v, 1);
    }
    {
        IniLoadFile kept("a.ini", true);
    }
    EXPECT_EQ(IniCache_Count(), 1);  // unreferenced files stay cached
    IniCache_Flush();
    EXPECT_EQ(IniCache_Count(), 0);
}

TEST_F(IniLoadFileTest, FullCacheReplacesAnUnusedFile) {
    IniCache_Flush();
    // Each file is released at once, which leaves a full cache of unreferenced entries, any of
    // which may make room for the next one.
    for (int i = 0; i < INICACHE_MAX_FILES; ++i) IniCache_Release(IniCache_Get(("f" + std::to_string(i)).c_str(), true));
    EXPECT_EQ(IniCache_Count(), INICACHE_MAX_FILES);
    IniCacheFile* extra = IniCache_Get("extra", true);
    EXPECT_EQ(IniCache_Count(), INICACHE_MAX_FILES);
    EXPECT_EQ(extra->mRefCount, 1);
    IniCache_Release(extra);
}

}  // namespace iniloadfile_test
