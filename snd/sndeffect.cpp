/*
 * Runs audio through chains of small units, each pulled by its consumer: a process call first asks
 * the source for samples, then turns them into its own output. Two buffers swap roles at each step
 * down the chain, so a unit may write its output only after the pull. Filter state lives in the
 * unit and carries over from block to block. A unit is opened first, then given parameters, then
 * run, since opening clears links, coefficients and history. The voice functions at the end build
 * such units on the library heap and link them into a voice's chain.
 */
#include "snd/sndeffect.h"

#include <cmath>
#include <cstring>

#include "snd/sndheap.h"
#include "snd/sndmath.h"
#include "snd/sndmix.h"
#include "snd/sndmixfn.h"
#include "snd/sndutil.h"

namespace {

constexpr float kPi = 3.14159265f;

// Clears links and data, keeps key and tag, installs the functions.
void Open(SNDUNIT* unit, uint32_t size, SNDUNIT_PROCESS process, SNDUNIT_DESTROY destroy) {
    // Key and tag are written by the creator before the open call, so they are saved across the
    // clearing. The links are lost, so a unit must be opened before it is inserted into a chain.
    uint16_t key = unit->key;
    uint8_t tag = unit->tag;
    std::memset(unit, 0, size);
    unit->key = key;
    unit->tag = tag;
    unit->process = process;
    unit->destroy = destroy;
}

// Pulls count samples from the source into in; the source's answer, or count without one.
int32_t Pull(SNDUNIT* unit, int32_t count, float* in, float* out) {
    // Without a source the caller must have filled in itself.
    if (!unit->source) return count;
    // The buffers are swapped: the source delivers into this unit's in and uses this unit's out as
    // its scratch.
    return unit->source->process(unit->source, count, out, in, unit->tag);
}

// Buffers of the growing units: a failed allocation keeps the old buffer.
bool Grow(float** buffer, int32_t* capacity, int32_t count) {
    if (*capacity >= count) return true;
    // The old samples are not carried over, so this suits only buffers that are written afresh
    // before they are read.
    float* fresh = static_cast<float*>(SNDI_alloc(uint32_t(count) * sizeof(float)));
    if (!fresh) return false;
    SNDI_free(*buffer);
    *buffer = fresh;
    *capacity = count;
    return true;
}

// The taps are symmetric, so five coefficients serve nine samples: c[0] weighs the newest and the
// oldest, c[4] the middle one, x[3]. The output therefore lags the input by four samples. The
// history in x lets blocks join without a seam.
void Fir(SNDUNIT_FIR9* f, int32_t n, const float* in, float* out) {
    float* x = f->x;
    const float* c = f->c;
    for (int32_t i = 0; i < n; ++i) {
        float x0 = in[i];
        out[i] = c[0] * (x0 + x[7]) + c[1] * (x[0] + x[6]) + c[2] * (x[1] + x[5]) + c[3] * (x[2] + x[4]) + c[4] * x[3];
        std::memmove(x + 1, x, 7 * sizeof(float));
        x[0] = x0;
    }
}

// The high-pass, band-pass and resonator filter as many samples as their source delivered.
int32_t Delivered(int32_t r, int32_t count) { return r < count ? r : count; }

}  // namespace

void SNDUNIT_clear(SNDUNIT* unit) {
    unit->source = unit->source2 = nullptr;
    unit->consumer1 = unit->consumer2 = nullptr;
    unit->destroyed = 0;
}

// ---- one-pole low-pass --------------------------------------------------------------------

int SNDUNIT_lowpassopen(SNDUNIT* unit) {
    // Until SNDUNIT_lowpassset has run, both coefficients are 0 and the unit puts out silence.
    Open(unit, sizeof(SNDUNIT_LOWPASS), SNDUNIT_lowpass, nullptr);
    return 0;
}

// With p[2] at 256 the scale is 1 and a + b = 1, so a constant input passes at full level. The
// state y is kept, so parameters can change between blocks without restarting the filter.
void SNDUNIT_lowpassset(SNDUNIT* unit, const int32_t* p) {
    SNDUNIT_LOWPASS* lp = reinterpret_cast<SNDUNIT_LOWPASS*>(unit);
    float a = 2.0f * float(p[0]) / float(p[1]);
    float b = 1.0f - a;
    float scale = float(p[2]) / 256.0f;
    lp->a = a * scale;
    lp->b = b * scale;
}

// Any positive answer from the source counts as a full block, so the source must have filled all
// count samples. On 0 or a negative answer the state stays as it was.
int32_t SNDUNIT_lowpass(SNDUNIT* unit, int32_t count, float* in, float* out, int32_t) {
    int32_t r = Pull(unit, count, in, out);
    if (r <= 0) return r;
    SNDUNIT_LOWPASS* lp = reinterpret_cast<SNDUNIT_LOWPASS*>(unit);
    float y = lp->y;
    for (int32_t i = 0; i < count; ++i) {
        y = y * lp->b + lp->a * in[i];
        out[i] = y;
    }
    lp->y = y;
    return count;
}

// ---- 9-tap FIR ----------------------------------------------------------------------------

void SNDUNIT_firdesign(SNDUNIT_FIR9* fir, int32_t type) {
    // Windowed-sinc design: c[4 - k] is the tap k samples from the middle. f1 and f2 are fractions
    // of half the sample rate, so 0.5 at 48000 Hz means 12000 Hz.
    float* c = fir->c;
    float f1 = fir->f1, f2 = fir->f2;
    if (type != SNDUNIT_FIRLOW && f1 > 0.8f) f1 = 0.8f;
    for (int32_t k = 1; k <= 4; ++k) {
        float kpi = float(k) * kPi;
        if (type == SNDUNIT_FIRLOW)
            c[4 - k] = SNDI_sin(kpi * f2) / kpi;
        else if (type == SNDUNIT_FIRHIGH)
            c[4 - k] = SNDI_sin(kpi * f1) / kpi;
        else
            c[4 - k] = 2.0f * SNDI_cos((f2 + f1) * kpi / 2.0f) * SNDI_sin((f2 - f1) * kpi / 2.0f) / kpi;
    }
    // The middle tap is the limit of sin(k pi f) / (k pi) for k = 0, which is f; the loop above
    // cannot compute it without dividing by 0.
    c[4] = type == SNDUNIT_FIRLOW ? f2 : type == SNDUNIT_FIRHIGH ? f1 : f2 - f1;
    float s = 0.0f;
    for (int32_t j = 0; j <= 4; ++j) {
        // Hamming window: 0.08 at the outermost tap, rising to 1 at the middle one.
        float w = 0.54f - 0.46f * SNDI_cos(float(j) * kPi / 4.0f);
        if (type == SNDUNIT_FIRHIGH) {
            c[j] = -(w * c[j]);
            // A high-pass is measured at half the sample rate, where neighbouring samples have
            // opposite signs; hence the alternating sum.
            s = (j & 1) ? s - c[j] : s + c[j];
        } else {
            c[j] = w * c[j];
            s += c[j];
        }
    }
    if (type == SNDUNIT_FIRHIGH) {
        c[4] += 1.0f;  // spectral inversion
        s += 1.0f;
    }
    // s holds one side plus the middle, so the full sum is 2s - c[4]. A low-pass with f2 = 0.5
    // gives s = 0.753 and a sum of 1.005, so the taps are scaled by 0.995 to pass a constant input
    // at gain 1.
    float norm = 1.0f / std::fabs(2.0f * s - c[4]);
    for (int32_t j = 0; j <= 4; ++j) c[j] *= norm;
}

namespace {

// A shift of 7 on a hertz x 256 word leaves twice the frequency, which makes the result a fraction
// of half the rate: 1000 Hz at 48000 Hz gives 2000 / 48000 = 0.042. The rate word must be at least
// 256.
float Edge(int32_t word, int32_t shift, int32_t rate) { return float(word >> shift) / float(rate >> 8); }

// After a short delivery only the delivered samples enter the history, and the rest of out is left
// unwritten. The source's own answer is passed on.
int32_t FirDelivered(SNDUNIT* unit, int32_t count, float* in, float* out) {
    int32_t r = Pull(unit, count, in, out);
    if (r <= 0) return r;
    Fir(reinterpret_cast<SNDUNIT_FIR9*>(unit), Delivered(r, count), in, out);
    return r;
}

}  // namespace

int SNDUNIT_highpassopen(SNDUNIT* unit) {
    Open(unit, sizeof(SNDUNIT_FIR9), SNDUNIT_highpass, nullptr);
    return 0;
}

void SNDUNIT_highpassset(SNDUNIT* unit, const int32_t* p) {
    SNDUNIT_FIR9* f = reinterpret_cast<SNDUNIT_FIR9*>(unit);
    f->f1 = Edge(p[0], 7, p[1]);
    SNDUNIT_firdesign(f, SNDUNIT_FIRHIGH);
}

int32_t SNDUNIT_highpass(SNDUNIT* unit, int32_t count, float* in, float* out, int32_t) {
    return FirDelivered(unit, count, in, out);
}

int SNDUNIT_bandpassopen(SNDUNIT* unit) {
    Open(unit, sizeof(SNDUNIT_FIR9), SNDUNIT_bandpass, nullptr);
    return 0;
}

// The upper edge must lie above the lower one: the middle tap is their difference, and equal edges
// make every tap 0 before the division that normalises them.
void SNDUNIT_bandpassset(SNDUNIT* unit, const int32_t* p) {
    SNDUNIT_FIR9* f = reinterpret_cast<SNDUNIT_FIR9*>(unit);
    f->f1 = Edge(p[0], 7, p[2]);
    f->f2 = Edge(p[1], 7, p[2]);
    SNDUNIT_firdesign(f, SNDUNIT_FIRBAND);
}

int32_t SNDUNIT_bandpass(SNDUNIT* unit, int32_t count, float* in, float* out, int32_t) {
    return FirDelivered(unit, count, in, out);
}

int SNDUNIT_fir9lowpassopen(SNDUNIT* unit) {
    Open(unit, sizeof(SNDUNIT_FIR9), SNDUNIT_fir9lowpass, nullptr);
    return 0;
}

void SNDUNIT_fir9lowpassset(SNDUNIT* unit, const int32_t* p) {
    SNDUNIT_FIR9* f = reinterpret_cast<SNDUNIT_FIR9*>(unit);
    // The same fraction as Edge gives, but whole hertz are taken before doubling. The frequency
    // must be at least 1 Hz, or all taps are 0 when they are normalised.
    f->f2 = 2.0f * float(p[0] >> 8) / float(p[1] >> 8);
    SNDUNIT_firdesign(f, SNDUNIT_FIRLOW);
}

int32_t SNDUNIT_fir9lowpass(SNDUNIT* unit, int32_t count, float* in, float* out, int32_t) {
    int32_t r = Pull(unit, count, in, out);
    if (r <= 0) return r;
    Fir(reinterpret_cast<SNDUNIT_FIR9*>(unit), count, in, out);
    return count;
}

// ---- resonator ----------------------------------------------------------------------------

int SNDUNIT_resonatoropen(SNDUNIT* unit) {
    Open(unit, sizeof(SNDUNIT_RESONATOR), SNDUNIT_resonator, nullptr);
    return 0;
}

void SNDUNIT_resonatorset(SNDUNIT* unit, const int32_t* p) {
    SNDUNIT_RESONATOR* z = reinterpret_cast<SNDUNIT_RESONATOR*>(unit);
    z->f = float(p[0] >> 8);
    z->rate = p[1] >> 8;
    z->bw = float(p[2] >> 8);
    float gain = float(p[3]) / 256.0f;
    float rate = float(z->rate);
    // r is the pole radius: a bandwidth of 480 Hz at 48000 Hz gives 1 - 0.0314 = 0.9686. A
    // narrower band brings it closer to 1 and lengthens the ringing.
    z->r = 1.0f - z->bw * kPi / rate;
    float r2 = z->r * z->r;
    // c is the cosine of the pole angle. The factor 2r / (r2 + 1) shifts the poles slightly so
    // that the peak of the response falls on f itself.
    z->c = SNDI_cos(2.0f * kPi * z->f / rate) * 2.0f * z->r / (r2 + 1.0f);
    z->g = SNDI_sqrt1p(-(z->c * z->c)) * (1.0f - r2) * gain;
}

int32_t SNDUNIT_resonator(SNDUNIT* unit, int32_t count, float* in, float* out, int32_t) {
    int32_t r = Pull(unit, count, in, out);
    if (r <= 0) return r;
    SNDUNIT_RESONATOR* z = reinterpret_cast<SNDUNIT_RESONATOR*>(unit);
    int32_t n = Delivered(r, count);
    float rate = float(z->rate);
    // Passes the input through where the filter cannot work: 0.63661975 is 2 / pi, the bandwidth
    // share at which r reaches -1 and the feedback stops dying away (30558 Hz at 48000 Hz). A unit
    // that was never set has rate and bandwidth 0 and lands here too.
    if (rate * 0.63661975f <= z->bw || z->f <= 0.0f || rate / 2.0f <= z->f) {
        std::memmove(out, in, size_t(n) * sizeof(float));
        return r;
    }
    float cr2 = 2.0f * z->c * z->r;
    float r2 = z->r * z->r;
    float y1 = z->y1, y2 = z->y2;
    for (int32_t i = 0; i < n; ++i) {
        float y = (in[i] + 1e-20f) * z->g + cr2 * y1 - r2 * y2;  // the offset keeps out of denormals
        y2 = y1;
        y1 = y;
        out[i] = y;
    }
    z->y1 = y1;
    z->y2 = y2;
    return r;
}

// ---- all-pass -----------------------------------------------------------------------------

int32_t SNDUNIT_isqrt(int32_t n) {
    if (n <= 0) return 0;
    // The rounded root may be one off, so the loops correct it. Their products are 64-bit because
    // 46341 squared no longer fits 32 bits.
    int32_t r = int32_t(std::sqrt(double(n)));
    while (int64_t(r) * r > n) --r;
    while (int64_t(r + 1) * (r + 1) <= n) ++r;
    return r;
}

int32_t SNDUNIT_nextprime(int32_t a, int32_t b) {
    // Milliseconds times samples per second over 1000 gives samples; the product is taken in 64
    // bits before dividing. A result that is already prime is returned as it is.
    int32_t n = int32_t(int64_t(a) * b / 1000);
    if (n < 3) n = 3;
    for (;; ++n) {
        int32_t top = SNDUNIT_isqrt(n) + 1;
        bool prime = true;
        for (int32_t d = 2; d <= top && d < n; ++d)
            if (n % d == 0) {
                prime = false;
                break;
            }
        if (prime) return n;
    }
}

// Delay in samples, a prime number of 16-sample blocks and at least 48 samples. 50 ms at 48000 Hz:
// 50 * 3000 / 1000 = 150, next prime 151, so 2416 samples. Lines with different primes rarely
// repeat in step.
int32_t SNDUNIT_delaylength(int32_t ms, int32_t rate) { return 16 * SNDUNIT_nextprime(ms, rate / 16); }

int SNDUNIT_allpassopen(SNDUNIT* unit) {
    Open(unit, sizeof(SNDUNIT_ALLPASS), SNDUNIT_allpass, SNDUNIT_allpassclose);
    return 0;
}

int SNDUNIT_allpassset(SNDUNIT* unit, const int32_t* p) {
    SNDUNIT_ALLPASS* ap = reinterpret_cast<SNDUNIT_ALLPASS*>(unit);
    // A word of 128 gives 64 / 127 = 0.504. It must stay below 254, where g reaches 1 and the
    // echoes no longer fade. The new gain holds even if the allocation below fails.
    ap->g = float(p[0] >> 1) / 127.0f;
    ap->ng = -ap->g;
    int32_t length = SNDUNIT_delaylength(p[1] >> 8, p[2] >> 8);
    void* raw = SNDI_alloc(uint32_t(length) * sizeof(float) + 16);
    if (!raw) return -9;
    SNDI_free(ap->raw);
    ap->raw = raw;
    // Rounds up to a 16-byte boundary; the 16 spare bytes cover the shift. raw keeps the address
    // that must be given back to the heap.
    ap->line = reinterpret_cast<float*>((uintptr_t(raw) + 15) & ~uintptr_t(15));
    // A new line starts silent, so setting parameters during play cuts off the echoes still in the
    // old one.
    SNDI_memclear(ap->line, uint32_t(length) * sizeof(float));
    ap->length = length;
    ap->index = 0;
    return 0;
}

void SNDUNIT_allpassclose(SNDUNIT* unit) {
    SNDUNIT_ALLPASS* ap = reinterpret_cast<SNDUNIT_ALLPASS*>(unit);
    SNDI_free(ap->raw);
    ap->raw = nullptr;
    ap->line = nullptr;
}

int32_t SNDUNIT_allpass(SNDUNIT* unit, int32_t count, float* in, float* out, int32_t) {
    int32_t r = Pull(unit, count, in, out);
    if (r <= 0) return r;
    SNDUNIT_ALLPASS* ap = reinterpret_cast<SNDUNIT_ALLPASS*>(unit);
    if (!ap->line) return 0;  // never set: there is no delay to run
    float g = ap->g;
    int32_t i = ap->index;
    for (int32_t k = 0; k < count; ++k) {
        float d = ap->line[i];
        // The slot at the index holds the value stored length samples ago; it is read, then
        // overwritten. With g = 0.5 a single 1 comes out as -0.5 at once, 0.75 after one length
        // and 0.375 after two.
        float w = in[k] + g * d + 1e-20f;
        out[k] = d - g * w;
        ap->line[i] = w;
        if (++i == ap->length) i = 0;
    }
    ap->index = i;
    return count;
}

// ---- gain, adder, splitter, memory source ---------------------------------------------------

int SNDUNIT_gainopen(SNDUNIT* unit) {
    Open(unit, sizeof(SNDUNIT_GAIN), SNDUNIT_gain, nullptr);
    return 0;
}

void SNDUNIT_gainset(SNDUNIT* unit, const int32_t* p) {
    reinterpret_cast<SNDUNIT_GAIN*>(unit)->gain = float(p[0]) / 256.0f;
}

int32_t SNDUNIT_gain(SNDUNIT* unit, int32_t count, float* in, float* out, int32_t) {
    int32_t r = Pull(unit, count, in, out);
    if (r <= 0) return r;
    float gain = reinterpret_cast<SNDUNIT_GAIN*>(unit)->gain;
    for (int32_t i = 0; i < count; ++i) out[i] = in[i] * gain;
    return count;
}

int SNDUNIT_adderopen(SNDUNIT* unit) {
    Open(unit, sizeof(SNDUNIT_ADDER), SNDUNIT_adder, SNDUNIT_adderclose);
    return 0;
}

void SNDUNIT_adderclose(SNDUNIT* unit) {
    SNDUNIT_ADDER* a = reinterpret_cast<SNDUNIT_ADDER*>(unit);
    SNDI_free(a->scratch);
    a->scratch = nullptr;
    a->capacity = 0;
}

int32_t SNDUNIT_adder(SNDUNIT* unit, int32_t count, float* in, float* out, int32_t) {
    SNDUNIT_ADDER* a = reinterpret_cast<SNDUNIT_ADDER*>(unit);
    // Checked before either source is pulled, so a missing source or a full heap does not advance
    // just one of them.
    if (!unit->source || !unit->source2 || !Grow(&a->scratch, &a->capacity, count)) return 0;
    // The first source writes straight into out, with in as its scratch. The second reuses in but
    // delivers into the separate scratch buffer, so the first result survives until the sum.
    int32_t r = unit->source->process(unit->source, count, in, out, 1);
    if (r <= 0) return r;
    r = unit->source2->process(unit->source2, count, in, a->scratch, 2);
    if (r <= 0) return r;
    for (int32_t i = 0; i < count; ++i) out[i] += a->scratch[i];
    return count;
}

int SNDUNIT_splitteropen(SNDUNIT* unit) {
    Open(unit, sizeof(SNDUNIT_SPLITTER), SNDUNIT_splitter, SNDUNIT_splitterclose);
    // The opening cleared the flags, and the first pull has to fetch.
    reinterpret_cast<SNDUNIT_SPLITTER*>(unit)->fetch = 1;
    return 0;
}

void SNDUNIT_splitterclose(SNDUNIT* unit) {
    SNDUNIT_SPLITTER* s = reinterpret_cast<SNDUNIT_SPLITTER*>(unit);
    SNDI_free(s->copy);
    s->copy = nullptr;
    s->capacity = 0;
}

// Its two consumers pull in turn: the first pull fetches from the source, the second replays.
int32_t SNDUNIT_splitter(SNDUNIT* unit, int32_t count, float* in, float* out, int32_t) {
    SNDUNIT_SPLITTER* s = reinterpret_cast<SNDUNIT_SPLITTER*>(unit);
    // The flags run through a cycle: pull one fetches and clears fetch, pull two replays and sets
    // served, pull three lands here and starts over. A failed fetch leaves fetch set, so the next
    // pull tries again. Both consumers must ask for the same count.
    if (s->served) {
        s->served = 0;
        s->fetch = 1;
    }
    if (!Grow(&s->copy, &s->capacity, count)) return 0;
    if (s->fetch) {
        int32_t r = Pull(unit, count, in, out);
        if (r <= 0) return r;
        std::memcpy(out, in, size_t(count) * sizeof(float));
        std::memcpy(s->copy, in, size_t(count) * sizeof(float));
        s->fetch = 0;
    } else {
        std::memcpy(out, s->copy, size_t(count) * sizeof(float));
        s->served = 1;
    }
    return count;
}

// Leaves links, key and tag alone, unlike the other open functions, so the caller has to set them
// up. The samples are borrowed, not copied, and must outlive the unit's use.
int SNDUNIT_memsourceopen(SNDUNIT* unit, const float* address) {
    unit->process = SNDUNIT_memsource;
    unit->destroy = nullptr;
    reinterpret_cast<SNDUNIT_MEMSOURCE*>(unit)->read = address;
    return 0;
}

int32_t SNDUNIT_memsource(SNDUNIT* unit, int32_t count, float*, float* out, int32_t) {
    SNDUNIT_MEMSOURCE* m = reinterpret_cast<SNDUNIT_MEMSOURCE*>(unit);
    // No end is kept: the memory must hold as many samples as will ever be pulled.
    std::memcpy(out, m->read, size_t(count) * sizeof(float));
    m->read += count;
    return count;
}

// ---- mixer voice filters and user units -----------------------------------------------------

namespace {

// The memory is freed last because both calls before it still take the unit. Clearing the slot
// lets EnsureUnit build a new one later.
void RemoveUnit(SNDMIX_VOICE* v, SNDUNIT** slot) {
    if (!*slot) return;
    SNDI_unitdestroy(*slot);
    SNDI_unitremove(&v->head, *slot);
    SNDI_free(*slot);
    *slot = nullptr;
}

// Makes the voice's unit of a slot when it has none; false when the heap is full.
bool EnsureUnit(SNDMIX_VOICE* v, SNDUNIT** slot, uint32_t size, int (*open)(SNDUNIT*), uint16_t key) {
    // An existing unit is reused with its history, so a parameter change does not restart the
    // filter.
    if (*slot) return true;
    SNDUNIT* unit = static_cast<SNDUNIT*>(SNDI_alloc(size));
    if (!unit) return false;
    unit->key = key;
    unit->tag = 0;
    open(unit);
    SNDI_unitinsert(&v->head, unit);
    *slot = unit;
    return true;
}

}  // namespace

int SNDMIX_voicelowpass(int32_t voice, float fraction) {
    SNDMIX_VOICE* v = SNDMIX_voice(voice);
    if (!v) return -8;
    if (!(fraction < 1.0f)) {  // also not a number
        RemoveUnit(v, &v->lowpass);
        return 0;
    }
    if (!EnsureUnit(v, &v->lowpass, sizeof(SNDUNIT_LOWPASS), SNDUNIT_lowpassopen, SNDMIX_KEYLOWPASS)) return -9;
    int32_t rate = int32_t(SNDMIX_state.rate);
    // The factor 128 instead of 256 cancels the doubling in SNDUNIT_lowpassset, so a equals the
    // fraction: 0.25 at 48000 Hz gives 2 * 1536000 / 12288000 = 0.25. The fraction must not be
    // negative, or the feedback exceeds 1.
    const int32_t p[3] = {SNDI_ftoi(float(rate) * fraction) * 128, rate * 256, 256};
    SNDUNIT_lowpassset(v->lowpass, p);
    return 0;
}

int SNDMIX_voicehighpass(int32_t voice, int32_t hertz) {
    SNDMIX_VOICE* v = SNDMIX_voice(voice);
    if (!v) return -8;
    if (hertz <= 0) {
        RemoveUnit(v, &v->highpass);
        return 0;
    }
    if (!EnsureUnit(v, &v->highpass, sizeof(SNDUNIT_FIR9), SNDUNIT_highpassopen, SNDMIX_KEYHIGHPASS)) return -9;
    // The design caps the edge at 0.8 of half the rate, so at 48000 Hz anything above 19200 Hz
    // acts like 19200 Hz.
    const int32_t p[2] = {hertz * 256, int32_t(SNDMIX_state.rate) * 256};
    SNDUNIT_highpassset(v->highpass, p);
    return 0;
}

int32_t SNDMIX_voiceposition(int32_t voice) {
    SNDMIX_VOICE* v = SNDMIX_voice(voice);
    if (!v || !v->position || !v->decoder) return -1;
    return v->position(v->decoder);
}

int SNDMIX_voiceadduser(int32_t voice, int32_t argument, const SNDMIX_USERUNIT* descriptor) {
    SNDMIX_VOICE* v = SNDMIX_voice(voice);
    // The size is compared as signed, so a negative one is refused as well. Anything smaller than
    // SNDUNIT could not hold the fields written below.
    if (!v || descriptor->size < int32_t(sizeof(SNDUNIT))) return -8;
    SNDUNIT* unit = static_cast<SNDUNIT*>(SNDI_alloc(uint32_t(descriptor->size)));
    if (!unit) return -9;
    SNDI_memclear(unit, uint32_t(descriptor->size));
    // Runs on cleared memory and before the unit is linked. Key, functions and tag are written
    // afterwards, so values init puts there are overwritten.
    if (descriptor->init) descriptor->init(unit, descriptor->initvalue, argument);
    unit->key = uint16_t(descriptor->key);
    unit->process = descriptor->process;
    unit->destroy = descriptor->destroy;
    unit->tag = 0;
    SNDI_unitinsert(&v->head, unit);
    return 0;
}

// Removes the first unit from the head whose key matches in its low 16 bits. User keys must differ
// from those of the voice's own filters, whose slots would otherwise keep pointing at freed
// memory.
void SNDMIX_voiceremoveuser(int32_t voice, int32_t key) {
    SNDMIX_VOICE* v = SNDMIX_voice(voice);
    if (!v) return;
    for (SNDUNIT* unit = v->head; unit; unit = unit->source) {
        if (unit->key != uint16_t(key)) continue;
        SNDI_unitdestroy(unit);
        SNDI_unitremove(&v->head, unit);
        SNDI_free(unit);
        // The walk must end here, as the link to the next unit went with the freed memory.
        return;
    }
}
