/*
 * Exercises the SHAPE bank and record functions on banks that datakit builds in memory, and checks
 * return values, byte offsets and exact report texts. Reports reach gReports through two routes,
 * the SYS_printhook and a print device, so a test clears gReports before a step whose output it
 * compares. Several tests take one well-formed bank, patch a few bytes in a copy and expect the
 * verdict to change. Allocations come from a small heap the fixture sets up for each test, or from
 * hooks a test installs and the fixture takes out again. The load tests at the end use a separate
 * fixture with real files.
 */
#include "cmn/tarn/shape.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cmn/tarn/memstd.h"
#include "cmn/tarn/print.h"
#include "cmn/tarn/unpack.h"
#include "pc/tarn/filetestkit.h"
#include "port/win/win.h"
#include "tools/datakit/lib/pack.h"
#include "tools/datakit/lib/shape.h"

namespace shape_test {

std::string gReports;
// Both capture functions append, so a comparison with gReports sees the whole text since the last
// clear, in the order it was printed. SYS_printhook and the print device want different first
// parameters, hence two functions.
void Capture(const char*, const char* text) { gReports += text; }
void CaptureChannel(int, const char* text) { gReports += text; }

// Gives each test a fresh heap, an empty gReports and the default memory functions. Tests that
// install hooks or change print state rely on TearDown to undo it, since these are globals shared
// with the following tests.
struct ShapeTest : testing::Test {
    // Backs the heap with 4 MB. The size matters to the test that creates a 30000x30000 shape and
    // expects a null result, because 900 million bytes cannot fit.
    std::vector<uint8_t> region = std::vector<uint8_t>(4 << 20);
    void SetUp() override {
        MEMCLASS_reset();
        SYS_printhook = Capture;
        gReports.clear();
        // An ASSERT rather than an EXPECT: without a heap, the allocations in the test body would
        // have nothing to draw on.
        ASSERT_GT(MEM_initadr(region.data(), uint32_t(region.size())), 0u);
        PRINT_init();
        // Device 4 becomes the capture target and device 1 is switched off, so printed text lands
        // in gReports.
        PRINT_setdevice(4, "capture", CaptureChannel);
        PRINT_enabledevice(4, 1);
        PRINT_enabledevice(1, 0);
    }
    void TearDown() override {
        // Puts back functions over the MEM heap, because the hook tests leave their own installed.
        // Blocks taken through a test's hooks must be destroyed before this point, or they would
        // go to the wrong free function.
        SHAPE_setmemfuncs([](const char* n, int32_t s, uint32_t f) { return MEM_alloc(n, s, f); },
                          [](const char* n, int32_t s, uint32_t o, uint32_t a, uint32_t f) {
                              // The shape hook receives offset before alignment while
                              // MEM_allocaligna takes alignment before offset, so o and a change
                              // places here.
                              return MEM_allocaligna(n, s, a, o, f, true);
                          },
                          [](void* b) { MEM_free(b); });
        PRINT_restore();
        PRINT_init();
        MEMCLASS_reset();
        SYS_printhook = SYS_fatalhook;
    }
    // Uses EXPECT because a function that returns a value cannot use ASSERT. After a failed build
    // the caller still gets whatever bytes were written, with the builder's error in the test
    // output.
    static datakit::Bytes Bank(const std::vector<datakit::ShapeSpec>& shapes, datakit::ShapeBankOptions o = {}) {
        datakit::Bytes b;
        std::string error;
        EXPECT_TRUE(datakit::ShapeBankBuild(shapes, o, &b, &error)) << error;
        return b;
    }
    // Leaves the other fields at their ShapeSpec defaults; a test sets just the extras it is
    // about, such as levels, a colour table or a long name.
    static datakit::ShapeSpec Def(const char* name, uint8_t type, int w, int h) {
        datakit::ShapeSpec s;
        s.name = name;
        s.type = type;
        s.width = w;
        s.height = h;
        return s;
    }
    // Passes the vector's real length as the bank size, so a test can shorten the bytes and have
    // the check notice.
    static bool Check(const datakit::Bytes& b, bool report = true) {
        return SHAPE_checkbank("t.fsh", b.data(), uint32_t(b.size()), report);
    }
};

// A long name replaces the directory name in lookups: the shape stored as lng1 answers to LongOne
// and no longer to lng1. Matching is case-sensitive and covers the whole name, so xyz does not
// find xyzw, and an empty name finds nothing.
TEST_F(ShapeTest, LooksShapesUpByLongNameOrDirectoryName) {
    auto twoLetters = Def("ab", 0x78, 4, 4);
    auto named = Def("lng1", 0x7D, 2, 2);
    named.hasLongName = true;
    named.longName = "LongOne";
    auto plain = Def("xyzw", 0x7E, 2, 2);
    datakit::Bytes b = Bank({twoLetters, named, plain});
    ASSERT_TRUE(Check(b));
    EXPECT_EQ(SHAPE_count(b.data()), 3);
    struct {
        const char* name;
        int index;  // -1: not found
    } cases[] = {{"ab", 0}, {"LongOne", 1}, {"lng1", -1}, {"xyzw", 2}, {"xyz", -1}, {"longone", -1}, {"", -1}};
    for (auto& c : cases) {
        SHAPE* found = SHAPE_search(b.data(), c.name);
        EXPECT_EQ(found, c.index < 0 ? nullptr : SHAPE_pointer(b.data(), c.index)) << c.name;
    }
    char name[4];
    // Compares four raw bytes, as the name field has no terminator: ab is padded with two zeros,
    // while a name like xyzw fills it completely.
    EXPECT_EQ(std::memcmp(SHAPE_name(b.data(), 0, name), "ab\0\0", 4), 0);
    EXPECT_STREQ(SHAPE_longname(SHAPE_pointer(b.data(), 1)), "LongOne");
    EXPECT_EQ(SHAPE_longname(SHAPE_pointer(b.data(), 2)), nullptr);
    EXPECT_EQ(gReports, "");
    // SHAPE_search failed silently above; SHAPE_locate gives the same null result but reports the
    // name.
    EXPECT_EQ(SHAPE_locate(b.data(), "none"), nullptr);
    EXPECT_EQ(gReports, "SHAPE_locate - 'none' SHAPE NOT FOUND\n");
}

TEST_F(ShapeTest, ShapeNumbersOutsideTheBank) {
    datakit::Bytes b = Bank({Def("a", 0x7D, 1, 1), Def("b", 0x7D, 1, 1)});
    // Number 2 is one past the last shape of a two-shape bank. It and 1000000 give null without a
    // report, whereas the negative and the much larger number below are also reported.
    EXPECT_EQ(SHAPE_pointer(b.data(), 2), nullptr);
    EXPECT_EQ(SHAPE_pointer(b.data(), 1000000), nullptr);
    EXPECT_EQ(gReports, "");
    for (int n : {-1, 2000000}) {
        gReports.clear();
        EXPECT_EQ(SHAPE_pointer(b.data(), n), nullptr);
        // Available reads 1 here for a bank of two shapes, the last valid number, while the
        // SHAPE_name report further down gives 2, the count.
        EXPECT_EQ(gReports, "SHAPE_pointer - INVALID SHAPE NUMBER\n requested: " + std::to_string(n) +
                                ", available: 1\n");
    }
    gReports.clear();
    char name[4] = {'x', 'x', 'x', 'x'};
    SHAPE_name(b.data(), 2, name);
    // On a bad number SHAPE_name overwrites the caller's buffer with zeros instead of leaving the
    // old characters there.
    EXPECT_EQ(std::memcmp(name, "\0\0\0\0", 4), 0);
    EXPECT_EQ(gReports, "SHAPE_name - INVALID SHAPE NUMBER\n requested: 2, available: 2\n");
}

// Shows that the signature decides acceptance and the version decides just the warning. The
// version's first character does not matter (G264 and a300 both pass quietly); 259, four zero
// bytes and the unreadable G2x4 are taken as old but still accepted.
TEST_F(ShapeTest, SignaturesAndVersions) {
    struct {
        const char* signature;
        const char* version;
        bool accepted;
        bool warns;
    } cases[] = {
        {"SHPI", "G264", true, false}, {"SHPS", "a300", true, false}, {"SHPI", "G259", true, true},
        {"SHPI", "\0\0\0\0", true, true}, {"SHPI", "G2x4", true, true}, {"SHPP", "G264", false, false},
        {"TEXI", "G264", false, false},
    };
    for (auto& c : cases) {
        datakit::ShapeBankOptions o;
        o.signature = c.signature;
        // The explicit length of 4 keeps the version made of zero bytes; built from the pointer
        // alone, the string would end at the first zero and be empty.
        o.version = std::string(c.version, 4);
        datakit::Bytes b = Bank({Def("a", 0x7D, 1, 1)}, o);
        gReports.clear();
        EXPECT_EQ(Check(b), c.accepted) << c.signature << " " << c.version;
        EXPECT_EQ(gReports.find("OLD SHAPEFILE VERSION") != std::string::npos, c.warns) << gReports;
        EXPECT_EQ(gReports.find("UNRECOGNIZED SHAPEFILE SIGNATURE") != std::string::npos, !c.accepted);
        gReports.clear();
        // Turning reports off must not change the verdict, just the output.
        EXPECT_FALSE(SHAPE_checkbank("t", b.data(), uint32_t(b.size()), false) != c.accepted);
        EXPECT_EQ(gReports, "") << "the quiet form prints nothing";
    }
    // SHAPE_count recognises more signatures than SHAPE_checkbank was shown to accept above: TEXZ
    // counts without a report. XYZW is reported, yet its count is still returned.
    datakit::ShapeBankOptions tex;
    tex.signature = "TEXZ";
    datakit::Bytes t = Bank({Def("a", 0x7D, 1, 1)}, tex);
    gReports.clear();
    EXPECT_EQ(SHAPE_count(t.data()), 1);
    EXPECT_EQ(gReports, "");
    tex.signature = "XYZW";
    t = Bank({Def("a", 0x7D, 1, 1)}, tex);
    EXPECT_EQ(SHAPE_count(t.data()), 1);
    EXPECT_NE(gReports.find("SHAPE_count - UNRECOGNIZED SHAPE SIGNATURE"), std::string::npos);
    datakit::Bytes ok = Bank({Def("a", 0x7D, 1, 1)});
    EXPECT_EQ(SHAPE_version(ok.data()), 264);
}

// Breaks one field at a time in a good bank. The header is 16 bytes with the count at byte 8;
// directory entries follow at 8 bytes each, so the first offset is at byte 20 and the second at
// byte 28.
TEST_F(ShapeTest, RefusesBanksWhoseRecordsLieOutsideTheBytesRead) {
    auto s = Def("a", 0x78, 4, 4);
    s.hasLongName = true;
    s.longName = "alpha";
    s.hasComment = true;
    s.comment = datakit::Bytes(5, 'c');
    datakit::Bytes good = Bank({s, Def("b", 0x7D, 2, 2)});
    ASSERT_TRUE(Check(good, false));
    // Takes the bank by value and returns the patched copy, so good stays intact for the next
    // case.
    auto put32 = [](datakit::Bytes b, size_t at, uint32_t v) {
        std::memcpy(b.data() + at, &v, 4);
        return b;
    };
    uint32_t first;
    std::memcpy(&first, good.data() + 20, 4);
    // The chain case rewrites the record's first word: the low byte keeps type 0x78 and the upper
    // three bytes become the link, 0x7F00 or 32512, far past the end. In the image case 0x01000100
    // sets width and height to 256 each, so the 16-bit pixels would need 131072 bytes.
    std::vector<std::pair<const char*, datakit::Bytes>> bad = {
        {"count past the directory", put32(good, 8, 1000)},
        {"negative count", put32(good, 8, 0xFFFFFFFF)},
        {"directory offset past the end", put32(good, 28, uint32_t(good.size()))},
        {"directory offset into the header", put32(good, 20, 4)},
        {"chain offset past the end", put32(good, first, 0x7F0000 | 0x78)},
        {"image larger than the bank", put32(good, first + 4, 0x01000100)},
        {"truncated", datakit::Bytes(good.begin(), good.end() - 20)},
        {"shorter than a header", datakit::Bytes(good.begin(), good.begin() + 12)},
    };
    for (auto& [what, b] : bad) {
        gReports.clear();
        EXPECT_FALSE(Check(b)) << what;
        // A refusal must come with a report, so that someone loading a damaged bank learns why it
        // failed.
        EXPECT_NE(gReports, "") << what;
    }
}

// Records whose sizes fit but which the converters could not use: a swizzled size the swizzled
// order cannot address, a colour table without entries, a packed stream that does not decode.
TEST_F(ShapeTest, RefusesRecordsTheConvertersCannotUse) {
    struct Case {
        int width, height, levels;
        // 16x4 with two further levels passes because 8x2 and 4x1 also fit, and 12x4 passes as
        // three 4x4 squares. 8x6 fails as 6 is not a power of two; 12x8 and 24x16 fail because the
        // longer side is not a multiple of the shorter.
        bool accepted;
    } sizes[] = {{8, 8, 0, true}, {16, 4, 2, true}, {12, 4, 0, true}, {6, 6, 0, false},
                 {8, 6, 0, false}, {12, 8, 0, false}, {24, 16, 1, false}};
    for (const Case& c : sizes) {
        auto s = Def("sw", 0x7D, c.width, c.height);
        s.levels = c.levels;
        s.swizzled = true;
        EXPECT_EQ(Check(Bank({s}), false), c.accepted) << c.width << "x" << c.height << " levels " << c.levels;
    }
    // The same 6x6 size that was refused as swizzled passes as a linear image, which shows the
    // refusal comes from the layout and not from the size.
    auto plain = Def("ln", 0x7D, 6, 6);
    datakit::Bytes linear = Bank({plain});
    EXPECT_TRUE(Check(linear, false));
    uint32_t image;
    std::memcpy(&image, linear.data() + 20, 4);
    // The value of side doubles as a byte position in the record: 4 is the width field and 6 the
    // height field, each 16 bits.
    for (int side : {4, 6}) {
        for (int16_t value : {0, -1}) {
            datakit::Bytes b = linear;
            std::memcpy(b.data() + image + side, &value, 2);
            EXPECT_FALSE(Check(b, false)) << (side == 4 ? "width " : "height ") << value;
        }
    }

    auto p = Def("pal", FSH_P_8, 4, 4);
    p.clutType = SHP_CLUT8888;
    p.clutEntries = 4;
    datakit::Bytes bank = Bank({p});
    ASSERT_TRUE(Check(bank, false));
    const SHAPE* clut = SHAPE_findclut(SHAPE_pointer(bank.data(), 0));
    ASSERT_NE(clut, nullptr);
    // Keeps the table's position as an offset, because the pointer belongs to bank while the
    // patches below go into separate copies. For a colour table the width field at byte 4 holds
    // the number of entries.
    size_t at = size_t(reinterpret_cast<const uint8_t*>(clut) - bank.data());
    for (int16_t width : {0, -1}) {
        datakit::Bytes b = bank;
        std::memcpy(b.data() + at + 4, &width, 2);
        EXPECT_FALSE(Check(b, false)) << "colour table width " << width;
    }

    auto pk = Def("pk", 0x7D, 8, 8);
    pk.pixels.assign(256, 7);
    pk.packed = true;
    datakit::Bytes packed = Bank({pk});
    ASSERT_TRUE(Check(packed, false));
    uint32_t first;
    std::memcpy(&first, packed.data() + 20, 4);
    const uint8_t* stream = packed.data() + first + 16;
    // Finds the first command byte of the packed stream. After two leading bytes come one or two
    // size fields (bit 0 of the first byte), of three or four bytes each (bit 7). With both bits
    // clear that is 1 * 3 + 2 = 5 bytes; with both set, 2 * 4 + 2 = 10.
    size_t commands = first + 16 + ((stream[0] & 1) ? 2 : 1) * ((stream[0] & 0x80) ? 4 : 3) + 2;
    packed[commands] = 0x00;  // a back-copy from before the start
    packed[commands + 1] = 0xFF;
    EXPECT_FALSE(Check(packed, false));
}

// Just the part after the last separator is searched for a dot, so tracks\a.b\level still gains
// the extension. A name with another extension, such as level.dat, is kept as it is.
TEST_F(ShapeTest, FileNamesGainTheBankExtension) {
    struct {
        const char* in;
        const char* out;
    } cases[] = {{"level", "level.fsh"},
                 {"tracks\\a.b\\level", "tracks\\a.b\\level.fsh"},
                 {"c:sky", "c:sky.fsh"},
                 {"data/x.y/z", "data/x.y/z.fsh"},
                 {"level.dat", "level.dat"},
                 {"a.b\\c.fsh", "a.b\\c.fsh"}};
    for (auto& c : cases) {
        char out[64];
        EXPECT_STREQ(SHAPE_filename(out, c.in), c.out);
    }
}

// Sizes include the 16-byte header, and levels counts the smaller images after the full one: 8x8
// with 3 levels holds 64 + 16 + 4 + 1 pixels. DXT sizes round up to 4x4 blocks, so 5x3 spans two
// blocks of 8 bytes and gives 16 + 16 = 32.
TEST_F(ShapeTest, ImageSizes) {
    struct {
        int type, width, height, levels, swizzled, size;
    } cases[] = {
        {0x60, 5, 3, 0, 0, 32},                             // one DXT1 block
        {0x61, 8, 8, 1, 0, 16 + 64 + 16},                   // the level of 4x4 still one block
        {0x62, 1, 1, 2, 0, 16 + 3 * 16},                    // every level a block
        {0x7D, 8, 8, 3, 0, 16 + (64 + 16 + 4 + 1) * 4},     // full chain
        {0x7E, 3, 1, 0, 0, 16 + 6},                         // 15 counts as 16
        {0x79, 3, 2, 0, 0, 16 + 2 * 2},                     // rows padded to whole bytes
        {0x7F, 4, 2, 1, 0, 16 + 24 + 6},                    // 2x1 level
        {0x6E, 10, 10, 0, 0, 0},                            // no bits: no header either
        {0x20, 20, 1, 0, 1, 16 + 24 * 2},                   // 16..23 padded to 24, 15 bits as 16
        {0x21, 10, 1, 0, 1, 16 + 18 * 4},                   // 8..15 gain 8
        {0x21, 10, 1, 0, 0, 16 + 40},
    };
    for (auto& c : cases)
        EXPECT_EQ(SHAPE_imagesize(c.type, c.width, c.height, c.levels, c.swizzled), c.size)
            << std::hex << c.type << std::dec << " " << c.width << "x" << c.height;
}

TEST_F(ShapeTest, RecordSizesAndTheChainOfAWrittenBank) {
    auto s = Def("a", 0x7B, 5, 3);
    s.clutType = 0x24;
    s.clutEntries = 256;
    s.hasLongName = true;
    s.longName = "abc";
    s.hasComment = true;
    s.comment = datakit::Bytes(3, 'x');
    s.hasStampack = true;
    s.stampackLength = 64;
    datakit::Bytes b = Bank({s});
    ASSERT_TRUE(Check(b));
    SHAPE* shp = SHAPE_pointer(b.data(), 0);
    // The chain total checked below follows from these sizes, each start rounded up to 16: the
    // image ends at 31, so the table starts at 32 and ends at 816. The long name takes 8 bytes and
    // the comment moves to 832; that ends at 843, so the stampack starts at 848 and ends at 928.
    EXPECT_EQ(SHAPE_size(shp), 16 + 15);
    EXPECT_EQ(SHAPE_rowbytes(shp), 5);
    SHAPE* clut = SHAPE_findclut(shp);
    ASSERT_NE(clut, nullptr);
    EXPECT_EQ(clut->type, 0x24);
    EXPECT_EQ(SHAPE_size(clut), 16 + 768);
    EXPECT_STREQ(SHAPE_longname(shp), "abc");
    uint8_t* comment = static_cast<uint8_t*>(SHAPE_comment(shp));
    ASSERT_NE(comment, nullptr);
    EXPECT_EQ(std::memcmp(comment, "xxx", 3), 0);
    // The walkers return the payload, not the record, so the test steps back over the header to
    // size it. Header lengths differ by kind: 8 bytes for a comment, 16 for a stampack and 4 for a
    // long name.
    EXPECT_EQ(SHAPE_size(reinterpret_cast<SHAPE*>(comment - 8)), 11);
    uint8_t* payload = static_cast<uint8_t*>(SHAPE_stampack(shp));
    ASSERT_NE(payload, nullptr);
    EXPECT_EQ(SHAPE_size(reinterpret_cast<SHAPE*>(payload - 16)), 80);
    EXPECT_EQ(SHAPE_size(reinterpret_cast<SHAPE*>(SHAPE_longname(shp) - 4)), 8);
    // Records after the first start on 16-byte boundaries: 32, 816, 832, 848 + 80.
    EXPECT_EQ(SHAPE_chainsize(shp), 928);
    // Each walker starts at the record it is given.
    EXPECT_EQ(SHAPE_findclut(clut), clut);
    EXPECT_STREQ(SHAPE_longname(clut), "abc");
    // Walks go forward along the links, and the comment comes before the stampack, so starting
    // from the stampack misses it.
    EXPECT_EQ(SHAPE_comment(reinterpret_cast<SHAPE*>(payload - 16)), nullptr);
    EXPECT_EQ(SHAPE_longname(nullptr), nullptr);
    EXPECT_EQ(gReports, "");
    // An unknown record type is reported and walked all the same.
    datakit::Bytes odd = b;
    uint32_t first;
    std::memcpy(&first, b.data() + 20, 4);
    // Replaces the type byte alone; the three link bytes behind it survive, which is why the long
    // name can still be reached.
    odd[first] = 0x03 | 0x50;  // 0x53: no bits per pixel
    EXPECT_STREQ(SHAPE_longname(reinterpret_cast<SHAPE*>(odd.data() + first)), "abc");
    EXPECT_EQ(gReports, "SHAPE_longname - INVALID SHAPE TYPE ($53)\n");
}

TEST_F(ShapeTest, PackedRecordsAndPackedBanks) {
    auto s = Def("pk", 0x7D, 8, 8);
    s.pixels.assign(256, 7);
    s.packed = true;
    datakit::Bytes b = Bank({s});
    ASSERT_TRUE(Check(b));
    SHAPE* shp = SHAPE_pointer(b.data(), 0);
    // 0xFD is 0x7D with bit 7 set. SHAPE_size still gives the unpacked size, 8 * 8 * 4 bytes plus
    // the header, which it has to take from the stream.
    EXPECT_EQ(shp->type, 0xFD);
    EXPECT_EQ(SHAPE_size(shp), 16 + 256);
    EXPECT_EQ(SHAPE_rowbytes(shp), 32);
    // The report does not stop the call: the row size of the unpacked image, 8 * 4 = 32, is
    // returned as well.
    EXPECT_EQ(gReports, "SHAPE_rowbytes - PACKED SHAPES NOT SUPPORTED. PACKTYPE fd\n");
    datakit::Bytes broken = b;
    uint32_t first;
    std::memcpy(&first, b.data() + 20, 4);
    std::memcpy(broken.data() + first + 16, "\x12\x34\x56\x78", 4);
    gReports.clear();
    EXPECT_EQ(SHAPE_size(reinterpret_cast<SHAPE*>(broken.data() + first)), 0);
    // The four bytes are printed in the order they are stored, so the text reads 12345678 and not
    // the little-endian value 78563412.
    EXPECT_EQ(gReports,
              "SHAPE_size - UNABLE TO DETERMINE SIZE OF PACKED SHAPE DATA.\nFIRST LONG OF SHAPE DATA IS 12345678");
    EXPECT_FALSE(Check(broken, false));

    datakit::ShapeBankOptions o;
    o.packBank = true;
    datakit::Bytes packed = Bank({Def("a", 0x78, 16, 16)}, o);
    // A packed bank must be unpacked whole before it can be checked; the unpacked size is asked
    // for first, to give the output buffer its length.
    int size = unpacksizebuffer(packed.data(), int(packed.size()));
    datakit::Bytes plain(size);
    ASSERT_EQ(unpackbuffer(plain.data(), size, packed.data(), int(packed.size())), size);
    EXPECT_TRUE(Check(plain));
    EXPECT_EQ(SHAPE_size(SHAPE_pointer(plain.data(), 0)), 16 + 512);
}

TEST_F(ShapeTest, CreateshapeRefusesWhatAHeapCannotHold) {
    struct {
        int width, height, depth;
        // Two limits apply in turn. 30000x30000 is 900 million pixels and passes the dimension
        // test, but at 32 bits it needs 3.6e9 bytes, more than an int can return, and fails as too
        // large. At 8 bits the same dimensions are accepted.
        const char* report;  // start of the report, or null when accepted
    } cases[] = {
        {65537, 1, 32, "createshape - INVALID SHAPE DIMENSIONS\nrequested: 65537x1x32 maximum: 65536x65536\n"},
        {40000, 40000, 32, "createshape - INVALID SHAPE DIMENSIONS\nrequested: 40000x40000x32"},
        {65536, 65536, 8, "createshape - INVALID SHAPE DIMENSIONS"},  // the product wraps in 32 bits
        {0, 5, 32, "createshape - INVALID SHAPE DIMENSIONS"},
        {30000, 30000, 32, "createshape - SHAPE TOO LARGE"},           // 3.6e9 bytes
        {4, 4, 12, "createshape - INVALID DEPTH\nrequested: 4x4x12 BPP MUST BE 1,4,8,15,16,24,OR 32\n"},
        {30000, 30000, 8, nullptr},
    };
    for (auto& c : cases) {
        gReports.clear();
        int size = createshape(c.width, c.height, c.depth, 0);
        if (c.report) {
            EXPECT_EQ(size, 0) << c.width << "x" << c.height;
            // Searching backwards from position 0 can match at the start alone, so this tests that
            // the report begins with the given text.
            EXPECT_EQ(gReports.rfind(c.report, 0), 0u) << gReports;
        } else {
            EXPECT_EQ(size, 900000000);
            EXPECT_EQ(gReports, "");
        }
    }
    // The level sum stops after the first 1x1 level.
    EXPECT_EQ(createshape(4, 2, 32, 9), (8 + 2 + 1) * 4);
    // Five 4-bit pixels take 20 bits, rounded up to 3 bytes a row, for three rows. The result
    // counts pixel bytes without a record header.
    EXPECT_EQ(createshape(5, 3, 4, 0), 3 * 3);
    EXPECT_EQ(SHAPE_createsize(30000, 30000, 32, 0, 0, 0, 64), 0);
    EXPECT_EQ(SHAPE_create(30000, 30000, 8, 0, 0, 0, 0, 64), nullptr) << "more than the heap holds";
}

TEST_F(ShapeTest, CreateLaysOutImageTableCommentAndStampack) {
    // With a colour table the 31 bytes of header and pixels are padded to 32 before it. The next
    // line has no table, and there the comment (8 + 10) and stampack (16 + 64) follow without
    // padding. A depth of 0 is sized as 32 bits, 64 bytes for 4x4.
    EXPECT_EQ(SHAPE_createsize(5, 3, 8, 32, 0, 0, 0), 32 + 16 + 1024);
    EXPECT_EQ(SHAPE_createsize(5, 3, 8, 0, 0, 10, 64), 16 + 15 + 18 + 80);
    EXPECT_EQ(SHAPE_createsize(4, 4, 0, 0, 0, 0, 0), 16 + 64);
    SHAPE* shp = SHAPE_create(5, 3, 8, 32, 0, 0, 4, 64);
    ASSERT_NE(shp, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(shp) % 16, 0u);
    EXPECT_STREQ(MEM_getname(shp), "SHP5x3x8");
    EXPECT_EQ(MEM_size(shp), uint32_t(SHAPE_createsize(5, 3, 8, 32, 0, 4, 64)));
    EXPECT_EQ(shp->type, 0x7B);
    EXPECT_EQ(shp->width, 5);
    EXPECT_EQ(shp->height, 3);
    SHAPE* clut = SHAPE_findclut(shp);
    ASSERT_NE(clut, nullptr);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(clut) - reinterpret_cast<uint8_t*>(shp), 32);
    EXPECT_EQ(clut->type, 0x2A);
    EXPECT_EQ(clut->width, 256);
    const uint8_t* e = reinterpret_cast<uint8_t*>(clut) + 16;
    // The created table is an opaque grey ramp: entry 200 has 0xC8, which is 200, in its three
    // colour bytes and 0xFF in the last.
    EXPECT_EQ(std::memcmp(e + 4 * 200, "\xC8\xC8\xC8\xFF", 4), 0);
    uint8_t* comment = static_cast<uint8_t*>(SHAPE_comment(shp));
    ASSERT_NE(comment, nullptr);
    EXPECT_EQ(comment - reinterpret_cast<uint8_t*>(clut), 16 + 1024 + 8);
    uint8_t* payload = static_cast<uint8_t*>(SHAPE_stampack(shp));
    ASSERT_NE(payload, nullptr);
    // SHAPE_create puts the stampack header directly behind the 4 comment bytes. The chain size
    // below adds 4 bytes there, because a copy starts each record on a 16-byte boundary; a copy
    // can therefore be larger than the block it came from.
    EXPECT_EQ(payload - comment, 4 + 16);
    EXPECT_EQ(payload[-16 + 4], 0) << "length field left 0";

    // The copy keeps every record and says who wrote the stampack record.
    EXPECT_EQ(SHAPE_chainsize(shp), 32 + 1040 + 12 + 4 + 80);
    SHAPE* copy = SHAPE_copy(shp);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(SHAPE_findclut(copy)->width, 256);
    // The copy writes Vexl and the record's length field as text into the payload. The length was
    // left 0 at creation, hence Vexl0.
    EXPECT_STREQ(static_cast<char*>(SHAPE_stampack(copy)), "Vexl0");
    EXPECT_EQ(MEM_gettype(copy) & MEM_CLASSALIGN, MEM_CLASSALIGN);
    SHAPE_destroy(copy);
    SHAPE_destroy(shp);
    EXPECT_EQ(gReports, "");
    SHAPE_destroy(nullptr);
    EXPECT_EQ(gReports, "SHAPE_destroy - NULL POINTER ILLEGAL FOR SHAPE\n");

    // A table of another depth: 16 entries of bytes 0xFF.
    SHAPE* p4 = SHAPE_create(3, 3, 4, 24, 0, 0, 0, 0);
    ASSERT_NE(p4, nullptr);
    SHAPE* t = SHAPE_findclut(p4);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->type, 0x24);
    EXPECT_EQ(t->width, 16);
    // 16 entries of 3 bytes fill 48 bytes behind the table's header, so index 47 is the last of
    // them.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(t)[16 + 47], 0xFF);
    EXPECT_EQ(SHAPE_chainsize(p4), int(MEM_size(p4)));
    SHAPE_destroy(p4);
}

TEST_F(ShapeTest, CopiesStampackRecordsOfABank) {
    auto with64 = Def("a", 0x7D, 2, 2);
    with64.hasLongName = true;
    with64.longName = "named";
    with64.hasStampack = true;
    with64.stampackLength = 64;
    with64.stampack.assign(64, 0xAA);
    auto empty = Def("b", 0x7D, 2, 2);
    empty.hasStampack = true;
    empty.stampackPayload = false;
    empty.stampackLength = 77;
    datakit::Bytes b = Bank({with64, empty});
    SHAPE* copy = SHAPE_copy(SHAPE_pointer(b.data(), 0));
    ASSERT_NE(copy, nullptr);
    // The copy's block takes the shape's long name as its memory name.
    EXPECT_STREQ(MEM_getname(copy), "named");
    uint8_t* payload = static_cast<uint8_t*>(SHAPE_stampack(copy));
    EXPECT_STREQ(reinterpret_cast<char*>(payload), "Vexl64");
    // The text Vexl64 and its terminator occupy bytes 0 to 6, so byte 7 is the first that must
    // still hold the source's 0xAA.
    EXPECT_EQ(payload[7], 0xAA);
    SHAPE_destroy(copy);

    // This stampack states a length of 77 but has no payload. It counts as its 16-byte header
    // alone, is copied unchanged, and SHAPE_stampack gives null for it.
    SHAPE* src = SHAPE_pointer(b.data(), 1);
    int size = SHAPE_chainsize(src);
    EXPECT_EQ(size, 32 + 16);
    copy = SHAPE_copy(src);
    ASSERT_NE(copy, nullptr);
    const uint8_t* i0 = reinterpret_cast<const uint8_t*>(src) + SHAPE_nextoffset(src);
    const uint8_t* i1 = reinterpret_cast<const uint8_t*>(copy) + SHAPE_nextoffset(copy);
    EXPECT_EQ(std::memcmp(i0, i1, 16), 0);
    EXPECT_EQ(SHAPE_stampack(copy), nullptr);
    SHAPE_destroy(copy);
}

// Where the bank's first shape starts.
size_t FirstRecord(const datakit::Bytes& bank) {
    uint32_t at;
    std::memcpy(&at, bank.data() + 20, 4);
    return at;
}

// The data offset names bytes past the record's header and offset, inside the bank.
TEST_F(ShapeTest, RefusesPixelsKeptWhereNoRecordCanHaveThem) {
    auto s = Def("a", SHP_8888, 2, 2);
    s.pixelsApart = true;
    datakit::Bytes good = Bank({s});
    ASSERT_TRUE(Check(good, false));
    const size_t at = FirstRecord(good);
    uint32_t apart;
    std::memcpy(&apart, good.data() + at + 16, 4);
    // The builder put the 16 pixel bytes at the very end of the bank, so apart is the largest
    // offset that still fits and apart + 1 runs one byte over.
    ASSERT_EQ(at + apart + 16, good.size());
    const struct {
        uint32_t offset;
        bool accepted;
    } cases[] = {{0, false}, {16, false}, {19, false}, {20, true}, {apart, true}, {apart + 1, false}, {0xFFFFFFF0u, false}};
    for (const auto& c : cases) {
        datakit::Bytes b = good;
        std::memcpy(b.data() + at + 16, &c.offset, 4);
        gReports.clear();
        EXPECT_EQ(Check(b), c.accepted) << c.offset;
        EXPECT_EQ(gReports.find("CORRUPT SHAPEFILE") != std::string::npos, !c.accepted) << c.offset;
    }
}

// A copy holds its pixels and colour entries behind each header: the source's offsets lead
// outside the copy.
TEST_F(ShapeTest, CopiesTakeThePixelsKeptElsewhere) {
    auto image = Def("img", SHP_8888, 2, 2);
    // Sixteen different values, so pixels copied from a wrong position would show up in the
    // comparison.
    image.pixels = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    image.hasLongName = true;
    image.longName = "image";
    image.pixelsApart = true;
    datakit::Bytes bank = Bank({image});
    ASSERT_TRUE(Check(bank, false));
    SHAPE* copy = SHAPE_copy(SHAPE_pointer(bank.data(), 0));
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->flags & SHAPE_DATAOFFSET);
    EXPECT_EQ(datakit::Bytes(SHAPE_data(copy), SHAPE_data(copy) + 16), image.pixels);
    EXPECT_STREQ(SHAPE_longname(copy), "image");
    SHAPE_destroy(copy);

    // A colour table kept elsewhere: the converted shape's table is a copy of it.
    auto paletted = Def("pal", FSH_P_8, 2, 2);
    paletted.pixels = {0, 1, 1, 0};
    paletted.clutType = SHP_CLUT8888;
    paletted.clutEntries = 2;
    paletted.clut = {0x10, 0x20, 0x30, 0xFF, 0x40, 0x50, 0x60, 0xFF};
    paletted.clutApart = true;
    datakit::Bytes pb = Bank({paletted});
    ASSERT_TRUE(Check(pb, false));
    SHAPE* converted = SHAPE_converttype(SHAPE_pointer(pb.data(), 0), SHP_8888);
    ASSERT_NE(converted, nullptr);
    // Converting to 32-bit pixels keeps the colour table in the chain, so the table has to be
    // copied along with its entries.
    const SHAPE* table = SHAPE_findclut(converted);
    ASSERT_NE(table, nullptr);
    EXPECT_FALSE(table->flags & SHAPE_DATAOFFSET);
    EXPECT_EQ(datakit::Bytes(SHAPE_data(table), SHAPE_data(table) + 8), paletted.clut);
    uint32_t second, entry;
    std::memcpy(&second, SHAPE_data(converted) + 4, 4);
    std::memcpy(&entry, paletted.clut.data() + 4, 4);
    EXPECT_EQ(second, entry) << "the second pixel takes the second entry";
    SHAPE_destroy(converted);
}

// Blocks of exactly the size asked for, with guard bytes behind them that a copy must leave.
constexpr size_t kGuard = 16;
// The block is a 4-byte size, the requested bytes and then 16 guard bytes of 0xA5; the caller gets
// the address behind the size. GuardIntact and GuardedFree step back over that field, so they work
// just with blocks made here.
void* GuardedAlloc(const char*, int32_t size, uint32_t) {
    auto* block = static_cast<uint8_t*>(std::malloc(sizeof(int32_t) + size_t(size) + kGuard));
    std::memcpy(block, &size, sizeof(size));
    std::memset(block + sizeof(size) + size, 0xA5, kGuard);
    return block + sizeof(size);
}
// Ignores offset and alignment, so the block sits 4 bytes past what malloc returned. Records are
// read with byte alignment and can live there.
void* GuardedAllocAlign(const char* name, int32_t size, uint32_t, uint32_t, uint32_t flags) {
    return GuardedAlloc(name, size, flags);
}
void GuardedFree(void* block) { std::free(static_cast<uint8_t*>(block) - sizeof(int32_t)); }
bool GuardIntact(const void* block) {
    int32_t size;
    const auto* b = static_cast<const uint8_t*>(block);
    std::memcpy(&size, b - sizeof(size), sizeof(size));
    for (size_t i = 0; i < kGuard; ++i)
        if (b[size + int32_t(i)] != 0xA5) return false;
    return true;
}

// A record of a type without a size still has its type and link, which the copy writes.
TEST_F(ShapeTest, CopiesOfAChainWithASizelessRecordStayInsideTheirBlock) {
    auto s = Def("a", SHP_8888, 2, 2);
    s.hasLongName = true;
    s.longName = "a name of some length";
    datakit::Bytes bank = Bank({s});
    SHAPE* shp = SHAPE_pointer(bank.data(), 0);
    bank[FirstRecord(bank) + SHAPE_nextoffset(shp)] = 0x00;  // the long name's record becomes one of type 0
    ASSERT_TRUE(Check(bank, false));
    SHAPE_setmemfuncs(GuardedAlloc, GuardedAllocAlign, GuardedFree);
    SHAPE* copy = SHAPE_copy(SHAPE_pointer(bank.data(), 0));
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(GuardIntact(copy));
    // The link is 32 because the 2x2 image takes 16 bytes of header and 16 of pixels. The block
    // must have room for the type and link bytes written there, though the record's own size is 0.
    EXPECT_EQ(SHAPE_nextoffset(copy), 32u);
    SHAPE_destroy(copy);
}

// Records come from the hooks the program installs, with the arguments they expect.
std::string gHookCalls;
// Returns null on purpose: records must come from the aligned hook, and a call to this one would
// make the creation below fail.
void* HookAlloc(const char*, int32_t, uint32_t) { return nullptr; }
void* HookAllocAlign(const char* name, int32_t size, uint32_t offset, uint32_t alignment, uint32_t memflags) {
    gHookCalls += std::string("align ") + (name ? name : "(none)") + " " + std::to_string(size) + " " +
                  std::to_string(offset) + " " + std::to_string(alignment) + " " + std::to_string(memflags) + "\n";
    return MEM_allocaligna(name, size, alignment, offset, memflags, true);
}
void HookFree(void* block) {
    gHookCalls += std::string("free ") + std::to_string(reinterpret_cast<SHAPE*>(block)->type) + "\n";
    MEM_free(block);
}

TEST_F(ShapeTest, MemoryHooksAndTheTableAssert) {
    SHAPE_setmemfuncs(HookAlloc, HookAllocAlign, HookFree);
    gHookCalls.clear();
    SHAPE* shp = SHAPE_create(2, 2, 16, 0, 0, MEM_HIGH, 0, 0);
    ASSERT_NE(shp, nullptr);
    SHAPE* copy = SHAPE_copy(shp);
    SHAPE_destroy(copy);
    SHAPE_destroy(shp);
    // Both blocks are 24 bytes, the header plus four 16-bit pixels, with offset 0 and alignment
    // 16. The copy has no long name and so passes a null name. Each free shows type 0, as
    // SHAPE_destroy clears the type byte before it calls the hook.
    EXPECT_EQ(gHookCalls, "align SHP2x2x16 24 0 16 256\nalign (none) 24 0 16 1024\nfree 0\nfree 0\n");

    // An unknown record type asserts; after Ignore the walk goes on.
    std::string box;
    // Answers the assert's message box with Ignore and keeps its text, so the test runs unattended
    // and the walk continues.
    Win_SetMessageBoxHook([&](const MsgBoxInfo& info) {
        box = info.text;
        return IDIGNORE;
    });
    // A hand-made chain: type 0x53 with a link of 32, then a 0x2A table at byte 32 whose link is
    // 0. SHAPE_findclut asserts on the unknown type, where SHAPE_longname prints a report.
    alignas(16) uint8_t chain[64] = {0x53, 32, 0, 0};
    chain[32] = 0x2A;
    EXPECT_EQ(SHAPE_findclut(reinterpret_cast<SHAPE*>(chain)), reinterpret_cast<SHAPE*>(chain + 32));
    Win_SetMessageBoxHook(nullptr);
    EXPECT_NE(box.find("SHAPE_is(shp) != 0"), std::string::npos) << box;
    EXPECT_NE(box.find("cmn\\shpclut"), std::string::npos) << box;
}

TEST_F(ShapeTest, PixelAddresses) {
    auto linear = Def("lin", 0x7D, 8, 4);
    linear.levels = 2;
    auto nibble = Def("p4", 0x79, 5, 3);
    auto swz = Def("swz", 0x7D, 8, 8);
    swz.swizzled = true;
    swz.levels = 1;
    auto dxt1 = Def("d1", 0x60, 8, 8);
    auto dxt5 = Def("d5", 0x62, 16, 8);
    dxt5.levels = 1;
    auto odd = Def("d1n", 0x60, 20, 20);  // not a power of two: level 1 is 10x10, i.e. 3x3 blocks
    odd.levels = 2;
    auto nibbleMips = Def("p4m", 0x79, 5, 4);  // odd rows of 4-bit pixels round up to bytes
    nibbleMips.levels = 1;
    datakit::Bytes b = Bank({linear, nibble, swz, dxt1, dxt5, odd, nibbleMips});
    // Here shape is the position in the bank above and byte counts from the start of the pixel
    // data. For linear pixels (3, 2) in a width of 8 is pixel 19; for swizzled ones the bits of x
    // and y alternate, so (3, 0) is pixel 5 and (0, 1) pixel 2. DXT positions resolve to a whole
    // block: (5, 6) lies in the fourth block of 8x8.
    struct {
        int shape, x, y, level, byte;
    } cases[] = {
        {0, 0, 0, 0, 0},       {0, 3, 2, 0, (2 * 8 + 3) * 4},  {0, 1, 1, 1, (32 + 4 + 1) * 4},
        {0, 0, 0, 2, (32 + 8) * 4},
        {1, 3, 1, 0, (1 * 24 + 12) / 8},  // rows rounded to whole bytes
        {2, 3, 0, 0, 5 * 4},   {2, 0, 1, 0, 2 * 4},            {2, 1, 1, 1, (64 + 3) * 4},
        {3, 5, 6, 0, 3 * 8},   {3, 3, 3, 0, 0},
        {4, 13, 5, 0, (1 * 4 + 3) * 16},  {4, 0, 0, 1, 8 * 16},   // level 1 is 2x1 blocks
        // Levels start where the size rule ends the level before, so they never overlap.
        {5, 0, 0, 1, 25 * 8},  {5, 0, 0, 2, 25 * 8 + 9 * 8},
        {6, 0, 0, 1, 3 * 4},
    };
    for (auto& c : cases) {
        SHAPE* shp = SHAPE_pointer(b.data(), c.shape);
        EXPECT_EQ(SHAPE_getpixeladdress(shp, c.x, c.y, c.level) - SHAPE_data(shp), c.byte)
            << c.shape << " (" << c.x << "," << c.y << ") level " << c.level;
    }
    // The second 4-bit pixel starts in the middle of a byte, which the byte address cannot
    // express; the bit offset can.
    EXPECT_EQ(SHAPE_getpixelbitoffset(SHAPE_pointer(b.data(), 1), 1, 0, 0), 4u);
    // A 16x4 level is a row of 4x4 squares, so x = 4 starts the second one, 16 pixels in.
    EXPECT_EQ(SHAPE_getpixeloffset(4, 0, 16, 4, 32), 16u * 32);
    // In 2x8 the squares are 2x2 and stacked downwards: y = 5 falls in square 2, second row, which
    // gives pixel 2 * 4 + 2 + 1 = 11.
    EXPECT_EQ(SHAPE_getpixeloffset(1, 5, 2, 8, 8), uint32_t((2 << 2) | (1 << 1) | 1) * 8);
    EXPECT_EQ(SHAPE_getpixeloffset(1, 1, 4, 4, 15), 3u * 16);
    EXPECT_EQ(gReports, "");
    // For a depth it does not support the function reports and returns the pixel index 3 without
    // multiplying it by the bits.
    EXPECT_EQ(SHAPE_getpixeloffset(1, 1, 4, 4, 24), 3u);
    EXPECT_EQ(gReports, "SHAPE_getpixeloffset - shape depth must be 4,8,16 or 32\n");

    // Data kept elsewhere: the offset at byte 16 counts from the record.
    alignas(16) uint8_t rec[64] = {};
    SHAPE* shp = reinterpret_cast<SHAPE*>(rec);
    shp->type = 0x7D;
    shp->width = shp->height = 2;
    shp->flags = SHAPE_DATAOFFSET;
    // Setting the low byte is enough for a little-endian offset of 32. Pixel (1, 1) is the fourth
    // of the 2x2 image, 12 bytes further on.
    rec[16] = 32;
    EXPECT_EQ(SHAPE_getpixeladdress(shp, 1, 1, 0), rec + 32 + 12);
}

}  // namespace shape_test

namespace shape_test {

struct ShapeLoadTest : filetestkit::FileSystemTest {
    void WriteBytes(const std::string& name, const datakit::Bytes& b) { Write(name, std::string(b.begin(), b.end())); }
};

TEST_F(ShapeLoadTest, LoadsPlainAndPackedBanksAndRefusesTheRest) {
    datakit::Bytes bank;
    std::string error;
    datakit::ShapeSpec road;
    road.name = "road";
    road.type = 0x7D;
    road.width = 8;
    road.height = 8;
    ASSERT_TRUE(datakit::ShapeBankBuild({road}, {}, &bank, &error)) << error;
    WriteBytes("plain.fsh", bank);
    WriteBytes("packed.fsh", datakit::Pack(bank.data(), bank.size()));
    WriteBytes("notashape.fsh", datakit::Bytes(64, 'x'));
    datakit::Bytes cut(bank.begin(), bank.begin() + 20);  // directory runs past the end
    WriteBytes("cut.fsh", cut);

    // The first name gains .fsh and loads as stored; the second already has it and is unpacked
    // while loading. Both must end up as usable banks without a report.
    for (const char* name : {"plain", "packed.fsh"}) {
        void* b = SHAPE_loadfile(name, 0);
        ASSERT_NE(b, nullptr) << name;
        EXPECT_NE(SHAPE_search(b, "road"), nullptr);
        EXPECT_TRUE(filetestkit::Free(b));
    }
    EXPECT_EQ(filetestkit::Printed(), "");
    EXPECT_EQ(SHAPE_loadfile("missing", 0), nullptr);
    // Each Printed call has to return just the text since the one before; the empty result after
    // the quiet load relies on that, following two reports.
    EXPECT_NE(filetestkit::Printed().find("UNABLE TO LOAD FILE missing.fsh"), std::string::npos);
    EXPECT_EQ(SHAPE_loadfile("notashape", 0), nullptr);
    EXPECT_NE(filetestkit::Printed().find("UNRECOGNIZED SHAPEFILE SIGNATURE"), std::string::npos);
    EXPECT_EQ(SHAPE_loadfilequiet("cut", 0), nullptr);
    EXPECT_EQ(filetestkit::Printed(), "");  // quiet
}

TEST_F(ShapeTest, RecordsAtAnOddOffsetReadAsAtAnEvenOne) {
    auto p = Def("pal", FSH_P_8, 4, 4);
    p.clutType = SHP_CLUT8888;
    p.clutEntries = 4;
    datakit::Bytes bank = Bank({p});
    // One byte more before the record: the directory and the bank's size move with it.
    uint32_t first, total;
    std::memcpy(&first, bank.data() + 20, 4);
    std::memcpy(&total, bank.data() + 4, 4);
    datakit::Bytes odd = bank;
    // Pushes the record from an even to an odd position. Links inside the chain count from their
    // record, so they stay valid without a patch.
    odd.insert(odd.begin() + first, uint8_t(0));
    first += 1;
    total += 1;
    std::memcpy(odd.data() + 20, &first, 4);
    std::memcpy(odd.data() + 4, &total, 4);
    ASSERT_TRUE(Check(odd, false));
    const SHAPE* shp = SHAPE_pointer(odd.data(), 0);
    // The record is used in place at its odd address, not through an aligned copy.
    ASSERT_EQ(reinterpret_cast<const uint8_t*>(shp), odd.data() + first);
    EXPECT_EQ(shp->width, 4);
    EXPECT_EQ(SHAPE_rowbytes(shp), 4);
    const SHAPE* clut = SHAPE_findclut(shp);
    ASSERT_NE(clut, nullptr);
    // The table's position in the bank must have moved by exactly the one inserted byte.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(clut) - odd.data(),
              reinterpret_cast<const uint8_t*>(SHAPE_findclut(SHAPE_pointer(bank.data(), 0))) - bank.data() + 1);
}

}  // namespace shape_test
