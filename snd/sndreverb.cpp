#include "snd/sndreverb.h"

int32_t SNDVRB_idle = SNDVRB_SLEEP;

void SNDVRB_process(int32_t) {
    if (SNDVRB_idle < SNDVRB_SLEEP) SNDVRB_idle += 1;
}
