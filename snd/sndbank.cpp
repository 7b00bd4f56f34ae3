#include "snd/sndbank.h"

#include "snd/sndoutput.h"
#include "snd/sndsys.h"
#include "snd/sndvoice.h"

namespace {

void FillSoftwareSlots(SNDI_OUTPUT* out) {
    for (int i = 0; i < SNDI_SLOTS; ++i) {
        out->slots[i] = nullptr;
        out->instances[i] = &out->engine;
    }
    out->slots[SNDI_SLOTRELEASE] = SNDSW_release;
    out->slots[SNDI_SLOTRATE] = SNDSW_setrate;
    out->slots[SNDI_SLOTSTRETCH] = SNDSW_setstretch;
    out->slots[SNDI_SLOTSEND] = SNDSW_setsend;
    out->slots[SNDI_SLOTLOWPASS] = SNDSW_setlowpass;
    out->slots[SNDI_SLOTHIGHPASS] = SNDSW_sethighpass;
    out->slots[SNDI_SLOTPOSITION] = SNDSW_position;
}

}  // namespace

// The software path only: hardware voices play nowhere on this output.
int SNDI_bindoutput(int32_t voice, int32_t loopstart, int32_t loopend, int32_t lowpass, int32_t highpass,
                    const void* const* data, const void* const* loopdata, const uint8_t* const* stretch, uint32_t,
                    int32_t subtype) {
    SNDI_VOICE* v = SNDI_voice(voice);
    SNDI_OUTPUT* out = SNDI_output(voice);
    if (!v || !out) return SND_ERR_NOSLOT;
    if (v->flags & 0x10) return v->channels > 1 ? -7 : SND_ERR_NOSLOT;
    if (!(v->flags & 0x04)) return SND_ERR_NOSLOT;
    FillSoftwareSlots(out);
    SNDI_START start{};
    start.rate = v->samplerate;
    start.voice = voice;
    start.channels = v->channels;
    start.codec = v->codec;
    start.subtype = subtype;
    start.loopstart = loopstart;
    start.loopend = loopend;
    start.length = int32_t(v->samplelength);
    for (int32_t k = 0; k < v->channels && k < 6; ++k) {
        start.data[k] = data[k];
        start.loopdata[k] = loopdata[k];
        start.stretch[k] = stretch ? stretch[k] : nullptr;
    }
    SNDSW_create(out->instances[SNDI_SLOTRELEASE], &start);
    out->slots[SNDI_SLOTRATE](out->instances[SNDI_SLOTRATE], v->rate);
    out->slots[SNDI_SLOTLOWPASS](out->instances[SNDI_SLOTLOWPASS], lowpass);
    out->slots[SNDI_SLOTHIGHPASS](out->instances[SNDI_SLOTHIGHPASS], highpass);
    out->slots[SNDI_SLOTSTRETCH](out->instances[SNDI_SLOTSTRETCH], v->stretch);
    SNDSW_start(out->instances[SNDI_SLOTRELEASE], 0);
    out->slots[SNDI_SLOTSEND](out->instances[SNDI_SLOTSEND], 0);
    return SND_OK;
}
