// TARN's clock: a timer thread woken TIMERhz times a second by a one-shot multimedia timer
// that re-arms itself with drift correction; each wake-up counts a tick and runs up to 8 timer
// tasks on that thread. A secondary timer thread (not started by the game) can run more tasks.
#pragma once

#include <cstdint>

// Ticks per second while the timer runs; 0 while it does not.
extern int TIMERhz;

enum { TIMER_MAX_TASKS = 8, TIMER_MAX_SECONDARY = 8 };
typedef void (*TIMER_TASK)(void);

// Starts the timer at rate ticks a second (0 means 100; below 1 or above 10,000 is reported and
// taken as 100; above 1000 is refused). Returns the rate in effect, 0 on failure.
int TIMER_init(int rate);
void TIMER_restore(void);
int32_t TIMER_ticks(void);
int TIMER_gethz(void);
// Ticks never reset (sync tasks are scheduled on them).
int32_t TIMER_syncticks(void);
// Times the schedule fell more than a second behind and restarted from the present.
int TIMER_resyncs(void);

// While paused (nested) no tick is counted and no task runs.
void TIMER_pause(void);
void TIMER_resume(void);

// Timer tasks run on the timer thread: keep them short.
void TIMER_addtask(TIMER_TASK task);
void TIMER_removetask(TIMER_TASK task);

void TIMER_reset(void);
int32_t TIMER_elapsed(void);
void TIMER_setalarm(int32_t ticks);
bool TIMER_alarm(void);
// These waits run the sync tasks while they wait.
void TIMER_waitalarm(void);
// Returns by how many ticks the wait overshot.
int32_t TIMER_wait(int32_t ticks);

void wininittimer(void);
void TIMER_addsecondary(TIMER_TASK task);
void TIMER_removesecondary(TIMER_TASK task);
