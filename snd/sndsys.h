// The SND library's system: result codes, the configuration record and its calls, speaker
// layouts, start-up and shutdown in a block the caller owns, the library lock, the master
// volume, tick callbacks and service hooks. Every SND operation returns an int: 0 (SND_OK), a
// non-negative index or handle, or a negative code.
#pragma once

#include <cstddef>
#include <cstdint>

enum : int32_t {
    SND_OK = 0,
    SND_ERR_REFUSED = -1,
    SND_ERR_NOMEMORY = -4,
    SND_ERR_UNSUPPORTED = -5,
    SND_ERR_DRIVER = -6,
    SND_ERR_CHANNELS = -7,
    SND_ERR_BADHANDLE = -8,
    SND_ERR_NOSLOT = -9,
    SND_ERR_NOTINIT = -10,
    SND_ERR_FULL = -13,
    SND_ERR_NOTSTARTED = -14,
    SND_ERR_NOKEY = -15,
};

// The configuration record: the output device's limits (from the device query), then the
// settings. The engine reads the latency byte at 56.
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

// The output driver's codes as the library's.
int32_t SNDI_translateerror(int32_t code);
// Fills the device part of the record from a short probe of the output device, and the device's
// layout-support bytes; the probe's code (0 or the driver's).
int SNDI_querydevice(SNDSYS_CONFIG* config);
// Takes the settable part of the record: before start-up clamped to the device; after it only
// the resampler quality.
void SNDI_applyconfig(const SNDSYS_CONFIG* config);

// The nine speaker layouts.
enum { SNDSYS_LAYOUTS = 9 };
int SNDSYS_getconfig(SNDSYS_CONFIG* config);
int SNDSYS_setconfig(const SNDSYS_CONFIG* config);
int SNDSYS_layoutsupported(int32_t layout, uint8_t* supported);
int SNDSYS_layoutname(int32_t layout, const char** name);
int SNDSYS_setlayout(int32_t layout);
int SNDSYS_getlayout(int32_t* layout);
// Kind 0 software voices, kind 3 hardware voices.
int SNDSYS_getmaxvoices(int32_t kind, int32_t* count);
int SNDSYS_setvoices(int32_t kind, int32_t count);
int SNDSYS_getvoices(int32_t kind, int32_t* count);
int SNDSYS_clamprate(int32_t kind, int32_t rate, int32_t* clamped);
int SNDSYS_setrate(int32_t kind, int32_t rate);
int SNDSYS_getrate(int32_t kind, int32_t* rate);
int SNDSYS_setmaxbanks(int32_t banks);
int SNDSYS_setmaxstreams(int32_t streams);
int SNDSYS_setstealequal(int32_t on);
int SNDSYS_setseed(uint32_t seed);
int SNDSYS_setlatency(int32_t latency);
int SNDSYS_sethwreverb(int32_t on);
int SNDSYS_setsse(int32_t on);
int SNDSYS_setplatformhook(uint32_t hook);
int SNDSYS_setuserpair(uint32_t first, uint32_t second);
// The platform hook word.
int SNDSYS_getconfigword(uint32_t* word);
int SNDSYS_gethwreverb(int32_t* on);
int SNDSYS_hashwreverb(int32_t* capable);
int SNDSYS_setservicerate(float hertz);
int SNDSYS_getservicerate(float* hertz);
int SNDSYS_setquality(int32_t kind, float fraction);
int SNDSYS_getquality(int32_t kind, float* fraction);
int SNDSYS_setspare(int32_t kind, float fraction);
int SNDSYS_getspare(int32_t kind, float* fraction);
// What this platform does not offer.
int SNDSYS_unsupported(void);
int SNDSYS_setmemory(int32_t kind, void* memory, uint32_t bytes);
int SNDSYS_getmemory(int32_t kind, void** memory, uint32_t* bytes);
int SNDSYS_registerplatform(void);

// The lock is recursive: the holder may take it again; the nesting count records the depth.
// The two callback words are what the service thread takes around each pass.
typedef void (*SNDI_LOCKFN)(void);
extern SNDI_LOCKFN SNDI_lockcallback;
extern SNDI_LOCKFN SNDI_unlockcallback;
int SNDSYS_lock(void);
int SNDSYS_unlock(void);
uint8_t SNDI_locknesting(void);

// Final configuration from the selected layout and the requested hardware voices, then start-up
// on the block given to SNDSYS_setmemory; start-up's result.
int SNDSYS_open(int32_t unused);
// Heap, voice array, bank table, engine and speaker tables; 0 when already initialised.
int SNDSYS_init(void* memory, uint32_t bytes);
// Only the heap and the initialised flag: no voices, no engine. For callers that drive the
// library's parts themselves.
int SNDI_heapstart(void* memory, uint32_t bytes);
// Returns the heap's peak use in percent; -14 before start-up.
int SNDSYS_deinit(void);
int SNDSYS_close(void);
bool SNDI_initialised(void);
int SNDSYS_inited(void);
int SNDSYS_ready(void);
// Speaker mode: 0 mono, 1 stereo, 2 quad, 3 five speakers and LFE. The angles (degrees, the
// mixer's channel order) of the mode's speakers; the count of speakers with an angle.
void SNDI_setspeakermode(int32_t mode);
int32_t SNDI_speakermode(void);
int32_t SNDI_speakers(const float** angles);
// Where channel k of a sample of this many channels sits (65536ths of a circle).
uint16_t SNDI_sourceangle(int32_t channels, int32_t k);
// The exit function the engine registers, so the library shuts down at process exit.
void SNDI_exitclose(void);

// The master volume (0..1) that every voice's level is multiplied by.
extern float SNDI_master;
int SNDSYS_mastervolume(int32_t volume);
int SNDSYS_stopall(void);

// Tick callbacks run at the start of every voice update; service hooks run in SNDSYS_update.
// Each table holds six; a seventh is refused with -9.
enum { SNDI_MAXCALLBACKS = 6 };
typedef void (*SNDI_CALLBACK)(void);
int SNDSYS_addcallback(SNDI_CALLBACK callback);
int SNDSYS_removecallback(SNDI_CALLBACK callback);
void SNDI_runcallbacks(void);
int SNDI_addhook(SNDI_CALLBACK hook);
int SNDI_removehook(SNDI_CALLBACK hook);
int SNDSYS_update(void);
// Milliseconds of output written and not yet played; 0 before start-up.
int SNDSYS_getlatency(void);

// Sample-event callbacks: told of every sample event of a layer (event 0 when its bank is added,
// 1 when the layer starts, 2 when the bank is removed). Nothing in the game installs one.
struct SNDI_SAMPLEEVENT {
    int32_t event;
    int32_t id;
    const uint8_t* data;  // inside the bank image
    uint32_t length;
};
typedef void (*SNDI_SAMPLECALLBACK)(const SNDI_SAMPLEEVENT* event);
extern SNDI_SAMPLECALLBACK SNDI_samplecallbacks[SNDI_MAXCALLBACKS];
extern uint8_t SNDI_samplecallbackcount;

// Shutdown steps other areas install: three engine hooks, the stream hook, one more engine
// hook, run in that order; then after the voices stop, the bank hook.
enum { SNDI_HOOKENGINE1, SNDI_HOOKENGINE2, SNDI_HOOKENGINE3, SNDI_HOOKSTREAMS, SNDI_HOOKENGINE4, SNDI_SHUTDOWNHOOKS };
extern SNDI_CALLBACK SNDI_shutdownhooks[SNDI_SHUTDOWNHOOKS];
extern SNDI_CALLBACK SNDI_bankhook;

// The bank table: the image of each slot and whether it is being added.
struct SNDI_BANKSLOT {
    const uint8_t* image;
    uint8_t busy;
    uint8_t pad[3];
};
extern SNDI_BANKSLOT* SNDI_banks;
extern int32_t SNDI_bankcount;

// Service ticks counted by the voice update.
extern uint32_t SNDI_tick;
