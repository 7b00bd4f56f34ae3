// Critical sections: recursive locks inside one process, as the game allocates and counts them
// for the GUI library.
#pragma once

#include <pthread.h>

struct CRITICAL_SECTION {
    pthread_mutex_t mutex;
};

void InitializeCriticalSection(CRITICAL_SECTION* section);
// The holder may enter again; each enter needs its leave.
void EnterCriticalSection(CRITICAL_SECTION* section);
void LeaveCriticalSection(CRITICAL_SECTION* section);
void DeleteCriticalSection(CRITICAL_SECTION* section);
