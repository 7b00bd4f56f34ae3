// Wraps a Windows event in a caller-owned record whose signature is asserted on each call.
// SIGNAL_create must come first and SIGNAL_destroy last; a freed record may be created again.
#define TARN_ASSERT_FILE "pc\\signals"
#include "pc/tarn/signals.h"

#include "cmn/tarn/assert.h"
#include "pc/tarn/timer.h"
#include "port/win/sync.h"

bool SIGNAL_create(SIGNAL* s) {
    TARN_ASSERT(s->signature != SIG_ALLOCATED);
    HANDLE e = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (!e) return false;
    s->event = e;
    s->signature = SIG_ALLOCATED;
    return true;
}

void SIGNAL_set(SIGNAL* s) {
    TARN_ASSERT(s->signature == SIG_ALLOCATED);
    SetEvent(s->event);
}

bool SIGNAL_test(SIGNAL* s) {
    TARN_ASSERT(s->signature == SIG_ALLOCATED);
    return WaitForSingleObject(s->event, 0) == WAIT_OBJECT_0;
}

void SIGNAL_wait(SIGNAL* s) {
    TARN_ASSERT(s->signature == SIG_ALLOCATED);
    WaitForSingleObject(s->event, INFINITE);
}

bool SIGNAL_waittimeout(SIGNAL* s, uint32_t ticks) {
    TARN_ASSERT(s->signature == SIG_ALLOCATED);
    TARN_ASSERT(TIMERhz != 0);
    uint32_t hz = TIMERhz ? uint32_t(TIMERhz) : 100;  // an ignored assert still waits sensibly
    // Widened to 64 bits before multiplying: 12 ticks at 120 Hz give 100 ms, and part of a
    // millisecond is dropped.
    uint64_t ms = uint64_t(ticks) * 1000 / hz;
    // INFINITE itself would turn a long limit into an endless wait.
    if (ms >= INFINITE) ms = INFINITE - 1;
    return WaitForSingleObject(s->event, DWORD(ms)) == WAIT_OBJECT_0;
}

void SIGNAL_destroy(SIGNAL* s) {
    TARN_ASSERT(s->signature == SIG_ALLOCATED);
    CloseHandle(s->event);
    s->event = nullptr;
    s->signature = SIG_FREED;
}
