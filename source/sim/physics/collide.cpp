#include "source/sim/physics/collide.h"

#include "source/utilities/debug/calltrace.h"

void Collide_Startup() {}
void Collide_PostStep() { CallTrace_Note("Collide_PostStep"); }
void Collide_Step(bool odd) { CallTrace_Note("Collide_Step", odd); }
