// Sync tasks: up to 16 functions run cooperatively on the main thread, on a schedule of timer
// ticks, whenever a waiting loop calls SYNCTASK_update.
#pragma once

#include <cstdint>

enum { SYNCTASK_MAX = 16 };

// Called with (argument of the update, ticks late); results of one update are OR-ed.
typedef int (*SYNCTASK_FUNC)(int argument, int late);

void SYNCTASK_clear(void);
// period -1: every update; 0: at most once a tick; n: every n ticks. First run after delay
// ticks. Adding a function again rewrites its entry.
void SYNCTASK_add(SYNCTASK_FUNC function, int period, int delay);
void SYNCTASK_remove(SYNCTASK_FUNC function);
// Main thread only. A task is not entered again by an update inside its own body.
int SYNCTASK_update(int argument);
// Updates until a task returns non-zero or ticks have passed; returns that result.
int SYNCTASK_runfor(int ticks);
