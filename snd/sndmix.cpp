/*
 * Turns playing voices into 16-bit output: SNDMIX_render cuts a request into blocks of at most 256
 * frames, SNDMIX_mix fills each block from the voices' unit chains, and the output chains convert
 * the float sums. SNDMIX_init must come first; a voice is then set up, given its gains and
 * started, and it stops by a release or by its chain's negative answer. All this works on one
 * global state, whose two work buffers are reused voice after voice.
 */
#include "snd/sndmix.h"

#include <cstring>

#include "snd/sndeffect.h"
#include "snd/sndheap.h"
#include "snd/sndmixfn.h"
#include "snd/sndreverb.h"
#include "snd/sndstretch.h"
#include "snd/sndsys.h"
#include "snd/sndutil.h"

SNDMIX_STATE SNDMIX_state;

namespace {

SNDMIX_STATE& M = SNDMIX_state;

constexpr uint32_t kWorkBlock = 8380;
constexpr uint32_t kMixBlock = 1088;

// Rounds raw + from up to a multiple of 64, which moves it by at most 63 bytes. A 1088-byte mix
// block thus keeps at least 1025 bytes, enough for 256 floats. The raw pointer is the one to free.
float* Align64(void* raw, uint32_t from) { return reinterpret_cast<float*>((uintptr_t(raw) + from + 63) & ~uintptr_t(63)); }

// Output slot k takes mixer channel map[k]: the output format's order is left, right, centre,
// LFE, back left, back right; the mixer's follows the speaker angles.
const uint8_t kMap2[2] = {1, 0};
const uint8_t kMap4[4] = {3, 0, 2, 1};
const uint8_t kMap6[6] = {4, 1, 0, 5, 3, 2};
const uint8_t kIdentity[6] = {0, 1, 2, 3, 4, 5};

const uint8_t* SpeakerMap(int32_t channels) {
    switch (channels) {
        case 2: return kMap2;
        case 4: return kMap4;
        case 6: return kMap6;
        default: return kIdentity;
    }
}

void FreeBuffers() {
    SNDI_free(M.planar);
    SNDI_free(M.voices);
    for (void*& raw : M.workblock) {
        SNDI_free(raw);
        raw = nullptr;
    }
    for (void*& raw : M.mixblock) {
        SNDI_free(raw);
        raw = nullptr;
    }
    M.planar = nullptr;
    M.voices = nullptr;
    M.work[0] = M.work[1] = nullptr;
    for (float*& mix : M.mix) mix = nullptr;
}

// Stops at the first failed allocation and leaves what it got in M for FreeBuffers, which relies
// on the state having been zeroed beforehand.
bool AllocBuffers() {
    for (int i = 0; i < 2; ++i) {
        M.workblock[i] = SNDI_alloc(kWorkBlock);
        if (!M.workblock[i]) return false;
        M.work[i] = Align64(M.workblock[i], 8);
    }
    if (M.multichannel) {
        M.planar = static_cast<int16_t*>(SNDI_alloc(uint32_t(M.channels) * 512));
        if (!M.planar) return false;
    }
    for (int c = 0; c < M.channels; ++c) {
        M.mixblock[c] = SNDI_alloc(kMixBlock);
        if (!M.mixblock[c]) return false;
        M.mix[c] = Align64(M.mixblock[c], 0);
    }
    uint32_t bytes = uint32_t(M.voicecount) * sizeof(SNDMIX_VOICE);
    // Some bytes are taken even with no voices, since a null M.voices means the mixer is not
    // running.
    M.voices = static_cast<SNDMIX_VOICE*>(SNDI_alloc(bytes ? bytes : 16));
    if (!M.voices) return false;
    SNDI_memclear(M.voices, bytes);
    return true;
}

// The chain is owned through head and source; the decoder and stretch pointers only name units
// within it, so they are cleared and not freed. source is read before its unit goes.
void DestroyChain(SNDMIX_VOICE* v) {
    SNDUNIT* unit = v->head;
    while (unit) {
        SNDUNIT* next = unit->source;
        SNDI_unitdestroy(unit);
        SNDI_free(unit);
        unit = next;
    }
    v->head = v->decoder = v->stretch = v->resampler = v->lowpass = v->highpass = nullptr;
    v->position = nullptr;
}

void MixInto(int32_t count, float gain, const float* src, float* dst) { SNDMIX_mixaddfn(count, gain, src, dst); }

void RemoveLowpass(int32_t c) {
    SNDI_free(M.lowpass[c]);
    M.lowpass[c] = nullptr;
}

}  // namespace

SNDMIX_VOICE* SNDMIX_voice(int32_t voice) {
    if (!M.voices || voice < 0 || voice >= M.voicecount) return nullptr;
    return &M.voices[voice];
}

void* SNDMIX_unitalloc(uint32_t size) { return SNDI_alloc(size); }
void SNDMIX_unitfree(void* block) { SNDI_free(block); }

int SNDMIX_init(const SNDMIX_INIT* init) {
    SNDDEC_setalloc(SNDMIX_unitalloc);
    SNDDEC_setfree(SNDMIX_unitfree);
    // Forgets the pointers held so far, so an earlier run must have been ended by SNDMIX_shutdown.
    M = SNDMIX_STATE{};
    M.rate = init->rate;
    M.voicecount = init->voices;
    M.channels = init->channels > SNDMIX_MAXCHANNELS ? uint8_t(SNDMIX_MAXCHANNELS) : init->channels;
    if (M.channels < 1) M.channels = 1;
    M.multichannel = init->multichannel;
    M.end = init->end;
    SNDSYS_lock();
    bool made = AllocBuffers();
    if (!made) FreeBuffers();
    SNDSYS_unlock();
    if (!made) return -9;
    SNDDEC_registerpcm8();
    SNDDEC_registerpcm16();
    SNDDEC_registeradpcm();
    SNDDEC_registerspeech();
    SNDMIX_choosecpu();
    for (int c = 0; c < M.channels; ++c) {
        M.output[c] = nullptr;
        SNDUNIT* unit = &M.convert[c];
        *unit = SNDUNIT{};
        SNDMIX_tos16open(unit);
        SNDI_unitinsert(&M.output[c], unit);
        SNDI_memclear(M.mix[c], SNDMIX_BLOCK * sizeof(float));
    }
    return 0;
}

void SNDMIX_shutdown(void) {
    SNDSYS_lock();
    // The chains go first because their heads are stored in the voice array that FreeBuffers
    // releases.
    for (int32_t v = 0; v < M.voicecount && M.voices; ++v) DestroyChain(&M.voices[v]);
    FreeBuffers();
    for (int c = 0; c < SNDMIX_MAXCHANNELS; ++c) RemoveLowpass(c);
    M.voicecount = 0;
    SNDSYS_unlock();
}

// The processor variants of the inner loops compute the same sums; the portable loops serve
// every feature word.
void SNDMIX_choosecpu(void) {
    M.features = uint8_t(SNDI_detectcpu());
    SNDMIX_mixaddfn = SNDMIX_mixadd;
    SNDMIX_tofloatfn = SNDMIX_s16tofloat;
    M.outputstep = uint16_t(M.multichannel ? M.channels * 512 : 512);
}

void SNDMIX_setquality(uint8_t quality) { M.quality = quality; }

void SNDMIX_setlowpass(float fraction) {
    for (int c = 0; c < M.channels; ++c) {
        // The negated test also sends a NaN to the removal branch.
        if (!(fraction < 1.0f)) {
            RemoveLowpass(c);
            continue;
        }
        if (!M.lowpass[c]) {
            SNDUNIT* unit = static_cast<SNDUNIT*>(SNDI_alloc(sizeof(SNDUNIT_LOWPASS)));
            if (!unit) continue;
            *unit = SNDUNIT{};
            SNDUNIT_lowpassopen(unit);
            M.lowpass[c] = unit;
        }
        // The first two values stand in the ratio fraction / 2, the cutoff over the sample rate:
        // 44100 and 0.5 give 2822400 to 11289600, a quarter, or 11025 Hz.
        const int32_t p[3] = {SNDI_ftoi(float(M.rate) * fraction) * 128, int32_t(M.rate) * 256, 256};
        SNDUNIT_lowpassset(M.lowpass[c], p);
    }
}

int SNDMIX_voicesetup(int32_t voice, int32_t codec, int32_t, const void* data, const void* loopdata,
                      const uint8_t* stretch, int32_t channels, int32_t length, int32_t loopstart, int32_t loopend,
                      int32_t, int32_t, int32_t subtype, int32_t channel) {
    SNDMIX_VOICE* v = SNDMIX_voice(voice);
    if (!v) return -8;
    // Drops the old chain without freeing it, so a voice in use has to be released before it is
    // set up again.
    v->head = v->decoder = v->stretch = v->resampler = v->lowpass = v->highpass = nullptr;
    v->position = nullptr;
    int32_t family, is16 = 1;
    switch (codec) {
        case 4:
        case 8:
        case 9:
        case 10:
        case 16:
        case 22:
        case 23:
            family = SNDDEC_family(codec, &is16);
            break;
        default:
            return -5;
    }
    // A zero length means streamed data and wins over the loop points. Otherwise a positive
    // loopend picks the looped entry among the family's three.
    int32_t variant = length == 0 ? SNDDEC_STREAMED : loopend > 0 ? SNDDEC_LOOPED : SNDDEC_ONESHOT;
    const SNDDEC_CODEC& entry = SNDDEC_codectable[family * 3 + variant];
    if (!entry.open) return -5;
    SNDUNIT* dec = static_cast<SNDUNIT*>(SNDI_alloc(entry.size));
    SNDUNIT* st = stretch ? static_cast<SNDUNIT*>(SNDI_alloc(sizeof(SNDUNIT_STRETCH))) : nullptr;
    // Both units are allocated before either is attached, so a failure leaves the voice's state
    // unchanged.
    if (!dec || (stretch && !st)) {
        SNDI_free(dec);
        SNDI_free(st);
        return -9;
    }
    *dec = SNDUNIT{};
    dec->key = SNDMIX_KEYDECODER;
    dec->tag = uint8_t(channel);
    SNDDEC_PARAMS params{data, loopdata, channels, length, loopstart, loopend, is16,
                         voice, int32_t(M.features), subtype, nullptr};
    entry.open(dec, &params);
    v->position = params.positionquery;
    v->decoder = dec;
    SNDI_unitinsert(&v->head, dec);
    if (st) {
        *st = SNDUNIT{};
        st->key = SNDMIX_KEYSTRETCH;
        st->tag = uint8_t(channel);
        SNDUNIT_stretchopen(st, stretch, length == 0 ? voice : -1);
        v->stretch = st;
        // Its lower key puts the stretch unit at the head, with the decoder as its source.
        SNDI_unitinsert(&v->head, st);
    }
    v->state = SNDMIX_SETUP;
    return 0;
}

// Adopts the targets as current gains, so gains set before the start apply from the first sample
// without a ramp. With last cleared, a voice that delivers nothing leaves no residual.
void SNDMIX_voicestart(int32_t voice) {
    SNDMIX_VOICE* v = SNDMIX_voice(voice);
    if (!v) return;
    v->last = 0.0f;
    v->changed = 0;
    std::memcpy(v->gain, v->target, sizeof(v->gain));
    v->send = v->targetsend;
    v->state = SNDMIX_PLAYING;
}

// Stopping outright would step from gain * last to zero. That level is added to the residuals
// instead, summed over the voices stopped since the last block, and SNDMIX_mix fades it out. The
// end callback is not called here.
void SNDMIX_voicerelease(int32_t voice) {
    SNDMIX_VOICE* v = SNDMIX_voice(voice);
    if (!v) return;
    M.sendresidual += v->send * v->last;
    for (int c = 0; c < M.channels; ++c) M.residual[c] += v->gain[c] * v->last;
    DestroyChain(v);
    v->state = SNDMIX_FREE;
}

void SNDMIX_voiceend(int32_t voice) {
    SNDMIX_voicerelease(voice);
    // Comes after the release, so the callback finds the voice free. When a chain ends, this runs
    // inside SNDMIX_mix.
    if (M.end) M.end(voice);
}

void SNDMIX_setgain(int32_t voice, int32_t channel, float gain) {
    SNDMIX_VOICE* v = SNDMIX_voice(voice);
    if (!v || channel < 0 || channel >= SNDMIX_MAXCHANNELS) return;
    v->target[channel] = gain;
    v->changed = 1;
}

void SNDMIX_setsend(int32_t voice, int32_t, float gain) {
    SNDMIX_VOICE* v = SNDMIX_voice(voice);
    if (!v) return;
    v->targetsend = gain;
    v->changed = 1;
}

float* SNDMIX_sendbus(void) { return M.sendbus; }
void SNDMIX_setpostmix(SNDMIX_POSTMIXFN fn) { M.postmix = fn; }
void SNDMIX_enablesend(int32_t on) { M.sendenabled = on ? 1 : 0; }

void SNDMIX_rampadd(float a, float b, const float* src, float* dst) {
    // Dividing by 17 leaves both end values out of the ramp: from 0 to 1 the samples get 1/17 to
    // 16/17, and the sample after them gets 1.
    const float d = (b - a) / 17.0f;
    for (int i = 0; i < SNDMIX_RAMP; ++i) dst[i] += (a + float(i + 1) * d) * src[i];
}

// Falls from 16/17 of the value to 1/17, then zeroes it so that it is heard once. dst needs room
// for 16 samples whatever the block length.
void SNDMIX_fadeout(float* value, float* dst) {
    for (int i = 0; i < SNDMIX_RAMP; ++i) dst[i] += *value * float(16 - i) / 17.0f;
    *value = 0.0f;
}

namespace {

// One gain: ramped when it changed, else mixed at the target when audible.
void RampGain(float* current, float target, const float* src, float* dst) {
    if (*current != target) {
        SNDMIX_rampadd(*current, target, src, dst);
        *current = target;
    } else if (target != 0.0f) {
        MixInto(SNDMIX_RAMP, target, src, dst);
    }
}

}  // namespace

int32_t SNDMIX_rampvoice(SNDMIX_VOICE* v) {
    float* b = M.work[1];
    int32_t r = v->head ? v->head->process(v->head, SNDMIX_RAMP, M.work[0], b, 0) : 0;
    // With nothing delivered there is nothing to click, so the gains jump to their targets. An end
    // is not reported from here: MixVoice sees 0 samples done and asks the chain again.
    if (r <= 0) {
        v->send = v->targetsend;
        std::memcpy(v->gain, v->target, sizeof(v->gain));
        return 0;
    }
    v->last = b[SNDMIX_RAMP - 1];
    if (M.sendenabled) {
        RampGain(&v->send, v->targetsend, b, M.sendbus);
        SNDVRB_idle = 0;
    }
    for (int c = 0; c < M.channels; ++c) RampGain(&v->gain[c], v->target[c], b, M.mix[c]);
    return SNDMIX_RAMP;
}

namespace {

void MixVoice(int32_t index, int32_t n) {
    SNDMIX_VOICE* v = &M.voices[index];
    int32_t done = 0;
    if (v->changed && n >= SNDMIX_RAMP) {
        // Of 32 frames the first 16 are ramped here, and the other 16 are added below at the
        // target gains, offset by done.
        done = SNDMIX_rampvoice(v);
        v->changed = 0;
    }
    int32_t left = n - done;
    if (left <= 0) return;
    float* b = M.work[1];
    int32_t r = v->head ? v->head->process(v->head, left, M.work[0], b, 0) : -1;
    if (r < 0) {
        // last still holds the final sample delivered earlier; the release turns it into a
        // residual for the next block.
        SNDMIX_voiceend(index);
        return;
    }
    if (r == 0) return;  // starved: try again next block
    if (r > left) r = left;
    v->last = b[r - 1];
    // The audible channels two at a time, so the voice's samples are read once for each pair.
    int32_t audible[SNDMIX_MAXCHANNELS];
    int32_t count = 0;
    for (int c = 0; c < M.channels; ++c)
        if (v->target[c] != 0.0f) audible[count++] = c;
    int32_t j = 0;
    for (; j + 2 <= count; j += 2) {
        const int32_t c0 = audible[j], c1 = audible[j + 1];
        SNDMIX_mixadd2(r, v->target[c0], v->target[c1], b, M.mix[c0] + done, M.mix[c1] + done);
    }
    if (j < count) MixInto(r, v->target[audible[j]], b, M.mix[audible[j]] + done);
    if (M.sendenabled && v->targetsend != 0.0f) {
        MixInto(r, v->targetsend, b, M.sendbus + done);
        SNDVRB_idle = 0;
    }
}

}  // namespace

// The order matters: buffers are cleared before residuals and voices add to them, the post-mix
// step runs once the voices are in, and conversion comes last. A count outside 1..256 leaves the
// outputs untouched. Unlike the mix buffers, the send bus is not cleared here.
void SNDMIX_mix(int16_t* const* outputs, int32_t n) {
    if (n <= 0 || n > SNDMIX_BLOCK || !M.voices) return;
    if (M.sendenabled && M.sendresidual != 0.0f) SNDMIX_fadeout(&M.sendresidual, M.sendbus);
    for (int c = 0; c < M.channels; ++c) {
        std::memset(M.mix[c], 0, size_t(n) * sizeof(float));
        if (M.residual[c] != 0.0f) SNDMIX_fadeout(&M.residual[c], M.mix[c]);
    }
    for (int32_t v = 0; v < M.voicecount; ++v)
        if (M.voices[v].state == SNDMIX_PLAYING) MixVoice(v, n);
    if (M.postmix) M.postmix(n);
    for (int c = 0; c < M.channels; ++c) {
        // Units take float pointers, but the converter writes 16-bit samples through this one.
        float* out = reinterpret_cast<float*>(outputs[c]);
        SNDUNIT* chain = M.output[c];
        if (M.lowpass[c]) {
            M.lowpass[c]->process(M.lowpass[c], n, M.mix[c], M.work[0], 0);
            chain->process(chain, n, M.work[0], out, 0);
        } else {
            chain->process(chain, n, M.mix[c], out, 0);
        }
    }
}

void SNDMIX_render(int16_t** pointer, int32_t n) {
    if (!M.voices) return;
    if (!M.multichannel) {
        int16_t* out = *pointer;
        while (n > 0) {
            int32_t m = n < SNDMIX_BLOCK ? n : SNDMIX_BLOCK;
            SNDMIX_mix(&out, m);
            out += M.outputstep / 2;
            n -= SNDMIX_BLOCK;
        }
        return;
    }
    const uint8_t* map = SpeakerMap(M.channels);
    while (n > 0) {
        int32_t m = n < SNDMIX_BLOCK ? n : SNDMIX_BLOCK;
        int16_t* planes[SNDMIX_MAXCHANNELS];
        // Planes lie m samples apart, not 256, because SNDMIX_interleave looks for plane k at k *
        // n: in a last block of 232 frames, plane 1 starts at 232.
        for (int c = 0; c < M.channels; ++c) planes[c] = M.planar + c * m;
        SNDMIX_mix(planes, m);
        SNDMIX_interleave(m, M.channels, map, M.planar, *pointer);
        *pointer += M.channels * m;
        n -= SNDMIX_BLOCK;
    }
}
