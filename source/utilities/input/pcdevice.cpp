#include "source/utilities/input/pcdevice.h"

#include "source/utilities/debug/calltrace.h"

// No device is read yet.
void PCDevice_Poll() { CallTrace_Note("PCDevice_Poll"); }
void PCDevice_ResetForceFeedback() { CallTrace_Note("PCDevice_ResetForceFeedback"); }
