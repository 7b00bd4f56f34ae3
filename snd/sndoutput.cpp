/*
 * Fills the software path's slots and binds voices to their outputs. A start hands its sample
 * description to SNDSW_create, which pairs each channel with a mixer voice and stores those
 * numbers in the SNDSW_VOICE record. The other SNDSW_ functions read that record, so create must
 * run before them. Layers and streams both end in SNDI_bindoutput, a stream with null data
 * pointers and loop points of -1. Speaker gains and taps bypass the slots and go straight to the
 * mixer voices, for software voices only.
 */
#include "snd/sndoutput.h"

#include "snd/sndmix.h"
#include "snd/sndresample.h"
#include "snd/sndstretch.h"
#include "snd/sndsys.h"
#include "snd/sndutil.h"
#include "snd/sndvoice.h"

SNDI_OUTPUT* SNDI_outputs;

namespace {

SNDSW_VOICE* Software(void* engine) { return static_cast<SNDSW_VOICE*>(engine); }

// Flag 0x04 marks a voice on the software path. Null counts as not software, so callers can pass
// the result of SNDI_voice unchecked.
bool IsSoftware(const SNDI_VOICE* v) { return v && (v->flags & 0x04); }

// One kind word against the sample's need word over one group of bits; false when they miss.
bool MatchGroup(uint16_t need, uint16_t kind, uint16_t mask, int32_t* r) {
    // A need with bits in this group must share at least one with the kind, and only the shared
    // bits are added. A need with none there accepts whatever the kind offers: need 0x04 against
    // kind 0x24 under mask 0xE0 adds 0x20.
    if (need & mask) {
        uint16_t both = need & kind & mask;
        if (!both) return false;
        *r += both;
    } else {
        *r += kind & mask;
    }
    return true;
}

}  // namespace

SNDI_OUTPUT* SNDI_output(int32_t voice) {
    // Null before the records exist and for an index outside the voice count, so a channel voice
    // of -1 is harmless here.
    return SNDI_outputs && voice >= 0 && voice < SNDI_voicecount ? &SNDI_outputs[voice] : nullptr;
}

int32_t SNDSW_create(void* engine, const SNDI_START* start) {
    SNDSW_VOICE* sw = Software(engine);
    const SNDI_VOICE* leader = SNDI_voice(start->voice);
    sw->channels = uint8_t(start->channels);
    sw->voice = int16_t(start->voice);
    for (int32_t k = 0; k < start->channels && k < 6; ++k) {
        // Without a leading voice the channel gets -1 instead of a mixer voice number.
        int32_t mv = leader ? leader->channelvoices[k] : -1;
        sw->mixervoices[k] = int16_t(mv);
        SNDMIX_voicesetup(mv, start->codec, start->length != 0, start->data[k], start->loopdata[k], start->stretch[k],
                          start->channels, start->length, start->loopstart, start->loopend, 0, 0, start->subtype, k);
    }
    // Scaled so that normal pitch, 4096, gives a step of 65536 when sample and output rates are
    // equal. A 22050 Hz sample on a 44100 Hz output gets the factor 8.
    sw->ratefactor = float(start->rate) * 16.0f / float(SNDMIX_state.rate);
    return 1;
}

int32_t SNDSW_start(void* engine, int32_t) {
    SNDSW_VOICE* sw = Software(engine);
    for (int32_t k = 0; k < sw->channels; ++k) SNDMIX_voicestart(sw->mixervoices[k]);
    return 0;
}

// One number names both the mixer voice and the library voice of a channel. The mixer lets go of
// it first, then the library voice is freed for reuse.
int32_t SNDSW_release(void* engine, int32_t) {
    SNDSW_VOICE* sw = Software(engine);
    for (int32_t k = 0; k < sw->channels; ++k) {
        SNDMIX_voicerelease(sw->mixervoices[k]);
        SNDI_freevoice(sw->mixervoices[k]);
    }
    return 0;
}

int32_t SNDSW_setrate(void* engine, int32_t pitch) {
    SNDSW_VOICE* sw = Software(engine);
    // With factor 8, pitch 4096 becomes 32768, half a source sample per output frame. All channels
    // get the same step, which keeps them together.
    uint32_t step = uint32_t(SNDI_ftoi(float(pitch) * sw->ratefactor));
    for (int32_t k = 0; k < sw->channels; ++k) SNDMIX_voicerate(sw->mixervoices[k], step);
    return 0;
}

int32_t SNDSW_setstretch(void* engine, int32_t value) {
    SNDSW_VOICE* sw = Software(engine);
    for (int32_t k = 0; k < sw->channels; ++k) SNDMIX_voicestretch(sw->mixervoices[k], value);
    return 0;
}

int32_t SNDSW_setlowpass(void* engine, int32_t hertz) {
    SNDSW_VOICE* sw = Software(engine);
    // The mixer takes the low-pass cutoff as a fraction of half the output rate: 11025 Hz at 44100
    // Hz is 0.5. The high-pass cutoff is handed over in Hz.
    float f = float(hertz) / (float(SNDMIX_state.rate) * 0.5f);
    for (int32_t k = 0; k < sw->channels; ++k) SNDMIX_voicelowpass(sw->mixervoices[k], f);
    return 0;
}

int32_t SNDSW_sethighpass(void* engine, int32_t hertz) {
    SNDSW_VOICE* sw = Software(engine);
    for (int32_t k = 0; k < sw->channels; ++k) SNDMIX_voicehighpass(sw->mixervoices[k], hertz);
    return 0;
}

int32_t SNDSW_position(void* engine, int32_t) {
    SNDSW_VOICE* sw = Software(engine);
    // The first channel answers for the whole group; a record without channels reports -1.
    return sw->channels ? SNDMIX_voiceposition(sw->mixervoices[0]) : -1;
}

int32_t SNDSW_setsend(void* engine, int32_t) {
    SNDSW_VOICE* sw = Software(engine);
    const SNDI_VOICE* leader = SNDI_voice(sw->voice);
    if (!leader) return 0;
    // The value argument is ignored: the send comes from the leading voice's record, which must be
    // up to date before the call. An fxsend of 32767 sends the voice at its current gain.
    float send = float(leader->fxsend[0]) * leader->current / 32767.0f;
    for (int32_t k = 0; k < sw->channels; ++k) SNDMIX_setsend(sw->mixervoices[k], 0, send);
    return 0;
}

int32_t SNDI_matchkind(int32_t* index, uint16_t need, int32_t channels) {
    const SNDSYS_CONFIG* c = SNDI_config();
    const int32_t count = c->kindcount < 8 ? c->kindcount : 8;
    for (int32_t k = *index; k < count; ++k) {
        const uint16_t kind = c->kinds[k];
        int32_t r = 0;
        // r starts at 0 for each kind, so bits added before a group misses are dropped with that
        // kind.
        if (!MatchGroup(need, kind, 0x71C, &r) || !MatchGroup(need, kind, 0xE0, &r)) continue;
        // The low two bits count only for kinds that carry 0x10; other kinds are neither refused
        // nor credited for them.
        if ((kind & 0x10) && !MatchGroup(need, kind, 0x03, &r)) continue;
        if (channels > 1 && (r & 0x80)) continue;  // such kinds take one-channel samples only
        // A result of 0 means that no kind is left, so a kind without matched bits is passed over
        // rather than returned.
        if (r == 0) continue;
        *index = k + 1;
        return r;
    }
    *index = count;
    return 0;
}

int SNDI_bindlayer(const SNDI_LAYER* layer, const uint8_t* base, int32_t voice, int32_t, int32_t, int32_t lowpass,
                   int32_t highpass) {
    // Entries past the layer's channel count stay null.
    const void* data[6] = {};
    const void* loopdata[6] = {};
    for (int32_t k = 0; k < layer->channels && k < 6; ++k) {
        data[k] = base + layer->dataoffset[k];
        // Loop offsets are relative to the first channel's data, not to the channel's own. With
        // dataoffset[0] = 100 and loopoffset[1] = 40, channel 1 loops from base + 140.
        loopdata[k] = base + layer->dataoffset[0] + layer->loopoffset[k];
    }
    return SNDI_bindoutput(voice, layer->loopstart, layer->loopend, lowpass, highpass, data, loopdata, layer->stretch,
                           layer->key, layer->subtype);
}

int SNDI_bindstream(int32_t, int32_t voice, int32_t stretch, int32_t, int32_t lowpass, int32_t highpass, int32_t,
                    const SNDI_STREAMFORMAT* format) {
    if (SNDI_VOICE* v = SNDI_voice(voice)) v->stretch = uint16_t(stretch);
    const void* none[6] = {};
    return SNDI_bindoutput(voice, -1, -1, lowpass, highpass, none, none, format->stretch, 0, format->subtype);
}

int SNDI_setspeakergains(int32_t voice, const int8_t (*levels)[6]) {
    const SNDI_VOICE* v = SNDI_voice(voice);
    if (!IsSoftware(v)) return SND_OK;
    // The level is read as a signed byte, so a stored 200 acts as -56 and inverts the signal.
    // Level 127 leaves the current gain as it is.
    const float level = float(int8_t(v->level)) * v->current / 127.0f;
    const int32_t speakers = SNDI_config()->channels;
    for (int32_t k = 0; k < v->channels && k < 6; ++k) {
        const int32_t mv = v->channelvoices[k];
        SNDI_OUTPUT* out = SNDI_output(mv);
        for (int32_t i = 0; i < speakers && i < 6; ++i) {
            const float g = float(levels[k][i]) / 127.0f;
            // The record keeps the speaker gain alone, while the mixer gets it multiplied by the
            // voice's level and current gain.
            if (out) out->speakergains[i] = g;
            SNDMIX_setgain(mv, i, g * level);
        }
    }
    return SND_OK;
}

int SNDI_voiceaddtap(int32_t voice, const SNDMIX_USERUNIT* descriptor) {
    const SNDI_VOICE* v = SNDI_voice(voice);
    if (!IsSoftware(v)) return -7;
    // The descriptor is added once per channel, along with the channel's index.
    for (int32_t k = 0; k < v->channels && k < 6; ++k) SNDMIX_voiceadduser(v->channelvoices[k], k, descriptor);
    return SND_OK;
}

int SNDI_voiceremovetap(int32_t voice, int32_t key) {
    const SNDI_VOICE* v = SNDI_voice(voice);
    if (!IsSoftware(v)) return SND_OK;
    for (int32_t k = 0; k < v->channels && k < 6; ++k) SNDMIX_voiceremoveuser(v->channelvoices[k], key);
    return SND_OK;
}

int32_t SNDI_zero(void*, int32_t) { return 0; }

