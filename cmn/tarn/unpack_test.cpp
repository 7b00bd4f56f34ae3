/*
 * Runs the unpack functions over hand-written streams, over broken ones and over the output of
 * datakit's packer. The fixture routes printed text into gPrinted, so a test can tell a silent
 * result from a reported one. Guard bytes of 0xEE after the output show that nothing is written
 * past the size. The hand-written streams pin down the meaning of each command, while the round
 * trips cover long data and far distances.
 */
#include "cmn/tarn/unpack.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "cmn/tarn/print.h"
#include "tools/datakit/lib/pack.h"

namespace unpack_test {

using datakit::Bytes;

std::string gPrinted;
// Adds to the text instead of replacing it, so a test clears gPrinted before a call whose message
// it compares.
void Capture(const char*, const char* text) { gPrinted += text; }

struct UnpackTest : testing::Test {
    void SetUp() override {
        gPrinted.clear();
        SYS_printhook = Capture;
    }
    void TearDown() override { SYS_printhook = SYS_fatalhook; }
};

std::string Str(const Bytes& b, size_t n) { return std::string(b.begin(), b.begin() + n); }

// Streams written by hand, one per command form and header form.
TEST_F(UnpackTest, DecodesEveryCommandAndHeaderForm) {
    // The 0x1D command means 1 literal, length 7 + 3 = 10 and distance 1, so one x grows to 11. In
    // the 3-byte case 0x81 0x40 0x04 first takes the literal e, then copies 5 bytes from 5 back,
    // so the copy includes that e. In the 4-byte case 5 bytes from 4 back end with the a just
    // written.
    struct Case {
        const char* what;
        Bytes stream;
        std::string out;
    } cases[] = {
        {"final literals", {0x10, 0xFB, 0, 0, 3, 0xFF, 'a', 'b', 'c'}, "abc"},
        {"repeat of distance 1", {0x10, 0xFB, 0, 0, 11, 0x1D, 0x00, 'x', 0xFC}, std::string(11, 'x')},
        {"2-byte", {0x10, 0xFB, 0, 0, 9, 0xE0, 'a', 'b', 'c', 'd', 0x04, 0x03, 0xFD, '!'}, "abcdabcd!"},
        {"3-byte", {0x10, 0xFB, 0, 0, 10, 0xE0, 'a', 'b', 'c', 'd', 0x81, 0x40, 0x04, 'e', 0xFC},
         "abcdeabcde"},
        {"4-byte", {0x10, 0xFB, 0, 0, 9, 0xE0, 'a', 'b', 'c', 'd', 0xC0, 0x00, 0x03, 0x00, 0xFC}, "abcdabcda"},
        {"literal run of 8", {0x10, 0xFB, 0, 0, 8, 0xE1, '1', '2', '3', '4', '5', '6', '7', '8', 0xFC},
         "12345678"},
        {"0x11 skips 3 bytes", {0x11, 0xFB, 9, 9, 9, 0, 0, 3, 0xFF, 'a', 'b', 'c'}, "abc"},
        {"0x90", {0x90, 0xFB, 0, 0, 0, 3, 0xFF, 'a', 'b', 'c'}, "abc"},
        {"0x91 skips 4 bytes", {0x91, 0xFB, 9, 9, 9, 9, 0, 0, 0, 3, 0xFF, 'a', 'b', 'c'}, "abc"},
        {"empty", {0x10, 0xFB, 0, 0, 0, 0xFC}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int n = static_cast<int>(c.out.size());
        EXPECT_EQ(unpacksize(c.stream.data()), n);
        // Four spare bytes past the output, checked below to be untouched.
        Bytes out(n + 4, 0xEE);
        EXPECT_EQ(unpack(out.data(), c.stream.data()), n);
        EXPECT_EQ(Str(out, n), c.out);
        EXPECT_EQ(Bytes(out.begin() + n, out.end()), Bytes(4, 0xEE));
        // Starts at -1 so that a call which stores nothing shows up.
        int used = -1;
        EXPECT_EQ(unpacklength(c.stream.data(), &used), n);
        EXPECT_EQ(used, static_cast<int>(c.stream.size()));
        used = -1;
        EXPECT_EQ(unpackdecode(out.data(), c.stream.data(), &used), n);
        EXPECT_EQ(used, static_cast<int>(c.stream.size()));
        // Both lengths are exact here, so the bounds checks must not refuse a stream that just
        // fits.
        EXPECT_EQ(unpackbufferquiet(out.data(), n, c.stream.data(), c.stream.size()), n);
    }
    EXPECT_EQ(gPrinted, "");
}

TEST_F(UnpackTest, SizeOfOtherMethodsButNoDecoding) {
    // Known methods report a size through their masked code, as 0xC6 does through 0x46; 0x1E and
    // 0x12 are not known, and the last row has a wrong second byte. unpack refuses all of them.
    struct Case {
        Bytes stream;
        int size;
    } cases[] = {
        {{0x30, 0xFB, 0x01, 0x02, 0x03}, 0x010203},
        {{0x31, 0xFB, 0x01, 0x02, 0x03}, 0x010203},  // size right after the code bytes
        {{0x18, 0xFB, 0, 0, 7}, 7},
        {{0x46, 0xFB, 0, 0, 7}, 7},
        {{0xB0, 0xFB, 0x01, 0x02, 0x03, 0x04}, 0x01020304},
        {{0xC6, 0xFB, 0, 0, 0, 7}, 7},
        {{0x9A, 0xFB, 0, 0, 0, 7}, 7},
        {{0x1E, 0xFB, 0, 0, 7}, 0},
        {{0x9E, 0xFB, 0, 0, 0, 7}, 0},
        {{0x12, 0xFB, 0, 0, 7}, 0},
        {{0x10, 0xFA, 0, 0, 7}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stream[0]);
        EXPECT_EQ(unpacksizequiet(c.stream.data()), c.size);
        EXPECT_EQ(unpacksizebuffer(c.stream.data(), c.stream.size()), c.size);
        // Even the 3-byte size field ends with the fifth byte, so four bytes never hold a header.
        EXPECT_EQ(unpacksizebuffer(c.stream.data(), 4), 0);  // header cut short
        uint8_t out[16] = {};
        gPrinted.clear();
        EXPECT_EQ(unpack(out, c.stream.data()), 0);
        char expect[64];
        std::snprintf(expect, sizeof(expect), "unpack - INVALID PACK CODE (%x)\n", (c.stream[0] << 8) | c.stream[1]);
        EXPECT_EQ(gPrinted, expect);
        EXPECT_EQ(out[0], 0);
    }
    gPrinted.clear();
    const uint8_t bad[] = {0x1E, 0xFB, 0, 0, 7};
    EXPECT_EQ(unpacksize(bad), 0);
    EXPECT_EQ(gPrinted, "unpacksize - INVALID PACK CODE (1efb)\n");
}

// Streams that would read or write outside their buffers stop with 0.
TEST_F(UnpackTest, BrokenStreamsStopInsideTheirBuffers) {
    // In the second row 0x01 0x04 writes one literal and then asks for distance 5; in the third,
    // one literal and a copy of 10 pass the size of 3.
    struct Case {
        const char* what;
        Bytes stream;
    } cases[] = {
        {"copy before the start", {0x10, 0xFB, 0, 0, 3, 0x00, 0x00, 0xFC}},
        {"distance beyond what was written", {0x10, 0xFB, 0, 0, 8, 0x01, 0x04, 'a', 0xFC}},
        {"copy past the size", {0x10, 0xFB, 0, 0, 3, 0x1D, 0x00, 'x', 0xFC}},
        {"literals past the size", {0x10, 0xFB, 0, 0, 2, 0xFF, 'a', 'b', 'c'}},
        {"run past the size", {0x10, 0xFB, 0, 0, 3, 0xE0, 'a', 'b', 'c', 'd', 0xFC}},
        {"no end command", {0x10, 0xFB, 0, 0, 4, 0xE0, 'a', 'b', 'c', 'd'}},
        {"literals past the source", {0x10, 0xFB, 0, 0, 3, 0xFF, 'a', 'b'}},
        {"command cut short", {0x10, 0xFB, 0, 0, 9, 0xE0, 'a', 'b', 'c', 'd', 0xC0, 0x00}},
        {"header cut short", {0x10, 0xFB, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes out(64, 0xEE);
        int size = unpacksizebuffer(c.stream.data(), c.stream.size());
        gPrinted.clear();
        EXPECT_EQ(unpackbuffer(out.data(), size, c.stream.data(), c.stream.size()), 0);
        EXPECT_FALSE(gPrinted.empty());
        // Bytes below size may already hold output when the stream breaks, so only the rest is
        // compared. A cut header gives size 0, so there the whole buffer must be untouched.
        for (size_t i = size; i < out.size(); ++i) ASSERT_EQ(out[i], 0xEE) << i;
    }
    // The unbounded forms still keep to the header's size.
    Bytes out(64, 0xEE);
    // The literal x is written before the copy of 10 is refused, which is why the check starts at
    // 3.
    const uint8_t past[] = {0x10, 0xFB, 0, 0, 3, 0x1D, 0x00, 'x', 0xFC};
    EXPECT_EQ(unpackquiet(out.data(), past), 0);
    EXPECT_EQ(unpacklength(past, nullptr), 0);
    for (size_t i = 3; i < out.size(); ++i) ASSERT_EQ(out[i], 0xEE) << i;
    // A destination smaller than the header's size is refused before anything is written.
    const uint8_t abc[] = {0x10, 0xFB, 0, 0, 3, 0xFF, 'a', 'b', 'c'};
    Bytes small(2, 0xEE);
    EXPECT_EQ(unpackbufferquiet(small.data(), 2, abc, sizeof(abc)), 0);
    EXPECT_EQ(small, Bytes(2, 0xEE));
}

// Random data with repeats at every reach of the window, some incompressible stretches.
Bytes Sample(size_t size, uint32_t seed) {
    std::mt19937 rng(seed);
    Bytes b;
    b.reserve(size);
    while (b.size() < size) {
        uint32_t kind = rng() % 4;
        if (kind == 0 || b.size() < 16) {
            for (uint32_t n = rng() % 200 + 1; n-- && b.size() < size;) b.push_back(static_cast<uint8_t>(rng()));
        } else {
            // The reaches are the greatest distances of the 2-, 3- and 4-byte copy commands.
            const uint32_t reach[] = {1024, 16384, 131072};
            uint32_t far = reach[kind - 1] < b.size() ? reach[kind - 1] : static_cast<uint32_t>(b.size());
            // Between 1 and far bytes back, so from starts at a byte already written.
            size_t from = b.size() - (rng() % far + 1);
            // Runs go up to 1,102 bytes, more than one copy command's 1,028, and may carry on into
            // bytes they have just added.
            for (uint32_t n = rng() % 1100 + 3; n-- && b.size() < size;) b.push_back(b[from++]);
        }
    }
    return b;
}

TEST_F(UnpackTest, PackerOutputRoundTrips) {
    struct Case {
        size_t size;
        datakit::PackOptions options;
    } cases[] = {
        {0, {}}, {1, {}}, {3, {}}, {4, {}}, {5, {}}, {117, {}},
        {4096, {true, false}}, {70000, {false, true}}, {70000, {true, true}}, {1 << 20, {}},
    };
    // The seed changes per case but not per run, so a failure repeats.
    uint32_t seed = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        Bytes in = Sample(c.size, seed++);
        datakit::PackStats stats;
        Bytes packed = datakit::Pack(in, c.options, &stats);
        EXPECT_EQ(packed[0], (c.options.wide ? 0x90 : 0x10) | (c.options.compressedSize ? 1 : 0));
        ASSERT_EQ(unpacksizebuffer(packed.data(), packed.size()), static_cast<int>(c.size));
        Bytes out(c.size);
        ASSERT_EQ(unpackbuffer(out.data(), out.size(), packed.data(), packed.size()), static_cast<int>(c.size));
        EXPECT_TRUE(out == in);
        int used = 0;
        EXPECT_EQ(unpacklength(packed.data(), &used), static_cast<int>(c.size));
        EXPECT_EQ(used, static_cast<int>(packed.size()));
        // Only the largest sample has to use every form and shrink below half its size.
        if (c.size == (1 << 20)) {
            for (int form = 0; form < datakit::PACK_FORMS; ++form) EXPECT_GT(stats.forms[form], 0u) << form;
            EXPECT_LT(packed.size(), in.size() / 2);
        }
    }
    // Incompressible bytes come out as literal runs and still decode.
    std::mt19937 rng(7);
    Bytes noise(50000);
    for (uint8_t& b : noise) b = static_cast<uint8_t>(rng());
    Bytes packed = datakit::Pack(noise);
    Bytes out(noise.size());
    ASSERT_EQ(unpackbuffer(out.data(), out.size(), packed.data(), packed.size()), static_cast<int>(noise.size()));
    EXPECT_TRUE(out == noise);
    EXPECT_EQ(gPrinted, "");
}

}  // namespace unpack_test
