#include "snd/sndreverb.h"

int32_t SNDVRB_idle = SNDVRB_SLEEP;

void SNDVRB_process(int32_t) {
    if (SNDVRB_idle < SNDVRB_SLEEP) SNDVRB_idle += 1;
}

int SNDVRB_load(const void*, int32_t) { return 0; }
int SNDVRB_off(void) { return 0; }
