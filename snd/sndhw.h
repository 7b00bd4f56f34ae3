// The hardware voice paths: a voice of a hardware kind plays through a 3-D hardware buffer of
// the output device, either a duplicate of a whole sample uploaded to a slot, or a ring of its
// own that the service pass keeps a lead ahead of the device's write cursor by pulling the
// voice's stream chain (decoder, time-stretch, filters, 16-bit conversion). Slots take their
// instance first, as every output slot does.
#pragma once

#include <cstdint>

#include "snd/sndoutput.h"

struct SNDHW_CREATE {
    IDirectSound* ds;
    IDirectSoundBuffer* slotbuffer;  // null: a ring of its own
    uint16_t rate;
    uint8_t looping;
    uint8_t hwreverb;
};

// 1, or 0 with nothing left allocated.
int32_t SNDHW_create(SNDHW_VOICE* hw, const SNDHW_CREATE* create);
// Primes a ring with one lead of silence and plays; 0, or -1 with everything released.
int32_t SNDHW_start(SNDHW_VOICE* hw);
int32_t SNDHW_release(void* hw, int32_t);
// pitch 4096 plays at the sample rate, clamped to the device's range.
int32_t SNDHW_setrate(void* hw, int32_t pitch);
int32_t SNDHW_setlead(void* hw, int32_t ms);
int32_t SNDHW_setreverbmix(void* hw, int32_t level);
void SNDHW_setposition(SNDHW_VOICE* hw, uint32_t azimuth, uint32_t elevation);
int32_t SNDHW_position(void* hw, int32_t);
int32_t SNDHW_isdone(void* hw, int32_t);
// Ring frames that may be filled now.
int32_t SNDHW_space(void* hw, int32_t);
int32_t SNDHW_fill(SNDUNIT* unit, int32_t n, float* scratch, float* output, int32_t tag);
// The device's secondary rate range, into the driver state.
void SNDHW_readcaps(IDirectSound* ds);

// The stream chain of a streamed hardware voice; the instance is the voice's output record.
int32_t SNDST_create(SNDI_OUTPUT* out, const SNDI_START* start);
int32_t SNDST_release(SNDI_OUTPUT* out);
int32_t SNDST_setstretch(void* out, int32_t value);
int32_t SNDST_setlowpass(void* out, int32_t hertz);
int32_t SNDST_sethighpass(void* out, int32_t hertz);
int32_t SNDST_position(void* out, int32_t);

// Service duties: every fourth pass, uploaded voices whose buffer stopped are released; every
// pass, streamed voices' rings are topped up.
void SNDI_pollhardware(void);
void SNDI_feedhardwarestreams(void);
// The two stream work buffers of 2048 floats, made by the engine start.
extern float* SNDI_streamwork[2];
