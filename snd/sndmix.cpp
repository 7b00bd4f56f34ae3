#include "snd/sndmix.h"

SNDMIX_STATE SNDMIX_state;

SNDMIX_VOICE* SNDMIX_voice(int32_t voice) {
    if (!SNDMIX_state.voices || voice < 0 || voice >= SNDMIX_state.voicecount) return nullptr;
    return &SNDMIX_state.voices[voice];
}
