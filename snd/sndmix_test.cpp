/*
 * Feeds the mixer constant sources in place of decoders, so that the expected samples follow from
 * the gains alone. The fixture starts a four-voice mixer, hangs its own units in the voices and
 * shuts the mixer down after each test. Checks look at the float mix before conversion, the 16-bit
 * output or the heap's block count; two tests build their chains through SNDMIX_voicesetup
 * instead.
 */
#include "snd/sndmix.h"

#include <vector>

#include "snd/sndeffect.h"
#include "snd/sndreverb.h"
#include "snd/sndstretch.h"
#include "snd/testsupport.h"

namespace sndmix_test {

std::vector<int32_t> gEnded;
void Ended(int32_t voice) { gEnded.push_back(voice); }

class SndMixTest : public SndTest {
protected:
    RampSource src[4];
    int32_t blocksBefore = 0;

    void Start(uint8_t channels, uint8_t multichannel) {
        blocksBefore = SNDI_heap()->count;
        SNDMIX_INIT init{44100, 4, channels, multichannel, Ended};
        ASSERT_EQ(SNDMIX_init(&init), 0);
        gEnded.clear();
        for (RampSource& s : src) s.step = 0.0f;
    }
    void TearDown() override {
        SNDMIX_shutdown();
        SndTest::TearDown();
    }
    // A playing voice whose chain is a constant source.
    SNDMIX_VOICE* Play(int32_t voice, float value, std::vector<float> gains) {
        SNDMIX_VOICE* v = SNDMIX_voice(voice);
        src[voice].next = value;
        v->head = &src[voice].unit;
        v->state = SNDMIX_SETUP;
        // Gains go in before the start, which adopts them at once, so the first block is not
        // ramped.
        for (size_t c = 0; c < gains.size(); ++c) SNDMIX_setgain(voice, int32_t(c), gains[c]);
        SNDMIX_voicestart(voice);
        return v;
    }
    // Hands over a single output plane, so it suits one-channel mixers only.
    static std::vector<int16_t> Mono(int32_t n) {
        std::vector<int16_t> out(n);
        int16_t* p = out.data();
        SNDMIX_mix(&p, n);
        return out;
    }
    static float Mixed(int32_t i) { return SNDMIX_state.mix[0][i]; }
};

TEST_F(SndMixTest, GainChangeRampsOverSixteenSamples) {
    Start(1, 0);
    Play(0, 1.0f, {0.0f});
    Mono(32);
    EXPECT_EQ(Mixed(0), 0.0f);  // gain 0: nothing added
    // On a playing voice a new target ramps: 1/17 at sample 0, 16/17 at sample 15, the full gain
    // from sample 16.
    SNDMIX_setgain(0, 0, 1.0f);
    Mono(32);
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(Mixed(i), float(i + 1) * (1.0f / 17.0f)) << i;
    for (int i = 16; i < 32; ++i) EXPECT_EQ(Mixed(i), 1.0f) << i;
    Mono(32);
    EXPECT_EQ(Mixed(0), 1.0f);
}

TEST_F(SndMixTest, StartTakesTargetsAtOnceAndReleaseFadesTheLastSample) {
    Start(1, 0);
    Play(0, 0.5f, {1.0f});
    Mono(32);
    EXPECT_EQ(Mixed(0), 0.5f);
    SNDMIX_voicerelease(0);
    EXPECT_EQ(SNDMIX_voice(0)->state, SNDMIX_FREE);
    // The voice is gone, yet its last 0.5 fades from 0.5 * 16/17 down to 0.5 / 17 in this block.
    Mono(32);
    for (int i = 0; i < 16; ++i) EXPECT_FLOAT_EQ(Mixed(i), 0.5f * float(16 - i) / 17.0f) << i;
    EXPECT_EQ(Mixed(16), 0.0f);
    Mono(32);
    EXPECT_EQ(Mixed(0), 0.0f);
    EXPECT_TRUE(gEnded.empty());
}

TEST_F(SndMixTest, EndedStarvedAndSetUpVoices) {
    Start(1, 0);
    Play(0, 100.0f, {1.0f});
    Play(1, 10.0f, {1.0f});
    Play(2, 1.0f, {1.0f});
    SNDMIX_voice(2)->state = SNDMIX_SETUP;  // set up, not playing: silent
    src[1].answer = 0x7FFF;                 // starved
    std::vector<int16_t> out = Mono(16);
    EXPECT_EQ(out[0], 100);
    src[0].answer = -1;
    // The end is found while this block is being mixed, after the residuals went in, so the fade
    // starts one block later.
    out = Mono(16);
    EXPECT_EQ(gEnded, (std::vector<int32_t>{0}));
    EXPECT_EQ(SNDMIX_voice(0)->state, SNDMIX_FREE);
    EXPECT_EQ(SNDMIX_voice(1)->state, SNDMIX_PLAYING);
    EXPECT_EQ(out[0], 0);  // ended, and the other starved
    src[1].answer = 0;
    out = Mono(16);
    EXPECT_EQ(gEnded.size(), 1u);
    // 100 * 16/17 + 10 is 104.1; at sample 15, 100/17 + 10 is 15.9, which rounds to 16.
    EXPECT_EQ(out[0], 104);  // the ended voice's residual fades over the other voice
    EXPECT_EQ(out[15], 16);
}

TEST_F(SndMixTest, StereoVoiceIsHeardOnTheRightOnly) {
    Start(2, 1);
    // Mixer channel 0 lands in output slot 1, because the stereo map is {1, 0}.
    Play(0, 1000.0f, {1.0f, 0.0f});
    std::vector<int16_t> out(64);
    int16_t* p = out.data();
    SNDMIX_render(&p, 32);
    EXPECT_EQ(p, out.data() + 64);
    for (int f = 0; f < 32; ++f) {
        EXPECT_EQ(out[2 * f], 0) << f;
        EXPECT_EQ(out[2 * f + 1], 1000) << f;
    }
}

TEST_F(SndMixTest, RenderInterleavesInSpeakerOrder) {
    Start(4, 1);
    for (int32_t c = 0; c < 4; ++c) {
        std::vector<float> gains(4, 0.0f);
        gains[c] = 1.0f;
        Play(c, float(100 * (c + 1)), gains);
    }
    // 1000 frames make three blocks of 256 and one of 232, so the closer plane spacing of a short
    // block is covered too.
    std::vector<int16_t> out(4000);
    int16_t* p = out.data();
    SNDMIX_render(&p, 1000);
    EXPECT_EQ(p, out.data() + 4000);
    // Slot 0 takes channel 3, where voice 3 plays 100 * (3 + 1) = 400.
    const int16_t slots[4] = {400, 100, 300, 200};  // map {3, 0, 2, 1}
    for (int f = 0; f < 1000; ++f)
        for (int k = 0; k < 4; ++k) ASSERT_EQ(out[4 * f + k], slots[k]) << f << " " << k;
}

TEST_F(SndMixTest, SendBusOnlyWhileEnabled) {
    Start(1, 0);
    SNDMIX_VOICE* v = Play(0, 2.0f, {0.0f});
    SNDMIX_setsend(0, 0, 0.5f);
    // Setting the current send and clearing changed avoids the ramp, so the first bus sample is
    // exactly 2.0 * 0.5 = 1.0.
    v->send = 0.5f;
    v->changed = 0;
    Mono(16);
    EXPECT_EQ(SNDMIX_sendbus()[0], 0.0f);
    SNDMIX_enablesend(1);
    SNDMIX_setpostmix(SNDVRB_process);
    SNDVRB_idle = 50;
    Mono(16);
    EXPECT_EQ(SNDMIX_sendbus()[0], 1.0f);
    EXPECT_EQ(SNDVRB_idle, 1);  // reset by the send, then counted by the post-mix step
}

TEST_F(SndMixTest, OutputLowPassComesAndGoes) {
    Start(2, 1);
    int32_t blocks = SNDI_heap()->count;
    SNDMIX_setlowpass(0.5f);
    EXPECT_NE(SNDMIX_state.lowpass[1], nullptr);
    // The count falls by one for each unit taken from the heap, here one per channel.
    EXPECT_EQ(SNDI_heap()->count, blocks - 2);
    SNDMIX_setlowpass(2.0f);
    EXPECT_EQ(SNDMIX_state.lowpass[0], nullptr);
    EXPECT_EQ(SNDI_heap()->count, blocks);
}

TEST_F(SndMixTest, VoiceSetupBuildsTheChain) {
    Start(1, 0);
    const int16_t data[64] = {};
    uint8_t markers[16] = {0, 100, 0, 0, 0, 0};
    EXPECT_EQ(SNDMIX_voicesetup(0, 8, 1, data, nullptr, markers, 1, 64, 0, 0, 0, 0, 0, 3), 0);
    SNDMIX_VOICE* v = SNDMIX_voice(0);
    EXPECT_EQ(v->state, SNDMIX_SETUP);
    ASSERT_NE(v->decoder, nullptr);
    EXPECT_EQ(v->decoder->key, 240);
    EXPECT_EQ(v->decoder->tag, 3);
    EXPECT_EQ(v->head, v->stretch);
    EXPECT_EQ(v->stretch->key, 200);
    // A length of 64 means the data is not streamed, so the unit gets -1 instead of the voice
    // number.
    EXPECT_EQ(reinterpret_cast<SNDUNIT_STRETCH*>(v->stretch)->feeder, -1);
    EXPECT_EQ(v->position, SNDDEC_position);
    EXPECT_EQ(SNDMIX_voiceposition(0), 0);
    // These codecs are missing from the setup's switch, while 16 below passes it and fails on a
    // table entry without an open function.
    for (int32_t codec : {0, 7, 64, 12}) EXPECT_EQ(SNDMIX_voicesetup(1, codec, 1, data, nullptr, nullptr, 1, 64, 0, 0, 0, 0, 0, 0), -5);
    EXPECT_EQ(SNDMIX_voicesetup(1, 16, 1, data, nullptr, nullptr, 1, 64, 0, 0, 0, 0, 0, 0), -5);  // no decoder
    EXPECT_EQ(SNDMIX_voice(1)->state, SNDMIX_FREE);
}

TEST_F(SndMixTest, ShutdownFreesEverything) {
    Start(6, 1);
    const int16_t data[64] = {};
    SNDMIX_voicesetup(0, 8, 1, data, nullptr, nullptr, 1, 64, 0, 0, 0, 0, 0, 0);
    SNDMIX_setlowpass(0.5f);
    EXPECT_EQ(uintptr_t(SNDMIX_state.work[0]) & 63, 0u);
    EXPECT_EQ(uintptr_t(SNDMIX_state.mix[5]) & 63, 0u);
    EXPECT_EQ(SNDMIX_state.outputstep, 6 * 512);
    // TearDown shuts down once more, so a second call has to cope with buffers already gone.
    SNDMIX_shutdown();
    // The buffers, the voice's chain and the low-pass units must all be back for the count to
    // match its value before init.
    EXPECT_EQ(SNDI_heap()->count, blocksBefore);
    EXPECT_EQ(SNDI_locknesting(), 0);
}

}  // namespace sndmix_test
