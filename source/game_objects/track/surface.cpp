#include "source/game_objects/track/surface.h"

#include "source/utilities/debug/calltrace.h"

// Until the surface table exists the call is only noted.
void Surface_Init(IniLoadFile*) { CallTrace_Note("Surface_Init"); }
void Surface_ResetCarCompartments(int compartment) { CallTrace_Note("Surface_ResetCarCompartments", compartment); }
