// The cabinet input library: wheel, pedals, buttons, lamps and forces of the arcade cabinet,
// all exchanged through one state block. No cabinet can be reached here: by default the start
// reports none, so the game takes its PC input path; tests switch on a simulated cabinet and
// read back every call.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "port/win/win.h"

enum {
    QXM_STATE_SIZE = 192,
    QXM_KIND_OFFSET = 48,    // 32-bit hardware kind
    QXM_LAMP_OFFSET = 88,    // three 16-bit-spaced lamp records follow
    QXM_LAMP_SIZE = 16,
    QXM_LAMP_COUNT = 3,
    QXM_KIND_CABINET = 6,    // the kind this game drives
};

// Layout beyond the words above belongs to the input code.
struct QXMINPUTRAWSTATE {
    uint8_t bytes[QXM_STATE_SIZE];
};
static_assert(sizeof(QXMINPUTRAWSTATE) == QXM_STATE_SIZE);

// 0 on success (then the kind word tells which hardware answered).
int QXMInputRawInit(HWND window, QXMINPUTRAWSTATE* state, const char* gameId);
// Reads inputs and sends lamps and forces; non-zero on failure.
int QXMInputRawUpdate(QXMINPUTRAWSTATE* state);
void QXMInputRawIncButtonFault(uint32_t buttonMask);
void QXMInputRawCleanup();

// Test seam: a simulated cabinet (Init succeeds with kind 6), and the calls made so far, one
// text per call ("Init KRVTZ2", "Update lamps 0 0 0", "IncButtonFault 0x00000010", "Cleanup").
void QXMInputRaw_SetSimulated(bool on);
const std::vector<std::string>& QXMInputRaw_Calls();
void QXMInputRaw_ClearCalls();
