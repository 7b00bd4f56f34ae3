#include "source/sim/render/pc/vexlrender.h"

#include "source/utilities/debug/calltrace.h"

// No movie player yet: the movie ends at once.
void PlayFullScreenMovie(const char*, int, int) { CallTrace_Note("PlayFullScreenMovie"); }
