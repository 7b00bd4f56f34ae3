#include "source/utilities/audio/pc/audio.h"

#include "source/utilities/debug/calltrace.h"

void Audio_UpdateFocusVolume() { CallTrace_Note("Audio_UpdateFocusVolume"); }
