#include "snd/sndbank.h"

#include <cstring>
#include <vector>

#include "port/dsound/dsound.h"
#include "snd/sndsys.h"
#include "snd/testsupport.h"
#include "tools/datakit/lib/sndbank.h"
#include "tools/datakit/lib/sndspeechcodec.h"

namespace sndbank_test {

using datakit::BankBuild;
using datakit::BankLayer;
using datakit::BankPatch;
using datakit::Bytes;

// A started library with three bank slots, on the null sink.
class SndBankTest : public SndSinkTest {
protected:
    void SetUp() override {
        SndSinkTest::SetUp();
        Start(3, 8);
    }

    // Patch 0: a mono PCM16 layer and a stereo PCM8 layer with a loop, tables and a curve;
    // patch 1 absent; patch 2: one layer.
    static std::vector<BankPatch> Patches() {
        BankLayer mono;
        mono.tags.Value(130, 1).Value(160, 8).Value(132, 22050).Value(133, 4).Value(6, 20).Value(3, 10).Value(4, 70);
        mono.tags.Raw(29, Bytes(8, 3)).Value(30, 8).Value(31, 4).Raw(18, Bytes(128, 1)).Filler(2);
        mono.channels = {datakit::Pcm16({1, 2, 3, 4})};
        BankLayer stereo;
        stereo.tags.Value(130, 2).Value(160, 9).Value(133, 6).Value(134, 1).Value(135, 5).Value(156, 500);
        Bytes seq;
        for (uint32_t v : {10u, 100u, 0xFFFFFFFFu, 0u}) datakit::Put32(&seq, v);
        stereo.tags.Raw(25, seq);
        stereo.channels = {Bytes(6, 1), Bytes(6, 2)};
        BankPatch p0;
        p0.layers = {mono, stereo};
        BankPatch absent;
        absent.absent = true;
        BankLayer one;
        one.tags.Value(130, 1).Value(160, 8).Value(133, 10);
        one.channels = {Bytes(20, 0)};
        BankPatch p2;
        p2.layers = {one};
        return {p0, absent, p2};
    }
};

TEST_F(SndBankTest, WrittenBanksAddAndReadBack) {
    const Bytes bank = BankBuild(Patches());
    int32_t handle = -1;
    ASSERT_EQ(SNDBANK_add(&handle, bank.data(), uint32_t(bank.size())), 8);
    EXPECT_EQ(handle, 0);
    EXPECT_EQ(SNDBANK_size(handle), int(bank.size()));
    EXPECT_EQ(SNDI_bankimage(handle), bank.data());

    // The layers of patch 0 as a play reads them.
    const uint8_t* image = SNDI_bankimage(handle);
    uint32_t entry = 0;
    std::memcpy(&entry, image + 20, 4);
    SNDI_TAGREADER r{image + 20 + entry + 4, image + bank.size(), 0, 0, nullptr, 0};
    SNDI_LAYER l;
    ASSERT_EQ(SNDI_parselayer(&r, &l), 1);
    EXPECT_EQ(l.codec, 8);
    EXPECT_EQ(l.priority, 20);
    EXPECT_EQ(l.keylow, 10);
    EXPECT_EQ(l.keyhigh, 70);
    EXPECT_EQ(l.velocityhigh, 127);
    EXPECT_EQ(l.rootkey, 60);
    EXPECT_EQ(l.leveltablelength, 8);
    ASSERT_NE(l.volumecurve, nullptr);
    int16_t first = 0;
    std::memcpy(&first, image + l.dataoffset[0], 2);
    EXPECT_EQ(first, 1);
    ASSERT_EQ(SNDI_parselayer(&r, &l), 0);
    EXPECT_EQ(l.channels, 2);
    EXPECT_EQ(l.loopstart, 1);
    EXPECT_EQ(l.loopend, 5);
    EXPECT_EQ(l.angles[0], 500);
    EXPECT_EQ(l.volumesequencebytes, 16u);
    EXPECT_EQ(image[l.dataoffset[1]], 2);

    // Moving copies the image; the bank reads from there.
    std::vector<uint8_t> moved(bank.size());
    EXPECT_EQ(SNDBANK_move(moved.data(), handle), 0);
    EXPECT_EQ(SNDI_bankimage(handle), moved.data());
    EXPECT_EQ(Bytes(moved.begin(), moved.end()), bank);
}

TEST_F(SndBankTest, SlotsRunOutAndRemoveFreesThem) {
    const Bytes bank = BankBuild(Patches());
    int32_t h;
    for (int i = 0; i < 3; ++i) ASSERT_EQ(SNDBANK_add(&h, bank.data(), uint32_t(bank.size())), 8);
    h = 77;
    EXPECT_EQ(SNDBANK_add(&h, bank.data(), uint32_t(bank.size())), SND_ERR_NOSLOT);
    EXPECT_EQ(h, 77);
    EXPECT_EQ(SNDBANK_remove(1), 0);
    EXPECT_EQ(SNDBANK_size(1), SND_ERR_BADHANDLE);
    EXPECT_EQ(SNDBANK_remove(1), SND_ERR_BADHANDLE);
    EXPECT_EQ(SNDBANK_remove(3), SND_ERR_BADHANDLE);
    ASSERT_EQ(SNDBANK_add(&h, bank.data(), uint32_t(bank.size())), 8);
    EXPECT_EQ(h, 1);
    EXPECT_EQ(SNDBANK_remove(-1), 0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(SNDBANK_size(i), SND_ERR_BADHANDLE);

    SNDSYS_close();
    EXPECT_EQ(SNDBANK_add(&h, bank.data(), uint32_t(bank.size())), SND_ERR_NOTINIT);
    EXPECT_EQ(SNDBANK_remove(-1), SND_ERR_NOTINIT);
    EXPECT_EQ(SNDBANK_size(0), SND_ERR_NOTINIT);
}

// Every way a bank can point outside itself is refused whole, and the table stays as it was.
TEST_F(SndBankTest, BanksThatPointOutsideThemselvesAreRefused) {
    const Bytes good = BankBuild(Patches());
    auto withLayer = [](void (*edit)(BankLayer&)) {
        std::vector<BankPatch> p = Patches();
        edit(p[2].layers[0]);
        return BankBuild(p);
    };
    auto setSize = [](Bytes b, uint32_t size) {
        for (int i = 0; i < 4; ++i) b[8 + i] = uint8_t(size >> (8 * i)), b[12 + i] = 0;
        return b;
    };
    Bytes farPatch = good;
    farPatch[20] = 0xF0, farPatch[21] = 0xFF;
    Bytes backPatch = good;
    std::memset(&backPatch[20], 0xF8, 4);  // -8: into the header
    Bytes manyPatches = good;
    manyPatches[6] = 0xFF;
    const Bytes cases[] = {
        setSize(good, uint32_t(good.size()) - 1),  // the last channel's data is cut
        setSize(good, 19),
        farPatch,
        backPatch,
        manyPatches,
        withLayer([](BankLayer& l) { l.tags.Value(133, 100000); }),             // data past the end
        withLayer([](BankLayer& l) { l.tags.Value(130, 7); }),                  // seven channels
        withLayer([](BankLayer& l) { l.tags.Raw(29, Bytes(4, 1)).Value(30, 5); }),  // table longer than held
        withLayer([](BankLayer& l) { l.tags.Raw(29, Bytes(4, 1)).Value(31, 5); }),  // random start past it
        withLayer([](BankLayer& l) { l.tags.Value(30, 3); }),                   // a length without a table
        withLayer([](BankLayer& l) { l.tags.Raw(18, Bytes(100, 1)); }),         // a short curve
        withLayer([](BankLayer& l) { l.tags.Raw(25, Bytes(12, 1)); }),          // half a sequence step
        withLayer([](BankLayer& l) { datakit::BankVolumeSequence(&l, {{1, 9}, {-1, 5}}, 3); }),  // more steps than held
        withLayer([](BankLayer& l) { datakit::BankVolumeSequence(&l, {{1, 9}}, 0); }),            // no step
        withLayer([](BankLayer& l) { l.tags.Value(160, 8).Value(133, 10).Value(134, 2).Value(135, 11); }),
        // The loop end is its last sample: at the length the loop would read one sample past the data.
        withLayer([](BankLayer& l) { l.tags.Value(160, 8).Value(133, 10).Value(134, 2).Value(135, 10); }),
        withLayer([](BankLayer& l) { l.tags.Value(26, 0x7FFFFF); }),            // second part outside
        withLayer([](BankLayer& l) { l.tags.Value(160, 10).Value(133, 56); }),  // two ADPCM blocks in 20 bytes
        withLayer([](BankLayer& l) { l.tags.Value(160, 4).Value(133, 432); }),  // a speech frame in 20 bytes
        withLayer([](BankLayer& l) {
            for (int i = 0; i < 5; ++i) l.tags.Value(20, 1);
        }),
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Bytes& b = cases[i];
        int32_t h = 55;
        EXPECT_EQ(SNDBANK_add(&h, b.data(), uint32_t(b.size())), SND_ERR_BADHANDLE) << i;
        EXPECT_EQ(h, 55);
        EXPECT_EQ(SNDBANK_size(0), SND_ERR_BADHANDLE);
    }
    EXPECT_EQ(SNDBANK_add(nullptr, nullptr, 0), SND_ERR_BADHANDLE);
    // A block shorter than its header says, down to a bank's first 8 bytes, is refused unread.
    const Bytes eight(good.begin(), good.begin() + 8);
    int32_t h = 55;
    EXPECT_EQ(SNDBANK_add(&h, eight.data(), uint32_t(eight.size())), SND_ERR_BADHANDLE);
    for (uint32_t size : {0u, 19u, uint32_t(good.size()) - 1})
        EXPECT_EQ(SNDBANK_add(&h, good.data(), size), SND_ERR_BADHANDLE) << size;
    EXPECT_EQ(h, 55);
}

// Coded layers that fit are taken: their data is decoded within the image when the bank comes.
TEST_F(SndBankTest, CodedLayersThatFitAreTaken) {
    std::vector<BankPatch> p = Patches();
    datakit::SpeechBits bits;
    bits.Header(0, 0, 0, 0).Coefficients({0, 0, 0, 0, 16, 16, 16, 16, 16, 16, 16, 16});
    for (int s = 0; s < 4; ++s) bits.Subframe(0, 0, 0, 0).ZeroRun(0, 63).ZeroRun(0, 63);
    BankLayer speech;
    speech.tags.Value(130, 1).Value(160, 4).Value(133, 432);
    speech.channels = {bits.Finish(2)};
    BankLayer adpcm;
    adpcm.tags.Value(130, 1).Value(160, 10).Value(133, 30);
    adpcm.channels = {Bytes(30, 0)};
    p[2].layers = {adpcm, speech};
    Bytes bank = BankBuild(p);
    int32_t h = -1;
    EXPECT_EQ(SNDBANK_add(&h, bank.data(), uint32_t(bank.size())), 8);
    // Two bytes short, the speech reader would fetch past the end.
    for (int i = 0; i < 4; ++i) bank[8 + i] = uint8_t(uint32_t(bank.size() - 2) >> (8 * i)), bank[12 + i] = 0;
    EXPECT_EQ(SNDI_checkbank(bank.data()), SND_ERR_BADHANDLE);
}

TEST_F(SndBankTest, PatchInfoTellsOfTheFirstLayer) {
    const Bytes bank = BankBuild(Patches());
    int32_t h = -1;
    ASSERT_EQ(SNDBANK_add(&h, bank.data(), uint32_t(bank.size())), 8);
    SNDI_FORMAT format{};
    SNDBANK_SAMPLEINFO sample{};
    SNDBANK_LOOPINFO loop{};
    ASSERT_EQ(SNDBANK_patchinfo(h, 0, &format, &sample, &loop), 0);
    EXPECT_EQ(format.codec, 8);
    EXPECT_EQ(format.channels, 1);
    EXPECT_EQ(format.rate, 22050);
    EXPECT_EQ(sample.length, 4u);
    ASSERT_NE(sample.data[0], nullptr);
    EXPECT_EQ(sample.data[0][2], 2);  // the second sample of {1, 2, 3, 4}
    EXPECT_EQ(sample.data[1], nullptr);
    EXPECT_EQ(loop.start, -1);
    EXPECT_EQ(loop.end, -1);
    ASSERT_EQ(SNDBANK_patchinfo(h, 2, &format, nullptr, nullptr), 0);
    EXPECT_EQ(format.rate, 22050);  // the default
    EXPECT_EQ(format.codec, 8);

    const int32_t bad[][2] = {{h, 1}, {h, 3}, {h, -1}, {1, 0}, {-1, 0}};
    for (const auto& b : bad) EXPECT_EQ(SNDBANK_patchinfo(b[0], b[1], &format, &sample, &loop), SND_ERR_BADHANDLE) << b[0] << " " << b[1];
    SNDSYS_close();
    EXPECT_EQ(SNDBANK_patchinfo(0, 0, &format, &sample, &loop), SND_ERR_NOTINIT);
}

std::vector<SNDI_SAMPLEEVENT> gEvents;
void Record(const SNDI_SAMPLEEVENT* e) { gEvents.push_back(*e); }

// A layer's sample events reach the callbacks when the bank comes and goes and when it plays.
TEST_F(SndBankTest, SampleEventsReachTheCallbacks) {
    std::vector<BankPatch> p = Patches();
    p[2].layers[0].tags.Raw(20, Bytes{0, 0, 1, 2, 9, 8}).Raw(20, Bytes{7});
    const Bytes bank = BankBuild(p);
    gEvents.clear();
    SNDI_samplecallbacks[0] = Record;
    SNDI_samplecallbackcount = 1;
    int32_t h = -1;
    ASSERT_EQ(SNDBANK_add(&h, bank.data(), uint32_t(bank.size())), 8);
    ASSERT_EQ(gEvents.size(), 2u);
    EXPECT_EQ(gEvents[0].event, 0);
    EXPECT_EQ(gEvents[0].id, 0x102);
    ASSERT_EQ(gEvents[0].length, 2u);
    EXPECT_EQ(gEvents[0].data[0], 9);
    EXPECT_EQ(gEvents[1].id, 7);
    EXPECT_EQ(gEvents[1].length, 0u);

    gEvents.clear();
    ASSERT_GE(SNDBANK_play(h, 2, nullptr), 0);
    ASSERT_EQ(gEvents.size(), 2u);
    EXPECT_EQ(gEvents[0].event, 1);
    ASSERT_GE(SNDBANK_play(h, 0, nullptr), 0);  // layers without events tell nothing
    EXPECT_EQ(gEvents.size(), 2u);

    gEvents.clear();
    EXPECT_EQ(SNDBANK_remove(h), 0);
    ASSERT_EQ(gEvents.size(), 2u);
    EXPECT_EQ(gEvents[1].event, 2);
    SNDI_samplecallbackcount = 0;
}

TEST_F(SndBankTest, PlayParameterDefaults) {
    SND_PLAYPARAMS p;
    std::memset(&p, 0xAB, sizeof p);
    SND_defaultplayparams(&p);
    EXPECT_EQ(p.volume, 127);
    EXPECT_EQ(p.bend, 64);
    EXPECT_EQ(p.key, 60);
    EXPECT_EQ(p.velocity, 127);
    EXPECT_EQ(p.rate, 4096);
    EXPECT_EQ(p.stretch, 4096);
    EXPECT_EQ(p.lowpass, 65535);
    EXPECT_EQ(p.highpass, 0);
    EXPECT_EQ(p.azimuth, 0);
}

}  // namespace sndbank_test
