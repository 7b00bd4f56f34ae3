// The speech codec (codes 4 and 22). Its decoders are not written yet: both families stay
// empty, so samples of these codecs create no unit.
#include "snd/snddec.h"

void SNDDEC_registerspeech(void) {}
