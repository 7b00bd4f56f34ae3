/*
 * Decodes a bit-packed speech stream into float samples and wraps the decoder in three kinds of
 * playback unit: one-shot, looped and streamed. A start points the decoder at a segment and may
 * read a header; decode calls then copy from a frame buffer and refill it one 432-sample frame at
 * a time. A frame is built as excitation first (pulses plus a pitch predictor) and then filtered
 * in place, so the excitation history has to be saved between the two. Filter memory,
 * coefficients, gains and history outlive a segment unless the next one brings a header.
 */
#include "snd/sndspeech.h"

#include <cstddef>
#include <cstring>

#include "snd/sndstrm.h"
#include "snd/sndvoice.h"

// The one-shot and looped opens both hand out SNDDEC_position as their position query, so position
// has to stay at the offset it has in SNDDEC_PCM. The streamed unit sets no query and needs no
// such check.
static_assert(offsetof(SNDDEC_SPEECH, position) == offsetof(SNDDEC_PCM, position));
static_assert(offsetof(SNDDEC_SPEECHLOOP, position) == offsetof(SNDDEC_PCM, position));

namespace {

// Reflection coefficients 1..31; 33..63 mirror them and 0 and 32 are 0.
const float kHalf[32] = {
    0.0f,         -0.99677598f, -0.99032700f, -0.98387903f, -0.97743100f, -0.97098202f, -0.96453398f,
    -0.95808500f, -0.95163703f, -0.93075401f, -0.90495998f, -0.87916702f, -0.85337299f, -0.82757902f,
    -0.80178601f, -0.77599198f, -0.75019801f, -0.72440499f, -0.69861102f, -0.67063498f, -0.61904800f,
    -0.56746000f, -0.51587301f, -0.46428600f, -0.41269800f, -0.36111099f, -0.30952400f, -0.25793701f,
    -0.20634900f, -0.15476200f, -0.10317500f, -0.05158700f,
};
// Takes 0..63 only. The upper half is the lower one negated and read backwards: 33 gives
// -kHalf[31], about 0.052, and 63 gives -kHalf[1], about 0.997.
float Reflection(uint32_t i) { return i < 32 ? kHalf[i] : i == 32 ? 0.0f : -kHalf[64 - i]; }

// Bytes past the segment read as zeros. The bit reader fetches ahead, so only bytes read for
// themselves (markers and patches) count as overrun here; bits are counted when checking.
uint8_t ByteAt(const SNDDEC_SPEECHSTATE* s, const uint8_t* p) { return p < s->end ? *p : 0; }
uint8_t UsedByteAt(SNDDEC_SPEECHSTATE* s, const uint8_t* p) {
    if (p >= s->end) s->overrun = 1;
    return ByteAt(s, p);
}

// Drops whatever bits were buffered and starts on a byte boundary with one byte held, which sets
// up the at-least-8-valid-bits rule that SNDDEC_getbits keeps.
void Load(SNDDEC_SPEECHSTATE* s, const uint8_t* address) {
    s->bits = ByteAt(s, address);
    s->valid = 8;
    s->next = address + 1;
}

// A set sign bit means positive here, the reverse of the usual convention.
int32_t Signed(int32_t sign, int32_t magnitude) { return sign ? magnitude : -magnitude; }

// Counts 1 bits up to a 0 bit or the limit (the 0 is taken).
int32_t Ones(SNDDEC_SPEECHSTATE* s, int32_t limit) {
    // The limit is tested before a bit is read, so a run that reaches it takes no closing 0 bit.
    // Pulses relies on this: in its first context eight 1 bits are a complete code.
    int32_t m = 0;
    while (m < limit && SNDDEC_getbits(s, 1)) ++m;
    return m;
}

// An escape's magnitude: 7 plus the 1 bits that follow, then its sign.
int32_t Escape(SNDDEC_SPEECHSTATE* s) {
    // Bits 1 1 0 1 give 7 + 2 = 9, then a positive sign: +9. The cap ends an endless run of 1
    // bits; past a segment's end the zeros end it by themselves.
    int32_t m = 7;
    while (SNDDEC_getbits(s, 1) && m < 0x7FFF) ++m;
    return Signed(int32_t(SNDDEC_getbits(s, 1)), m);
}

// The pulses of one subframe at the given stride from `first`.
void Pulses(SNDDEC_SPEECHSTATE* s, float* x, int32_t first, int32_t stride, bool ternary) {
    // The context picks one of two code tables by the size of the previous pulse: 1 after a
    // magnitude of 2 or more, else 0. It starts at 0 in each subframe.
    int32_t context = 0;
    for (int32_t at = first; at < SNDDEC_SPEECHSUB;) {
        if (ternary) {
            int32_t v = 0;
            // One to three values: bit 0 is 0, bits 1 0 are -2 and bits 1 1 are +2. Zeros have no
            // run code in this form.
            if (SNDDEC_getbits(s, 1)) v = SNDDEC_getbits(s, 1) ? 2 : -2;
            x[at] = float(v);
            at += stride;
            continue;
        }
        int32_t v = 0, run = 0;
        if (context == 0) {
            // Small values are cheapest here: bits 0 0 are 0, 0 1 are -1 and 1 0 are +1, the last
            // without a sign bit. Counts 2..6 are the magnitude itself, 7 is an escape and 8 a run
            // of 7..70 zeros.
            const int32_t m = Ones(s, 8);
            if (m == 0)
                v = SNDDEC_getbits(s, 1) ? -1 : 0;
            else if (m == 1)
                v = 1;
            else if (m <= 6)
                v = Signed(int32_t(SNDDEC_getbits(s, 1)), m);
            else if (m == 7)
                v = Escape(s);
            else
                run = int32_t(SNDDEC_getbits(s, 6)) + 7;
        } else {
            // After a large pulse the codes shift towards larger values: counts 1..5 mean
            // magnitudes 2..6, and 1 needs its own second bit and a sign. The escape and the zero
            // run come one count sooner.
            const int32_t m = Ones(s, 7);
            if (m == 0)
                v = SNDDEC_getbits(s, 1) ? Signed(int32_t(SNDDEC_getbits(s, 1)), 1) : 0;
            else if (m <= 5)
                v = Signed(int32_t(SNDDEC_getbits(s, 1)), m + 1);
            else if (m == 6)
                v = Escape(s);
            else
                run = int32_t(SNDDEC_getbits(s, 6)) + 7;
        }
        if (run) {
            // The run counts pulse positions, not samples, and is cut at the end of the subframe;
            // nothing of it carries into the next one.
            for (; run > 0 && at < SNDDEC_SPEECHSUB; --run, at += stride) x[at] = 0.0f;
            context = 0;
            continue;
        }
        x[at] = float(v);
        at += stride;
        context = v <= -2 || v >= 2 ? 1 : 0;
    }
}

// Fills the positions between the pulses from their neighbours.
void Interpolate(float* x, int32_t phase) {
    // Five zeros on either side let the outermost taps, 5 positions away, stay inside the array.
    // The subframe is thus interpolated as if its neighbours were silent.
    float padded[SNDDEC_SPEECHSUB + 10] = {};
    for (int32_t i = phase; i < SNDDEC_SPEECHSUB; i += 2) padded[i + 5] = x[i];
    // o has the opposite parity to phase, so the odd tap distances 1, 3 and 5 land only on pulse
    // positions and never on a value filled in here.
    for (int32_t o = 1 - phase; o < SNDDEC_SPEECHSUB; o += 2) {
        const float* p = padded + o + 5;
        x[o] = 0.0180326793f * (p[-5] + p[5]) - 0.114591561f * (p[-3] + p[3]) + 0.597385943f * (p[-1] + p[1]);
    }
}

}  // namespace

// Takes at most 8 bits a call: between calls 8 to 15 bits are valid, and a single byte refills
// them. Reading 6 of 8 bits leaves 2, the next byte goes in above them and 10 are valid.
uint32_t SNDDEC_getbits(SNDDEC_SPEECHSTATE* s, int32_t n) {
    const uint32_t v = s->bits & ((1u << n) - 1);
    s->bits >>= n;
    s->valid -= n;
    if (s->valid < 8) {
        s->bits |= uint32_t(ByteAt(s, s->next)) << s->valid;
        // Advances past the segment's end too, where ByteAt supplies zeros; SNDDEC_speechfits
        // detects an overlong read from this pointer.
        s->next += 1;
        s->valid += 8;
    }
    return v;
}

void SNDDEC_skipbits(SNDDEC_SPEECHSTATE* s, int32_t n) { SNDDEC_getbits(s, n); }

// Marker framing is on by default and the header flag off; the units set what they need before the
// first start.
void SNDDEC_speechinit(SNDDEC_SPEECHSTATE* s) {
    std::memset(s, 0, sizeof *s);
    s->markers = 1;
}

void SNDDEC_speechheader(const uint8_t* address, SNDDEC_SPEECHSTATE* s, int32_t header) {
    Load(s, address);
    // Without a header the stream goes on with the gains, coefficients, filter memory and history
    // it already has.
    if (!header) return;
    s->mode = int32_t(SNDDEC_getbits(s, 1));
    // Gives 17..32, compared later with the frame's first coefficient index.
    s->threshold = 32 - int32_t(SNDDEC_getbits(s, 4));
    const float g0 = float(int32_t(SNDDEC_getbits(s, 4)) + 1) * 8.0f;
    const float ratio = 1.04f + 0.001f * float(SNDDEC_getbits(s, 6));
    s->gains[0] = g0;
    // The gain table is geometric. With field values 3 and 10 the base is (3 + 1) * 8 = 32 and the
    // ratio 1.05, so the next entry is 33.6.
    for (int k = 1; k < 64; ++k) s->gains[k] = s->gains[k - 1] * ratio;
    std::memset(s->coefficients, 0, sizeof s->coefficients);
    std::memset(s->memory, 0, sizeof s->memory);
    std::memset(s->history, 0, sizeof s->history);
}

namespace {

// Starts a segment whose reads stop at `end`; bytes is the segment's count, kept, not read by.
int StartWithin(SNDDEC_SPEECHSTATE* s, const void* data, uint32_t bytes, int32_t samples, const uint8_t* end) {
    // A segment has to be used up, or its remaining count cleared, before another is accepted.
    if (!data || s->remaining != 0) return -1;
    const uint8_t* p = static_cast<const uint8_t*>(data);
    s->remaining = samples;
    s->frameleft = 0;
    s->bytes = bytes;
    s->end = end;
    if (s->markers) {
        s->marker = p;
        // The marker ahead of a frame tells whether a patch follows that frame, so the answer is
        // kept until NextMarker runs.
        s->patchpending = UsedByteAt(s, p) == SNDDEC_SPEECHPATCH;
        p += 1;
    }
    SNDDEC_speechheader(p, s, s->header);
    return 0;
}

// The highest address, so that the comparison in ByteAt holds for every pointer below it.
const uint8_t* const kNoBound = reinterpret_cast<const uint8_t*>(UINTPTR_MAX);

// A sample of a bank was checked against the bank's image when it loaded (SNDDEC_speechfits):
// its reads need no bound of their own, and four bytes a sample is no bound for a short one.
int StartChecked(SNDDEC_SPEECHSTATE* s, const void* data, uint32_t bytes, int32_t samples) {
    return StartWithin(s, data, bytes, samples, kNoBound);
}

}  // namespace

int SNDDEC_speechstart(SNDDEC_SPEECHSTATE* s, const void* data, uint32_t bytes, int32_t samples) {
    // A bound past the top of the address space is no bound.
    const uintptr_t end = uintptr_t(data) + bytes;
    return StartWithin(s, data, bytes, samples, end < uintptr_t(data) ? kNoBound : reinterpret_cast<const uint8_t*>(end));
}

// The step-up recursion from reflection to direct-form coefficients, needing no initial values in
// a. For k = 0.5, 0.2 the first step gives a[0] = -0.5; the second makes it -0.5 + 0.2 * -0.5 =
// -0.6 and sets a[1] = -0.2.
void SNDDEC_speechtopredictor(const float* k, float* a) {
    float prev[SNDDEC_SPEECHORDER];
    for (int32_t m = 0; m < SNDDEC_SPEECHORDER; ++m) {
        // Each step mixes entries j and m - 1 - j, so it has to read the old values while it
        // writes the new ones.
        std::memcpy(prev, a, sizeof(float) * size_t(m));
        for (int32_t j = 0; j < m; ++j) a[j] = prev[j] + k[m] * prev[m - 1 - j];
        a[m] = -k[m];
    }
}

// Each output is the input plus the weighted last twelve outputs. The memory persists across
// calls, which lets a frame be filtered in spans with different coefficients without a break.
void SNDDEC_speechsynth(SNDDEC_SPEECHSTATE* s, const float* a, float* x, int32_t count) {
    float* y = s->memory;  // y[0] the newest output
    for (int32_t n = 0; n < count; ++n) {
        float v = x[n];
        for (int32_t j = 0; j < SNDDEC_SPEECHORDER; ++j) v += a[j] * y[j];
        std::memmove(y + 1, y, sizeof(float) * (SNDDEC_SPEECHORDER - 1));
        y[0] = v;
        x[n] = v;
    }
}

void SNDDEC_speechframe(SNDDEC_SPEECHSTATE* s) {
    uint32_t first = 0;
    float delta[SNDDEC_SPEECHORDER];
    for (int32_t k = 0; k < SNDDEC_SPEECHORDER; ++k) {
        // The first four indices have 6 bits and reach the whole table; the other eight have 5
        // bits and are offset by 16, which limits them to entries 16..47, about -0.75 to 0.72.
        const uint32_t i = SNDDEC_getbits(s, k < 4 ? 6 : 5);
        if (k == 0) first = i;
        const float value = Reflection(k < 4 ? i : 16 + i);
        // A quarter of the way from the old value to the new, added once for each of the four
        // spans below.
        delta[k] = (value - s->coefficients[k]) * 0.25f;
    }
    // One choice for the whole frame: with a threshold of 20, a first index of 19 uses the
    // variable-length codes and 20 the ternary ones.
    const bool ternary = first >= uint32_t(s->threshold);
    for (int32_t sub = 0; sub < 4; ++sub) {
        // The lag is 108..363. It is never shorter than a subframe, so the predictor reads only
        // samples finished before this subframe began.
        const int32_t lag = int32_t(SNDDEC_getbits(s, 8)) + SNDDEC_SPEECHSUB;
        const float pitchgain = float(SNDDEC_getbits(s, 4)) / 15.0f;
        float gain = s->gains[SNDDEC_getbits(s, 6)];
        float x[SNDDEC_SPEECHSUB] = {};
        if (s->mode) {
            const int32_t phase = int32_t(SNDDEC_getbits(s, 1));
            const bool zero = SNDDEC_getbits(s, 1) != 0;
            Pulses(s, x, phase, 2, ternary);
            // With the flag set the positions between the pulses stay 0 and the gain is whole;
            // otherwise they are filled in and the gain is halved.
            if (!zero) {
                Interpolate(x, phase);
                gain *= 0.5f;
            }
        } else {
            Pulses(s, x, 0, 1, ternary);
        }
        // The pitch predictor reaches back into this frame and the history before it; before
        // the history there is nothing.
        float* f = s->frame + SNDDEC_SPEECHSUB * sub;
        for (int32_t n = 0; n < SNDDEC_SPEECHSUB; ++n) {
            // Indexes the history and the frame as one run, with the frame starting at 324. In
            // subframe 0 a lag of 363 gives -39 for the first sample, before the history; in
            // subframe 1 a lag of 108 gives 324, which is frame[0].
            const int32_t at = SNDDEC_SPEECHHISTORY + SNDDEC_SPEECHSUB * sub + n - lag;
            const float past = at < 0                         ? 0.0f
                               : at < SNDDEC_SPEECHHISTORY ? s->history[at]
                                                            : s->frame[at - SNDDEC_SPEECHHISTORY];
            f[n] = gain * x[n] + pitchgain * past;
        }
    }
    // Has to come before the filter, which overwrites the frame: the predictor works on
    // excitation, not on output.
    std::memcpy(s->history, s->frame + SNDDEC_SPEECHFRAME - SNDDEC_SPEECHHISTORY, sizeof s->history);
    // The coefficients move to the frame's own over its first 36 samples.
    float a[SNDDEC_SPEECHORDER];
    const int32_t spans[4][2] = {{0, 12}, {12, 12}, {24, 12}, {36, SNDDEC_SPEECHFRAME - 36}};
    for (const auto& span : spans) {
        // The steps are taken on reflection coefficients, not on the predictor's: anything between
        // two values of magnitude below 1 stays below 1, which keeps the all-pole filter stable at
        // each step.
        for (int32_t k = 0; k < SNDDEC_SPEECHORDER; ++k) s->coefficients[k] += delta[k];
        SNDDEC_speechtopredictor(s->coefficients, a);
        SNDDEC_speechsynth(s, a, s->frame + span[0], span[1]);
    }
}

namespace {

int16_t Be16(SNDDEC_SPEECHSTATE* s, const uint8_t* p) { return int16_t(uint16_t(UsedByteAt(s, p) << 8 | UsedByteAt(s, p + 1))); }

// After a framed frame: its patch when the marker before it asked for one, then the next marker.
void NextMarker(SNDDEC_SPEECHSTATE* s) {
    // At least 8 bits are always buffered, so the last byte fetched is still untouched. Leftover
    // bits of the byte before it are padding: with 11 valid, 3 are dropped and the marker is at
    // next - 1.
    const uint8_t* m = s->next - 1;
    if (s->patchpending) {
        s->patchoffset = Be16(s, m);
        s->patchcount = Be16(s, m + 2);
        m += 4;
        // Each sample's two bytes are passed over even when it falls outside the frame, or the
        // next marker would be sought in the wrong place. A count of 0 or less takes nothing.
        for (int32_t i = 0; i < s->patchcount; ++i, m += 2) {
            // Only samples that land inside the frame are taken.
            const int32_t at = s->patchoffset + i;
            const float v = float(Be16(s, m));
            // Changes the output only. The history and the filter memory were stored before this,
            // so later frames are predicted from the unpatched signal.
            if (at >= 0 && at < SNDDEC_SPEECHFRAME) s->frame[at] = v;
        }
    }
    s->marker = m;
    s->patchpending = UsedByteAt(s, m) == SNDDEC_SPEECHPATCH;
    Load(s, m + 1);
}

}  // namespace

// Returns how many samples were written: fewer than n when the segment ends first, 0 once it is
// used up.
int32_t SNDDEC_speechdecode(SNDDEC_SPEECHSTATE* s, float* out, int32_t n) {
    if (s->remaining <= 0) return 0;
    if (n > s->remaining) n = s->remaining;
    if (n <= 0) return 0;
    int32_t left = n;
    for (;;) {
        // What is left of the last frame goes out before a new one is decoded. 500 samples from a
        // fresh start take 0, then 432, then 68, leaving 364 in the buffer for the next call.
        const int32_t k = left < s->frameleft ? left : s->frameleft;
        std::memcpy(out, s->frame + SNDDEC_SPEECHFRAME - s->frameleft, sizeof(float) * size_t(k));
        out += k;
        left -= k;
        s->frameleft -= k;
        if (left == 0) break;
        SNDDEC_speechframe(s);
        s->frameleft = SNDDEC_SPEECHFRAME;
        // Runs after the segment's last frame as well, so a byte following that frame is read as a
        // marker even if no frame comes after it.
        if (s->markers) NextMarker(s);
    }
    s->remaining -= n;
    return n;
}

void SNDDEC_speechgetstate(const SNDDEC_SPEECHSTATE* s, uint32_t* w) {
    w[0] = s->bits;
    w[1] = uint32_t(s->frameleft);
    w[2] = s->header;
}

// The reader's valid count and next pointer are not among the words; the callers here go on to a
// start, which sets both.
void SNDDEC_speechsetstate(SNDDEC_SPEECHSTATE* s, const uint32_t* w) {
    s->bits = w[0];
    s->frameleft = int32_t(w[1]);
    s->header = uint8_t(w[2]);
}

void SNDDEC_speechsetmarker(SNDDEC_SPEECHSTATE* s, int32_t on) { s->markers = uint8_t(on != 0); }

// A trial run of the real decoder, since pulse codes vary in length and the byte count can't be
// computed from the sample count. It stops at the first read outside, so a huge sample count over
// little data ends early.
bool SNDDEC_speechfits(const uint8_t* data, uint32_t available, int32_t samples, bool markers) {
    if (samples <= 0) return true;
    if (available == 0) return false;
    static SNDDEC_SPEECHSTATE s;  // large; checking runs under the library lock
    SNDDEC_speechinit(&s);
    s.header = 1;
    s.markers = markers;
    SNDDEC_speechstart(&s, data, available, samples);
    float scratch[SNDDEC_SPEECHFRAME];
    // Reading only moves forward: the reader's next byte is past everything it fetched, the
    // byte it reads ahead included, so a player reads nothing outside either.
    auto fetched = [&] { return s.next - data; };
    while (s.remaining > 0 && !s.overrun && int64_t(fetched()) <= int64_t(available))
        SNDDEC_speechdecode(&s, scratch, SNDDEC_SPEECHFRAME);
    return !s.overrun && int64_t(fetched()) <= int64_t(available);
}

// ---- units ----------------------------------------------------------------------------------

namespace {

SNDDEC_SPEECHSTATE* NewDecoder() {
    auto* d = static_cast<SNDDEC_SPEECHSTATE*>(SNDDEC_alloc(sizeof(SNDDEC_SPEECHSTATE)));
    if (d) SNDDEC_speechinit(d);
    return d;
}

}  // namespace

// Clearing the pointer makes a second close do nothing, and a unit whose decoder was never
// allocated can be closed too.
void SNDDEC_speechclose(SNDUNIT* unit) {
    // Every variant keeps its decoder right after the unit header.
    SNDDEC_SPEECH* u = reinterpret_cast<SNDDEC_SPEECH*>(unit);
    if (u->decoder) SNDDEC_free(u->decoder);
    u->decoder = nullptr;
}

// The handlers and the decoder pointer are set before the allocation is checked, so a unit that
// fails with -1 can still go through its destroy.
int SNDDEC_speechopen(SNDUNIT* unit, SNDDEC_PARAMS* params) {
    SNDDEC_SPEECH* u = reinterpret_cast<SNDDEC_SPEECH*>(unit);
    unit->process = SNDDEC_speechread;
    unit->destroy = SNDDEC_speechclose;
    u->decoder = NewDecoder();
    u->position = 0;
    u->length = uint32_t(params->length);
    u->subtype = params->subtype;
    params->positionquery = SNDDEC_position;
    if (!u->decoder) return -1;
    u->decoder->header = 1;
    u->decoder->markers = uint8_t(u->subtype > 1);
    StartChecked(u->decoder, params->data, u->length * 4, params->length);
    return 0;
}

// The last block is filled up with zeros and still returns 1; -1 comes on the call after it. With
// length 1000 and blocks of 256, the fourth holds 232 samples and 24 zeros and the fifth call
// returns -1.
int32_t SNDDEC_speechread(SNDUNIT* unit, int32_t count, float*, float* out, int32_t) {
    SNDDEC_SPEECH* u = reinterpret_cast<SNDDEC_SPEECH*>(unit);
    if (u->position >= u->length) return -1;
    const int32_t got = SNDDEC_speechdecode(u->decoder, out, count);
    u->position += uint32_t(got);
    SNDDEC_zero(out + got, count - got);
    return 1;
}

int SNDDEC_speechloopopen(SNDUNIT* unit, SNDDEC_PARAMS* params) {
    SNDDEC_SPEECHLOOP* u = reinterpret_cast<SNDDEC_SPEECHLOOP*>(unit);
    unit->process = SNDDEC_speechloopread;
    unit->destroy = SNDDEC_speechclose;
    u->decoder = NewDecoder();
    u->position = 0;
    u->loopstart = params->loopstart < 0 ? 0 : params->loopstart;
    u->loopend = params->loopend;
    // Keeps the loop at one sample or more, as its end is inclusive. A loop start of 0 leaves
    // nothing to play before the loop, and the first read goes straight to the loop section.
    if (u->loopstart > u->loopend) u->loopstart = u->loopend;
    u->loopdata = static_cast<const uint8_t*>(params->loopdata);
    params->positionquery = SNDDEC_position;
    if (!u->decoder) return -1;
    u->decoder->header = 1;
    StartChecked(u->decoder, params->data, uint32_t(u->loopstart) * 4, u->loopstart);
    return 0;
}

int32_t SNDDEC_speechloopread(SNDUNIT* unit, int32_t count, float*, float* out, int32_t) {
    SNDDEC_SPEECHLOOP* u = reinterpret_cast<SNDDEC_SPEECHLOOP*>(unit);
    SNDDEC_SPEECHSTATE* d = u->decoder;
    bool restarted = false;
    while (count > 0) {
        const int32_t got = SNDDEC_speechdecode(d, out, count);
        u->position += uint32_t(got);
        out += got;
        count -= got;
        if (count <= 0) break;
        // Getting nothing is normal once, when the previous call ended exactly on the segment's
        // last sample. Nothing again after a restart means the start was refused, as for null loop
        // data, and the loop would otherwise spin forever.
        if (got == 0 && restarted) {  // a loop of nothing
            SNDDEC_zero(out, count);
            break;
        }
        // The loop section is a stream of its own, with its own header.
        restarted = true;
        u->position = uint32_t(u->loopstart);
        // The last word turns the header on, so each pass resets the filter and the history and
        // decodes to the same samples.
        const uint32_t state[3] = {0, 0, 1};
        SNDDEC_speechsetstate(d, state);
        // The end sample belongs to the loop: 100 to 499 is 400 samples.
        const int32_t n = u->loopend - u->loopstart + 1;
        StartChecked(d, u->loopdata, uint32_t(n) * 4, n);
    }
    return 1;
}

int SNDDEC_speechstreamopen(SNDUNIT* unit, SNDDEC_PARAMS* params) {
    SNDDEC_SPEECHSTREAM* u = reinterpret_cast<SNDDEC_SPEECHSTREAM*>(unit);
    unit->process = SNDDEC_speechstreamread;
    unit->destroy = SNDDEC_speechclose;
    u->decoder = NewDecoder();
    u->subtype = params->subtype;
    SNDDEC_feedopen(&u->feed, params->voice);
    params->positionquery = nullptr;
    return u->decoder ? 0 : -1;
}

namespace {

int32_t StreamDecode(SNDUNIT* unit, float* out, int32_t n) {
    return SNDDEC_speechdecode(reinterpret_cast<SNDDEC_SPEECHSTREAM*>(unit)->decoder, out, n);
}

// Subtypes 0 and 1 run unframed, their blocks going on where the last left off unless the
// block starts anew; 2 and above are framed with markers.
void StreamStart(SNDUNIT* unit, const uint8_t* block, int32_t samples, int32_t flag, uint32_t bytes) {
    SNDDEC_SPEECHSTREAM* u = reinterpret_cast<SNDDEC_SPEECHSTREAM*>(unit);
    SNDDEC_SPEECHSTATE* d = u->decoder;
    // A start is refused while samples remain, so what is left of the previous block is given up
    // first.
    d->remaining = 0;
    uint32_t state[3];
    SNDDEC_speechgetstate(d, state);
    if (u->subtype >= 2 && !flag) state[1] = 0;
    // A nonzero flag marks a block without a header, which keeps the gains, coefficients and
    // filter state of the one before.
    state[2] = flag ? 0 : 1;
    SNDDEC_speechsetmarker(d, u->subtype >= 2 ? 1 : 0);
    SNDDEC_speechsetstate(d, state);
    // Read within the block's chunk: what lies past it reads as zeros.
    SNDDEC_speechstart(d, block + 1, bytes > 0 ? bytes - 1 : 0, samples);
}

}  // namespace

int32_t SNDDEC_speechstreamread(SNDUNIT* unit, int32_t count, float*, float* out, int32_t) {
    return SNDDEC_feedread(&reinterpret_cast<SNDDEC_SPEECHSTREAM*>(unit)->feed, unit, StreamDecode, StreamStart, count, out);
}

void SNDDEC_registerspeech(void) {
    const SNDDEC_CODEC oneshot{SNDDEC_speechopen, sizeof(SNDDEC_SPEECH)};
    const SNDDEC_CODEC looped{SNDDEC_speechloopopen, sizeof(SNDDEC_SPEECHLOOP)};
    const SNDDEC_CODEC streamed{SNDDEC_speechstreamopen, sizeof(SNDDEC_SPEECHSTREAM)};
    SNDDEC_register(3, oneshot, looped, streamed);
    SNDDEC_register(4, oneshot, looped, streamed);
}

// Checks the range that Reflection takes for granted: from 65 on, 64 - i would wrap to a huge
// index. The frame decoder's own indices stay within 0..63.
float SNDDEC_speechreflection(uint32_t index) { return index < 64 ? Reflection(index) : 0.0f; }
