/*
 * Runs the hardware voice paths against a simulated DirectSound device whose cursors, buffer data
 * and failures are set and read through the DSound_ calls. The fixture builds an engine with four
 * software voices and four hardware ones and stops its thread, so state moves only when a test
 * runs a service pass or calls a function itself. Bind sets up a voice by hand and connects it to
 * its output, and Upload stores a sample for voices that play from a slot. Further tests cover
 * sample decoding, slots, the upload map, room reverb and capture.
 */
#include "snd/sndhw.h"

#include <cstring>
#include <vector>

#include "port/dsound/dsound.h"
#include "snd/sndbank.h"
#include "snd/sndds.h"
#include "snd/snddec.h"
#include "snd/sndengine.h"
#include "snd/sndvoice.h"
#include "snd/testsupport.h"
#include "tools/datakit/lib/sndbank.h"

namespace sndhw_test {

SNDDS_STATE& D = SNDDS_state;
constexpr int32_t kSoftware = 4;
constexpr int32_t kHardware = 4;
constexpr int32_t kFirstHw = kSoftware;
constexpr uint32_t kKey = 0x5A5A;

// The library on a capable device: software voices first, then hardware voices of the kinds
// 49 (uploaded) and 50 (streamed); the engine's passes are run by the test.
class SndHwTest : public SndSinkTest {
protected:
    void SetUp() override {
        SndSinkTest::SetUp();
        SNDDEC_registerpcm8();
        SNDDEC_registerpcm16();
        DSound_SetHardware(16, 100, 1);
        // The device is set up before the engine starts; 48000 is the limit that the rate test
        // runs into.
        DSound_SetMaxRate(48000);
        SNDSYS_CONFIG* c = SNDI_config();
        c->kindcount = 3;
        // 49 and 50 are the 0x31 and 0x32 given to Bind. Bit 0x10 is set in both and clear in 36,
        // the software kind.
        c->kinds[0] = 49;
        c->kinds[1] = 50;
        c->kinds[2] = 36;
        c->swvoices = kSoftware;
        c->hwvoices = kHardware;
        c->hwreverb = 1;
        // The driver state outlives a test. With the flag still set, SNDHW_readcaps would return
        // at once and keep the range of an earlier device.
        D.raterangeknown = 0;
        ASSERT_EQ(SNDI_makevoices(kSoftware + kHardware), 0);
        SNDI_banks = static_cast<SNDI_BANKSLOT*>(SNDI_alloc(2 * sizeof(SNDI_BANKSLOT)));
        ASSERT_TRUE(SNDI_banks);
        std::memset(SNDI_banks, 0, 2 * sizeof(SNDI_BANKSLOT));
        SNDI_bankcount = 2;
        ASSERT_EQ(SNDI_enginestart(), 0);
        SNDI_stopthread();
        // Puts the poll at a known phase: it acts on the calls that bring the counter to a
        // multiple of 4.
        SNDI_service.pollcounter = 0;
    }
    void TearDown() override {
        // Slots count from 1, because 0 is the failure result of an upload.
        for (int32_t i = 1; i < SNDDS_SLOTS; ++i) SNDDS_freeslot(i);
        SNDI_enginestop();
        SndSinkTest::TearDown();
    }

    // A one-channel voice of the given kind bits, sample rate and samples, bound to its output.
    int Bind(int32_t voice, uint16_t flags, uint16_t rate, const std::vector<int16_t>& samples, uint32_t key = 0,
             int32_t loopstart = -1, int32_t loopend = -1, uint8_t channels = 1) {
        SNDI_VOICE* v = SNDI_voice(voice);
        v->flags = flags;
        v->channels = channels;
        v->channelvoices[0] = int16_t(voice);
        v->state = SNDI_PLAYING;
        v->handle = voice;
        v->level = 127;
        v->current = 1.0f;
        v->rate = 4096;
        v->stretch = 4096;
        v->seqsteps = 1;  // one endless envelope step: the tick update leaves the voice alone
        v->seqcountdown = 0x7FFFFFFF;
        v->codec = 8;
        v->samplerate = rate;
        v->samplelength = uint32_t(samples.size());
        const void* data[6] = {samples.data()};
        return SNDI_bindoutput(voice, loopstart, loopend, 65535, 0, data, data, nullptr, key, 0);
    }
    static SNDHW_VOICE& Hw(int32_t voice) { return SNDI_output(voice)->hw; }
    static DSOUND_HWSTATE State(int32_t voice) {
        DSOUND_HWSTATE s{};
        EXPECT_TRUE(DSound_HardwareState(Hw(voice).buffer, &s));
        return s;
    }
    static int32_t Upload(const std::vector<int16_t>& samples, uint16_t rate, uint32_t loopstart = 0,
                          uint32_t loopend = 0) {
        int32_t slot = SNDDS_addslot(8, rate, uint32_t(samples.size()), loopstart, loopend, 0, samples.data(), nullptr);
        if (slot)
            if (SNDI_MAPENTRY* e = SNDI_mapadd(kKey)) e->slot = uint32_t(slot);
        return slot;
    }
};

std::vector<int16_t> Ramp(int n) {
    std::vector<int16_t> s(size_t(n), 0);
    // Starting at 100 keeps the first sample apart from silence, which is 0.
    for (int i = 0; i < n; ++i) s[size_t(i)] = int16_t(100 + i);
    return s;
}

TEST_F(SndHwTest, AMonoPatchPlaysOnAHardwareVoiceAndAStereoOneFallsToTheMixer) {
    auto layer = [](uint32_t channels) {
        datakit::BankLayer l;
        l.tags.Value(130, channels).Value(160, 8).Value(132, 22050).Value(133, 2000).Value(6, 50);
        for (uint32_t k = 0; k < channels; ++k) l.channels.push_back(datakit::Bytes(4000, 0x10));
        return l;
    };
    datakit::BankPatch mono, stereo;
    mono.layers = {layer(1)};
    stereo.layers = {layer(2)};
    const datakit::Bytes bank = datakit::BankBuild({mono, stereo});
    int32_t handle = -1;
    ASSERT_EQ(SNDBANK_add(&handle, bank.data(), uint32_t(bank.size())), 8);
    SNDSYS_lock();
    const int a = SNDBANK_play(handle, 0, nullptr);
    const int b = SNDBANK_play(handle, 1, nullptr);
    SNDSYS_unlock();
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    // Kind 49 wants an upload key the layer lacks; kind 50 streams it.
    EXPECT_GE(a & 0xFF, kFirstHw);
    EXPECT_EQ(SNDI_voice(a & 0xFF)->flags, 0x32);
    EXPECT_TRUE(State(a & 0xFF).playing);
    EXPECT_LT(b & 0xFF, kFirstHw);
    // A clear 0x10 bit shows that the two-channel layer took a software kind.
    EXPECT_EQ(SNDI_voice(b & 0xFF)->flags & 0x10, 0);
    SND_stop(a);
    SND_stop(b);
    SNDBANK_remove(handle);
}

TEST_F(SndHwTest, RatesFollowPitchWithinTheDeviceRangeAndTheLeadFollowsTheRate) {
    ASSERT_EQ(Bind(kFirstHw, 0x32, 44100, Ramp(4000)), 0);
    EXPECT_EQ(State(kFirstHw).frequency, 44100u);
    SNDHW_setrate(&Hw(kFirstHw), 8192);
    EXPECT_EQ(State(kFirstHw).frequency, 48000u);  // 88200 clamped to the device

    ASSERT_EQ(Bind(kFirstHw + 1, 0x32, 22050, Ramp(4000)), 0);
    SNDHW_VOICE& hw = Hw(kFirstHw + 1);
    EXPECT_EQ(hw.leadframes, 2192);  // 100 ms at 22050, down to a multiple of 16
    SNDHW_setrate(&hw, 8192);
    EXPECT_EQ(hw.rate, 44100);
    // SNDHW_setrate does not round to 16 as SNDHW_setlead does, so 100 ms at 44100 Hz is 4410
    // exactly.
    EXPECT_EQ(hw.leadframes, 4410);
    DSound_FailFrequency(1);
    SNDHW_setrate(&hw, 4096);
    // SetFrequency was refused, so neither rate nor lead may move: a lead for a rate the buffer
    // does not play would misplace the writer.
    EXPECT_EQ(hw.rate, 44100);
    EXPECT_EQ(hw.leadframes, 4410);
    EXPECT_EQ(State(kFirstHw + 1).frequency, 44100u);
}

TEST_F(SndHwTest, BindingChoosesThePathAndRefusesWhatItCannotPlay) {
    const std::vector<int16_t> s = Ramp(64);
    EXPECT_EQ(Bind(kFirstHw, 0x31, 22050, s, 0), -15);      // no upload key
    EXPECT_EQ(Bind(kFirstHw, 0x31, 22050, s, kKey), SND_ERR_NOSLOT);  // nothing uploaded for it
    EXPECT_EQ(Bind(kFirstHw, 0x32, 22050, s, 0, -1, -1, 2), -7);       // hardware takes one channel
    ASSERT_NE(Upload(s, 22050), 0);
    ASSERT_EQ(Bind(kFirstHw, 0x31, 22050, s, kKey), 0);
    EXPECT_TRUE(State(kFirstHw).duplicate);
    EXPECT_TRUE(State(kFirstHw).playing);
    EXPECT_EQ(SNDI_output(kFirstHw)->slots[SNDI_SLOTISDONE], SNDHW_isdone);
    EXPECT_EQ(SNDI_output(kFirstHw)->slots[SNDI_SLOTLOWPASS], nullptr);
    ASSERT_EQ(Bind(kFirstHw + 1, 0x32, 22050, s), 0);
    EXPECT_FALSE(State(kFirstHw + 1).duplicate);
    EXPECT_EQ(State(kFirstHw + 1).bytes, 32768u);
    EXPECT_EQ(SNDI_output(kFirstHw + 1)->streamhead, &Hw(kFirstHw + 1).unit);
    // With no done slot the poll passes a streamed voice by; its end comes from the chain.
    EXPECT_EQ(SNDI_output(kFirstHw + 1)->slots[SNDI_SLOTISDONE], nullptr);
    // Buffers run out: nothing is left allocated.
    DSound_FailHardwareBuffers(1);
    // A failed binding must leave no chain behind, or the feeder would go on filling a ring that
    // has no buffer.
    EXPECT_EQ(Bind(kFirstHw + 2, 0x32, 22050, s), SND_ERR_NOSLOT);
    EXPECT_EQ(SNDI_output(kFirstHw + 2)->streamhead, nullptr);
    EXPECT_EQ(Hw(kFirstHw + 2).buffer, nullptr);
}

TEST_F(SndHwTest, AStreamedVoicePlaysOneLeadOfSilenceAfterItsSourceEndsAndIsThenReleased) {
    const std::vector<int16_t> s = Ramp(1000);
    ASSERT_EQ(Bind(kFirstHw, 0x32, 22050, s), 0);
    SNDHW_VOICE& hw = Hw(kFirstHw);
    IDirectSoundBuffer* buffer = hw.buffer;
    ASSERT_EQ(hw.writepos, 2192);
    // The ring is kept one lead ahead of the write cursor, 256 frames a pull.
    DSound_PlaceHardwareCursors(buffer, 0, 0);
    SNDI_servicepass();
    EXPECT_EQ(hw.writepos, 2192);
    DSound_PlaceHardwareCursors(buffer, 0, 1600 * 2);
    SNDI_servicepass();
    // The cursor at 1600 leaves the writer 592 ahead of it, so 1600 frames are due: six pulls of
    // 256 and one of 64.
    EXPECT_EQ(hw.writepos, 2192 + 1600);
    DWORD bytes = 0;
    const int16_t* ring = reinterpret_cast<const int16_t*>(DSound_HardwareData(buffer, &bytes));
    ASSERT_TRUE(ring);
    EXPECT_EQ(ring[2191], 0);
    EXPECT_EQ(ring[2192], 100);
    EXPECT_EQ(ring[2192 + 999], 100 + 999);
    EXPECT_EQ(ring[2192 + 1000], 0);
    // The decoder said it had ended at ring frame 2192 + 1280 (the fifth pull): one lead of
    // silence is left from there, 320 frames of it pulled already.
    EXPECT_EQ(hw.framesleft, 2192 - 320);
    DSound_PlaceHardwareCursors(buffer, 0, (1600 + 1856) * 2);
    SNDI_servicepass();
    EXPECT_EQ(SNDI_voice(kFirstHw)->state, SNDI_PLAYING);
    // The cursor at 3456 makes 1856 more frames due, which brings the count from 1872 down to 16.
    EXPECT_EQ(hw.framesleft, 16);
    DSound_PlaceHardwareCursors(buffer, 0, (1600 + 1856 + 16) * 2);
    SNDI_servicepass();
    // The last 16 frames take the count to 0; SNDHW_fill then returns -1 and the feeder releases
    // the voice.
    EXPECT_EQ(SNDI_voice(kFirstHw)->state, SNDI_FREE);
    EXPECT_EQ(hw.buffer, nullptr);
    EXPECT_EQ(SNDI_output(kFirstHw)->streamhead, nullptr);
}

TEST_F(SndHwTest, AnUploadedVoiceIsReleasedWithinFourPassesOfItsBufferStopping) {
    ASSERT_NE(Upload(Ramp(300), 22050), 0);
    ASSERT_EQ(Bind(kFirstHw, 0x31, 22050, Ramp(300), kKey), 0);
    SNDI_servicepass();
    DSound_StopHardware(Hw(kFirstHw).buffer);
    // The first pass left the poll counter at 1, so the poll that sees the stopped buffer is three
    // passes on. The cap of 8 keeps a failure from looping forever.
    int passes = 0;
    while (SNDI_voice(kFirstHw)->state != SNDI_FREE && passes < 8) {
        SNDI_servicepass();
        passes += 1;
    }
    EXPECT_LE(passes, 4);
    EXPECT_EQ(SNDI_voice(kFirstHw)->state, SNDI_FREE);
}

TEST_F(SndHwTest, SpaceWrapsAtTheRingsEnd) {
    ASSERT_EQ(Bind(kFirstHw, 0x32, 22050, Ramp(64)), 0);
    SNDHW_VOICE& hw = Hw(kFirstHw);
    // The cursor is given in bytes and the expected space in frames, against a lead of 2192. In
    // the fifth row the cursor 100 rounds to 96, the writer at 16300 seems 16204 ahead, more than
    // half a ring, and so it counts as 180 behind: 2192 + 180 = 2372.
    struct Case {
        int32_t writepos;
        DWORD write;  // bytes
        int32_t space;
    } cases[] = {
        {2192, 0, 0},
        {2192, 1000 * 2, 992},             // the cursor in 16s
        {100, 16000 * 2, 2192 - 100 + 16000 - 16384},
        {5000, 0, 0},                      // ahead of the lead
        {16300, 100 * 2, 2192 + 84 + 96},  // the cursor past the writer, across the end
        {100, 500 * 2, 2192 + 396},        // the cursor past the writer
    };
    for (const Case& c : cases) {
        hw.writepos = c.writepos;
        DSound_PlaceHardwareCursors(hw.buffer, 0, c.write);
        EXPECT_EQ(SNDHW_space(&hw, 0), c.space) << c.writepos << " " << c.write;
    }
    // A lead longer than half the ring (400 ms at 22050 Hz, as 100 ms above 81920 Hz): a writer
    // that far ahead is not an underrun.
    SNDHW_setlead(&hw, 400);
    ASSERT_EQ(hw.leadframes, 8816);
    // In the third row the cursor 3000 rounds to 2992 and the writer seems 8824 ahead, over the
    // lead but within the 15 frames of allowance, so the result is 0 and not an underrun. In the
    // fourth, 8384 is over half the ring of 16384 but under the reach of 8831, so 432 frames are
    // due.
    const Case longLead[] = {
        {8816, 0, 0},                      // a whole lead ahead: full
        {8816, 100 * 2, 96},               // the cursor 96 frames on
        {11816, 3000 * 2, 0},              // full, the cursor rounded down by 8
        {2000, 10000 * 2, 8816 - 8384},    // more than half a ring ahead, across the end
        {100, 500 * 2, 8816 + 396},        // the cursor past the writer
        {16300, 100 * 2, 8816 + 84 + 96},  // the cursor past the writer, across the end
    };
    for (const Case& c : longLead) {
        hw.writepos = c.writepos;
        DSound_PlaceHardwareCursors(hw.buffer, 0, c.write);
        EXPECT_EQ(SNDHW_space(&hw, 0), c.space) << "long lead " << c.writepos << " " << c.write;
    }
}

TEST_F(SndHwTest, WholeSamplesDecodeToSixteenBitsAndOnlyTheLoopOfALoopedOne) {
    const std::vector<int16_t> s = Ramp(100);
    std::vector<int16_t> out(100, -1);
    ASSERT_EQ(SNDDS_decodesample(s.data(), nullptr, 8, 0, 0, 0, 100, out.data(), 8), 0);
    EXPECT_EQ(out, s);
    // Both loop ends are included, so 40 to 50 is 11 samples.
    std::vector<int16_t> loop(11, -1);
    ASSERT_EQ(SNDDS_decodesample(s.data(), nullptr, 8, 40, 50, 0, 100, loop.data(), 8), 0);
    EXPECT_EQ(loop, std::vector<int16_t>(s.begin() + 40, s.begin() + 51));
    // Codec 9 takes signed bytes and each is multiplied by 256, so 127 becomes 32512 and not
    // 32767.
    const std::vector<int8_t> bytes = {0, 1, -1, 127, -128};
    std::vector<int16_t> wide(5, -1);
    ASSERT_EQ(SNDDS_decodesample(bytes.data(), nullptr, 9, 0, 0, 0, 5, wide.data(), 8), 0);
    EXPECT_EQ(wide, (std::vector<int16_t>{0, 256, -256, 32512, -32768}));
    EXPECT_EQ(SNDDS_decodesample(s.data(), nullptr, 23, 0, 0, 0, 100, out.data(), 8), -1);
    EXPECT_EQ(SNDDS_decodesample(s.data(), nullptr, 8, 40, 100, 0, 100, out.data(), 8), -1);  // loop past the end

    // Out-of-range values are clamped and fractions cut towards zero: 32767.9 gives 32767 and -1.9
    // gives -1.
    struct Case {
        float in;
        int16_t out;
    } cases[] = {{40000.0f, 32767}, {32767.9f, 32767}, {-32768.5f, -32768}, {-40000.0f, -32768},
                 {1.9f, 1},         {-1.9f, -1},       {0.4f, 0}};
    for (const Case& c : cases) EXPECT_EQ(SNDDS_tos16(c.in), c.out) << c.in;
}

TEST_F(SndHwTest, UploadsTakeFreeSlotsAndAFailedOneLeavesItsSlotFree) {
    const std::vector<int16_t> s = Ramp(100);
    const int32_t slot = Upload(s, 22050, 10, 19);
    ASSERT_EQ(slot, 1);
    DWORD bytes = 0;
    const auto* data = reinterpret_cast<const int16_t*>(DSound_HardwareData(SNDDS_slots[slot].buffer, &bytes));
    ASSERT_EQ(bytes, 20u);  // only the loop
    // Samples 10 to 19 with both ends, at 2 bytes each, make the 20.
    EXPECT_EQ(data[0], s[10]);
    EXPECT_EQ(data[9], s[19]);
    // Each forced failure hits one call. Whether the buffer or its lock fails, or the codec is
    // refused, slot 2 has to stay the next free one.
    DSound_FailHardwareLocks(1);
    EXPECT_EQ(SNDDS_addslot(8, 22050, 100, 0, 0, 0, s.data(), nullptr), 0);
    DSound_FailHardwareBuffers(1);
    EXPECT_EQ(SNDDS_addslot(8, 22050, 100, 0, 0, 0, s.data(), nullptr), 0);
    EXPECT_EQ(SNDDS_findfreeslot(), 2);
    EXPECT_EQ(SNDDS_addslot(23, 22050, 100, 0, 0, 0, s.data(), nullptr), 0);
    EXPECT_EQ(SNDDS_findfreeslot(), 2);
    // A slot with its data pointer set counts as taken. The made-up entries are reset below,
    // because no buffer stands behind them and the teardown frees the slots from 1 up.
    for (int32_t i = 2; i < SNDDS_SLOTS; ++i) SNDDS_slots[i].data = s.data();  // every slot taken
    EXPECT_EQ(SNDDS_addslot(8, 22050, 100, 0, 0, 0, s.data(), nullptr), 0);
    for (int32_t i = 2; i < SNDDS_SLOTS; ++i) SNDDS_slots[i] = SNDDS_SLOT{};
    EXPECT_EQ(SNDDS_freeslot(slot), 0);
    EXPECT_EQ(SNDDS_findfreeslot(), 1);
}

TEST_F(SndHwTest, TheUploadMapKeepsOneEntryPerKey) {
    SNDI_MAPENTRY* a = SNDI_mapadd(7);
    ASSERT_TRUE(a);
    a->slot = 3;
    EXPECT_EQ(SNDI_mapfind(7), a);
    EXPECT_EQ(SNDI_mapfind(8), nullptr);
    SNDI_mapremove(7);
    EXPECT_EQ(SNDI_mapfind(7), nullptr);
    for (uint32_t k = 1; k <= SNDI_MAPENTRIES; ++k) ASSERT_TRUE(SNDI_mapadd(k));
    EXPECT_EQ(SNDI_mapadd(1000), nullptr);  // full
}

TEST_F(SndHwTest, RoomsSelectEnvironmentsAndAVoicesMixIsItsSendLevel) {
    ASSERT_EQ(D.hwreverb, 1);
    ASSERT_EQ(SNDDS_reverbroom(2, 16777216, 16777216), 0);
    DSOUND_LISTENERREVERB r = DSound_ListenerReverb();
    EXPECT_EQ(r.environment, 1u);
    EXPECT_EQ(r.volume, 1.0f);
    EXPECT_FLOAT_EQ(r.decay, 100.0f);
    EXPECT_NEAR(r.damping, 1.0f, 1e-6f);
    ASSERT_EQ(SNDDS_reverbroom(0, 5, 5), 0);  // off: decay and damping stay
    r = DSound_ListenerReverb();
    EXPECT_EQ(r.volume, 0.0f);
    EXPECT_FLOAT_EQ(r.decay, 100.0f);
    // Rooms 100 and 120 share environment 10 while 121 is 9 again, so the table marks the upper
    // edge of that range.
    struct Case {
        int32_t room;
        DWORD environment;
    } cases[] = {{7, 9}, {100, 10}, {120, 10}, {121, 9}, {30, 0}, {76, 25}, {3, 11}};
    for (const Case& c : cases) {
        ASSERT_EQ(SNDDS_reverbroom(c.room, -1, -1), 0);
        EXPECT_EQ(DSound_ListenerReverb().environment, c.environment) << c.room;
    }
    DSound_FailPropertySets(1);
    EXPECT_EQ(SNDDS_reverbroom(2, -1, -1), -1);

    ASSERT_EQ(Bind(kFirstHw, 0x32, 22050, Ramp(64)), 0);
    SNDHW_setreverbmix(&Hw(kFirstHw), 16384);
    EXPECT_FLOAT_EQ(State(kFirstHw).reverbmix, 16384.0f / 32767.0f);
}

TEST_F(SndHwTest, CaptureHandsOutWholeBlocksInOrder) {
    ASSERT_EQ(SNDCAP_open(1024, 16, 22050), 0);
    EXPECT_EQ(SNDCAP_open(1024, 16, 22050), -18);
    std::vector<int16_t> block(1024);
    EXPECT_EQ(SNDCAP_read(block.data()), -1);
    std::vector<int16_t> in(1500);
    for (size_t i = 0; i < in.size(); ++i) in[i] = int16_t(i);
    DSound_CaptureWrite(in.data(), DWORD(in.size() * 2));
    ASSERT_EQ(SNDCAP_read(block.data()), 0);
    // 1500 frames hold one block of 1024 and leave 476 waiting.
    EXPECT_EQ(block[0], 0);
    EXPECT_EQ(block[1023], 1023);
    EXPECT_EQ(SNDCAP_read(block.data()), -1);  // the second block is not whole yet
    DSound_CaptureWrite(in.data(), DWORD(in.size() * 2));
    ASSERT_EQ(SNDCAP_read(block.data()), 0);
    // The 476 frames left over and 548 of the new 1500 make this block, so the second write shows
    // from index 476. 952 frames remain.
    EXPECT_EQ(block[0], 1024);
    EXPECT_EQ(block[475], 1499);
    EXPECT_EQ(block[476], 0);
    // 7 blocks of 1024 frames make the ring: 6615 / 1024 + 1.
    std::vector<int16_t> lots(7 * 1024 - 3000);
    DSound_CaptureWrite(lots.data(), DWORD(lots.size() * 2));
    // 7 * 1024 - 3000 is 4168, and with the 952 left that is 5120: five whole blocks and nothing
    // over, so a sixth read fails.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(SNDCAP_read(block.data()), 0) << i;
    EXPECT_EQ(SNDCAP_read(block.data()), -1);
    EXPECT_EQ(SNDCAP_close(), 0);
}

}  // namespace sndhw_test
