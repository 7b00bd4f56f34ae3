// MUTEX: a recursive lock in a record the caller owns.
#pragma once

#include <cstdint>

#include "cmn/tarn/sys.h"
#include "port/win/sync.h"

struct MUTEX {
    uint32_t signature;  // MUTEX_ALLOCATED while usable
    CRITICAL_SECTION cs;
};
static_assert(sizeof(MUTEX) == 28);

// Returns 0. The old signature is not looked at, so a record may be created again.
int MUTEX_create(MUTEX* m);
void MUTEX_destroy(MUTEX* m);
void MUTEX_lock(MUTEX* m);
void MUTEX_unlock(MUTEX* m);
