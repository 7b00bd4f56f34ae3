/*
 * Decodes blocks of 4-bit ADPCM, or of raw 16-bit samples, into floats and plays them as one-shot,
 * looped or streamed sound units. An open function allocates a decoder for its unit, and the
 * unit's process call then pulls samples through SNDDEC_adpcmdecode, which runs the block
 * function. A run of data is set by SNDDEC_adpcmstart and must be used up before the next start is
 * accepted. The two-sample history lives in the decoder's job and carries over from run to run
 * unless it is set anew, which is what looping and streaming rely on.
 */
#include "snd/sndadpcm.h"

#include <cstddef>
#include <cstring>

#include "snd/sndstrm.h"
#include "snd/sndvoice.h"

// Both variants hand out SNDDEC_position as their position query, so the field must lie where
// SNDDEC_PCM has it. The streamed variant offers no query and needs no such check.
static_assert(offsetof(SNDDEC_ADPCM, position) == offsetof(SNDDEC_PCM, position));
static_assert(offsetof(SNDDEC_ADPCMLOOP, position) == offsetof(SNDDEC_PCM, position));

namespace {

const float kC1[4] = {0.0f, 0.9375f, 1.796875f, 1.53125f};
const float kC2[4] = {0.0f, 0.0f, -0.8125f, -0.859375f};

// Signed nibble times 2^(12 - s), worked out once. With s = 0, nibble 8 is -8 * 4096 = -32768;
// with s = 12, nibble 15 is -1. Rows 13 to 15 are zero, which also keeps the shift count from
// going negative.
struct StepTable {
    float t[16][16];
    StepTable() {
        for (int s = 0; s < 16; ++s)
            for (int n = 0; n < 16; ++n) t[s][n] = s > 12 ? 0.0f : float((n < 8 ? n : n - 16) * (1 << (12 - s)));
    }
};
const StepTable kSteps;

// Big-endian; the cast to int16_t brings the sign back, so FF FE gives -2.
int16_t Be16(const uint8_t* p) { return int16_t(uint16_t(p[0] << 8 | p[1])); }

}  // namespace

// The history is kept apart from the output, so a raw block's samples come out as they stand.
void SNDDEC_adpcmblock(SNDDEC_ADPCMJOB* job) {
    float h1 = job->h1, h2 = job->h2;
    const uint8_t* src = job->source;
    float* dst = job->dest;
    // Works in whole blocks: a count that is no multiple of SNDDEC_ADPCMSAMPLES still writes the
    // full last block, so dest needs room for it.
    while (job->count > 0) {
        job->count -= SNDDEC_ADPCMSAMPLES;
        if (src[0] == SNDDEC_ADPCMRAWMARK) {
            // A raw block brings its own history in bytes 1 to 4, newest first, which replaces the
            // running one for the block that follows.
            h1 = float(Be16(src + 1));
            h2 = float(Be16(src + 3));
            for (int i = 0; i < SNDDEC_ADPCMSAMPLES; ++i) dst[i] = float(Be16(src + 5 + 2 * i));
            src += SNDDEC_ADPCMRAW;
        } else {
            // Predictor indices past the four pairs do not occur in good data: take the last pair.
            int p = src[0] >> 4;
            if (p > 3) p = 3;
            const float c1 = kC1[p], c2 = kC2[p];
            const float* t = kSteps.t[src[0] & 15];
            for (int i = 0; i < SNDDEC_ADPCMSAMPLES; ++i) {
                const uint8_t b = src[1 + i / 2];
                // The high nibble comes first.
                const int n = i & 1 ? b & 15 : b >> 4;
                // Newest sample times c1, plus the step, plus the one before times c2. With header
                // 0x1C (pair 1, s = 12), h1 = 100 and nibble 3 this is 93.75 + 3 = 96.75. Nothing
                // is rounded or clamped, and the unrounded value feeds the next sample.
                const float a = h1 * c1 + t[n];
                const float y = a + h2 * c2;
                dst[i] = y;
                h2 = h1;
                h1 = y;
            }
            src += SNDDEC_ADPCMBLOCK;
        }
        dst += SNDDEC_ADPCMSAMPLES;
    }
    // Source and history go back into the job so that the next call carries on from here; the
    // decoder sets count and dest afresh each time.
    job->h1 = h1;
    job->h2 = h2;
    job->source = src;
    job->dest = dst;
}

void SNDDEC_adpcminit(SNDDEC_ADPCMSTATE* s) {
    s->blockfn = SNDDEC_adpcmblock;
    s->leftover = 0;
    s->remaining = 0;
    s->bytes = 0;
    s->leftoverptr = s->buffer;
    s->slots[0] = s->slots[1] = 0.0f;
    s->job = SNDDEC_ADPCMJOB{0, 0.0f, 0.0f, nullptr, nullptr};
}

int SNDDEC_adpcmstart(SNDDEC_ADPCMSTATE* s, const void* data, uint32_t bytes, int32_t samples) {
    // A refused start changes nothing. An accepted one leaves the history alone, so the new data
    // continues from the last block decoded.
    if (!data || s->remaining != 0) return -1;
    s->remaining = samples;
    s->bytes = bytes;
    s->job.source = static_cast<const uint8_t*>(data);
    return 0;
}

// Serves a request in three steps: samples left from the last block, whole blocks straight into
// out, then a final part block by way of the buffer. With B samples a block, asking for B + 3
// leaves B - 3 in the buffer; asking for B next takes those and 3 from a new block.
int32_t SNDDEC_adpcmdecode(SNDDEC_ADPCMSTATE* s, float* out, int32_t n) {
    if (s->remaining <= 0) return 0;
    if (n > s->remaining) n = s->remaining;
    if (n <= 0) return 0;
    int32_t delivered = 0;
    if (s->leftover > 0) {
        const int32_t k = s->leftover < n ? s->leftover : n;
        std::memcpy(out, s->leftoverptr, size_t(k) * sizeof(float));
        out += k;
        s->leftoverptr += k;
        s->leftover -= k;
        s->remaining -= k;
        n -= k;
        delivered += k;
    }
    const int32_t whole = SNDDEC_ADPCMSAMPLES * (n / SNDDEC_ADPCMSAMPLES);
    if (whole > 0) {
        s->job.count = whole;
        s->job.dest = out;
        s->blockfn(&s->job);
        s->remaining -= whole;
        delivered += whole;
        out += whole;
    }
    const int32_t rest = n - whole;
    if (rest > 0) {
        s->job.count = rest;
        s->job.dest = s->buffer;
        s->blockfn(&s->job);
        s->remaining -= rest;
        s->leftoverptr = s->buffer + rest;
        s->leftover = SNDDEC_ADPCMSAMPLES - rest;
        std::memcpy(out, s->buffer, size_t(rest) * sizeof(float));
        delivered += rest;
    }
    // What is left of the final block is padding; dropped here, it can't be played ahead of the
    // next run.
    if (s->remaining < 1) s->leftover = 0;
    return delivered;
}

// This is the history after the last block decoded, which is ahead of the samples delivered while
// some are left over.
void SNDDEC_adpcmgethistory(const SNDDEC_ADPCMSTATE* s, float* history) {
    history[0] = s->job.h1;
    history[1] = s->job.h2;
}

void SNDDEC_adpcmsethistory(SNDDEC_ADPCMSTATE* s, const float* history) {
    s->job.h1 = history[0];
    s->job.h2 = history[1];
}

// Walks the block marks to find how many bytes the samples take, a part block counting as a whole
// one. Gives -1 if the data ends first, and 0 for no samples.
int32_t SNDDEC_adpcmbytes(const uint8_t* data, uint32_t available, int32_t samples) {
    uint32_t at = 0;
    for (int32_t left = samples; left > 0; left -= SNDDEC_ADPCMSAMPLES) {
        if (at >= available) return -1;
        const uint32_t size = data[at] == SNDDEC_ADPCMRAWMARK ? SNDDEC_ADPCMRAW : SNDDEC_ADPCMBLOCK;
        if (available - at < size) return -1;
        at += size;
    }
    return int32_t(at);
}

namespace {

SNDDEC_ADPCMSTATE* NewDecoder() {
    auto* d = static_cast<SNDDEC_ADPCMSTATE*>(SNDDEC_alloc(sizeof(SNDDEC_ADPCMSTATE)));
    if (d) SNDDEC_adpcminit(d);
    return d;
}

}  // namespace

void SNDDEC_adpcmclose(SNDUNIT* unit) {
    // Every variant keeps its decoder right after the unit header.
    SNDDEC_ADPCM* u = reinterpret_cast<SNDDEC_ADPCM*>(unit);
    if (u->decoder) SNDDEC_free(u->decoder);
    u->decoder = nullptr;
}

// ---- one-shot -------------------------------------------------------------------------------

int SNDDEC_adpcmopen(SNDUNIT* unit, SNDDEC_PARAMS* params) {
    SNDDEC_ADPCM* u = reinterpret_cast<SNDDEC_ADPCM*>(unit);
    // Set before the decoder is checked, so a failed open can still be closed; close accepts a
    // null decoder.
    unit->process = SNDDEC_adpcmread;
    unit->destroy = SNDDEC_adpcmclose;
    u->decoder = NewDecoder();
    u->data = static_cast<const uint8_t*>(params->data);
    u->length = uint32_t(params->length);
    u->position = 0;
    params->positionquery = SNDDEC_position;
    if (!u->decoder) return -1;
    SNDDEC_adpcmstart(u->decoder, u->data, u->length * 4, params->length);
    return 0;
}

int32_t SNDDEC_adpcmread(SNDUNIT* unit, int32_t count, float*, float* out, int32_t) {
    SNDDEC_ADPCM* u = reinterpret_cast<SNDDEC_ADPCM*>(unit);
    // The call that reaches the end is filled up with silence and reported as full; only the next
    // one returns -1. With 10 samples left and a count of 64, 54 are zeros.
    if (u->position >= u->length) return -1;
    const int32_t got = SNDDEC_adpcmdecode(u->decoder, out, count);
    u->position += uint32_t(got);
    SNDDEC_zero(out + got, count - got);
    return count;
}

// ---- looped ---------------------------------------------------------------------------------

int SNDDEC_adpcmloopopen(SNDUNIT* unit, SNDDEC_PARAMS* params) {
    SNDDEC_ADPCMLOOP* u = reinterpret_cast<SNDDEC_ADPCMLOOP*>(unit);
    unit->process = SNDDEC_adpcmloopread;
    unit->destroy = SNDDEC_adpcmclose;
    u->decoder = NewDecoder();
    u->position = 0;
    u->loopstart = params->loopstart < 0 ? 0 : params->loopstart;
    u->loopend = params->loopend;
    // loopend is the last sample played, so after this the loop holds at least one sample.
    if (u->loopstart > u->loopend) u->loopstart = u->loopend;
    u->loopdata = static_cast<const uint8_t*>(params->loopdata);
    u->subtype = params->subtype;
    u->data = static_cast<const uint8_t*>(params->data);
    u->length = params->length;
    u->saved = 0;
    u->started = 0;
    u->blockloopstart = u->loopstart;
    u->blockloopend = u->loopend;
    u->savedh1 = u->savedh2 = 0.0f;
    params->positionquery = SNDDEC_position;
    if (!u->decoder) return -1;
    if (u->subtype >= 2) SNDDEC_adpcmstart(u->decoder, u->data, uint32_t(u->loopstart) * 4, u->loopstart);
    return 0;
}

int32_t SNDDEC_adpcmloopread(SNDUNIT* unit, int32_t count, float*, float* out, int32_t) {
    SNDDEC_ADPCMLOOP* u = reinterpret_cast<SNDDEC_ADPCMLOOP*>(unit);
    SNDDEC_ADPCMSTATE* d = u->decoder;
    const int32_t wanted = count;
    if (u->subtype >= 2) {
        // The loop section is stored apart; the history runs on into it.
        while (count > 0) {
            const int32_t got = SNDDEC_adpcmdecode(d, out, count);
            u->position += uint32_t(got);
            out += got;
            count -= got;
            if (count > 0) {
                // Without the started test, a sound with loopstart 0 would look like an empty loop
                // on its first pass, when there is no lead-in to decode.
                if (got == 0 && u->position == uint32_t(u->loopstart) && u->started) break;  // an empty loop
                u->started = 1;
                u->position = uint32_t(u->loopstart);
                const int32_t n = u->loopend - u->loopstart + 1;
                SNDDEC_adpcmstart(d, u->loopdata, uint32_t(n) * 4, n);
            }
        }
        SNDDEC_zero(out, count);
        return wanted - count;
    }
    // One data stream: the loop is reached by block arithmetic.
    const int32_t first = u->blockloopstart / SNDDEC_ADPCMSAMPLES;
    // The loop can only be entered at a block's start: first is the block holding loopstart, r the
    // samples ahead of it there. The byte offset counts each earlier block as SNDDEC_ADPCMBLOCK
    // bytes, so it relies on none of them being raw.
    const int32_t r = u->blockloopstart % SNDDEC_ADPCMSAMPLES;
    if (!u->started) {
        u->started = 1;
        SNDDEC_adpcmstart(d, u->data, uint32_t(first) * SNDDEC_ADPCMBLOCK, first * SNDDEC_ADPCMSAMPLES);
    }
    while (count > 0) {
        const int32_t got = SNDDEC_adpcmdecode(d, out, count);
        u->position += uint32_t(got);
        out += got;
        count -= got;
        if (count <= 0) break;
        u->position = uint32_t(u->blockloopstart - r);
        // From the start of the loop block through loopend, including the r samples ahead of
        // loopstart.
        const int32_t n = u->blockloopend - u->blockloopstart + r + 1;
        SNDDEC_adpcmstart(d, u->data + first * SNDDEC_ADPCMBLOCK, uint32_t(n) * 4, n);
        if (!u->saved) {
            // Playback reached the loop block in order: what enters it is the history to come back to.
            float h[2];
            SNDDEC_adpcmgethistory(d, h);
            u->savedh1 = h[0];
            u->savedh2 = h[1];
            u->saved = 1;
        } else {
            const float h[2] = {u->savedh1, u->savedh2};
            SNDDEC_adpcmsethistory(d, h);
            // On the first pass the r samples were heard as part of the lead-in. Now they are
            // decoded only to bring the history right and go to scratch, after which position is
            // loopstart again.
            u->position += uint32_t(SNDDEC_adpcmdecode(d, u->scratch, r));
        }
    }
    return wanted - count;
}

// ---- streamed -------------------------------------------------------------------------------

int SNDDEC_adpcmstreamopen(SNDUNIT* unit, SNDDEC_PARAMS* params) {
    SNDDEC_ADPCMSTREAM* u = reinterpret_cast<SNDDEC_ADPCMSTREAM*>(unit);
    unit->process = SNDDEC_adpcmstreamread;
    unit->destroy = SNDDEC_adpcmclose;
    u->decoder = NewDecoder();
    u->subtype = params->subtype;
    SNDDEC_feedopen(&u->feed, params->voice);
    params->positionquery = nullptr;
    return u->decoder ? 0 : -1;
}

namespace {

int32_t StreamDecode(SNDUNIT* unit, float* out, int32_t n) {
    return SNDDEC_adpcmdecode(reinterpret_cast<SNDDEC_ADPCMSTREAM*>(unit)->decoder, out, n);
}

void StreamStart(SNDUNIT* unit, const uint8_t* b, int32_t samples, int32_t, uint32_t) {
    SNDDEC_ADPCMSTREAM* u = reinterpret_cast<SNDDEC_ADPCMSTREAM*>(unit);
    SNDDEC_ADPCMSTATE* d = u->decoder;
    // Drops whatever the previous block still held; with remaining not zero, the start below would
    // be refused.
    d->leftover = 0;
    d->remaining = 0;
    if (u->subtype < 2) {
        // Each block carries the history it starts from, little-endian.
        const float h[2] = {float(int16_t(uint16_t(b[0] | b[1] << 8))), float(int16_t(uint16_t(b[2] | b[3] << 8)))};
        SNDDEC_adpcmsethistory(d, h);
        b += 4;
    }
    SNDDEC_adpcmstart(d, b, uint32_t(samples) * 4, samples);
}

}  // namespace

int32_t SNDDEC_adpcmstreamread(SNDUNIT* unit, int32_t count, float*, float* out, int32_t) {
    return SNDDEC_feedread(&reinterpret_cast<SNDDEC_ADPCMSTREAM*>(unit)->feed, unit, StreamDecode, StreamStart, count, out);
}

void SNDDEC_registeradpcm(void) {
    // One-shot, looped, streamed, in that order. Each size must be that of the struct its open
    // function casts the unit to.
    SNDDEC_register(2, {SNDDEC_adpcmopen, sizeof(SNDDEC_ADPCM)}, {SNDDEC_adpcmloopopen, sizeof(SNDDEC_ADPCMLOOP)},
                    {SNDDEC_adpcmstreamopen, sizeof(SNDDEC_ADPCMSTREAM)});
}
