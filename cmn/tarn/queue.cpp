// Keeps elements in a singly linked list threaded through their own first word. The public calls
// that change or search the list take the queue's lock and then use the unnamed helpers, which
// expect it to be held; Walk is the exception and locks for itself. Adding and removing set
// QUEUE_CHANGED, which is how a running walk learns that its position may no longer be valid.
#define TARN_ASSERT_FILE "cmn\\queue"
#include "cmn/tarn/queue.h"

#include <cstring>

#include "cmn/tarn/assert.h"
#include "cmn/tarn/print.h"

namespace {

// Returns a reference, so the same helper reads and writes the link.
void*& Link(void* e) { return *static_cast<void**>(e); }

uint32_t Priority(QUEUE* q, void* e) {
    return q->priority ? q->priority(e, q->context) : uint32_t(reinterpret_cast<uintptr_t>(e));
}

// Releases the lock on every way out of the scope, including early returns.
struct Locked {
    QUEUE* q;
    explicit Locked(QUEUE* queue) : q(queue) { MUTEX_lock(&q->mutex); }
    ~Locked() { MUTEX_unlock(&q->mutex); }
};

void AddHead(QUEUE* q, void* e) {
    Link(e) = q->head;
    q->head = e;
    // In an empty queue the new head is also the tail.
    if (!q->tail) q->tail = e;
    ++q->count;
    q->flags |= QUEUE_CHANGED;
}

void AddTail(QUEUE* q, void* e) {
    Link(e) = nullptr;
    if (q->tail)
        Link(q->tail) = e;
    else
        q->head = e;
    q->tail = e;
    ++q->count;
    q->flags |= QUEUE_CHANGED;
}

bool Remove(QUEUE* q, void* e) {
    // Set even when nothing is removed, so an unsuccessful attempt also ends a walk in progress.
    q->flags |= QUEUE_CHANGED;
    if (!e) return false;
    void* prev = nullptr;
    for (void* p = q->head; p; prev = p, p = Link(p)) {
        if (p != e) continue;
        if (prev)
            Link(prev) = Link(p);
        else
            q->head = Link(p);
        // Removing the last element makes its predecessor the tail, or null if there was none.
        // Clearing the link next keeps the rule that an element outside any queue links to
        // nothing.
        if (q->tail == p) q->tail = prev;
        Link(p) = nullptr;
        --q->count;
        return true;
    }
    return false;
}

void* GetIndex(QUEUE* q, int32_t index) {
    if (index < 0) return nullptr;
    void* p = q->head;
    while (p && index-- > 0) p = Link(p);
    return p;
}

// Needs ascending order, since it stops at the first priority not below the wanted one. In 3, 5, 9
// a search for 4 ends at 5 and returns null.
void* FindPriority(QUEUE* q, uint32_t priority) {
    for (void* p = q->head; p; p = Link(p)) {
        uint32_t pp = Priority(q, p);
        if (pp >= priority) return pp == priority ? p : nullptr;
    }
    return nullptr;
}

void* Find(QUEUE* q, QUEUE_TESTFUNC test, void* context) {
    if (!test) return q->head;
    for (void* p = q->head; p; p = Link(p))
        if (test(p, context)) return p;
    return nullptr;
}

// Nothing found is an ordinary miss; an element found but not removable means a broken list and is
// reported through SYS_printf.
void* Take(QUEUE* q, void* found, const char* name) {
    if (!found) return nullptr;
    if (Remove(q, found)) return found;
    SYS_printf("%s - FOUND ELEMENT THAT COULD NOT BE REMOVED!\n", name);
    return nullptr;
}

int32_t Walk(QUEUE* q, QUEUE_TESTFUNC function, void* context) {
    uint32_t was;
    {
        Locked l(q);
        // The old flag is put aside so that only changes made during this walk count, and is
        // merged back at the end.
        was = q->flags & QUEUE_CHANGED;
        q->flags &= ~QUEUE_CHANGED;
    }
    int32_t calls = 0;
    for (void* p = q->head; p && !(q->flags & QUEUE_CHANGED);) {
        ++calls;
        if (!function(p, context)) {
            // Marks the stop as a change so that the result is the call count. Stopping at the
            // third of four elements gives 3, and stopping at the very last still differs from -1.
            q->flags |= QUEUE_CHANGED;
            break;
        }
        if (q->flags & QUEUE_CHANGED) break;  // p may be gone
        p = Link(p);
    }
    Locked l(q);
    int32_t result = (q->flags & QUEUE_CHANGED) ? calls : -1;
    q->flags |= was;
    return result;
}

}  // namespace

void QUEUE_create(QUEUE* q, QUEUE_PRIORITYFUNC priority, void* context) {
    std::memset(q, 0, sizeof(*q));
    MUTEX_create(&q->mutex);
    q->flags = QUEUE_OWNSMUTEX;
    q->priority = priority;
    q->context = context;
}

void QUEUE_createshared(QUEUE* q, QUEUE_PRIORITYFUNC priority, void* context, QUEUE* other) {
    std::memset(q, 0, sizeof(*q));
    // The other queue must already be created, and its lock must last as long as this queue is
    // used.
    q->mutex = other->mutex;  // the record points at the same lock
    q->priority = priority;
    q->context = context;
}

void QUEUE_destroy(QUEUE* q) {
    if (q->flags & QUEUE_OWNSMUTEX) MUTEX_destroy(&q->mutex);
    // With the bit cleared, a second destroy leaves the lock alone. Elements are not touched.
    q->flags &= ~QUEUE_OWNSMUTEX;
}

void QUEUE_addhead(QUEUE* q, void* element) {
    if (!element) return;
    Locked l(q);
    AddHead(q, element);
}

void QUEUE_addtail(QUEUE* q, void* element) {
    if (!element) return;
    Locked l(q);
    AddTail(q, element);
}

void* QUEUE_removehead(QUEUE* q) {
    Locked l(q);
    void* e = q->head;
    Remove(q, e);
    return e;
}

// The links run forward only, so finding the new tail walks the whole list.
void* QUEUE_removetail(QUEUE* q) {
    Locked l(q);
    void* e = q->tail;
    Remove(q, e);
    return e;
}

void QUEUE_insert(QUEUE* q, void* element) {
    if (!element) return;
    Locked l(q);
    uint32_t priority = Priority(q, element);
    void* prev = nullptr;
    void* p = q->head;
    while (p && Priority(q, p) < priority) {
        prev = p;
        p = Link(p);
    }
    // Covers both an empty queue and an element that belongs in front.
    if (!prev) {
        AddHead(q, element);
        return;
    }
    Link(element) = p;
    Link(prev) = element;
    if (!p) q->tail = element;
    ++q->count;
    q->flags |= QUEUE_CHANGED;
}

bool QUEUE_remove(QUEUE* q, void* element) {
    Locked l(q);
    return Remove(q, element);
}

// Takes no lock; hold QUEUE_lock when the count must stay true for a following step.
int32_t QUEUE_count(QUEUE* q) { return q->count; }

int32_t QUEUE_index(QUEUE* q, void* element) {
    if (!element) return -1;
    Locked l(q);
    int32_t i = 0;
    for (void* p = q->head; p; p = Link(p), ++i)
        if (p == element) return i;
    return -1;
}

void* QUEUE_getindex(QUEUE* q, int32_t index) {
    Locked l(q);
    return GetIndex(q, index);
}

uint32_t QUEUE_headpriority(QUEUE* q) {
    Locked l(q);
    return q->head ? Priority(q, q->head) : 0xFFFFFFFFu;
}

uint32_t QUEUE_toppriority(QUEUE* q) { return QUEUE_headpriority(q); }

void* QUEUE_find(QUEUE* q, QUEUE_TESTFUNC test, void* context) {
    Locked l(q);
    return Find(q, test, context);
}

void* QUEUE_findpriority(QUEUE* q, uint32_t priority) {
    Locked l(q);
    return FindPriority(q, priority);
}

void* QUEUE_fetch(QUEUE* q, QUEUE_TESTFUNC test, void* context) {
    Locked l(q);
    return Take(q, Find(q, test, context), "QUEUE_fetch");
}

void* QUEUE_fetchindex(QUEUE* q, int32_t index) {
    Locked l(q);
    return Take(q, GetIndex(q, index), "QUEUE_fetchindex");
}

void* QUEUE_fetchnext(QUEUE* q, void* element, int32_t n) {
    Locked l(q);
    void* p = q->head;
    while (p && p != element) p = Link(p);  // only from an element of this queue
    // Takes n + 1 steps: n of 0 is the next element and 1 the one after it. A negative n takes no
    // step and fetches the element itself.
    for (int32_t i = 0; p && i <= n; ++i) p = Link(p);
    return Take(q, p, "QUEUE_fetchnext");
}

void* QUEUE_fetchpriority(QUEUE* q, uint32_t priority) {
    Locked l(q);
    return Take(q, FindPriority(q, priority), "QUEUE_fetchpriority");
}

int32_t QUEUE_foreach(QUEUE* q, QUEUE_TESTFUNC function, void* context) { return Walk(q, function, context); }

int32_t QUEUE_foreachlocked(QUEUE* q, QUEUE_TESTFUNC function, void* context) {
    Locked l(q);  // recursive: the walk's own locking nests inside
    return Walk(q, function, context);
}

int QUEUE_lock(QUEUE* q) {
    MUTEX_lock(&q->mutex);
    return 0;
}

void QUEUE_unlock(QUEUE* q) { MUTEX_unlock(&q->mutex); }

void QUEUE_sort(QUEUE* q, QUEUE_COMPAREFUNC compare) {
    Locked l(q);
    // Each pass moves the smallest of the first n elements to the tail, so the sorted part grows
    // at the end: 3,1,2 becomes 3,2,1, then 3,1,2, then 1,2,3. The pass with n of 1 is needed to
    // move the last unsorted element behind the others.
    for (int32_t n = q->count; n >= 1; --n) {
        void* smallest = q->head;
        void* e = smallest;
        for (int32_t i = 1; i < n; ++i) {
            e = e ? Link(e) : nullptr;
            TARN_ASSERT(e);
            if (!e) break;
            // Strictly less keeps the earliest of equals, which makes the sort stable.
            if (compare(e, smallest) < 0) smallest = e;
        }
        if (!smallest || !Remove(q, smallest)) {
            SYS_printf("QUEUE_sort - COULD NOT REMOVE SMALLEST ELEMENT!\n");
            return;
        }
        AddTail(q, smallest);
    }
}
