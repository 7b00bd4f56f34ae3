// SIGNAL: an auto-reset event in a record the caller owns. One set releases one waiter, or is
// remembered once while nobody waits.
#pragma once

#include <cstdint>

#include "cmn/tarn/sys.h"

struct SIGNAL {
    uint32_t signature;  // SIG_ALLOCATED while usable
    HANDLE event;
};
static_assert(sizeof(SIGNAL) == 8);

// False (record unchanged) when the event cannot be made.
bool SIGNAL_create(SIGNAL* s);
void SIGNAL_set(SIGNAL* s);
// A wait of no time: true when the signal was set, which also resets it.
bool SIGNAL_test(SIGNAL* s);
void SIGNAL_wait(SIGNAL* s);
// Waits at most ticks of the running timer; true when the signal came.
bool SIGNAL_waittimeout(SIGNAL* s, uint32_t ticks);
void SIGNAL_destroy(SIGNAL* s);
