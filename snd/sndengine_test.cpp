/*
 * Tests the engine in two ways. With the output open but no thread, a test sets the cursors, the
 * last written frame and the latency figures in the shared SNDDS_state, runs single passes by hand
 * and sees from a marker sample which frames were written. With the engine started, the real
 * thread runs against the test clock, and the test moves that clock and looks at the pass times or
 * the recorded sound. Voices are then set up under the library lock, and the engine is stopped
 * before the fixture closes down.
 */
#include "snd/sndengine.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cmn/tarn/sys.h"
#include "cmn/tarn/systask.h"
#include "port/dsound/dsound.h"
#include "port/win/clock.h"
#include "snd/sndds.h"
#include "snd/sndmix.h"
#include "snd/sndoutput.h"
#include "snd/sndvoice.h"
#include "snd/testsupport.h"

namespace sndengine_test {

constexpr uint64_t kMs = 1000000ull;
SNDDS_STATE& D = SNDDS_state;

// Makes the software voices before each test and closes the output after it, ahead of the base
// fixture's own teardown.
class SndEngineTest : public SndSinkTest {
protected:
    void SetUp() override {
        SndSinkTest::SetUp();
        ASSERT_EQ(SNDI_makevoices(SNDI_config()->swvoices), 0);
    }
    void TearDown() override {
        SNDDS_close();
        SndSinkTest::TearDown();
    }
    // The output open without its thread; passes are run by the test.
    void Open() {
        ASSERT_EQ(SNDDS_open(), 0);
        D.lastwritten = 0;
        D.baselatency = 30.0f;
        Jitter(10);
    }
    // Sets the state of a jitter window that has just begun. With a base of 30 ms and a jitter of
    // 10 the write-ahead is 40 ms, which at 44100 is the 1764 frames that TargetAt counts on. A
    // pass estimates the jitter after it has written, so the first pass of a test works with the
    // value set here.
    static void Jitter(uint16_t ms) {
        D.jitter = ms;
        D.jitterwhole = ms;
        D.windowmax = 10;
        D.countdown = 3000;
    }
    // Places the write cursor so that the pass's target (write + 1764 frames, rounded down to
    // 16, wrapped) is the given frame.
    static void TargetAt(uint32_t frame) {
        // The buffer length is added first because the subtraction is unsigned. For frame 96 the
        // cursor goes to 96 + 22048 - 1764 = 20380, and the pass gets 20380 + 1764 = 22144, which
        // wraps to 96. The frame must be a multiple of 16, or the pass rounds it down.
        uint32_t write = (frame + D.bufferframes - 1764) % D.bufferframes;
        DSound_PlaceCursors(0, write * D.framebytes);
    }
    // Fills the output buffer with a marker sample, so that what a pass writes shows.
    static void Mark(int16_t marker) {
        void *p1, *p2;
        DWORD b1, b2;
        ASSERT_EQ(D.output->Lock(0, D.outputbytes, &p1, &b1, &p2, &b2, 0), DS_OK);
        // A lock of the whole buffer from 0 comes back in one part, so the second part needs no
        // filling.
        for (DWORD i = 0; i < b1 / 2; ++i) static_cast<int16_t*>(p1)[i] = marker;
        D.output->Unlock(p1, b1, p2, b2);
    }
    // Frames of the output buffer that no longer hold the marker.
    static std::vector<uint32_t> Written(int16_t marker) {
        // Looks at the first sample of each two-channel frame, so the marker must be a value that
        // the mix does not produce. Failures use EXPECT here because ASSERT returns without a
        // value, which a function with a result cannot do.
        std::vector<uint32_t> frames;
        void *p1, *p2;
        DWORD b1, b2;
        EXPECT_EQ(D.output->Lock(0, D.outputbytes, &p1, &b1, &p2, &b2, 0), DS_OK);
        const int16_t* s = static_cast<const int16_t*>(p1);
        for (uint32_t f = 0; f < D.bufferframes; ++f)
            if (s[f * 2] != marker) frames.push_back(f);
        D.output->Unlock(p1, b1, p2, b2);
        return frames;
    }
};

std::vector<uint32_t> Range(uint32_t from, uint32_t count) {
    std::vector<uint32_t> r;
    for (uint32_t i = 0; i < count; ++i) r.push_back(from + i);
    return r;
}

TEST_F(SndEngineTest, BufferFiguresFollowRateAndChannels) {
    Open();
    EXPECT_EQ(D.framebytes, 4);
    // Half a second rounded down to a multiple of 16: 44100 / 2 is 22050, which gives 22048. The
    // largest step is half of that, and 4 bytes a frame make 88192 bytes.
    EXPECT_EQ(D.bufferframes, 22048u);
    EXPECT_EQ(D.maxstep, 11024);
    EXPECT_EQ(D.outputbytes, 88192u);
    WAVEFORMATEXTENSIBLE f{};
    ASSERT_EQ(D.output->GetFormat(&f.Format, sizeof(f), nullptr), DS_OK);
    EXPECT_EQ(f.Format.wFormatTag, WAVE_FORMAT_PCM);
    SNDDS_close();

    SNDI_config()->rate = 48000;
    // Five channels and the low-frequency one make 6, so a frame has 12 bytes and 24000 frames
    // take 288000. The mask 0x3F has one bit for each of the 6.
    SNDI_config()->channels = 5;
    SNDI_config()->lfe = 1;
    Open();
    EXPECT_EQ(D.bufferframes, 24000u);
    EXPECT_EQ(D.outputbytes, 288000u);
    ASSERT_EQ(D.output->GetFormat(&f.Format, sizeof(f), nullptr), DS_OK);
    EXPECT_EQ(f.Format.wFormatTag, WAVE_FORMAT_EXTENSIBLE);
    EXPECT_EQ(f.Format.nChannels, 6);
    EXPECT_EQ(f.dwChannelMask, 0x3Fu);
}

TEST_F(SndEngineTest, APassFillsToTheWriteCursorPlusTheWriteAheadInSixteens) {
    Open();
    Mark(0x5555);
    // The pass works from the write cursor, here 0, and not from the play cursor.
    DSound_PlaceCursors(0, 0);
    SNDI_servicepass();
    EXPECT_EQ(D.lastwritten, 1760u);  // 1764 rounded down
    EXPECT_EQ(Written(0x5555), Range(0, 1760));
}

TEST_F(SndEngineTest, ATargetBehindWritesNothing) {
    Open();
    D.lastwritten = 4996;
    Mark(0x5555);
    // The distance is 4896 - 4996 = -100. That is nearer to 0 than -11024, so the pass takes it
    // for a target that moved back a little and not for a wrap.
    TargetAt(4896);
    SNDI_servicepass();
    EXPECT_EQ(D.lastwritten, 4996u);
    EXPECT_TRUE(Written(0x5555).empty());
}

TEST_F(SndEngineTest, AWrappedTargetWritesTheEndThenTheStart) {
    Open();
    D.lastwritten = 22000;
    Mark(0x5555);
    // Here the distance is 96 - 22000 = -21904, beyond -11024, so it counts as a wrap: 48 frames
    // up to the end at 22048, then 96 from the start.
    TargetAt(96);
    SNDI_servicepass();
    EXPECT_EQ(D.lastwritten, 96u);
    // The start comes first because Written lists frames in rising order, not in the order of
    // writing.
    std::vector<uint32_t> expect = Range(0, 96);
    for (uint32_t f : Range(22000, 48)) expect.push_back(f);
    EXPECT_EQ(Written(0x5555), expect);
}

TEST_F(SndEngineTest, ALostBufferIsRestoredAndAStoppedOneStartedWithNothingWritten) {
    Open();
    Mark(0x5555);
    DSound_PlaceCursors(0, 0);
    DSound_LoseBuffer();
    // Each pass takes one step and returns: this one restores the buffer, the next starts it.
    // Writing has to wait for a pass that finds it playing.
    SNDI_servicepass();
    DWORD status;
    ASSERT_EQ(D.output->GetStatus(&status), DS_OK);
    EXPECT_EQ(status, 0u);  // restored, not yet playing
    EXPECT_EQ(D.lastwritten, 0u);
    SNDI_servicepass();
    ASSERT_EQ(D.output->GetStatus(&status), DS_OK);
    EXPECT_EQ(status & DSBSTATUS_PLAYING, DSBSTATUS_PLAYING);
    EXPECT_EQ(D.lastwritten, 0u);
    EXPECT_TRUE(Written(0x5555).empty());
    DSound_StopBuffer();
    // This pass finds the buffer stopped and starts it again; the one after it is the first to
    // write.
    SNDI_servicepass();
    EXPECT_TRUE(Written(0x5555).empty());
    SNDI_servicepass();
    EXPECT_EQ(Written(0x5555), Range(0, 1760));
}

TEST_F(SndEngineTest, AFailedCursorQueryWritesNothingAndAFailedLockSkipsItsPiece) {
    Open();
    Mark(0x5555);
    DSound_PlaceCursors(0, 0);
    DSound_FailPositions(1);
    SNDI_servicepass();
    EXPECT_EQ(D.lastwritten, 0u);
    EXPECT_TRUE(Written(0x5555).empty());
    EXPECT_EQ(SNDDS_queuedms(), 0);
    D.lastwritten = 22000;
    TargetAt(96);
    DSound_FailLocks(1);  // the end piece
    SNDI_servicepass();
    // The skipped piece still counts as done: the position moves on to 96, and no later pass goes
    // back for the 48 frames at the end.
    EXPECT_EQ(D.lastwritten, 96u);
    EXPECT_EQ(Written(0x5555), Range(0, 96));
}

TEST_F(SndEngineTest, TicksAreTenMsOfAudioInSixteensAndRestartAfter30000) {
    Open();
    // Ten ticks below the limit, so that the run crosses it: the tick that makes the count 30001
    // sets both the count and the emitted frames back to 0.
    D.tickcount = 29990;
    // The total a real run would have here: 13225590 rounded down to 13225584. The next tick is
    // due at 13226031, 447 frames on, and gets 432; the remainder carries over, so the one after
    // has 456 and gets 448.
    D.emitted = 44100 * 29990 / 100 & ~15;
    D.tickleft = 0;
    std::vector<int16_t> scratch(2 * 16);
    std::vector<int32_t> lengths;
    int32_t run = 0, tick = D.tickcount;
    // Enough pieces of 16 frames for 20 ticks of the longer length, 448.
    for (int i = 0; i < 20 * 448 / 16; ++i) {
        int16_t* p = scratch.data();
        SNDI_render(&p, 16);
        EXPECT_EQ(p, scratch.data() + 32);
        run += 16;
        // Ticks and pieces are both multiples of 16, so a tick ends exactly at the end of a piece
        // and run then holds its whole length.
        if (D.tickleft == 0) {
            lengths.push_back(run);
            run = 0;
        }
    }
    EXPECT_LT(D.tickcount, 20);
    EXPECT_NE(tick, D.tickcount);
    for (int32_t n : lengths) EXPECT_TRUE(n == 432 || n == 448) << n;
    EXPECT_GE(lengths.size(), 19u);
}

TEST_F(SndEngineTest, JitterRisesAtOnceIgnoresClockJumpsAndFallsBackAWindowLater) {
    Open();
    // Runs one pass that believes the previous one began dt ms ago. The estimate comes after the
    // write, so the position and the cursor go back to 0 each time to make sure the pass gets that
    // far.
    auto pass = [](uint32_t dt) {
        SNDI_service.previoustick = timeGetTime() - dt;
        D.lastwritten = 0;
        DSound_PlaceCursors(0, 0);
        SNDI_servicepass();
    };
    // An interval above 300 ms is taken for a clock jump and replaced by the longest of the
    // window, here 10, so nothing rises.
    pass(450);
    EXPECT_EQ(D.jitter, 10.0f);
    pass(120);
    EXPECT_EQ(D.jitter, 120.0f);
    D.countdown = 1;  // the window ends
    // The window that ends here still contains the 120, so the jitter stays. Its maximum then
    // starts again at 10, and only the next window's end can bring the jitter down.
    pass(10);
    EXPECT_EQ(D.jitter, 120.0f);
    EXPECT_EQ(D.countdown, 3000);
    D.countdown = 1;  // a window without a long interval
    pass(10);
    EXPECT_EQ(D.jitter, 10.0f);
}

TEST_F(SndEngineTest, LatencySettingMovesTheBase) {
    const std::pair<uint8_t, float> cases[] = {{255, 20.0f}, {1, 50.0f}, {2, 80.0f}, {0, 30.0f}};
    // The starts follow one another in one process, so these figures also show that each begins
    // from 30 ms again: 1 gives 50 after the 20 of the first case, not 40.
    for (auto [setting, base] : cases) {
        SNDI_config()->latency = setting;
        ASSERT_EQ(SNDI_enginestart(), 0);
        EXPECT_EQ(D.baselatency, base) << int(setting);
        EXPECT_EQ(SNDI_enginestop(), 0);
        EXPECT_EQ(SNDI_service.alive.load(), 0);
    }
}

TEST_F(SndEngineTest, DeviceFailuresStartNoThread) {
    const std::pair<HRESULT, int> cases[] = {{DSERR_ALLOCATED, -18}, {DSERR_NODRIVER, -10}, {DSERR_GENERIC, -1}};
    for (auto [code, result] : cases) {
        DSound_FailCreate(code, 1);
        EXPECT_EQ(SNDI_enginestart(), result);
        EXPECT_EQ(SNDI_service.alive.load(), 0);
        EXPECT_EQ(SNDI_service.thread, nullptr);
        EXPECT_EQ(SNDDS_queuedms(), 0);
        // Still needed after a failed start, because the output records were allocated before the
        // device was opened.
        SNDI_enginestop();
    }
}

TEST_F(SndEngineTest, QueuedMsIsWhatIsWrittenAndNotPlayed) {
    Open();
    D.lastwritten = 4410;
    // The cursors are in bytes, 4 a frame. Written minus played is 4410 - 441 = 3969 frames, and
    // 3969 * 1000 / 44100 = 90 ms; the write cursor has no part in it.
    DSound_PlaceCursors(441 * 4, 882 * 4);
    EXPECT_EQ(SNDDS_queuedms(), 90);
    EXPECT_EQ(SNDSYS_latency(), 90);
    // The written position is now behind the play cursor, so the buffer length is added: 22048 -
    // 441 = 21607 frames, or 489 ms.
    D.lastwritten = 0;
    EXPECT_EQ(SNDDS_queuedms(), (22048 - 441) * 1000 / 44100);
}

TEST_F(SndEngineTest, ProbeTakesTheRateTheDeviceAllowsAndEveryChannelCountItAccepts) {
    // The buffer length shows the rate that was taken: 22048 belongs to 44100, 11024 to 22050, and
    // 5504 is what 11025 gives, the result when the device reports 0.
    const std::pair<DWORD, uint32_t> rates[] = {{96000, 22048}, {0, 5504}, {22050, 11024}};
    for (auto [reported, frames] : rates) {
        DSound_SetMaxRate(reported);
        // The results start at values that the probe must replace, so one it left alone would fail
        // the checks.
        uint32_t hw = 99;
        int32_t reverb = 9;
        uint8_t layout = 9, support[4] = {};
        ASSERT_EQ(SNDDS_probe(&hw, &reverb, &layout, support), 0);
        EXPECT_EQ(D.bufferframes, frames) << reported;
        EXPECT_EQ(hw, 0u);
        EXPECT_EQ(reverb, 0);
        EXPECT_EQ(layout, 5);
        EXPECT_EQ(std::vector<uint8_t>(support, support + 4), (std::vector<uint8_t>{1, 1, 1, 1}));
    }
    // With these two bits set the last two support flags are 0 and the layout falls from 5 to 2.
    DSound_SetNullChannels((1u << 1) | (1u << 2));
    uint32_t hw;
    int32_t reverb;
    uint8_t layout, support[4] = {};
    ASSERT_EQ(SNDDS_probe(&hw, &reverb, &layout, support), 0);
    EXPECT_EQ(layout, 2);
    EXPECT_EQ(std::vector<uint8_t>(support, support + 4), (std::vector<uint8_t>{1, 1, 0, 0}));
    // The probe keeps no device open behind it.
    EXPECT_EQ(D.ds, nullptr);
}

// A one-second sine in even steps, so half of it is exact.
std::vector<int16_t> Sine() {
    std::vector<int16_t> s(44100);
    // 441 Hz at 44100 repeats every 100 samples, and the peak is 8000.
    for (size_t i = 0; i < s.size(); ++i) s[i] = int16_t(2 * std::lround(4000.0 * std::sin(i * 2 * M_PI * 441 / 44100)));
    return s;
}

// A software voice playing samples at the output rate, at level byte 127 and level 0.5.
void StartVoice(int32_t voice, const std::vector<int16_t>& samples) {
    SNDI_VOICE* v = SNDI_voice(voice);
    v->flags = 36;
    v->channels = 1;
    v->channelvoices[0] = int16_t(voice);
    v->state = SNDI_PLAYING;
    v->handle = voice;
    v->level = 127;
    v->current = 0.5f;
    // With a sample rate equal to the output's, these values play one sample per output frame; the
    // sine test needs that to compare sample n with frame n.
    v->rate = 4096;
    v->stretch = 4096;
    v->seqsteps = 1;  // one endless envelope step: the tick update leaves the voice alone
    v->seqcountdown = 0x7FFFFFFF;
    v->codec = 8;
    v->samplerate = 44100;
    v->samplelength = uint32_t(samples.size());
    const void* data[1] = {samples.data()};
    ASSERT_EQ(SNDI_bindoutput(voice, -1, -1, 65535, 0, data, data, nullptr, 0, 0), 0);
    // One row per channel with six speaker levels; only the first speaker is heard.
    const int8_t row[1][6] = {{127, 0, 0, 0, 0, 0}};
    ASSERT_EQ(SNDI_setspeakergains(voice, row), 0);
}

TEST_F(SndEngineTest, ASineServedByTheThreadLandsInTheWavAtItsGain) {
    std::string path = std::string(std::getenv("TZ2_ROOT")) + "/sine.wav";
    DSound_SetWavFile(path.c_str());
    std::vector<int16_t> sine = Sine();
    ASSERT_EQ(SNDI_enginestart(), 0);
    // The thread is already running and takes this lock in every pass, so the voice must not be
    // seen half set up.
    SNDSYS_lock();
    StartVoice(0, sine);
    SNDSYS_unlock();
    EXPECT_EQ(SNDMIX_voice(0)->target[0], 0.5f);
    EXPECT_EQ(SNDMIX_voice(0)->target[1], 0.0f);
    // 30 steps of 10 ms are 300 ms, and 44100 * 0.3 = 13230 frames, the length checked below.
    for (int i = 0; i < 30; ++i) Clock::AdvanceNs(10 * kMs);
    ASSERT_EQ(SNDI_enginestop(), 0);
    EXPECT_EQ(DSound_WavFrames(), 13230u);
    DSound_SetWavFile(nullptr);

    const std::vector<int16_t> wav = SndReadWav(path);
    ASSERT_EQ(wav.size(), 2u * 13230);
    // The gain ramps in over the first 16 frames; mixer channel 0 is the right speaker. The
    // device thread's passes keep the clock's pace at any load, so the sine starts at once.
    int wrong = 0;
    for (size_t n = 16; n < 13230; ++n)
        if (wav[2 * n] != 0 || wav[2 * n + 1] != sine[n] / 2) ++wrong;
    EXPECT_EQ(wrong, 0);
}

TEST_F(SndEngineTest, KindsThatTakeOneChannelAreSkippedForTwo) {
    SNDSYS_CONFIG* c = SNDI_config();
    c->kindcount = 3;
    c->kinds[0] = 145;
    c->kinds[1] = 146;
    c->kinds[2] = 36;
    int32_t index = 0;
    // Both 145 and 146 are passed over for two channels, and 36 (0x24) is taken. The index is left
    // one past the match, so that another call goes on from there.
    EXPECT_EQ(SNDI_matchkind(&index, 0, 2), 0x24);
    EXPECT_EQ(index, 3);
    index = 0;
    EXPECT_EQ(SNDI_matchkind(&index, 0, 1), 0x91);
    EXPECT_EQ(index, 1);
    // The search goes on at index 1. 146 is 0x92, which lacks the bit 0x04, so it is passed over;
    // 0x24 has it. The call after that finds the list at its end and answers 0.
    EXPECT_EQ(SNDI_matchkind(&index, 0x04, 1), 0x24);  // needs the software mixer
    EXPECT_EQ(SNDI_matchkind(&index, 0x04, 1), 0);
    EXPECT_EQ(index, 3);
}

TEST_F(SndEngineTest, SpeakerGainsGoToTheMixerAtTheVoiceLevel) {
    ASSERT_EQ(SNDI_enginestart(), 0);
    SNDSYS_lock();
    std::vector<int16_t> silence(64);
    SNDI_VOICE* v = SNDI_voice(3);
    *v = SNDI_VOICE{};
    v->flags = 36;
    v->channels = 1;
    v->channelvoices[0] = 3;
    v->level = 127;
    v->current = 1.0f;
    v->rate = 4096;
    v->codec = 8;
    v->samplerate = 22050;
    v->samplelength = 64;
    const void* data[1] = {silence.data()};
    ASSERT_EQ(SNDI_bindoutput(3, -1, -1, 65535, 0, data, data, nullptr, 0, 0), 0);
    const int8_t row[1][6] = {{127, 0, 0, 0, 0, 0}};
    ASSERT_EQ(SNDI_setspeakergains(3, row), 0);
    EXPECT_EQ(SNDMIX_voice(3)->target[0], 1.0f);
    EXPECT_EQ(SNDMIX_voice(3)->target[1], 0.0f);
    EXPECT_EQ(SNDI_output(3)->speakergains[0], 1.0f);
    EXPECT_EQ(SNDI_output(3)->engine.ratefactor, 8.0f);
    EXPECT_EQ(SNDI_output(3)->slots[SNDI_SLOTISDONE], nullptr);
    // Still 0 because the lock has been held since the voice was bound, which keeps the thread
    // from rendering it.
    EXPECT_EQ(SNDI_output(3)->slots[SNDI_SLOTPOSITION](SNDI_output(3)->instances[SNDI_SLOTPOSITION], 0), 0);
    SNDMIX_USERUNIT tap{};
    EXPECT_EQ(SNDI_voiceaddtap(3, &tap), 0);
    EXPECT_EQ(SNDI_voiceremovetap(3, 0), 0);
    // 0x31 lacks the bit 0x04 that voice 3 has in its 36, and the tap is refused with -7.
    SNDI_voice(4)->flags = 0x31;
    EXPECT_EQ(SNDI_voiceaddtap(4, &tap), -7);
    // Must come before the stop, which waits for the thread to end while the thread may be waiting
    // for this lock.
    SNDSYS_unlock();
    EXPECT_EQ(SNDI_enginestop(), 0);
}

TEST_F(SndEngineTest, GroupLeaderAndSlotComeFromTheParent) {
    SNDI_voice(7)->channelvoices[0] = 7;
    SNDI_voice(7)->channelvoices[1] = 8;
    SNDI_voice(7)->channelvoices[2] = 9;
    SNDI_voice(8)->parent = 7;
    SNDI_voice(9)->parent = 7;
    EXPECT_EQ(SNDI_groupleader(9), 7);
    EXPECT_EQ(SNDI_groupslot(9), 2);
    EXPECT_EQ(SNDI_groupleader(7), 7);
    EXPECT_EQ(SNDI_groupslot(7), 0);
    // Voice 10 names 7 as its parent but is not among that voice's channel voices, so its slot
    // falls back to 0.
    SNDI_voice(10)->parent = 7;
    EXPECT_EQ(SNDI_groupslot(10), 0);
    EXPECT_EQ(SNDI_zero(nullptr, 5), 0);
}

TEST_F(SndEngineTest, PlatformHookupPutsTheEmptyFunctionInTheHookWord) {
    SNDI_config()->platformhook = 0;
    EXPECT_EQ(SNDI_platformhookup(), 0);
    // The second call finds the registration done and only stores the hook word again.
    EXPECT_EQ(SNDI_platformhookup(), 0);
    EXPECT_EQ(SNDI_config()->platformhook, uint32_t(uintptr_t(&SNDI_nothing)));
    EXPECT_EQ(SNDI_updatetask(0, 0), 0);
    // Takes back both registrations so that they do not outlast the test. The engine's own flag
    // stays set, so a later hook-up in this process would not register them again.
    SYNCTASK_remove(SNDI_updatetask);
    SYS_removeexitfunc(SNDI_exitclose);
}

// Passes late by a stall catch up 1 ms apart and then run every 10 ms again.
TEST_F(SndEngineTest, LatePassesCatchUpOneMsApart) {
    ASSERT_EQ(SNDI_enginestart(), 0);
    Clock::AdvanceNs(10 * kMs);
    const uint32_t start = SNDI_service.thistick;
    // In ms from start, the pass at 35 moves the deadline to 20, which is past, so the wait is 1
    // ms. The pass at 36 moves it to 30, again past. The pass at 37 moves it to 40, and the thread
    // waits the 3 ms that remain.
    Clock::StallNs(35 * kMs);  // the pass due at +10 runs at +35
    Clock::AdvanceNs(1 * kMs);
    EXPECT_EQ(SNDI_service.thistick - start, 36u);  // due at 20 and 30: run at 35 and 36
    Clock::AdvanceNs(1 * kMs);
    EXPECT_EQ(SNDI_service.thistick - start, 37u);  // due at 40: ahead of time again
    Clock::AdvanceNs(2 * kMs);
    EXPECT_EQ(SNDI_service.thistick - start, 37u);
    Clock::AdvanceNs(1 * kMs);
    EXPECT_EQ(SNDI_service.thistick - start, 40u);
    EXPECT_EQ(SNDI_enginestop(), 0);
}

}  // namespace sndengine_test
