#include "snd/sndvoice.h"

#include "snd/sndheap.h"
#include "snd/sndoutput.h"
#include "snd/sndsys.h"

SNDI_VOICE* SNDI_voicetable;
int32_t SNDI_voicecount;

int SNDI_makevoices(int32_t count) {
    SNDI_freevoices();
    if (count < 0 || count > SNDI_MAXVOICES) return SND_ERR_NOSLOT;
    uint32_t bytes = uint32_t(count) * sizeof(SNDI_VOICE);
    auto* table = static_cast<SNDI_VOICE*>(SNDI_alloc(bytes ? bytes : 16));
    if (!table) return SND_ERR_NOSLOT;
    for (int32_t i = 0; i < count; ++i) {
        table[i] = SNDI_VOICE{};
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

int32_t SNDI_voiceindex(int32_t handle) { return handle < 0 ? -8 : handle & 0xFF; }

int32_t SNDI_groupleader(int32_t voice) {
    const SNDI_VOICE* v = SNDI_voice(voice);
    return v && v->parent != SNDI_NOPARENT ? v->parent : voice;
}

int32_t SNDI_groupslot(int32_t voice) {
    const SNDI_VOICE* v = SNDI_voice(voice);
    const SNDI_VOICE* leader = v && v->parent != SNDI_NOPARENT ? SNDI_voice(v->parent) : nullptr;
    if (!leader) return 0;
    for (int32_t k = 1; k < 6; ++k)
        if (leader->channelvoices[k] == voice) return k;
    return 0;
}

void SNDI_freevoice(int32_t) {}

void SNDI_updatevoices(void) {
    SNDI_runcallbacks();
    SNDI_tick += 1;
}

int SND_stop(int32_t handle) {
    if (!SNDI_initialised()) return SND_ERR_NOTINIT;
    const int32_t index = handle < 0 ? -1 : handle & 0xFF;
    const SNDI_VOICE* v = SNDI_voice(index);
    if (!v || v->state == SNDI_FREE || v->handle != handle) return SND_ERR_BADHANDLE;
    SNDI_OUTPUT* out = SNDI_output(index);
    if (out && out->slots[SNDI_SLOTRELEASE]) out->slots[SNDI_SLOTRELEASE](out->instances[SNDI_SLOTRELEASE], 0);
    return SND_OK;
}
