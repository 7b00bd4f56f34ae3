/*
 * Exercises the archive loader against real archives and loose files that each test writes into
 * the fixture's folder. The fixture starts and shuts down the loader around each test, so the
 * header cache begins empty. Tests watch the loader in two ways: by the bytes it returns, and by
 * its record seams and the allocation log, which show when a header was read, replaced or refused.
 */
#include "source/utilities/file/readyviv.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pc/tarn/filetestkit.h"
#include "tools/datakit/lib/big.h"

namespace readyviv_test {

using datakit::BigEntry;
using datakit::BigOptions;
using datakit::Bytes;

Bytes B(const std::string& s) { return Bytes(s.begin(), s.end()); }

struct ReadyVivTest : filetestkit::FileSystemTest {
    void SetUp() override {
        folder = "vivtest";
        FileSystemTest::SetUp();
        ReadyViv_Init();
    }
    void TearDown() override {
        // Shut down before the base fixture: cached records keep their archive files open, and
        // those handles should be closed by the time the base tears down.
        ReadyViv_Shutdown();
        FileSystemTest::TearDown();
    }
    void Archive(const std::string& name, const std::vector<BigEntry>& entries, BigOptions o = {}) {
        std::string error;
        ASSERT_TRUE(datakit::BigWriteFile(Host(name), entries, o, &error)) << error;
    }
    // The allocations tagged with name and memtype, in order.
    static std::vector<filetestkit::Block> Allocs(const std::string& name, uint32_t memtype) {
        std::vector<filetestkit::Block> out;
        for (const filetestkit::Block& b : filetestkit::gAllocs)
            if (b.name == name && b.memtype == memtype) out.push_back(b);
        return out;
    }
    // The block's bytes as text, the block freed.
    static std::string Take(void* block, size_t size) {
        // A miss becomes text, so callers compare hits and misses with one EXPECT_EQ. The size is
        // trusted as given; a size of 0 just frees the block.
        if (!block) return "<null>";
        std::string s(static_cast<const char*>(block), size);
        EXPECT_TRUE(filetestkit::Free(block));
        return s;
    }
};

TEST_F(ReadyVivTest, LooseFileWinsAndArchiveEntriesAreTaggedWithTheCallersClass) {
    Archive("game.viv", {{"car.ini", B("archived")}, {"other.bin", B("from the archive")}});
    Write("car.ini", "loose!!!");
    EXPECT_EQ(Take(ReadyViv_Load("game.viv", "car.ini", 7), 8), "loose!!!");
    EXPECT_EQ(ReadyViv_CachedCount(), 0) << "a loose file needs no archive header";

    // Drops the allocations of the first load, so the counts below belong to the archive load
    // alone.
    filetestkit::gAllocs.clear();
    EXPECT_EQ(Take(ReadyViv_Load("game.viv", "other.bin", 7), 16), "from the archive");
    // Headers go to the high end of the caller's class, entries to the caller's class as asked.
    std::vector<filetestkit::Block> header = Allocs("game.viv", 7 | 0x100), entry = Allocs("other.bin", 7);
    ASSERT_EQ(header.size(), 1u);
    // The archive is far smaller than this, yet the first read still takes its full fixed size.
    EXPECT_EQ(header[0].size, READYVIV_FIRSTREAD);
    EXPECT_EQ(entry.size(), 1u);
    EXPECT_EQ(ReadyViv_CachedCount(), 1);
}

TEST_F(ReadyVivTest, EntriesByBareNameOrWholePath) {
    Archive("game.viv", {{"data\\car.ini", B("stored with folders")}, {"track.bin", B("TRACK")}});
    struct Case {
        const char* path;
        bool keepFolders;
        const char* expected;
    } cases[] = {
        {"cars\\x\\TRACK.BIN", false, "TRACK"},  // bare name, case-blind
        {"track.bin", true, "TRACK"},
        {"data\\car.ini", false, "<null>"},  // the bare name is not what is stored
        {"data\\car.ini", true, "stored with folders"},
        {"\\DATA\\car.ini", true, "stored with folders"},
        {"cars\\x\\track.bin", true, "<null>"},
        {"missing.bin", false, "<null>"},
    };
    for (const Case& c : cases) {
        void* block = ReadyViv_Load("game.viv", c.path, 3, c.keepFolders);
        // The expected length is used only for a hit; after a miss the size is irrelevant, as Take
        // returns before using it.
        EXPECT_EQ(Take(block, block ? strlen(c.expected) : 0), c.expected) << c.path << " " << c.keepFolders;
    }
    EXPECT_EQ(ReadyViv_CachedCount(), 1) << "one header read serves every entry";

    const char* paths[] = {"track.bin", "missing.bin", "data\\car.ini"};
    void* blocks[3] = {};
    // One missing file makes the result false but does not undo the others. The third path fails
    // as well: it is looked up as car.ini, while the archive stores it with its folder.
    EXPECT_FALSE(ReadyViv_LoadMany("game.viv", paths, blocks, 3, 3));
    EXPECT_EQ(Take(blocks[0], 5), "TRACK");
    EXPECT_EQ(blocks[1], nullptr);
    EXPECT_EQ(blocks[2], nullptr);
    EXPECT_TRUE(ReadyViv_LoadMany("game.viv", paths, blocks, 1, 3));
    Take(blocks[0], 0);

    // The offset is greater than 0 because the archive's own header comes before any data.
    EXPECT_GT(ReadyViv_Locate("game.viv", "data\\car.ini", 3), 0);
    EXPECT_EQ(ReadyViv_Locate("game.viv", "car.ini", 3), -1);
    EXPECT_EQ(ReadyViv_Locate("none.viv", "track.bin", 3), -1);
}

TEST_F(ReadyVivTest, NineHeadersCachedRoundRobinWithNamesComparedByCase) {
    // Eleven archives pass through nine slots: 0 to 8 fill the cache, a9 replaces slot 0 and a10
    // slot 1, which leaves slot 2 as the next to be replaced.
    for (int i = 0; i < 11; ++i) {
        std::string n = std::to_string(i);
        Archive("a" + n + ".viv", {{"f.bin", B("archive " + n)}});
        EXPECT_EQ(Take(ReadyViv_Load(("a" + n + ".viv").c_str(), "f.bin", 1), 8 + n.size()), "archive " + n);
    }
    EXPECT_EQ(ReadyViv_CachedCount(), READYVIV_CACHED);
    EXPECT_EQ(ReadyViv_NextSlot(), 2);
    EXPECT_STREQ(ReadyViv_Record(0)->name, "a9.viv");
    EXPECT_STREQ(ReadyViv_Record(1)->name, "a10.viv");
    EXPECT_STREQ(ReadyViv_Record(2)->name, "a2.viv");

    // A cached archive is found again without a new slot, whatever its age.
    EXPECT_EQ(Take(ReadyViv_Load("a2.viv", "f.bin", 1), 9), "archive 2");
    EXPECT_EQ(ReadyViv_NextSlot(), 2);
    // The same file under another case is another record.
    EXPECT_EQ(Take(ReadyViv_Load("A2.VIV", "f.bin", 1), 9), "archive 2");
    // The new spelling takes the next slot, 2, and so pushes out the very record of a2.viv that
    // was just used.
    EXPECT_STREQ(ReadyViv_Record(2)->name, "A2.VIV");
    EXPECT_EQ(ReadyViv_NextSlot(), 3);

    ReadyViv_Flush();
    EXPECT_EQ(ReadyViv_CachedCount(), 0);
    for (int i = 0; i < READYVIV_CACHED; ++i) EXPECT_EQ(ReadyViv_Record(i)->bigHeader, nullptr);
}

TEST_F(ReadyVivTest, HeaderLargerThanTheFirstReadIsReadInTwoParts) {
    std::vector<BigEntry> entries;
    // Each directory entry takes 8 bytes, a name of at least 28 and its terminator, so 200 of them
    // need 7400 bytes or more, well past the first read of 2704.
    for (int i = 0; i < 200; ++i) entries.push_back({"entry_with_a_long_name_" + std::to_string(i) + ".dat", B("#" + std::to_string(i))});
    Archive("big.viv", entries);
    filetestkit::gAllocs.clear();
    EXPECT_EQ(Take(ReadyViv_Load("big.viv", "entry_with_a_long_name_199.dat", 2), 4), "#199");
    std::vector<filetestkit::Block> header = Allocs("big.viv", 2 | 0x100);
    // The first block holds the fixed first read, the second the whole header once its real size
    // is known.
    ASSERT_EQ(header.size(), 2u);
    EXPECT_EQ(header[0].size, READYVIV_FIRSTREAD);
    EXPECT_GT(header[1].size, READYVIV_FIRSTREAD);
}

TEST_F(ReadyVivTest, UnsoundArchivesAreRefusedAndNotCached) {
    datakit::BigCorrupt faults[] = {datakit::BIG_CORRUPT_HEADER_BEYOND_FILE, datakit::BIG_CORRUPT_ENTRY_PAST_END,
                                    datakit::BIG_CORRUPT_NOT_BIG, datakit::BIG_CORRUPT_UNTERMINATED_NAME};
    // The same file name is written anew for each fault, which works only while the refused
    // archive is neither cached nor left open.
    for (datakit::BigCorrupt fault : faults) {
        BigOptions o;
        o.corrupt = fault;
        Archive("bad.viv", {{"a.bin", B("aaaa")}, {"b.bin", B("bbbb")}}, o);
        EXPECT_EQ(ReadyViv_Load("bad.viv", "b.bin", 1), nullptr) << fault;
        EXPECT_EQ(ReadyViv_Locate("bad.viv", "a.bin", 1), -1) << fault;
        EXPECT_EQ(ReadyViv_CachedCount(), 0) << fault;
    }
    // A count far beyond the directory ends a missing look-up with the directory.
    BigOptions huge;
    huge.count = 0x7FFFFFFF;
    Archive("huge.viv", {{"a.bin", B("aaaa")}, {"b.bin", B("bbbb")}}, huge);
    EXPECT_EQ(ReadyViv_Locate("huge.viv", "c.bin", 1), -1);
    EXPECT_EQ(ReadyViv_Load("huge.viv", "c.bin", 1), nullptr);
    EXPECT_EQ(Take(ReadyViv_Load("huge.viv", "b.bin", 1), 4), "bbbb");
    // huge.viv was accepted and cached, so it is flushed here; otherwise the final count of 0
    // could not show that the files below were refused.
    ReadyViv_Flush();

    // Only the four-byte mark, too short for the 16-byte header that follows it in a whole
    // archive.
    Write("tiny.viv", "BIGF");
    EXPECT_EQ(ReadyViv_Load("tiny.viv", "a.bin", 1), nullptr);
    Write("empty.viv", "");
    EXPECT_EQ(ReadyViv_Load("empty.viv", "a.bin", 1), nullptr);
    EXPECT_EQ(ReadyViv_Load("absent.viv", "a.bin", 1), nullptr);
    EXPECT_EQ(ReadyViv_CachedCount(), 0);
}

}  // namespace readyviv_test
