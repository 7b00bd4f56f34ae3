// SND streams: the stream table, request records and the feeder rings that hand sample blocks
// to the streamed decoders. (Only what the decoders and the engine utilities use so far.)
#pragma once

#include <cstdint>

#include "cmn/tarn/stream.h"
#include "snd/sndutil.h"

struct SNDI_REQUEST {
    SNDI_LINK links;
    int32_t platformid;
    int32_t handle;  // request sequence OR stream slot
};
struct SNDI_STREAM {
    STREAM_HANDLE platform;
    int32_t feeder;
    SNDI_LIST requests;
};

enum { SNDI_MAXSTREAMS = 8, SNDI_FEEDERPLACES = 16, SNDI_MAXCHANNELS = 6 };

// The stream in a slot, or null for an empty or out-of-range slot.
SNDI_STREAM* SNDI_stream(int32_t slot);
void SNDI_setstream(int32_t slot, SNDI_STREAM* stream);

// Feeder rings: one per stream slot, bound to the voice started for the stream.
void SNDI_feederbind(int32_t slot, int32_t voice);
int32_t SNDI_feedervoice(int32_t slot);
// Queues a block of count samples per channel; -13 when the ring is full.
int SNDI_feederput(int32_t slot, int32_t count, int32_t flag, const void* const* data, int32_t channels);
// Next block of a channel (its sample count and flag), or null when none is ready.
const void* SNDI_feederget(int32_t slot, int32_t channel, int32_t* length, int32_t* flag);
void SNDI_feederconsumed(int32_t slot, int32_t channel, int32_t samples);
// Samples queued and not yet taken by channel 0.
int32_t SNDI_feederqueued(int32_t slot);
int32_t SNDI_feederconsumedtotal(int32_t slot, int32_t channel);
void SNDI_feederreset(int32_t slot);

// The fader list steps once per service period of audio time: when the published phase differs
// from the one of its last run. (No faders yet.)
extern int32_t SNDI_faderphase;
void SNDI_runfaders(void);
// Delivers the queued stream release and consume notices. (None yet.)
void SNDI_feedernotify(void);

// What a stream's voice is started with beside its voice: per channel stretch markers and the
// decoder subtype.
struct SNDI_STREAMFORMAT {
    const uint8_t* stretch[SNDI_MAXCHANNELS];
    int32_t subtype;
};
