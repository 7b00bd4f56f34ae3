/*
 * Drives the DirectSound device: it opens the looping output buffer, probes what the hardware
 * offers, controls the listener reverb, and keeps samples uploaded to buffers of their own. All of
 * it works on the one SNDDS_state, so opening, probing and closing must not overlap. SNDDS_open
 * starts the mixer, then the device, the primary buffer, the output and the reverb, and
 * SNDDS_close undoes them even when the opening stopped halfway. An upload decodes the whole
 * sample through the software decoders into a locked buffer. The upload map is a separate table of
 * keys.
 */
#include "snd/sndds.h"

#include <cstring>
#include <new>

#include "port/win/window.h"
#include "snd/snddec.h"
#include "snd/sndheap.h"
#include "snd/sndmix.h"
#include "snd/sndsys.h"
#include "snd/sndvoice.h"

// Slot 0 is never handed out, because 0 is what the slot functions return for failure.
SNDDS_SLOT SNDDS_slots[SNDDS_SLOTS];
SNDI_MAPENTRY* SNDI_uploadmap;

SNDDS_STATE SNDDS_state = [] {
    SNDDS_STATE s{};
    s.baselatency = 30.0f;
    s.jitter = 15.0f;
    s.jitterwhole = 15;
    s.windowmax = 10;
    return s;
}();

namespace {

SNDDS_STATE& D = SNDDS_state;

// Keeps a device in use and a missing driver apart from other failures, so the caller can react to
// each.
int CreateFailure(HRESULT hr) {
    if (hr == DSERR_ALLOCATED) return -18;
    if (hr == DSERR_NODRIVER) return -10;
    return -1;
}

// The description only points to the format, so the format must live until CreateSoundBuffer has
// returned. A primary buffer takes 0 bytes and a null format; its format is set afterwards.
DSBUFFERDESC Description(DWORD flags, DWORD bytes, WAVEFORMATEX* format) {
    DSBUFFERDESC d{};
    d.dwSize = sizeof(d);
    d.dwFlags = flags;
    d.dwBufferBytes = bytes;
    d.lpwfxFormat = format;
    return d;
}

// Samples are 16 bits, two bytes each: six channels at 44100 give a frame of 12 bytes and 529200
// bytes a second. One or two channels use the plain PCM tag; more need the extensible form.
WAVEFORMATEXTENSIBLE OutputFormat(int32_t channels, int32_t rate) {
    WAVEFORMATEXTENSIBLE f{};
    f.Format.nChannels = WORD(channels);
    f.Format.nSamplesPerSec = DWORD(rate);
    f.Format.wBitsPerSample = 16;
    f.Format.nBlockAlign = WORD(channels * 2);
    f.Format.nAvgBytesPerSec = DWORD(rate) * f.Format.nBlockAlign;
    if (channels <= 2) {
        f.Format.wFormatTag = WAVE_FORMAT_PCM;
        return f;
    }
    f.Format.wFormatTag = WAVE_FORMAT_EXTENSIBLE;
    f.Format.cbSize = 22;
    f.wValidBitsPerSample = 16;
    // The mask needs one bit per channel: 0x3F has six set and 0x33 has four.
    f.dwChannelMask = channels == 6 ? 0x3F : 0x33;
    f.SubFormat = KSDATAFORMAT_SUBTYPE_PCM;
    return f;
}

void ClearOutput() {
    void *p1, *p2;
    DWORD b1, b2;
    if (D.output->Lock(0, D.outputbytes, &p1, &b1, &p2, &b2, 0) != DS_OK) return;
    // A lock from offset 0 over the whole buffer does not wrap, so the first part is all of it.
    std::memset(p1, 0, b1);
    D.output->Unlock(p1, b1, p2, b2);
}

int OpenFailed() {
    SNDDS_close();
    return -1;
}

}  // namespace

HWND SNDDS_window(void) {
    HWND w = GetForegroundWindow();
    return w ? w : GetDesktopWindow();
}

int SNDDS_open(void) {
    const SNDSYS_CONFIG* c = SNDI_config();
    const int32_t channels = SNDI_outputchannels();
    SNDMIX_INIT init{c->rate, c->swvoices, uint8_t(channels), uint8_t(channels > 1), SNDI_freevoice};
    // The mixer comes first; if it fails, the device has not been touched and there is nothing to
    // undo.
    if (SNDMIX_init(&init) != 0) return -1;
    D.primary = D.output = nullptr;
    HRESULT hr = DirectSoundCreate(nullptr, &D.ds, nullptr);
    if (hr != DS_OK) {
        // Cleared so that SNDDS_close does not release a device that was never made; the close is
        // still needed to shut the mixer down.
        D.ds = nullptr;
        SNDDS_close();
        return CreateFailure(hr);
    }
    // DirectSound lets the primary buffer's format be changed only at priority level or above, so
    // this has to come before SNDDS_setformat.
    D.ds->SetCooperativeLevel(SNDDS_window(), DSSCL_PRIORITY);
    DWORD primaryflags = DSBCAPS_PRIMARYBUFFER;
    if (SNDI_hashardware3d()) primaryflags |= DSBCAPS_CTRL3D;
    DSBUFFERDESC pd = Description(primaryflags, 0, nullptr);
    if (D.ds->CreateSoundBuffer(&pd, &D.primary, nullptr) != DS_OK) return OpenFailed();
    if (SNDDS_setformat(channels, c->rate) < 0) return OpenFailed();
    if (SNDI_hashardware3d()) {
        SNDDS_reverbopen(c->hwreverb);
        // Applies the room, decay and damping last asked for, including those set while no device
        // was open.
        SNDDS_reverbroom(D.roomcode, D.decay, D.damping);
    }
    // A new buffer's content is undefined, so it is silenced before it starts to loop.
    ClearOutput();
    if (D.output->Play(0, 0, DSBPLAY_LOOPING) != DS_OK) return OpenFailed();
    return 0;
}

// The order matters: the reverb objects go first, while the device they depend on still exists.
// Slots lose their buffers but keep their sample data, so they stay taken and can be uploaded
// again after the next open.
int SNDDS_close(void) {
    SNDDS_reverbclose();
    // The device ends every buffer it made, the slots' too: they are not to be duplicated again.
    for (SNDDS_SLOT& slot : SNDDS_slots) slot.buffer = nullptr;
    if (D.ds) D.ds->Release();
    D.ds = nullptr;
    D.primary = D.output = nullptr;
    SNDMIX_shutdown();
    return 0;
}

HRESULT SNDDS_setformat(int32_t channels, int32_t rate) {
    D.framebytes = uint8_t(channels * 2);
    WAVEFORMATEXTENSIBLE f = OutputFormat(channels, rate);
    HRESULT hr = D.primary->SetFormat(&f.Format);
    if (hr != DS_OK) return hr;
    if (D.output) D.output->Release();
    D.output = nullptr;
    // Half a second, rounded down to a multiple of 16 frames: 44100 gives 22050 and then 22048. In
    // stereo that makes 88192 bytes and a largest step of 11024 frames.
    D.bufferframes = uint32_t(rate) * 500 / 1000 & ~15u;
    D.maxstep = int32_t(D.bufferframes / 2);
    D.outputbytes = D.bufferframes * D.framebytes;
    // The counters belong to the old buffer; the new one starts from its beginning.
    D.tickcount = D.emitted = D.tickleft = 0;
    DSBUFFERDESC od = Description(DSBCAPS_GLOBALFOCUS | DSBCAPS_GETCURRENTPOSITION2, D.outputbytes, &f.Format);
    return D.ds->CreateSoundBuffer(&od, &D.output, nullptr);
}

// Opens a device of its own in the shared state and drops it again, so it must not run while the
// library is open. The layout is written only if the primary buffer could be made.
int SNDDS_probe(uint32_t* hw3dbuffers, int32_t* hwreverb, uint8_t* layout, uint8_t* support) {
    *hwreverb = 0;
    HRESULT hr = DirectSoundCreate(nullptr, &D.ds, nullptr);
    if (hr != DS_OK) {
        D.ds = nullptr;
        return CreateFailure(hr);
    }
    D.ds->SetCooperativeLevel(SNDDS_window(), DSSCL_PRIORITY);
    int result = 0;
    DSCAPS caps{};
    caps.dwSize = sizeof(caps);
    if (D.ds->GetCaps(&caps) != DS_OK) {
        result = -1;
    } else {
        *hw3dbuffers = caps.dwMaxHw3DAllBuffers;
        DSBUFFERDESC pd = Description(DSBCAPS_PRIMARYBUFFER, 0, nullptr);
        hr = D.ds->CreateSoundBuffer(&pd, &D.primary, nullptr);
        if (hr != DS_OK) {
            result = hr;
        } else {
            // A reported maximum of 0 falls back to 11025 and anything above 44100 is cut to it;
            // 22050 stays as it is.
            int32_t rate = caps.dwMaxSecondarySampleRate == 0 ? 11025
                           : caps.dwMaxSecondarySampleRate > 44100 ? 44100
                                                                   : int32_t(caps.dwMaxSecondarySampleRate);
            *layout = 0;
            const int32_t counts[4] = {1, 2, 4, 6};
            const uint8_t layouts[4] = {1, 2, 4, 5};
            // Counts are tried upwards and the last that works sets the layout: if six channels
            // fail and four work, the layout is 4. Entries of support are only ever set to 1, so
            // the caller clears them beforehand.
            for (int i = 0; i < 4; ++i) {
                if (SNDDS_setformat(counts[i], rate) != DS_OK) continue;
                if (support) support[i] = 1;
                *layout = layouts[i];
            }
            SNDDS_reverbopen(1);
            *hwreverb = D.hwreverb;
            SNDDS_reverbclose();
        }
    }
    // Releasing the device ends the output and primary buffers with it.
    D.ds->Release();
    D.ds = nullptr;
    D.primary = D.output = nullptr;
    return result;
}

// Hardware reverb needs a hardware buffer's property set that supports the listener reverb.
void SNDDS_reverbopen(int32_t check) {
    SNDDS_reverbclose();
    if (!D.ds) return;
    // This small buffer is never played. It is kept open because the listener's reverb is reached
    // through its property set.
    WAVEFORMATEXTENSIBLE mono = OutputFormat(1, 11025);
    DSBUFFERDESC desc = Description(DSBCAPS_GLOBALFOCUS | DSBCAPS_CTRL3D | DSBCAPS_LOCHARDWARE, 128, &mono.Format);
    if (D.ds->CreateSoundBuffer(&desc, &D.reverbprobe, nullptr) != DS_OK) {
        D.reverbprobe = nullptr;
        return;
    }
    void* set = nullptr;
    if (D.reverbprobe->QueryInterface(IID_IKsPropertySet, &set) != DS_OK) {
        D.reverbprobe->Release();
        D.reverbprobe = nullptr;
        return;
    }
    D.reverbset = static_cast<IKsPropertySet*>(set);
    ULONG support = 0;
    // Both low support bits are required; one alone is not enough. With check at 0 the query is
    // skipped and everything is closed again, leaving hardware reverb off.
    if (check && D.reverbset->QuerySupport(DSPROPSETID_EAX_ReverbProperties, 0, &support) == DS_OK &&
        (support & 3) == 3) {
        D.hwreverb = 1;
        return;
    }
    SNDDS_reverbclose();
}

namespace {

// The library's room codes as environments of the reverb extension; -1 for reverb off.
int32_t Environment(int32_t room) {
    struct Row {
        int32_t room, environment;
    };
    static const Row kRooms[] = {
        {0, -1}, {1, -1}, {2, 1},   {3, 11},  {5, 4},   {10, 2},  {13, 19}, {15, 15}, {17, 17}, {20, 16},
        {23, 20}, {25, 12}, {27, 14}, {30, 0}, {32, 5},  {33, 3},  {34, 18}, {35, 21}, {36, 8},  {37, 13},
        {38, 6},  {40, 7},  {50, 9},  {55, 10}, {60, 22}, {70, 24}, {73, 23}, {76, 25},
    };
    for (const Row& r : kRooms)
        if (r.room == room) return r.environment;
    if (room >= 100 && room <= 120) return 10;
    return 9;
}

// The size passed is always 4, so the value must be a DWORD or a float. Needs an open reverb
// property set.
bool SetListener(ULONG id, const void* value) {
    return D.reverbset->Set(DSPROPSETID_EAX_ReverbProperties, id, nullptr, 0, const_cast<void*>(value), 4) == DS_OK;
}

}  // namespace

int SNDDS_reverbroom(int32_t room, int32_t decay, int32_t damping) {
    // Stored before the check, so a setting made without hardware reverb is kept for the next
    // SNDDS_open. The -1 then only says that nothing was sent.
    D.roomcode = room;
    D.decay = decay;
    D.damping = damping;
    if (!D.hwreverb || !D.reverbset) return -1;
    const int32_t environment = Environment(room);
    // Turning reverb off still needs a valid environment, so 1 is set and the volume of 0 silences
    // it.
    const DWORD env = environment < 0 ? 1 : DWORD(environment);
    const float volume = environment < 0 ? 0.0f : 1.0f;
    if (!SetListener(DSPROPERTY_EAX_ENVIRONMENT, &env) || !SetListener(DSPROPERTY_EAX_VOLUME, &volume)) return -1;
    if (environment < 0) return 0;  // reverb off: decay and damping stay as they were
    if (decay != -1) {
        // The decay is a fraction of 100 seconds in units of 1 / 16777216: 335544 comes to about 2
        // seconds. A value of -1 leaves the current decay alone.
        const float seconds = float(decay) * 100.0f / 16777216.0f;
        if (!SetListener(DSPROPERTY_EAX_DECAYTIME, &seconds)) return -1;
    }
    if (damping != -1) {
        uint32_t bits = 0x33800001u;
        float scale;
        // The factor is given by its bit pattern and copied into the float, so no decimal rounding
        // can alter it.
        std::memcpy(&scale, &bits, 4);
        const float value = float(damping) * scale;
        if (!SetListener(DSPROPERTY_EAX_DAMPING, &value)) return -1;
    }
    return 0;
}

// Works on a half-open state as well, which SNDDS_reverbopen relies on when its check fails. The
// probe buffer is released only while the device exists, so this has to run before the device is
// let go.
int SNDDS_reverbclose(void) {
    if (D.reverbset) D.reverbset->Release();
    if (D.reverbprobe && D.ds) D.reverbprobe->Release();
    D.reverbprobe = nullptr;
    D.reverbset = nullptr;
    D.hwreverb = 0;
    return 0;
}

// ---- hardware sample slots ----------------------------------------------------------------------
int32_t SNDDS_findfreeslot(void) {
    for (int32_t i = 1; i < SNDDS_SLOTS; ++i)
        if (!SNDDS_slots[i].data) return i;
    return 0;
}

// Only the pointers are stored, and SNDDS_uploadslot may decode from them again, so the sample
// data must stay in place as long as the slot is in use. Returns 0 when nothing was added.
int32_t SNDDS_addslot(uint8_t codec, uint16_t rate, uint32_t frames, uint32_t loopstart, uint32_t loopend,
                      uint32_t decoderparam, const void* data, const void* data2) {
    if (!D.ds || !data) return 0;
    const int32_t slot = SNDDS_findfreeslot();
    if (!slot) return 0;
    SNDDS_slots[slot] = SNDDS_SLOT{data, data2, nullptr, frames, loopstart, loopend, decoderparam, rate, codec, 8};
    // The upload reads its settings from the table, so the slot is filled in first and emptied
    // again if the upload fails.
    if (SNDDS_uploadslot(slot)) return slot;
    SNDDS_slots[slot] = SNDDS_SLOT{};
    return 0;
}

int32_t SNDDS_uploadslot(int32_t slot) {
    if (slot <= 0 || slot >= SNDDS_SLOTS || !SNDDS_slots[slot].data || !D.ds) return 0;
    SNDDS_SLOT& s = SNDDS_slots[slot];
    const bool looped = s.loopend > 0;
    if (looped && s.loopend < s.loopstart) return 0;
    // A looped sample uploads its loop section alone: a loop from 100 to 299 takes 200 frames, or
    // 400 bytes. The frame limit below keeps that byte size within 32 bits.
    const uint32_t frames = looped ? s.loopend - s.loopstart + 1 : s.frames;
    if (frames == 0 || frames > 0x3FFFFFFFu || (looped && s.loopend >= s.frames)) return 0;
    WAVEFORMATEXTENSIBLE mono = OutputFormat(1, s.rate);
    DSBUFFERDESC desc = Description(0x480B0, frames * 2, &mono.Format);
    if (D.ds->CreateSoundBuffer(&desc, &s.buffer, nullptr) != DS_OK) {
        s.buffer = nullptr;
        return 0;
    }
    void *p1, *p2;
    DWORD b1, b2;
    bool filled = false;
    if (s.buffer->Lock(0, frames * 2, &p1, &b1, &p2, &b2, 0) == DS_OK) {
        filled = SNDDS_decodesample(s.data, s.data2, s.codec, s.loopstart, s.loopend, s.decoderparam, s.frames, p1,
                                    s.format) == 0;
        // The buffer is unlocked whether or not the decoding worked, before it is used or
        // released.
        if (s.buffer->Unlock(p1, b1, p2, b2) != DS_OK) filled = false;
    }
    if (filled) return slot;
    // A buffer that could not be filled is a failed upload.
    s.buffer->Release();
    s.buffer = nullptr;
    return 0;
}

// Slot 0 and numbers out of range are ignored, so a failed SNDDS_addslot's result may be passed
// here.
int32_t SNDDS_freeslot(int32_t slot) {
    if (slot <= 0 || slot >= SNDDS_SLOTS) return 0;
    if (D.ds && SNDDS_slots[slot].buffer) SNDDS_slots[slot].buffer->Release();
    SNDDS_slots[slot] = SNDDS_SLOT{};
    return 0;
}

// Drops the fraction where the mixer's own conversion rounds: 3.5 gives 3 here and 4 there.
int16_t SNDDS_tos16(float x) {
    if (x > 32767.0f) return 32767;
    if (x < -32768.0f) return -32768;
    return int16_t(x);  // toward zero
}

namespace {

// Codes that can be decoded whole: PCM, ADPCM and speech. Another code decodes as silence;
// code 23 has no whole-sample decoder at all and is refused.
bool DecodesWhole(uint8_t codec) { return codec == 8 || codec == 9 || codec == 10 || codec == 4 || codec == 22; }

}  // namespace

int SNDDS_decodesample(const void* data, const void* data2, uint8_t codec, uint32_t loopstart, uint32_t loopend,
                       uint32_t decoderparam, uint32_t frames, void* dest, uint8_t format) {
    if (codec == 23) return -1;
    const bool looped = loopend > 0;
    // The loop end is inclusive and must lie inside the sample, otherwise the copy at the end
    // would read past what was decoded.
    if (frames > 0x3FFFFFFFu || (looped && (loopend < loopstart || loopend >= frames))) return -1;
    const uint32_t floats = frames + 5000;  // frames x 4 + 20000 bytes
    // Zeroed on purpose: a codec that is not decoded, or a unit that could not be created, leaves
    // these zeros and so comes out as silence.
    float* scratch = new (std::nothrow) float[floats]();
    float* work = new (std::nothrow) float[floats]();
    if (!scratch || !work) {
        delete[] scratch;
        delete[] work;
        return -1;
    }
    // ADPCM keeps its history in the first 8 bytes of its output.
    float* samples = codec == 10 ? scratch + 2 : scratch;
    if (DecodesWhole(codec) && frames > 0) {
        // The lock covers creating and freeing the unit but not the decoding, so a long sample
        // does not hold it for the whole time.
        SNDSYS_lock();
        SNDUNIT* unit = SNDDEC_create(data, data2, codec, int32_t(looped ? loopstart : 0),
                                      int32_t(looped ? loopend : 0), 1, int32_t(frames), -1, int32_t(decoderparam),
                                      nullptr);
        SNDSYS_unlock();
        if (unit) {
            // One call decodes the full length. A looped unit starts at 0 and repeats after the
            // loop end, so the section from loopstart to loopend is right on its first pass.
            unit->process(unit, int32_t(frames), work, samples, unit->tag);
            SNDSYS_lock();
            SNDI_unitdestroy(unit);
            SNDI_free(unit);
            SNDSYS_unlock();
        }
    }
    const uint32_t count = looped ? loopend - loopstart + 1 : frames;
    // With a loop from 4 to 7, dest receives four samples, starting at decoded sample 4.
    const float* from = looped ? samples + loopstart : samples;
    if (format == 8) {
        auto* out = static_cast<int16_t*>(dest);
        for (uint32_t i = 0; i < count; ++i) out[i] = SNDDS_tos16(from[i]);
    }
    delete[] scratch;
    delete[] work;
    return 0;
}

// ---- the upload map -------------------------------------------------------------------------------
SNDI_MAPENTRY* SNDI_mapadd(uint32_t key) {
    if (!SNDI_uploadmap || key == 0) return nullptr;
    for (int32_t i = 0; i < SNDI_MAPENTRIES; ++i) {
        if (SNDI_uploadmap[i].key != 0) continue;
        SNDI_uploadmap[i].key = key;
        return &SNDI_uploadmap[i];
    }
    return nullptr;
}

void SNDI_mapremove(uint32_t key) {
    // Clearing the whole entry frees it and keeps old values from showing up under the next key.
    if (SNDI_MAPENTRY* e = SNDI_mapfind(key)) *e = SNDI_MAPENTRY{};
}

SNDI_MAPENTRY* SNDI_mapfind(uint32_t key) {
    if (!SNDI_uploadmap || key == 0) return nullptr;
    for (int32_t i = 0; i < SNDI_MAPENTRIES; ++i)
        if (SNDI_uploadmap[i].key == key) return &SNDI_uploadmap[i];
    return nullptr;
}
