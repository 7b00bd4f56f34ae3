/*
 * Plays notes from sound banks held in memory. A bank is an image with a 20-byte header, a table
 * of patches and, per patch, tagged layers; adding one walks the layers against the image size
 * before its slot takes the pointer. Playing parses the layers again, picks those whose key and
 * velocity ranges take the note, claims voices of a fitting kind, fills them and binds them to a
 * software or DirectSound output through a table of slot functions. The image is not copied:
 * voices and sample info point into it, so it must outlive them. Layer parsing, layer checks and
 * image walking are shared by adding, playing, querying and notifying.
 */
#include "snd/sndbank.h"

#include <cstring>

#include "snd/sndadpcm.h"
#include "snd/sndds.h"
#include "snd/snddec.h"
#include "snd/sndhw.h"
#include "snd/sndoutput.h"
#include "snd/sndpan.h"
#include "snd/sndspeech.h"
#include "snd/sndsys.h"
#include "snd/sndutil.h"
#include "snd/sndvoice.h"
#include "cmn/tarn/bytes.h"

namespace {

// Leaves each slot null with a default instance. A null slot means the output lacks that control,
// and CallSlot then skips it, so a fill routine sets just the slots it supports.
void ResetSlots(SNDI_OUTPUT* out, void* engine) {
    for (int i = 0; i < SNDI_SLOTS; ++i) {
        out->slots[i] = nullptr;
        out->instances[i] = engine;
    }
}

void FillSoftwareSlots(SNDI_OUTPUT* out) {
    ResetSlots(out, &out->engine);
    out->slots[SNDI_SLOTRELEASE] = SNDSW_release;
    out->slots[SNDI_SLOTRATE] = SNDSW_setrate;
    out->slots[SNDI_SLOTSTRETCH] = SNDSW_setstretch;
    out->slots[SNDI_SLOTSEND] = SNDSW_setsend;
    out->slots[SNDI_SLOTLOWPASS] = SNDSW_setlowpass;
    out->slots[SNDI_SLOTHIGHPASS] = SNDSW_sethighpass;
    out->slots[SNDI_SLOTPOSITION] = SNDSW_position;
}

// An uploaded sample has no stretch or filters; a streamed voice's stretch, filters and
// position act on its stream chain.
void FillHardwareSlots(SNDI_OUTPUT* out, bool streamed) {
    // Slots not listed here stay null, which is how an uploaded sample ignores the stretch and
    // filter values BindHardware passes to it.
    ResetSlots(out, &out->hw);
    out->slots[SNDI_SLOTRELEASE] = SNDHW_release;
    out->slots[SNDI_SLOTRATE] = SNDHW_setrate;
    out->slots[SNDI_SLOTSEND] = SNDHW_setreverbmix;
    out->slots[SNDI_SLOTLEAD] = SNDHW_setlead;
    out->slots[SNDI_SLOTSPACE] = SNDHW_space;
    out->slots[SNDI_SLOTPOSITION] = SNDHW_position;
    if (!streamed) return;
    out->slots[SNDI_SLOTSTRETCH] = SNDST_setstretch;
    out->slots[SNDI_SLOTLOWPASS] = SNDST_setlowpass;
    out->slots[SNDI_SLOTHIGHPASS] = SNDST_sethighpass;
    out->slots[SNDI_SLOTPOSITION] = SNDST_position;
    // The stream functions work on the whole output, not on its hardware part, so their instance
    // is switched from &out->hw to out. Function and instance must change together.
    for (int i : {SNDI_SLOTSTRETCH, SNDI_SLOTLOWPASS, SNDI_SLOTHIGHPASS, SNDI_SLOTPOSITION}) out->instances[i] = out;
}

void CallSlot(SNDI_OUTPUT* out, int slot, int32_t value) {
    if (out->slots[slot]) out->slots[slot](out->instances[slot], value);
}

// The uploaded slot's buffer for the key: -15 without a key, -9 when nothing is uploaded for it.
int32_t UploadedBuffer(uint32_t key, IDirectSoundBuffer** buffer) {
    if (!key) return -15;
    const SNDI_MAPENTRY* e = SNDI_mapfind(key);
    // Map slot 0 counts as not uploaded, like a slot outside the table or one without a buffer.
    // The caller's pointer is written on success alone.
    if (!e || e->slot == 0 || e->slot >= SNDDS_SLOTS || !SNDDS_slots[e->slot].buffer) return SND_ERR_NOSLOT;
    *buffer = SNDDS_slots[e->slot].buffer;
    return SND_OK;
}

// Order matters here: first the source (uploaded buffer or stream chain), then the hardware voice,
// then its slots and settings, then the start. A streamed voice's chain is released on each
// failure after it was created, so a negative result leaves no stream behind.
int BindHardware(int32_t voice, const SNDI_VOICE* v, SNDI_OUTPUT* out, const SNDI_START& start, uint32_t key,
                 int32_t lowpass, int32_t highpass) {
    const bool streamed = !(v->flags & 0x01);
    IDirectSoundBuffer* slotbuffer = nullptr;
    if (!streamed) {
        const int32_t r = UploadedBuffer(key, &slotbuffer);
        if (r < 0) return r;
    } else {
        SNDST_create(out, &start);
        if (!out->streamdecoder || !out->streamconverter) {
            SNDST_release(out);
            return SND_ERR_NOSLOT;
        }
    }
    // An uploaded looped sample holds only its loop, so it plays looping.
    SNDHW_CREATE create{SNDDS_state.ds, slotbuffer, v->samplerate, uint8_t(start.loopend > 0), SNDDS_state.hwreverb};
    if (!SNDHW_create(&out->hw, &create)) {
        if (streamed) SNDST_release(out);
        return SND_ERR_NOSLOT;
    }
    // The hardware unit joins the stream's chain before the slots are called, since some of them
    // act on that chain.
    if (streamed) SNDI_unitinsert(&out->streamhead, &out->hw.unit);
    FillHardwareSlots(out, streamed);
    // Rate, pan, filters, stretch and lead are set before SNDHW_start, so that playback begins
    // with them in place. The send follows once the start has succeeded.
    CallSlot(out, SNDI_SLOTRATE, v->rate);
    SNDI_applypan(voice);
    CallSlot(out, SNDI_SLOTLOWPASS, lowpass);
    CallSlot(out, SNDI_SLOTHIGHPASS, highpass);
    CallSlot(out, SNDI_SLOTSTRETCH, v->stretch);
    CallSlot(out, SNDI_SLOTLEAD, 100);
    if (SNDHW_start(&out->hw) < 0) {
        if (streamed) SNDST_release(out);
        return -1;
    }
    CallSlot(out, SNDI_SLOTSEND, v->fxsend[1]);
    // Only an uploaded voice gets a done test, and only after it has started; for a streamed one
    // the slot stays null.
    if (!streamed) out->slots[SNDI_SLOTISDONE] = SNDHW_isdone;
    return SND_OK;
}

}  // namespace

// Gathers the voice's format and source pointers into one start record, then picks the output by
// the voice's flags: 0x10 goes to hardware, otherwise 0x04 must be set for software. The voice
// fields must be filled beforehand, because rate, codec, channels, length and stretch are read
// from it.
int SNDI_bindoutput(int32_t voice, int32_t loopstart, int32_t loopend, int32_t lowpass, int32_t highpass,
                    const void* const* data, const void* const* loopdata, const uint8_t* const* stretch, uint32_t key,
                    int32_t subtype) {
    SNDI_VOICE* v = SNDI_voice(voice);
    SNDI_OUTPUT* out = SNDI_output(voice);
    if (!v || !out) return SND_ERR_NOSLOT;
    out->slots[SNDI_SLOTISDONE] = nullptr;
    SNDI_START start{};
    start.rate = v->samplerate;
    start.voice = voice;
    start.channels = v->channels;
    start.codec = v->codec;
    start.subtype = subtype;
    start.loopstart = loopstart;
    start.loopend = loopend;
    start.length = int32_t(v->samplelength);
    // data and loopdata must be arrays even for a sample without a loop, as both are indexed for
    // each channel; only stretch may be null. The record holds six channels at most.
    for (int32_t k = 0; k < v->channels && k < 6; ++k) {
        start.data[k] = data[k];
        start.loopdata[k] = loopdata[k];
        start.stretch[k] = stretch ? stretch[k] : nullptr;
    }
    if (v->flags & 0x10) {
        // Hardware output is mono. The negative result lets a caller such as StartVoice go on to
        // another kind of voice.
        if (v->channels > 1) return -7;
        return BindHardware(voice, v, out, start, key, lowpass, highpass);
    }
    if (!(v->flags & 0x04)) return SND_ERR_NOSLOT;
    // This fills all the slots used below, so they can be called without the null test CallSlot
    // makes. Each instance is the same engine, whichever slot it is taken from.
    FillSoftwareSlots(out);
    SNDSW_create(out->instances[SNDI_SLOTRELEASE], &start);
    out->slots[SNDI_SLOTRATE](out->instances[SNDI_SLOTRATE], v->rate);
    out->slots[SNDI_SLOTLOWPASS](out->instances[SNDI_SLOTLOWPASS], lowpass);
    out->slots[SNDI_SLOTHIGHPASS](out->instances[SNDI_SLOTHIGHPASS], highpass);
    out->slots[SNDI_SLOTSTRETCH](out->instances[SNDI_SLOTSTRETCH], v->stretch);
    SNDSW_start(out->instances[SNDI_SLOTRELEASE], 0);
    out->slots[SNDI_SLOTSEND](out->instances[SNDI_SLOTSEND], 0);
    return SND_OK;
}

namespace {

// Turns a tag into a channel number by its place in the list, as the tags of one kind are not all
// consecutive: 148 in kDataTags gives channel 2. -1 means the tag is of another kind.
int32_t ChannelIndex(int32_t tag, const uint8_t (&tags)[6]) {
    for (int32_t k = 0; k < 6; ++k)
        if (tags[k] == tag) return k;
    return -1;
}

const uint8_t kDataTags[6] = {136, 137, 148, 149, 162, 163};
const uint8_t kAngleTags[6] = {156, 157, 158, 159, 166, 167};
const uint8_t kSecondPartTags[6] = {26, 38, 39, 40, 41, 42};

// The values a layer has when its tags leave them out. Loop bounds of -1 mean no loop, the full 0
// to 127 key and velocity ranges take any note in that span, and codec 10 is ADPCM.
void DefaultLayer(SNDI_LAYER* l) {
    *l = SNDI_LAYER{};
    l->velocityhigh = l->keyhigh = 127;
    l->rootkey = 60;
    l->voicebyte = -1;
    l->sequencesteps = 1;
    l->panposition = 64;
    l->volume = 127;
    l->initiallevel = 127;
    l->layerbyte = 1;
    l->channels = 1;
    l->rate = 22050;
    l->loopstart = l->loopend = -1;
    l->codec = 10;
}

void BankHook() { SNDBANK_remove(-1); }

// A slot is usable when it holds an image and is not busy. A busy slot is one whose image
// SNDBANK_add is still checking.
bool ValidHandle(int32_t bank) {
    return SNDI_banks && bank >= 0 && bank < SNDI_bankcount && SNDI_banks[bank].image && !SNDI_banks[bank].busy;
}

// Voices of the bank are stopped and detached before the image pointer goes, because they hold
// pointers to curves and tables inside the image.
void FreeSlot(int32_t bank) {
    for (int32_t i = 0; i < SNDI_voicecount; ++i) {
        SNDI_VOICE* v = SNDI_voice(i);
        if (v->bank != bank) continue;
        if (v->state != SNDI_FREE && v->handle >= 0) SND_stop(v->handle);
        v->state = SNDI_FREE;
        v->bank = -1;
    }
    SNDI_banks[bank].image = nullptr;
}

}  // namespace

// Reads one layer and leaves the reader at the start of the next. Returns 1 when tag 254 closed
// the layer, 0 when the tags ended, -1 when the layer is malformed. Unknown tags are skipped.
// Table pointers refer to the image itself.
int SNDI_parselayer(SNDI_TAGREADER* r, SNDI_LAYER* l) {
    DefaultLayer(l);
    int more;
    int32_t events = 0;
    uint32_t levelbytes = 0, pitchbytes = 0;  // what the tables' own tags held
    while ((more = SNDI_nexttag(r)) == 1 && r->tag != 254) {
        const int32_t v = r->value;
        int32_t k;
        if ((k = ChannelIndex(r->tag, kDataTags)) >= 0) {
            l->dataoffset[k] = uint32_t(v);
            continue;
        }
        if ((k = ChannelIndex(r->tag, kAngleTags)) >= 0) {
            l->angles[k] = uint16_t(v);
            continue;
        }
        if ((k = ChannelIndex(r->tag, kSecondPartTags)) >= 0) {
            l->loopoffset[k] = uint32_t(v);
            continue;
        }
        switch (r->tag) {
            case 1: l->velocitylow = uint8_t(v); break;
            case 2: l->velocityhigh = uint8_t(v); break;
            case 3: l->keylow = uint8_t(v); break;
            case 4: l->keyhigh = uint8_t(v); break;
            case 6: l->priority = uint8_t(v); break;
            case 7: l->rootkey = uint8_t(v); break;
            case 8: l->voicebyte = int8_t(v); break;
            case 9: l->sequencesteps = v; break;
            case 10: l->bendrange = v; break;
            case 12: l->panposition = uint8_t(v); break;
            case 13: l->panrange = uint8_t(v); break;
            case 14: l->volume = uint8_t(v); break;
            case 15: l->volumerange = uint8_t(v); break;
            case 16: l->finetune = v; break;
            case 17: l->pitchrange = v; break;
            case 18:
                // Only the pointer is kept, without a length, so the curve must have exactly 128
                // entries. The bend curve below follows the same rule.
                if (r->length != 128) return -1;
                l->volumecurve = r->valueaddress;
                break;
            case 19: l->fxsend = uint8_t(v); break;
            case 20:
                // A layer has room for four events; a fifth rejects it. SNDI_notifysample stops at
                // the first empty entry or after four.
                if (events == 4) return -1;
                l->events[events++] = SNDI_EXTRA{r->valueaddress, r->length};
                break;
            case 23:
                if (r->length != 128) return -1;
                l->bendcurve = r->valueaddress;
                break;
            case 25:
                // The sequence is made of 8-byte steps, so a length that leaves part of a step is
                // refused.
                if (r->length % 8 != 0) return -1;
                l->volumesequence = r->valueaddress;
                l->volumesequencebytes = r->length;
                break;
            case 28: l->initiallevel = uint8_t(v); break;
            case 29:
                l->leveltable = r->valueaddress;
                levelbytes = r->length;
                break;
            case 30: l->leveltablelength = v; break;
            case 31: l->levelrandom = v; break;
            case 32:
                l->pitchtable = r->valueaddress;
                pitchbytes = r->length;
                break;
            case 33: l->pitchtablelength = v; break;
            case 34: l->pitchdepth = v; break;
            case 35: l->pitchrandom = v; break;
            case 36: l->playpitchrange = v; break;
            case 37: l->layerbyte = uint8_t(v); break;
            case 128: l->subtype = uint8_t(v); break;
            case 130: l->channels = uint8_t(v); break;
            case 132: l->rate = uint32_t(v); break;
            case 133: l->length = v; break;
            case 134: l->loopstart = v; break;
            case 135: l->loopend = v; break;
            case 140: l->need = uint16_t(v); break;
            case 160: l->codec = uint8_t(v); break;
            default: break;
        }
    }
    if (more < 0) return -1;
    // The per-channel arrays have six entries and later loops run to this count without another
    // test.
    if (l->channels < 1 || l->channels > 6) return -1;
    // A table's length may not reach past the bytes its tag held, nor its random start past
    // its length.
    auto table = [](const uint8_t* t, int32_t length, uint32_t bytes, int32_t random) {
        if (length < 0 || random < 0) return false;
        if (!t) return length == 0 && random == 0;
        return uint32_t(length) <= bytes && random <= length;
    };
    // Checked after the loop because tags may come in any order, so a table's length can be read
    // before the table. Voices draw a start index below levelrandom: with 16 they start at 0 to
    // 15, which needs a table of at least 16 entries.
    if (!table(l->leveltable, l->leveltablelength, levelbytes, l->levelrandom)) return -1;
    // The step count (tag 9) says how many of the sequence's steps play: at least one, never
    // more than the sequence holds, and it must fit the voice's byte.
    if (l->volumesequence &&
        (l->sequencesteps < 1 || l->sequencesteps > 255 || uint32_t(l->sequencesteps) > l->volumesequencebytes / 8))
        return -1;
    // The random argument is 0 because pitchrandom is just a switch: FillVoices draws the start
    // from the whole pitch table, so its value needs no bound.
    if (!table(l->pitchtable, l->pitchtablelength, pitchbytes, 0)) return -1;
    return r->tag == 254 ? 1 : 0;
}

// Tells whether the sample data the layer names lies inside the image. It relies on the channel
// count SNDI_parselayer has already bounded.
bool SNDI_preparelayer(const SNDI_LAYER* l, const uint8_t* image, uint32_t imagesize) {
    if (l->length < 0) return false;
    // The loop end is the loop's last sample, so it lies inside the sample.
    if (l->loopstart != -1 || l->loopend != -1) {
        // With 112 samples, a loop of 40 to 99 passes and a loop end of 112 fails, since the last
        // sample is 111. Giving just one of the two bounds fails as well.
        if (l->loopstart < 0 || l->loopstart > l->length || l->loopend < l->loopstart || l->loopend >= l->length)
            return false;
    }
    // Plain PCM is read sample by sample up to the length: the whole of it must lie inside.
    // ADPCM blocks are walked to the samples the decoder will ask of them, speech decoded. Other
    // codecs decode blocks whose size the image does not say: their start must.
    int32_t is16 = 1;
    const int32_t family = SNDDEC_family(l->codec, &is16);
    const bool pcm = l->codec == 8 || l->codec == 9 || (family == 0 && is16);
    // Same condition on the loop end as the one BindHardware uses to play looping, so a loop of 0
    // to 0 counts as none.
    const bool looped = l->loopstart >= 0 && l->loopend > 0;
    // 1000 samples of 16-bit PCM need 2000 bytes; for other codecs 1 asks merely that the first
    // byte exists. The sums are 64-bit so that a large offset cannot wrap round and pass.
    const uint64_t bytes = pcm ? uint64_t(l->length) * (is16 ? 2 : 1) : 1;
    for (int32_t k = 0; k < l->channels; ++k) {
        if (uint64_t(l->dataoffset[k]) + bytes > imagesize) return false;
        // Loop offsets count from channel 0's data, not from the channel's own. An offset of 0 is
        // let through here, and the codec cases that read a separate loop section test it again.
        const uint64_t loopat = uint64_t(l->dataoffset[0]) + l->loopoffset[k];
        if (loopat >= imagesize && l->loopoffset[k] != 0) return false;
        const uint8_t* data = image + l->dataoffset[k];
        // Cannot go below zero, because the check above has already put the data offset within the
        // image.
        const uint32_t left = imagesize - l->dataoffset[k];
        if (l->codec == 4 || l->codec == 22) {
            // Speech frames have no size of their own: decode them within the image. A looped
            // sample is framed with markers, its loop section a stream of its own.
            if (!SNDDEC_speechfits(data, left, looped ? l->loopstart : l->length, looped || l->subtype > 1)) return false;
            if (looped && (loopat >= imagesize ||
                           !SNDDEC_speechfits(image + loopat, uint32_t(imagesize - loopat), l->loopend - l->loopstart + 1, true)))
                return false;
            continue;
        }
        if (l->codec != 10) continue;
        // With subtype 2 and up the main data ends where the loop begins, so only loopstart
        // samples are walked there and the loop section is checked on its own. Otherwise all
        // samples lie in one run.
        if (SNDDEC_adpcmbytes(data, left, looped && l->subtype >= 2 ? l->loopstart : l->length) < 0) return false;
        if (!looped) continue;
        if (l->subtype >= 2) {
            if (loopat >= imagesize) return false;
            if (SNDDEC_adpcmbytes(image + loopat, uint32_t(imagesize - loopat), l->loopend - l->loopstart + 1) < 0)
                return false;
        } else {
            // The loop comes back to its block by arithmetic on whole 15-byte blocks.
            const uint32_t at = uint32_t(l->loopstart / 28) * 15;
            // Counts from the start of the loop's first block, not from the loop start. For a loop
            // of 40 to 99 the block begins at sample 28, byte 15, and 99 - 40 + 12 + 1 = 72
            // samples must be there, 28 to 99.
            const int32_t samples = l->loopend - l->loopstart + l->loopstart % 28 + 1;
            if (at >= left || SNDDEC_adpcmbytes(data + at, left - at, samples) < 0) return false;
        }
    }
    return true;
}

// Used when SNDBANK_play gets no parameters. Velocity 127 leaves the layer's volume unscaled,
// volume 127 gives a fade level of 1.0, and key 60 equals the default root key, so it adds no
// pitch offset.
void SND_defaultplayparams(SND_PLAYPARAMS* p) {
    *p = SND_PLAYPARAMS{};
    p->volume = 127;
    p->bend = 64;
    p->key = 60;
    p->velocity = 127;
    p->level = 127;
    p->fxsend = 127;
    p->rate = 4096;
    p->stretch = 4096;
    p->unused16 = 4096;
    p->lowpass = 65535;
}

// The image size is the sum of two header words, added in 64 bits. A sum over 0x7FFFFFFF yields 0,
// which SNDI_checkbank refuses as smaller than a header; any other result fits the int
// SNDBANK_size returns.
uint32_t SNDI_imagesize(const uint8_t* image) {
    const uint64_t size = uint64_t(BYTES_get32(image + 8)) + BYTES_get32(image + 12);
    return size > 0x7FFFFFFF ? 0 : uint32_t(size);
}

namespace {

// The patch table entry's patch, after its skipped word; null when absent.
const uint8_t* PatchAt(const uint8_t* image, uint32_t n) {
    // The stored offset counts from the entry itself. Patch 2 has its entry at 28; with a value of
    // 100 the patch begins at 128 and its tags at 132.
    const uint32_t entry = 20 + 4 * n;
    const uint32_t value = BYTES_get32(image + entry);
    return value == 0 ? nullptr : image + entry + value + 4;
}

// Calls f for every layer of the patch until it answers false or the layers end; false when a
// layer cannot be read.
template <class F>
bool EachLayer(const uint8_t* image, const uint8_t* patch, F f) {
    // One reader runs through all the layers, since each parse has to begin where the last one
    // stopped.
    SNDI_TAGREADER r{patch, image + SNDI_imagesize(image), 0, 0, nullptr, 0};
    int more;
    do {
        SNDI_LAYER layer;
        more = SNDI_parselayer(&r, &layer);
        if (more < 0) return false;
        // Stopping early still returns true. A caller that stops because of a bad layer must
        // record that itself, as SNDI_checkbank does with its own flag.
        if (!f(layer)) return true;
    } while (more == 1);
    return true;
}

// The count is 16 bits with the low byte first: bytes 2 and 1 give 258.
uint32_t PatchCount(const uint8_t* image) { return uint32_t(image[6]) | uint32_t(image[7]) << 8; }

// Every layer of every patch of a checked bank.
void NotifyBank(const uint8_t* image, int32_t event) {
    // Without callbacks there is nobody to tell, so the bank is not parsed at all.
    if (SNDI_samplecallbackcount == 0) return;
    for (uint32_t n = 0; n < PatchCount(image); ++n)
        if (const uint8_t* patch = PatchAt(image, n))
            EachLayer(image, patch, [event](const SNDI_LAYER& l) {
                SNDI_notifysample(&l, event);
                return true;
            });
}

}  // namespace

// Each step makes the next read possible: the size must cover the header, then the whole patch
// table, then each patch's start, and only then are its layers parsed and checked. PatchAt and the
// walks over an added bank rely on this and do not test again.
int SNDI_checkbank(const uint8_t* image) {
    if (!image) return SND_ERR_BADHANDLE;
    const uint32_t size = SNDI_imagesize(image);
    if (size < 20) return SND_ERR_BADHANDLE;
    const uint32_t count = PatchCount(image);
    if (20 + 4 * uint64_t(count) > size) return SND_ERR_BADHANDLE;
    for (uint32_t n = 0; n < count; ++n) {
        const uint32_t entry = 20 + 4 * n;
        const uint32_t value = BYTES_get32(image + entry);
        if (value == 0) continue;
        const uint32_t patch = entry + value;  // wraps as the address sum does
        // The patch must lie past the header and leave four bytes for the word that is skipped.
        // The test against size comes before the subtraction, which would otherwise wrap.
        if (patch < 20 || patch >= size || size - patch < 4) return SND_ERR_BADHANDLE;
        bool good = true;
        // The walk stops at the first layer that fails, and EachLayer then answers true, so both
        // its result and good have to be looked at.
        if (!EachLayer(image, image + patch + 4, [&](const SNDI_LAYER& l) { return good = SNDI_preparelayer(&l, image, size); }) || !good)
            return SND_ERR_BADHANDLE;
    }
    return SND_OK;
}

// Sends each of the layer's events to each registered callback. Here event 0 goes out when a bank
// is added, 1 when a layer starts and 2 before the bank is removed.
void SNDI_notifysample(const SNDI_LAYER* l, int32_t event) {
    for (int32_t e = 0; e < 4 && l->events[e].value; ++e) {
        SNDI_SAMPLEEVENT record{event, 0, nullptr, 0};
        // Up to four leading bytes form the id, high byte first, and the rest is the data. Bytes
        // 0, 0, 1, 2, 9 give id 258 and one data byte; an event shorter than four bytes gives a
        // shorter id and no data.
        const uint32_t idbytes = l->events[e].length < 4 ? l->events[e].length : 4;
        for (uint32_t k = 0; k < idbytes; ++k) record.id = int32_t(uint32_t(record.id) << 8 | l->events[e].value[k]);
        record.data = l->events[e].value + idbytes;
        record.length = l->events[e].length - idbytes;
        for (int32_t c = 0; c < SNDI_samplecallbackcount; ++c) SNDI_samplecallbacks[c](&record);
    }
}

// Describes a patch by its first layer alone. Each of the three outputs may be null, and the data
// pointers lead into the bank's image.
int SNDBANK_patchinfo(int32_t bank, int32_t patch, SNDI_FORMAT* format, SNDBANK_SAMPLEINFO* sample,
                      SNDBANK_LOOPINFO* loop) {
    if (!SNDI_initialised()) return SND_ERR_NOTINIT;
    const uint8_t* image = SNDI_bankimage(bank);
    if (!image || patch < 0 || uint32_t(patch) >= PatchCount(image)) return SND_ERR_BADHANDLE;
    const uint8_t* at = PatchAt(image, uint32_t(patch));
    if (!at) return SND_ERR_BADHANDLE;
    SNDI_LAYER first;
    bool found = false;
    // Returning false ends the walk after one layer. found is needed because first stays unset
    // when that layer cannot be read.
    EachLayer(image, at, [&](const SNDI_LAYER& l) {
        first = l;
        found = true;
        return false;
    });
    if (!found) return SND_ERR_BADHANDLE;
    if (format) *format = SNDI_FORMAT{uint16_t(first.rate), first.channels, first.codec};
    if (sample) {
        *sample = SNDBANK_SAMPLEINFO{};
        sample->length = uint32_t(first.length);
        sample->subtype = first.subtype;
        sample->need = first.need;
        for (int32_t k = 0; k < first.channels; ++k) sample->data[k] = image + first.dataoffset[k];
    }
    if (loop) *loop = SNDBANK_LOOPINFO{first.loopstart, first.loopend};
    return SND_OK;
}

const uint8_t* SNDI_bankimage(int32_t bank) { return ValidHandle(bank) ? SNDI_banks[bank].image : nullptr; }

// Returns 8 on success, not SND_OK, and passes the handle through bank, which may be null. The
// caller keeps ownership of the image.
int SNDBANK_add(int32_t* bank, const void* image, uint32_t size) {
    if (!SNDI_initialised()) return SND_ERR_NOTINIT;
    // The header's size words say how far the checks read: the block must hold that much.
    enum { kHeaderBytes = 20 };
    if (!image || size < kHeaderBytes || SNDI_imagesize(static_cast<const uint8_t*>(image)) > size)
        return SND_ERR_BADHANDLE;
    int32_t slot = -1;
    for (int32_t i = 0; i < SNDI_bankcount && slot < 0; ++i)
        if (!SNDI_banks[i].image && !SNDI_banks[i].busy) slot = i;
    if (slot < 0) return SND_ERR_NOSLOT;
    // While busy, the slot is neither a valid handle nor free for another add, so the checks run
    // on an image nobody can play yet.
    SNDI_banks[slot].busy = 1;
    const int r = SNDI_checkbank(static_cast<const uint8_t*>(image));
    SNDI_banks[slot].busy = 0;
    if (r < 0) return r;
    SNDI_banks[slot].image = static_cast<const uint8_t*>(image);
    // Registers the routine that removes all banks, so it is set once there is a bank to remove.
    SNDI_bankhook = BankHook;
    NotifyBank(SNDI_banks[slot].image, 0);
    if (bank) *bank = slot;
    return 8;
}

// A bank of -1 removes all of them and is not an error when there are none. The callbacks run
// before FreeSlot because they need the image, and both happen under the lock.
int SNDBANK_remove(int32_t bank) {
    if (!SNDI_initialised()) return SND_ERR_NOTINIT;
    if (bank != -1 && !ValidHandle(bank)) return SND_ERR_BADHANDLE;
    SNDSYS_lock();
    for (int32_t i = 0; i < SNDI_bankcount; ++i)
        if ((bank == -1 || bank == i) && ValidHandle(i)) {
            NotifyBank(SNDI_banks[i].image, 2);
            FreeSlot(i);
        }
    SNDSYS_unlock();
    return SND_OK;
}

int SNDBANK_size(int32_t bank) {
    if (!SNDI_initialised()) return SND_ERR_NOTINIT;
    if (!ValidHandle(bank)) return SND_ERR_BADHANDLE;
    return int(SNDI_imagesize(SNDI_banks[bank].image));
}

int SNDBANK_move(void* address, int32_t bank) {
    if (!SNDI_initialised()) return SND_ERR_NOTINIT;
    if (!ValidHandle(bank) || !address) return SND_ERR_BADHANDLE;
    SNDSYS_lock();
    // memmove lets the new place overlap the old one, as when a bank slides down within a buffer.
    // Offsets in the image count from the image or from their own entry, so the contents need no
    // change.
    std::memmove(address, SNDI_banks[bank].image, SNDI_imagesize(SNDI_banks[bank].image));
    SNDI_banks[bank].image = static_cast<const uint8_t*>(address);
    SNDSYS_unlock();
    return SND_OK;
}

namespace {

int32_t Clamp127(int32_t v) { return v < 0 ? 0 : v > 127 ? 127 : v; }

// Fills the allocated voices of one layer.
void FillVoices(int32_t handle, int32_t flags, int32_t bank, int32_t patch, const SNDI_LAYER& l,
                const SND_PLAYPARAMS& p, int32_t playpitch) {
    // The low byte of a handle is the index of the lead voice, which lists the voices of all
    // channels.
    const int32_t lead = handle & 0xFF;
    SNDI_VOICE* v = SNDI_voice(lead);
    // The random variation is clamped to 0 to 127 before velocity scales it: volume 100 at
    // velocity 64 gives 6400 / 127 = 50.
    const int32_t factor = Clamp127(l.volume + SNDI_randvariation(l.volumerange)) * p.velocity / 127;
    const int32_t pan = Clamp127(l.panposition + SNDI_randvariation(l.panrange));
    for (int32_t k = 0; k < l.channels; ++k) {
        SNDI_VOICE* c = SNDI_voice(v->channelvoices[k]);
        c->flags = uint16_t(flags);
        c->codec = l.codec;
        // Only the lead voice carries the real channel count. FreeSet walks the set by it, while
        // the others count as single voices.
        c->channels = k == 0 ? l.channels : 1;
        c->samplerate = uint16_t(l.rate);
        c->samplelength = uint32_t(l.length);
        c->loopend = l.loopstart >= 0 ? l.loopend : -1;
        c->bank = int16_t(bank);
        c->patch = uint16_t(patch);
        c->lfe = l.channels == 6 && k == 5;
    }
    v->level = p.level;
    v->fadelevel = float(p.volume) / 127.0f;
    v->fadestep = 0.0f;
    v->volumefactor = uint8_t(factor);
    v->volumecurve = reinterpret_cast<const int8_t*>(l.volumecurve);
    v->bendcurve = reinterpret_cast<const int8_t*>(l.bendcurve);
    v->leveltable = reinterpret_cast<const int8_t*>(l.leveltable);
    v->leveltablelength = l.leveltable ? l.leveltablelength : 0;
    v->pitchtable = reinterpret_cast<const int8_t*>(l.pitchtable);
    v->pitchtablelength = l.pitchtable ? l.pitchtablelength : 0;
    v->pitchdepth = int16_t(l.pitchdepth);
    v->bendrange = int16_t(l.bendrange * 100);
    v->bend = p.bend;
    v->volumesequence = l.volumesequence;
    v->seqsteps = uint8_t(l.volumesequence ? l.sequencesteps : 1);
    v->seqcurrent = 0;
    v->seqposition = int32_t(l.initiallevel) << 16;
    SNDI_loadstep(v);
    // Both draws need a non-zero table length, which also keeps the pitch modulus from being 0.
    // The level draw is limited by levelrandom, the pitch draw by the full table length.
    v->levelindex = l.levelrandom && v->leveltablelength ? int32_t(SNDI_rand() % uint32_t(l.levelrandom)) : 0;
    v->pitchindex = l.pitchrandom && v->pitchtablelength ? int32_t(SNDI_rand() % uint32_t(v->pitchtablelength)) : 0;
    // Key 67 on root key 60 adds 700 cents. playpitch is common to all layers of one play, while
    // the pitchrange variation is drawn anew for each layer.
    v->basecents = l.finetune + (int32_t(p.key) - l.rootkey) * 100 + playpitch + SNDI_randvariation(l.pitchrange);
    v->multiplier = p.rate;
    v->stretch = p.stretch;
    v->ratio = 0;
    SNDI_computerate(lead);
    v->baseangle = uint16_t(SNDI_pancurve(pan));
    for (int32_t k = 0; k < 6; ++k)
        v->angleoffsets[k] = k < l.channels ? uint16_t(SNDI_sourceangle(l.channels, k) + l.angles[k]) : 0;
    if (l.channels == 1) {
        // The sum is cut to 16 bits, so it wraps at 65536. Azimuth and spread from the parameters
        // apply to mono layers only; a layer with more channels uses its own angles.
        v->azimuth = SNDI_config()->channels <= 1 ? 0 : uint16_t(v->angleoffsets[0] + p.azimuth + v->baseangle);
        v->spread = p.spread;
    } else {
        v->spread = 0;
    }
    v->patchsend = l.fxsend;
    v->voicesend[0] = v->voicesend[1] = p.fxsend;
    SNDI_computefxsend(lead, 0);
    SNDI_computefxsend(lead, 1);
    SNDI_computevolume(lead);
}

// Gives back the voices of a set whose output could not be bound, so that StartVoice can try the
// next kind without leaking them.
void FreeSet(int32_t handle) {
    SNDI_VOICE* v = SNDI_voice(handle & 0xFF);
    for (int32_t k = v->channels - 1; k >= 0; --k)
        if (SNDI_VOICE* c = SNDI_voice(v->channelvoices[k])) c->state = SNDI_FREE, c->bank = -1;
}

int StartVoice(int32_t bank, int32_t patch, const uint8_t* image, const SNDI_LAYER& l, const SND_PLAYPARAMS& p,
               int32_t playpitch) {
    const SNDSYS_CONFIG* c = SNDI_config();
    int32_t index = 0;
    // Goes through the kinds of voice that suit the layer until one can be both allocated and
    // bound; a zero from SNDI_matchkind ends the search. index carries the position from one call
    // to the next.
    while (int32_t flags = SNDI_matchkind(&index, l.need, l.channels)) {
        const bool software = flags & 0x04;
        // Software voices come first in the voice table and hardware voices follow. With 32 and 16
        // of them, hardware allocation searches from 32 up to, but not including, 48.
        const int32_t first = software ? 0 : c->swvoices;
        const int32_t end = software ? c->swvoices : c->swvoices + c->hwvoices;
        int32_t handle;
        if (SNDI_allocvoices(l.channels, l.priority, &handle, first, end) < 0) continue;
        FillVoices(handle, flags, bank, patch, l, p, playpitch);
        const int32_t lead = handle & 0xFF;
        if (SNDI_bindlayer(&l, image, lead, 0, 0, p.lowpass, p.highpass) < 0) {
            FreeSet(handle);
            continue;
        }
        // Pan and volume go to the bound output, so they come after the bind.
        SNDI_applypan(lead);
        SNDI_applyvolume(lead);
        SNDI_notifysample(&l, 1);
        return handle;
    }
    return SND_ERR_NOSLOT;
}

}  // namespace

// Starts all matching layers or none: when one fails, those already started are released and its
// error is returned. On success the handle of the first started layer stands for the whole set.
int SNDBANK_play(int32_t bank, int32_t patch, const SND_PLAYPARAMS* params) {
    if (!SNDI_initialised()) return SND_ERR_NOTINIT;
    const uint8_t* image = SNDI_bankimage(bank);
    if (!image) return SND_ERR_BADHANDLE;
    if (patch < 0 || uint32_t(patch) >= PatchCount(image)) return SND_ERR_BADHANDLE;
    const uint8_t* at = PatchAt(image, uint32_t(patch));
    if (!at) return SND_ERR_BADHANDLE;
    SND_PLAYPARAMS p;
    if (params)
        p = *params;
    else
        SND_defaultplayparams(&p);
    SNDSYS_lock();
    const int32_t group = SNDI_newgroup();
    SNDI_TAGREADER r{at, image + SNDI_imagesize(image), 0, 0, nullptr, 0};
    int32_t started[64];
    int32_t n = 0;
    int result = SND_ERR_NOSLOT;
    int32_t playpitch = 0;
    bool firstlayer = true;
    int more = 1;
    while (more == 1 && n < 64) {
        SNDI_LAYER l;
        more = SNDI_parselayer(&r, &l);
        if (more < 0) break;
        // Drawn once, from the first layer even if the note is outside its ranges, so that all
        // layers shift by the same amount and stay in tune with each other.
        if (firstlayer) playpitch = SNDI_randvariation(l.playpitchrange);
        firstlayer = false;
        if (p.velocity < l.velocitylow || p.velocity > l.velocityhigh || p.key < l.keylow || p.key > l.keyhigh)
            continue;
        result = StartVoice(bank, patch, image, l, p, playpitch);
        if (result < 0) {
            for (int32_t k = 0; k < n; ++k)
                if (SNDI_voiceindex(started[k]) >= 0) SNDI_releasevoice(started[k] & 0xFF);
            SNDSYS_unlock();
            return result;
        }
        started[n++] = result;
    }
    int32_t alive[64];
    int32_t m = 0;
    // A voice started earlier in this loop may be gone by now, so each handle is looked up again
    // before its voice is grouped.
    for (int32_t k = 0; k < n; ++k)
        if (SNDI_voiceindex(started[k]) >= 0) alive[m++] = started[k] & 0xFF;
    // A lone voice gets group 0. Two or more share the new group number, and the last of them is
    // marked as leader.
    if (m == 1) SNDI_voice(alive[0])->group = 0;
    for (int32_t k = 0; m > 1 && k < m; ++k) {
        SNDI_voice(alive[k])->group = uint8_t(group);
        SNDI_voice(alive[k])->leader = k == m - 1;
    }
    SNDSYS_unlock();
    if (m == 0) return result;
    return started[0];
}
