#include "source/sim/render/vexlinit.h"

// No graphics device is made yet.
Vexl::Device* gVexlDev = nullptr;

// No window or draw state exists yet.
void VexlInit_LeaveDrawState() {}
