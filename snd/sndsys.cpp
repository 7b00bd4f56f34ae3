#include "snd/sndsys.h"

#include "snd/sndheap.h"
#include "snd/sndvoice.h"
#include "port/win/sync.h"

namespace {

bool gInitialised;
uint8_t gNesting;
CRITICAL_SECTION gMutex;
bool gMutexMade;
int32_t gSpeakerMode = 1;

const float kAngles[4][5] = {{0}, {90, 270}, {45, 135, 225, 315}, {0, 45, 135, 225, 315}};
const int32_t kSpeakers[4] = {1, 2, 4, 5};

SNDSYS_CONFIG gConfig = [] {
    SNDSYS_CONFIG c{};
    c.minrate = 11025;
    c.maxrate = 48000;
    c.minchannels = 1;
    c.maxchannels = 2;
    c.maxswvoices = 128;
    c.devicekindcount = 1;
    c.devicekinds[0] = 36;
    c.banks = 16;
    c.rate = 44100;
    c.swvoices = 32;
    c.serviceperiod = -1.0f;
    c.stealequal = 1;
    c.sse = 1;
    c.quality = 25;
    c.streams = 16;
    c.channels = 2;
    c.spare = 90;
    c.kindcount = 1;
    c.kinds[0] = 36;
    return c;
}();
float gServicePeriod = 20.0f;

CRITICAL_SECTION* Mutex() {
    if (!gMutexMade) {
        InitializeCriticalSection(&gMutex);
        gMutexMade = true;
    }
    return &gMutex;
}

void SNDI_mutexlock(void) { EnterCriticalSection(Mutex()); }
void SNDI_mutexunlock(void) { LeaveCriticalSection(Mutex()); }

bool AnyKind(uint16_t bits) {
    for (int i = 0; i < gConfig.kindcount && i < 8; ++i)
        if ((gConfig.kinds[i] & bits) == bits) return true;
    return false;
}

}  // namespace

SNDI_LOCKFN SNDI_lockcallback = SNDI_mutexlock;
SNDI_LOCKFN SNDI_unlockcallback = SNDI_mutexunlock;
uint32_t SNDI_tick;

SNDSYS_CONFIG* SNDI_config(void) { return &gConfig; }
int32_t SNDI_outputchannels(void) { return gConfig.channels + (gConfig.lfe ? 1 : 0); }
bool SNDI_hashardware3d(void) { return AnyKind(0x10); }
bool SNDI_hasuploads(void) { return AnyKind(0x11); }
bool SNDI_hashwstreams(void) { return AnyKind(0x12); }
float SNDI_serviceperiod(void) { return gServicePeriod; }

int SNDSYS_lock(void) {
    SNDI_lockcallback();
    ++gNesting;
    return SND_OK;
}

int SNDSYS_unlock(void) {
    --gNesting;
    SNDI_unlockcallback();
    return SND_OK;
}

int SNDSYS_update(void) { return SND_OK; }

uint8_t SNDI_locknesting(void) { return gNesting; }

bool SNDI_initialised(void) { return gInitialised; }

int SNDSYS_init(void* memory, uint32_t bytes) {
    if (gInitialised) return SND_OK;
    SNDI_memclear(memory, bytes);
    SNDI_heapinit(memory, bytes);
    gInitialised = true;
    return SND_OK;
}

int SNDSYS_deinit(void) {
    if (!gInitialised) return -14;
    SNDI_freevoices();
    int usage = SNDSYS_heapusage();
    gInitialised = false;
    return usage;
}

int SNDSYS_close(void) {
    int r = SNDSYS_deinit();
    SNDI_heapforget();
    return r;
}

void SNDI_exitclose(void) { SNDSYS_close(); }

void SNDI_setspeakermode(int32_t mode) {
    if (mode >= 0 && mode <= 3) gSpeakerMode = mode;
}

int32_t SNDI_speakermode(void) { return gSpeakerMode; }

int32_t SNDI_speakers(const float** angles) {
    *angles = kAngles[gSpeakerMode];
    return kSpeakers[gSpeakerMode];
}
