/*
 * Exercises the whole-file calls end to end against real files on the host, checking returned
 * values, block contents and the exact text printed. Most tests write a file through the fixture,
 * call the quiet and the reporting form, then compare Printed() with the expected lines.
 * filetestkit's gAllocs records heap requests in order, and gLive maps a block to its record, so
 * the tests can also pin how many blocks a load takes, their sizes and their memory types. Blocks
 * that a load returns belong to the test, which hands them to Free.
 */
#include "cmn/tarn/file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "cmn/tarn/unpack.h"
#include "pc/tarn/big.h"
#include "pc/tarn/filetestkit.h"
#include "tools/datakit/lib/big.h"
#include "tools/datakit/lib/pack.h"

namespace tarn_file_test {

using filetestkit::Free;
using filetestkit::Pattern;
using filetestkit::Printed;

struct WholeFileTest : filetestkit::FileSystemTest {
    std::string Bytes(const void* p, size_t n) { return std::string(static_cast<const char*>(p), n); }
    void WriteBytes(const std::string& name, const datakit::Bytes& b) { Write(name, std::string(b.begin(), b.end())); }
};

TEST_F(WholeFileTest, LoadsWholeFilesOfEverySize) {
    // Zero checks that an empty file still loads, and 8192 and 8193 sit either side of a power of
    // two.
    for (size_t size : {0u, 1u, 8192u, 8193u, 20000u}) {
        SCOPED_TRACE(size);
        const std::string data = Pattern(size);
        Write("f.bin", data);
        EXPECT_TRUE(FILE_exists("f.bin"));
        // The file was written as f.bin, so this also proves that the look-up ignores case.
        EXPECT_EQ(FILE_size("F.BIN"), int32_t(size));
        // Starting at -1 shows that the call stores the size itself, even when that size is 0.
        int32_t got = -1;
        filetestkit::gAllocs.clear();
        // 0x10005 is FILE_MEMCACHE (0x10000) plus 5. Only the high bit is stripped: the 5, which
        // includes the bit of FILE_MEMNOCACHEINMEMORY, must reach the allocator.
        void* p = FILE_loadsize("f.bin", &got, 0x10005);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(got, int32_t(size));
        EXPECT_EQ(Bytes(p, size), data);
        ASSERT_FALSE(filetestkit::gAllocs.empty());
        // The file's own block is the last request, because opening the file allocates first.
        const filetestkit::Block& block = filetestkit::gAllocs.back();
        EXPECT_EQ(block.name, "f.bin");
        EXPECT_EQ(block.memtype, 5u);  // the cache flag is the file layer's, not the heap's
        Free(p);
    }
    EXPECT_EQ(Printed(), "");

    EXPECT_FALSE(FILE_exists("missing.bin"));
    // A size of 0 stands for a missing file as well as an empty one; only FILE_exists tells them
    // apart.
    EXPECT_EQ(FILE_size("missing.bin"), 0);
    EXPECT_EQ(FILE_load("missing.bin", 0), nullptr);
    EXPECT_EQ(Printed(), "");
    EXPECT_EQ(FILE_sizereport("missing.bin"), 0);
    EXPECT_EQ(FILE_loadreport("missing.bin", 0), nullptr);
    // Preset to a wrong value, so the check below proves that a failed load clears the caller's
    // size.
    int32_t size = 5;
    EXPECT_EQ(FILE_loadsizereport("missing.bin", &size, 0), nullptr);
    EXPECT_EQ(size, 0);
    // The sized load reports under the plain FILE_load name, hence two identical lines.
    EXPECT_EQ(Printed(),
              "FILE_size - unable to open file missing.bin\n"
              "FILE_load - unable to open file missing.bin\n"
              "FILE_load - unable to open file missing.bin\n");
}

TEST_F(WholeFileTest, LoadAtHonoursTheMaximum) {
    const std::string data = Pattern(1000);
    Write("k.bin", data);
    struct Case {
        // Zero and negative maxima read all 1000 bytes. A maximum of 5000 is larger than the
        // 1200-byte buffer, but harmless here because the file ends at 1000.
        int32_t maximum, expected;
    } cases[] = {{0, 1000}, {-1, 1000}, {100, 100}, {1000, 1000}, {5000, 1000}};
    for (const Case& c : cases) {
        std::vector<char> buffer(1200, 0);
        EXPECT_EQ(FILE_loadat("k.bin", buffer.data(), c.maximum), c.expected) << c.maximum;
        EXPECT_EQ(std::string(buffer.data(), size_t(c.expected)), data.substr(0, size_t(c.expected)));
        // The byte just past the expected count must still be zero: with a maximum of 100,
        // buffer[100] is untouched.
        EXPECT_EQ(buffer[size_t(c.expected)], 0);
    }
    char b[4];
    EXPECT_EQ(FILE_loadat("missing.bin", b, 4), 0);
    EXPECT_EQ(Printed(), "");
    EXPECT_EQ(FILE_loadatreport("missing.bin", b, 4), 0);
    EXPECT_EQ(Printed(), "FILE_loadat - unable to open file missing.bin\n");
}

TEST_F(WholeFileTest, ScatterLoadFillsWhatItCan) {
    Write("one.bin", "1");
    Write("three.bin", "333");
    const char* names[] = {"one.bin", "two.bin", "three.bin"};
    // The middle slot starts as a non-null dummy, so finding null there later proves that the call
    // writes the slot of a file it could not load.
    void* blocks[3] = {nullptr, reinterpret_cast<void*>(1), nullptr};
    EXPECT_FALSE(FILE_scatterload(3, names, blocks, 0));
    ASSERT_NE(blocks[0], nullptr);
    EXPECT_EQ(blocks[1], nullptr);
    ASSERT_NE(blocks[2], nullptr);
    EXPECT_EQ(Bytes(blocks[2], 3), "333");
    EXPECT_EQ(Printed(), "FILE_scatterload - unable to load file two.bin\n");
    // A false return does not undo the loads that worked; the caller still owns those blocks and
    // must free them.
    Free(blocks[0]);
    Free(blocks[2]);

    const char* good[] = {"three.bin", "one.bin"};
    EXPECT_TRUE(FILE_scatterloadquiet(2, good, blocks, 0));
    Free(blocks[0]);
    Free(blocks[1]);
    // A count of 0 is a failure, not an empty success.
    EXPECT_FALSE(FILE_scatterloadquiet(0, good, blocks, 0));
    EXPECT_FALSE(FILE_scatterloadquiet(3, names, blocks, 0));
    Free(blocks[0]);
    Free(blocks[2]);
    EXPECT_EQ(Printed(), "");
}

TEST_F(WholeFileTest, BigHeadersLoadInOneOrTwoParts) {
    std::vector<datakit::BigEntry> small = {{"a.txt", {'a'}}};
    std::vector<datakit::BigEntry> large;
    for (int i = 0; i < 120; ++i)
        large.push_back({"folder\\entry_with_a_long_name_" + std::to_string(i) + ".dat", {uint8_t(i)}});
    std::string error;
    ASSERT_TRUE(datakit::BigWriteFile(Host("small.big"), small, {}, &error)) << error;
    ASSERT_TRUE(datakit::BigWriteFile(Host("large.big"), large, {}, &error)) << error;
    for (const char* name : {"small.big", "large.big"}) {
        SCOPED_TRACE(name);
        const std::string file = ReadWholeFile(Host(name));
        void* header = FILE_loadbigheader(name, 0);
        ASSERT_NE(header, nullptr);
        int size = BIG_headersize(header);
        EXPECT_EQ(Bytes(header, size_t(size)), file.substr(0, size_t(size)));
        int offset = 0, length = 0;
        // The small archive is searched in the other case. In the large one the last entry added
        // is asked for, which a directory cut off at the first read could not supply.
        EXPECT_NE(BIG_findentry(header, std::string(name) == "small.big" ? "A.TXT" : "folder\\entry_with_a_long_name_119.dat", 0, &offset, &length), nullptr);
        EXPECT_EQ(length, 1);
        if (size > FILE_BIGHEADERREAD) {
            // Tested before indexing, since operator[] on a map would insert an empty record for
            // an unknown block.
            ASSERT_GT(filetestkit::gLive.count(header), 0u);
            EXPECT_EQ(filetestkit::gLive[header].size, size);  // one block of the whole header
        }
        Free(header);
    }
    // Guards the test itself: if the large header ever shrank to fit the first read, the two-part
    // path above would go untested.
    EXPECT_GT(BIG_headersize(ReadWholeFile(Host("large.big")).data()), FILE_BIGHEADERREAD);

    Write("plain.txt", std::string(4000, 'x'));
    datakit::BigOptions beyond;
    beyond.corrupt = datakit::BIG_CORRUPT_HEADER_BEYOND_FILE;
    ASSERT_TRUE(datakit::BigWriteFile(Host("beyond.big"), large, beyond, &error)) << error;
    datakit::BigOptions past;
    past.corrupt = datakit::BIG_CORRUPT_ENTRY_PAST_END;
    ASSERT_TRUE(datakit::BigWriteFile(Host("past.big"), large, past, &error)) << error;
    for (const char* name : {"plain.txt", "beyond.big", "past.big"}) {
        // The quiet call runs first, so the single line expected below also proves that it printed
        // nothing.
        EXPECT_EQ(FILE_loadbigheaderquiet(name, 0), nullptr) << name;
        EXPECT_EQ(FILE_loadbigheader(name, 0), nullptr) << name;
        EXPECT_EQ(Printed(), std::string("FILE_loadbigheader - invalid big file header in file ") + name + "\n");
    }
    // A file that cannot be opened gets a different message from one whose header is refused.
    EXPECT_EQ(FILE_loadbigheader("none.big", 0), nullptr);
    EXPECT_EQ(Printed(), "FILE_loadbigheader - unable to open file none.big\n");
}

TEST_F(WholeFileTest, SaveWritesOrReports) {
    EXPECT_TRUE(FILE_save("saved.bin", "0123456789", 10));
    EXPECT_EQ(ReadWholeFile(Host("saved.bin")), "0123456789");
    // The shorter save must replace the file, leaving "ab" and not "ab23456789".
    EXPECT_TRUE(FILE_save("saved.bin", "ab", 2));  // overwrites
    EXPECT_EQ(ReadWholeFile(Host("saved.bin")), "ab");
    EXPECT_TRUE(FILE_save("empty.bin", "", 0));
    EXPECT_EQ(FILE_size("empty.bin"), 0);
    EXPECT_TRUE(FILE_exists("empty.bin"));

    // Read-only permission makes the open fail. Permission bits do not bind root, so this part
    // depends on running as an ordinary user.
    ASSERT_EQ(chmod(Host("saved.bin").c_str(), 0444), 0);
    EXPECT_FALSE(FILE_savequiet("saved.bin", "0123456789", 10));
    EXPECT_EQ(Printed(), "");
    EXPECT_FALSE(FILE_save("saved.bin", "0123456789", 10));
    EXPECT_EQ(Printed(), "FILE_save - unable to open file saved.bin\n");
    EXPECT_EQ(ReadWholeFile(Host("saved.bin")), "ab");
    EXPECT_FALSE(FILE_save("nofolder\\x.bin", "x", 1));
    // Drains the message of the save into a missing folder, whose wording is not pinned here.
    Printed();
}

TEST_F(WholeFileTest, PackedFilesUnpackOnLoad) {
    // A fixed seed gives the same bytes on each run.
    std::mt19937 random(7);
    datakit::Bytes data(50000);
    // Mixes stretches of random values 0 to 3 with a repeating count of 0 to 12, so the packer
    // meets both irregular and regular data.
    for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i % 97 < 40 ? random() % 4 : i % 13);
    WriteBytes("data.pk", datakit::Pack(data));
    Write("plain.bin", "not packed at all");
    datakit::Bytes broken = datakit::Pack(data);
    broken.resize(broken.size() / 2);
    WriteBytes("broken.pk", broken);

    EXPECT_EQ(FILE_unpacksize("data.pk"), 50000);
    EXPECT_EQ(FILE_packedsize("data.pk"), 50000);
    // FILE_packedsize doubles as a test for packing: the unpacked size for a packed file, 0 for a
    // plain or missing one, and no message. FILE_unpacksize does report a missing file.
    EXPECT_EQ(FILE_packedsize("plain.bin"), 0);
    EXPECT_EQ(FILE_packedsize("missing.pk"), 0);
    EXPECT_EQ(Printed(), "");
    EXPECT_EQ(FILE_unpacksize("missing.pk"), 0);
    EXPECT_EQ(Printed(), "FILE_unpacksize - unable to open file missing.pk\n");

    filetestkit::gAllocs.clear();
    void* p = FILE_loadpack("data.pk", 0x103);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(memcmp(p, data.data(), data.size()), 0);
    // Loaded, copied to the other end of the heap, then unpacked at the asked end.
    // (The first allocation is the open's copy of the name.)
    std::vector<filetestkit::Block>& allocs = filetestkit::gAllocs;
    // The records in gAllocs outlive the block, so p can be freed before they are checked.
    Free(p);
    ASSERT_EQ(allocs.size(), 4u);
    EXPECT_EQ(allocs[1].memtype, 0x103u);
    EXPECT_EQ(allocs[2].memtype, 0x003u);
    EXPECT_EQ(allocs[3].memtype, 0x103u);
    EXPECT_EQ(allocs[3].size, 50000);

    // A file that is not packed comes back as it is, so callers need not know which kind they
    // name.
    p = FILE_loadpack("plain.bin", 0);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(Bytes(p, 17), "not packed at all");
    Free(p);

    std::vector<char> buffer(60000, 0);
    // The maximum counts unpacked bytes: 100 stops the output early, while 0 asks for all 50000,
    // which the 60000-byte buffer can hold.
    EXPECT_EQ(FILE_loadpackat("data.pk", buffer.data(), 100), 100);
    EXPECT_EQ(memcmp(buffer.data(), data.data(), 100), 0);
    EXPECT_EQ(FILE_loadpackat("data.pk", buffer.data(), 0), 50000);
    EXPECT_EQ(memcmp(buffer.data(), data.data(), data.size()), 0);
    EXPECT_EQ(FILE_loadpackatquiet("plain.bin", buffer.data(), 3), 3);
    EXPECT_EQ(Printed(), "");

    EXPECT_EQ(FILE_loadpackquiet("broken.pk", 0), nullptr);
    EXPECT_EQ(FILE_loadpackatquiet("broken.pk", buffer.data(), 0), 0);
    EXPECT_EQ(Printed(), "");
    EXPECT_EQ(FILE_loadpack("broken.pk", 0), nullptr);
    EXPECT_EQ(FILE_loadpackat("missing.pk", buffer.data(), 0), 0);
    // For the buffer form, a missing file is reported as a failure to unpack, not to open.
    EXPECT_EQ(Printed(),
              "FILE_loadpack - unable to unpack file broken.pk\n"
              "FILE_loadpackat - unable to unpack file missing.pk\n");
}

TEST_F(WholeFileTest, PackedSizesAreTakenOnlyWhenTheStreamCanGiveThem) {
    // A sound stream of nothing unpacks to an empty block.
    WriteBytes("empty.pk", datakit::Pack(datakit::Bytes()));
    void* p = FILE_loadpack("empty.pk", 0);
    EXPECT_NE(p, nullptr);
    Free(p);
    datakit::Bytes cut = datakit::Pack(datakit::Bytes());
    // Together with the case above, this separates a valid empty result, which is a non-null
    // block, from a damaged stream, which is null.
    cut.pop_back();  // its end command gone
    WriteBytes("cut.pk", cut);
    EXPECT_EQ(FILE_loadpackquiet("cut.pk", 0), nullptr);

    // 5.5 KB cannot unpack to 0x73737373 bytes: refused before the heap is asked for them.
    datakit::PackOptions wide;
    wide.wide = true;
    datakit::Bytes lie = datakit::Pack(datakit::Bytes(5632, 's'), wide);
    lie.resize(5632, 's');
    // Four equal bytes read as 0x73737373 in either byte order, a claim of about 1.9 billion
    // bytes.
    for (int i = 2; i < 6; ++i) lie[size_t(i)] = 0x73;
    WriteBytes("lie.pk", lie);
    filetestkit::gAllocs.clear();
    EXPECT_EQ(FILE_loadpackquiet("lie.pk", 0), nullptr);
    // No request may exceed the file's own 5632 bytes, which shows the claimed size never reached
    // the allocator.
    for (const filetestkit::Block& b : filetestkit::gAllocs) EXPECT_LE(b.size, 5632);
    EXPECT_EQ(Printed(), "");
}

}  // namespace tarn_file_test
