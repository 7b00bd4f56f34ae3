/*
 * Checks the streaming ini reader against real files in a test folder. The fixture writes the
 * bytes, opens them through the file system and gathers items until the reader returns 0, and the
 * tests compare that list with the expected one. The reader holds a single open file in global
 * state, so each file is closed before the next is opened.
 */
#include "source/utilities/file/iniload.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "pc/tarn/filesys.h"
#include "pc/tarn/filetestkit.h"
#include "tools/datakit/lib/big.h"

namespace iniload_test {

struct Item {
    std::string name, value;
    int section;
    bool operator==(const Item& o) const { return name == o.name && value == o.value && section == o.section; }
};

// Found by the test library through the namespace, so a failed comparison prints items as
// [MAIN]=<> and not as raw bytes.
std::ostream& operator<<(std::ostream& os, const Item& i) {
    return os << (i.section ? "[" : "") << i.name << (i.section ? "]" : "") << "=<" << i.value << ">";
}

struct IniLoad : filetestkit::FileSystemTest {
    void SetUp() override {
        // Set ahead of the base SetUp so that the name is already in place when that runs.
        folder = "iniloadtest";
        FileSystemTest::SetUp();
    }
    // Every item the reader yields for a file of these bytes, up to its result 0.
    std::vector<Item> readAll(const std::string& bytes) {
        Write("iniload.ini", bytes);
        return readOpen("iniload.ini");
    }
    static std::vector<Item> readOpen(const char* file);
};

std::vector<Item> IniLoad::readOpen(const char* file) {
    std::vector<Item> items;
    EXPECT_EQ(INILOAD_Open(file), 1);
    char name[INILOAD_NAME_SIZE], value[INILOAD_VALUE_SIZE];
    int section = 0;
    // The guard ends the loop after 100 items, so a reader that never returned 0 would fail the
    // comparison and not hang the run.
    for (int guard = 0; guard < 100 && INILOAD_ReadNameValue(name, value, &section); ++guard)
        items.push_back({name, value, section});
    INILOAD_Close();
    return items;
}

TEST_F(IniLoad, ItemsOfTypicalFiles) {
    // Many lists end in an empty item. A pair ends at the carriage return, and the line feed left
    // over makes one more call that finds nothing before the input runs out. Files ending in a
    // bare line feed or without a line break have no such leftover. Byte 255 discards the pair
    // being read, so B is absent there.
    const struct {
        const char* what;
        std::string bytes;
        std::vector<Item> items;
    } cases[] = {
        {"blanks in the value are kept up to the comment", "  Track = 5 ; comment\r\n",
         {{"TRACK", " 5 ", 0}, {"", "", 0}}},
        {"a section header", "[Main]\r\nCar=2\r\n", {{"MAIN", "", 1}, {"CAR", "2", 0}, {"", "", 0}}},
        {"no line break at the end still gives the last pair", "a=1\r\nb=2", {{"A", "1", 0}, {"B", "2", 0}}},
        {"blanks and tabs anywhere in a name are dropped", "n o\tCar Name=x y\r\n", {{"NOCARNAME", "x y", 0}, {"", "", 0}}},
        {"comment lines and empty lines yield nothing", "; top\r\n\r\n\r\nk=v\r\n", {{"K", "v", 0}, {"", "", 0}}},
        {"byte 255 ends the input", std::string("a=1\r\nb=2\xff" "c=3\r\n"), {{"A", "1", 0}}},
        {"lines ended by a line feed alone", "a=1\nb=2\n", {{"A", "1", 0}, {"B", "2", 0}}},
        {"a name without a value", "dedicated\r\n", {{"DEDICATED", "", 0}, {"", "", 0}}},
    };
    for (auto& c : cases) EXPECT_EQ(readAll(c.bytes), c.items) << c.what;
}

TEST_F(IniLoad, LongNamesAndValuesAreCut) {
    std::string longName(40, 'n');
    std::string longValue(300, 'v');
    // The pair after the long one shows that the excess characters are consumed and do not spill
    // into the next item.
    auto items = readAll(longName + "=" + longValue + "\r\nnext=1\r\n");
    ASSERT_GE(items.size(), 2u);
    EXPECT_EQ(items[0].name, std::string(15, 'N'));
    EXPECT_EQ(items[0].value, std::string(127, 'v'));
    EXPECT_EQ(items[1], (Item{"NEXT", "1", 0}));
}

TEST_F(IniLoad, MissingFileGivesEmptyInput) {
    EXPECT_EQ(INILOAD_Open("no_such_file.ini"), 0);
    char name[INILOAD_NAME_SIZE], value[INILOAD_VALUE_SIZE];
    // Starts at 7 so that the 0 expected below must come from the reader.
    int section = 7;
    EXPECT_EQ(INILOAD_ReadNameValue(name, value, &section), 0);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(section, 0);
    INILOAD_Close();
}

// Ini files come through the file system: an archive mounted in the game serves them too.
TEST_F(IniLoad, FilesComeFromMountedArchives) {
    std::string error;
    std::string text = "[Main]\r\nCar=2\r\n";
    // args.ini is written only into the archive, so the items read below come from the mount.
    ASSERT_TRUE(datakit::BigWriteFile(Host("pack.big"), {{"args.ini", datakit::Bytes(text.begin(), text.end())}}, {},
                                      &error))
        << error;
    int32_t mount = 0;
    ASSERT_TRUE(FILESYS_mountbigsync("pack.big", 0, 99, &mount));
    EXPECT_EQ(readOpen("args.ini"), (std::vector<Item>{{"MAIN", "", 1}, {"CAR", "2", 0}, {"", "", 0}}));
    EXPECT_TRUE(FILESYS_unmountbigsync(mount, 99));
}

}  // namespace iniload_test
