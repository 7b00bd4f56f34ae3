/*
 * Checks pixel packing, type conversion, swizzling, halving, mip chains and DXT packing against
 * bytes and values worked out by hand. The fixture restarts the memory system in its own buffer
 * for each test and routes printed text into one global string, so reports can be compared
 * exactly. A typical test builds a shape, writes pixels or table entries directly, runs a library
 * call and reads pixels back through the address function, which also handles swizzled shapes and
 * lower levels. Packed blocks are checked with a small decoder kept here, separate from the
 * library's unpacker.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cmn/tarn/memstd.h"
#include "cmn/tarn/print.h"
#include "cmn/tarn/shape.h"
#include "cmn/tarn/sys.h"

namespace shpconvert_test {

// Reports are appended, not replaced, so a test that compares the whole string must clear it first
// if earlier steps may have printed.
std::string gShpReports;
void CaptureShpReport(const char*, const char* text) { gShpReports += text; }

// Shapes made in a test are never freed one by one. They live in region, a 4 MiB buffer handed to
// the memory system in SetUp, and the reset in TearDown abandons them together.
struct PixelTest : testing::Test {
    std::vector<uint8_t> region = std::vector<uint8_t>(4 << 20);
    void SetUp() override {
        MEMCLASS_reset();
        SYS_printhook = CaptureShpReport;
        gShpReports.clear();
        ASSERT_GT(MEM_initadr(region.data(), uint32_t(region.size())), 0u);
    }
    void TearDown() override {
        // The reset has to come while region still exists; gtest destroys the fixture, and the
        // vector with it, only after TearDown returns.
        MEMCLASS_reset();
        SYS_printhook = SYS_fatalhook;
    }
    // Copying through memcpy reads the pixel without assuming that its address is aligned or may
    // be viewed as a uint32_t.
    static uint32_t Px32(const SHAPE* s, int x, int y, int level = 0) {
        uint32_t v;
        std::memcpy(&v, SHAPE_getpixeladdress(s, x, y, level), 4);
        return v;
    }
    static uint16_t Px16(const SHAPE* s, int x, int y) {
        uint16_t v;
        std::memcpy(&v, SHAPE_getpixeladdress(s, x, y, 0), 2);
        return v;
    }
    static void Set32(SHAPE* s, int x, int y, uint32_t v) { std::memcpy(SHAPE_getpixeladdress(s, x, y, 0), &v, 4); }
    // Fills level 0 in row order and repeats px when it is shorter than the image, so {A, B} on a
    // 4x4 shape gives columns A, B, A, B. px must not be empty, because its size is the divisor.
    // Lower levels, if requested, are left unfilled.
    static SHAPE* Make32(int w, int h, const std::vector<uint32_t>& px, int levels = 0) {
        SHAPE* s = SHAPE_create(w, h, 32, 0, levels, 0, 0, 0);
        for (int i = 0; i < w * h; ++i) Set32(s, i % w, i / w, px[size_t(i) % px.size()]);
        return s;
    }
};

// A block decoder written from the published block format, independent of the library's own.
uint32_t Widen565(uint16_t c) {
    // The top bits are repeated below the value so that full scale stays full: 31 becomes 248 | 7
    // = 255 and 63 becomes 252 | 3 = 255.
    uint32_t r = c >> 11, g = c >> 5 & 63, b = c & 31;
    return 0xFF000000u | ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2);
}
// Each colour byte is weighted on its own and the division truncates: white and black at 2:1 over
// 3 give 510 / 3 = 170. Alpha is always set to 255.
uint32_t Mix(uint32_t a, uint32_t b, int wa, int wb, int div) {
    uint32_t out = 0xFF000000u;
    for (int s = 0; s < 24; s += 8) out |= ((wa * (a >> s & 255) + wb * (b >> s & 255)) / div) << s;
    return out;
}
// The order of the two end colours selects the mode: c0 > c1 gives two blends at thirds, otherwise
// index 2 is the mean and index 3 is transparent black. Byte 4 + y holds row y with x = 0 in the
// lowest two bits, so 0xE4 reads as 0, 1, 2, 3.
uint32_t ReferenceDecode(const uint8_t* block, int x, int y) {
    uint16_t c0 = uint16_t(block[0] | block[1] << 8), c1 = uint16_t(block[2] | block[3] << 8);
    uint32_t a = Widen565(c0), b = Widen565(c1);
    uint32_t pal[4] = {a, b, 0, 0};
    if (c0 > c1) {
        pal[2] = Mix(a, b, 2, 1, 3);
        pal[3] = Mix(a, b, 1, 2, 3);
    } else {
        pal[2] = Mix(a, b, 1, 1, 2);
        pal[3] = 0;
    }
    return pal[block[4 + y] >> (2 * x) & 3];
}

// For 0x78 and 0x7E a colour with alpha 0 packs to 0 whatever its colour bits, while alpha 1
// already keeps them. 0x6D takes the top nibble of each byte, turning 0xF0E0D0C0 into 0xFEDC.
TEST_F(PixelTest, GetcolourPacksEachType) {
    struct {
        int type;
        uint32_t colour, want;
    } cases[] = {
        {0x78, 0x00FFFFFF, 0}, {0x78, 0x01FFFFFF, 0xFFFF}, {0x7E, 0x00FFFFFF, 0}, {0x7E, 0x80FF0000, 0xFC00},
        {0x6D, 0xF0E0D0C0, 0xFEDC}, {0x66, 0xFFFFFFFF, 0xFFFFFF}, {0x6A, 0xC0FF0080, 0xC0000000u | 255u << 22 | 128u << 2},
        {0x7D, 0x12345678, 0x12345678}, {0x7F, 0x12345678, 0x12345678},
    };
    for (auto& c : cases) EXPECT_EQ(SHAPE_getcolour(c.type, c.colour), c.want) << std::hex << c.type;
    // Both refused types return 0 but print different messages, and the comparison below also
    // fixes their order.
    EXPECT_EQ(SHAPE_getcolour(0x7B, 0xFFFFFFFF), 0u);
    EXPECT_EQ(SHAPE_getcolour(0x61, 0xFFFFFFFF), 0u);
    EXPECT_EQ(gShpReports,
              "SHAPE_getcolour: not yet implemented for paletted types\nSHAPE_getcolour: Invalid type (0x61)\n");
}

TEST_F(PixelTest, PalettedToTrueColourThroughTheTable) {
    SHAPE* s = SHAPE_create(4, 1, 8, 24, 0, 0, 0, 0);
    ASSERT_NE(s, nullptr);
    SHAPE* clut = SHAPE_findclut(s);
    ASSERT_EQ(clut->type, 0x24);
    uint8_t* t = SHAPE_data(clut);
    // A 0x24 table has three bytes per entry, red first, so entry n starts at byte 3 * n.
    std::memcpy(t + 3 * 1, "\x10\x20\x30", 3);
    std::memcpy(t + 3 * 255, "\x40\x50\x60", 3);
    std::memcpy(SHAPE_data(s), "\x01\xFF\x00\x01", 4);
    SHAPE* d = SHAPE_convertdepth(s, 32);
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->type, 0x7D);
    EXPECT_EQ(Px32(d, 0, 0), 0xFF102030u);
    EXPECT_EQ(Px32(d, 1, 0), 0x00405060u);  // entry 255 is transparent
    EXPECT_EQ(Px32(d, 3, 0), 0xFF102030u);
    // The table travels with the converted shape; the source is left as it was.
    EXPECT_NE(SHAPE_findclut(d), nullptr);
    EXPECT_EQ(s->type, 0x7B);
    SHAPE* p16 = SHAPE_convertdepth(s, 16);
    ASSERT_NE(p16, nullptr);
    // 0x10, 0x20, 0x30 shrink to 2, 8 and 6, and 2 << 11 | 8 << 5 | 6 is 0x1106.
    EXPECT_EQ(Px16(p16, 0, 0), 0x1106);
    EXPECT_EQ(Px16(p16, 1, 0), 0);  // transparent entry as 565 is black

    // Indices past a short table read as 0, not as the bytes behind it.
    SHAPE* shortt = SHAPE_create(2, 1, 8, 32, 0, 0, 0, 0);
    // Only the recorded width shrinks; the memory for all the entries is still there. Entry 200
    // gets a visible colour on the next line, so a lookup that ignored the width would return it
    // instead of 0.
    SHAPE_findclut(shortt)->width = 16;
    std::memcpy(SHAPE_data(SHAPE_findclut(shortt)) + 4 * 200, "\x11\x22\x33\xFF", 4);
    std::memcpy(SHAPE_data(shortt), "\x0F\xC8", 2);
    SHAPE* s32 = SHAPE_convertdepth(shortt, 32);
    // Entry 15 is the last one inside the shortened table. The test never writes it, so the grey
    // comes from the table as SHAPE_create filled it.
    EXPECT_EQ(Px32(s32, 0, 0), 0xFF0F0F0Fu);
    EXPECT_EQ(Px32(s32, 1, 0), 0u);

    // An alpha-only shape reads through its implied ramp.
    SHAPE* a8 = SHAPE_create(2, 1, 8, 0, 0, 0, 0, 0);
    // The shape is created as plain 8-bit and then relabelled, which works because both types use
    // one byte per pixel. Each byte becomes the alpha of a white pixel.
    a8->type = 0x64;
    std::memcpy(SHAPE_data(a8), "\x00\x80", 2);
    SHAPE* a32 = SHAPE_converttype(a8, 0x7D);
    ASSERT_NE(a32, nullptr);
    EXPECT_EQ(Px32(a32, 0, 0), 0x00FFFFFFu);
    EXPECT_EQ(Px32(a32, 1, 0), 0x80FFFFFFu);
}

// The four source pixels cover alpha 0, alpha 1, full alpha and half alpha, which the 16-bit
// layouts treat differently.
TEST_F(PixelTest, TrueColourDownAndBack) {
    SHAPE* s = Make32(4, 1, {0x00FFFFFF, 0x01FF0000, 0xFF00FF00, 0x80808080});
    SHAPE* c565 = SHAPE_convertdepth(s, 565);
    SHAPE* c1555 = SHAPE_convertdepth(s, 1555);
    SHAPE* c4444 = SHAPE_convertdepth(s, 4444);
    ASSERT_TRUE(c565 && c1555 && c4444);
    // Alpha 0 turns white into 0 here, yet alpha 1 keeps its red. The grey 0x80 becomes 16, 32,
    // 16, and 16 << 11 | 32 << 5 | 16 is 0x8410.
    uint16_t want565[] = {0, 0xF800, 0x07E0, 0x8410};
    uint16_t want1555[] = {0, 0xFC00, 0x83E0, 0xC210};
    // This layout keeps the colour of a transparent pixel, giving 0x0FFF, and alpha 1 is lost
    // because only the top nibble survives.
    uint16_t want4444[] = {0x0FFF, 0x0F00, 0xF0F0, 0x8888};
    for (int x = 0; x < 4; ++x) {
        EXPECT_EQ(Px16(c565, x, 0), want565[x]) << x;
        EXPECT_EQ(Px16(c1555, x, 0), want1555[x]) << x;
        EXPECT_EQ(Px16(c4444, x, 0), want4444[x]) << x;
    }
    // Back up: 565 is opaque, 1555 alpha follows bit 15, 4444 widens each nibble.
    SHAPE* b = SHAPE_convertdepth(c565, 32);
    EXPECT_EQ(Px32(b, 1, 0), 0xFFFF0000u);
    // The first pixel was transparent white. It passed through 565 as 0 and returns as opaque
    // black, so this round trip loses transparency.
    EXPECT_EQ(Px32(b, 0, 0), 0xFF000000u);
    b = SHAPE_convertdepth(c1555, 32);
    EXPECT_EQ(Px32(b, 0, 0), 0x00000000u);
    EXPECT_EQ(Px32(b, 2, 0), 0xFF00FF00u);
    b = SHAPE_convertdepth(c4444, 32);
    EXPECT_EQ(Px32(b, 3, 0), 0x88888888u);
    // 1555 -> 565 repeats green's top bit; 565 -> 1555 sets the alpha bit.
    SHAPE* g = SHAPE_converttype(c1555, 0x78);
    // Green 31 in 0x83E0 becomes 31 << 1 | 1 = 63, which is 0x07E0; without the repeated bit it
    // would be 62.
    EXPECT_EQ(Px16(g, 2, 0), 0x07E0);
    SHAPE* back = SHAPE_converttype(g, 0x7E);
    EXPECT_EQ(Px16(back, 0, 0), 0x8000);

    // 2:10:10:10, 6666 and luminance-alpha go through 8888.
    SHAPE* w = SHAPE_convertdepth(s, 2101010);
    EXPECT_EQ(Px32(SHAPE_convertdepth(w, 32), 2, 0), 0xFF00FF00u);
    SHAPE* la = SHAPE_converttype(s, 0x65);
    EXPECT_EQ(Px16(la, 3, 0), 0x8080);
    EXPECT_EQ(Px32(SHAPE_convertdepth(la, 32), 3, 0), 0x80808080u);
    SHAPE* six = SHAPE_convertdepth(s, 6666);
    // Alpha 1 vanishes when cut to six bits, whereas red 0xFF widens back to its full value.
    EXPECT_EQ(Px32(SHAPE_convertdepth(six, 32), 1, 0), 0x00FF0000u);
}

TEST_F(PixelTest, FourBitIndicesAndTheMissingInverseTable) {
    SHAPE* s = SHAPE_create(3, 1, 4, 0, 0, 0, 0, 0);
    ASSERT_EQ(s->type, 0x79);
    // Type 0x79 stores the left pixel in the low nibble, so these bytes are the indices 1, 2, 3.
    // Type 0x7A stores it in the high nibble, hence 0x12, 0x30 below.
    std::memcpy(SHAPE_data(s), "\x21\x03", 2);
    SHAPE* hi = SHAPE_converttype(s, 0x7A);
    ASSERT_NE(hi, nullptr);
    EXPECT_EQ(std::memcmp(SHAPE_data(hi), "\x12\x30", 2), 0);
    SHAPE* p8 = SHAPE_converttype(hi, 0x7B);  // 0x7A -> 0x79 -> 0x7B
    ASSERT_NE(p8, nullptr);
    EXPECT_EQ(std::memcmp(SHAPE_data(p8), "\x01\x02\x03", 3), 0);
    // Indices above 15 lose their high nibble on the way to four bits: 0xF1, 0x2E, 0x03 become 1,
    // 14, 3, packed as 0xE1, 0x03.
    std::memcpy(SHAPE_data(p8), "\xF1\x2E\x03", 3);
    SHAPE* p4 = SHAPE_converttype(p8, 0x79);
    EXPECT_EQ(std::memcmp(SHAPE_data(p4), "\xE1\x03", 2), 0);

    SHAPE* rgb = SHAPE_create(2, 2, 24, 0, 0, 0, 0, 0);
    gShpReports.clear();
    // The missing table is reported but is no failure: a shape of the requested type still comes
    // back. An unknown destination type, tested below, returns null.
    SHAPE* idx = SHAPE_convertdepth(rgb, 8);
    ASSERT_NE(idx, nullptr);
    EXPECT_EQ(idx->type, 0x7B);
    EXPECT_EQ(gShpReports, "bpp16to8 - INVERSE TABLE REQUIRED TO CONVERT TO 8 BPP\n"
                        "bpp16to8 - INVERSE TABLE REQUIRED TO CONVERT TO 8 BPP\n");
    gShpReports.clear();
    EXPECT_EQ(SHAPE_converttype(rgb, 0x20), nullptr);
    EXPECT_EQ(gShpReports, "SHAPE_convertdepth - INVALID DESTINATION SHAPE TYPE SPECIFIED ($20)\n");
}

TEST_F(PixelTest, YuvPairsRoundTrip) {
    // Equal colours sit in pairs, so chroma shared by two neighbours does not mix different
    // colours.
    SHAPE* s = Make32(4, 1, {0xFF808080, 0xFF808080, 0xFFC04020, 0xFFC04020});
    SHAPE* y = SHAPE_convertdepth(s, 484);
    ASSERT_NE(y, nullptr);
    EXPECT_EQ(y->type, 0x68);
    const uint8_t* d = SHAPE_data(y);
    // Luma is scaled into a shorter range: 128 * 224 / 255 is 112, plus 16 gives 128. A grey has
    // neutral chroma, the 128 in bytes 1 and 3.
    EXPECT_EQ(d[0], 128 * 224 / 255 + 16);
    EXPECT_EQ(d[1], 128);
    EXPECT_EQ(d[3], 128);
    SHAPE* back = SHAPE_convertdepth(y, 32);
    for (int x = 0; x < 4; ++x) {
        uint32_t a = Px32(s, x, 0), b = Px32(back, x, 0);
        EXPECT_EQ(b >> 24, 0xFFu);
        for (int sh = 0; sh < 24; sh += 8)
            EXPECT_NEAR(int(a >> sh & 255), int(b >> sh & 255), 48) << x << " " << sh;
    }
}

TEST_F(PixelTest, UnpacksDxtBlocksByTheLibraryRules) {
    // 5x3 DXT1: 2x1 blocks.
    std::vector<uint8_t> rec(16 + 16, 0);
    // The record is built by hand as a 16-byte header followed directly by two blocks of 8 bytes.
    SHAPE h{};
    h.type = 0x60;
    h.width = 5;
    h.height = 3;
    std::memcpy(rec.data(), &h, 16);
    // Block 0: c0 = white > c1 = black, indices row 0: 0,1,2,3.
    std::memcpy(rec.data() + 16, "\xFF\xFF\x00\x00\xE4\x00\x00\x00", 8);
    // Block 1: c0 < c1, three-colour mode: index 2 the mean, index 3 transparent black.
    std::memcpy(rec.data() + 24, "\x00\x00\x1F\x00\x0E\x00\x00\x00", 8);
    SHAPE* u = SHAPE_unpack(reinterpret_cast<SHAPE*>(rec.data()));
    ASSERT_NE(u, nullptr);
    EXPECT_EQ(u->type, 0x7D);
    // The result covers whole blocks, so 5x3 grows to 8x4.
    EXPECT_EQ(u->width, 8);
    EXPECT_EQ(u->height, 4);
    EXPECT_STREQ(MEM_getname(u), "undxt");
    // The library's unpacker widens differently from Widen565: 31 becomes 0xFC and 63 becomes
    // 0xFE, and in the next check 0 becomes 4 and 2.
    EXPECT_EQ(Px32(u, 0, 0), 0xFFFCFEFCu);
    EXPECT_EQ(Px32(u, 1, 0), 0xFF040204u);
    // Index 2 is a 5:3 blend here, not 2:1: (5 * 252 + 3 * 4) / 8 = 159.
    EXPECT_EQ(Px32(u, 2, 0), (0xFFu << 24) | (5 * 0xFCu + 3 * 4) / 8 << 16 | (5 * 0xFEu + 3 * 2) / 8 << 8 |
                                 (5 * 0xFCu + 3 * 4) / 8);
    // Index byte 0x0E reads as 2, 3, 0, 0. Three-colour mode averages the end colours without the
    // added low bits, so blue is 0xF8 / 2 = 0x7C.
    EXPECT_EQ(Px32(u, 4, 0), 0xFF000000u | (0 + 0xF8) / 2);
    EXPECT_EQ(Px32(u, 5, 0), 0u);
    // The block holds index 0 here, which would decode to opaque black, so a value of 0 shows that
    // the pixel was skipped.
    EXPECT_EQ(Px32(u, 6, 0), 0u);  // outside the 5x3 level: never written

    // DXT3: opaque level keeps three-colour alpha 0; any alpha in the level sets every alpha.
    std::vector<uint8_t> r3(16 + 32, 0);
    h.type = 0x61;
    h.width = 8;
    h.height = 4;
    std::memcpy(r3.data(), &h, 16);
    for (int b = 0; b < 2; ++b) {
        // In a DXT3 block the first 8 bytes are alpha and the colour part follows at byte 8. The
        // colour part uses index 3 for the first pixel only.
        std::memset(r3.data() + 16 + 16 * b, 0xFF, 8);
        std::memcpy(r3.data() + 24 + 16 * b, "\x00\x00\x1F\x00\x03\x00\x00\x00", 8);
    }
    SHAPE* o = SHAPE_unpack(reinterpret_cast<SHAPE*>(r3.data()));
    EXPECT_EQ(Px32(o, 0, 0) >> 24, 0u);
    EXPECT_EQ(Px32(o, 1, 0) >> 24, 0xFFu);
    // One value below 15 changes the whole level, including the untouched first block, whose index
    // 3 pixel goes from alpha 0 to 0xFF.
    r3[16 + 16 + 7] = 0x7F;  // second block, last row: some alpha
    SHAPE* t = SHAPE_unpack(reinterpret_cast<SHAPE*>(r3.data()));
    EXPECT_EQ(Px32(t, 0, 0), 0xFF000000u);  // index 3 black, alpha from the alpha rows
    // The last alpha byte holds column 2 in its low nibble and column 3 in its high one, so this
    // pixel reads 7, widened to 0x77.
    EXPECT_EQ(Px32(t, 7, 3) >> 24, 0x77u);

    gShpReports.clear();
    EXPECT_EQ(SHAPE_unpack(nullptr), nullptr);
    EXPECT_EQ(gShpReports, "SHAPE_unpack CALLED ON NULL POINTER\n");
}

TEST_F(PixelTest, FormatNumbers) {
    struct {
        int type;
        int format;
    } cases[] = {{0x79, 1}, {0x7B, 2}, {0x7E, 3}, {0x78, 4}, {0x7F, 5}, {0x7D, 6}, {0x6D, 7},
                 {0x60, 12}, {0x61, 13}, {0x62, 14}, {0x64, 23}, {0x65, 26}};
    for (auto& c : cases) {
        SHAPE h{};
        h.type = uint8_t(c.type);
        EXPECT_EQ(SHAPE_typetoformat(&h), c.format) << std::hex << c.type;
        // The top bit of the format number must be ignored when looking up the type.
        EXPECT_EQ(SHAPE_formattotype(c.format | int(0x80000000u)), c.type);
    }
    // The format here depends on the first byte together with the bytes just after the 16-byte
    // header. Changing only the first byte to 0xFE makes it 0.
    uint8_t packed[20] = {0xF8, 0, 0, 0};
    packed[16] = 0x1A;
    packed[17] = 0xFB;
    EXPECT_EQ(SHAPE_typetoformat(reinterpret_cast<SHAPE*>(packed)), 13);
    packed[0] = 0xFE;
    EXPECT_EQ(SHAPE_typetoformat(reinterpret_cast<SHAPE*>(packed)), 0);
    // Formats 3 and 11 both map to 0x7E, so the two lookups are not exact inverses; a format with
    // no type gives 0.
    EXPECT_EQ(SHAPE_formattotype(11), 0x7E);
    EXPECT_EQ(SHAPE_formattotype(8), 0);
}

TEST_F(PixelTest, SwizzleRoundTrip) {
    // Offsets are in bits. The bits of x and y interleave with x lowest, so x = 3 lands at pixel 5
    // and y = 1 at pixel 2.
    EXPECT_EQ(SHAPE_getpixeloffset(3, 0, 8, 8, 32), 5u * 32);
    EXPECT_EQ(SHAPE_getpixeloffset(0, 1, 8, 8, 32), 2u * 32);
    // With a height of 4, y supplies only two bits. Those and the two low bits of x fill positions
    // 0 to 3, so x = 4 goes to bit 4, pixel 16.
    EXPECT_EQ(SHAPE_getpixeloffset(4, 0, 16, 4, 32), 16u * 32);
    for (int depth : {8, 16, 32}) {
        SHAPE* s = SHAPE_create(16, 4, depth, 0, 2, 0, 0, 0);
        // SHAPE_imagesize counts the 16-byte header, which is taken off to leave the pixel bytes
        // of all three levels.
        int bytes = SHAPE_imagesize(s->type, 16, 4, 2, 0) - 16;
        for (int i = 0; i < bytes; ++i) SHAPE_data(s)[i] = uint8_t(i * 7 + 1);
        SHAPE* sw = SHAPE_swizzlecopy(s);
        ASSERT_NE(sw, nullptr);
        EXPECT_TRUE(sw->flags & SHAPE_SWIZZLED);
        // Each pixel is where the swizzled address says.
        int b = depth / 8;
        // The source address is computed by hand as row 2, column 5 of 16, so level 0 does not
        // rely on the address function for both sides.
        EXPECT_EQ(std::memcmp(SHAPE_getpixeladdress(sw, 5, 2, 0), SHAPE_data(s) + (2 * 16 + 5) * b, size_t(b)), 0);
        EXPECT_EQ(std::memcmp(SHAPE_getpixeladdress(sw, 3, 0, 1), SHAPE_getpixeladdress(s, 3, 0, 1), size_t(b)), 0);
        SHAPE* back = SHAPE_unswizzle(sw);
        EXPECT_FALSE(back->flags & SHAPE_SWIZZLED);
        EXPECT_EQ(std::memcmp(SHAPE_data(back), SHAPE_data(s), size_t(bytes)), 0) << depth;
        // Conversion keeps a swizzled source swizzled.
        SHAPE* c = SHAPE_convertdepth(sw, 32);
        EXPECT_TRUE(c->flags & SHAPE_SWIZZLED);
    }
    SHAPE* p4 = SHAPE_create(8, 8, 4, 0, 0, 0, 0, 0);
    // For a 4-bit shape only the flag changes in either direction; the 32 data bytes stay in
    // place.
    for (int i = 0; i < 32; ++i) SHAPE_data(p4)[i] = uint8_t(i);
    SHAPE* sw = SHAPE_swizzlecopy(p4);
    EXPECT_TRUE(sw->flags & SHAPE_SWIZZLED);
    EXPECT_EQ(std::memcmp(SHAPE_data(sw), SHAPE_data(p4), 32), 0);
    SHAPE* un = SHAPE_unswizzle(sw);
    EXPECT_FALSE(un->flags & SHAPE_SWIZZLED);
    EXPECT_EQ(std::memcmp(SHAPE_data(un), SHAPE_data(p4), 32), 0);

    // A size the swizzled order cannot address is left alone, with a message.
    SHAPE* odd = SHAPE_create(6, 6, 32, 0, 0, 0, 0, 0);
    SHAPE* copy = SHAPE_copy(odd);
    gShpReports.clear();
    EXPECT_FALSE(SHAPE_swizzle(copy, odd));
    EXPECT_FALSE(copy->flags & SHAPE_SWIZZLED);
    EXPECT_EQ(gShpReports, "SHAPE_swizzle - SIZE CANNOT BE SWIZZLED (6x6)\n");
    // The flag is forced on to show that SHAPE_unswizzle checks the size itself and returns null.
    copy->flags |= SHAPE_SWIZZLED;
    EXPECT_EQ(SHAPE_unswizzle(copy), nullptr);

    // A type whose swizzled record is one row long: more rows would be moved past its end, so
    // neither direction moves them, nor does a conversion.
    SHAPE* rows = SHAPE_create(8, 8, 32, 0, 0, 0, 0, 0);
    rows->type = 0x21;
    SHAPE* target = SHAPE_copy(rows);
    gShpReports.clear();
    EXPECT_FALSE(SHAPE_swizzle(target, rows));
    EXPECT_EQ(gShpReports, "SHAPE_swizzle - LEVELS REACH PAST THE SHAPE (8x8)\n");
    SHAPE* row = SHAPE_create(8, 8, 32, 0, 0, 0, 0, 0);
    row->type = 0x21;
    row->flags |= SHAPE_SWIZZLED;
    // This guards the premise of the next two checks: if the record held all 256 bytes, refusing
    // to move the rows would prove nothing.
    ASSERT_LT(SHAPE_size(row), 8 * 8 * 4);
    EXPECT_EQ(SHAPE_unswizzle(row), nullptr);
    EXPECT_EQ(SHAPE_convert(row, 0x7D, 0, 0, 0), nullptr);
}

TEST_F(PixelTest, HalfSizeAndMipChains) {
    // Five colours on a width of five make all rows identical, so the top-left square is black,
    // green, black, green.
    SHAPE* s = Make32(5, 3, {0xFF000000, 0x0000FF00, 0xFF0000FF, 0xFFFF0000, 0xFFFFFFFF});
    SHAPE* h = SHAPE_halfsize(s);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(h->width, 2);
    EXPECT_EQ(h->height, 1);
    EXPECT_STREQ(MEM_getname(h), "halfsized");
    // The top-left square holds two black opaque and two green transparent pixels.
    EXPECT_EQ(Px32(h, 0, 0), 0x7F007F00u);

    SHAPE* p1555 = SHAPE_create(2, 2, 15, 0, 0, 0, 0, 0);
    // Little-endian pixels 0x801F, 0x801F, 0x8000 and 0x0000: blue averages 62 / 4 = 15, and the
    // last pixel lacks the alpha bit.
    std::memcpy(SHAPE_data(p1555), "\x1F\x80\x1F\x80\x00\x80\x00\x00", 8);
    SHAPE* h15 = SHAPE_halfsize(p1555);
    EXPECT_EQ(Px16(h15, 0, 0), 0x000F);  // alpha kept only when all four have it

    SHAPE* m = SHAPE_mipmapall(Make32(8, 4, {0xFF204060, 0xFF6080A0}));
    ASSERT_NE(m, nullptr);
    // The chain 8x4, 4x2, 2x1 ends once one side reaches 1, giving two levels below the top.
    EXPECT_EQ(SHAPE_levels(m), 2);
    EXPECT_EQ(Px32(m, 0, 0, 2), 0xFF406080u);
    // Halving a mipped shape drops level 0 and keeps the rest as they are.
    SHAPE* d = SHAPE_halfsize(m);
    EXPECT_EQ(d->width, 4);
    EXPECT_EQ(SHAPE_levels(d), 1);
    // The compared bytes are the 4x2 level, 32 bytes, and the 2x1 level, 8 bytes.
    EXPECT_EQ(std::memcmp(SHAPE_data(d), SHAPE_getpixeladdress(m, 0, 0, 1), 4 * 8 + 4 * 2), 0);

    gShpReports.clear();
    SHAPE* odd = SHAPE_create(4, 4, 2101010, 0, 0, 0, 0, 0);
    EXPECT_EQ(SHAPE_halfsize(odd), nullptr);
    // SHAPE_mipmap fails through SHAPE_halfsize, so this call prints that function's message again
    // and then its own.
    EXPECT_EQ(SHAPE_mipmap(odd, 2), nullptr);
    EXPECT_EQ(gShpReports,
              "SHAPE_halfsize - SHAPETYPE NOT SUPPORTED (6a)\nSHAPE_halfsize - SHAPETYPE NOT SUPPORTED (6a)\n"
              "SHAPE_mipmap - SHAPE_halfsize FAILED. TYPE NOT SUPPORTED (6a)\n");
}

TEST_F(PixelTest, DxtPackingSearchAndEdges) {
    // Alpha 0x5F is transparent in DXT1, 0x60 opaque.
    SHAPE* t = SHAPE_dxtpack(Make32(4, 4, {0x5F123456}), 1, 100);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->type, 0x60);
    // End colours 0 and 0x0821 are in ascending order, which selects three-colour mode, and every
    // index is 3.
    EXPECT_EQ(std::memcmp(SHAPE_data(t), "\x00\x00\x21\x08\xFF\xFF\xFF\xFF", 8), 0);
    SHAPE* o = SHAPE_dxtpack(Make32(4, 4, {0x60FF0000}), 1, 100);
    EXPECT_EQ(std::memcmp(SHAPE_data(o), "\x00\xF8\x00\x00\x00\x00\x00\x00", 8), 0);

    // Four-colour mode: the pair with no error wins and the colour between takes index 2.
    SHAPE* line = SHAPE_dxtpack(Make32(4, 4, {0xFFFFFFFF, 0xFF000000, 0xFFA8A8A8, 0xFFA8A8A8}), 1, 100);
    // 0xA8 is 21, 42, 21 in 565 and index 2 between white and black is 20, 42, 20. Indices 0, 1,
    // 2, 2 make the row byte 4 + 32 + 128 = 0xA4.
    EXPECT_EQ(std::memcmp(SHAPE_data(line), "\xFF\xFF\x00\x00\xA4\xA4\xA4\xA4", 8), 0);

    // 6x6 packs into 2x2 blocks and keeps its size; every pixel decodes close to the source.
    std::vector<uint32_t> px;
    for (int i = 0; i < 36; ++i) px.push_back(0xFF000000u | uint32_t(i * 7) << 16 | uint32_t(255 - i * 5) << 8 | 40);
    SHAPE* src = Make32(6, 6, px);
    SHAPE* p = SHAPE_dxtpack(src, 1, 100);
    EXPECT_EQ(p->width, 6);
    EXPECT_EQ(p->height, 6);
    EXPECT_STREQ(MEM_getname(p), "dxtpacked");
    EXPECT_EQ(SHAPE_size(p), 16 + 4 * 8);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 6; ++x) {
            // Two blocks cover a row of six pixels, so pixel (5, 4) is found in block 3 at
            // position (1, 0).
            uint32_t got = ReferenceDecode(SHAPE_data(p) + 8 * ((y / 4) * 2 + x / 4), x % 4, y % 4);
            uint32_t want = Px32(src, x, y);
            for (int sh = 0; sh < 24; sh += 8)
                EXPECT_NEAR(int(got >> sh & 255), int(want >> sh & 255), 16) << x << "," << y;
        }

    // Transparent pixels put the block in three-colour mode.
    SHAPE* mixed = Make32(4, 4, {0xFFFF0000, 0xFF0000FF, 0x00000000, 0xFF800080});
    SHAPE* m = SHAPE_dxtpack(mixed, 1, 100);
    const uint8_t* b = SHAPE_data(m);
    // c0 must not exceed c1, or index 3 would decode as a blend instead of transparent black.
    EXPECT_LE(b[0] | b[1] << 8, b[2] | b[3] << 8);
    for (int i = 0; i < 16; ++i) {
        uint32_t want = Px32(mixed, i % 4, i / 4), got = ReferenceDecode(b, i % 4, i / 4);
        if (want >> 24 == 0)
            EXPECT_EQ(got, 0u);
        else
            EXPECT_NEAR(int(got >> 16 & 255), int(want >> 16 & 255), 8);
    }

    // DXT3: alpha rows, partial blocks zero past their rows; other kinds report and pack DXT3.
    SHAPE* a = Make32(3, 2, {0x10FFFFFF, 0xF0FFFFFF, 0x80FFFFFF});
    gShpReports.clear();
    SHAPE* d5 = SHAPE_dxtpack(a, 5, 100);
    EXPECT_EQ(gShpReports, "SHAPE_dxtpack - only DXT1 and DXT3 supported on this platform (5 was specified)\n");
    for (SHAPE* d3 : {SHAPE_dxtpack(a, 3, 100), d5}) {
        ASSERT_NE(d3, nullptr);
        EXPECT_EQ(d3->type, 0x61);
        // Alphas 1, 15 and 8 fill nibbles from the low end, giving 0x08F1, stored as F1 08. The
        // image has two rows, so the other two alpha rows stay 0.
        EXPECT_EQ(std::memcmp(SHAPE_data(d3), "\xF1\x08\xF1\x08\x00\x00\x00\x00", 8), 0);
    }
    SHAPE* u = SHAPE_unpack(d5);
    EXPECT_EQ(Px32(u, 1, 0), 0xFFFCFEFCu);
    EXPECT_EQ(Px32(u, 0, 1), 0x11FCFEFCu);

    // Conversion to a DXT type packs on the way.
    SHAPE* viaconvert = SHAPE_converttype(SHAPE_convertdepth(src, 16), 0x60);
    // The source passes through 16-bit first, so the conversion has to widen it before packing.
    ASSERT_NE(viaconvert, nullptr);
    EXPECT_EQ(viaconvert->type, 0x60);
}

}  // namespace shpconvert_test
