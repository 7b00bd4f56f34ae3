/*
 * Plays voices through DirectSound 3-D hardware buffers, either as a duplicate of an uploaded slot
 * buffer or as a looping ring filled from a chain of sound units. A voice is created, given its
 * rate and lead, and then started. For a ring, SNDI_feedhardwarestreams asks SNDHW_space how much
 * to write and calls the head of the chain, SNDHW_fill, which pulls converted samples from its
 * source and advances writepos. A negative result means the end and releases the voice. Duplicates
 * need no feeding, so SNDI_pollhardware watches for their buffer stopping.
 */
#include "snd/sndhw.h"

#include <cstddef>
#include <cstring>

#include "port/dsound/dsound.h"
#include "snd/sndds.h"
#include "snd/sndeffect.h"
#include "snd/sndengine.h"
#include "snd/sndheap.h"
#include "snd/sndmath.h"
#include "snd/sndmixfn.h"
#include "snd/sndstretch.h"
#include "snd/sndsys.h"
#include "snd/sndutil.h"
#include "snd/sndvoice.h"

float* SNDI_streamwork[2];

namespace {

SNDDS_STATE& D = SNDDS_state;

constexpr DWORD kRingBytes = SNDHW_RINGFRAMES * 2;
constexpr int32_t kPull = 256;

SNDHW_VOICE* Hw(void* instance) { return static_cast<SNDHW_VOICE*>(instance); }
SNDI_OUTPUT* Output(void* instance) { return static_cast<SNDI_OUTPUT*>(instance); }

// The output record that holds a hardware engine record.
SNDI_OUTPUT* OwnerOf(SNDHW_VOICE* hw) {
    // Holds only for a record embedded in a SNDI_OUTPUT; with a free-standing one this would point
    // at foreign memory.
    return reinterpret_cast<SNDI_OUTPUT*>(reinterpret_cast<uint8_t*>(hw) - offsetof(SNDI_OUTPUT, hw));
}

void ReleaseInterfaces(SNDHW_VOICE* hw) {
    if (hw->buffer) hw->buffer->Stop();
    if (hw->properties) hw->properties->Release();
    if (hw->threed) hw->threed->Release();
    if (hw->buffer) hw->buffer->Release();
    hw->properties = nullptr;
    hw->threed = nullptr;
    hw->buffer = nullptr;
}

bool MakeBuffer(SNDHW_VOICE* hw, const SNDHW_CREATE* c) {
    // A duplicate shares the slot's sample memory and needs no ring. The loop flag is kept for
    // SNDHW_start, which asks for looping when it plays.
    if (c->slotbuffer) {
        hw->ownring = 0;
        hw->looping = c->looping;
        return c->ds->DuplicateSoundBuffer(c->slotbuffer, &hw->buffer) == DS_OK;
    }
    hw->ownring = 1;
    hw->unit.process = SNDHW_fill;
    // -1 means the source has not ended; FillRegion swaps it for a count of the silent frames
    // still to play.
    hw->framesleft = -1;
    WAVEFORMATEX f{WAVE_FORMAT_PCM, 1, 22050, 44100, 2, 16, 0};
    DSBUFFERDESC desc{};
    desc.dwSize = sizeof(desc);
    desc.dwFlags = DSBCAPS_LOCHARDWARE | DSBCAPS_CTRL3D | DSBCAPS_CTRLFREQUENCY | DSBCAPS_CTRLVOLUME |
                   DSBCAPS_GLOBALFOCUS;
    desc.dwBufferBytes = kRingBytes;
    desc.lpwfxFormat = &f;
    return c->ds->CreateSoundBuffer(&desc, &hw->buffer, nullptr) == DS_OK;
}

// Removes one optional unit of a stream chain and frees it.
void DropUnit(SNDI_OUTPUT* out, SNDUNIT** unit) {
    if (!*unit) return;
    // Unlinked while the unit's memory is still valid, then closed, then freed. The caller's
    // pointer is cleared so that a second drop does nothing.
    SNDI_unitremove(&out->streamhead, *unit);
    SNDI_unitdestroy(*unit);
    SNDI_free(*unit);
    *unit = nullptr;
}

SNDUNIT* NewUnit(uint32_t bytes, uint16_t key) {
    auto* u = static_cast<SNDUNIT*>(SNDI_alloc(bytes));
    if (!u) return nullptr;
    std::memset(u, 0, bytes);
    u->key = key;
    return u;
}

// Pulls one region of the ring from the chain; zeroes it when the chain gives nothing.
void FillRegion(SNDHW_VOICE* hw, uint8_t* region, DWORD bytes, float* scratch, float* output) {
    if (!region || !bytes) return;
    const int32_t frames = int32_t(bytes / 2);
    int32_t got = 0;
    if (hw->unit.source) got = hw->unit.source->process(hw->unit.source, frames, scratch, output, hw->unit.tag);
    // A count of 1 or less, the end included, gives silence. The output holds packed 16-bit
    // samples by now, although it is typed as float, so bytes rather than floats are copied.
    if (got > 1)
        std::memcpy(region, output, bytes);
    else
        std::memset(region, 0, bytes);
    // The test for -1 arms the countdown once; later negative results must not restart it, or the
    // voice would never end.
    if (got < 0 && hw->framesleft == -1) hw->framesleft = hw->leadframes;  // one lead of silence, then the end
}

}  // namespace

void SNDHW_readcaps(IDirectSound* ds) {
    if (D.raterangeknown || !ds) return;
    DSCAPS caps{};
    caps.dwSize = sizeof(caps);
    if (ds->GetCaps(&caps) != DS_OK) return;
    D.minrate = int16_t(caps.dwMinSecondarySampleRate);
    D.maxrate = caps.dwMaxSecondarySampleRate;
    D.raterangeknown = 1;
}

int32_t SNDHW_create(SNDHW_VOICE* hw, const SNDHW_CREATE* c) {
    *hw = SNDHW_VOICE{};
    hw->lead = 100;
    if (!c->ds) return 0;
    SNDHW_readcaps(c->ds);
    bool made = MakeBuffer(hw, c);
    void* iface = nullptr;
    if (made) made = hw->buffer->QueryInterface(IID_IDirectSound3DBuffer, &iface) == DS_OK;
    hw->threed = made ? static_cast<IDirectSound3DBuffer*>(iface) : nullptr;
    // When hardware reverb is asked for, a buffer without the property set counts as a failure of
    // the whole create.
    if (made && c->hwreverb) {
        made = hw->buffer->QueryInterface(IID_IKsPropertySet, &iface) == DS_OK;
        hw->properties = made ? static_cast<IKsPropertySet*>(iface) : nullptr;
    }
    if (!made) {
        ReleaseInterfaces(hw);
        return 0;
    }
    // A pitch of 4096 then gives the sample rate itself, and 22050 / 4096 * 8192 gives 44100, an
    // octave up.
    hw->ratefactor = float(c->rate) / 4096.0f;
    return 1;
}

int32_t SNDHW_start(SNDHW_VOICE* hw) {
    DWORD flags;
    if (hw->ownring) {
        void *p1, *p2;
        DWORD b1, b2;
        if (hw->buffer->Lock(0, DWORD(hw->leadframes) * 2, &p1, &b1, &p2, &b2, 0) == DS_OK)
            hw->buffer->Unlock(p1, b1, p2, b2);  // the ring starts with a lead of silence
        // The writer starts one lead in, so SNDHW_setrate or SNDHW_setlead has to have set
        // leadframes before this.
        hw->writepos = hw->leadframes;
        flags = DSBPLAY_LOOPING;
    } else {
        flags = DWORD(DSBPLAY_LOCHARDWARE) | (hw->looping ? DWORD(DSBPLAY_LOOPING) : 0u);
    }
    if (hw->buffer->Play(0, 0, flags) == DS_OK) return 0;
    ReleaseInterfaces(hw);
    return -1;
}

int32_t SNDHW_release(void* instance, int32_t) {
    SNDHW_VOICE* hw = Hw(instance);
    ReleaseInterfaces(hw);
    if (hw->ownring) SNDST_release(OwnerOf(hw));
    return 0;
}

int32_t SNDHW_setrate(void* instance, int32_t pitch) {
    SNDHW_VOICE* hw = Hw(instance);
    int32_t rate = SNDI_ftoi(float(pitch) * hw->ratefactor);
    // A maximum of 0 means no upper limit. With a device limit of 48000, a request for 88200 plays
    // at 48000.
    if (D.raterangeknown) {
        if (rate < D.minrate) rate = D.minrate;
        if (D.maxrate && uint32_t(rate) > D.maxrate) rate = int32_t(D.maxrate);
    }
    if (!hw->buffer || hw->buffer->SetFrequency(DWORD(rate)) != DS_OK) return 0;  // the old rate stays
    hw->rate = rate;
    hw->leadframes = int32_t(int64_t(hw->lead) * rate / 1000);
    return 0;
}

int32_t SNDHW_setlead(void* instance, int32_t ms) {
    SNDHW_VOICE* hw = Hw(instance);
    hw->lead = ms;
    // Rounded down to 16 frames, which matches the rounding in SNDHW_space: 22050 Hz at 100 ms is
    // 2205 and becomes 2192.
    hw->leadframes = int32_t(int64_t(hw->rate) * ms / 1000) & ~15;
    return 0;
}

int32_t SNDHW_setreverbmix(void* instance, int32_t level) {
    SNDHW_VOICE* hw = Hw(instance);
    if (!hw->properties) return 0;
    float mix = float(int16_t(level)) / 32767.0f;
    hw->properties->Set(DSPROPSETID_EAXBUFFER_ReverbProperties, DSPROPERTY_EAXBUFFER_REVERBMIX, nullptr, 0, &mix,
                        sizeof(mix));
    return 0;
}

void SNDHW_setposition(SNDHW_VOICE* hw, uint32_t azimuth, uint32_t elevation) {
    if (!hw->threed) return;
    float v[3];
    SNDI_direction(azimuth, elevation, v);
    hw->threed->SetPosition(v[0] / 65536.0f, v[1] / 65536.0f, v[2] / 65536.0f, DS3D_IMMEDIATE);
}

int32_t SNDHW_position(void* instance, int32_t) {
    SNDHW_VOICE* hw = Hw(instance);
    DWORD play = 0, write = 0;
    if (!hw->buffer || hw->buffer->GetCurrentPosition(&play, &write) != DS_OK) return 0;
    return int32_t(play / 2);
}

int32_t SNDHW_isdone(void* instance, int32_t) {
    SNDHW_VOICE* hw = Hw(instance);
    DWORD status = 0;
    // A missing buffer or a failed query counts as done, so that the poll releases the voice
    // instead of keeping it forever.
    if (!hw->buffer || hw->buffer->GetStatus(&status) != DS_OK) return 1;
    return (status & DSBSTATUS_PLAYING) ? 0 : 1;
}

int32_t SNDHW_space(void* instance, int32_t) {
    SNDHW_VOICE* hw = Hw(instance);
    DWORD play = 0, write = 0;
    if (!hw->buffer || hw->buffer->GetCurrentPosition(&play, &write) != DS_OK) return 0;
    const int32_t writeframe = int32_t(write / 2) & ~15;
    // How far the filled ring runs ahead of the cursor, around the ring. A writer never runs more
    // than its lead ahead, nor (at the usual leads) half a ring: more than both means the cursor
    // has passed it (an underrun), and the ring is filled from there up to the lead beyond the
    // cursor. A long lead (a high rate) may keep the writer more than half a ring ahead.
    int32_t ahead = (hw->writepos - writeframe) % SNDHW_RINGFRAMES;
    // The remainder keeps the sign of the difference. Writer 100 and cursor 16000 give -15900, so
    // 484 frames ahead, and a lead of 2192 leaves 1708 to fill.
    if (ahead < 0) ahead += SNDHW_RINGFRAMES;
    // (The cursor's rounding to 16 frames may show the writer up to 15 frames more ahead.)
    const int32_t lead = hw->leadframes + 15;
    // In a ring of 16384 frames, a lead of 2192 gives a reach of 8192 and a lead of 8816 gives
    // 8831.
    const int32_t reach = lead > SNDHW_RINGFRAMES / 2 ? lead : SNDHW_RINGFRAMES / 2;
    // Writer 100 and cursor 496 give 15988 ahead, taken as 396 behind: 2192 + 396 = 2588 frames to
    // fill.
    if (ahead > reach) return hw->leadframes + SNDHW_RINGFRAMES - ahead;
    return ahead < hw->leadframes ? hw->leadframes - ahead : 0;
}

int32_t SNDHW_fill(SNDUNIT* unit, int32_t n, float* scratch, float* output, int32_t) {
    SNDHW_VOICE* hw = reinterpret_cast<SNDHW_VOICE*>(unit);
    // The feeder calls once even when there is no space, and a positive answer keeps the voice
    // alive.
    if (n <= 0) return 1;
    if (hw->framesleft >= 0) {
        hw->framesleft -= n;
        // The negative result makes the feeder release the voice. The count is taken before the
        // write, so the pull that reaches 0 writes nothing.
        if (hw->framesleft <= 0) return -1;  // played out
    }
    void *p1, *p2;
    DWORD b1, b2;
    // A range across the ring's end comes back in two parts: 256 frames from 16300 are 84 and then
    // 172, pulled from the chain in that order. If the lock fails, writepos stays, and the next
    // pass asks for the space again.
    if (hw->buffer->Lock(DWORD(hw->writepos) * 2, DWORD(n) * 2, &p1, &b1, &p2, &b2, 0) != DS_OK) return n;
    FillRegion(hw, static_cast<uint8_t*>(p1), b1, scratch, output);
    FillRegion(hw, static_cast<uint8_t*>(p2), b2, scratch, output);
    hw->buffer->Unlock(p1, b1, p2, b2);
    hw->writepos = (hw->writepos + n) % SNDHW_RINGFRAMES;
    return n;
}

// ---- stream chains --------------------------------------------------------------------------
int32_t SNDST_create(SNDI_OUTPUT* out, const SNDI_START* start) {
    out->stream.voice = int16_t(start->voice);
    out->stream.position = nullptr;
    out->streamhead = nullptr;
    out->streamdecoder = out->streamconverter = out->streamstretch = nullptr;
    out->streamlowpass = out->streamhighpass = nullptr;
    SNDUNIT* decoder = SNDDEC_create(start->data[0], start->loopdata[0], start->codec, start->loopstart, start->loopend,
                                     start->channels, start->length, start->voice, start->subtype,
                                     &out->stream.position);
    if (decoder) {
        // Keys number the units backwards along the sound's path: decoder 5, stretch 4, high-pass
        // 3, low-pass 2, converter 1. A new kind of unit needs a key that fits its place.
        decoder->key = 5;
        out->streamdecoder = decoder;
        SNDI_unitinsert(&out->streamhead, decoder);
    }
    if (SNDUNIT* converter = NewUnit(sizeof(SNDUNIT), 1)) {
        SNDMIX_tos16open(converter);
        out->streamconverter = converter;
        SNDI_unitinsert(&out->streamhead, converter);
    }
    if (start->stretch[0]) {
        if (SNDUNIT* stretch = NewUnit(sizeof(SNDUNIT_STRETCH), 4)) {
            SNDUNIT_stretchopen(stretch, start->stretch[0], start->length ? -1 : start->voice);
            stretch->key = 4;
            out->streamstretch = stretch;
            SNDI_unitinsert(&out->streamhead, stretch);
        }
    }
    return 1;
}

int32_t SNDST_release(SNDI_OUTPUT* out) {
    SNDUNIT** units[] = {&out->streamdecoder, &out->streamstretch, &out->streamhighpass, &out->streamlowpass,
                         &out->streamconverter};
    // Each entry is the address of the output's field, so DropUnit clears the field itself. The
    // head is cleared afterwards because unlinking needs it.
    for (SNDUNIT** u : units) DropUnit(out, u);
    out->streamhead = nullptr;
    out->stream.position = nullptr;
    return 0;
}

int32_t SNDST_setstretch(void* instance, int32_t value) {
    if (SNDUNIT* u = Output(instance)->streamstretch) SNDUNIT_stretchset(u, value);
    return 0;
}

int32_t SNDST_setlowpass(void* instance, int32_t hertz) {
    SNDI_OUTPUT* out = Output(instance);
    const int32_t rate = SNDI_voice(out->stream.voice) ? SNDI_voice(out->stream.voice)->samplerate : 0;
    // A cutoff at or above half the sample rate has nothing to remove, so the unit is dropped: at
    // 22050 Hz that is 11025 and up.
    if (rate <= 0 || float(hertz) / (float(rate) * 0.5f) >= 1.0f) {
        DropUnit(out, &out->streamlowpass);
        return 0;
    }
    if (!out->streamlowpass) {
        SNDUNIT* u = NewUnit(sizeof(SNDUNIT_LOWPASS), 2);
        if (!u) return -9;
        SNDUNIT_lowpassopen(u);
        u->key = 2;
        out->streamlowpass = u;
        SNDI_unitinsert(&out->streamhead, u);
    }
    const int32_t p[3] = {hertz * 256, rate * 256, 256};
    SNDUNIT_lowpassset(out->streamlowpass, p);
    return 0;
}

int32_t SNDST_sethighpass(void* instance, int32_t hertz) {
    SNDI_OUTPUT* out = Output(instance);
    const int32_t rate = SNDI_voice(out->stream.voice) ? SNDI_voice(out->stream.voice)->samplerate : 0;
    if (hertz <= 0 || rate <= 0) {
        DropUnit(out, &out->streamhighpass);
        return 0;
    }
    if (!out->streamhighpass) {
        SNDUNIT* u = NewUnit(sizeof(SNDUNIT_FIR9), 3);
        if (!u) return -9;
        SNDUNIT_highpassopen(u);
        u->key = 3;
        out->streamhighpass = u;
        SNDI_unitinsert(&out->streamhead, u);
    }
    const int32_t p[2] = {hertz * 256, rate * 256};
    SNDUNIT_highpassset(out->streamhighpass, p);
    return 0;
}

int32_t SNDST_position(void* instance, int32_t) {
    SNDI_OUTPUT* out = Output(instance);
    if (!out->streamdecoder || !out->stream.position) return -1;
    return out->stream.position(out->streamdecoder);
}

// ---- service duties -------------------------------------------------------------------------
void SNDI_pollhardware(void) {
    if (++SNDI_service.pollcounter % 4 != 0) return;
    // Software voices come first in the table, so the scan starts after them. Streamed voices have
    // no done slot and end in the feeder instead.
    for (int32_t i = SNDI_config()->swvoices; i < SNDI_voicecount; ++i) {
        SNDI_OUTPUT* out = SNDI_output(i);
        const SNDI_VOICE* v = SNDI_voice(i);
        if (!out || !v || v->state == SNDI_FREE || !out->slots[SNDI_SLOTISDONE]) continue;
        if (out->slots[SNDI_SLOTISDONE](out->instances[SNDI_SLOTISDONE], 0) == 1) SNDI_releasevoice(i);
    }
}

void SNDI_feedhardwarestreams(void) {
    if (!SNDI_streamwork[0] || !SNDI_streamwork[1]) return;
    for (int32_t i = SNDI_config()->swvoices; i < SNDI_voicecount; ++i) {
        SNDI_OUTPUT* out = SNDI_output(i);
        const SNDI_VOICE* v = SNDI_voice(i);
        if (!out || !v || v->state == SNDI_FREE || !out->streamhead || !out->slots[SNDI_SLOTSPACE]) continue;
        int32_t avail = out->slots[SNDI_SLOTSPACE](out->instances[SNDI_SLOTSPACE], 0);
        // Runs at least once, so a pull of 0 frames still reaches the head. A space of 1600 makes
        // six pulls of 256 and one of 64.
        do {
            const int32_t n = avail < kPull ? avail : kPull;
            SNDUNIT* head = out->streamhead;
            if (head->process(head, n, SNDI_streamwork[0], SNDI_streamwork[1], head->tag) < 0) {
                // Releasing the voice tears down its chain, so the loop must leave before the head
                // is used again.
                SNDI_releasevoice(i);
                break;
            }
            SNDI_feedernotify();
            avail -= kPull;
        } while (avail > 0);
    }
}
