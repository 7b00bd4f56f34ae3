// The ADPCM codec (code 10). Its decoders are not written yet: the family stays empty, so
// samples of this codec create no unit.
#include "snd/snddec.h"

void SNDDEC_registeradpcm(void) {}
