#include "pc/tarn/key.h"

// Keys reach the key buffer with their codes already (characters and the special keys), so
// nothing here needs a table yet.
uint16_t KEY_translate(int) { return 0; }
