// Streams on a started library over the null sink, fed from memory through their platform
// reader. The service thread waits on the clock, which these tests never move: the tests hold
// the library lock and run service passes and mixing themselves.
#include "snd/sndstrm.h"

#include <cmath>
#include <vector>

#include "snd/sndengine.h"
#include "snd/sndmix.h"
#include "snd/sndsys.h"
#include "snd/sndvoice.h"
#include "snd/testsupport.h"
#include "tools/datakit/lib/sndstream.h"

namespace sndstrm_test {

using datakit::Bytes;
using datakit::SoundStreamSound;

SoundStreamSound Ramp(int from, int count, int channels = 1, int codec = 8) {
    SoundStreamSound s;
    s.codec = codec;
    s.rate = 44100;
    s.blockSamples = 560;
    s.channels.assign(size_t(channels), std::vector<int16_t>(size_t(count)));
    for (int c = 0; c < channels; ++c)
        for (int i = 0; i < count; ++i) s.channels[size_t(c)][size_t(i)] = int16_t((from + i) * 3 + 1000 * c);
    return s;
}

class SndStreamTest : public SndSinkTest {
protected:
    std::vector<uint8_t> memory;
    std::vector<Bytes> files;
    int32_t stream = -1;
    std::vector<int16_t> out;  // what was mixed, interleaved stereo

    void SetUp() override {
        SndSinkTest::SetUp();
        SNDSYS_close();
        SNDSYS_setmaxstreams(2);
        Start(2, 8);
        SNDSYS_lock();
        memory.assign(SNDSTRM_memsize(4, 8) + 32768, 0);
        SND_PLAYPARAMS play;
        SND_defaultplayparams(&play);
        play.volume = 100;
        stream = SNDSTRM_create(&play, 4, 8, memory.data(), uint32_t(memory.size()));
        ASSERT_EQ(stream, 0);
    }
    void TearDown() override {
        SNDSTRM_destroyall();
        SNDSYS_unlock();
        SNDSYS_setmaxstreams(16);
        SndSinkTest::TearDown();
    }
    // Queues a sound from memory on the stream's reader.
    int Queue(const SoundStreamSound& s, int32_t hold = 0) {
        Bytes b;
        std::string error;
        EXPECT_TRUE(datakit::StreamBuild({datakit::SoundStreamSegment(s)}, &b, nullptr, &error)) << error;
        files.push_back(b);
        const uint32_t id = STREAM_queuemem(SNDI_stream(stream)->platform, files.back().data(), int32_t(b.size()),
                                            datakit::SND_SCEL);
        return SNDSTRM_queuerequest(stream, hold, id);
    }
    // Service passes and mixing, as the service thread and the update task would run them.
    void Run(int passes) {
        for (int i = 0; i < passes; ++i) {
            SNDSYS_update();
            std::vector<int16_t> block(2 * 256 + 32);
            int16_t* at = block.data();
            SNDI_render(&at, 256);
            SNDI_feedernotify();
            out.insert(out.end(), block.begin(), block.begin() + 2 * 256);
        }
    }
    SNDI_STREAM* S() { return SNDI_stream(stream); }
};

// Two sounds of one format play as one: the second's samples follow the first's without a gap,
// and the first is gone once the second plays.
TEST_F(SndStreamTest, SoundsOfOneFormatPlayBackToBack) {
    const int first = Queue(Ramp(0, 3000));
    const int second = Queue(Ramp(3000, 3000));
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    EXPECT_NE(first, second);
    SNDSTRM_REQUESTSTATUS st{};
    EXPECT_EQ(SNDSTRM_requeststatus(first, &st), 0);
    EXPECT_EQ(st.state, 0);
    Run(2);  // the header, then the data
    ASSERT_GE(S()->voice, 0);
    const float gain = SNDMIX_voice(S()->voice & 0xFF)->target[0];
    EXPECT_GT(gain, 0.0f);
    EXPECT_EQ(SNDSTRM_requeststatus(first, &st), 0);
    EXPECT_EQ(st.state, 2);
    EXPECT_EQ(SNDSTRM_requeststatus(second, &st), 0);
    EXPECT_EQ(st.state, 0);
    bool gone = false;
    for (int pass = 0; pass < 30; ++pass) {
        Run(1);
        SNDSTRM_requeststatus(first, &st);
        if (st.state == 3) {
            gone = true;
            SNDSTRM_requeststatus(second, &st);
            EXPECT_EQ(st.state, 2);
            break;
        }
    }
    EXPECT_TRUE(gone);
    Run(20);
    // From where the sound starts (the gain ramps in over 16 frames) every frame is the ramp.
    size_t start = 0;
    while (start < out.size() / 2 && out[2 * start + 1] == 0) ++start;
    start -= 1;  // the ramp's first sample is 0
    int wrong = 0;
    for (size_t n = 16; n < 6000; ++n)
        if (std::abs(out[2 * (start + n) + 1] - float(n * 3) * gain) > 1.0f) ++wrong;
    EXPECT_EQ(wrong, 0);
    SNDSTRM_STATUS status{};
    EXPECT_EQ(SNDSTRM_status(stream, &status), 0);
    EXPECT_EQ(status.queued, 0);
    EXPECT_EQ(status.head, -1);
}

// A mono sound behind a stereo one waits until the stereo voice has taken all its data.
TEST_F(SndStreamTest, AFormatChangeWaitsForTheFeederToDrain) {
    const int stereo = Queue(Ramp(0, 1120, 2));
    Queue(Ramp(0, 1120, 1));
    Run(1);
    ASSERT_GE(S()->voice, 0);
    EXPECT_EQ(SNDI_voice(S()->voice & 0xFF)->channels, 2);
    bool waited = false;
    for (int pass = 0; pass < 20 && S()->current.format.channels == 2; ++pass) {
        Run(1);
        if (S()->state == SNDSTRM_SWITCHING) {
            waited = true;
            EXPECT_GT(SNDI_feederqueued(S()->feeder) + int(SNDI_voice(S()->voice & 0xFF)->channels), 0);
        }
    }
    EXPECT_TRUE(waited);
    EXPECT_EQ(S()->state, SNDSTRM_PLAYING);
    EXPECT_EQ(S()->current.format.channels, 1);
    EXPECT_EQ(SNDI_voice(S()->voice & 0xFF)->channels, 1);
    SNDSTRM_REQUESTSTATUS st{};
    SNDSTRM_requeststatus(stereo, &st);
    EXPECT_EQ(st.state, 3);  // done with the voice that played it
}

TEST_F(SndStreamTest, HoldsVolumesRatesAndTaps) {
    EXPECT_EQ(SNDSTRM_getvolume(stream), 100);  // the play record's, before any voice
    const int r = Queue(Ramp(0, 2000), -1);
    Run(3);
    EXPECT_EQ(SNDI_feederqueued(S()->feeder), 0);  // held after its header
    // With the feeder empty the buffered time is what the reader holds.
    SNDSTRM_STATUS status{};
    EXPECT_EQ(SNDSTRM_status(stream, &status), 0);
    EXPECT_EQ(status.queued, 1);
    EXPECT_EQ(status.head, r);
    EXPECT_EQ(status.bufferedms, int32_t(int64_t(STREAM_bufferusage(S()->platform)) * 1000 / (44100 * 2)));
    EXPECT_GT(status.bufferedms, 0);
    EXPECT_EQ(SNDSTRM_modifyhold(r, 0), 0);
    Run(1);
    EXPECT_GT(SNDI_feederqueued(S()->feeder) + SNDI_feederconsumedtotal(S()->feeder, 0), 0);
    EXPECT_EQ(SNDSTRM_getvolume(stream), 100);

    SNDSTRM_rate(stream, 0);
    EXPECT_EQ(SNDI_voice(S()->voice & 0xFF)->rate, 0);
    SNDSTRM_rate(stream, 4096);
    EXPECT_EQ(SNDI_voice(S()->voice & 0xFF)->rate, 4096);
    SNDSTRM_rate(stream, 40000);
    EXPECT_EQ(S()->rate, 16384);

    SNDMIX_USERUNIT a{0, 40, 31, nullptr, nullptr, nullptr}, b{0, 40, 32, nullptr, nullptr, nullptr};
    a.process = b.process = [](SNDUNIT* u, int32_t n, float* in, float* o, int32_t t) {
        return u->source->process(u->source, n, in, o, t);
    };
    EXPECT_EQ(SNDSTRM_addtap(stream, &a), 0);
    EXPECT_EQ(SNDSTRM_addtap(stream, &b), 0);
    EXPECT_EQ(S()->tap.key, 31);
    SNDSTRM_removetap(stream, 32);
    EXPECT_EQ(S()->tap.key, 31);
    SNDSTRM_removetap(stream, 31);
    EXPECT_EQ(S()->tap.key, 0);

    SNDSTRM_volume(stream, 64);
    EXPECT_EQ(SNDSTRM_getvolume(stream), 64);
    EXPECT_EQ(SNDSTRM_purge(stream), 0);
    EXPECT_EQ(SNDSTRM_modifyhold(r, 0), SND_ERR_BADHANDLE);  // gone with the purge
    EXPECT_EQ(S()->voice, -1);
}

// A fade to 0 over 3000 ms at a 20 ms service period takes 150 steps.
TEST_F(SndStreamTest, FadesStepOncePerServicePeriod) {
    ASSERT_EQ(SNDI_serviceperiod(), 20.0f);
    SNDSTRM_fade(stream, 3000, 0);
    int steps = 0;
    while (S()->faders[0].volume > 0.0f && steps < 1000) {
        SNDI_faderphase += 1;
        SNDI_runfaders();
        ++steps;
    }
    EXPECT_EQ(steps, 150);
    SNDI_runfaders();  // the same phase again: nothing
    SNDI_faderphase += 1;
    SNDI_runfaders();  // done faders left the list
    EXPECT_EQ(S()->faders[0].volume, 0.0f);
    EXPECT_EQ(SNDSTRM_getvolume(stream), 0);
    SNDSTRM_fade(stream, 0, 127);  // no time: at once
    EXPECT_EQ(SNDSTRM_getvolume(stream), 127);
}

TEST_F(SndStreamTest, RecordsAndSlotsRunOut) {
    for (int i = 0; i < 4; ++i) EXPECT_GE(SNDSTRM_queuerequest(stream, 0, 77), 0) << i;
    EXPECT_EQ(SNDSTRM_queuerequest(stream, 0, 77), SND_ERR_FULL);
    EXPECT_EQ(SNDSTRM_queuerequest(5, 0, 77), SND_ERR_BADHANDLE);
    EXPECT_EQ(SNDSTRM_queuefile(stream, 0, nullptr, 0), SND_ERR_REFUSED);
    std::vector<uint8_t> more(SNDSTRM_memsize(2, 8) + 8192);
    EXPECT_EQ(SNDSTRM_create(nullptr, 2, 8, more.data(), uint32_t(more.size())), 1);
    std::vector<uint8_t> third(more.size());
    EXPECT_EQ(SNDSTRM_create(nullptr, 2, 8, third.data(), uint32_t(third.size())), SND_ERR_NOSLOT);
    EXPECT_EQ(SNDSTRM_destroy(1), 0);
    EXPECT_EQ(SNDSTRM_destroy(1), SND_ERR_BADHANDLE);
    // Too little room for the reader, or no slot configured.
    EXPECT_EQ(SNDSTRM_create(nullptr, 2, 8, third.data(), SNDSTRM_controlsize(2, 8) + 64), SND_ERR_NOSLOT);
    const uint8_t slots = SNDI_config()->streams;
    SNDI_config()->streams = 0;
    EXPECT_EQ(SNDSTRM_create(nullptr, 2, 8, third.data(), uint32_t(third.size())), SND_ERR_NOSLOT);
    SNDI_config()->streams = slots;
    // A stream on the caller's reader leaves that reader when it goes.
    std::vector<uint8_t> reader(STREAM_memsize(4, 1, 1) + 8192);
    STREAM_HANDLE own = STREAM_create(4, 1, 1, reader.data(), int32_t(reader.size()));
    ASSERT_NE(own, nullptr);
    EXPECT_EQ(SNDSTRM_createonstream(own, nullptr, 2, 8, third.data(), SNDSTRM_controlsize(2, 8)), 1);
    EXPECT_EQ(SNDSTRM_destroy(1), 0);
    const Bytes end = {'S', 'C', 'E', 'l', 8, 0, 0, 0};
    EXPECT_NE(STREAM_queuemem(own, end.data(), int32_t(end.size()), datakit::SND_SCEL), 0u);
    STREAM_destroy(own);
    EXPECT_EQ(SNDSTRM_memsize(4, 8) - SNDSTRM_controlsize(4, 8), STREAM_memsize(6, 1, 1));
    EXPECT_EQ(SNDSTRM_controlsize(4, 8), 564u + 4 * 40 + 156 + 8 * 32);
}

// Data blocks are read by the header's byte order and checked against their chunk: a block whose
// channel lies outside it is dropped, one of no samples released at once.
TEST_F(SndStreamTest, DataBlocksAreCheckedAgainstTheirChunk) {
    SoundStreamSound big = Ramp(0, 1120, 2, 10);
    big.bigEndian = true;
    big.subtype = 0;
    Queue(big);
    Run(2);
    EXPECT_EQ(SNDI_voice(S()->voice & 0xFF)->channels, 2);
    EXPECT_GT(SNDI_feederqueued(S()->feeder) + SNDI_feederconsumedtotal(S()->feeder, 0), 0);
    SNDSTRM_purge(stream);

    // A hand-made sound: header, a block whose second channel points past its chunk, a block
    // of no samples, and a good block.
    datakit::StreamSegment seg = datakit::SoundStreamSegment(Ramp(0, 0, 2));
    seg.chunks.push_back({datakit::SND_SCDL, datakit::SoundStreamBlock(4, {Bytes(8, 1), Bytes(4, 2)}, false)});
    seg.chunks.push_back({datakit::SND_SCDL, datakit::SoundStreamBlock(0, {Bytes(), Bytes()}, false)});
    seg.chunks.push_back({datakit::SND_SCDL, datakit::SoundStreamBlock(2, {Bytes(4, 1), Bytes(4, 2)}, false)});
    Bytes b;
    ASSERT_TRUE(datakit::StreamBuild({seg}, &b, nullptr, nullptr));
    files.push_back(b);
    const uint32_t id = STREAM_queuemem(S()->platform, files.back().data(), int32_t(b.size()), datakit::SND_SCEL);
    ASSERT_GE(SNDSTRM_queuerequest(stream, 0, id), 0);
    SNDSYS_update();  // the header
    SNDSYS_update();  // the blocks
    EXPECT_EQ(SNDI_feederqueued(S()->feeder), 2);
}

// The samples queued are counted in a word: a block whose stated count would carry the count
// past it is dropped, and the queue keeps what it held.
TEST_F(SndStreamTest, ABlockTheQueueCannotCountIsDropped) {
    datakit::StreamSegment seg = datakit::SoundStreamSegment(Ramp(0, 0, 1, 22));
    seg.chunks.push_back({datakit::SND_SCDL, datakit::SoundStreamBlock(0x7FFFFFFF, {Bytes(4, 1)}, false)});
    seg.chunks.push_back({datakit::SND_SCDL, datakit::SoundStreamBlock(280, {Bytes(4, 2)}, false)});
    Bytes b;
    ASSERT_TRUE(datakit::StreamBuild({seg}, &b, nullptr, nullptr));
    files.push_back(b);
    const uint32_t id = STREAM_queuemem(S()->platform, files.back().data(), int32_t(b.size()), datakit::SND_SCEL);
    ASSERT_GE(SNDSTRM_queuerequest(stream, 0, id), 0);
    SNDSYS_update();  // the header
    SNDSYS_update();  // the blocks
    EXPECT_EQ(SNDI_feederqueued(S()->feeder), 0x7FFFFFFF);

    // Put straight to the feeder, the block is refused the same way.
    const void* planes[1] = {nullptr};
    EXPECT_EQ(SNDI_feederput(S()->feeder, 1, 0, planes, 1), SND_ERR_REFUSED);
    EXPECT_EQ(SNDI_feederqueued(S()->feeder), 0x7FFFFFFF);
}

}  // namespace sndstrm_test
