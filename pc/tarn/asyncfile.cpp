/*
 * Runs file loads and reads in the background as chains of queued operations. An open leads to a
 * size query for loads, then chunked reads, then a close; a read on the caller's own file has just
 * the reads. The completion of one operation queues the next and finds its request by the handle
 * passed along as user data. Blocks come from a fixed pool, and pending, cancelled and released
 * decide under gLock whether the chain's end, a release or a cancel gives a block back.
 * ASYNCFILE_init must come first, and a finished request holds its block until released or
 * cancelled.
 */
#include "pc/tarn/asyncfile.h"

#include "cmn/tarn/filesysopts.h"
#include "cmn/tarn/mutex2.h"
#include "cmn/tarn/print.h"
#include "cmn/tarn/systask.h"
#include "pc/tarn/filedev.h"
#include "pc/tarn/filesys.h"
#include "pc/tarn/threads.h"
#include "pc/tarn/timer.h"
#include "port/win/win.h"

namespace {

enum { START_PRIORITY = 100, CHAIN_PRIORITY = 99 };  // started requests finish before new ones advance

AsyncRequest* gBlocks;
int gCount;
// Taken from the head and returned at the tail, so a freed block rests as long as possible before
// it is reused.
AsyncRequest* gFreeHead;
AsyncRequest* gFreeTail;
uint32_t gSerial;
MUTEX gLock;

// The low 8 bits pick the block and the rest is a serial that must match too. A free block's
// handle is its bare index, below 256, so handles of released requests fail here.
AsyncRequest* find(uint32_t handle) {
    uint32_t index = handle & 0xFF;
    if (handle < 256 || int(index) >= gCount || gBlocks[index].handle != handle) return nullptr;
    return &gBlocks[index];
}

// Takes a free block and gives it a new handle; null when none is free.
AsyncRequest* take() {
    MUTEX_lock(&gLock);
    AsyncRequest* r = gFreeHead;
    if (r) {
        gFreeHead = r->next;
        if (!gFreeHead) gFreeTail = nullptr;
        r->next = nullptr;
        // The serial grows by 256 to leave the index bits alone: the first request on block 0 gets
        // 256, the next on block 1 gets 512 + 1 = 513. Zero is skipped after a wrap because
        // handles below 256 mean no request.
        gSerial += 256;
        if (gSerial == 0) gSerial = 256;
        r->handle = gSerial | (r->handle & 0xFF);
        r->done = 0;
        r->released = 0;
        r->cancelled = 0;
        r->callback = nullptr;
        r->pending = 0;
    }
    MUTEX_unlock(&gLock);
    return r;
}

// Also called by code that already holds gLock, so the lock has to nest. A load's buffer is freed
// only when the request was cancelled; otherwise it belongs to the caller by now. A tofree of 1 is
// just the mark of a load that has no buffer yet.
void freerequest(AsyncRequest* r) {
    MUTEX_lock(&gLock);
    if (r->cancelled && r->tofree > 1 && gFileSysOpts.free) gFileSysOpts.free(reinterpret_cast<void*>(r->tofree));
    r->tofree = 0;
    r->handle &= 0xFF;
    r->pending = 0;
    r->next = nullptr;
    if (gFreeTail)
        gFreeTail->next = r;
    else
        gFreeHead = r;
    gFreeTail = r;
    MUTEX_unlock(&gLock);
}

bool iscancelled(AsyncRequest* r) {
    MUTEX_lock(&gLock);
    bool c = r->cancelled;
    MUTEX_unlock(&gLock);
    return c;
}

// Records the next operation and hooks the step to it; false (after the message) when it
// could not be queued.
bool chain(AsyncRequest* r, uint32_t op, FILEOP_CALLBACK step, const char* failure) {
    if (!op) {
        SYS_printf("%s", failure);
        return false;
    }
    MUTEX_lock(&gLock);
    // Set before the step is hooked: the step may run at once on another thread and record its own
    // next operation, which a later store here would overwrite.
    r->pending = op;
    MUTEX_unlock(&gLock);
    FILESYS_callbackop(op, step);
    return true;
}

void finish(AsyncRequest* r) {
    MUTEX_lock(&gLock);
    // Copied out under the lock, since the block may be released and reused as soon as it is
    // unlocked. The callback then runs outside the lock, so it does not hold up other requests.
    ASYNCFILE_CALLBACK callback = r->callback;
    bool cancelled = r->cancelled, released = r->released;
    uint32_t handle = r->handle;
    r->pending = 0;
    // Freed under the lock, so a release waiting on this request never frees it a second time.
    if (cancelled && !released) freerequest(r);
    MUTEX_unlock(&gLock);
    if (!cancelled && callback) callback(handle);
}

void closedone(uint32_t op, int, uint32_t userdata) {
    FILESYS_completeop(op);
    finish(find(userdata));
}

// When even the close cannot be queued the request still ends here, or a release would wait for it
// without end.
void closestep(AsyncRequest* r, const char* failure) {
    if (!chain(r, FILESYS_close(r->file, CHAIN_PRIORITY, r->handle), closedone, failure)) finish(r);
}

void readdone(uint32_t op, int, uint32_t userdata);
void readdonecaller(uint32_t op, int, uint32_t userdata);

void nextread(AsyncRequest* r, FILEOP_CALLBACK step, const char* failure) {
    int32_t count = r->left < FILESYS_CHUNK ? r->left : int32_t(FILESYS_CHUNK);
    uint32_t op = FILESYS_read(r->file, r->position, r->bufpos, count, CHAIN_PRIORITY, r->handle);
    if (chain(r, op, step, failure)) return;
    // The step tells who owns the file: readdonecaller serves ASYNCFILE_read, whose file must not
    // be closed here.
    if (step == readdonecaller)
        finish(r);
    else
        closestep(r, r->tofree ? "ASYNCFILE_load - unable to initiate file close\n"
                               : "ASYNCFILE_loadat - unable to initiate file close\n");
}

// Accounts for a finished read; true when another chunk should follow.
bool account(AsyncRequest* r, int32_t bytes) {
    // A failed read counts as zero bytes and, like a short read, ends the chain with what arrived
    // before. done and bufpos advance together, so bufpos - done stays the start of the buffer,
    // which release relies on.
    if (bytes < 0) bytes = 0;
    r->done += uint32_t(bytes);
    r->bufpos += bytes;
    if (bytes < FILESYS_CHUNK || iscancelled(r)) return false;
    r->position += bytes;
    r->left -= bytes;
    // A length that is an exact multiple of the chunk size stops here at zero rather than queueing
    // an empty read.
    return r->left > 0;
}

void readdone(uint32_t op, int, uint32_t userdata) {
    AsyncRequest* r = find(userdata);
    if (account(r, FILESYS_completeop(op)))
        nextread(r, readdone, r->tofree ? "ASYNCFILE_load - unable to initiate file read\n"
                                        : "ASYNCFILE_loadat - unable to initiate file read\n");
    else
        closestep(r, r->tofree ? "ASYNCFILE_load - unable to initiate file close\n"
                               : "ASYNCFILE_loadat - unable to initiate file close\n");
}

// The caller's file stays open.
void readdonecaller(uint32_t op, int, uint32_t userdata) {
    AsyncRequest* r = find(userdata);
    if (account(r, FILESYS_completeop(op)))
        nextread(r, readdonecaller, "ASYNCFILE_read - unable to initiate file read\n");
    else
        finish(r);
}

void sizedone(uint32_t op, int, uint32_t userdata) {
    AsyncRequest* r = find(userdata);
    int32_t size = FILESYS_completeop(op);
    if (!iscancelled(r)) {
        // left still carries the caller's memory flags; it becomes a byte count once the block
        // exists.
        void* block = size >= 0 && gFileSysOpts.malloc
                          ? gFileSysOpts.malloc("ASYNCFILEBUF", size, uint32_t(r->left))
                          : nullptr;
        if (block) {
            r->tofree = reinterpret_cast<uintptr_t>(block);
            r->bufpos = static_cast<uint8_t*>(block);
            // Reads stop at the size the block was made for, even when the file grows meanwhile.
            r->left = size;
            r->position = 0;
            if (size == 0) {
                closestep(r, "ASYNCFILE_load - unable to initiate file close\n");
                return;
            }
            nextread(r, readdone, "ASYNCFILE_load - unable to initiate file read\n");
            return;
        }
        // Without a block there is nothing to read into: end on the cancelled path.
        SYS_printf("ASYNCFILE_load - unable to allocate file buffer\n");
        MUTEX_lock(&gLock);
        // tofree is still 1, so nothing gets freed, and the cancelled mark makes release return -1
        // and keeps the callback from running.
        r->cancelled = 1;
        MUTEX_unlock(&gLock);
    }
    closestep(r, "ASYNCFILE_load - unable to initiate file close\n");
}

void opendone(uint32_t op, int, uint32_t userdata) {
    AsyncRequest* r = find(userdata);
    r->file = uint32_t(FILESYS_completeop(op));
    // A failed open is not a cancel: the request finishes normally, the callback runs and release
    // returns 1 with a count of 0.
    if (!r->file) {
        finish(r);
        return;
    }
    if (iscancelled(r)) {
        closestep(r, r->tofree ? "ASYNCFILE_load - unable to initiate file close\n"
                               : "ASYNCFILE_loadat - unable to initiate file close\n");
        return;
    }
    if (r->tofree) {
        if (!chain(r, FILESYS_size(r->file, CHAIN_PRIORITY, r->handle), sizedone,
                   "ASYNCFILE_load - unable to initiate file size get\n"))
            closestep(r, "ASYNCFILE_load - unable to initiate file close\n");
        return;
    }
    nextread(r, readdone, "ASYNCFILE_loadat - unable to initiate file read\n");
}

AsyncRequest* start(const char* caller) {
    if (!gBlocks) {
        SYS_printf("%s - Not initialized with ASYNCFILE_init\n", caller);
        return nullptr;
    }
    AsyncRequest* r = take();
    if (!r) SYS_printf("%s - out of async request blocks\n", caller);
    return r;
}

// The first operation could not be queued: the block goes back unused.
uint32_t startfailed(AsyncRequest* r, const char* message) {
    SYS_printf("%s", message);
    freerequest(r);
    return 0;
}

uint32_t startopen(AsyncRequest* r, const char* name, const char* failure) {
    uint32_t handle = r->handle;
    uint32_t op = FILESYS_open(name, FILEDEV_READONLY, START_PRIORITY, handle);
    if (!op) return startfailed(r, failure);
    chain(r, op, opendone, failure);
    return handle;
}

}  // namespace

void ASYNCFILE_init(int count, uint32_t memflags) {
    if (gBlocks) {
        SYS_printf("ASYNCFILE_init - already initialized\n");
        return;
    }
    // The block index has to fit the handle's low 8 bits.
    if (count > ASYNCFILE_MAXREQUESTS) {
        SYS_printf("ASYNCFILE_init - too many async requests specified (max 256)\n");
        return;
    }
    if (count < 1 || !gFileSysOpts.malloc) return;
    auto* blocks = static_cast<AsyncRequest*>(
        gFileSysOpts.malloc("ASYNCFILE", int32_t(sizeof(AsyncRequest) * size_t(count)), memflags));
    if (!blocks) return;
    MUTEX_create(&gLock);
    for (int i = 0; i < count; ++i) {
        blocks[i] = AsyncRequest{};
        blocks[i].handle = uint32_t(i);
        blocks[i].next = i + 1 < count ? &blocks[i + 1] : nullptr;
    }
    gFreeHead = blocks;
    gFreeTail = &blocks[count - 1];
    gCount = count;
    gSerial = 0;
    // Published last, because the other calls take a non-null gBlocks as proof that the lock and
    // the free list are ready.
    gBlocks = blocks;
}

void ASYNCFILE_shutdown(void) {
    if (!gBlocks) return;
    // Finished requests not yet released are freed by this, load buffers included; blocks already
    // free hold a bare index, which cancel turns down. Requests in flight are marked and waited
    // for below, since their steps still use the blocks.
    for (int i = 0; i < gCount; ++i) ASYNCFILE_cancel(gBlocks[i].handle);
    for (;;) {
        bool busy = false;
        MUTEX_lock(&gLock);
        for (int i = 0; i < gCount; ++i) busy = busy || gBlocks[i].pending;
        MUTEX_unlock(&gLock);
        if (!busy) break;
        if (THREAD_iscurrent(MAIN_THREAD) && TIMERhz) SYNCTASK_update(0);
        Sleep(0);
    }
    AsyncRequest* blocks = gBlocks;
    gBlocks = nullptr;
    gCount = 0;
    gFreeHead = gFreeTail = nullptr;
    if (gFileSysOpts.free) gFileSysOpts.free(blocks);
    MUTEX_destroy(&gLock);
}

uint32_t ASYNCFILE_load(const char* name, uint32_t memflags) {
    AsyncRequest* r = start("ASYNCFILE_load");
    if (!r) return 0;
    r->tofree = 1;
    r->position = 0;
    r->left = int32_t(memflags);
    r->bufpos = nullptr;
    return startopen(r, name, "ASYNCFILE_load - unable to initiate file open\n");
}

uint32_t ASYNCFILE_loadat(const char* name, void* buffer, int32_t maximum) {
    AsyncRequest* r = start("ASYNCFILE_loadat");
    if (!r) return 0;
    r->tofree = 0;
    r->position = 0;
    // Below 1 means no limit: reading goes on until a read comes up short at the end of the file.
    r->left = maximum < 1 ? 0x7FFFFFFF : maximum;
    r->bufpos = static_cast<uint8_t*>(buffer);
    return startopen(r, name, "ASYNCFILE_loadat - unable to initiate file open\n");
}

uint32_t ASYNCFILE_read(uint32_t file, int32_t position, void* buffer, int32_t count) {
    AsyncRequest* r = start("ASYNCFILE_read");
    if (!r) return 0;
    r->tofree = 0;
    r->file = file;
    r->position = position;
    r->left = count < 0 ? 0 : count;
    r->bufpos = static_cast<uint8_t*>(buffer);
    uint32_t handle = r->handle;
    int32_t chunk = r->left < FILESYS_CHUNK ? r->left : int32_t(FILESYS_CHUNK);
    uint32_t op = FILESYS_read(file, position, buffer, chunk, START_PRIORITY, handle);
    const char* failure = "ASYNCFILE_read - unable to initiate file read\n";
    if (!op) return startfailed(r, failure);
    chain(r, op, readdonecaller, failure);
    return handle;
}

void ASYNCFILE_setcallback(uint32_t request, ASYNCFILE_CALLBACK callback) {
    if (!gBlocks) {
        SYS_printf("ASYNCFILE_setcallback - Not initialized with ASYNCFILE_init\n");
        return;
    }
    MUTEX_lock(&gLock);
    AsyncRequest* r = find(request);
    if (!r) {
        MUTEX_unlock(&gLock);
        SYS_printf("ASYNCFILE_setcallback - unknown request handle\n");
        return;
    }
    if (r->callback) {
        MUTEX_unlock(&gLock);
        SYS_printf("ASYNCFILE_setcallback - callback already installed\n");
        return;
    }
    r->callback = callback;
    // finish reads the callback and clears pending under one hold of the lock, so either it sees
    // this callback or finished is true here, and the callback runs once in both cases.
    bool finished = !r->pending;
    MUTEX_unlock(&gLock);
    if (finished && callback) callback(request);
}

int ASYNCFILE_getstatus(uint32_t request) {
    if (!gBlocks) {
        SYS_printf("ASYNCFILE_getstatus - Not initialized with ASYNCFILE_init\n");
        return -1;
    }
    MUTEX_lock(&gLock);
    AsyncRequest* r = find(request);
    // A cancelled request still in flight reports 0, since pending alone decides between 0 and 1.
    int status = !r ? -1 : r->pending ? 0 : 1;
    MUTEX_unlock(&gLock);
    return status;
}

int ASYNCFILE_release(uint32_t request, void** buffer, int32_t* count) {
    if (buffer) *buffer = nullptr;
    if (count) *count = 0;
    if (!gBlocks) {
        SYS_printf("ASYNCFILE_release - Not initialized with ASYNCFILE_init\n");
        return -1;
    }
    MUTEX_lock(&gLock);
    AsyncRequest* r = find(request);
    if (!r) {
        MUTEX_unlock(&gLock);
        return -1;
    }
    if (!r->cancelled) {
        if (r->released) {
            // Another release is already waiting and will free the block: leave it to that one.
            MUTEX_unlock(&gLock);
            SYS_printf("ASYNCFILE_release - release called more than once for this request\n");
            return -1;
        }
        r->released = 1;
    }
    MUTEX_unlock(&gLock);

    // The chain may queue several operations in turn.
    for (;;) {
        MUTEX_lock(&gLock);
        // The handle is compared again on each pass because a cancelled request may be freed by
        // its chain, and the block reused, while this thread waits.
        uint32_t op = r->handle == request ? r->pending : 0;
        MUTEX_unlock(&gLock);
        if (!op) break;
        FILESYS_waitop(op);
        MUTEX_lock(&gLock);
        bool same = r->handle == request && r->pending == op;
        MUTEX_unlock(&gLock);
        if (same) Sleep(0);  // done, but its step has not yet moved on
    }

    MUTEX_lock(&gLock);
    int result = -1;
    if (r->handle == request) {  // else the chain's end freed it as cancelled
        if (!r->cancelled) {
            // bufpos has moved past the data: after 20000 bytes it stands at start + 20000, and
            // taking off done gives the start again. It is null when a load never got a buffer.
            if (buffer) *buffer = r->bufpos ? r->bufpos - r->done : nullptr;
            if (count) *count = int32_t(r->done);
            result = 1;
        }
        freerequest(r);
    }
    MUTEX_unlock(&gLock);
    return result;
}

int ASYNCFILE_cancel(uint32_t request) {
    if (!gBlocks) {
        SYS_printf("ASYNCFILE_cancel - Not initialized with ASYNCFILE_init\n");
        return -1;
    }
    MUTEX_lock(&gLock);
    AsyncRequest* r = find(request);
    if (!r || r->cancelled || (!r->pending && r->released)) {
        MUTEX_unlock(&gLock);
        return -1;
    }
    r->cancelled = 1;
    uint32_t op = r->pending;
    // With an operation in flight the buffer may still be written to, so the request is just
    // marked and the end of its chain, or a waiting release, frees it.
    if (!op) freerequest(r);
    MUTEX_unlock(&gLock);
    if (op) FILESYS_cancelop(op);
    return 1;
}
