#include "snd/sndengine.h"

#include <cstdlib>

#include "cmn/tarn/sys.h"
#include "cmn/tarn/systask.h"
#include "port/win/clock.h"
#include "port/win/mmtimer.h"
#include "port/win/sync.h"
#include "snd/sndds.h"
#include "snd/sndhw.h"
#include "snd/sndheap.h"
#include "snd/sndmix.h"
#include "snd/sndoutput.h"
#include "snd/sndstrm.h"
#include "snd/sndsys.h"
#include "snd/sndutil.h"
#include "snd/sndvoice.h"

SNDI_SERVICE SNDI_service;

namespace {

SNDI_SERVICE& S = SNDI_service;
SNDDS_STATE& D = SNDDS_state;

constexpr uint32_t kMapEntries = 256;
constexpr uint32_t kWorkBlock = 8224;

struct Allocations {
    void* workblock[2];
} gAlloc;
bool gExitRegistered;
bool gTaskRegistered;
HANDLE gWake;  // ends the thread's wait when it is asked to stop

bool MakeAllocations() {
    uint32_t bytes = uint32_t(SNDI_voicecount) * sizeof(SNDI_OUTPUT);
    SNDI_outputs = static_cast<SNDI_OUTPUT*>(SNDI_alloc(bytes ? bytes : 16));
    if (!SNDI_outputs) return false;
    SNDI_memclear(SNDI_outputs, bytes);
    SNDI_uploadmap = nullptr;
    if (SNDI_hasuploads()) {
        SNDI_uploadmap = static_cast<SNDI_MAPENTRY*>(SNDI_alloc(kMapEntries * sizeof(SNDI_MAPENTRY)));
        if (SNDI_uploadmap) SNDI_memclear(SNDI_uploadmap, kMapEntries * sizeof(SNDI_MAPENTRY));
    }
    if (SNDI_hashwstreams()) {
        for (int i = 0; i < 2; ++i) {
            gAlloc.workblock[i] = SNDI_alloc(kWorkBlock);
            uintptr_t at = (uintptr_t(gAlloc.workblock[i]) + 8 + 15) & ~uintptr_t(15);
            SNDI_streamwork[i] = gAlloc.workblock[i] ? reinterpret_cast<float*>(at) : nullptr;
        }
    }
    return true;
}

void FreeAllocations() {
    SNDI_free(SNDI_outputs);
    SNDI_outputs = nullptr;
    SNDI_free(SNDI_uploadmap);
    SNDI_uploadmap = nullptr;
    for (int i = 0; i < 2; ++i) {
        SNDI_free(gAlloc.workblock[i]);
        gAlloc.workblock[i] = nullptr;
        SNDI_streamwork[i] = nullptr;
    }
}

// From 30 ms each start, so that a restart does not adjust twice.
void AdjustLatency() {
    D.baselatency = 30.0f;
    switch (SNDI_config()->latency) {
        case 255: D.baselatency -= 10.0f; break;
        case 1: D.baselatency += 20.0f; break;
        case 2: D.baselatency += 50.0f; break;
        default: break;
    }
}

void RegisterExit() {
    if (gExitRegistered) return;
    gExitRegistered = true;
    std::atexit(SNDI_exitclose);
}

// The rest of the start once the output is open: the buffer starts empty, the jitter window
// re-estimates on the first pass, and the thread runs.
int OpenAndRun() {
    RegisterExit();
    int r = SNDDS_open();
    if (r < 0) return r;
    D.lastwritten = 0;
    D.countdown = 0;
    SNDI_startthread();
    return r;
}

DWORD SNDI_servicethread(void*) {
    // Under virtual time the passes keep pace with the game's clock and never move it.
    Clock::Follow();
    timeBeginPeriod(1);
    uint32_t deadline = S.thistick = timeGetTime();
    while (S.run.load()) {
        S.previoustick = S.thistick;
        S.thistick = timeGetTime();
        SNDI_servicepass();
        // The deadline is never reset: after a delay the passes run 1 ms apart until they catch up.
        deadline += 10;
        int32_t wait = int32_t(deadline - timeGetTime());
        if (wait < 0 || wait > 200) wait = 1;
        WaitForSingleObject(gWake, DWORD(wait));
    }
    timeEndPeriod(1);
    S.alive.store(0);
    return 0;
}

// One piece of the output buffer: locked, rendered into, unlocked; a piece that cannot be
// locked is skipped.
void WritePiece(uint32_t start, uint32_t frames) {
    if (frames == 0) return;
    void *p1, *p2;
    DWORD b1, b2;
    DWORD bytes = frames * D.framebytes;
    if (D.output->Lock(start * D.framebytes, bytes, &p1, &b1, &p2, &b2, 0) != DS_OK) return;
    int16_t* at = static_cast<int16_t*>(p1);
    SNDI_render(&at, int32_t(frames));
    D.output->Unlock(p1, bytes, nullptr, 0);
}

// The write-ahead is the base latency plus the longest pass interval seen lately: it rises at
// once with a late pass and falls back every 3000 passes to the longest of the window just
// ended, never below 10 ms.
void EstimateJitter() {
    uint32_t dt = timeGetTime() - S.previoustick;
    if (dt > 300)
        dt = D.windowmax;
    else if (dt > D.windowmax)
        D.windowmax = dt;
    if (dt > D.jitterwhole) {
        D.jitterwhole = uint16_t(dt);
        D.jitter = float(dt);
    }
    D.countdown -= 1;
    if (D.countdown <= 0) {
        if (D.windowmax < D.jitterwhole) D.jitterwhole = uint16_t(D.windowmax);
        D.jitter = float(D.jitterwhole);
        if (D.jitter < 10.0f) D.jitter = 10.0f;
        D.countdown = 3000;
        D.windowmax = 10;
    }
    if (D.jitter > 200.0f) D.jitter = 200.0f;
}

void StartTick() {
    D.tickcount += 1;
    SNDI_updatevoices();
    D.faderphase += 10.0f / SNDI_serviceperiod();
    SNDI_faderphase = SNDI_ftoi(D.faderphase);
    if (D.faderphase > 30.0f) D.faderphase -= 30.0f;
    SNDI_runfaders();
    const int64_t due = int64_t(SNDMIX_state.rate) * D.tickcount / 100;
    D.tickleft = int32_t(due - D.emitted) & ~15;
    D.emitted += D.tickleft;
    if (D.tickcount > 30000) {
        D.tickcount = 0;
        D.emitted = 0;
    }
}

}  // namespace

int SNDI_enginestart(void) {
    SNDSYS_lock();
    bool made = MakeAllocations();
    SNDSYS_unlock();
    if (!made) return -1;
    AdjustLatency();
    return OpenAndRun();
}

int SNDI_enginestop(void) {
    SNDI_stopthread();
    SNDDS_close();
    SNDSYS_lock();
    FreeAllocations();
    SNDSYS_unlock();
    return 0;
}

int SNDDS_restart(void) { return OpenAndRun(); }

int SNDDS_suspend(void) {
    SNDI_stopthread();
    SNDDS_close();
    return 0;
}

void SNDI_startthread(void) {
    if (!gWake) gWake = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    ResetEvent(gWake);  // a stop that found the thread between passes left it set
    S.alive.store(1);
    S.run.store(1);
    S.thread = CreateThread(nullptr, 0, SNDI_servicethread, nullptr, 0, &S.threadid);
    if (!S.thread) {
        S.alive.store(0);
        S.run.store(0);
        return;
    }
    SetThreadPriority(S.thread, THREAD_PRIORITY_TIME_CRITICAL);
}

void SNDI_stopthread(void) {
    S.run.store(0);
    if (gWake) SetEvent(gWake);
    while (S.alive.load()) Sleep(0);
    if (S.thread) CloseHandle(S.thread);
    S.thread = nullptr;
}

void SNDI_servicepass(void) {
    SNDI_lockcallback();
    SNDDS_service();
    if (SNDI_hasuploads()) SNDI_pollhardware();
    if (SNDI_hashwstreams()) SNDI_feedhardwarestreams();
    SNDI_unlockcallback();
}

void SNDDS_service(void) {
    if (!D.ds || !D.output) return;
    DWORD status = 0;
    if (D.output->GetStatus(&status) != DS_OK) return;
    if (status & DSBSTATUS_BUFFERLOST) {
        D.output->Restore();
        return;
    }
    if (!(status & DSBSTATUS_PLAYING)) {
        D.output->Play(0, 0, DSBPLAY_LOOPING);
        return;
    }
    DWORD write;
    if (D.output->GetCurrentPosition(nullptr, &write) != DS_OK) return;
    const int32_t writeframe = int32_t(write / D.framebytes);
    const int32_t ahead = int32_t((D.baselatency + D.jitter) * 0.001f * float(SNDMIX_state.rate));
    int32_t target = (writeframe + ahead) & 0x0FFFFFF0;
    if (target >= int32_t(D.bufferframes)) target -= int32_t(D.bufferframes);
    const int32_t distance = target - int32_t(D.lastwritten);
    if (distance < 0 && distance > -D.maxstep) return;  // the target moved back a little
    if (distance > D.maxstep) return;                    // too far behind: wait for the cursor
    if (distance >= 0) {
        WritePiece(D.lastwritten, uint32_t(distance));
    } else {
        WritePiece(D.lastwritten, D.bufferframes - D.lastwritten);
        WritePiece(0, uint32_t(target));
    }
    EstimateJitter();
    D.lastwritten = uint32_t(target);
}

void SNDI_render(int16_t** pointer, int32_t frames) {
    while (frames > 0) {
        if (D.tickleft <= 0) StartTick();
        int32_t m = D.tickleft < frames ? D.tickleft : frames;
        D.tickleft -= m;
        frames -= m;
        int16_t* at = *pointer;
        SNDMIX_render(&at, m);
        SNDI_feedernotify();
        *pointer += m * (D.framebytes / 2);
    }
}

int SNDDS_queuedms(void) {
    if (!D.ds || !D.output || !SNDMIX_state.rate) return 0;
    DWORD play;
    if (D.output->GetCurrentPosition(&play, nullptr) != DS_OK) return 0;
    int32_t queued = int32_t(D.lastwritten) - int32_t(play / D.framebytes);
    if (queued < 0) queued += int32_t(D.bufferframes);
    return int32_t(int64_t(queued) * 1000 / SNDMIX_state.rate);
}

int SNDSYS_latency(void) {
    SNDSYS_lock();
    int ms = SNDDS_queuedms();
    SNDSYS_unlock();
    return ms;
}

void SNDI_nothing(void) {}

int SNDI_updatetask(int, int) {
    SNDSYS_update();
    return 0;
}

int SNDI_platformhookup(void) {
    if (!gTaskRegistered) {
        gTaskRegistered = true;
        SYNCTASK_add(SNDI_updatetask, 0, 1);
        SYS_addexitfunc(SNDI_exitclose);
    }
    SNDI_config()->platformhook = uint32_t(uintptr_t(&SNDI_nothing));
    return 0;
}
