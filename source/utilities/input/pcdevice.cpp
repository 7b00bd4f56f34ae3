#include "source/utilities/input/pcdevice.h"

#include "source/utilities/debug/calltrace.h"

// No device is read yet.
void PCDevice_Poll() { CallTrace_Note("PCDevice_Poll"); }
void PCDevice_ResetForceFeedback() { CallTrace_Note("PCDevice_ResetForceFeedback"); }

// The fault rules of the cabinet input are still to come: no fault is found.
uint32_t PCDevice_CheckCabinetFaults(const QXMINPUTRAWSTATE*) {
    CallTrace_Note("PCDevice_CheckCabinetFaults");
    return 0;
}
