// QUEUE: an intrusive singly linked list with its own lock. An element is any record whose
// first word is the link to the next one (null at the tail, and while in no queue), so adding
// and removing never allocate. Optional priority order: smaller first; without a priority
// function an element's address is its priority.
#pragma once

#include <cstdint>

#include "cmn/tarn/mutex2.h"

typedef uint32_t (*QUEUE_PRIORITYFUNC)(void* element, void* context);
typedef int (*QUEUE_TESTFUNC)(void* element, void* context);
typedef int (*QUEUE_COMPAREFUNC)(void* a, void* b);

enum : uint32_t { QUEUE_CHANGED = 1, QUEUE_OWNSMUTEX = 2 };

struct QUEUE {
    int32_t count;
    uint32_t flags;
    void* head;
    void* tail;
    QUEUE_PRIORITYFUNC priority;
    void* context;
    MUTEX mutex;
};
static_assert(sizeof(QUEUE) == 52);

void QUEUE_create(QUEUE* q, QUEUE_PRIORITYFUNC priority, void* context);
// The new queue uses the lock of other (lists that must change together) and does not own it.
void QUEUE_createshared(QUEUE* q, QUEUE_PRIORITYFUNC priority, void* context, QUEUE* other);
void QUEUE_destroy(QUEUE* q);

void QUEUE_addhead(QUEUE* q, void* element);
void QUEUE_addtail(QUEUE* q, void* element);
void* QUEUE_removehead(QUEUE* q);
void* QUEUE_removetail(QUEUE* q);
// Before the first element whose priority is not lower: among equals the newest comes first.
void QUEUE_insert(QUEUE* q, void* element);
bool QUEUE_remove(QUEUE* q, void* element);
int32_t QUEUE_count(QUEUE* q);
int32_t QUEUE_index(QUEUE* q, void* element);
void* QUEUE_getindex(QUEUE* q, int32_t index);
uint32_t QUEUE_headpriority(QUEUE* q);  // 0xFFFFFFFF when empty
uint32_t QUEUE_toppriority(QUEUE* q);
void* QUEUE_find(QUEUE* q, QUEUE_TESTFUNC test, void* context);
void* QUEUE_findpriority(QUEUE* q, uint32_t priority);

// Find and remove in one locked step.
void* QUEUE_fetch(QUEUE* q, QUEUE_TESTFUNC test, void* context);
void* QUEUE_fetchindex(QUEUE* q, int32_t index);
void* QUEUE_fetchnext(QUEUE* q, void* element, int32_t n);
void* QUEUE_fetchpriority(QUEUE* q, uint32_t priority);

// Calls function(element, context) from the head until it returns 0 or the queue changes;
// -1 when every element was visited, else the number of calls. The walk holds no lock.
int32_t QUEUE_foreach(QUEUE* q, QUEUE_TESTFUNC function, void* context);
int32_t QUEUE_foreachlocked(QUEUE* q, QUEUE_TESTFUNC function, void* context);

int QUEUE_lock(QUEUE* q);
void QUEUE_unlock(QUEUE* q);
// Stable: compare(a, b) < 0 when a must come before b.
void QUEUE_sort(QUEUE* q, QUEUE_COMPAREFUNC compare);
