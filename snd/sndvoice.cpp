#include "snd/sndvoice.h"

namespace {

struct Group {
    int16_t leader = -1;
    uint8_t slot = 0;
};
Group gGroups[SNDI_MAXVOICES];

bool Valid(int32_t voice) { return voice >= 0 && voice < SNDI_MAXVOICES; }

}  // namespace

int32_t SNDI_voiceindex(int32_t handle) { return handle < 0 ? -8 : handle & 0xFF; }

int32_t SNDI_groupleader(int32_t voice) {
    if (!Valid(voice) || gGroups[voice].leader < 0) return voice;
    return gGroups[voice].leader;
}

int32_t SNDI_groupslot(int32_t voice) { return Valid(voice) ? gGroups[voice].slot : 0; }

void SNDI_setgroup(int32_t voice, int32_t leader, int32_t slot) {
    if (!Valid(voice)) return;
    gGroups[voice].leader = int16_t(leader);
    gGroups[voice].slot = uint8_t(slot);
}

void SNDI_freevoice(int32_t) {}
