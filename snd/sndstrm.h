// SND streams: chunked sound files ("SCHl" header, "SCDl" data blocks, "SCEl" end) read through
// the platform stream reader, their blocks handed to a voice through a feeder ring, and a queue
// of requests that play back to back. Everything a stream keeps lives in the memory its creator
// gives: the stream record, the request records, the feeder and the reader.
#pragma once

#include <cstdint>

#include "cmn/tarn/stream.h"
#include "snd/sndbank.h"
#include "snd/sndeffect.h"
#include "snd/sndhdr.h"
#include "snd/sndutil.h"

enum { SNDI_MAXSTREAMS = 8, SNDI_MAXCHANNELS = 6 };
enum { SNDSTRM_IDLE = 0, SNDSTRM_PLAYING = 1, SNDSTRM_SWITCHING = 2 };

// The format a stream's header gives, as the voice is started with it.
struct SNDI_STREAMFORMAT {
    SNDI_FORMAT format;
    uint32_t length;    // total samples
    int32_t subtype;    // tag 128
    uint8_t bigendian;  // tag 10: data blocks carry their count and offsets big-endian
    uint8_t pad[3];
    uint16_t angles[SNDI_MAXCHANNELS];
    const uint8_t* stretch[SNDI_MAXCHANNELS];
};

struct SNDI_REQUEST {
    SNDI_LINK links;
    uint32_t platformid;
    int32_t handle;  // request sequence OR stream slot
    int32_t bytespersecond;
    uint32_t played;  // samples
    uint32_t total;
    uint32_t infeeder;  // samples handed to the feeder and not yet played
    int32_t hold;       // ms; negative: until released
    uint8_t started;    // its data has begun
    uint8_t bigendian;
    uint8_t pad[2];
};
static_assert(sizeof(SNDI_REQUEST) == 40);

typedef void (*SNDI_FADERSTEP)(void* argument, int32_t channel, float value);
struct SNDI_FADER {
    int32_t channel;
    float volume;  // 0..1
    SNDI_LINK links;
    SNDI_FADERSTEP step;
    void* argument;
    float target;
    float delta;
};

struct SNDI_STREAM {
    STREAM_HANDLE platform;
    int32_t feeder;  // feeder slot
    SNDI_LIST requests;  // the queue
    int32_t voice;       // -1 none
    int32_t sequence;
    int32_t state;
    int32_t external;  // the platform stream is the caller's
    SNDI_STREAMFORMAT current, next;
    void* buffers[SNDI_MAXCHANNELS];
    SND_PLAYPARAMS play;
    SNDMIX_USERUNIT tap;  // key 0: none
    uint16_t rate;
    uint16_t pad;
    SNDI_LIST free;
    SNDI_REQUEST* active;  // the request whose header was read last
    SNDI_FADER faders[SNDI_MAXCHANNELS];
    uint8_t spare[140];  // the record's size is fixed: stream memory is laid out from it
};
static_assert(sizeof(SNDI_STREAM) == 564);

// The stream in a slot, or null for an empty or out-of-range slot.
SNDI_STREAM* SNDI_stream(int32_t slot);
void SNDI_setstream(int32_t slot, SNDI_STREAM* stream);

// Feeder rings: one per stream slot, in the stream's memory, bound to the voice started for
// the stream. A place holds a block's count (bit 31 marks a continuation), one data address per
// channel and the chunk it came in.
struct SNDI_FEEDERPLACE {
    uint32_t count;
    const void* data[SNDI_MAXCHANNELS];
    StreamChunk* chunk;
};
static_assert(sizeof(SNDI_FEEDERPLACE) == 32);
typedef void (*SNDI_RELEASEFN)(void* owner, StreamChunk* chunk);
typedef void (*SNDI_CONSUMEFN)(void* owner, int32_t samples);
struct SNDI_FEEDER {
    int32_t places;
    int32_t write;
    int32_t read[SNDI_MAXCHANNELS];  // per channel
    int32_t freed;                   // places every channel has taken
    int32_t channels;
    int32_t voice;
    int32_t queued;  // samples put and not yet taken by channel 0
    int32_t consumed[SNDI_MAXCHANNELS];
    int32_t noticed;  // consumed samples of channel 0 not yet told
    int32_t released;  // freed places not yet told
    SNDI_RELEASEFN release;
    SNDI_CONSUMEFN consume;
    void* owner;
    uint32_t blockbytes[SNDI_MAXCHANNELS];  // of the block each channel reads
    uint8_t spare[40];
    SNDI_FEEDERPLACE ring[1];  // places entries
};
static_assert(sizeof(SNDI_FEEDER) - sizeof(SNDI_FEEDERPLACE) == 156);
uint32_t SNDI_feedersize(int32_t places);
// Makes slot's feeder in the memory (SNDI_feedersize bytes); 0 or -9 for a bad slot or fewer
// than one place.
int SNDI_createfeeder(int32_t slot, void* memory, int32_t places, SNDI_RELEASEFN release, SNDI_CONSUMEFN consume,
                      void* owner);
void SNDI_freefeeder(int32_t slot);
void SNDI_feederbind(int32_t slot, int32_t voice);
int32_t SNDI_feedervoice(int32_t slot);
// Queues a block of count samples per channel; -13 when the ring is full, -8 without a feeder.
int SNDI_feederput(int32_t slot, int32_t count, int32_t flag, const void* const* data, int32_t channels,
                   StreamChunk* chunk = nullptr);
// Next block of a channel (its sample count and flag, and the bytes of its chunk from the data
// on), or null when none is ready; (void*)-1 when the block carries nothing for the channel.
const void* SNDI_feederget(int32_t slot, int32_t channel, int32_t* length, int32_t* flag, uint32_t* bytes = nullptr);
void SNDI_feederconsumed(int32_t slot, int32_t channel, int32_t samples);
// Samples queued and not yet taken by channel 0.
int32_t SNDI_feederqueued(int32_t slot);
int32_t SNDI_feederconsumedtotal(int32_t slot, int32_t channel);
int32_t SNDI_feederfree(int32_t slot);
// Forgets every block (the chunks are released through the release callback).
void SNDI_feederreset(int32_t slot);
// Delivers the queued release and consume notices.
void SNDI_feedernotify(void);

// The fader list steps once per service period of audio time: when the published phase differs
// from the one of its last run.
extern int32_t SNDI_faderphase;
void SNDI_runfaders(void);
// One step of a fader; true when it reached its target.
bool SNDI_faderstep(SNDI_FADER* fader);

// Bytes per second of a format (what holds and buffered times are measured in).
int32_t SNDI_streambytes(const SNDI_STREAMFORMAT* format);

struct SNDSTRM_STATUS {
    int32_t queued;  // requests in the queue
    int32_t head;    // handle of the request at its head, -1 none
    int32_t bufferedms;
};
struct SNDSTRM_REQUESTSTATUS {
    int32_t state;  // 0 queued, 1 buffered behind the playing one, 2 playing, 3 gone
    int32_t playedms;
    int32_t remainingms;
    int32_t feederms;
};

uint32_t SNDSTRM_controlsize(int32_t maxrequests, int32_t maxchunks);
uint32_t SNDSTRM_memsize(int32_t maxrequests, int32_t maxchunks);
int SNDSTRM_create(const SND_PLAYPARAMS* play, int32_t maxrequests, int32_t maxchunks, void* memory, uint32_t memsize);
int SNDSTRM_createonstream(STREAM_HANDLE platform, const SND_PLAYPARAMS* play, int32_t maxrequests,
                           int32_t maxchunks, void* memory, uint32_t memsize);
// The request's handle; -8 bad stream, -13 no free request record, -1 the reader refused.
int SNDSTRM_queuefile(int32_t stream, int32_t hold, const char* name, int32_t offset);
int SNDSTRM_queuerequest(int32_t stream, int32_t hold, uint32_t platformid);
int SNDSTRM_purge(int32_t stream);
int SNDSTRM_destroy(int32_t stream);
void SNDSTRM_destroyall(void);
int SNDSTRM_status(int32_t stream, SNDSTRM_STATUS* status);
int SNDSTRM_requeststatus(int32_t request, SNDSTRM_REQUESTSTATUS* status);
int SNDSTRM_modifyhold(int32_t request, int32_t ms);
int SNDSTRM_volume(int32_t stream, int32_t volume);
int SNDSTRM_fade(int32_t stream, int32_t ms, int32_t volume);
int SNDSTRM_getvolume(int32_t stream);
int SNDSTRM_rate(int32_t stream, int32_t multiplier);
int SNDSTRM_addtap(int32_t stream, const SNDMIX_USERUNIT* tap);
int SNDSTRM_removetap(int32_t stream, int32_t key);
// The service hook: reads chunks for every stream with requests.
void SNDI_servicestreams(void);
