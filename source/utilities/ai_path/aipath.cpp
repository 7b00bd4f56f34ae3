#include "source/utilities/ai_path/aipath.h"

#include "source/utilities/debug/calltrace.h"

void AIPath_Update() { CallTrace_Note("AIPath_Update"); }
