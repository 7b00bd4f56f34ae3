/*
 * Builds decoder units and holds the PCM decoders. The register calls fill a table of families by
 * variants; SNDDEC_create turns a codec code into a row, picks the variant and lets the entry's
 * opener set up the unit, whose process callback then yields floats on each pull. Registration
 * therefore has to come before the first create. One-shot and looped reads take samples straight
 * from the caller's memory, while streamed reads pull blocks from a feeder and report one call
 * later how much they used. Decoders of coded streams can share that feeder logic through
 * SNDDEC_feedopen and SNDDEC_feedread.
 */
#include "snd/snddec.h"

#include <cstring>

#include <xmmintrin.h>

#include "snd/sndcpu.h"
#include "snd/sndheap.h"
#include "snd/sndmixfn.h"
#include "snd/sndstrm.h"
#include "snd/sndvoice.h"

SNDDEC_CODEC SNDDEC_codectable[SNDDEC_FAMILIES * 3];

namespace {

// Indexed by the raw byte: entry 0x80 holds -32768 and entry 0x7F holds 32512. The entries are
// zero, and 8-bit samples silent, until SNDDEC_builds8table has run.
float gS8[256];
SNDDEC_ALLOCFN gAlloc;
SNDDEC_FREEFN gFree;

// These values are row numbers in SNDDEC_codectable, three entries to a row, so looped ADPCM sits
// at 2 * 3 + 1 = 7.
enum { FAMILY_PCM8, FAMILY_PCM16, FAMILY_ADPCM, FAMILY_SPEECH, FAMILY_SPEECH2 };

// Both PCM families get the same three openers; the sample width travels in is16, not in the
// family.
void RegisterPcm(int32_t family) {
    SNDDEC_register(family, {SNDDEC_pcmopen, sizeof(SNDDEC_PCM)}, {SNDDEC_pcmloopopen, sizeof(SNDDEC_PCMLOOP)},
             {SNDDEC_pcmstreamopen, sizeof(SNDDEC_PCMSTREAM)});
}

// Codecs that cannot seek restart a loop from loop data stored apart from the sample.
bool NeedsLoopData(int32_t family, int32_t subtype) {
    return family == FAMILY_SPEECH || family == FAMILY_SPEECH2 || (family == FAMILY_ADPCM && subtype >= 2);
}

// first and n count samples, not bytes: with first = 10, 16-bit reading starts 20 bytes into data
// and 8-bit reading 10 bytes in.
void Convert(const uint8_t* data, int32_t is16, uint32_t first, int32_t n, float* out) {
    if (is16) {
        const int16_t* from = reinterpret_cast<const int16_t*>(data) + first;
        SNDMIX_tofloatfn(n, from, out);
        // The voice's next block most likely goes on from here: its samples are asked for from
        // memory now, so that they are at hand when the mixer comes back to the voice after the
        // others. (A hint only: it never faults, and the values read do not depend on it.)
        const char* next = reinterpret_cast<const char*>(from + n);
        // One request per 64 bytes: n = 256 covers the next 512 bytes with 8 requests.
        for (int32_t byte = 0; byte < 2 * n; byte += 64) _mm_prefetch(next + byte, _MM_HINT_T0);
    } else {
        SNDDEC_s8tofloat(n, reinterpret_cast<const int8_t*>(data) + first, out);
    }
}

}  // namespace

// Registering a family again replaces its three entries. An entry whose open is null makes
// SNDDEC_create refuse that variant.
void SNDDEC_register(int32_t family, SNDDEC_CODEC oneshot, SNDDEC_CODEC looped, SNDDEC_CODEC streamed) {
    SNDDEC_codectable[family * 3 + SNDDEC_ONESHOT] = oneshot;
    SNDDEC_codectable[family * 3 + SNDDEC_LOOPED] = looped;
    SNDDEC_codectable[family * 3 + SNDDEC_STREAMED] = streamed;
}

// An unknown code lands in the 8-bit row but with is16 set, which works because both PCM rows
// share their openers. The 8-bit family must therefore be registered even if only such codes are
// played.
int32_t SNDDEC_family(int32_t code, int32_t* is16) {
    *is16 = code == 9 ? 0 : 1;
    switch (code) {
        case 9: return FAMILY_PCM8;
        case 8: return FAMILY_PCM16;
        case 10: return FAMILY_ADPCM;
        case 4: return FAMILY_SPEECH;
        case 22: return FAMILY_SPEECH2;
        case 16: return 5;
        case 23: return 6;
        case 64: return 7;
        default: return FAMILY_PCM8;  // with is16 set: plain 16-bit PCM
    }
}

void SNDDEC_builds8table(void) {
    for (int b = 0; b < 256; ++b) gS8[b] = float(int8_t(uint8_t(b))) * 256.0f;
}

void SNDDEC_s8tofloat(int32_t count, const int8_t* src, float* dst) {
    // The cast to unsigned keeps a negative sample from indexing before the table: -1 reads entry
    // 255.
    for (int32_t i = count - 1; i >= 0; --i) dst[i] = gS8[uint8_t(src[i])];
}

void SNDDEC_registerpcm8(void) {
    SNDDEC_builds8table();
    RegisterPcm(FAMILY_PCM8);
}

void SNDDEC_registerpcm16(void) { RegisterPcm(FAMILY_PCM16); }

// The PCM decoders keep the data pointer and read through it on each pull, so the sample must
// outlive the unit.
SNDUNIT* SNDDEC_create(const void* data, const void* loopdata, int32_t code, int32_t loopstart, int32_t loopend,
                       int32_t channels, int32_t length, int32_t voice, int32_t subtype,
                       SNDDEC_POSITIONFN* positionquery) {
    int32_t is16 = 1;
    int32_t family = SNDDEC_family(code, &is16);
    // Missing data wins over a loop: null data with loopend 7 is still a stream. A loopend of 0
    // means no loop at all.
    int32_t variant = !data ? SNDDEC_STREAMED : loopend > 0 ? SNDDEC_LOOPED : SNDDEC_ONESHOT;
    const SNDDEC_CODEC& entry = SNDDEC_codectable[family * 3 + variant];
    if (!entry.open) return nullptr;
    if (variant == SNDDEC_LOOPED && !loopdata && NeedsLoopData(family, subtype)) return nullptr;
    // The size covers the decoder's whole struct. Its first member is the SNDUNIT, which is what
    // lets the openers and reads cast the unit pointer to their own type.
    SNDUNIT* unit = static_cast<SNDUNIT*>(SNDI_alloc(entry.size));
    if (!unit) return nullptr;
    unit->tag = 0;
    unit->destroy = nullptr;
    unit->destroyed = 0;
    SNDDEC_PARAMS params{data, loopdata, channels, length, loopstart, loopend, is16,
                         voice, int32_t(SNDDEC_features), subtype, nullptr};
    if (entry.open(unit, &params) < 0) {  // the opener could not get its decoder
        SNDI_free(unit);
        return nullptr;
    }
    // Streamed PCM has no position query and hands back null here, so the caller must test the
    // pointer before calling it.
    if (positionquery) *positionquery = params.positionquery;
    return unit;
}

// Serves both SNDDEC_PCM and SNDDEC_PCMLOOP: position follows unit and data in each, so the two
// structs must keep the same leading fields. For a loop the value falls back to loopstart at each
// turn.
int32_t SNDDEC_position(SNDUNIT* unit) { return int32_t(reinterpret_cast<SNDDEC_PCM*>(unit)->position); }

int32_t SNDDEC_findfeeder(int32_t voice) {
    for (int32_t slot = 0; slot < SNDI_MAXSTREAMS; ++slot) {
        int32_t bound = SNDI_feedervoice(slot);
        // Handle 0x305 matches voice 5. Negative handles are ruled out first, since the low byte
        // of -1 would match voice 255.
        if (bound >= 0 && (bound & 0xFF) == voice) return slot;  // the handle's low byte
    }
    return -1;
}

void SNDDEC_zero(float* out, int32_t n) {
    if (n > 0) std::memset(out, 0, size_t(n) * sizeof(float));
}

void SNDDEC_feedopen(SNDDEC_FEED* feed, int32_t voice) {
    feed->block = nullptr;
    feed->blocklength = 0;
    feed->blockpos = 0;
    // The feeder is bound to the group's leading voice, so a second channel looks it up through
    // its leader and differs only in channel. The lookup happens once, so the feeder must be bound
    // before the unit is opened.
    feed->feeder = SNDDEC_findfeeder(SNDI_groupleader(voice));
    feed->channel = uint8_t(SNDI_groupslot(voice));
    feed->handed = 0;
}

int32_t SNDDEC_feedread(SNDDEC_FEED* f, SNDUNIT* unit, SNDDEC_FEEDDECODE decode, SNDDEC_FEEDSTART start,
                        int32_t count, float* out) {
    // Taken samples are reported one call later, while their block is still in use.
    if (f->handed) {
        SNDI_feederconsumed(f->feeder, f->channel, f->handed);
        f->handed = 0;
    }
    const uint8_t* none = reinterpret_cast<const uint8_t*>(intptr_t(-1));
    int32_t result = 0;
    while (count > 0) {
        int32_t got;
        // A block without data for this channel still uses up its length in zeros, which keeps the
        // channel in step with the others.
        if (f->block == none) {
            got = f->blocklength - f->blockpos < count ? f->blocklength - f->blockpos : count;
            SNDDEC_zero(out, got);
        } else {
            // Before the first block there is nothing to decode, and 0 samples leads straight to
            // the fetch below. Later, a decode that returns less than count means the block is
            // used up.
            got = f->block ? decode(unit, out, count) : 0;
        }
        f->blockpos += got;
        f->handed += got;
        result += got;
        out += got;
        count -= got;
        if (count <= 0) break;
        int32_t length = 0, flag = 0;
        uint32_t bytes = 0;
        const void* block = SNDI_feederget(f->feeder, f->channel, &length, &flag, &bytes);
        if (!block) {
            // With nothing delivered the output stays untouched and the result is 0, so the caller
            // must go by the result and not read the buffer.
            if (result) SNDDEC_zero(out, count);
            return result;
        }
        f->block = static_cast<const uint8_t*>(block);
        f->blocklength = length & 0x7FFFFFFF;  // bit 31 marks a continuation
        f->blockpos = 0;
        if (f->block != none) start(unit, f->block, f->blocklength, flag, bytes);
    }
    return result;
}

void SNDDEC_setalloc(SNDDEC_ALLOCFN fn) { gAlloc = fn; }
void SNDDEC_setfree(SNDDEC_FREEFN fn) { gFree = fn; }
// Both hooks are optional: without one, allocation yields null and freeing does nothing.
void* SNDDEC_alloc(uint32_t size) { return gAlloc ? gAlloc(size) : nullptr; }
void SNDDEC_free(void* block) {
    if (gFree) gFree(block);
}

// ---- PCM ----------------------------------------------------------------------------------

int SNDDEC_pcmopen(SNDUNIT* unit, SNDDEC_PARAMS* params) {
    SNDDEC_PCM* pcm = reinterpret_cast<SNDDEC_PCM*>(unit);
    unit->process = SNDDEC_pcmread;
    pcm->data = static_cast<const uint8_t*>(params->data);
    pcm->position = 0;
    pcm->length = uint32_t(params->length);
    pcm->is16 = params->is16;
    params->positionquery = SNDDEC_position;
    return 0;
}

// Returns 1 while samples remain and -1 on the call after the last. With length 10 and count 16,
// the first call gives 10 samples and 6 zeros and leaves position at 16; the next returns -1 and
// writes nothing.
int32_t SNDDEC_pcmread(SNDUNIT* unit, int32_t count, float*, float* out, int32_t) {
    SNDDEC_PCM* pcm = reinterpret_cast<SNDDEC_PCM*>(unit);
    uint32_t position = pcm->position;
    if (position >= pcm->length) return -1;
    uint32_t end = position + uint32_t(count);
    pcm->position = end;
    if (end < pcm->length) {
        Convert(pcm->data, pcm->is16, position, count, out);
        return 1;
    }
    int32_t left = int32_t(pcm->length - position);
    Convert(pcm->data, pcm->is16, position, left, out);
    SNDDEC_zero(out + left, count - left);
    return 1;
}

int SNDDEC_pcmloopopen(SNDUNIT* unit, SNDDEC_PARAMS* params) {
    SNDDEC_PCMLOOP* pcm = reinterpret_cast<SNDDEC_PCMLOOP*>(unit);
    unit->process = SNDDEC_pcmloopread;
    pcm->data = static_cast<const uint8_t*>(params->data);
    pcm->position = 0;
    // The loop end alone bounds the reading; params->length is not used by this variant.
    pcm->loopend = uint32_t(params->loopend);
    // A loop starting past its end would read on without bound.
    pcm->loopstart = params->loopstart < 0 ? 0 : uint32_t(params->loopstart);
    // With loopstart 9 and loopend 7 both become 7, and sample 7 repeats.
    if (pcm->loopstart > pcm->loopend) pcm->loopstart = pcm->loopend;
    pcm->is16 = params->is16;
    params->positionquery = SNDDEC_position;
    return 0;
}

int32_t SNDDEC_pcmloopread(SNDUNIT* unit, int32_t count, float*, float* out, int32_t) {
    SNDDEC_PCMLOOP* pcm = reinterpret_cast<SNDDEC_PCMLOOP*>(unit);
    while (count > 0) {
        // The end is inclusive, hence the + 1. For a loop from 4 to 7 and count 20 the passes are
        // 8, 4, 4 and 4 samples.
        uint32_t span = pcm->loopend - pcm->position + 1;
        int32_t n = span < uint32_t(count) ? int32_t(span) : count;
        Convert(pcm->data, pcm->is16, pcm->position, n, out);
        pcm->position += uint32_t(n);
        count -= n;
        out += n;
        if (pcm->position > pcm->loopend) pcm->position = pcm->loopstart;
    }
    return 1;
}

int SNDDEC_pcmstreamopen(SNDUNIT* unit, SNDDEC_PARAMS* params) {
    SNDDEC_PCMSTREAM* pcm = reinterpret_cast<SNDDEC_PCMSTREAM*>(unit);
    unit->process = SNDDEC_pcmstreamread;
    pcm->block = nullptr;
    // A length of -1 below a position of 0 makes the first read fetch a block at once.
    pcm->blocklength = -1;
    pcm->blockpos = 0;
    pcm->feeder = SNDDEC_findfeeder(SNDI_groupleader(params->voice));
    pcm->channel = uint8_t(SNDI_groupslot(params->voice));
    pcm->handed = 0;
    pcm->is16 = uint8_t(params->is16);
    params->positionquery = nullptr;
    return 0;
}

// An empty feeder gives 0, not the -1 of a finished one-shot, so a stream that runs dry can go on
// when the next block arrives.
int32_t SNDDEC_pcmstreamread(SNDUNIT* unit, int32_t count, float*, float* out, int32_t) {
    SNDDEC_PCMSTREAM* pcm = reinterpret_cast<SNDDEC_PCMSTREAM*>(unit);
    // Taken samples are reported one call later, while their block is still in use.
    if (pcm->handed) {
        SNDI_feederconsumed(pcm->feeder, pcm->channel, pcm->handed);
        pcm->handed = 0;
    }
    int32_t handed = 0;
    while (count > 0) {
        if (pcm->blockpos >= pcm->blocklength) {
            int32_t length = 0, flag = 0;
            const void* block = SNDI_feederget(pcm->feeder, pcm->channel, &length, &flag);
            if (!block) {
                if (handed) SNDDEC_zero(out, count);
                break;
            }
            pcm->block = static_cast<const uint8_t*>(block);
            pcm->blockpos = 0;
            pcm->blocklength = length & 0x7FFFFFFF;  // bit 31 marks a continuation
        }
        int32_t left = pcm->blocklength - pcm->blockpos;
        int32_t n = left < count ? left : count;
        if (pcm->block == reinterpret_cast<const uint8_t*>(intptr_t(-1)))
            SNDDEC_zero(out, n);  // the block carries nothing for this channel
        else
            Convert(pcm->block, pcm->is16, uint32_t(pcm->blockpos), n, out);
        pcm->blockpos += n;
        out += n;
        count -= n;
        handed += n;
    }
    pcm->handed = handed;
    return handed;
}
