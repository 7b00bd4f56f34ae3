// The engine: start and stop, the service thread that every 10 ms fills the output buffer ahead
// of the device's write cursor, the tick rendering that runs the library's control work every
// 10 ms of audio, and the hook-up to the platform library.
#pragma once

#include <atomic>
#include <cstdint>

#include "port/win/win.h"

struct SNDI_SERVICE {
    HANDLE thread;
    DWORD threadid;
    std::atomic<uint8_t> alive;  // from just before the thread starts until its body ends
    std::atomic<uint8_t> run;    // cleared to ask the thread to end
    uint32_t thistick;           // ms at the start of this pass and of the previous one
    uint32_t previoustick;
    uint32_t pollcounter;
};
extern SNDI_SERVICE SNDI_service;

// Output records, latency, the output and the thread; 0 or the output's failure (no thread).
int SNDI_enginestart(void);
// The caller must not hold the library lock: the thread takes it every pass.
int SNDI_enginestop(void);
int SNDDS_restart(void);
int SNDDS_suspend(void);
void SNDI_startthread(void);
void SNDI_stopthread(void);
// One pass of the thread (lock, buffer service, hardware duties, unlock), for a caller that
// drives the library itself.
void SNDI_servicepass(void);
void SNDDS_service(void);
// Renders frames of interleaved 16-bit output at *pointer in 10 ms ticks and moves the pointer.
void SNDI_render(int16_t** pointer, int32_t frames);
// Milliseconds written and not yet played; 0 without a device or when the cursor cannot be read.
int SNDDS_queuedms(void);
int SNDSYS_latency(void);
int SNDI_platformhookup(void);
int SNDI_updatetask(int argument, int late);
void SNDI_nothing(void);
