// The SND library's system state: the initialised flag, the library lock and start-up in a
// block the caller owns. Every SND operation returns an int: 0 (SND_OK) or a negative code.
#pragma once

#include <cstddef>
#include <cstdint>

enum : int32_t {
    SND_OK = 0,
    SND_ERR_REFUSED = -1,
    SND_ERR_NOMEMORY = -4,
    SND_ERR_UNSUPPORTED = -5,
    SND_ERR_DRIVER = -6,
    SND_ERR_BADHANDLE = -8,
    SND_ERR_NOSLOT = -9,
    SND_ERR_NOTINIT = -10,
    SND_ERR_FULL = -13,
};

// The configuration record: the output device's limits, then the settings. The engine reads
// the latency byte at 56.
struct SNDSYS_CONFIG {
    uint16_t minrate;
    uint16_t maxrate;
    uint8_t minchannels;
    uint8_t maxchannels;
    uint8_t maxswvoices;
    uint8_t maxhwvoices;
    uint8_t hwreverbcap;
    uint8_t devicekindcount;
    uint16_t devicekinds[8];
    uint16_t unused1;
    uint32_t seed;
    uint16_t banks;
    uint16_t rate;
    uint8_t swvoices;
    uint8_t hwvoices;
    uint16_t unused2;
    float serviceperiod;  // ms; -1: 20
    uint32_t unused3[3];
    uint8_t latency;  // 255: 20 ms, 1: 50 ms, 2: 80 ms, else 30 ms of write-ahead
    uint8_t stealequal;
    uint8_t sse;
    uint8_t hwreverb;
    uint8_t quality;  // hundredths
    uint8_t streams;
    uint8_t channels;  // speakers, without the LFE
    uint8_t lfe;
    uint8_t spare;  // hundredths
    uint8_t kindcount;
    uint16_t kinds[8];  // output kinds in use, in order of preference
    uint16_t threeangles[3];
    uint32_t platformhook;
    uint32_t userpair[2];
};
static_assert(offsetof(SNDSYS_CONFIG, latency) == 56);
static_assert(sizeof(SNDSYS_CONFIG) == 100);

// The library's own record (the defaults until the configuration calls change it).
SNDSYS_CONFIG* SNDI_config(void);
// Speakers plus the LFE channel.
int32_t SNDI_outputchannels(void);
// Kind bits of the output kinds in use: hardware 3-D (0x10), uploaded (0x11), streamed (0x12).
bool SNDI_hashardware3d(void);
bool SNDI_hasuploads(void);
bool SNDI_hashwstreams(void);
// Milliseconds per service update (20 until configured).
float SNDI_serviceperiod(void);

// The lock is recursive: the holder may take it again; the nesting count records the depth.
// The two callback words are what the service thread takes around each pass.
typedef void (*SNDI_LOCKFN)(void);
extern SNDI_LOCKFN SNDI_lockcallback;
extern SNDI_LOCKFN SNDI_unlockcallback;
int SNDSYS_lock(void);
int SNDSYS_unlock(void);
uint8_t SNDI_locknesting(void);

// Makes the block the library's heap and marks the library initialised; 0 when already so.
int SNDSYS_init(void* memory, uint32_t bytes);
// Returns the heap's peak use in percent; -14 before start-up.
int SNDSYS_deinit(void);
int SNDSYS_close(void);
bool SNDI_initialised(void);
// Speaker mode: 0 mono, 1 stereo, 2 quad, 3 five speakers and LFE. The angles (degrees, the
// mixer's channel order) of the mode's speakers; the count of speakers with an angle.
void SNDI_setspeakermode(int32_t mode);
int32_t SNDI_speakermode(void);
int32_t SNDI_speakers(const float** angles);
// The exit function the engine registers, so the library shuts down at process exit.
void SNDI_exitclose(void);
// Runs the service hooks (none yet); 0.
int SNDSYS_update(void);
// Service ticks counted by the voice update.
extern uint32_t SNDI_tick;
