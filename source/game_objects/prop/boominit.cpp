#include "source/game_objects/prop/boominit.h"

// No scenery objects exist yet.
void Boom_Restart() {}
