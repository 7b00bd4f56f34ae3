/*
 * Simulates the hardware side of a sound device for tests: mono 16-bit buffers with 3-D position
 * and reverb properties, one listener reverb that they share, and a capture ring that the test
 * fills. Nothing is mixed or heard; calls only record state, which the DSound_ functions at the
 * end read back or change. DSound_SetHardware has to give a buffer count above zero before a
 * device is made, since that count decides whether the device is capable. Live buffers stand in
 * gBuffers, which serves both to limit their number and to recognise their pointers.
 */
#include "port/dsound/dshw.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

const GUID DSPROPSETID_EAX_ReverbProperties = {0x4A4E6FC1, 0xC341, 0x11D1,
                                               {0xB7, 0x3A, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};
const GUID DSPROPSETID_EAXBUFFER_ReverbProperties = {0x4A4E6FC0, 0xC341, 0x11D1,
                                                     {0xB7, 0x3A, 0x44, 0x45, 0x53, 0x54, 0x00, 0x00}};

namespace {

// Set by the test. With buffers at 0, the default, new devices aren't capable; each fail count is
// a countdown of calls still to be refused, used up through Take.
struct Settings {
    DWORD buffers = 0;
    DWORD minRate = 0;
    bool reverb = false;
    int failBuffers = 0;
    int failLocks = 0;
    int failFrequency = 0;
    int failSets = 0;
};
// Recursive because DSHW_EndDevice holds it while calling HwBuffer::Release, which locks it again;
// a plain mutex would deadlock there.
std::recursive_mutex gLock;  // everything below
Settings gSettings;
// One listener for the whole process: the property set of any hardware buffer writes here,
// whichever device made the buffer.
DSOUND_LISTENERREVERB gListener;

// Uses up one planned failure: from a count of 2 the calls give true, true, then false. The caller
// holds gLock. Its place in a condition matters, since checks to its left that already refuse the
// call leave the count alone.
bool Take(int& count) {
    if (count <= 0) return false;
    count -= 1;
    return true;
}

class HwBuffer;
// Doesn't own the buffers: the creating functions add one and HwBuffer::Release takes it out
// before deleting it.
std::vector<HwBuffer*> gBuffers;

class Hw3D final : public IDirectSound3DBuffer {
public:
    HRESULT SetPosition(float x, float y, float z, DWORD) override {
        std::lock_guard<std::recursive_mutex> l(gLock);
        position[0] = x;
        position[1] = y;
        position[2] = z;
        return DS_OK;
    }
    ULONG Release() override { return 0; }  // lives as long as its buffer
    float position[3] = {};
};

// The buffer's property set: the buffer reverb mix, and the listener reverb (any hardware
// buffer reaches the listener's set, as the probe buffer does).
class HwProperties final : public IKsPropertySet {
public:
    HRESULT Get(const GUID& set, ULONG id, void*, ULONG, void* data, ULONG bytes, ULONG* returned) override {
        std::lock_guard<std::recursive_mutex> l(gLock);
        if (!(set == DSPROPSETID_EAXBUFFER_ReverbProperties) || id != DSPROPERTY_EAXBUFFER_REVERBMIX ||
            bytes < sizeof(float) || !data)
            return DSERR_UNSUPPORTED;
        std::memcpy(data, &reverbmix, sizeof(float));
        if (returned) *returned = sizeof(float);
        return DS_OK;
    }
    HRESULT Set(const GUID& set, ULONG id, void*, ULONG, void* data, ULONG bytes) override {
        std::lock_guard<std::recursive_mutex> l(gLock);
        // The countdown comes first, so any Set uses up a planned failure, even one with null data
        // or an unknown property.
        if (Take(gSettings.failSets) || !data) return DSERR_GENERIC;
        if (set == DSPROPSETID_EAXBUFFER_ReverbProperties && id == DSPROPERTY_EAXBUFFER_REVERBMIX &&
            bytes >= sizeof(float)) {
            std::memcpy(&reverbmix, data, sizeof(float));
            return DS_OK;
        }
        if (!(set == DSPROPSETID_EAX_ReverbProperties) || bytes < 4) return DSERR_UNSUPPORTED;
        switch (id) {
            case DSPROPERTY_EAX_ENVIRONMENT: std::memcpy(&gListener.environment, data, 4); break;
            case DSPROPERTY_EAX_VOLUME: std::memcpy(&gListener.volume, data, 4); break;
            case DSPROPERTY_EAX_DECAYTIME: std::memcpy(&gListener.decay, data, 4); break;
            case DSPROPERTY_EAX_DAMPING: std::memcpy(&gListener.damping, data, 4); break;
            default: return DSERR_UNSUPPORTED;
        }
        // Counts accepted listener writes only: the buffer mix has returned above, and an unknown
        // id returns from the switch.
        gListener.sets += 1;
        return DS_OK;
    }
    HRESULT QuerySupport(const GUID& set, ULONG id, ULONG* support) override {
        if (!support) return DSERR_INVALIDPARAM;
        *support = 0;
        const bool listener = set == DSPROPSETID_EAX_ReverbProperties && id <= DSPROPERTY_EAX_DAMPING;
        const bool buffer = set == DSPROPSETID_EAXBUFFER_ReverbProperties && id <= DSPROPERTY_EAXBUFFER_REVERBMIX;
        if (!listener && !buffer) return DSERR_UNSUPPORTED;
        *support = KSPROPERTY_SUPPORT_GET | KSPROPERTY_SUPPORT_SET;
        return DS_OK;
    }
    ULONG Release() override { return 0; }  // lives as long as its buffer
    float reverbmix = 0.0f;
};

// Mono 16-bit at any rate in the device's range; nothing plays it, so its cursors stand where
// the test puts them, and it stops only when the test says it has played out.
class HwBuffer final : public IDirectSoundBuffer {
public:
    // device is kept only as an identity to compare. data is shared: a duplicate gets the same
    // vector, and the bytes go when the last buffer holding them goes.
    HwBuffer(const void* device, DWORD flags, DWORD rate, std::shared_ptr<std::vector<uint8_t>> data, bool duplicate)
        : device_(device), flags_(flags), rate_(rate), data_(std::move(data)), duplicate_(duplicate) {}

    const void* Device() const { return device_; }
    DWORD Flags() const { return flags_; }
    DWORD Rate() const { return rate_; }
    const std::shared_ptr<std::vector<uint8_t>>& Data() const { return data_; }
    // Takes a snapshot for DSound_HardwareState, which holds gLock. looping is the raw flag of the
    // last Play, so it can be true while playing is false, unlike in GetStatus.
    void State(DSOUND_HWSTATE* out) const {
        out->frequency = rate_;
        out->bytes = DWORD(data_->size());
        out->flags = flags_;
        out->playing = playing_;
        out->looping = looping_;
        out->duplicate = duplicate_;
        std::memcpy(out->position, threeD_.position, sizeof(out->position));
        out->reverbmix = properties_.reverbmix;
    }
    // Wraps both offsets into the buffer: in one of 1000 bytes, play 1200 becomes 200. The size
    // can't be zero, as DSHW_CreateBuffer refuses less than 2 bytes.
    void Place(DWORD play, DWORD write) {
        play_ = play % Bytes();
        write_ = write % Bytes();
    }
    void PlayedOut() { playing_ = false; }

    HRESULT GetStatus(DWORD* status) override {
        std::lock_guard<std::recursive_mutex> l(gLock);
        if (!status) return DSERR_INVALIDPARAM;
        *status = (playing_ ? DWORD(DSBSTATUS_PLAYING) : 0u) | (playing_ && looping_ ? DWORD(DSBSTATUS_LOOPING) : 0u);
        return DS_OK;
    }
    HRESULT Restore() override { return DS_OK; }
    HRESULT Play(DWORD, DWORD, DWORD flags) override {
        std::lock_guard<std::recursive_mutex> l(gLock);
        playing_ = true;
        looping_ = (flags & DSBPLAY_LOOPING) != 0;
        return DS_OK;
    }
    HRESULT Stop() override {
        std::lock_guard<std::recursive_mutex> l(gLock);
        playing_ = false;
        return DS_OK;
    }
    HRESULT GetCurrentPosition(DWORD* play, DWORD* write) override {
        std::lock_guard<std::recursive_mutex> l(gLock);
        if (play) *play = play_;
        if (write) *write = write_;
        return DS_OK;
    }
    // Gives pointers straight into the shared bytes, so duplicates see writes without waiting for
    // Unlock. A range past the end comes in two parts: with 1000 bytes, offset 800 and length 300,
    // the first has 200 bytes from 800 and the second 100 from 0. gLock is let go on return.
    HRESULT Lock(DWORD offset, DWORD bytes, void** ptr1, DWORD* bytes1, void** ptr2, DWORD* bytes2,
                 DWORD flags) override {
        std::lock_guard<std::recursive_mutex> l(gLock);
        if (!ptr1 || !bytes1 || Take(gSettings.failLocks)) return DSERR_INVALIDCALL;
        if (flags & DSBLOCK_FROMWRITECURSOR) offset = write_;
        if (flags & DSBLOCK_ENTIREBUFFER) bytes = Bytes();
        if (offset >= Bytes() || bytes > Bytes()) return DSERR_INVALIDPARAM;
        const DWORD first = std::min(bytes, Bytes() - offset);
        *ptr1 = data_->data() + offset;
        *bytes1 = first;
        if (ptr2) *ptr2 = bytes > first ? data_->data() : nullptr;
        if (bytes2) *bytes2 = bytes - first;
        return DS_OK;
    }
    HRESULT Unlock(void*, DWORD, void*, DWORD) override { return DS_OK; }
    HRESULT SetFormat(const WAVEFORMATEX*) override { return DSERR_INVALIDCALL; }
    // Describes the buffer at its present rate, so the answer follows SetFrequency: at 22050 Hz
    // the byte rate is 44100.
    HRESULT GetFormat(WAVEFORMATEX* format, DWORD bytes, DWORD* written) override {
        if (!format || bytes < sizeof(WAVEFORMATEX)) return DSERR_INVALIDPARAM;
        *format = WAVEFORMATEX{WAVE_FORMAT_PCM, 1, rate_, rate_ * 2, 2, 16, 0};
        if (written) *written = sizeof(WAVEFORMATEX);
        return DS_OK;
    }
    HRESULT SetFrequency(DWORD hz) override {
        std::lock_guard<std::recursive_mutex> l(gLock);
        if (!(flags_ & DSBCAPS_CTRLFREQUENCY)) return DSERR_CONTROLUNAVAIL;
        if (hz < gSettings.minRate || Take(gSettings.failFrequency)) return DSERR_INVALIDPARAM;
        rate_ = hz;
        return DS_OK;
    }
    // Hands out members of this buffer with no count raised, so the pointers end with the buffer.
    // The reverb setting is read at the time of the call; turning it off later doesn't take back a
    // pointer already given.
    HRESULT QueryInterface(const GUID& iid, void** out) override {
        if (!out) return DSERR_INVALIDPARAM;
        *out = nullptr;
        std::lock_guard<std::recursive_mutex> l(gLock);
        if (iid == IID_IDirectSound3DBuffer && (flags_ & DSBCAPS_CTRL3D)) {
            *out = static_cast<IDirectSound3DBuffer*>(&threeD_);
            return DS_OK;
        }
        if (iid == IID_IKsPropertySet && gSettings.reverb) {
            *out = static_cast<IKsPropertySet*>(&properties_);
            return DS_OK;
        }
        return DSERR_NOINTERFACE;
    }
    // There is no reference count: one call ends the buffer. It leaves gBuffers first, which frees
    // its place under the limit and keeps Find from returning a deleted buffer.
    ULONG Release() override {
        std::lock_guard<std::recursive_mutex> l(gLock);
        gBuffers.erase(std::remove(gBuffers.begin(), gBuffers.end(), this), gBuffers.end());
        delete this;
        return 0;
    }

private:
    DWORD Bytes() const { return DWORD(data_->size()); }

    const void* device_;
    DWORD flags_;
    DWORD rate_;
    std::shared_ptr<std::vector<uint8_t>> data_;
    bool duplicate_;
    bool playing_ = false;
    bool looping_ = false;
    DWORD play_ = 0, write_ = 0;
    Hw3D threeD_;
    HwProperties properties_;
};

// Compares addresses without following the caller's pointer, so a null, a released or another kind
// of buffer may be passed in. The caller holds gLock.
HwBuffer* Find(IDirectSoundBuffer* buffer) {
    for (HwBuffer* b : gBuffers)
        if (b == buffer) return b;
    return nullptr;
}

// ---- capture --------------------------------------------------------------------------------
class CaptureBuffer;
// The one capture buffer that may exist at a time; CreateCaptureBuffer sets it and refuses a
// second until CaptureBuffer::Release clears it.
CaptureBuffer* gCapture;

class CaptureBuffer final : public IDirectSoundCaptureBuffer {
public:
    explicit CaptureBuffer(DWORD bytes) : ring_(bytes, 0) {}

    // Puts bytes at the cursor, wrapping at the end: in a ring of 4 with the cursor at 3, three
    // bytes go to 3, 0 and 1 and the cursor ends at 2. Bytes that come before Start or after Stop
    // are dropped. The caller holds gLock.
    void Write(const uint8_t* data, DWORD bytes) {
        if (!started_) return;
        for (DWORD i = 0; i < bytes; ++i) {
            ring_[cursor_] = data[i];
            cursor_ = (cursor_ + 1) % DWORD(ring_.size());
        }
    }

    HRESULT GetCurrentPosition(DWORD* capture, DWORD* read) override {
        std::lock_guard<std::recursive_mutex> l(gLock);
        if (capture) *capture = cursor_;
        if (read) *read = cursor_;
        return DS_OK;
    }
    HRESULT Lock(DWORD offset, DWORD bytes, void** ptr1, DWORD* bytes1, void** ptr2, DWORD* bytes2, DWORD) override {
        std::lock_guard<std::recursive_mutex> l(gLock);
        const DWORD size = DWORD(ring_.size());
        if (!ptr1 || !bytes1 || offset >= size || bytes > size) return DSERR_INVALIDPARAM;
        const DWORD first = std::min(bytes, size - offset);
        *ptr1 = ring_.data() + offset;
        *bytes1 = first;
        if (ptr2) *ptr2 = bytes > first ? ring_.data() : nullptr;
        if (bytes2) *bytes2 = bytes - first;
        return DS_OK;
    }
    HRESULT Unlock(void*, DWORD, void*, DWORD) override { return DS_OK; }
    HRESULT Start(DWORD) override {
        started_ = true;
        return DS_OK;
    }
    HRESULT Stop() override {
        started_ = false;
        return DS_OK;
    }
    // Clearing gCapture lets a new capture buffer be made and keeps DSound_CaptureWrite from using
    // this one after it is gone.
    ULONG Release() override {
        std::lock_guard<std::recursive_mutex> l(gLock);
        if (gCapture == this) gCapture = nullptr;
        delete this;
        return 0;
    }

private:
    std::vector<uint8_t> ring_;
    DWORD cursor_ = 0;
    bool started_ = false;
};

class Capture final : public IDirectSoundCapture {
public:
    HRESULT CreateCaptureBuffer(const DSCBUFFERDESC* desc, IDirectSoundCaptureBuffer** out, void*) override {
        if (!out) return DSERR_INVALIDPARAM;
        *out = nullptr;
        if (!desc || desc->dwSize != sizeof(DSCBUFFERDESC) || !desc->lpwfxFormat || desc->dwBufferBytes == 0)
            return DSERR_INVALIDPARAM;
        const WAVEFORMATEX* f = desc->lpwfxFormat;
        if (f->wFormatTag != WAVE_FORMAT_PCM || f->nChannels != 1 || (f->wBitsPerSample != 8 && f->wBitsPerSample != 16))
            return DSERR_BADFORMAT;
        std::lock_guard<std::recursive_mutex> l(gLock);
        if (gCapture) return DSERR_ALLOCATED;
        gCapture = new CaptureBuffer(desc->dwBufferBytes);
        *out = gCapture;
        return DS_OK;
    }
    ULONG Release() override {
        delete this;
        return 0;
    }
};

bool IsHardwareFormat(const WAVEFORMATEX* f) {
    return f && f->wFormatTag == WAVE_FORMAT_PCM && f->nChannels == 1 && f->wBitsPerSample == 16 &&
           f->nBlockAlign == 2 && f->nSamplesPerSec > 0;
}

}  // namespace

bool DSHW_Capable(void) {
    std::lock_guard<std::recursive_mutex> l(gLock);
    return gSettings.buffers > 0;
}

void DSHW_FillCaps(DSCAPS* caps) {
    std::lock_guard<std::recursive_mutex> l(gLock);
    caps->dwMinSecondarySampleRate = gSettings.minRate;
    caps->dwMaxHw3DAllBuffers = caps->dwMaxHw3DStaticBuffers = caps->dwMaxHw3DStreamingBuffers = gSettings.buffers;
    caps->dwFreeHw3DAllBuffers = caps->dwFreeHw3DStaticBuffers = caps->dwFreeHw3DStreamingBuffers = gSettings.buffers;
}

// desc must not be null: the device has checked it and cleared out before calling. A bad format or
// a full pool is refused without using up a planned failure. The buffer starts silent and stopped,
// with both cursors at 0.
HRESULT DSHW_CreateBuffer(const void* device, const DSBUFFERDESC* desc, IDirectSoundBuffer** out) {
    std::lock_guard<std::recursive_mutex> l(gLock);
    if (!IsHardwareFormat(desc->lpwfxFormat) || desc->dwBufferBytes < 2 || desc->dwBufferBytes % 2)
        return DSERR_BADFORMAT;
    if (gBuffers.size() >= gSettings.buffers || Take(gSettings.failBuffers)) return DSERR_OUTOFMEMORY;
    auto data = std::make_shared<std::vector<uint8_t>>(desc->dwBufferBytes, 0);
    auto* b = new HwBuffer(device, desc->dwFlags, desc->lpwfxFormat->nSamplesPerSec, std::move(data), false);
    gBuffers.push_back(b);
    *out = b;
    return DS_OK;
}

// Only the device that made the original may duplicate it. The new buffer takes the flags, the
// present rate and the shared bytes, but starts stopped, with its cursors, 3-D position and reverb
// mix at zero. It counts toward the limit too.
HRESULT DSHW_Duplicate(const void* device, IDirectSoundBuffer* original, IDirectSoundBuffer** out) {
    std::lock_guard<std::recursive_mutex> l(gLock);
    HwBuffer* from = Find(original);
    if (!from || from->Device() != device) return DSERR_INVALIDCALL;
    if (gBuffers.size() >= gSettings.buffers || Take(gSettings.failBuffers)) return DSERR_OUTOFMEMORY;
    auto* b = new HwBuffer(device, from->Flags(), from->Rate(), from->Data(), true);
    gBuffers.push_back(b);
    *out = b;
    return DS_OK;
}

void DSHW_EndDevice(const void* device) {
    std::lock_guard<std::recursive_mutex> l(gLock);
    // Goes through a copy, because Release erases from gBuffers and would spoil the iteration.
    for (HwBuffer* b : std::vector<HwBuffer*>(gBuffers))
        if (b->Device() == device) b->Release();
}

// Puts back settings and listener only; live buffers and the capture buffer stay.
void DSHW_Reset(void) {
    std::lock_guard<std::recursive_mutex> l(gLock);
    gSettings = Settings{};
    gListener = DSOUND_LISTENERREVERB{};
}

HRESULT DirectSoundCaptureCreate(const GUID* device, IDirectSoundCapture** out, void*) {
    if (!out) return DSERR_INVALIDPARAM;
    *out = nullptr;
    if (device || !DSHW_Capable()) return DSERR_NODRIVER;
    *out = new Capture;
    return DS_OK;
}

// A device reads its capability when it is constructed, so existing devices keep theirs. A limit
// lowered below the number of live buffers removes none; it only stops new ones.
void DSound_SetHardware(DWORD hw3dbuffers, DWORD minrate, int reverb) {
    std::lock_guard<std::recursive_mutex> l(gLock);
    gSettings.buffers = hw3dbuffers;
    gSettings.minRate = minrate;
    gSettings.reverb = reverb != 0;
}

// Sets how many coming creations and duplications to refuse, replacing what was left of an earlier
// count.
void DSound_FailHardwareBuffers(int count) {
    std::lock_guard<std::recursive_mutex> l(gLock);
    gSettings.failBuffers = count;
}

void DSound_FailHardwareLocks(int count) {
    std::lock_guard<std::recursive_mutex> l(gLock);
    gSettings.failLocks = count;
}

void DSound_FailFrequency(int count) {
    std::lock_guard<std::recursive_mutex> l(gLock);
    gSettings.failFrequency = count;
}

void DSound_FailPropertySets(int count) {
    std::lock_guard<std::recursive_mutex> l(gLock);
    gSettings.failSets = count;
}

bool DSound_HardwareState(IDirectSoundBuffer* buffer, DSOUND_HWSTATE* out) {
    std::lock_guard<std::recursive_mutex> l(gLock);
    HwBuffer* b = Find(buffer);
    if (!b || !out) return false;
    b->State(out);
    return true;
}

// The pointer leads into the live bytes. Their address is stable, since the vector isn't resized
// after creation, until the last buffer sharing them is released. An unknown buffer gives null and
// leaves bytes untouched.
const uint8_t* DSound_HardwareData(IDirectSoundBuffer* buffer, DWORD* bytes) {
    std::lock_guard<std::recursive_mutex> l(gLock);
    HwBuffer* b = Find(buffer);
    if (!b) return nullptr;
    if (bytes) *bytes = DWORD(b->Data()->size());
    return b->Data()->data();
}

void DSound_PlaceHardwareCursors(IDirectSoundBuffer* buffer, DWORD play, DWORD write) {
    std::lock_guard<std::recursive_mutex> l(gLock);
    if (HwBuffer* b = Find(buffer)) b->Place(play, write);
}

void DSound_StopHardware(IDirectSoundBuffer* buffer) {
    std::lock_guard<std::recursive_mutex> l(gLock);
    if (HwBuffer* b = Find(buffer)) b->PlayedOut();
}

DSOUND_LISTENERREVERB DSound_ListenerReverb(void) {
    std::lock_guard<std::recursive_mutex> l(gLock);
    return gListener;
}

// Data is lost when there is no capture buffer or it isn't started.
void DSound_CaptureWrite(const void* data, DWORD bytes) {
    std::lock_guard<std::recursive_mutex> l(gLock);
    if (gCapture && data) static_cast<CaptureBuffer*>(gCapture)->Write(static_cast<const uint8_t*>(data), bytes);
}
