#include "source/game_objects/prop/boominit.h"

#include "source/utilities/debug/calltrace.h"

// No scenery objects exist yet; the call is noted for the callers' tests.
void Boom_Restart() { CallTrace_Note("Boom_Restart", 0); }
