// The software reverb: a network of effect units built from a reverb program and fed by the
// mixer's send bus; its outputs are added into the mix channels after every block. A program
// holds up to six presets, one per channel count; the largest that the output's channel count
// takes is built. The network sleeps after 3000 blocks without a send.
#pragma once

#include <cstdint>

enum { SNDVRB_SLEEP = 3000, SNDVRB_HEADER = 56, SNDVRB_PRESETS = 6, SNDVRB_TAPS = 7 };
// Units of a preset at most: a pull walks the network by recursion on the service thread.
enum { SNDVRB_MAXUNITS = 1024 };

// Reset to 0 by the mixer whenever a voice adds to the send bus.
extern int32_t SNDVRB_idle;

// The program's bytes as the network reads them (big-endian): version at 2, unit counts of
// presets 1..6 at 8, connection counts at 32, then each preset's unit and connection records.
// Replaces any network by the program's (bytes long); installs the post-mix step and enables
// the send. 0; -1 for a program that is cut short or names what it does not hold (a unit type
// above 9, an output beyond the taps, a connection to a unit the preset lacks, a unit output
// feeding two inputs or a loop, more than SNDVRB_MAXUNITS units, no preset at or below the
// channel count),
// -9 when the heap cannot hold the network. The reverb is off after a failure.
int SNDVRB_load(int32_t rate, const void* program, uint32_t bytes);
int SNDVRB_off(void);
// Builds the selected preset of the loaded program; 0 or -9.
int SNDVRB_build(int32_t rate, const uint8_t* program);
void SNDVRB_free(void);
// The post-mix step over the block's frames.
void SNDVRB_process(int32_t frames);
// The tap (1..6, mixer channel + 1) that network output 1..6 of the preset feeds at this many
// channels; 0 when it is not heard.
int32_t SNDVRB_route(int32_t preset, int32_t channels, int32_t output);
// The preset built, 0 when none.
int32_t SNDVRB_preset(void);
