/*
 * Keeps the table of voices and carries a sound from allocation through the updates of each tick
 * to its release. Calls made with a handle resolve it to an index and mostly run on the voices
 * that share its group byte. Changes go into the voice record first; compute functions derive
 * volume, rate and sends from it, and apply functions hand results to the mixer, the output's
 * slots or the hardware. Partner channels of a multichannel sound carry handle -1 and are reached
 * through the first voice's channel list.
 */
#include "snd/sndvoice.h"

#include <algorithm>
#include <cmath>

#include "snd/sndds.h"
#include "snd/sndheap.h"
#include "snd/sndhw.h"
#include "snd/sndmix.h"
#include "snd/sndpan.h"
#include "snd/sndreverb.h"
#include "snd/sndutil.h"
#include "snd/sndoutput.h"
#include "snd/sndsys.h"
#include "cmn/tarn/bytes.h"

SNDI_VOICE* SNDI_voicetable;
int32_t SNDI_voicecount;

int SNDI_makevoices(int32_t count) {
    // The old table goes first, so a refused count or a full heap leaves no table and a count of
    // 0.
    SNDI_freevoices();
    if (count < 0 || count > SNDI_MAXVOICES) return SND_ERR_NOSLOT;
    uint32_t bytes = uint32_t(count) * sizeof(SNDI_VOICE);
    // A count of 0 still asks for 16 bytes, so a null result means failure and nothing else.
    auto* table = static_cast<SNDI_VOICE*>(SNDI_alloc(bytes ? bytes : 16));
    if (!table) return SND_ERR_NOSLOT;
    for (int32_t i = 0; i < count; ++i) {
        table[i] = SNDI_VOICE{};
        // Zero would be a valid handle, parent index and bank slot, so these fields need their own
        // marks for none.
        table[i].handle = -1;
        table[i].parent = SNDI_NOPARENT;
        table[i].bank = -1;
        for (int16_t& c : table[i].channelvoices) c = -1;
    }
    SNDI_voicetable = table;
    SNDI_voicecount = count;
    return SND_OK;
}

void SNDI_freevoices(void) {
    SNDI_free(SNDI_voicetable);
    SNDI_voicetable = nullptr;
    SNDI_voicecount = 0;
}

SNDI_VOICE* SNDI_voice(int32_t index) {
    return SNDI_voicetable && index >= 0 && index < SNDI_voicecount ? &SNDI_voicetable[index] : nullptr;
}

int32_t SNDI_voiceindex(int32_t handle) {
    if (handle < 0) return SND_ERR_BADHANDLE;
    const int32_t index = handle & 0xFF;
    const SNDI_VOICE* v = SNDI_voice(index);
    // The upper bits hold the allocation's sequence number. Handle 0x305 finds voice 5 until that
    // voice is freed or allocated again under another number.
    if (!v || v->state == SNDI_FREE || v->handle != handle) return SND_ERR_BADHANDLE;
    return index;
}

int32_t SNDI_nextvoice(int32_t voice, int32_t after) {
    const SNDI_VOICE* v = SNDI_voice(voice);
    if (!v) return -1;
    if (v->group == 0) return after < 0 ? voice : -1;
    // In a group of voices 2, 5 and 9, passing -1, 2, 5 and 9 in turn gives 2, 5, 9 and -1. The
    // group byte is read afresh on each call, so it must not change during a walk.
    for (int32_t i = after + 1; i < SNDI_voicecount; ++i) {
        const SNDI_VOICE* w = &SNDI_voicetable[i];
        if (w->state != SNDI_FREE && w->handle >= 0 && w->group == v->group) return i;
    }
    return -1;
}

int32_t SNDI_groupleader(int32_t voice) {
    const SNDI_VOICE* v = SNDI_voice(voice);
    return v && v->parent != SNDI_NOPARENT ? v->parent : voice;
}

int32_t SNDI_groupslot(int32_t voice) {
    const SNDI_VOICE* v = SNDI_voice(voice);
    const SNDI_VOICE* leader = v && v->parent != SNDI_NOPARENT ? SNDI_voice(v->parent) : nullptr;
    if (!leader) return 0;
    // Entry 0 is the leader itself, so the search starts at 1 and 0 stays free to mean not found.
    for (int32_t k = 1; k < 6; ++k)
        if (leader->channelvoices[k] == voice) return k;
    return 0;
}

namespace {

uint32_t gSequence;
uint8_t gGroup;
// Effect bus records per kind (0 software reverb, 1 hardware effect) and slot.
struct FxBus {
    uint16_t enable;
    // Slot 0's level is the one that enters the voices' sends.
    uint8_t level;
    // Kept as a pointer, not copied. SNDI_applyfx reads it whenever it runs, so the caller's block
    // must stay valid for as long as the record is enabled.
    const void* data;
    uint32_t word;
};
FxBus gFx[2][8];

// The handle, parent and channel list keep their values; the state alone makes the handle stale.
// The age set here lets the allocator pick the voice that has been free longest.
void Free(SNDI_VOICE* v) {
    v->state = SNDI_FREE;
    v->group = 0;
    v->leader = 0;
    v->age = SNDI_tick;
    v->bank = -1;
}

// Writes *instance only when it returns a function, so callers must test the result before using
// the instance.
SNDI_SLOT Slot(int32_t voice, int32_t slot, void** instance) {
    SNDI_OUTPUT* out = SNDI_output(voice);
    if (!out || !out->slots[slot]) return nullptr;
    *instance = out->instances[slot];
    return out->slots[slot];
}

// Runs f on every voice of the handle's group; the first voice index or the handle's code.
template <typename F>
int ForGroup(int32_t handle, F f) {
    if (!SNDI_initialised()) return SND_ERR_NOTINIT;
    const int32_t first = SNDI_voiceindex(handle);
    if (first < 0) return first;
    // The group first: stopping a voice clears its group byte.
    int32_t group[SNDI_MAXVOICES];
    int32_t n = 0;
    for (int32_t i = SNDI_nextvoice(first, -1); i >= 0 && n < SNDI_MAXVOICES; i = SNDI_nextvoice(first, i)) group[n++] = i;
    // The list is fixed by now, and an earlier call may have freed a voice further on, so f has to
    // cope with a free one.
    for (int32_t k = 0; k < n; ++k) f(group[k], &SNDI_voicetable[group[k]]);
    // This is the handle's own voice, which need not be the lowest index in the group.
    return first;
}

// 256 x (2^(i/256) - 1), rounded.
struct RatioTable {
    uint8_t t[256];
    RatioTable() {
        for (int i = 0; i < 256; ++i) {
            // Entry 128 is 256 x 0.41421 = 106.04, stored as 106. Adding 256 back gives the ratio
            // in 256ths.
            double v = 256.0 * (std::exp2(double(i) / 256.0) - 1.0);
            t[i] = uint8_t(v + 0.5 > 255.0 ? 255 : int(v + 0.5));
        }
    }
};
const RatioTable kRatio;

// Counts the group's voices in use that own a handle, self included, so a voice alone in its group
// gives 1.
bool AnyOtherAt(int32_t group, const SNDI_VOICE* self, int32_t* count, int32_t* leader) {
    *count = 0;
    *leader = -1;
    for (int32_t i = 0; i < SNDI_voicecount; ++i) {
        const SNDI_VOICE* w = &SNDI_voicetable[i];
        if (w->group != group || w->handle < 0 || w->state == SNDI_FREE) continue;
        *count += 1;
        if (w->leader) *leader = i;
    }
    return self != nullptr;
}

}  // namespace

void SNDI_loadstep(SNDI_VOICE* v) {
    int32_t duration = -1;
    int32_t level = 127;
    // With no step left, the defaults do not move the envelope towards 127: the huge duration
    // makes the slope divide down to 0 and the level stays where it is. A negative duration in the
    // data does the same.
    if (v->volumesequence && v->seqcurrent < v->seqsteps) {
        const uint8_t* step = v->volumesequence + 8 * v->seqcurrent;
        duration = int32_t(BYTES_get32(step));
        level = int32_t(BYTES_get32(step + 4));
    }
    level = level < 0 ? 0 : level > 127 ? 127 : level;
    if (duration < 0) duration = 0x7FFFFFFF;
    if (duration == 0) duration = 1;  // a step of no time reaches its level at once
    v->seqcountdown = duration;
    // Going from 0 to 127 in 10 ticks gives 8323072 / 10 = 832307 per tick. The lost fraction does
    // not add up over steps, because each slope starts from the position actually reached.
    v->seqstep = int32_t((int64_t(level) * 65536 - v->seqposition) / duration);
}

// Ends one voice while keeping its group reachable. A playing leader with other members left is
// not freed but set to SNDI_RELEASING, so its handle still resolves; it goes together with the
// last remaining member.
void SNDI_freevoice(int32_t voice) {
    SNDI_VOICE* v = SNDI_voice(voice);
    if (!v || v->state == SNDI_FREE) return;
    if (v->group == 0) {
        Free(v);
        return;
    }
    int32_t count, leader;
    AnyOtherAt(v->group, v, &count, &leader);
    if (count <= 1) {
        Free(v);
    } else if (count == 2 && leader >= 0 && leader != voice && SNDI_voicetable[leader].state == SNDI_RELEASING) {
        // The waiting leader and this voice are the last two, so the leader has nothing left to
        // wait for.
        Free(&SNDI_voicetable[leader]);
        Free(v);
    } else if (v->leader && v->state == SNDI_PLAYING) {
        v->state = SNDI_RELEASING;
    } else {
        Free(v);
    }
}

void SNDI_releasevoice(int32_t voice) {
    void* instance;
    if (SNDI_SLOT release = Slot(voice, SNDI_SLOTRELEASE, &instance)) release(instance, 0);
    // Whatever the path did, the voice and its channels are no longer playing.
    SNDI_VOICE* v = SNDI_voice(voice);
    if (!v) return;
    // Channel 0 is the voice itself and is ended below. The channel list survives Free, so the
    // partners are found even if the voice is already free.
    for (int32_t k = 1; k < v->channels && k < 6; ++k)
        if (SNDI_VOICE* c = SNDI_voice(v->channelvoices[k])) Free(c);
    SNDI_freevoice(voice);
    // SNDI_freevoice may have left a leader waiting; without a release function on its output it
    // is freed at once.
    if (v->state == SNDI_RELEASING && !Slot(voice, SNDI_SLOTRELEASE, &instance)) Free(v);
}

int32_t SNDI_newgroup(void) {
    for (int tries = 0; tries < 255; ++tries) {
        // 255 is followed by 1, because 0 marks a voice without a group. The loop can visit each
        // value from 1 to 255 once.
        gGroup = uint8_t(gGroup == 255 ? 1 : gGroup + 1);
        bool used = false;
        for (int32_t i = 0; i < SNDI_voicecount && !used; ++i)
            used = SNDI_voicetable[i].state != SNDI_FREE && SNDI_voicetable[i].group == gGroup;
        if (!used) return gGroup;
    }
    return gGroup;
}

// Works in two stages: all voices are chosen first, and only then are the sounds on them ended. A
// request that cannot be met in full therefore stops nothing, though it does use up a sequence
// number.
int SNDI_allocvoices(int32_t count, int32_t priority, int32_t* handle, int32_t first, int32_t end) {
    gSequence += 256;
    // Negative handles are refused, so the counter goes back to 0 before the sign bit can reach a
    // handle. Steps of 256 leave the low byte to the voice index.
    if (int32_t(gSequence) < 0) gSequence = 0;
    if (count < 1 || count > 6) return SND_ERR_NOSLOT;
    if (first < 0) first = 0;
    if (end > SNDI_voicecount) end = SNDI_voicecount;
    int32_t chosen[6];
    int32_t n = 0;
    auto taken = [&](int32_t i) {
        for (int32_t k = 0; k < n; ++k)
            if (chosen[k] == i) return true;
        return false;
    };
    const bool equal = SNDI_config()->stealequal != 0;
    while (n < count) {
        int32_t best = -1;
        for (int32_t i = first; i < end; ++i) {
            const SNDI_VOICE* v = &SNDI_voicetable[i];
            if (v->state != SNDI_FREE || taken(i)) continue;
            // The oldest free voice wins, and the lowest index among equals, which puts off reuse
            // of a voice that has just ended.
            if (best < 0 || v->age < SNDI_voicetable[best].age) best = i;
        }
        if (best < 0) {
            // Reached only when no free voice is left in the range. Voices with a priority above
            // 100 are not taken, whatever the caller's priority.
            for (int32_t i = first; i < end; ++i) {
                const SNDI_VOICE* v = &SNDI_voicetable[i];
                if (v->state == SNDI_FREE || taken(i) || v->priority > 100) continue;
                if (!(v->priority < priority || (equal && v->priority == priority))) continue;
                const SNDI_VOICE* b = best >= 0 ? &SNDI_voicetable[best] : nullptr;
                // Lowest priority first, then oldest: among voices at 30 (age 9), 30 (age 4) and
                // 60, a request at 50 takes the one of age 4.
                if (!b || v->priority < b->priority || (v->priority == b->priority && v->age < b->age)) best = i;
            }
        }
        if (best < 0) return SND_ERR_NOSLOT;
        chosen[n++] = best;
    }
    // The lowest index becomes the first voice, which owns the handle and is the parent of the
    // others.
    std::sort(chosen, chosen + n);
    for (int32_t k = 0; k < n; ++k) {
        SNDI_VOICE* v = &SNDI_voicetable[chosen[k]];
        // Ending one sound can free several of the chosen voices, so the state is tested again for
        // each.
        if (v->state != SNDI_FREE) {
            // A stolen channel of another sound ends that whole sound.
            const int32_t owner = v->handle >= 0 ? chosen[k] : v->parent;
            SNDI_releasevoice(owner);
            // Releasing can leave a group leader waiting; a stolen one must be free before it is
            // used again.
            if (SNDI_VOICE* o = SNDI_voice(owner)) Free(o);
        }
    }
    // Sequence 0x300 with voice 5 as the lowest gives handle 0x305.
    const int32_t h = chosen[0] | int32_t(gSequence);
    for (int32_t k = 0; k < n; ++k) {
        SNDI_VOICE* v = &SNDI_voicetable[chosen[k]];
        // Clears group, leader and bank of the previous sound. Fields not set here or below keep
        // their old values.
        Free(v);
        v->state = SNDI_PLAYING;
        v->age = SNDI_tick;
        v->priority = uint8_t(priority);
        for (int16_t& c : v->channelvoices) c = -1;
        if (k == 0) {
            v->handle = h;
            v->parent = SNDI_NOPARENT;
            for (int32_t j = 0; j < n; ++j) v->channelvoices[j] = int16_t(chosen[j]);
        } else {
            v->handle = -1;
            v->parent = uint16_t(chosen[0]);
        }
    }
    *handle = h;
    return SND_OK;
}

uint32_t SNDI_centstoratio(int32_t cents) {
    uint32_t base = 4096;
    while (cents >= 1200) {
        cents -= 1200;
        // Doubling stops at 1 << 20, eight octaves up, which keeps the products below within 32
        // bits.
        if (base < (1u << 20)) base <<= 1;
    }
    while (cents <= -1200) {
        cents += 1200;
        base >>= 1;
    }
    // Maps 1200 cents to 256 table steps: 700 cents gives index 149, entry 127, and (127 + 256) x
    // 4096 >> 8 = 6128, about 1.496 times 4096.
    int32_t i = (cents * 13981) >> 16;
    // The shift rounds down, so -1199 cents comes out as -256 and is held at -255.
    if (i < -255) i = -255;
    if (i >= 0) return (uint32_t(kRatio.t[i]) + 256) * base >> 8;
    // A negative index reads the table from the octave below, hence one more bit of shift: -1 cent
    // gives (255 + 256) x 4096 >> 9 = 4088.
    return (uint32_t(kRatio.t[256 + i]) + 256) * base >> 9;
}

void SNDI_computevolume(int32_t voice) {
    SNDI_VOICE* v = SNDI_voice(voice);
    if (!v) return;
    int32_t envelope = v->seqposition >> 16;
    envelope = envelope < 0 ? 0 : envelope > 127 ? 127 : envelope;
    // 127 x 127 x 6.200012e-5 is 1, so a full envelope and a full volumefactor leave the fade
    // level itself.
    float vol = float(envelope) * float(v->volumefactor) * v->fadelevel * 6.200012e-5f;
    if (v->leveltable && v->leveltablelength > 0) vol = float(v->leveltable[v->levelindex]) * vol / 127.0f;
    if (v->volumecurve) {
        // Volumes are not clamped on entry: the curve is read within its 128 entries.
        int32_t at = SNDI_ftoi(vol * 127.0f);
        at = at < 0 ? 0 : at > 127 ? 127 : at;
        vol = float(v->volumecurve[at]) / 127.0f;
    }
    // The master level is folded in here, so a voice takes up a new one only when it is computed
    // again.
    v->current = vol * SNDI_master;
    v->volumedirty = 0;
}

void SNDI_applyvolume(int32_t voice) {
    const SNDI_VOICE* v = SNDI_voice(voice);
    if (!v || !(v->flags & 0x04)) return;
    const float level = float(int8_t(v->level)) * v->current / 127.0f;
    const int32_t speakers = SNDI_config()->channels;
    // Partner channels have no level of their own here: the first voice's level scales the speaker
    // gains of each channel's output.
    for (int32_t k = 0; k < v->channels && k < 6; ++k) {
        const int32_t mv = v->channelvoices[k];
        const SNDI_OUTPUT* out = SNDI_output(mv);
        if (!out) continue;
        for (int32_t i = 0; i < speakers && i < 6; ++i) SNDMIX_setgain(mv, i, out->speakergains[i] * level);
    }
}

void SNDI_applypan(int32_t voice) {
    const SNDI_VOICE* v = SNDI_voice(voice);
    if (!v) return;
    if (v->flags & 0x10) {  // a hardware 3-D voice is placed, not panned
        if (SNDI_OUTPUT* out = SNDI_output(voice)) {
            const bool mono = SNDI_config()->channels <= 1;
            SNDHW_setposition(&out->hw, mono ? 0 : v->azimuth, 0);
        }
        return;
    }
    int8_t rows[6][6] = {};
    const bool mono = SNDI_config()->channels <= 1;
    const bool tables = SNDI_pantable(0) != nullptr;
    for (int32_t k = 0; k < v->channels && k < 6; ++k) {
        if (v->channels == 6 && k == 5) {
            rows[k][5] = 127;  // the low-frequency channel feeds only its own speaker
            continue;
        }
        // A single channel follows the voice's azimuth; the channels of a wider sound keep their
        // own angles.
        uint16_t az = v->channels == 1 ? v->azimuth : v->angleoffsets[k];
        if (mono) az = 0;
        // Stands when there is no pan table: the channel then plays at full level from the first
        // speaker alone.
        float gains[6] = {1.0f, 0, 0, 0, 0, 0};
        if (tables) SNDI_speakergains(az, gains);
        for (int32_t s = 0; s < 6; ++s) rows[k][s] = int8_t(SNDI_ftoi(gains[s] * 127.0f));
    }
    SNDI_setspeakergains(voice, rows);
}

void SNDI_computerate(int32_t voice) {
    SNDI_VOICE* v = SNDI_voice(voice);
    if (!v) return;
    // A nonzero ratio is trusted as it is, so whoever changes the bend or the pitch table position
    // must set it to 0 first. A change of multiplier need not.
    if (v->ratio == 0) {
        int32_t cents = v->basecents;
        if (v->bendrange) {
            const int32_t b = v->bendcurve ? v->bendcurve[v->bend & 127] : v->bend;
            // 64 is the centre. With a range of 200 cents, bend 0 gives -200 and bend 127 gives 63
            // x 200 >> 6 = 196.
            cents += ((b - 64) * v->bendrange) >> 6;
        }
        if (v->pitchtable && v->pitchtablelength > 0) cents += ((v->pitchtable[v->pitchindex] - 64) * v->pitchdepth) >> 6;
        v->ratio = SNDI_centstoratio(cents);
    }
    // 4096 is one in both factors: multiplier 8192 with ratio 6128 gives 12256. The product can
    // pass 32 bits, and the result is capped to fit its 16-bit field.
    const uint64_t rate = uint64_t(v->multiplier) * v->ratio >> 12;
    v->rate = uint16_t(rate > 65535 ? 65535 : rate);
}

void SNDI_applyrate(int32_t voice) {
    const SNDI_VOICE* v = SNDI_voice(voice);
    void* instance;
    if (v) {
        if (SNDI_SLOT rate = Slot(voice, SNDI_SLOTRATE, &instance)) rate(instance, v->rate);
    }
}

int32_t SNDI_computefxsend(int32_t voice, int32_t bus) {
    SNDI_VOICE* v = SNDI_voice(voice);
    if (!v || bus < 0 || bus > 1) return 0;
    const int32_t kind = (v->flags & 0x04) ? 0 : 1;
    // Three factors of 127 give 2048383 >> 6 = 32005, which fits; larger bytes can pass the 16-bit
    // limit and are capped.
    const int32_t send = (int32_t(v->voicesend[bus]) * v->patchsend * gFx[kind][0].level) >> 6;
    v->fxsend[bus] = int16_t(send > 32767 ? 32767 : send);
    return v->fxsend[bus];
}

namespace {

void ApplySend(int32_t voice) {
    void* instance;
    if (SNDI_SLOT send = Slot(voice, SNDI_SLOTSEND, &instance)) send(instance, 0);
}

void Recompute(int32_t i) {
    SNDI_computevolume(i);
    SNDI_applyvolume(i);
}

}  // namespace

void SNDI_updatevoices(void) {
    // Callbacks come before the loop, so a voice started in one is already stepped in this tick.
    SNDI_runcallbacks();
    SNDI_tick += 1;
    for (int32_t i = 0; i < SNDI_voicecount; ++i) {
        SNDI_VOICE* v = &SNDI_voicetable[i];
        if (v->state != SNDI_PLAYING || v->handle < 0) continue;
        bool changed = false;
        if (v->pitchtable && v->pitchtablelength > 0) {
            if (++v->pitchindex >= v->pitchtablelength) v->pitchindex = 0;
            // Forces the ratio to be worked out again with the new table entry.
            v->ratio = 0;
            SNDI_computerate(i);
            SNDI_applyrate(i);
        }
        if (v->leveltable && v->leveltablelength > 0) {
            if (++v->levelindex >= v->leveltablelength) v->levelindex = 0;
            changed = true;
        }
        if (v->fadestep != 0.0f) {
            v->fadelevel += v->fadestep;
            if ((v->fadestep > 0 && v->fadelevel >= v->fadetarget) || (v->fadestep < 0 && v->fadelevel <= v->fadetarget)) {
                // The last addition can overshoot, so the level is set to the target exactly and
                // the fade ends.
                v->fadelevel = v->fadetarget;
                v->fadestep = 0.0f;
            }
            // A fade to volume 0 ends at 0 and the voice plays on in silence. A target below 0
            // stops the whole group on the first tick the level drops under 0.
            if (v->fadelevel < 0.0f) {
                SND_stop(v->handle);
                continue;
            }
            changed = true;
        }
        if (v->seqstep != 0) changed = true;
        // The slope is added before the countdown, so a step of n ticks adds it n times.
        v->seqposition += v->seqstep;
        if (--v->seqcountdown <= 0) {
            v->seqcurrent += 1;
            // Running out of steps ends the sound; a sequence that should hold needs a last step
            // of negative duration.
            if (v->seqcurrent >= v->seqsteps) {
                SND_stop(v->handle);
                continue;
            }
            SNDI_loadstep(v);
            changed = true;
        }
        if (changed || v->volumedirty) Recompute(i);
    }
}

int SND_stop(int32_t handle) {
    return ForGroup(handle, [](int32_t i, SNDI_VOICE*) { SNDI_releasevoice(i); });
}

int SND_volume(int32_t handle, int32_t volume) {
    return ForGroup(handle, [&](int32_t i, SNDI_VOICE* v) {
        v->fadelevel = float(volume) / 127.0f;
        // Cancels a running fade, which would otherwise pull the level away again on the next
        // tick.
        v->fadestep = 0.0f;
        Recompute(i);
    });
}

int SND_fade(int32_t handle, int32_t ticks, int32_t volume) {
    // Keeps the division below from dividing by zero.
    if (ticks < 1) ticks = 1;
    return ForGroup(handle, [&](int32_t, SNDI_VOICE* v) {
        v->fadetarget = float(volume) / 127.0f;
        // Only the slope is set here; SNDI_updatevoices moves the level. From 1.0 to volume 0 in
        // 50 ticks is -0.02 per tick.
        v->fadestep = (v->fadetarget - v->fadelevel) / float(ticks);
    });
}

int SND_pan(int32_t handle, uint16_t azimuth, int32_t spread) {
    const bool mono = SNDI_config()->channels <= 1;
    spread = spread < -16384 ? -16384 : spread > 16383 ? 16383 : spread;
    return ForGroup(handle, [&](int32_t i, SNDI_VOICE* v) {
        if (v->channels != 1) return;  // multichannel voices keep their channel angles
        // The sum wraps at 65536: 0xC000 plus 0x8000 gives 0x4000.
        v->azimuth = mono ? 0 : uint16_t(v->baseangle + azimuth);
        v->spread = int16_t(spread);
        SNDI_applypan(i);
    });
}

int SND_rate(int32_t handle, int32_t multiplier) {
    multiplier = multiplier < 0 ? 0 : multiplier > 65535 ? 65535 : multiplier;
    return ForGroup(handle, [&](int32_t i, SNDI_VOICE* v) {
        v->multiplier = uint16_t(multiplier);
        SNDI_computerate(i);
        SNDI_applyrate(i);
    });
}

int SND_pitchbend(int32_t handle, int32_t controller) {
    return ForGroup(handle, [&](int32_t i, SNDI_VOICE* v) {
        // An unchanged controller value costs no new ratio or rate call.
        if (!v->bendrange || v->bend == uint8_t(controller)) return;
        v->bend = uint8_t(controller);
        v->ratio = 0;
        SNDI_computerate(i);
        SNDI_applyrate(i);
    });
}

int SND_fxsend(int32_t handle, int32_t bus, int32_t level) {
    // Tested before anything else, so a wrong bus is reported even for a stale handle.
    if (bus < 0 || bus > 1) return SND_ERR_UNSUPPORTED;
    return ForGroup(handle, [&](int32_t i, SNDI_VOICE* v) {
        v->voicesend[bus] = uint8_t(level);
        SNDI_computefxsend(i, bus);
        ApplySend(i);
    });
}

int SND_getvolume(int32_t handle) {
    if (!SNDI_initialised()) return SND_ERR_NOTINIT;
    const int32_t i = SNDI_voiceindex(handle);
    if (i < 0) return i;
    // During a fade this is the level reached so far, not the target.
    return SNDI_ftoi(SNDI_voicetable[i].fadelevel * 127.0f);
}

int SND_isdone(int32_t handle) {
    if (!SNDI_initialised()) return SND_ERR_NOTINIT;
    // A leader waiting in SNDI_RELEASING still resolves, so its sound is not done until the leader
    // is freed.
    return SNDI_voiceindex(handle) < 0 ? 1 : 0;
}

int SND_timeremaining(int32_t handle) {
    if (!SNDI_initialised()) return SND_ERR_NOTINIT;
    const int32_t first = SNDI_voiceindex(handle);
    if (first < 0) return SND_ERR_CHANNELS;
    int64_t longest = -1;
    for (int32_t i = SNDI_nextvoice(first, -1); i >= 0; i = SNDI_nextvoice(first, i)) {
        const SNDI_VOICE* v = &SNDI_voicetable[i];
        if (v->loopend >= 0) continue;
        // So slow a voice counts as having no end in sight; this also keeps 0 out of the division
        // by the rate.
        if (v->rate <= 16) return 0x7FFFFFFF;
        void* instance;
        SNDI_SLOT position = Slot(i, SNDI_SLOTPOSITION, &instance);
        const int64_t at = position ? position(instance, 0) : 0;
        int64_t remaining = int64_t(v->samplelength) - (at > 0 ? at : 0);
        if (remaining < 0) remaining = 0;
        int64_t t = v->samplerate ? remaining * 100 / v->samplerate : 0;
        // 44100 samples left at 22050 per second are 200 units of 10 ms; at rate 8192, twice
        // normal, 100 remain. The stretch factor then divides in the same way, with 0 read as
        // none.
        t = (t << 12) / v->rate;
        t = (t << 12) / (v->stretch ? v->stretch : 4096);
        if (t > longest) longest = t;
    }
    if (longest < 0) return SND_ERR_CHANNELS;
    return int(longest > 0x7FFFFFFF ? 0x7FFFFFFF : longest);
}

int SND_getposition(int32_t handle) {
    if (!SNDI_initialised()) return SND_ERR_NOTINIT;
    const int32_t i = SNDI_voiceindex(handle);
    if (i < 0) return i;
    const SNDI_VOICE* v = &SNDI_voicetable[i];
    void* instance;
    SNDI_SLOT position = Slot(i, SNDI_SLOTPOSITION, &instance);
    const int64_t at = position ? position(instance, 0) : 0;
    // Measured in the sample's own time, without the playing rate: 22050 samples into 44100 per
    // second is 50.
    return v->samplerate && at > 0 ? int(at * 100 / v->samplerate) : 0;
}

int SNDFX_level(int32_t mask, int32_t level) {
    if (!SNDI_initialised()) return SND_ERR_NOTINIT;
    const int32_t slot = mask & 7;
    // Without a kind bit the call is for both kinds: mask 3 sets slot 3 of each, mask 16 slot 0 of
    // the software reverb alone.
    const bool both = (mask & (16 | 128 | 256)) == 0;
    if (both || (mask & 16)) gFx[0][slot].level = uint8_t(level);
    if (both || (mask & (128 | 256))) gFx[1][slot].level = uint8_t(level);
    if (slot != 0) return SND_OK;  // voices send to slot 0
    for (int32_t i = 0; i < SNDI_voicecount; ++i) {
        const SNDI_VOICE* v = &SNDI_voicetable[i];
        if (v->state == SNDI_FREE || v->handle < 0) continue;
        SNDI_computefxsend(i, 0);
        SNDI_computefxsend(i, 1);
        ApplySend(i);
    }
    return SND_OK;
}

int SNDI_applyfx(int32_t kind, int32_t slot) {
    const FxBus& b = gFx[kind][slot];
    if (kind != 0) {
        // The hardware effect is the output's reverb room: the record's word, or off; its
        // result stays out of the software bus's report.
        SNDDS_reverbroom(b.enable == 1 ? int32_t(b.word) : 0, -1, -1);
        return SND_OK;
    }
    // An enabled record without data switches the reverb off instead of loading.
    if (b.enable == 1 && b.data) return SNDVRB_load(int32_t(SNDMIX_state.rate), b.data, b.word);
    return SNDVRB_off();
}

int SNDFX_set(int32_t mask, int32_t level, int32_t enable, const void* data, uint32_t word) {
    if (!SNDI_initialised()) return SND_ERR_NOTINIT;
    const int32_t slot = mask & 7;
    const bool both = (mask & (16 | 128 | 256)) == 0;
    int loaded = SND_OK;
    for (int32_t kind = 0; kind < 2; ++kind) {
        if (!both && !(mask & (kind == 0 ? 16 : (128 | 256)))) continue;
        FxBus& b = gFx[kind][slot];
        b.enable = uint16_t(enable);
        b.data = data;
        b.word = word;
        const int r = SNDI_applyfx(kind, slot);
        if (r < 0) loaded = r;
    }
    // Runs even when a load was refused, so the level and the voices' sends are up to date either
    // way. Disabling sets the level to 0.
    const int r = SNDFX_level(mask, enable ? level : 0);
    return loaded < 0 ? loaded : r;  // a refused program is reported, not passed over
}
