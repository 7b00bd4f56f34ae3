/*
 * Drives the DirectSound layer through its public calls, mostly against the "null" backend, whose
 * cursors can be computed to the byte because time moves by Clock::AdvanceNs. Each test starts
 * from a reset layer and a fresh device made by the fixture, then builds a primary, sets its
 * format and opens a looping output buffer on it. The DSound_ functions inject failures, pin
 * cursors, choose the backend or send the output to a WAV file. These settings are shared by the
 * whole process, so they are reset before and after each test. The last two tests make a second
 * device on the SDL backend and set SDL_AUDIODRIVER, which they must clear again.
 */
#include "port/dsound/dsound.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "port/win/clock.h"

namespace dsound_test {

constexpr uint64_t kMs = 1000000ull;

// Builds a 16-bit format whose derived fields agree: two channels at 44100 give a block of 4 bytes
// and 176400 bytes per second. Above two channels the extensible fields are filled in too, with
// one mask bit per channel for the counts used here: 0x33 has four bits set, 0x3F six.
WAVEFORMATEXTENSIBLE Format(WORD channels, DWORD rate) {
    WAVEFORMATEXTENSIBLE f{};
    f.Format.wFormatTag = channels > 2 ? WAVE_FORMAT_EXTENSIBLE : WAVE_FORMAT_PCM;
    f.Format.nChannels = channels;
    f.Format.nSamplesPerSec = rate;
    f.Format.wBitsPerSample = 16;
    f.Format.nBlockAlign = WORD(channels * 2);
    f.Format.nAvgBytesPerSec = rate * channels * 2;
    if (channels > 2) {
        // The number of bytes that WAVEFORMATEXTENSIBLE adds after the plain WAVEFORMATEX.
        f.Format.cbSize = 22;
        f.wValidBitsPerSample = 16;
        f.dwChannelMask = channels == 6 ? 0x3F : 0x33;
        f.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
    }
    return f;
}

// The description points at the caller's format and does not copy it, so the format must outlive
// the call that uses the result. A primary buffer is described with no format and 0 bytes; its
// format is set afterwards.
DSBUFFERDESC Desc(DWORD flags, DWORD bytes, WAVEFORMATEXTENSIBLE* format) {
    DSBUFFERDESC d{};
    d.dwSize = sizeof(d);
    d.dwFlags = flags;
    d.dwBufferBytes = bytes;
    d.lpwfxFormat = format ? &format->Format : nullptr;
    return d;
}

class DSound : public testing::Test {
protected:
    void SetUp() override {
        // The reset comes first so that the backend choice which follows is kept, and the backend
        // must be chosen before DirectSoundCreate.
        DSound_Reset();
        DSound_SetBackend("null");
        ASSERT_EQ(DirectSoundCreate(nullptr, &ds_, nullptr), DS_OK);
    }
    void TearDown() override {
        // A test that releases the device itself must set ds_ to null, or it would be released
        // twice.
        if (ds_) ds_->Release();
        DSound_Reset();
    }
    // A primary at the format and a looping output buffer of frames frames, playing.
    IDirectSoundBuffer* Output(WORD channels, DWORD rate, DWORD frames) {
        DSBUFFERDESC pd = Desc(DSBCAPS_PRIMARYBUFFER, 0, nullptr);
        EXPECT_EQ(ds_->CreateSoundBuffer(&pd, &primary_, nullptr), DS_OK);
        // The primary takes the format before the output buffer is made, because a buffer at
        // another rate is refused with DSERR_BADFORMAT. The buffer comes back stopped, and the
        // tests call Play themselves.
        WAVEFORMATEXTENSIBLE f = Format(channels, rate);
        EXPECT_EQ(primary_->SetFormat(&f.Format), DS_OK);
        DSBUFFERDESC od = Desc(DSBCAPS_GLOBALFOCUS | DSBCAPS_GETCURRENTPOSITION2, frames * channels * 2, &f);
        IDirectSoundBuffer* out = nullptr;
        EXPECT_EQ(ds_->CreateSoundBuffer(&od, &out, nullptr), DS_OK);
        return out;
    }
    IDirectSound* ds_ = nullptr;
    IDirectSoundBuffer* primary_ = nullptr;
};

TEST_F(DSound, CreationFailsWithTheCodeAskedForAndCaptureNeverOpens) {
    for (HRESULT code : {DSERR_ALLOCATED, DSERR_NODRIVER, DSERR_GENERIC}) {
        DSound_FailCreate(code, 1);
        // A pointer that is not null beforehand shows that the failing call itself writes null.
        IDirectSound* d = reinterpret_cast<IDirectSound*>(1);
        EXPECT_EQ(DirectSoundCreate(nullptr, &d, nullptr), code);
        EXPECT_EQ(d, nullptr);
    }
    IDirectSoundCapture* capture = nullptr;
    EXPECT_EQ(DirectSoundCaptureCreate(nullptr, &capture, nullptr), DSERR_NODRIVER);
}

TEST_F(DSound, CapabilitiesOfferNoHardwareVoices) {
    DSCAPS caps{};
    caps.dwSize = sizeof(caps);
    ASSERT_EQ(ds_->GetCaps(&caps), DS_OK);
    EXPECT_EQ(caps.dwMaxHw3DAllBuffers, 0u);
    EXPECT_EQ(caps.dwMaxSecondarySampleRate, 100000u);
    // The new limit shows up on a device that already exists, so GetCaps reads it at the time of
    // the call.
    DSound_SetMaxRate(0);
    ASSERT_EQ(ds_->GetCaps(&caps), DS_OK);
    EXPECT_EQ(caps.dwMaxSecondarySampleRate, 0u);
    // A size that does not fit DSCAPS must be refused.
    caps.dwSize = 20;
    EXPECT_EQ(ds_->GetCaps(&caps), DSERR_INVALIDPARAM);
    EXPECT_EQ(ds_->SetCooperativeLevel(nullptr, DSSCL_PRIORITY), DS_OK);
}

TEST_F(DSound, FormatsArePlainForOneOrTwoChannelsAndExtensibleWithTheirMaskAbove) {
    DSBUFFERDESC pd = Desc(DSBCAPS_PRIMARYBUFFER, 0, nullptr);
    ASSERT_EQ(ds_->CreateSoundBuffer(&pd, &primary_, nullptr), DS_OK);
    for (WORD c : {1, 2, 4, 6}) {
        WAVEFORMATEXTENSIBLE f = Format(c, 44100);
        EXPECT_EQ(primary_->SetFormat(&f.Format), DS_OK) << c;
    }
    // Four channels are well formed only with the extensible tag; the same numbers under the plain
    // PCM tag are refused.
    WAVEFORMATEXTENSIBLE quadPlain = Format(4, 44100);
    quadPlain.Format.wFormatTag = WAVE_FORMAT_PCM;
    EXPECT_EQ(primary_->SetFormat(&quadPlain.Format), DSERR_BADFORMAT);
    WAVEFORMATEXTENSIBLE badMask = Format(6, 44100);
    // Six channels with a mask of only four bits: the count and the mask must agree.
    badMask.dwChannelMask = 0x33;
    EXPECT_EQ(primary_->SetFormat(&badMask.Format), DSERR_BADFORMAT);
    // Bit n stands for n channels, so the value 6 allows mono and stereo, and a well-formed quad
    // format is now refused.
    DSound_SetNullChannels((1u << 1) | (1u << 2));
    WAVEFORMATEXTENSIBLE quad = Format(4, 44100);
    EXPECT_EQ(primary_->SetFormat(&quad.Format), DSERR_BADFORMAT);
}

TEST_F(DSound, HardwareBuffersAndInterfacesFail) {
    IDirectSoundBuffer* out = Output(2, 44100, 1024);
    ASSERT_TRUE(out);
    WAVEFORMATEXTENSIBLE mono = Format(1, 11025);
    IDirectSoundBuffer* b = nullptr;
    DSBUFFERDESC probe = Desc(0x8014, 128, &mono);
    EXPECT_EQ(ds_->CreateSoundBuffer(&probe, &b, nullptr), DSERR_UNSUPPORTED);
    EXPECT_EQ(ds_->DuplicateSoundBuffer(out, &b), DSERR_UNSUPPORTED);
    // As with creation, the pointer starts out non-null to prove that a refused interface clears
    // it.
    void* iface = reinterpret_cast<void*>(1);
    EXPECT_EQ(out->QueryInterface(IID_IKsPropertySet, &iface), DSERR_NOINTERFACE);
    EXPECT_EQ(iface, nullptr);
    EXPECT_EQ(out->QueryInterface(IID_IDirectSound3DBuffer, &iface), DSERR_NOINTERFACE);
    // The device's primary runs at 44100, so a 22050 buffer does not match it.
    WAVEFORMATEXTENSIBLE other = Format(2, 22050);
    DSBUFFERDESC od = Desc(0, 4096, &other);
    EXPECT_EQ(ds_->CreateSoundBuffer(&od, &b, nullptr), DSERR_BADFORMAT);
}

// The cursors are byte offsets, and a stereo 16-bit frame is 4 bytes. At 44100 Hz, 10 ms is 441
// frames, so the write cursor starts at 1764. After 100 ms the play cursor is at 4410 frames, or
// 17640 bytes. The ring of 22048 frames is 2 short of half a second, which makes the wrap at 500
// ms easy to see.
TEST_F(DSound, TheNullSinkPlayCursorFollowsTheClockWithTheWriteCursorTenMsAhead) {
    IDirectSoundBuffer* out = Output(2, 44100, 22048);
    DWORD status = 0, play = 1, write = 1;
    ASSERT_EQ(out->GetStatus(&status), DS_OK);
    EXPECT_EQ(status, 0u);
    ASSERT_EQ(out->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    ASSERT_EQ(out->GetStatus(&status), DS_OK);
    EXPECT_EQ(status, DSBSTATUS_PLAYING | DSBSTATUS_LOOPING);
    ASSERT_EQ(out->GetCurrentPosition(&play, &write), DS_OK);
    EXPECT_EQ(play, 0u);
    EXPECT_EQ(write, 441u * 4);
    Clock::AdvanceNs(100 * kMs);
    ASSERT_EQ(out->GetCurrentPosition(&play, &write), DS_OK);
    EXPECT_EQ(play, 4410u * 4);
    EXPECT_EQ(write, 4851u * 4);
    Clock::AdvanceNs(400 * kMs);  // 22050 frames: wrapped by 2
    ASSERT_EQ(out->GetCurrentPosition(&play, &write), DS_OK);
    EXPECT_EQ(play, 2u * 4);
    ASSERT_EQ(out->Stop(), DS_OK);
    // Time passing after Stop must not move the play cursor.
    Clock::AdvanceNs(100 * kMs);
    ASSERT_EQ(out->GetCurrentPosition(&play, nullptr), DS_OK);
    EXPECT_EQ(play, 2u * 4);
}

// The buffer is 1024 frames of 4 bytes, 4096 in all. A lock of 200 bytes at 4000 gets 96 up to the
// end and the other 104 from the start, so the second region begins 4000 bytes below the first.
TEST_F(DSound, LockGivesTwoRegionsAcrossTheEnd) {
    IDirectSoundBuffer* out = Output(2, 44100, 1024);
    void *p1, *p2;
    DWORD b1, b2;
    ASSERT_EQ(out->Lock(4000, 200, &p1, &b1, &p2, &b2, 0), DS_OK);
    EXPECT_EQ(b1, 96u);
    EXPECT_EQ(b2, 104u);
    ASSERT_NE(p2, nullptr);
    EXPECT_EQ(static_cast<uint8_t*>(p1) - static_cast<uint8_t*>(p2), 4000);
    ASSERT_EQ(out->Unlock(p1, b1, p2, b2), DS_OK);
    // The entire-buffer flag overrides the length of 0; one region covers it all and the second
    // comes back null and empty.
    ASSERT_EQ(out->Lock(0, 0, &p1, &b1, &p2, &b2, DSBLOCK_ENTIREBUFFER), DS_OK);
    EXPECT_EQ(b1, 4096u);
    EXPECT_EQ(p2, nullptr);
    EXPECT_EQ(b2, 0u);
    ASSERT_EQ(out->Unlock(p1, b1, p2, b2), DS_OK);
    // The last valid offset is 4095, so a lock that starts at the very end is refused and does not
    // wrap to 0.
    EXPECT_EQ(out->Lock(4096, 4, &p1, &b1, &p2, &b2, 0), DSERR_INVALIDPARAM);
}

TEST_F(DSound, TheSeamPlacesCursorsLosesStopsAndFails) {
    IDirectSoundBuffer* out = Output(2, 44100, 1024);
    ASSERT_EQ(out->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    // Placed cursors stay put: the 50 ms that follow would otherwise have moved them.
    DSound_PlaceCursors(400, 800);
    Clock::AdvanceNs(50 * kMs);
    DWORD play, write, status;
    ASSERT_EQ(out->GetCurrentPosition(&play, &write), DS_OK);
    EXPECT_EQ(play, 400u);
    EXPECT_EQ(write, 800u);
    // The count is the number of calls that fail, so the second query works again.
    DSound_FailPositions(1);
    EXPECT_LT(out->GetCurrentPosition(&play, &write), 0);
    EXPECT_EQ(out->GetCurrentPosition(&play, &write), DS_OK);
    void *p1, *p2;
    DWORD b1, b2;
    DSound_FailLocks(1);
    EXPECT_LT(out->Lock(0, 16, &p1, &b1, &p2, &b2, 0), 0);
    // Losing the buffer also ends playback: the status holds the lost bit alone, and Lock and Play
    // are refused until Restore.
    DSound_LoseBuffer();
    ASSERT_EQ(out->GetStatus(&status), DS_OK);
    EXPECT_EQ(status, DSBSTATUS_BUFFERLOST);
    EXPECT_EQ(out->Lock(0, 16, &p1, &b1, &p2, &b2, 0), DSERR_BUFFERLOST);
    EXPECT_EQ(out->Play(0, 0, DSBPLAY_LOOPING), DSERR_BUFFERLOST);
    ASSERT_EQ(out->Restore(), DS_OK);
    ASSERT_EQ(out->GetStatus(&status), DS_OK);
    // Restore brings the buffer back stopped, so the caller has to call Play again.
    EXPECT_EQ(status, 0u);
    ASSERT_EQ(out->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    // Stops playback without losing the buffer, so the status is 0 and not DSBSTATUS_BUFFERLOST.
    DSound_StopBuffer();
    ASSERT_EQ(out->GetStatus(&status), DS_OK);
    EXPECT_EQ(status, 0u);
}

// Returns an empty vector when the file cannot be opened, so callers check the size before looking
// inside.
std::vector<uint8_t> ReadFile(const std::string& path) {
    std::vector<uint8_t> bytes;
    if (std::FILE* f = std::fopen(path.c_str(), "rb")) {
        // An int, so that a byte of 0xFF is not mistaken for EOF.
        int c;
        while ((c = std::fgetc(f)) != EOF) bytes.push_back(uint8_t(c));
        std::fclose(f);
    }
    return bytes;
}

// Reads four bytes in the host's order, which matches the little-endian WAV fields on a
// little-endian host. The caller must make sure that at + 4 is within the vector.
uint32_t Word(const std::vector<uint8_t>& b, size_t at) {
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

TEST_F(DSound, TheNullSinkWritesWhatItPlaysToTheWavFile) {
    // TZ2_ROOT must be set, since a std::string cannot be made from a null pointer.
    std::string path = std::string(std::getenv("TZ2_ROOT")) + "/played.wav";
    DSound_SetWavFile(path.c_str());
    IDirectSoundBuffer* out = Output(1, 1000, 64);  // 1 frame per ms
    void *p1, *p2;
    DWORD b1, b2;
    ASSERT_EQ(out->Lock(0, 128, &p1, &b1, &p2, &b2, 0), DS_OK);
    // Each sample holds its own frame number, so the file shows exactly which frame was played
    // when.
    for (int i = 0; i < 64; ++i) static_cast<int16_t*>(p1)[i] = int16_t(i);
    ASSERT_EQ(out->Unlock(p1, b1, p2, b2), DS_OK);
    ASSERT_EQ(out->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    Clock::AdvanceNs(70 * kMs);  // the ring once and 6 frames more
    ASSERT_EQ(out->Stop(), DS_OK);
    EXPECT_EQ(DSound_WavFrames(), 70u);
    // The device is released before the file is read and ds_ is cleared for TearDown.
    ds_->Release();
    ds_ = nullptr;
    DSound_SetWavFile(nullptr);
    std::vector<uint8_t> wav = ReadFile(path);
    // 70 mono frames of 2 bytes are 140 bytes of data after a 44-byte header. The RIFF size at
    // offset 4 leaves out the first 8 bytes, hence 36 + 140.
    ASSERT_EQ(wav.size(), 44u + 140);
    EXPECT_EQ(std::memcmp(wav.data(), "RIFF", 4), 0);
    EXPECT_EQ(Word(wav, 4), 36u + 140);
    EXPECT_EQ(std::memcmp(wav.data() + 8, "WAVEfmt ", 8), 0);
    EXPECT_EQ(Word(wav, 24), 1000u);
    EXPECT_EQ(std::memcmp(wav.data() + 36, "data", 4), 0);
    EXPECT_EQ(Word(wav, 40), 140u);
    for (int i = 0; i < 70; ++i) {
        int16_t s;
        std::memcpy(&s, wav.data() + 44 + 2 * i, 2);
        // Frames 64 to 69 are the start of the ring again, samples 0 to 5.
        EXPECT_EQ(s, i % 64) << i;
    }
}

// While the sink plays, the file on disc is a whole WAV of what has been played so far.
TEST_F(DSound, TheWavHeaderKeepsUpWithTheDataWhilePlaying) {
    std::string path = std::string(std::getenv("TZ2_ROOT")) + "/growing.wav";
    DSound_SetWavFile(path.c_str());
    IDirectSoundBuffer* out = Output(1, 1000, 64);
    ASSERT_EQ(out->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    for (uint32_t ms : {30u, 100u}) {
        Clock::AdvanceNs(uint64_t(ms) * kMs);
        DWORD play = 0, write = 0;
        ASSERT_EQ(out->GetCurrentPosition(&play, &write), DS_OK);
        const std::vector<uint8_t> wav = ReadFile(path);
        // This also keeps the reads at offsets 4 and 40 inside the vector.
        ASSERT_GT(wav.size(), 44u);
        EXPECT_EQ(Word(wav, 40), wav.size() - 44) << ms;
        EXPECT_EQ(Word(wav, 4), wav.size() - 8) << ms;
    }
    // 30 ms and then 100 ms more at one frame per ms.
    EXPECT_EQ(DSound_WavFrames(), 130u);
    ds_->Release();
    ds_ = nullptr;
    DSound_SetWavFile(nullptr);
}

TEST_F(DSound, SdlPlaysWhenItOpensAndFallsBackToTheNullSinkWhenNot) {
    // SDL cannot open a driver of this name, yet creation must still succeed, with the null
    // backend reported in its place.
    setenv("SDL_AUDIODRIVER", "no such driver", 1);
    DSound_SetBackend("sdl");
    IDirectSound* d = nullptr;
    ASSERT_EQ(DirectSoundCreate(nullptr, &d, nullptr), DS_OK);
    EXPECT_STREQ(DSound_Backend(), "null");
    d->Release();

    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_EQ(DirectSoundCreate(nullptr, &d, nullptr), DS_OK);
    EXPECT_STREQ(DSound_Backend(), "sdl");
    DSBUFFERDESC pd = Desc(DSBCAPS_PRIMARYBUFFER, 0, nullptr);
    IDirectSoundBuffer* primary = nullptr;
    ASSERT_EQ(d->CreateSoundBuffer(&pd, &primary, nullptr), DS_OK);
    WAVEFORMATEXTENSIBLE stereo = Format(2, 44100);
    EXPECT_EQ(primary->SetFormat(&stereo.Format), DS_OK);
    DSBUFFERDESC od = Desc(DSBCAPS_GLOBALFOCUS, 4096, &stereo);
    IDirectSoundBuffer* out = nullptr;
    ASSERT_EQ(d->CreateSoundBuffer(&od, &out, nullptr), DS_OK);
    EXPECT_EQ(out->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    DWORD play, write;
    EXPECT_EQ(out->GetCurrentPosition(&play, &write), DS_OK);
    d->Release();
    // SDL picks its driver when the audio subsystem starts, so it is shut down before the variable
    // is cleared and a later start chooses afresh.
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    unsetenv("SDL_AUDIODRIVER");
}

TEST_F(DSound, UnderVirtualTimeTheSdlCursorRunsWithTheClock) {
    // The dummy device drains in real time on a thread of its own; the cursor the game reads
    // must not depend on how fast that is.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    DSound_SetBackend("sdl");
    IDirectSound* d = nullptr;
    ASSERT_EQ(DirectSoundCreate(nullptr, &d, nullptr), DS_OK);
    ASSERT_STREQ(DSound_Backend(), "sdl");
    DSBUFFERDESC pd = Desc(DSBCAPS_PRIMARYBUFFER, 0, nullptr);
    IDirectSoundBuffer* primary = nullptr;
    ASSERT_EQ(d->CreateSoundBuffer(&pd, &primary, nullptr), DS_OK);
    WAVEFORMATEXTENSIBLE stereo = Format(2, 44100);
    ASSERT_EQ(primary->SetFormat(&stereo.Format), DS_OK);
    // One second of sound, so the 300 ms played below never wrap and the expected offsets need no
    // modulo.
    DSBUFFERDESC od = Desc(DSBCAPS_GLOBALFOCUS, 44100 * 4, &stereo);
    IDirectSoundBuffer* out = nullptr;
    ASSERT_EQ(d->CreateSoundBuffer(&od, &out, nullptr), DS_OK);
    ASSERT_EQ(out->Play(0, 0, DSBPLAY_LOOPING), DS_OK);
    for (int step = 1; step <= 3; ++step) {
        Clock::AdvanceNs(100 * kMs);
        DWORD play = 0, write = 0;
        ASSERT_EQ(out->GetCurrentPosition(&play, &write), DS_OK);
        // Step 1 gives 17640 bytes for play and 19404 for write, the same 10 ms lead as on the
        // null sink.
        EXPECT_EQ(play, DWORD(step * 4410 * 4)) << "step " << step;
        EXPECT_EQ(write, DWORD((step * 4410 + 441) * 4)) << "step " << step;
    }
    d->Release();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    unsetenv("SDL_AUDIODRIVER");
}

}  // namespace dsound_test
