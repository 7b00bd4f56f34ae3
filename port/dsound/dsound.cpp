/*
 * Implements DirectSound playback over one of two sinks: SDL's audio device, or a null sink whose
 * cursor runs with the clock and whose output can be recorded to a WAV file. A caller creates a
 * Device, sets the output format through a primary Buffer, then creates the single software
 * secondary Buffer at that format and writes its ring between Lock and Unlock. Positions come from
 * a running count of frames, moved on by the clock or by the SDL callback. Requests for hardware
 * secondary buffers go to the DSHW_ functions. Tests steer failures and cursors through gSeam and
 * gLiveDevice.
 */
#include "port/dsound/dsound.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "port/dsound/dshw.h"
#include "port/win/clock.h"

const GUID IID_IDirectSound3DBuffer = {0x279AFA86, 0x4981, 0x11CE, {0xA5, 0x21, 0x00, 0x20, 0xAF, 0x0B, 0xE5, 0x60}};
const GUID IID_IKsPropertySet = {0x31EFAC30, 0x515C, 0x11D0, {0xA9, 0xAA, 0x00, 0xAA, 0x00, 0x61, 0xBE, 0x93}};
const GUID KSDATAFORMAT_SUBTYPE_PCM = {0x00000001, 0x0000, 0x0010, {0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71}};

bool operator==(const GUID& a, const GUID& b) { return std::memcmp(&a, &b, sizeof(GUID)) == 0; }

namespace {

enum class Backend { Null, Sdl };

// ---- settings and the test seam -------------------------------------------------------------
struct Seam {
    std::string backend;  // "" : the setting's
    bool wavSet = false;
    std::string wav;
    HRESULT failCode = DS_OK;
    int failCreates = 0;
    // Bit n stands for n channels: the default, 0x56, lets the null sink accept 1, 2, 4 or 6.
    uint32_t nullChannels = (1u << 1) | (1u << 2) | (1u << 4) | (1u << 6);
    DWORD maxRate = 100000;
    int failPositions = 0;
    int failLocks = 0;
};
std::mutex gSeamLock;
Seam gSeam;
const char* gLastBackend = "";

// The test's choice wins over the environment variable. A name other than null or sdl, or none at
// all, falls through to whether there is a display.
Backend ChosenBackend() {
    std::lock_guard<std::mutex> l(gSeamLock);
    std::string name = gSeam.backend;
    if (name.empty()) {
        const char* e = std::getenv("TZ2_SOUND");
        if (e) name = e;
    }
    if (name == "null") return Backend::Null;
    if (name == "sdl") return Backend::Sdl;
    return Win_HasDisplay() ? Backend::Sdl : Backend::Null;
}

// A path set by the test wins even when it is empty, which turns recording off; wavSet tells that
// apart from no choice, where the environment variable decides.
std::string WavPath() {
    std::lock_guard<std::mutex> l(gSeamLock);
    if (gSeam.wavSet) return gSeam.wav;
    const char* e = std::getenv("TZ2_SOUND_WAV");
    return e ? e : "";
}

bool TakeFailure(int& count) {
    std::lock_guard<std::mutex> l(gSeamLock);
    if (count <= 0) return false;
    count -= 1;
    return true;
}

// ---- the WAV recording ----------------------------------------------------------------------
// One file per process: a buffer of another format, or another file name, starts it anew.
class WavFile {
public:
    // Goes on with the open file when path, channel count and rate are the same, so several plays
    // follow each other in one recording. Otherwise the old file is finished first, while format_
    // still describes it, because its last header is worked out from format_.
    void Begin(const std::string& path, const WAVEFORMATEXTENSIBLE& format) {
        std::lock_guard<std::mutex> l(lock_);
        if (file_ && path == path_ && SameFormat(format)) return;
        FinishLocked();
        path_ = path;
        format_ = format;
        frames_ = 0;
        if (path.empty()) return;
        file_ = std::fopen(path.c_str(), "wb");
        if (!file_) {
            std::fprintf(stderr, "dsound: cannot write %s\n", path.c_str());
            return;
        }
        WriteHeader();
    }
    void Append(const uint8_t* data, uint32_t bytes) {
        std::lock_guard<std::mutex> l(lock_);
        if (!file_ || !bytes) return;
        std::fwrite(data, 1, bytes, file_);
        frames_ += bytes / format_.Format.nBlockAlign;
        // The header follows the data, so a run that is killed still leaves a whole file.
        WriteHeader();
        std::fseek(file_, 0, SEEK_END);
        std::fflush(file_);
    }
    // The header tells the sizes written so far, so the file can be read at any time after.
    void Flush() {
        std::lock_guard<std::mutex> l(lock_);
        if (!file_) return;
        WriteHeader();
        std::fseek(file_, 0, SEEK_END);
        std::fflush(file_);
    }
    uint32_t Frames() {
        std::lock_guard<std::mutex> l(lock_);
        return frames_;
    }
    void Finish() {
        std::lock_guard<std::mutex> l(lock_);
        FinishLocked();
    }

private:
    bool SameFormat(const WAVEFORMATEXTENSIBLE& f) const {
        return f.Format.nChannels == format_.Format.nChannels && f.Format.nSamplesPerSec == format_.Format.nSamplesPerSec;
    }
    void FinishLocked() {
        if (!file_) return;
        WriteHeader();
        std::fclose(file_);
        file_ = nullptr;
    }
    static void Put32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
    // Leaves the file position just behind the header, so a caller that goes on writing must seek
    // to the end. The plain form takes 20 + 16 + 8 = 44 bytes and the extensible one 20 + 40 + 8 =
    // 68, the size of the array.
    void WriteHeader() {
        const bool extensible = format_.Format.wFormatTag == WAVE_FORMAT_EXTENSIBLE;
        const uint32_t fmtBytes = extensible ? 40 : 16;
        const uint32_t dataBytes = frames_ * format_.Format.nBlockAlign;
        uint8_t header[68];
        uint32_t at = 0;
        std::memcpy(header + at, "RIFF", 4);
        // The RIFF size leaves out the first 8 bytes of the file: with a plain header and 1000
        // data bytes it is 36 + 1000 = 1036, for a file of 1044 bytes.
        Put32(header + at + 4, 4 + 8 + fmtBytes + 8 + dataBytes);
        std::memcpy(header + at + 8, "WAVEfmt ", 8);
        Put32(header + at + 16, fmtBytes);
        at = 20;
        std::memcpy(header + at, &format_, fmtBytes);
        if (extensible) header[at + 16] = 22;  // cbSize
        at += fmtBytes;
        std::memcpy(header + at, "data", 4);
        Put32(header + at + 4, dataBytes);
        at += 8;
        std::fseek(file_, 0, SEEK_SET);
        std::fwrite(header, 1, at, file_);
    }

    std::mutex lock_;
    std::FILE* file_ = nullptr;
    std::string path_;
    WAVEFORMATEXTENSIBLE format_{};
    uint32_t frames_ = 0;
};
WavFile& gWav = *new WavFile;

// ---- objects --------------------------------------------------------------------------------
class Device;

// Either a primary, which has no ring and only passes the output format to the device, or the one
// secondary that holds sound. A primary's own format_ stays zero, so methods that divide by the
// block size turn it away first.
class Buffer final : public IDirectSoundBuffer {
public:
    Buffer(Device* device, bool primary, DWORD flags) : device_(device), primary_(primary), flags_(flags) {}

    bool IsPrimary() const { return primary_; }
    WORD Channels() const { return format_.Format.nChannels; }
    void Make(const WAVEFORMATEXTENSIBLE& format, DWORD bytes);
    void FeedSdl(uint8_t* out, int bytes, DWORD callbackFrames);
    void SeamPlace(DWORD play, DWORD write);
    void SeamFree();
    void SeamLose();
    void SeamStop();
    void End();  // the device goes away

    HRESULT GetStatus(DWORD* status) override;
    HRESULT Restore() override;
    HRESULT Play(DWORD, DWORD, DWORD flags) override;
    HRESULT Stop() override;
    HRESULT GetCurrentPosition(DWORD* play, DWORD* write) override;
    HRESULT Lock(DWORD offset, DWORD bytes, void** ptr1, DWORD* bytes1, void** ptr2, DWORD* bytes2,
                 DWORD flags) override;
    HRESULT Unlock(void* ptr1, DWORD bytes1, void* ptr2, DWORD bytes2) override;
    HRESULT SetFormat(const WAVEFORMATEX* format) override;
    HRESULT GetFormat(WAVEFORMATEX* format, DWORD bytes, DWORD* written) override;
    HRESULT SetFrequency(DWORD) override { return DSERR_CONTROLUNAVAIL; }
    HRESULT QueryInterface(const GUID&, void** out) override {
        if (out) *out = nullptr;
        return DSERR_NOINTERFACE;
    }
    ULONG Release() override;

private:
    uint32_t Frames() const { return uint32_t(ring_.size()) / format_.Format.nBlockAlign; }
    bool Sdl() const;
    bool ClockCursor() const;
    uint64_t PlayedLocked();
    void SettleLocked();
    void RecordLocked();
    void CopyOut(uint64_t from, uint8_t* out, uint32_t frames) const;

    Device* device_;
    bool primary_;
    DWORD flags_;
    WAVEFORMATEXTENSIBLE format_{};
    std::vector<uint8_t> ring_;
    std::recursive_mutex lock_;  // the ring and the cursors; held from Lock to Unlock
    bool playing_ = false;
    bool looping_ = false;
    bool lost_ = false;
    // Frames played since the buffer was made: 'played_' at 'anchor_' (clock ns), moving on
    // with the clock while playing (null sink, and SDL under virtual time), or moved by the SDL
    // callback.
    uint64_t played_ = 0;
    uint64_t anchor_ = 0;
    bool placed_ = false;
    DWORD placedWrite_ = 0;
    uint32_t sdlAhead_ = 0;  // frames: one callback period
    uint64_t recorded_ = 0;   // frames handed to the WAV file
    bool recording_ = false;
};

class Device final : public IDirectSound {
public:
    // Whether the device is capable is fixed here; later hardware settings don't change it.
    explicit Device(Backend backend) : backend_(backend), capable_(DSHW_Capable()) {}

    Backend Kind() const { return backend_; }
    bool HasFormat() const { return hasFormat_; }
    const WAVEFORMATEXTENSIBLE& Format() const { return format_; }
    HRESULT SetOutputFormat(const WAVEFORMATEXTENSIBLE& format);
    void Forget(Buffer* buffer);
    Buffer* Output() { return output_; }

    HRESULT SetCooperativeLevel(HWND, DWORD) override { return DS_OK; }
    HRESULT GetCaps(DSCAPS* caps) override;
    HRESULT CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** out, void* outer) override;
    HRESULT DuplicateSoundBuffer(IDirectSoundBuffer* original, IDirectSoundBuffer** out) override {
        if (!out) return DSERR_INVALIDPARAM;
        *out = nullptr;
        return capable_ ? DSHW_Duplicate(this, original, out) : DSERR_UNSUPPORTED;
    }
    ULONG Release() override;

private:
    static void SdlCallback(void* user, Uint8* stream, int len);
    bool OpenSdl(const WAVEFORMATEXTENSIBLE& format);
    void CloseSdl();

    Backend backend_;
    bool capable_;  // hardware buffers, made by the test seam only
    SDL_AudioDeviceID sdl_ = 0;
    DWORD sdlFrames_ = 0;
    bool hasFormat_ = false;
    WAVEFORMATEXTENSIBLE format_{};
    std::vector<Buffer*> buffers_;
    Buffer* output_ = nullptr;
};

// Held by the seam functions while they use the output buffer, and by Buffer::End while it deletes
// one, so a buffer can't vanish in the middle of a seam call. It is taken before a buffer's lock_.
std::mutex gLiveLock;
Device* gLiveDevice;  // the last device made, for the seam

Buffer* SeamOutput() {  // gLiveLock held
    return gLiveDevice ? gLiveDevice->Output() : nullptr;
}

// ---- formats --------------------------------------------------------------------------------
DWORD MaskFor(WORD channels) {
    switch (channels) {
        case 1: return SPEAKER_FRONT_CENTER;
        case 2: return SPEAKER_FRONT_LEFT | SPEAKER_FRONT_RIGHT;
        case 4: return 0x33;
        case 6: return 0x3F;
        default: return 0;
    }
}

// Accepts 16-bit PCM with a consistent block and byte rate, plain for one or two channels or
// extensible with a known speaker mask; fills the extensible form.
bool ReadFormat(const WAVEFORMATEX* f, WAVEFORMATEXTENSIBLE* out) {
    if (!f || f->wBitsPerSample != 16 || f->nChannels < 1 || f->nChannels > 6 || f->nSamplesPerSec == 0) return false;
    if (f->nBlockAlign != f->nChannels * 2 || f->nAvgBytesPerSec != f->nSamplesPerSec * f->nBlockAlign) return false;
    *out = WAVEFORMATEXTENSIBLE{};
    out->Format = *f;
    if (f->wFormatTag == WAVE_FORMAT_PCM) {
        if (f->nChannels > 2) return false;
        out->Format.cbSize = 0;
        out->dwChannelMask = MaskFor(f->nChannels);
        return true;
    }
    if (f->wFormatTag != WAVE_FORMAT_EXTENSIBLE || f->cbSize < 22) return false;
    // The longer struct may be read only now that the tag and cbSize promise its extra 22 bytes.
    const auto* x = reinterpret_cast<const WAVEFORMATEXTENSIBLE*>(f);
    if (!(x->SubFormat == KSDATAFORMAT_SUBTYPE_PCM) || x->wValidBitsPerSample != 16) return false;
    if (x->dwChannelMask != MaskFor(f->nChannels) || MaskFor(f->nChannels) == 0) return false;
    *out = *x;
    return true;
}

// ---- device ---------------------------------------------------------------------------------
HRESULT Device::GetCaps(DSCAPS* caps) {
    if (!caps || caps->dwSize != sizeof(DSCAPS)) return DSERR_INVALIDPARAM;
    *caps = DSCAPS{};
    caps->dwSize = sizeof(DSCAPS);
    caps->dwFlags = DSCAPS_PRIMARYMONO | DSCAPS_PRIMARYSTEREO | DSCAPS_PRIMARY16BIT | DSCAPS_CONTINUOUSRATE |
                    DSCAPS_SECONDARYMONO | DSCAPS_SECONDARYSTEREO | DSCAPS_SECONDARY16BIT;
    caps->dwMinSecondarySampleRate = 100;
    {
        std::lock_guard<std::mutex> l(gSeamLock);
        caps->dwMaxSecondarySampleRate = gSeam.maxRate;
    }
    caps->dwPrimaryBuffers = 1;
    if (capable_) DSHW_FillCaps(caps);
    return DS_OK;
}

// Sorts the request in order: hardware flags need a capable device, even for a primary; a hardware
// secondary goes to DSHW_CreateBuffer; a primary takes neither size nor format. What is left is
// the software secondary, refused until an output format has been set through a primary.
HRESULT Device::CreateSoundBuffer(const DSBUFFERDESC* desc, IDirectSoundBuffer** out, void*) {
    if (!out) return DSERR_INVALIDPARAM;
    *out = nullptr;
    if (!desc || desc->dwSize != sizeof(DSBUFFERDESC)) return DSERR_INVALIDPARAM;
    const bool hardware = (desc->dwFlags & (DSBCAPS_CTRL3D | DSBCAPS_LOCHARDWARE)) != 0;
    if (hardware && !capable_) return DSERR_UNSUPPORTED;
    if (hardware && !(desc->dwFlags & DSBCAPS_PRIMARYBUFFER)) return DSHW_CreateBuffer(this, desc, out);
    if (desc->dwFlags & DSBCAPS_PRIMARYBUFFER) {
        if (desc->dwBufferBytes != 0 || desc->lpwfxFormat) return DSERR_INVALIDPARAM;
        auto* b = new Buffer(this, true, desc->dwFlags);
        buffers_.push_back(b);
        *out = b;
        return DS_OK;
    }
    WAVEFORMATEXTENSIBLE format;
    if (!ReadFormat(desc->lpwfxFormat, &format)) return DSERR_BADFORMAT;
    // The one secondary buffer plays at the output format.
    if (!hasFormat_ || format.Format.nChannels != format_.Format.nChannels ||
        format.Format.nSamplesPerSec != format_.Format.nSamplesPerSec)
        return DSERR_BADFORMAT;
    // For 16-bit stereo this means 16 bytes or more, in steps of 4. The cursor arithmetic divides
    // by the frame count, so it must not be zero.
    if (desc->dwBufferBytes < 4u * format.Format.nBlockAlign || desc->dwBufferBytes % format.Format.nBlockAlign)
        return DSERR_INVALIDPARAM;
    if (output_) return DSERR_ALLOCATED;
    auto* b = new Buffer(this, false, desc->dwFlags);
    b->Make(format, desc->dwBufferBytes);
    // The callback reads output_ on SDL's audio thread, so it is changed under the device lock,
    // and only after Make has given the buffer its format and ring.
    if (sdl_) SDL_LockAudioDevice(sdl_);
    buffers_.push_back(b);
    output_ = b;
    if (sdl_) SDL_UnlockAudioDevice(sdl_);
    *out = b;
    return DS_OK;
}

// Waits for a running callback to finish, so that the caller may delete the buffer afterwards. The
// callback takes the SDL lock first and a buffer's lock_ second; don't call this with lock_ held.
void Device::Forget(Buffer* buffer) {
    if (sdl_) SDL_LockAudioDevice(sdl_);
    buffers_.erase(std::remove(buffers_.begin(), buffers_.end(), buffer), buffers_.end());
    if (output_ == buffer) output_ = nullptr;
    if (sdl_) SDL_UnlockAudioDevice(sdl_);
}

void Device::SdlCallback(void* user, Uint8* stream, int len) {
    Device* d = static_cast<Device*>(user);
    // An output buffer of the format before the last change plays silence until it goes.
    if (d->output_ && d->output_->Channels() == d->format_.Format.nChannels)
        d->output_->FeedSdl(stream, len, d->sdlFrames_);
    else
        std::memset(stream, 0, size_t(len));
}

bool Device::OpenSdl(const WAVEFORMATEXTENSIBLE& format) {
    SDL_AudioSpec want{}, have{};
    want.freq = int(format.Format.nSamplesPerSec);
    want.format = AUDIO_S16SYS;
    want.channels = Uint8(format.Format.nChannels);
    // About 11 ms at 48000 Hz. SDL may settle on another size, so have.samples is what is kept
    // below.
    want.samples = 512;
    want.callback = SdlCallback;
    want.userdata = this;
    // One and two channels always play (SDL converts); more only when the device has them.
    int changes = format.Format.nChannels > 2 ? SDL_AUDIO_ALLOW_CHANNELS_CHANGE : 0;
    SDL_AudioDeviceID id = SDL_OpenAudioDevice(nullptr, 0, &want, &have, changes);
    if (id == 0) return false;
    if (have.channels != want.channels) {
        SDL_CloseAudioDevice(id);
        return false;
    }
    // SDL opens a device paused, so the fields the callback reads are in place before it first
    // runs.
    sdl_ = id;
    sdlFrames_ = have.samples;
    SDL_PauseAudioDevice(id, 0);
    return true;
}

void Device::CloseSdl() {
    if (!sdl_) return;
    SDL_CloseAudioDevice(sdl_);
    sdl_ = 0;
}

// On SDL the device is closed before format_ changes, since the callback reads it. If more than
// two channels can't be opened, the old format is put back and the call fails; if one or two
// can't, the device switches to the null sink for the rest of its life and the call still
// succeeds. That switch takes gLiveLock, so the caller must not hold it.
HRESULT Device::SetOutputFormat(const WAVEFORMATEXTENSIBLE& format) {
    if (backend_ == Backend::Null) {
        std::lock_guard<std::mutex> l(gSeamLock);
        if (!(gSeam.nullChannels & (1u << format.Format.nChannels))) return DSERR_BADFORMAT;
    } else {
        CloseSdl();
        const WAVEFORMATEXTENSIBLE old = format_;
        format_ = format;  // read by the callback only while the device is open
        if (!OpenSdl(format)) {
            format_ = old;
            if (format.Format.nChannels > 2) {
                if (hasFormat_) OpenSdl(old);  // the device keeps the format it had
                return DSERR_BADFORMAT;
            }
            std::fprintf(stderr, "dsound: SDL2 audio cannot open (%s): sound goes to the null sink\n", SDL_GetError());
            backend_ = Backend::Null;
            std::lock_guard<std::mutex> l(gLiveLock);
            gLastBackend = "null";
        }
    }
    format_ = format;
    hasFormat_ = true;
    return DS_OK;
}

// Closing SDL first ends the callback, so no buffer is deleted while the audio thread reads it.
// There is no reference count: one call ends the device and its buffers, and pointers to them must
// not be used afterwards.
ULONG Device::Release() {
    CloseSdl();
    DSHW_EndDevice(this);
    for (Buffer* b : std::vector<Buffer*>(buffers_)) b->End();
    buffers_.clear();
    output_ = nullptr;
    {
        std::lock_guard<std::mutex> l(gLiveLock);
        if (gLiveDevice == this) gLiveDevice = nullptr;
    }
    delete this;
    return 0;
}

// ---- buffers --------------------------------------------------------------------------------
bool Buffer::Sdl() const { return device_ && device_->Kind() == Backend::Sdl; }

void Buffer::Make(const WAVEFORMATEXTENSIBLE& format, DWORD bytes) {
    format_ = format;
    ring_.assign(bytes, 0);
}

// Records what the null sink has played, then deletes the buffer. lock_ is let go before the
// delete because it is a member. gLiveLock isn't recursive, so a caller must not hold it.
void Buffer::End() {
    {
        std::lock_guard<std::recursive_mutex> l(lock_);
        if (!primary_) {
            RecordLocked();
            if (recording_) gWav.Flush();
        }
    }
    std::lock_guard<std::mutex> l(gLiveLock);
    delete this;
}

ULONG Buffer::Release() {
    if (device_) device_->Forget(this);
    End();
    return 0;
}

// Under virtual time SDL's cursor runs with the clock too, so that what the game sees of it does
// not depend on how fast the device drains; the callback plays what lies at that cursor.
bool Buffer::ClockCursor() const { return !Sdl() || Clock::IsVirtual(); }

// Frames played so far; the null sink's cursor runs with the clock from the anchor on.
uint64_t Buffer::PlayedLocked() {
    if (!playing_ || placed_ || !ClockCursor()) return played_;
    uint64_t now = Clock::NowNs();
    // At 48000 Hz, 250 ms after the anchor adds 250000000 * 48000 / 1000000000 = 12000 frames. A
    // clock behind the anchor adds nothing, as the unsigned difference would wrap.
    return now > anchor_ ? played_ + (now - anchor_) * format_.Format.nSamplesPerSec / 1000000000ull : played_;
}

// The cursor stops running here: the frames played so far become the base.
void Buffer::SettleLocked() {
    // played_ must be worked out before anchor_ moves, or the time since the old anchor would be
    // lost.
    played_ = PlayedLocked();
    anchor_ = Clock::NowNs();
}

// from counts frames since the buffer was made, and the remainder finds its place in the ring.
// With 1000 frames, a copy of 300 from 2900 starts at 900, takes 100, then 200 from the start. The
// caller holds lock_.
void Buffer::CopyOut(uint64_t from, uint8_t* out, uint32_t frames) const {
    const uint32_t n = Frames(), align = format_.Format.nBlockAlign;
    uint32_t at = uint32_t(from % n);
    while (frames > 0) {
        uint32_t run = std::min(frames, n - at);
        std::memcpy(out, ring_.data() + size_t(at) * align, size_t(run) * align);
        out += size_t(run) * align;
        frames -= run;
        at = 0;
    }
}

// The null sink hands what it has played to the WAV file before the ring is written again.
void Buffer::RecordLocked() {
    if (primary_ || Sdl() || !recording_) return;
    uint64_t played = PlayedLocked();
    std::vector<uint8_t> chunk;
    while (recorded_ < played) {
        // At most one ring is copied at a time: if 2500 frames are due from a ring of 1000, the
        // chunks are 1000, 1000 and 500.
        uint32_t frames = uint32_t(std::min<uint64_t>(played - recorded_, Frames()));
        chunk.resize(size_t(frames) * format_.Format.nBlockAlign);
        CopyOut(recorded_, chunk.data(), frames);
        gWav.Append(chunk.data(), uint32_t(chunk.size()));
        recorded_ += frames;
    }
}

// Runs on the audio thread and waits here while a caller holds the buffer between Lock and Unlock.
// Under virtual time it copies from the clock's position and leaves played_ alone; otherwise the
// frames it takes are what moves the cursor.
void Buffer::FeedSdl(uint8_t* out, int bytes, DWORD callbackFrames) {
    std::lock_guard<std::recursive_mutex> l(lock_);
    const uint32_t frames = uint32_t(bytes) / format_.Format.nBlockAlign;
    sdlAhead_ = callbackFrames;
    if (!playing_ || lost_) {
        std::memset(out, 0, size_t(bytes));
        return;
    }
    if (ClockCursor()) {
        CopyOut(PlayedLocked(), out, frames);
        return;
    }
    CopyOut(played_, out, frames);
    played_ += frames;
}

HRESULT Buffer::GetStatus(DWORD* status) {
    if (!status) return DSERR_INVALIDPARAM;
    std::lock_guard<std::recursive_mutex> l(lock_);
    DWORD s = 0;
    if (playing_) s |= DSBSTATUS_PLAYING;
    if (playing_ && looping_) s |= DSBSTATUS_LOOPING;
    if (lost_) s |= DSBSTATUS_BUFFERLOST;
    *status = s;
    return DS_OK;
}

HRESULT Buffer::Restore() {
    std::lock_guard<std::recursive_mutex> l(lock_);
    lost_ = false;
    return DS_OK;
}

HRESULT Buffer::Play(DWORD, DWORD, DWORD flags) {
    if (primary_) return DS_OK;
    std::lock_guard<std::recursive_mutex> l(lock_);
    if (lost_) return DSERR_BUFFERLOST;
    // Only a stopped buffer gets a new anchor; renewing it while playing would lose the frames
    // since the last one. The choice to record is made here too and holds until the next start.
    if (!playing_) {
        anchor_ = Clock::NowNs();
        std::string path = WavPath();
        recording_ = !Sdl() && !path.empty();
        if (recording_) gWav.Begin(path, format_);
    }
    playing_ = true;
    looping_ = (flags & DSBPLAY_LOOPING) != 0;
    return DS_OK;
}

HRESULT Buffer::Stop() {
    std::lock_guard<std::recursive_mutex> l(lock_);
    // Record and settle while playing_ is still set: PlayedLocked counts clock time only then.
    RecordLocked();
    SettleLocked();
    playing_ = false;
    if (recording_) gWav.Flush();
    return DS_OK;
}

HRESULT Buffer::GetCurrentPosition(DWORD* play, DWORD* write) {
    if (primary_) return DSERR_INVALIDCALL;
    if (TakeFailure(gSeam.failPositions)) return DSERR_GENERIC;
    std::lock_guard<std::recursive_mutex> l(lock_);
    RecordLocked();
    const uint32_t n = Frames(), align = format_.Format.nBlockAlign;
    uint64_t played = PlayedLocked();
    // The count runs on without wrapping; only the reported offset is folded into the ring. With
    // 1000 frames of 4 bytes, 2900 played gives 900 * 4 = 3600.
    DWORD p = DWORD(played % n) * align;
    // The write cursor equals the play cursor when stopped. While playing it leads by 10 ms on the
    // clock, 480 frames at 48000 Hz, or by one callback period when SDL drives the cursor.
    DWORD w;
    if (placed_)
        w = placedWrite_;
    else if (!playing_)
        w = p;
    else
        w = DWORD((played + (ClockCursor() ? format_.Format.nSamplesPerSec / 100 : sdlAhead_)) % n) * align;
    if (play) *play = p;
    if (write) *write = w;
    return DS_OK;
}

// On success lock_ stays held until Unlock, so the SDL callback can't read half-written sound;
// Unlock has to come from the same thread. The mutex is recursive, so that thread may still ask
// for position or status meanwhile. Refused calls leave nothing held.
HRESULT Buffer::Lock(DWORD offset, DWORD bytes, void** ptr1, DWORD* bytes1, void** ptr2, DWORD* bytes2, DWORD flags) {
    if (primary_) return DSERR_INVALIDCALL;
    if (!ptr1 || !bytes1) return DSERR_INVALIDPARAM;
    const DWORD size = DWORD(ring_.size());
    if (flags & DSBLOCK_ENTIREBUFFER) {
        offset = 0;
        bytes = size;
    }
    if (flags & DSBLOCK_FROMWRITECURSOR) GetCurrentPosition(nullptr, &offset);
    if (offset >= size || bytes == 0 || bytes > size) return DSERR_INVALIDPARAM;
    if (TakeFailure(gSeam.failLocks)) return DSERR_INVALIDCALL;
    lock_.lock();
    if (lost_) {
        lock_.unlock();
        return DSERR_BUFFERLOST;
    }
    RecordLocked();
    DWORD first = std::min(bytes, size - offset);
    *ptr1 = ring_.data() + offset;
    *bytes1 = first;
    if (ptr2) *ptr2 = bytes > first ? ring_.data() : nullptr;
    if (bytes2) *bytes2 = bytes - first;
    return DS_OK;
}

// Call it once for each successful Lock, with the pointer Lock gave: a null one is refused and
// lock_ stays held.
HRESULT Buffer::Unlock(void* ptr1, DWORD, void*, DWORD) {
    if (primary_) return DSERR_INVALIDCALL;
    if (!ptr1) return DSERR_INVALIDPARAM;
    lock_.unlock();
    return DS_OK;
}

HRESULT Buffer::SetFormat(const WAVEFORMATEX* format) {
    if (!primary_) return DSERR_INVALIDCALL;
    WAVEFORMATEXTENSIBLE f;
    if (!ReadFormat(format, &f)) return DSERR_BADFORMAT;
    return device_->SetOutputFormat(f);
}

// With a null format and a written pointer it just tells the size needed. Otherwise it copies at
// most bytes, so a short destination gets the beginning of the struct.
HRESULT Buffer::GetFormat(WAVEFORMATEX* format, DWORD bytes, DWORD* written) {
    const WAVEFORMATEXTENSIBLE& f = primary_ && device_ ? device_->Format() : format_;
    const DWORD size = f.Format.wFormatTag == WAVE_FORMAT_EXTENSIBLE ? sizeof(WAVEFORMATEXTENSIBLE) : sizeof(WAVEFORMATEX);
    if (written) *written = size;
    if (!format) return written ? DS_OK : DSERR_INVALIDPARAM;
    std::memcpy(format, &f, std::min(bytes, size));
    return DS_OK;
}

// Moves the cursor forward only, so frames passed over are still recorded. With 1000 frames and
// 2900 played, from is 900; a play offset at frame 100 adds (100 + 1000 - 900) % 1000 = 200,
// giving 3100. Settling comes before placed_ is set, as clock time is ignored afterwards.
void Buffer::SeamPlace(DWORD play, DWORD write) {
    std::lock_guard<std::recursive_mutex> l(lock_);
    const uint32_t n = Frames(), align = format_.Format.nBlockAlign;
    SettleLocked();
    uint32_t from = uint32_t(played_ % n), to = (play / align) % n;
    played_ += (to + n - from) % n;
    placed_ = true;
    placedWrite_ = write % DWORD(ring_.size());
    RecordLocked();
}

void Buffer::SeamFree() {
    std::lock_guard<std::recursive_mutex> l(lock_);
    placed_ = false;
    // The clock starts anew here, so the time spent placed isn't counted as played.
    anchor_ = Clock::NowNs();
}

void Buffer::SeamLose() {
    std::lock_guard<std::recursive_mutex> l(lock_);
    RecordLocked();
    SettleLocked();
    lost_ = true;
    playing_ = false;
}

void Buffer::SeamStop() {
    std::lock_guard<std::recursive_mutex> l(lock_);
    RecordLocked();
    SettleLocked();
    playing_ = false;
}

}  // namespace

HRESULT DirectSoundCreate(const GUID* device, IDirectSound** out, void*) {
    if (!out) return DSERR_INVALIDPARAM;
    *out = nullptr;
    if (device) return DSERR_NODRIVER;
    {
        std::lock_guard<std::mutex> l(gSeamLock);
        if (gSeam.failCreates > 0) {
            gSeam.failCreates -= 1;
            return gSeam.failCode;
        }
    }
    Backend backend = ChosenBackend();
    // Starts SDL audio only if nothing has done so yet. A failure isn't an error to the caller,
    // who gets a device on the null sink.
    if (backend == Backend::Sdl && !SDL_WasInit(SDL_INIT_AUDIO) && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        std::fprintf(stderr, "dsound: SDL2 audio unavailable (%s): sound goes to the null sink\n", SDL_GetError());
        backend = Backend::Null;
    }
    auto* d = new Device(backend);
    std::lock_guard<std::mutex> l(gLiveLock);
    gLiveDevice = d;
    gLastBackend = backend == Backend::Sdl ? "sdl" : "null";
    *out = d;
    return DS_OK;
}

void DSound_SetBackend(const char* name) {
    std::lock_guard<std::mutex> l(gSeamLock);
    gSeam.backend = name ? name : "";
}

const char* DSound_Backend(void) {
    std::lock_guard<std::mutex> l(gLiveLock);
    return gLastBackend;
}

// A buffer already playing doesn't open the new file; that happens when a stopped buffer is
// played. Null gives the choice back to the environment variable, while an empty path turns
// recording off.
void DSound_SetWavFile(const char* path) {
    gWav.Finish();
    std::lock_guard<std::mutex> l(gSeamLock);
    gSeam.wavSet = path != nullptr;
    gSeam.wav = path ? path : "";
}

uint32_t DSound_WavFrames(void) { return gWav.Frames(); }

void DSound_FailCreate(HRESULT code, int count) {
    std::lock_guard<std::mutex> l(gSeamLock);
    gSeam.failCode = code;
    gSeam.failCreates = count;
}

void DSound_SetNullChannels(uint32_t mask) {
    std::lock_guard<std::mutex> l(gSeamLock);
    gSeam.nullChannels = mask;
}

void DSound_SetMaxRate(DWORD hz) {
    std::lock_guard<std::mutex> l(gSeamLock);
    gSeam.maxRate = hz;
}

// Both values are byte offsets, and the cursors stay placed until DSound_FreeCursors. Without a
// live device or output buffer nothing happens.
void DSound_PlaceCursors(DWORD play, DWORD write) {
    std::lock_guard<std::mutex> l(gLiveLock);
    if (Buffer* b = SeamOutput()) b->SeamPlace(play, write);
}

void DSound_FreeCursors(void) {
    std::lock_guard<std::mutex> l(gLiveLock);
    if (Buffer* b = SeamOutput()) b->SeamFree();
}

void DSound_LoseBuffer(void) {
    std::lock_guard<std::mutex> l(gLiveLock);
    if (Buffer* b = SeamOutput()) b->SeamLose();
}

void DSound_StopBuffer(void) {
    std::lock_guard<std::mutex> l(gLiveLock);
    if (Buffer* b = SeamOutput()) b->SeamStop();
}

void DSound_FailPositions(int count) {
    std::lock_guard<std::mutex> l(gSeamLock);
    gSeam.failPositions = count;
}

void DSound_FailLocks(int count) {
    std::lock_guard<std::mutex> l(gSeamLock);
    gSeam.failLocks = count;
}

// Puts back the test settings and closes the recording; live devices and buffers stay, with any
// cursor still placed.
void DSound_Reset(void) {
    gWav.Finish();
    DSHW_Reset();
    std::lock_guard<std::mutex> l(gSeamLock);
    gSeam = Seam{};
}
