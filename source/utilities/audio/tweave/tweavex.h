// TUNEWEAVE's voice layer: 24 voice slots over SND streams (stream tracks) and SND banks (bank
// tracks, one patch per beat), the library clock, and the two service routines it registers.
#pragma once

#include <cstdint>

#include "snd/sndbank.h"
#include "snd/sndhdr.h"
#include "snd/sndstrm.h"
#include "snd/sndsys.h"

enum { TWVX_MAXSLOTS = 24 };

struct TWVX_SLOT {
    int32_t handle;   // stream or bank, -1 free
    int32_t voice;    // the current bank beat's voice, -1
    int32_t request;  // the last stream request, -1
    int32_t patch;    // the current bank patch, -1
    int32_t fadetarget;  // -1 none
    uint16_t pitch;      // saved for the resume
    uint8_t bank;
    char name[9];
    void* bankmemory;  // a block this layer allocated, or null
    SND_PLAYPARAMS play;
};
extern TWVX_SLOT TWVX_slots[TWVX_MAXSLOTS];

// What the layer calls of the sound library and the platform. The library's own by default;
// tests put a fake in its place to see and steer every call.
struct TWVX_BACKEND {
    uint32_t (*streammemsize)(int32_t maxrequests, int32_t maxchunks);
    int (*streamcreate)(const SND_PLAYPARAMS* play, int32_t maxrequests, int32_t maxchunks, void* memory,
                        uint32_t memsize);
    int (*streamdestroy)(int32_t stream);
    int (*queuefile)(int32_t stream, int32_t hold, const char* name, int32_t offset);
    int (*purge)(int32_t stream);
    int (*streamstatus)(int32_t stream, SNDSTRM_STATUS* status);
    int (*requeststatus)(int32_t request, SNDSTRM_REQUESTSTATUS* status);
    int (*modifyhold)(int32_t request, int32_t hold);
    int (*streamvolume)(int32_t stream, int32_t volume);
    int (*streamgetvolume)(int32_t stream);
    int (*streamfade)(int32_t stream, int32_t ms, int32_t volume);
    int (*streamrate)(int32_t stream, int32_t multiplier);
    int (*bankadd)(int32_t* bank, const void* image, uint32_t size);
    int (*banksize)(int32_t bank);
    int (*bankmove)(void* address, int32_t bank);
    int (*bankremove)(int32_t bank);
    int (*bankplay)(int32_t bank, int32_t patch, const SND_PLAYPARAMS* params);
    int (*patchinfo)(int32_t bank, int32_t patch, SNDI_FORMAT* format, SNDBANK_SAMPLEINFO* sample,
                     SNDBANK_LOOPINFO* loop);
    int (*stop)(int32_t voice);
    int (*volume)(int32_t voice, int32_t volume);
    int (*getvolume)(int32_t voice);
    int (*fade)(int32_t voice, int32_t ticks, int32_t volume);
    int (*rate)(int32_t voice, int32_t multiplier);
    int (*getposition)(int32_t voice);
    int (*addcallback)(SNDI_CALLBACK callback);
    int (*removecallback)(SNDI_CALLBACK callback);
    void (*addsynctask)(int (*task)(int, int), int period, int delay);
    void (*removesynctask)(int (*task)(int, int));
    bool (*fileexists)(const char* name);
};
// Null puts the sound library back.
void TWVX_setbackend(const TWVX_BACKEND* backend);

// The three routines the layer runs: the stream pass, the bank pass and the library's shutdown.
struct TWVX_SERVICES {
    void (*streams)(void);
    void (*banks)(void);
    void (*shutdown)(void);
};
void TWVX_init(const TWVX_SERVICES* services);
bool TWVX_running(void);
// Prints "STOPPED", removes both services and runs the shutdown routine.
void TWVX_shutdown(void);
// Removes both services without running the shutdown routine.
void TWVX_release(void);
// The bytes of stream memory a stream of these sizes needs.
uint32_t TWVX_memsize(int32_t maxrequests, int32_t maxchunks);
// The sync task that runs the stream pass.
int TWVX_callstreams(int argument, int late);

// The slot, or a negative code (TWV_ERR_NOSLOT when all 24 are taken).
int TWVX_open(const char* filename, const char* name, const SND_PLAYPARAMS* play, int32_t maxrequests,
              int32_t maxchunks, void* memory, uint32_t memsize, const void* bankimage);
int TWVX_addbank(int32_t slot, const char* filename, const void* bankimage);
int TWVX_close(int32_t slot);
// A request (stream) or voice (bank) handle, or a negative code.
int TWVX_queuefile(int32_t slot, int32_t hold, const char* filename, uint32_t position, int32_t volume, int32_t beat,
                   bool flush);
// Elapsed and remaining ms of the current request; its handle, or -8 when the slot has none.
int TWVX_status(int32_t slot, int32_t* elapsed, int32_t* remaining);
int32_t TWVX_buffered(int32_t slot);
bool TWVX_needsdata(int32_t slot, int32_t maxrequests);
int TWVX_volume(int32_t slot, int32_t volume);
int TWVX_getvolume(int32_t slot);
int TWVX_fade(int32_t slot, int32_t target, int32_t ms);
int TWVX_pause(int32_t slot, int32_t flag);
int TWVX_stop(int32_t slot);
int TWVX_modifyhold(int32_t slot, int32_t request, int32_t hold);
bool TWVX_isbank(int32_t slot);
// The library clock: platform timer ticks x 1000 / ticks per second.
uint32_t TWVX_time(void);
