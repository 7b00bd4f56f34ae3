/*
 * Checks the header parsers against headers built with the tool library's writer and, for the tag
 * reader, against raw bytes. The fixture keeps one set of records and fixes the output channel
 * count, since the expected angles depend on it. Each parse first frees the sequences of the one
 * before, so a test may parse many headers in a row. The tests go from defaults through value
 * decoding, angles and offsets to refused headers and a full six-channel one.
 */
#include "snd/sndhdr.h"

#include <cstring>

#include "snd/sndsys.h"
#include "snd/testsupport.h"
#include "tools/datakit/lib/sndheader.h"

namespace sndhdr_test {

using datakit::Bytes;
using datakit::SndHeaderWriter;

class SndHdrTest : public SndTest {
protected:
    SNDSYS_CONFIG saved{};
    SNDI_FORMAT format{};
    SNDI_PLAY play{};
    SNDI_DATA data{};
    // Starts at neither 0 nor 1, so a parse that fails to write it shows up.
    uint8_t gstr = 9;

    void SetUp() override {
        SndTest::SetUp();
        saved = *SNDI_config();
        Output(2);
    }
    void TearDown() override {
        // The blocks go back before the base fixture is torn down, while the heap they came from
        // is still in use.
        SNDI_freesequences(&play);
        *SNDI_config() = saved;
        SndTest::TearDown();
    }
    static void Output(uint8_t channels) {
        SNDI_config()->channels = channels;
        SNDI_config()->lfe = 0;
    }
    int Parse(const Bytes& h, const uint8_t* base = nullptr) {
        // The parser clears the play record without freeing, so blocks from the last call would be
        // lost without this.
        SNDI_freesequences(&play);
        return SNDI_parseheader(base, h.data(), uint32_t(h.size()), &format, &play, &data, &gstr);
    }
};

TEST_F(SndHdrTest, AnEmptyPtHeaderGivesTheDefaults) {
    ASSERT_EQ(Parse(SndHeaderWriter().Finish()), 0);
    EXPECT_EQ(gstr, 0);
    EXPECT_EQ(format.rate, 22050);
    EXPECT_EQ(format.channels, 1);
    EXPECT_EQ(format.codec, 10);
    EXPECT_EQ(play.level, 127);
    EXPECT_EQ(play.pan, 64);
    EXPECT_EQ(play.flags, 0);
    EXPECT_EQ(data.length, 0u);
}

TEST_F(SndHdrTest, ValuesAreBigEndianAndSignExtended) {
    SndHeaderWriter w;
    // AC 44 is negative as a 16-bit value and must come back as 44100; FF is read as -1 and stored
    // as 255. The parser has no use for tags 138 and 99 and must step over them, as over the bare
    // 0xFD, without losing its place.
    w.Filler(3).Raw(132, {0xAC, 0x44}).Raw(6, {0xFF}).Value(133, 0x123456).Bare(0xFD).Value(138, 7).Value(99, 1);
    w.Value(10, 0x80, 1).Value(19, 5).Value(128, 3).Value(160, 0).Value(130, 1).Filler(2);
    ASSERT_EQ(Parse(w.Finish()), 0);
    EXPECT_EQ(format.rate, 44100);
    EXPECT_EQ(play.byte2, 255);
    EXPECT_EQ(play.byte6, 0x80);
    EXPECT_EQ(play.byte5, 5);
    EXPECT_EQ(play.byte7, 3);
    EXPECT_EQ(format.codec, 0);
    EXPECT_EQ(data.length, 0x123456u);

    SNDI_TAGREADER r{};
    // Two values of tag 6, then the end byte: three bytes FF FF FE for -2, two bytes 80 00 for
    // -32768.
    const uint8_t neg[] = {6, 3, 0xFF, 0xFF, 0xFE, 6, 2, 0x80, 0x00, 0xFF};
    r.position = neg;
    r.end = neg + sizeof neg;
    ASSERT_EQ(SNDI_nexttag(&r), 1);
    EXPECT_EQ(r.value, -2);
    ASSERT_EQ(SNDI_nexttag(&r), 1);
    EXPECT_EQ(r.value, -32768);
    EXPECT_EQ(SNDI_nexttag(&r), 0);
}

TEST_F(SndHdrTest, ALongLengthIntroducesALongValueCopiedToTheHeap) {
    Bytes value(256);
    // 7 is odd, so the 256 bytes all differ and a copy shifted by even one byte fails.
    for (size_t i = 0; i < value.size(); ++i) value[i] = uint8_t(i * 7);
    const Bytes h = SndHeaderWriter().Raw(152, value, true).Value(164, 0x0102).Finish();
    // The length form itself: 0xFF then 00 00 01 00.
    const uint8_t form[] = {152, 0xFF, 0, 0, 1, 0};
    ASSERT_EQ(std::memcmp(h.data() + 4, form, sizeof form), 0);
    ASSERT_EQ(Parse(h), 0);
    ASSERT_EQ(play.sequences[0].length, 256u);
    EXPECT_EQ(Bytes(play.sequences[0].data, play.sequences[0].data + 256), value);
    // The copy must lie inside the heap block, not in the header it was read from.
    EXPECT_GE(uintptr_t(play.sequences[0].data), uintptr_t(sBlock));
    EXPECT_LT(uintptr_t(play.sequences[0].data), uintptr_t(sBlock) + kHeapBytes);
    ASSERT_EQ(play.sequences[4].length, 2u);
    EXPECT_EQ(play.sequences[4].data[1], 2);
}

TEST_F(SndHdrTest, ChannelAnglesAndDataOffsets) {
    static const uint8_t image[64] = {};
    const Bytes h = SndHeaderWriter()
                        .Value(130, 2)
                        .Value(156, 1000)
                        .Value(157, 2000)
                        .Value(136, 16)
                        .Value(137, 32)
                        .Finish();
    struct Case {
        uint8_t output;
        // With two outputs a stereo sample ignores the header's angles and gets 270 and 90 degrees
        // (49152 and 16384). With four, the header's 1000 and 2000 are added to 315 and 45
        // degrees, which gives 58344 and 10192.
        uint16_t angle0, angle1;
    } cases[] = {{2, 49152, 16384}, {4, 1000 + 57344, 2000 + 8192}};
    for (const Case& c : cases) {
        Output(c.output);
        ASSERT_EQ(Parse(h, image), 0);
        EXPECT_EQ(play.angles[0], c.angle0);
        EXPECT_EQ(play.angles[1], c.angle1);
        EXPECT_EQ(data.data[0], uint32_t(uintptr_t(image + 16)));
        EXPECT_EQ(data.data[1], uint32_t(uintptr_t(image + 32)));
    }
    // Flags 0x08 keep offsets; 0x04 and 0x10 make addresses as flags 0 do.
    for (auto [flags, relocated] : {std::pair{0x08, false}, {0x04, true}, {0x10, true}, {0x01, false}}) {
        // Without tag 130 there is one channel, so the first offset is the one that can move.
        Bytes f = SndHeaderWriter().Value(136, 16).Value(140, uint32_t(flags)).Finish();
        ASSERT_EQ(Parse(f, image), 0);
        EXPECT_EQ(play.flags, flags);
        EXPECT_EQ(data.data[0], relocated ? uint32_t(uintptr_t(image + 16)) : 16u) << flags;
    }
}

TEST_F(SndHdrTest, GstrHasItsOwnDefaultsAndFields) {
    Output(2);
    Bytes h = SndHeaderWriter(true).Value(130, 2).Value(133, 500).Value(156, 1000).Value(20, 9).Finish();
    // 0x5622 is 22050, so reading on would replace the default rate of 48000 that is expected
    // below.
    h.insert(h.end(), {132, 2, 0x56, 0x22, 0xFF});  // past the 0xFE end: not read
    ASSERT_EQ(Parse(h), 0);
    EXPECT_EQ(gstr, 1);
    EXPECT_EQ(format.rate, 48000);
    EXPECT_EQ(format.channels, 2);
    EXPECT_EQ(format.codec, 10);
    EXPECT_EQ(data.length, 500u);
    EXPECT_EQ(play.flags, 4);
    EXPECT_EQ(play.byte7, 2);
    EXPECT_EQ(play.angles[0], 49152);  // the header's angle is not read
    EXPECT_EQ(play.angles[1], 16384);
    ASSERT_NE(play.extras[0].value, nullptr);
    EXPECT_EQ(*play.extras[0].value, 9);
}

TEST_F(SndHdrTest, MalformedHeadersAreRefusedWithNothingLeftAllocated) {
    // The count before any parse; each refused header must bring the heap back to it.
    const int32_t blocks = SNDI_heap()->count;
    Bytes four = SndHeaderWriter().Value(152, 1).Value(20, 1).Value(20, 2).Value(20, 3).Value(20, 4).Finish();
    ASSERT_EQ(Parse(four), 0);
    EXPECT_EQ(*play.extras[3].value, 4);
    SNDI_freesequences(&play);

    // The sequence comes first, so a block is already allocated when the fifth extra is refused.
    const Bytes fifth = SndHeaderWriter().Value(152, 1).Value(20, 1).Value(20, 2).Value(20, 3).Value(20, 4)
                            .Value(20, 5).Finish();
    const Bytes full = SndHeaderWriter().Value(152, 1).Raw(153, Bytes(300, 1), true).Value(132, 8000).Finish();
    Bytes noEnd = full;
    noEnd.pop_back();
    Bytes longPastEnd = SndHeaderWriter().Value(152, 1).Raw(153, Bytes(300, 1), true).Finish();
    // The length becomes 0x7F00012C, far more than the bytes that remain.
    longPastEnd[4 + 3 + 2] = 0x7F;  // the long length's top byte
    const Bytes manyChannels = SndHeaderWriter().Value(130, 7).Finish();
    // Twelve bytes of the full header stop inside the long length, after 00 00 01 of 00 00 01 2C.
    // The last three cases are shorter than the 4 bytes any header needs, have nine channels in a
    // "GSTR" header, and are shorter than the 8 bytes that kind needs.
    const Bytes cases[] = {fifth, noEnd, Bytes(full.begin(), full.begin() + 12), longPastEnd, manyChannels,
                           Bytes{'P', 'T'}, SndHeaderWriter(true).Value(130, 9).Finish(), Bytes{'G', 'S', 'T', 'R', 0}};
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(Parse(cases[i]), SND_ERR_BADHANDLE) << i;
        EXPECT_EQ(SNDI_heap()->count, blocks);
    }
}

TEST_F(SndHdrTest, WrittenHeadersReadBack) {
    static const uint8_t image[16] = {};
    SndHeaderWriter w;
    // Flags 0x08 keep the data values as offsets, so they can be compared as written although a
    // base is passed.
    w.Value(130, 6).Value(132, 32000).Value(160, 2).Value(133, 4800).Value(140, 0x08).Value(6, 200);
    for (int k = 0; k < 6; ++k) {
        w.Value(datakit::kSndDataTags[k], uint32_t(100 * k));
        w.Value(datakit::kSndAngleTags[k], uint32_t(10 * k));
        // Sequence k holds k + 1 bytes of value k, so both length and content show a mix-up of
        // channels, and data[k] is its last byte.
        w.Raw(datakit::kSndSequenceTags[k], Bytes(size_t(k + 1), uint8_t(k)));
    }
    Output(4);
    ASSERT_EQ(Parse(w.Finish(), image), 0);
    EXPECT_EQ(format.channels, 6);
    EXPECT_EQ(format.rate, 32000);
    EXPECT_EQ(format.codec, 2);
    EXPECT_EQ(data.length, 4800u);
    EXPECT_EQ(play.byte2, 200);
    // The angles added to the header's own, in degrees 315, 0, 45, 225, 135 and 0; channel 3, for
    // example, ends at 30 + 40960.
    const uint16_t defaults[6] = {57344, 0, 8192, 40960, 24576, 0};
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(data.data[k], uint32_t(100 * k));
        EXPECT_EQ(play.angles[k], uint16_t(10 * k + defaults[k]));
        ASSERT_EQ(play.sequences[k].length, uint32_t(k + 1));
        EXPECT_EQ(play.sequences[k].data[k], k);
    }
}

}  // namespace sndhdr_test
