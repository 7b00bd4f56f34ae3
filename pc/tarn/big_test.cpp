/*
 * Builds small archives in memory with datakit::BigBuild and checks that the BIG_ calls read them
 * back, refuse damaged ones and print only where they should. Entries and options go in, a byte
 * vector comes out, and the start of that vector serves as the header. The fixture sends printed
 * text into one shared string, so a test clears it before a step whose exact output it compares.
 * The last test works on disk instead, with the loose files that datakit::BigWriteTwins writes.
 */
#include "pc/tarn/big.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cmn/tarn/print.h"
#include "tools/datakit/lib/big.h"

namespace big_test {

using datakit::BigEntry;
using datakit::BigOptions;
using datakit::Bytes;

// Text piles up here until SetUp or a test clears it, so two messages in a row compare as one
// joined string.
std::string gPrinted;
void Capture(const char*, const char* text) { gPrinted += text; }

// The messages expected below appear only while SYS_reporterrors is set; the tests depend on that
// and do not set it themselves.
struct BigTest : testing::Test {
    void SetUp() override {
        gPrinted.clear();
        SYS_printhook = Capture;
    }
    // The hook goes to SYS_fatalhook, not to whatever was installed before SetUp.
    void TearDown() override { SYS_printhook = SYS_fatalhook; }
};

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

// The entries differ on purpose: mixed case for the case-blind look-up, 300 bytes so that a size
// does not fit in one byte, and a path with empty data.
std::vector<BigEntry> ThreeEntries() {
    Bytes big(300);
    // Byte i is i * 7 modulo 256, so byte 37 is 259 - 256 = 3. Neighbouring bytes differ, and data
    // read from a slightly wrong offset fails the comparison.
    for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7);
    return {{"a.txt", Text("alpha")}, {"B.TXT", big}, {"Folder\\Sub\\c.dat", {}}};
}

// EXPECT is used because ASSERT cannot leave a function that returns a value. After a failed build
// the test goes on with whatever is in out.
Bytes Build(const std::vector<BigEntry>& entries, const BigOptions& o) {
    Bytes out;
    std::string error;
    EXPECT_TRUE(datakit::BigBuild(entries, o, &out, &error)) << error;
    return out;
}

// The digit has a meaning only in kind 3 headers.
BigOptions Kind(int kind, int digit = 6, const char* tag = "") {
    BigOptions o;
    o.kind = kind;
    o.digit = digit;
    o.tag = tag;
    // Four different bytes, so a value read in the wrong byte order would not match.
    o.tagValue = 0x01020304;
    return o;
}

TEST_F(BigTest, EveryKindFindsByNameAndIndexAndEndsAtTheTag) {
    // The digits cover offsets narrower and wider than the four bytes kept. Digit 3 gives 3 + 3
    // bytes before a name, digit 9 gives 9 + 4, because sizes stop at four bytes.
    const BigOptions cases[] = {Kind(1), Kind(1, 0, "L231"), Kind(2), Kind(2, 0, "L231"), Kind(3, 6),
                                Kind(3, 6, "z999"), Kind(3, 1), Kind(3, 3), Kind(3, 9, "A000")};
    const std::vector<BigEntry> entries = ThreeEntries();
    for (const BigOptions& o : cases) {
        SCOPED_TRACE("kind " + std::to_string(o.kind) + " digit " + std::to_string(o.digit) + " tag " + o.tag);
        // One-byte fields cannot hold the offsets of these entries.
        std::vector<BigEntry> use = entries;
        if (o.kind == 3 && o.digit == 1) use = {{"a.txt", Text("x")}, {"B.TXT", Text("yz")}, {"c", {}}};
        Bytes file = Build(use, o);
        const void* h = file.data();
        ASSERT_EQ(BIG_typeofheader(h), o.kind);
        // All bytes are available here, so the check walks the whole directory instead of just
        // returning the stated size.
        ASSERT_EQ(BIG_checkheader(h, file.size(), file.size()), static_cast<uint32_t>(BIG_headersize(h)));
        EXPECT_EQ(BIG_count(h), 3);

        // Starting at -1 exposes a call that reports success without storing anything.
        int offset = -1, size = -1;
        const char* name = BIG_findentry(h, "b.txt", 0, &offset, &size);
        ASSERT_NE(name, nullptr);
        EXPECT_STREQ(name, "B.TXT");
        ASSERT_EQ(static_cast<size_t>(size), use[1].data.size());
        EXPECT_EQ(0, std::memcmp(file.data() + offset, use[1].data.data(), size));
        EXPECT_EQ(BIG_find(h, "B.txt"), file.data() + offset);
        // Both look-ups return the address of the name inside the header, so the pointers
        // themselves must be equal, not just the text.
        EXPECT_EQ(BIG_findentry(h, nullptr, 1, nullptr, nullptr), name);
        EXPECT_EQ(BIG_findindex(h, 1), file.data() + offset);
        EXPECT_EQ(BIG_entryoffsetquiet(h, "B.TXT"), offset);

        // The tag closes the directory; it is never an entry.
        EXPECT_EQ(BIG_findentry(h, nullptr, 3, &offset, &size), nullptr);
        // Both variables still held the second entry's values, so the zeros show that a miss
        // overwrites them.
        EXPECT_EQ(offset, 0);
        EXPECT_EQ(size, 0);
        int number = -1, value = -1;
        bool tagged = !o.tag.empty();
        EXPECT_EQ(BIG_trailer(h, &number, &value), tagged ? BIG_TAGLENGTH : 0);
        // "L231" reads as 2 * 100 + 3 * 10 + 1. "A000" gives 0, the same as no tag, so the length
        // from BIG_trailer is what tells the two apart.
        EXPECT_EQ(BIG_version(h), tagged ? std::stoi(o.tag.substr(1)) : 0);
        if (tagged) {
            EXPECT_EQ(value, 0x01020304);
        }
    }
    // The header is recognised in each case and the look-ups used are the quiet ones, so no case
    // may leave a message.
    EXPECT_EQ(gPrinted, "");
}

TEST_F(BigTest, FieldLayoutOfKindsOneAndSix) {
    Bytes k1 = Build(ThreeEntries(), Kind(1));
    // Kind 1 counts four bytes beyond its 16-bit size field.
    EXPECT_EQ(BIG_headersize(k1.data()), ((k1[2] << 8) | k1[3]) + 4);

    // Six-byte offsets: only the last four bytes count.
    Bytes k6 = Build(ThreeEntries(), Kind(3, 6));
    int before, after, size;
    ASSERT_NE(BIG_findentry(k6.data(), "a.txt", 0, &before, &size), nullptr);
    // Bytes 16 and 17 are the top two of the first entry's six offset bytes. ReadField skips 6 - 4
    // = 2 bytes and reads 18 to 21, so this change must not show.
    k6[16] = 0xAB;
    k6[17] = 0xCD;
    ASSERT_NE(BIG_findentry(k6.data(), "a.txt", 0, &after, &size), nullptr);
    EXPECT_EQ(after, before);
    EXPECT_EQ(size, 5);
}

TEST_F(BigTest, CountFieldDoesNotSteerTheWalk) {
    // The directory holds three entries, while the count field claims fewer or far more. The walk
    // ends at the directory's end, so index 2 is found with a count of 0 and index 3 is missing
    // with a count of 99.
    for (int64_t count : {0, 1, 99}) {
        BigOptions o;
        o.count = count;
        Bytes file = Build(ThreeEntries(), o);
        EXPECT_EQ(BIG_count(file.data()), count);
        EXPECT_NE(BIG_findentry(file.data(), "folder\\sub\\C.DAT", 0, nullptr, nullptr), nullptr);
        EXPECT_NE(BIG_findentry(file.data(), nullptr, 2, nullptr, nullptr), nullptr);
        EXPECT_EQ(BIG_findentry(file.data(), nullptr, 3, nullptr, nullptr), nullptr);
    }
}

TEST_F(BigTest, UnknownHeadersAreRefusedWithAMessage) {
    Bytes good = Build(ThreeEntries(), Kind(3, 4));
    struct Case {
        // 'F' and '1' to '9' are the accepted values; '0' and ':' are the characters just outside
        // that digit range.
        char fourth;
        const char* why;
    } cases[] = {{'x', "letter"}, {'0', "zero width"}, {':', "past nine"}, {'\0', "NUL"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        Bytes file = good;
        file[3] = static_cast<uint8_t>(c.fourth);
        // The look-ups further down print as well, so each case has to start from an empty string.
        gPrinted.clear();
        EXPECT_EQ(BIG_typeofheader(file.data()), 0);
        EXPECT_EQ(gPrinted, "BIG_typeofheader - FILE IS NOT A BIG FILE\n");
        EXPECT_EQ(BIG_findentry(file.data(), "a.txt", 0, nullptr, nullptr), nullptr);
        EXPECT_EQ(BIG_headersize(file.data()), 0);
        EXPECT_EQ(BIG_checkheader(file.data(), file.size(), file.size()), 0u);
    }
    gPrinted.clear();
    int offset = 5, size = 5;
    EXPECT_EQ(BIG_findentry(nullptr, "a.txt", 0, &offset, &size), nullptr);
    // Left untouched, the two would add up to 10.
    EXPECT_EQ(offset + size, 0);
    EXPECT_EQ(gPrinted, "BIG_typeofheader - NO BIG FILE SET (NULL POINTER)\n");
}

TEST_F(BigTest, ReportingFormsPrintWhatIsMissing) {
    Bytes file = Build(ThreeEntries(), Kind(2));
    const void* h = file.data();
    EXPECT_EQ(BIG_locateentry(h, "nope", 0, nullptr, nullptr), nullptr);
    EXPECT_EQ(BIG_locateindex(h, 7), nullptr);
    // BIG_locateindex passes a null name to BIG_locateentry, which selects the message with the
    // number.
    EXPECT_EQ(gPrinted, "BIG_locateentry: ENTRY \"nope\" NOT FOUND\nBIG_locateentry: ENTRY #7 NOT FOUND\n");

    gPrinted.clear();
    // A null name returns 0 before any look-up, so even this reporting form stays silent.
    EXPECT_EQ(BIG_entryoffset(h, nullptr), 0);
    EXPECT_EQ(BIG_find(h, "nope"), nullptr);
    EXPECT_EQ(BIG_entryoffsetquiet(h, "nope"), 0);
    char buffer[8] = "junk";
    EXPECT_EQ(BIG_entrynamequiet(h, 3, buffer, sizeof(buffer)), nullptr);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(gPrinted, "");

    // Names are cut to the buffer.
    EXPECT_EQ(BIG_entryname(h, 2, buffer, sizeof(buffer)), buffer);
    // Eight bytes leave room for seven characters and the NUL, which cuts the name just after the
    // backslash.
    EXPECT_STREQ(buffer, "Folder\\");
    EXPECT_EQ(BIG_entryname(h, 0, buffer, sizeof(buffer)), buffer);
    EXPECT_STREQ(buffer, "a.txt");

    // This must be a writable array, since BIG_locatemany replaces each comma with a NUL while it
    // runs.
    char list[] = "B.TXT,gone,a.txt";
    void* addresses[3] = {};
    EXPECT_EQ(BIG_locatemany(h, list, addresses), 2);
    EXPECT_STREQ(list, "B.TXT,gone,a.txt");
    EXPECT_EQ(addresses[0], BIG_find(h, "b.txt"));
    EXPECT_EQ(addresses[1], nullptr);
    EXPECT_EQ(addresses[2], BIG_find(h, "a.txt"));
    // A search, not an equality test: BIG_locate has already printed its own message for the same
    // name.
    EXPECT_NE(gPrinted.find("BIG_locatemany - FILE NOT FOUND 'gone'\n"), std::string::npos);
}

TEST_F(BigTest, NameScanStaysInsideTheDirectory) {
    BigOptions o;
    o.corrupt = datakit::BIG_CORRUPT_UNTERMINATED_NAME;
    Bytes file = Build(ThreeEntries(), o);
    // The data after the directory ("alpha", then a zero byte) would end an unbounded scan.
    EXPECT_NE(BIG_findentry(file.data(), "b.txt", 0, nullptr, nullptr), nullptr);
    // The last name has no NUL before the header's end, so the walk stops there. Entries before it
    // stay reachable.
    EXPECT_EQ(BIG_findentry(file.data(), nullptr, 2, nullptr, nullptr), nullptr);
    // The check reads the name on into the bytes it was given: the file is sound as long as
    // the name ends inside them.
    uint32_t header = BIG_headersize(file.data());
    EXPECT_EQ(BIG_checkheader(file.data(), file.size(), file.size()), header);
    // With the header bytes alone the name never ends. The entry is not accepted, and its non-zero
    // bytes then fail the padding test.
    EXPECT_EQ(BIG_checkheader(file.data(), header, file.size()), 0u);
}

TEST_F(BigTest, LastNameRunningIntoTheTagLoadsWhole) {
    BigOptions o = Kind(2, 6, "L231");
    // The top byte is zero and comes first in the file, right after "L231", so it ends the overrun
    // name as "bbxL231".
    o.tagValue = 0x00112233;
    Bytes file = Build({{"a", Text("1")}, {"bb", Text("22")}}, o);
    uint32_t header = BIG_headersize(file.data());
    // The tag lies outside the directory; the last name, its terminator gone, ends in the tag.
    file[header - BIG_TAGLENGTH - 1] = 'x';
    // The tag is read at a fixed distance from the header's end, so the overrun name does not
    // affect it.
    EXPECT_EQ(BIG_version(file.data()), 231);
    EXPECT_EQ(BIG_checkheader(file.data(), header, file.size()), header);
    int offset = 0, size = 0;
    ASSERT_NE(BIG_findentry(file.data(), "bbxL231", 0, &offset, &size), nullptr);
    EXPECT_EQ(std::string(file.begin() + offset, file.begin() + offset + size), "22");
    EXPECT_NE(BIG_findentry(file.data(), "a", 0, nullptr, nullptr), nullptr);
}

TEST_F(BigTest, CheckRefusesWhatLiesOutsideTheFile) {
    struct Case {
        datakit::BigCorrupt corrupt;
        int kind;
        const char* why;
    } cases[] = {
        {datakit::BIG_CORRUPT_HEADER_BEYOND_FILE, 1, "header beyond file, kind 1"},
        {datakit::BIG_CORRUPT_HEADER_BEYOND_FILE, 2, "header beyond file, kind 2"},
        {datakit::BIG_CORRUPT_ENTRY_PAST_END, 1, "entry past end, kind 1"},
        {datakit::BIG_CORRUPT_ENTRY_PAST_END, 3, "entry past end, kind 3"},
        {datakit::BIG_CORRUPT_NOT_BIG, 2, "not big"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        BigOptions o = Kind(c.kind);
        o.corrupt = c.corrupt;
        Bytes file = Build(ThreeEntries(), o);
        EXPECT_EQ(BIG_checkheader(file.data(), file.size(), file.size()), 0u);
    }

    Bytes good = Build(ThreeEntries(), Kind(2));
    uint32_t header = BIG_headersize(good.data());
    EXPECT_EQ(BIG_checkheader(good.data(), good.size(), good.size()), header);
    // A file cut inside the fixed part, or inside the last entry's data.
    EXPECT_EQ(BIG_checkheader(good.data(), 12, 12), 0u);
    // The check uses the smaller of the two lengths, so lowering filesize alone is enough to stand
    // for a shorter file.
    EXPECT_EQ(BIG_checkheader(good.data(), good.size(), good.size() - 1), 0u);
    // Header size below the fixed part.
    Bytes small = good;
    // Bytes 12 to 15 are the header size. It becomes 8, less than the 16 bytes of the fixed part.
    small[12] = small[13] = small[14] = 0;
    small[15] = 8;
    EXPECT_EQ(BIG_checkheader(small.data(), small.size(), small.size()), 0u);
    // Bytes after the last entry: zeros pad, anything else is a broken entry.
    Bytes tail = Build({{"a", Text("1")}}, Kind(2));
    tail[15] += 3;  // header three bytes longer, shorter than an entry
    // The entry takes 4 + 4 + 2 = 10 bytes from 16, so the zeros go in at 26. The data moves by
    // three while its stored offset does not, which passes because only ranges are checked.
    tail.insert(tail.begin() + 16 + 10, 3, 0);
    EXPECT_EQ(BIG_checkheader(tail.data(), tail.size(), tail.size()), tail[15]);
    // Byte 27 is the middle one of the three padding bytes.
    tail[27] = 'q';
    EXPECT_EQ(BIG_checkheader(tail.data(), tail.size(), tail.size()), 0u);
    EXPECT_EQ(gPrinted, "");
}

TEST_F(BigTest, LargeHeaderIsCheckedInTwoReads) {
    std::vector<BigEntry> many;
    // Each entry takes at least 8 + 17 + 1 = 26 bytes, so 200 of them need over 5200. The data is
    // the entry's own number, which shows up a wrong match.
    for (int i = 0; i < 200; ++i) many.push_back({"tracks\\entry" + std::to_string(i) + ".dat", Text(std::to_string(i))});
    Bytes file = Build(many, Kind(2));
    uint32_t header = BIG_headersize(file.data());
    ASSERT_GT(header, 2704u);
    // The first read asks for the rest; the whole header then passes.
    EXPECT_EQ(BIG_checkheader(file.data(), 2704, file.size()), header);
    EXPECT_EQ(BIG_checkheader(file.data(), header, file.size()), header);
    int offset, size;
    ASSERT_NE(BIG_findentry(file.data(), "TRACKS\\ENTRY199.DAT", 0, &offset, &size), nullptr);
    EXPECT_EQ(std::string(file.begin() + offset, file.begin() + offset + size), "199");
    // A header size one byte beyond the file is refused on the first read, before the rest is
    // asked for.
    EXPECT_EQ(BIG_checkheader(file.data(), 2704, header - 1), 0u);
}

TEST_F(BigTest, LooseTwinsMirrorTheEntries) {
    // TZ2_ROOT must be set in the environment before this test runs.
    std::string folder = std::string(std::getenv("TZ2_ROOT")) + "/twins";
    std::string error;
    ASSERT_TRUE(datakit::BigWriteTwins(folder, ThreeEntries(), &error)) << error;
    Bytes back;
    ASSERT_TRUE(datakit::ReadFile(folder + "/B.TXT", &back, &error)) << error;
    EXPECT_EQ(back, ThreeEntries()[1].data);
    // Backslashes in an entry name become folders on disk.
    ASSERT_TRUE(datakit::ReadFile(folder + "/Folder/Sub/c.dat", &back, &error)) << error;
    EXPECT_TRUE(back.empty());
    // Names that would leave the folder are refused.
    for (const char* name : {"..\\up.txt", "\\root.txt", ""}) {
        EXPECT_FALSE(datakit::BigWriteTwins(folder, {{name, Text("x")}}, &error)) << name;
    }
}

}  // namespace big_test
