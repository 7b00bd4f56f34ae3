#include "source/utilities/input/cabinetinput.h"

uint8_t gCabinetInputActive = 0;
QXMINPUTRAWSTATE gCabinetInputState;
uint32_t gUntestedButtonsMask = 0;
uint32_t gCabinetFaults = 0;

// The audit record belongs to the input code still to come; nothing to prepare yet.
void CabinetAudit_Prepare() {}
