#include "source/sim/render/vexlinit.h"

// No window or draw state exists yet.
void VexlInit_LeaveDrawState() {}
