// Stand-in lock until the thread module lands.
#pragma once
#include <pthread.h>
#include <cstdint>
struct MUTEX { uint32_t signature; pthread_mutex_t cs; };
int MUTEX_create(MUTEX* m);
void MUTEX_destroy(MUTEX* m);
void MUTEX_lock(MUTEX* m);
void MUTEX_unlock(MUTEX* m);
