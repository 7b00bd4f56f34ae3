// The software reverb network fed by the mixer's send bus. (So far only what the mixer calls:
// its post-mix step and its idle counter.)
#pragma once

#include <cstdint>

enum { SNDVRB_SLEEP = 3000 };  // blocks without a send before the network sleeps

// Reset to 0 by the mixer whenever a voice adds to the send bus.
extern int32_t SNDVRB_idle;
// The post-mix step: counts idle blocks.
void SNDVRB_process(int32_t frames);
// Loads the network from its parameter data at the output rate, or switches it off. (Nothing
// to load yet: the network itself is still to come.)
int SNDVRB_load(const void* parameters, int32_t rate);
int SNDVRB_off(void);
