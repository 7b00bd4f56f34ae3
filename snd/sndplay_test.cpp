// Playing bank patches and steering their voices, on a started library over the null sink. The
// service thread waits on the clock, which these tests never move: ticks are run by hand.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "port/dsound/dsound.h"
#include "port/win/clock.h"
#include "snd/sndbank.h"
#include "snd/sndengine.h"
#include "snd/sndmix.h"
#include "snd/sndpan.h"
#include "snd/sndsys.h"
#include "snd/sndvoice.h"
#include "snd/testsupport.h"
#include "snd/sndadpcm.h"
#include "tools/datakit/lib/sndadpcm.h"
#include "tools/datakit/lib/sndbank.h"
#include "tools/datakit/lib/sndreverb.h"

namespace sndplay_test {

using datakit::BankLayer;
using datakit::BankPatch;
using datakit::Bytes;

BankLayer Mono(int priority, int keylow = 0, int keyhigh = 127, int samples = 22050) {
    BankLayer l;
    l.tags.Value(130, 1).Value(160, 8).Value(132, 22050).Value(133, uint32_t(samples)).Value(6, uint32_t(priority));
    l.tags.Value(3, uint32_t(keylow)).Value(4, uint32_t(keyhigh)).Value(14, 100);
    l.channels = {Bytes(size_t(samples) * 2, 0x10)};
    return l;
}
BankPatch Patch(std::vector<BankLayer> layers) {
    BankPatch p;
    p.layers = std::move(layers);
    return p;
}

class SndPlayTest : public SndSinkTest {
protected:
    Bytes bank;
    int32_t handle = -1;
    SND_PLAYPARAMS params{};

    void SetUp() override {
        SndSinkTest::SetUp();
        SNDSYS_close();
        SNDSYS_setstealequal(0);  // settings are taken before start-up only
        Start(2, 4);
        BankLayer loop = Mono(10);
        loop.tags.Value(134, 0).Value(135, 100);
        BankLayer bend = Mono(10);
        bend.tags.Value(10, 2);
        BankPatch absent;
        absent.absent = true;
        bank = datakit::BankBuild({
            Patch({Mono(50), Mono(50)}),  // 0: two layers
            Patch({Mono(50, 70, 80)}),    // 1: misses key 60
            Patch({Mono(50)}),            // 2
            Patch({Mono(60)}),            // 3
            Patch({Mono(101)}),           // 4
            Patch({Mono(127)}),           // 5
            Patch({loop}),                // 6: loops
            absent,                       // 7
            Patch({bend}),                // 8: a bend range of two semitones
        });
        ASSERT_EQ(SNDBANK_add(&handle, bank.data(), uint32_t(bank.size())), 8);
        SND_defaultplayparams(&params);
    }
    int Play(int patch) { return SNDBANK_play(handle, patch, &params); }
    static int Playing() {
        int n = 0;
        for (int32_t i = 0; i < SNDI_voicecount; ++i) n += SNDI_voice(i)->state != SNDI_FREE;
        return n;
    }
    // What the mixer gives speaker s of the voice.
    static float Gain(int32_t voice, int s) { return SNDMIX_voice(voice)->target[s]; }
};

TEST_F(SndPlayTest, TwoMatchingLayersShareOneHandle) {
    const int h = Play(0);
    ASSERT_GE(h, 0);
    EXPECT_EQ(Playing(), 2);
    const SNDI_VOICE* a = SNDI_voice(0);
    const SNDI_VOICE* b = SNDI_voice(1);
    EXPECT_NE(a->group, 0);
    EXPECT_EQ(a->group, b->group);
    EXPECT_EQ(a->leader + b->leader, 1);
    EXPECT_EQ(SND_volume(h, 64), 0);
    EXPECT_EQ(SND_getvolume(h), 64);
    EXPECT_FLOAT_EQ(b->fadelevel, 64.0f / 127.0f);
    EXPECT_EQ(SND_isdone(h), 0);
    EXPECT_EQ(SND_stop(h), 0);
    EXPECT_EQ(Playing(), 0);
    EXPECT_EQ(SND_isdone(h), 1);

    // A patch whose layers all miss the key starts nothing; bad banks and patches are refused.
    EXPECT_EQ(Play(1), SND_ERR_NOSLOT);
    EXPECT_EQ(Playing(), 0);
    EXPECT_EQ(Play(7), SND_ERR_BADHANDLE);
    EXPECT_EQ(Play(9), SND_ERR_BADHANDLE);
    EXPECT_EQ(Play(-1), SND_ERR_BADHANDLE);
    EXPECT_EQ(SNDBANK_play(1, 0, &params), SND_ERR_BADHANDLE);
}

TEST_F(SndPlayTest, TheGainIsEnvelopeFactorLevelMasterAndPan) {
    params.azimuth = 3000;
    const int h = Play(2);
    ASSERT_GE(h, 0);
    const SNDI_VOICE* v = SNDI_voice(h & 0xFF);
    const float volume = 127.0f * 100.0f * 1.0f * 6.200012e-5f;
    EXPECT_FLOAT_EQ(v->current, volume);
    float pan[6] = {};
    SNDI_speakergains(v->azimuth, pan);
    EXPECT_EQ(v->azimuth, uint16_t(3000 + SNDI_pancurve(64)));  // play azimuth plus the centre of the pan curve
    for (int s = 0; s < 2; ++s)
        EXPECT_FLOAT_EQ(Gain(h & 0xFF, s), std::round(pan[s] * 127.0f) / 127.0f * volume) << s;

    SNDSYS_mastervolume(0);
    EXPECT_EQ(Gain(h & 0xFF, 0) + Gain(h & 0xFF, 1), 0.0f);
    EXPECT_EQ(SND_isdone(h), 0);
    SNDSYS_mastervolume(127);
    EXPECT_FLOAT_EQ(Gain(h & 0xFF, 0), std::round(pan[0] * 127.0f) / 127.0f * volume);
}

TEST_F(SndPlayTest, StealingTakesLowerPrioritiesAndOldestFirst) {
    std::vector<int> h;
    for (int i = 0; i < 4; ++i) {
        h.push_back(Play(2));  // priority 50
        SNDI_updatevoices();   // each a tick older than the next
    }
    EXPECT_EQ(Play(2), SND_ERR_NOSLOT);  // equal priority without steal-equal
    const int taker = Play(3);           // priority 60 takes the oldest
    ASSERT_GE(taker, 0);
    EXPECT_EQ(taker & 0xFF, h[0] & 0xFF);
    EXPECT_EQ(SND_volume(h[0], 10), SND_ERR_BADHANDLE);
    EXPECT_EQ(SND_stop(h[0]), SND_ERR_BADHANDLE);
    EXPECT_EQ(SND_isdone(h[0]), 1);
    EXPECT_EQ(SND_getvolume(taker), 127);
    EXPECT_EQ(SND_isdone(taker), 0);

    SNDI_config()->stealequal = 1;
    EXPECT_EQ(Play(2) & 0xFF, h[1] & 0xFF);

    // Nothing above priority 100 is ever taken.
    SNDSYS_stopall();
    for (int i = 0; i < 4; ++i) ASSERT_GE(Play(4), 0);
    EXPECT_EQ(Play(5), SND_ERR_NOSLOT);
}

TEST_F(SndPlayTest, FadesRatesAndBends) {
    const int h = Play(2);
    SNDI_VOICE* v = SNDI_voice(h & 0xFF);
    SND_fade(h, 0, 0);  // 0 ticks act as 1
    SNDI_updatevoices();
    EXPECT_EQ(v->fadelevel, 0.0f);
    EXPECT_EQ(SND_isdone(h), 0);  // silent, still playing
    EXPECT_EQ(Gain(h & 0xFF, 0), 0.0f);
    SND_volume(h, 127);
    SND_fade(h, 2, -1);
    SNDI_updatevoices();
    EXPECT_EQ(SND_isdone(h), 0);
    SNDI_updatevoices();
    EXPECT_EQ(SND_isdone(h), 1);

    const int r = Play(2);
    v = SNDI_voice(r & 0xFF);
    EXPECT_EQ(v->rate, 4096);
    SND_rate(r, 0);
    EXPECT_EQ(v->rate, 0);
    SND_rate(r, 4096);
    EXPECT_EQ(v->rate, 4096);
    SND_pitchbend(r, 127);  // no bend range: nothing changes
    EXPECT_EQ(v->bend, 64);
    EXPECT_EQ(v->rate, 4096);

    const int b = Play(8);
    const SNDI_VOICE* w = SNDI_voice(b & 0xFF);
    SND_pitchbend(b, 0);  // (0 - 64) x 200 >> 6: down 200 cents
    EXPECT_EQ(w->rate, SNDI_centstoratio(-200));
    EXPECT_LT(w->rate, 4096);

    const int32_t cents[][2] = {{0, 4096}, {1200, 8192}, {-1200, 2048}, {2400, 16384}, {-2400, 1024}};
    for (const auto& c : cents) EXPECT_EQ(SNDI_centstoratio(c[0]), uint32_t(c[1])) << c[0];
    EXPECT_NEAR(double(SNDI_centstoratio(700)), 4096 * std::exp2(700 / 1200.0), 4096 * 0.006);
}

TEST_F(SndPlayTest, TimeRemainingIsInTenMillisecondUnits) {
    // The service thread makes one pass as it starts: the voice must not be playing then. A
    // nanosecond of virtual time passes only once that pass is over and the thread waits.
    Clock::AdvanceNs(1);
    const int h = Play(2);  // 22050 samples at 22050 Hz
    EXPECT_EQ(SND_timeremaining(h), 100);
    EXPECT_EQ(SND_getposition(h), 0);
    // A tenth of a second mixed.
    std::vector<int16_t> out(size_t(SNDMIX_state.rate / 10) * 2 + 64);
    int16_t* at = out.data();
    SNDSYS_lock();
    SNDI_render(&at, int32_t(SNDMIX_state.rate / 10));
    SNDSYS_unlock();
    EXPECT_EQ(SND_getposition(h), 10);
    EXPECT_NEAR(SND_timeremaining(h), 90, 1);  // the resampler reads a little ahead
    params.stretch = 8192;
    const int s = Play(2);
    EXPECT_EQ(SND_timeremaining(s), 50);
    SND_rate(h, 16);
    EXPECT_EQ(SND_timeremaining(h), 0x7FFFFFFF);
    EXPECT_EQ(SND_timeremaining(Play(6)), SND_ERR_CHANNELS);  // it loops
    SND_stop(h);
    EXPECT_EQ(SND_timeremaining(h), SND_ERR_CHANNELS);
}

// Sample by sample: what the sink writes is the bank's sample at the voice's volume and pan
// gains, and silence once the sample has ended.
TEST_F(SndPlayTest, APatchLandsInTheWavSampleBySample) {
    const std::string path = std::string(std::getenv("TZ2_ROOT")) + "/patch.wav";
    DSound_SetWavFile(path.c_str());
    Start(2, 4);  // the output opens on the file
    std::vector<int16_t> sine(4410);
    for (size_t i = 0; i < sine.size(); ++i) sine[i] = int16_t(std::lround(12000.0 * std::sin(i * 2 * M_PI * 300 / 44100)));
    BankLayer l;
    l.tags.Value(130, 1).Value(160, 8).Value(132, 44100).Value(133, uint32_t(sine.size())).Value(14, 90);
    l.channels = {datakit::Pcm16(sine)};
    const Bytes image = datakit::BankBuild({Patch({l})});
    ASSERT_EQ(SNDBANK_add(&handle, image.data(), uint32_t(image.size())), 8);
    params.azimuth = 9000;
    params.level = 100;
    SNDSYS_lock();
    const int h = SNDBANK_play(handle, 0, &params);
    SNDSYS_unlock();
    ASSERT_GE(h, 0);
    // Envelope 127 x factor 90 x level x 6.200012e-5 x master 1.
    const float volume = 127.0f * 90.0f * 6.200012e-5f;
    const float right = Gain(h & 0xFF, 0), left = Gain(h & 0xFF, 1);
    float pan[6] = {};
    SNDI_speakergains(SNDI_voice(h & 0xFF)->azimuth, pan);
    EXPECT_FLOAT_EQ(right, std::round(pan[0] * 127.0f) / 127.0f * volume * 100.0f / 127.0f);
    EXPECT_NE(right, left);
    for (int i = 0; i < 30; ++i) Clock::AdvanceNs(10000000ull);
    SNDSYS_close();
    DSound_SetWavFile(nullptr);

    const std::vector<int16_t> wav = SndReadWav(path);
    ASSERT_GE(wav.size(), 2 * (sine.size() + 4410));
    // The voice starts where the service thread's next pass wrote: at the start, or after the
    // write-ahead of a pass that ran before the play.
    size_t start = 0;
    while (start < wav.size() / 2 && wav[2 * start + 1] == 0) ++start;
    ASSERT_LT(start, 4410u);
    start -= 1;  // the sine's first sample is 0
    int wrong = 0;
    // The gains ramp in over the first 16 frames.
    for (size_t n = 16; n + start < wav.size() / 2; ++n) {
        const float s = n < sine.size() ? float(sine[n]) : 0.0f;
        const size_t f = start + n;
        if (std::abs(wav[2 * f + 1] - s * right) > 1.0f || std::abs(wav[2 * f] - s * left) > 1.0f) ++wrong;
    }
    EXPECT_EQ(wrong, 0);
}

// An ADPCM layer plays through the same path: the mix is the decoded blocks at the voice's gains.
TEST_F(SndPlayTest, AnAdpcmLayerPlaysItsDecodedBlocks) {
    std::vector<int16_t> sine(280);
    for (size_t i = 0; i < sine.size(); ++i) sine[i] = int16_t(std::lround(9000.0 * std::sin(i * 0.05)));
    datakit::AdpcmHistory history;
    const Bytes blocks = datakit::AdpcmEncode(sine, &history, {3});
    BankLayer l;
    l.tags.Value(130, 1).Value(160, 10).Value(132, 44100).Value(133, uint32_t(sine.size()));
    l.channels = {blocks};
    const Bytes image = datakit::BankBuild({Patch({l})});
    int32_t b = -1;
    ASSERT_EQ(SNDBANK_add(&b, image.data(), uint32_t(image.size())), 8);
    std::vector<float> decoded(sine.size());
    SNDDEC_ADPCMJOB job{int32_t(sine.size()), 0.0f, 0.0f, blocks.data(), decoded.data()};
    SNDDEC_adpcmblock(&job);

    std::vector<int16_t> out(2 * 400 + 64);
    int16_t* at = out.data();
    params.azimuth = 5000;
    SNDSYS_lock();
    const int h = SNDBANK_play(b, 0, &params);
    ASSERT_GE(h, 0);
    SNDI_render(&at, 400);
    const float right = Gain(h & 0xFF, 0), left = Gain(h & 0xFF, 1);
    SNDSYS_unlock();
    int wrong = 0;
    for (size_t n = 16; n < 400; ++n) {
        const float s = n < decoded.size() ? decoded[n] : 0.0f;
        if (std::abs(out[2 * n + 1] - s * right) > 1.0f || std::abs(out[2 * n] - s * left) > 1.0f) ++wrong;
    }
    EXPECT_EQ(wrong, 0);

    // Blocks that run past the image are refused with the bank.
    Bytes cut = image;
    cut.resize(cut.size() - 30);
    for (int i = 0; i < 4; ++i) cut[8 + i] = uint8_t(uint32_t(cut.size()) >> (8 * i)), cut[12 + i] = 0;
    EXPECT_EQ(SNDI_checkbank(image.data()), 0);
    EXPECT_EQ(SNDI_checkbank(cut.data()), SND_ERR_BADHANDLE);
}

// The step count says how much of the volume sequence plays: past its last step the voice ends.
TEST_F(SndPlayTest, TheStepCountEndsTheVolumeSequence) {
    for (int count : {2, 3}) {
        BankLayer l = Mono(10);
        datakit::BankVolumeSequence(&l, {{2, 127}, {2, 64}, {-1, 64}}, count);
        const Bytes image = datakit::BankBuild({Patch({l})});
        int32_t b = -1;
        ASSERT_EQ(SNDBANK_add(&b, image.data(), uint32_t(image.size())), 8);
        const int h = SNDBANK_play(b, 0, &params);
        ASSERT_GE(h, 0);
        for (int t = 0; t < 4; ++t) {
            EXPECT_EQ(SND_isdone(h), 0) << count << " " << t;
            SNDI_updatevoices();
        }
        EXPECT_EQ(SND_isdone(h), count == 2 ? 1 : 0) << count;
        if (count == 3) {
            EXPECT_EQ(SNDI_voice(h & 0xFF)->seqposition >> 16, 64);
        }
        SNDBANK_remove(b);
    }
}

// A voice that sends is heard through the reverb in the channels its program feeds: here
// preset 2 on stereo, output 2 into mixer channel 1 only.
TEST_F(SndPlayTest, TheReverbBusAddsTheSendToItsChannels) {
    datakit::ReverbPreset wet;
    wet.units = {{0, 0, {}}, {6, 2, {512}}};
    wet.connections = {{0, 1, 1, 1}};
    const Bytes program = datakit::ReverbProgram({datakit::ReverbPreset{}, wet});
    BankLayer l = Mono(10);
    l.tags.Value(19, 127);  // the patch's part of the send
    l.channels = {datakit::Pcm16(std::vector<int16_t>(22050, 3000))};
    const Bytes image = datakit::BankBuild({Patch({l})});
    int32_t b = -1;
    ASSERT_EQ(SNDBANK_add(&b, image.data(), uint32_t(image.size())), 8);
    auto render = [&](bool reverb) {
        SNDSYS_lock();
        if (reverb) {
            EXPECT_EQ(SNDFX_set(0x10, 127, 1, program.data(), uint32_t(program.size())), 0);
        }
        const int h = SNDBANK_play(b, 0, &params);
        std::vector<int16_t> out(2 * 512 + 64);
        int16_t* at = out.data();
        SNDI_render(&at, 512);
        SND_stop(h);
        SNDFX_set(0x10, 0, 0, nullptr, 0);
        SNDSYS_unlock();
        return out;
    };
    const std::vector<int16_t> dry = render(false), wet2 = render(true);
    int louder = 0, same = 0;
    for (size_t n = 300; n < 512; ++n) {
        louder += wet2[2 * n] > dry[2 * n] + 100;  // mixer channel 1
        same += std::abs(wet2[2 * n + 1] - dry[2 * n + 1]) <= 1;
    }
    EXPECT_EQ(louder, 212);
    EXPECT_EQ(same, 212);
    // A program the reverb refuses is reported, and the bus stays off.
    SNDSYS_lock();
    EXPECT_EQ(SNDFX_set(0x10, 127, 1, program.data(), 40), -1);
    SNDSYS_unlock();
    EXPECT_EQ(SNDMIX_state.postmix, nullptr);
}

TEST_F(SndPlayTest, RemovingTheBankEndsItsVoices) {
    const int h = Play(0);
    ASSERT_GE(h, 0);
    EXPECT_EQ(SNDBANK_remove(handle), 0);
    EXPECT_EQ(Playing(), 0);
    EXPECT_EQ(SND_isdone(h), 1);
    EXPECT_EQ(SND_volume(h, 3), SND_ERR_BADHANDLE);
    EXPECT_EQ(SND_pan(h, 0, 0), SND_ERR_BADHANDLE);
    EXPECT_EQ(Play(0), SND_ERR_BADHANDLE);
}

}  // namespace sndplay_test
