// The cabinet's input state shared by the platform start, the input code and the main function.
#pragma once

#include <cstdint>

#include "port/cabinet/qxminputraw.h"

// Set when the cabinet input library started and a cabinet of our kind answered.
extern uint8_t gCabinetInputActive;
// The block exchanged with the cabinet input library.
extern QXMINPUTRAWSTATE gCabinetInputState;
// The input system's fault evaluation of the block when the cabinet started; for the service
// displays.
extern uint32_t gCabinetFaults;
// Cabinet buttons not yet seen pressed in this run; counted as faults at exit.
extern uint32_t gUntestedButtonsMask;

// Prepares the cabinet's audit result record before the main loop.
void CabinetAudit_Prepare();

// True once each time a button of the mask goes down (edge-triggered); clears its untested mark.
bool Cabinet_CheckButton(uint32_t mask, const QXMINPUTRAWSTATE* block);
