// Wraps a Windows critical section, with a signature that lets lock, unlock and destroy assert
// that the record was created and has not been destroyed since.
#define TARN_ASSERT_FILE "cmn\\mutex2"
#include "cmn/tarn/mutex2.h"

#include "cmn/tarn/assert.h"

int MUTEX_create(MUTEX* m) {
    InitializeCriticalSection(&m->cs);
    m->signature = MUTEX_ALLOCATED;
    return 0;
}

void MUTEX_destroy(MUTEX* m) {
    TARN_ASSERT(m->signature == MUTEX_ALLOCATED);
    DeleteCriticalSection(&m->cs);
    m->signature = MUTEX_FREED;
}

void MUTEX_lock(MUTEX* m) {
    TARN_ASSERT(m->signature == MUTEX_ALLOCATED);
    EnterCriticalSection(&m->cs);
}

void MUTEX_unlock(MUTEX* m) {
    TARN_ASSERT(m->signature == MUTEX_ALLOCATED);
    LeaveCriticalSection(&m->cs);
}
