/*
 * Pulls audio from a source unit and resizes it segment by segment, then becomes a plain
 * pass-through once the marked samples run out. Each process call first simulates the coming
 * decisions to learn how much input they take, pulls that much, then makes the same decisions for
 * real. Rendered segments sit in an output buffer that is drained across calls. The simulation and
 * the rendering must consume input alike, so a change to one needs the same change in the other.
 */
#include "snd/sndstretch.h"

#include <cmath>
#include <cstring>

#include "snd/snddec.h"
#include "snd/sndmath.h"
#include "snd/sndmix.h"
#include "snd/sndstrm.h"
#include "snd/sndvoice.h"

namespace {

// The splice length of the marker at p; never longer than a segment, whatever the table says.
int32_t Splice(const SNDUNIT_STRETCH* st, const uint8_t* p) {
    int32_t d = st->L / 2 + *p;
    // With L = 200, a marker of 0 gives 100 and one of 255 is cut from 355 to 200. The cap keeps L
    // + d within the output buffer and the crossfade's reads within b.
    return d < st->L ? d : st->L;
}

// The decision on copies of marker and error, so the input estimate can simulate it.
int32_t Decide(const SNDUNIT_STRETCH* st, const uint8_t** marker, float* error) {
    const float L = float(st->L);
    const int32_t d = Splice(st, *marker);
    // e1 is the error after passing the segment, e2 after splicing; the smaller magnitude wins and
    // a tie splices. At factor 1.25, L 200, d 100 the first choice is -50 against 50, so it
    // repeats; the next is 0 against 100, so it passes.
    const float e1 = *error + L - st->factor * L;
    if (st->factor >= 1.0f) {
        const float e2 = *error + L + float(d) - st->factor * L;
        *marker += 1;
        if (std::fabs(e1) < std::fabs(e2)) {
            *error = e1;
            return 0;
        }
        *error = e2;
        return d;
    }
    // A drop uses up two segments, hence 2 * L of input here and two markers below, of which only
    // the first sets the length.
    const float e2 = *error + 2.0f * L - float(d) - 2.0f * st->factor * L;
    if (std::fabs(e1) < std::fabs(e2)) {
        *error = e1;
        *marker += 1;
        return 0;
    }
    *error = e2;
    *marker += 2;
    return -d;
}

int32_t Drain(SNDUNIT_STRETCH* st, float** out, int32_t* count) {
    int32_t n = *count < st->ready ? *count : st->ready;
    std::memcpy(*out, st->output + st->readpos, size_t(n) * sizeof(float));
    *out += n;
    *count -= n;
    st->ready -= n;
    st->readpos += n;
    return n;
}

// One segment from the input at *p (or from the saved segment when one is carried).
void Step(SNDUNIT_STRETCH* st, const float** p, int32_t d) {
    const int32_t L = st->L;
    // A carried segment precedes the new input, so *p is then already the second segment.
    const float* a = st->carry > 0 ? st->saved : *p;
    const float* b = st->carry > 0 ? *p : *p + L;
    if (d == 0) {
        std::memcpy(st->output, a, size_t(L) * sizeof(float));
        st->ready = L;
        *p = b;
        st->remaining -= L;
    } else if (d > 0) {
        std::memcpy(st->output, a, size_t(d) * sizeof(float));
        SNDUNIT_crossfade(d, a, b, st->output + d, L);
        st->ready = L + d;
        *p = b;
        st->remaining -= L;
    } else {
        const int32_t s = -d;
        SNDUNIT_crossfade(d, a, b, st->output, L);
        std::memcpy(st->output + L, b + s, size_t(L - s) * sizeof(float));
        st->ready = 2 * L - s;
        *p = b + L;
        st->remaining -= 2 * L;
    }
    st->carry = 0;
    st->readpos = 0;
}

// The marked region is used up: what is still rendered goes out first, then the unit is a
// plain pass-through.
int32_t PassThrough(SNDUNIT_STRETCH* st, int32_t count, float* in, float* out, int32_t tag) {
    SNDUNIT* src = st->unit.source;
    int32_t left = count;
    int32_t drained = Drain(st, &out, &left);
    if (left == 0) return count;
    int32_t r = src ? src->process(src, left, in, out, tag) : 0;
    if (drained == 0) return r;
    // Part of the block is already filled with rendered samples, so a source with nothing to give
    // becomes silence instead of a failed call.
    if (r <= 0) std::memset(out, 0, size_t(left) * sizeof(float));
    return count;
}

}  // namespace

int SNDUNIT_stretchopen(SNDUNIT* unit, const uint8_t* markers, int32_t voice) {
    SNDUNIT_STRETCH* st = reinterpret_cast<SNDUNIT_STRETCH*>(unit);
    unit->process = SNDUNIT_stretch;
    unit->destroy = nullptr;
    st->feeder = voice >= 0 ? SNDDEC_findfeeder(SNDI_groupleader(voice)) : -1;
    // The table is kept by pointer and must outlive the unit. Byte 1 is half of L, bytes 2 to 5
    // the marked sample count, and the markers follow.
    st->marker = markers + 6;
    st->factor = 1.0f;
    st->error = 0.0f;
    st->L = 2 * markers[1];
    st->remaining = SNDI_getbe(markers + 2, 4);
    // Segments shorter than two samples would never consume anything.
    if (st->L < 2 || st->remaining < 0) st->remaining = 0;
    st->carry = st->ready = st->readpos = 0;
    return 0;
}

void SNDUNIT_stretchset(SNDUNIT* unit, int32_t word) {
    float factor = float(word) / 4096.0f;
    if (factor < 0.5f) factor = 0.5f;
    if (factor > 2.0f) factor = 2.0f;
    reinterpret_cast<SNDUNIT_STRETCH*>(unit)->factor = factor;
}

int32_t SNDUNIT_stretchdecide(SNDUNIT_STRETCH* st) { return Decide(st, &st->marker, &st->error); }

// Blends a[j] with the sample s later, reading on into b. For a repeat w falls from 1, so the fade
// starts at a[d], right after the copied a[d - 1], and ends near the end of a. For a drop w rises
// from 0, so it leaves a[0] and arrives at b[s - 1].
void SNDUNIT_crossfade(int32_t d, const float* a, const float* b, float* o, int32_t L) {
    const int32_t s = d < 0 ? -d : d;
    const float dw = (d > 0 ? -1.0f : 1.0f) / float(L);
    float w = d > 0 ? 1.0f : 0.0f;
    for (int32_t j = 0; j < L; ++j) {
        const float second = j + s < L ? a[j + s] : b[j + s - L];
        o[j] = (1.0f - w) * a[j] + w * second;
        w += dw;
    }
}

int32_t SNDUNIT_stretchrun(SNDUNIT_STRETCH* st, int32_t count, const float* in, float* out) {
    const int32_t L = st->L;
    const float* p = in;
    int32_t produced = Drain(st, &out, &count);
    int32_t last = 0;
    while (count > 0 && st->remaining >= L) {
        // With less than two segments left there is no successor to blend into, so the segment
        // passes and no marker is read.
        last = st->remaining < 2 * L ? 0 : SNDUNIT_stretchdecide(st);
        Step(st, &p, last);
        produced += Drain(st, &out, &count);
    }
    if (last > 0) {
        // The crossfade already used the start of the next segment, and the source will not
        // deliver it again: keep it.
        std::memcpy(st->saved, p, size_t(L) * sizeof(float));
        // The carried samples still count in remaining until they are rendered.
        st->carry = L;
        p += L;
    }
    if (count > 0) {
        int32_t n = count < st->remaining ? count : st->remaining;
        std::memcpy(out, p, size_t(n) * sizeof(float));
        st->remaining -= n;
        produced += n;
    }
    return produced;
}

int32_t SNDUNIT_stretchneed(SNDUNIT_STRETCH* st, int32_t count) {
    if (st->ready >= count) return 0;
    const int32_t L = st->L;
    int32_t shortfall = count - st->ready;
    const uint8_t* marker = st->marker;
    float error = st->error;
    int32_t remaining = st->remaining;
    int32_t need = 0;
    int32_t last = 0;
    while (shortfall > 0 && remaining >= L) {
        last = remaining < 2 * L ? 0 : Decide(st, &marker, &error);
        int32_t used = last < 0 ? 2 * L : L;
        int32_t made = last < 0 ? 2 * L + last : L + last;
        need += used;
        remaining -= used;
        shortfall -= made;
    }
    // A final repeat also reads the following segment. With L 200 and d 100, 300 samples need 400
    // of input, and the next call needs 200 less through the carry.
    if (last > 0) need += L;
    if (shortfall > 0) need += shortfall < remaining ? shortfall : remaining;
    need -= st->carry;
    return need > 0 ? need : 0;
}

int32_t SNDUNIT_stretch(SNDUNIT* unit, int32_t count, float* in, float* out, int32_t tag) {
    SNDUNIT_STRETCH* st = reinterpret_cast<SNDUNIT_STRETCH*>(unit);
    if (st->remaining <= 0) return PassThrough(st, count, in, out, tag);
    int32_t need = SNDUNIT_stretchneed(st, count);
    // Wait for more data rather than stretch a partial block.
    if (st->feeder >= 0 && need > SNDI_feederqueued(st->feeder)) return 0;
    if (need > 0) {
        if (!unit->source) return 0;
        // The buffers swap roles: the source writes into in and gets out as its input buffer.
        // Since need can exceed count, in must have room for more than count samples.
        int32_t r = unit->source->process(unit->source, need, out, in, tag);
        if (r <= 0) return r;
    }
    int32_t produced = SNDUNIT_stretchrun(st, count, in, out);
    if (produced < count) std::memset(out + produced, 0, size_t(count - produced) * sizeof(float));
    return count;
}

int SNDMIX_voicestretch(int32_t voice, int32_t word) {
    SNDMIX_VOICE* v = SNDMIX_voice(voice);
    if (!v) return -8;
    if (v->stretch) SNDUNIT_stretchset(v->stretch, word);
    return 0;
}
