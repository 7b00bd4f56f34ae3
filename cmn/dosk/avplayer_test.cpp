// The movie player over datakit movies held in memory, with and without sound.
#include "cmn/dosk/avplayer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cmn/dosk/dosk_mad_codec.h"
#include "cmn/tarn/memstd.h"
#include "cmn/tarn/print.h"
#include "pc/tarn/asyncfile.h"
#include "pc/tarn/filesys.h"
#include "pc/tarn/threads.h"
#include "port/fs/path.h"
#include "port/win/file.h"
#include "pc/tarn/timer.h"
#include "cmn/tarn/sys.h"
#include "port/win/clock.h"
#include "snd/sndengine.h"
#include "snd/sndmix.h"
#include "snd/testsupport.h"
#include "tools/datakit/lib/mad.h"

namespace avplayer_test {

using datakit::Bytes;
using DOSK::AV_PLAYER;

std::string gPrinted;
void CaptureSys(const char*, const char* text) { gPrinted += text; }
void Capture(int, const char* text) {
    gPrinted += text;
    if (getenv("AV_TRACE")) fprintf(stderr, "%s", text);
}

int Count(const std::string& text, const std::string& what) {
    int n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

datakit::MadMovie Movie(int frames, double fps = 30.0) {
    datakit::MadMovie m;
    m.fps = fps;
    for (int i = 0; i < frames; ++i) m.frames.push_back(datakit::MadFlatPicture(16, 16, 20 * i, 128, 128));
    return m;
}

Bytes Build(const datakit::MadMovie& m) {
    Bytes b;
    std::string error;
    EXPECT_TRUE(datakit::MadBuild(m, &b, &error)) << error;
    return b;
}

Bytes Chunks(const std::vector<datakit::StreamChunkData>& chunks) {
    Bytes b;
    std::string error;
    EXPECT_TRUE(datakit::StreamBuild({{0, chunks}}, &b, nullptr, &error)) << error;
    return b;
}

class AvPlayerTest : public SndSinkTest {
protected:
    std::vector<uint8_t> region = std::vector<uint8_t>(4 << 20);
    void SetUp() override {
        SndSinkTest::SetUp();
        THREAD_init();
        TIMERhz = 120;  // sync tasks run on ticks; no timer thread is needed here
        MEMCLASS_reset();
        ASSERT_GT(MEM_initadr(region.data(), uint32_t(region.size())), 0u);
        PRINT_init();
        PRINT_setdevice(4, "capture", Capture);
        PRINT_enabledevice(4, 1);
        PRINT_enabledevice(1, 0);
        gPrinted.clear();
        DOSK::g_dosk_sys.Fill();
        SYS_printhook = CaptureSys;
    }
    void TearDown() override {
        PRINT_restore();
        PRINT_init();
        MEMCLASS_reset();
        SYS_printhook = SYS_fatalhook;
        TIMERhz = 0;
        SndSinkTest::TearDown();
    }
    static void Advance(uint32_t ms) { Clock::AdvanceNs(uint64_t(ms) * 1000000); }
    // Plays the whole movie at one display frame per step; the frames shown.
    static int PlayOut(AV_PLAYER& p, uint32_t stepms, int maxsteps) {
        int shown = 0;
        for (int step = 0; step < maxsteps; ++step) {
            Advance(stepms);
            if (!p.IsFrameDue()) continue;
            DOSK::FRAME* f = p.GetFrame(p.GetTargetPosition());
            if (!f) return shown;
            ++shown;
            p.GetDecoder()->ReleaseFrame(f);
        }
        return -1;
    }
};

// The sound plays as an SND stream on the movie's audio tap; the test runs the service passes
// and mixing itself, 10 ms of output per step, with the library lock held.
class AvSoundTest : public AvPlayerTest {
protected:
    std::vector<uint8_t> taken[2];  // memory of streams made by a test
    void SetUp() override {
        AvPlayerTest::SetUp();
        SNDSYS_close();
        SNDSYS_setmaxstreams(2);
        Start(2, 8);
        SNDSYS_lock();
    }
    void TearDown() override {
        SNDSTRM_destroyall();
        SNDSYS_unlock();
        SNDSYS_setmaxstreams(16);
        AvPlayerTest::TearDown();
    }
    static void Step() {
        Advance(10);
        SNDSYS_update();
        std::vector<int16_t> block(2 * 441 + 32);
        int16_t* at = block.data();
        SNDI_render(&at, 441);
        SNDI_feedernotify();
    }
    static int32_t Played(const AV_PLAYER& p) {
        SNDSTRM_STATUS status{0, -1, 0};
        SNDSTRM_REQUESTSTATUS request{};
        SNDSTRM_status(p.GetAudioPlayer()->GetStreamHandle(), &status);
        SNDSTRM_requeststatus(status.head, &request);
        return request.playedms;
    }
};

TEST_F(AvSoundTest, MovieWithSoundPlaysPausesAndEnds) {
    datakit::MadMovie m = Movie(30, 30.0);
    m.hasSound = true;
    m.sound.rate = 22050;
    m.sound.blockSamples = 1024;
    m.sound.channels.assign(1, std::vector<int16_t>(22050));
    for (size_t i = 0; i < m.sound.channels[0].size(); ++i) m.sound.channels[0][i] = int16_t((i % 200) * 100);
    const Bytes movie = Build(m);
    AV_PLAYER p(movie.data(), int32_t(movie.size()), 0x40000, nullptr, 0, 0, 0);
    DOSK::FRAME* first = p.GetFirstFrame(1, 0);
    ASSERT_NE(first, nullptr);
    p.GetDecoder()->ReleaseFrame(first);
    ASSERT_NE(p.GetAudioPlayer(), nullptr);
    ASSERT_GE(p.GetAudioPlayer()->GetStreamHandle(), 0);
    EXPECT_EQ(p.SetVolume(80), 0);
    int shown = 1;
    for (int i = 0; i < 40; ++i) {
        Step();
        if (p.IsFrameDue()) {
            DOSK::FRAME* f = p.GetFrame(p.GetTargetPosition());
            ASSERT_NE(f, nullptr);
            p.GetDecoder()->ReleaseFrame(f);
            ++shown;
        }
    }
    const int32_t played = Played(p);
    EXPECT_GT(played, 300);
    EXPECT_FALSE(p.IsAudioDone());
    // Paused, neither clock moves; resumed, the sound goes on from where it stood.
    p.Pause();
    const int32_t elapsed = p.GetElapsedMs();
    for (int i = 0; i < 30; ++i) Step();
    EXPECT_EQ(p.GetElapsedMs(), elapsed);
    EXPECT_FALSE(p.IsFrameDue());
    const int32_t held = Played(p);
    EXPECT_LE(held - played, 30);  // what the output had already taken
    p.Resume();
    for (int i = 0; i < 5; ++i) Step();
    EXPECT_GT(Played(p), held);
    EXPECT_LT(Played(p), held + 100);
    int steps = 0;
    for (; steps < 200; ++steps) {
        Step();
        if (!p.IsFrameDue()) continue;
        DOSK::FRAME* f = p.GetFrame(p.GetTargetPosition());
        if (!f) break;
        p.GetDecoder()->ReleaseFrame(f);
        ++shown;
    }
    EXPECT_EQ(shown, 30);
    for (int i = 0; i < 100 && !p.IsAudioDone(); ++i) Step();
    EXPECT_TRUE(p.IsAudioDone());
    EXPECT_EQ(gPrinted.find("abort tap"), std::string::npos) << gPrinted;
}

// Movies read from files: streamed (mode 0) and loaded whole first (mode 1), with the sound in
// the movie or in a file of its own.
class AvFileTest : public AvPlayerTest {
protected:
    char old[4096] = {};
    void SetUp() override {
        AvPlayerTest::SetUp();
        ASSERT_TRUE(getcwd(old, sizeof old));
        const std::string host = Fs_Root() + "/c/avtest";
        std::filesystem::remove_all(host);
        Fs_MakeDirs(host);
        ASSERT_TRUE(SetCurrentDirectoryA("c:\\avtest"));
        FILESYS_setmemcallbacks([](const char* name, int32_t size, uint32_t type) { return MEM_alloc(name, size, type); },
                                [](void* block) { return MEM_free(block); });
        ASSERT_TRUE(FILESYS_init(0, 0, 0));
        ASYNCFILE_init(8, 0);
    }
    void TearDown() override {
        ASYNCFILE_shutdown();
        FILESYS_shutdown();
        ASSERT_EQ(chdir(old), 0);
        AvPlayerTest::TearDown();
    }
    static void Write(const std::string& name, const Bytes& b) {
        std::string error;
        ASSERT_TRUE(datakit::WriteFile(Fs_Root() + "/c/avtest/" + name, b, &error)) << error;
    }
};

TEST_F(AvFileTest, StreamedAndLoadedMoviesPlayAlike) {
    Write("movie.mad", Build(Movie(6, 20.0)));
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        gPrinted.clear();
        AV_PLAYER p("movie.mad", 0x10000, mode, 0);
        DOSK::FRAME* first = p.GetFirstFrame(1, 0);
        ASSERT_NE(first, nullptr);
        p.GetDecoder()->ReleaseFrame(first);
        EXPECT_EQ(PlayOut(p, 16, 100), 5);
        const bool waited = gPrinted.find("Please Wait for video data to finish loading...\nDone\n") != std::string::npos;
        EXPECT_EQ(waited, mode == 1) << gPrinted;
    }
}

// With the sound in a file of its own there are two streams; without sound its chunks are
// dropped on the audio stream and the video plays from its own.
TEST_F(AvFileTest, SeparateSoundFileMakesAStreamOfItsOwn) {
    Write("video.mad", Build(Movie(4, 20.0)));
    datakit::SoundStreamSound snd;
    snd.channels.assign(1, std::vector<int16_t>(4000, 100));
    datakit::MadMovie sound;
    sound.hasSound = true;
    sound.sound = snd;
    Write("sound.asf", Build(sound));
    for (int mode : {0, 1}) {
        SCOPED_TRACE(mode);
        gPrinted.clear();
        AV_PLAYER p("video.mad", 0x10000, "sound.asf", 0x10000, mode, 0);
        DOSK::FRAME* first = p.GetFirstFrame(1, 0);
        ASSERT_NE(first, nullptr);
        p.GetDecoder()->ReleaseFrame(first);
        EXPECT_EQ(PlayOut(p, 16, 100), 3);
        EXPECT_EQ(gPrinted.find("Assertion Failed"), std::string::npos) << gPrinted;
        EXPECT_EQ(gPrinted.find("abort tap"), std::string::npos) << gPrinted;
        EXPECT_EQ(gPrinted.find("Please Wait for audio data to finish loading...\n") != std::string::npos, mode == 1);
    }
}

// With every sound stream taken the movie plays silently on the timer.
TEST_F(AvSoundTest, NoFreeSoundStreamLeavesTheMovieSilent) {
    for (std::vector<uint8_t>& m : taken) {
        m.assign(SNDSTRM_memsize(4, 8) + 32768, 0);
        ASSERT_GE(SNDSTRM_create(nullptr, 4, 8, m.data(), uint32_t(m.size())), 0);
    }
    const Bytes movie = Build(Movie(5, 20.0));
    AV_PLAYER p(movie.data(), int32_t(movie.size()), 0x10000, nullptr, 0, 0, 0);
    DOSK::FRAME* first = p.GetFirstFrame(1, 0);
    ASSERT_NE(first, nullptr);
    p.GetDecoder()->ReleaseFrame(first);
    ASSERT_NE(p.GetAudioPlayer(), nullptr);
    EXPECT_LT(p.GetAudioPlayer()->GetStreamHandle(), 0);
    EXPECT_TRUE(p.IsAudioDone());
    Advance(200);
    EXPECT_EQ(p.GetElapsedMs(), 200);
    EXPECT_EQ(PlayOut(p, 16, 100), 4);
}

// A sound track that nothing plays is given back as it comes, so it cannot fill the buffer
// ahead of the pictures: the movie plays to its end.
TEST_F(AvSoundTest, ASoundTrackWithoutAFreeStreamIsDiscarded) {
    for (std::vector<uint8_t>& m : taken) {
        m.assign(SNDSTRM_memsize(4, 8) + 32768, 0);
        ASSERT_GE(SNDSTRM_create(nullptr, 4, 8, m.data(), uint32_t(m.size())), 0);
    }
    datakit::MadMovie m = Movie(20, 20.0);
    m.hasSound = true;
    m.sound.rate = 22050;
    m.sound.channels.assign(2, std::vector<int16_t>(4 * 22050, 1000));  // 700 KB, the buffer ten times over
    const Bytes movie = Build(m);
    AV_PLAYER p(movie.data(), int32_t(movie.size()), 0x10000, nullptr, 0, 0, 0);
    DOSK::FRAME* first = p.GetFirstFrame(1, 0);
    ASSERT_NE(first, nullptr);
    p.GetDecoder()->ReleaseFrame(first);
    ASSERT_NE(p.GetAudioPlayer(), nullptr);
    EXPECT_LT(p.GetAudioPlayer()->GetStreamHandle(), 0);
    EXPECT_EQ(PlayOut(p, 16, 200), 19);
}

TEST(AvDrift, SmallDriftIsNeverCorrectedAndFortyMsMovesTheStartAtTheThirteenthUpdate) {
    int32_t acc = 0;
    for (int i = 0; i < 500; ++i) ASSERT_EQ(DOSK::AV_driftstep(&acc, 33), 0);
    acc = 0;
    for (int i = 1; i <= 12; ++i) ASSERT_EQ(DOSK::AV_driftstep(&acc, 40), 0) << i;
    EXPECT_EQ(acc, 258);
    EXPECT_EQ(DOSK::AV_driftstep(&acc, 40), 33);  // 266 / 8
    EXPECT_EQ(acc, 0);
    acc = 0;
    for (int i = 1; i <= 12; ++i) DOSK::AV_driftstep(&acc, -40);
    EXPECT_EQ(DOSK::AV_driftstep(&acc, -40), -33);
}

TEST_F(AvPlayerTest, TimerCatchesUpAtTheOldSpeedAndScalesWithoutOverflow) {
    DOSK::AV_MS_TIMER t;
    const uint32_t t0 = t.GetTime();
    Advance(100);
    t.SetSpeed(2048);  // the first 100 ms count fully
    Advance(100);
    EXPECT_EQ(t.GetTime() - t0, 150u);
    t.SetSpeed(16384);
    Advance(2000000);  // the product needs more than 32 bits
    EXPECT_EQ(t.GetTime() - t0, 150u + 8000000u);
    t.SetSpeed(0);
    Advance(1000);
    EXPECT_EQ(t.GetTime() - t0, 150u + 8000000u);
}

// With the sound library not started the movie is silent and the timer alone drives it: 10
// frames at 20 per second over 16 ms steps.
TEST_F(AvPlayerTest, SilentMoviePlaysAtItsRateAndEnds) {
    SNDSYS_close();
    ASSERT_FALSE(SNDSYS_inited());
    const Bytes movie = Build(Movie(10, 20.0));
    AV_PLAYER p(movie.data(), int32_t(movie.size()), 0x10000, nullptr, 0, 0, 0);
    DOSK::FRAME* first = p.GetFirstFrame(1, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_FLOAT_EQ(p.GetDecoder()->GetFramesPerSecond(), 20.0f);
    p.GetDecoder()->ReleaseFrame(first);
    EXPECT_FALSE(p.IsFrameDue());
    Advance(99);  // the first frame counts as frame 1: the next is due at 2 / 20 s
    EXPECT_FALSE(p.IsFrameDue());
    Advance(1);
    EXPECT_TRUE(p.IsFrameDue());
    EXPECT_TRUE(p.IsAudioDone());
    EXPECT_EQ(PlayOut(p, 16, 200), 9);
    EXPECT_EQ(Count(gPrinted, "done\n"), 1);
    gPrinted.clear();
    p.SetVolume(50);
    EXPECT_EQ(Count(gPrinted, "Assertion Failed: You can set Volume if you are not using sound"), 1);
}

TEST_F(AvPlayerTest, PauseStopsTheClockAndSpeedIsClamped) {
    const Bytes movie = Build(Movie(100, 10.0));
    AV_PLAYER p(movie.data(), int32_t(movie.size()), 0x10000, nullptr, 0, 0, 1);
    DOSK::FRAME* first = p.GetFirstFrame(1, 0);
    p.GetDecoder()->ReleaseFrame(first);
    Advance(50);
    p.Pause();
    Advance(5000);
    EXPECT_EQ(p.GetElapsedMs(), 50);
    p.Resume();
    Advance(50);
    EXPECT_EQ(p.GetElapsedMs(), 100);
    p.SetSpeed(20000);
    Advance(100);
    EXPECT_EQ(p.GetElapsedMs(), 500);  // at 4x
}

// A chunk that looks like video but is none of the MAD tags is skipped with a message; other
// families reach the abort tap; a movie with no MAD chunk ends at once.
TEST_F(AvPlayerTest, ForeignChunksAreSkipped) {
    const Bytes frame = datakit::MadKeyFrame(datakit::MadFlatPicture(16, 16, 0, 0, 0), 30.0);
    const uint32_t madx = 'M' | 'A' << 8 | 'D' << 16 | uint32_t('x') << 24;
    const uint32_t junk = 'J' | 'U' << 8 | 'N' << 16 | uint32_t('K') << 24;
    const Bytes movie = Chunks({{madx, Bytes(16, 1)}, {junk, Bytes(8, 2)}, {datakit::MAD_KEY, frame}});
    AV_PLAYER p(movie.data(), int32_t(movie.size()), 0x10000, nullptr, 0, 0, 1);
    DOSK::FRAME* f = p.GetFirstFrame(1, 0);
    EXPECT_NE(f, nullptr);
    EXPECT_NE(gPrinted.find("Bad STREAM_release xDAM\n"), std::string::npos) << gPrinted;
    EXPECT_NE(gPrinted.find("STREAM - chunk received at abort tap\n"), std::string::npos) << gPrinted;
    EXPECT_EQ(p.GetDecoder()->GetFrameNumber(), 1);
    p.GetDecoder()->ReleaseFrame(f);

    gPrinted.clear();
    const Bytes none = Chunks({{junk, Bytes(8, 2)}});
    AV_PLAYER q(none.data(), int32_t(none.size()), 0x10000, nullptr, 0, 0, 1);
    EXPECT_EQ(q.GetFirstFrame(1, 0), nullptr);
    EXPECT_EQ(Count(gPrinted, "done\n"), 1);
    EXPECT_EQ(Count(gPrinted, "Please choose a codec during the first data call back\n"), 1);
    EXPECT_FALSE(q.IsFrameDue());
}

TEST_F(AvPlayerTest, MisuseAsserts) {
    const Bytes movie = Build(Movie(2));
    {
        AV_PLAYER p(movie.data(), int32_t(movie.size()), 0x10000, nullptr, 0, 0, 1);
        p.SetSpeed(4096);
        EXPECT_EQ(Count(gPrinted, "Assertion Failed: SetSpeed can not be called before AV_PLAYER::GetFirstFrame"), 1);
    }
    {
        AV_PLAYER p(movie.data(), int32_t(movie.size()), 0x10000, nullptr, 0, 0, 7, 1);
        EXPECT_EQ(Count(gPrinted, "Assertion Failed: bad LoadMode"), 1);
    }
    DOSK::g_dosk_sys.Alloc = nullptr;
    {
        AV_PLAYER p(movie.data(), int32_t(movie.size()), 0x10000, nullptr, 0, 0, 1);
        EXPECT_EQ(Count(gPrinted, "Assertion Failed: you must fill in the DOSK::dosk_sys struct first!!!"), 1);
        EXPECT_EQ(p.GetFirstFrame(1, 0), nullptr);
    }
}

}  // namespace avplayer_test
