#include "snd/sndsys.h"

#include "snd/sndheap.h"
#include "port/win/sync.h"

namespace {

bool gInitialised;
uint8_t gNesting;
CRITICAL_SECTION gMutex;
bool gMutexMade;
int32_t gSpeakerMode = 1;

const float kAngles[4][5] = {{0}, {90, 270}, {45, 135, 225, 315}, {0, 45, 135, 225, 315}};
const int32_t kSpeakers[4] = {1, 2, 4, 5};

CRITICAL_SECTION* Mutex() {
    if (!gMutexMade) {
        InitializeCriticalSection(&gMutex);
        gMutexMade = true;
    }
    return &gMutex;
}

}  // namespace

int SNDSYS_lock(void) {
    EnterCriticalSection(Mutex());
    ++gNesting;
    return SND_OK;
}

int SNDSYS_unlock(void) {
    --gNesting;
    LeaveCriticalSection(Mutex());
    return SND_OK;
}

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
