// The cabinet's input state shared by the platform start, the input code, the HUD and the main
// function, and the cabinet's button and fault rules.
#pragma once

#include <cstdint>

#include "port/cabinet/qxminputraw.h"

// The id the cabinet input library is started with.
extern const char* const kCabinetGameId;

// Set when the cabinet input library started and a cabinet of our kind answered; cleared for
// good by the first failing update.
extern uint8_t gCabinetInputActive;
// The block exchanged with the cabinet input library.
extern QXMINPUTRAWSTATE gCabinetInputState;
// Non-zero while the cabinet reports a fault; the HUD shows it.
extern uint32_t gCabinetFaultMask;
// Cabinet buttons not yet seen pressed in this run; counted as faults at exit.
extern uint32_t gUntestedButtonsMask;
// Set by the AI's shifter watch when the shift paddles look stuck.
extern uint8_t gStuckShifterFlag;
// Set when the operator's button combination ended the race.
extern uint32_t gOperatorAbort;
// 1 at start; 2 once the gas pedal was reported; 0 once it moved.
extern int32_t gGasAxisFaultState;
// The faults counted by the button reads since the count was last cleared.
extern int32_t gCabinetButtonFaults;
extern uint8_t gShiftUpHeld, gShiftDownHeld;

// The state block's fields.
int Cabinet_GetSteer();
int Cabinet_GetGas();
int Cabinet_GetBrake();
uint32_t Cabinet_GetButtons();
// Lamp record 0..2: its first byte; 0 off, 128 lit, 138 flashing.
enum : uint8_t { kLampOff = 0, kLampLit = 128, kLampFlash = 138 };
void Cabinet_SetLamp(int lamp, uint8_t value);

// A cabinet button with its fault bookkeeping: true when pressed and not reported stuck.
bool Cabinet_ReadButton(uint32_t mask);
// The buttons and axes reporting faults, as masks (0x2000000 gas, 0x1000000 wheel, 0x4000000 brake).
uint32_t Cabinet_GetFaultMask();

// True once each time a button of the mask goes down (edge-triggered); clears its untested mark.
bool Cabinet_CheckButton(uint32_t mask, const QXMINPUTRAWSTATE* block);
