// Runs file operations on one worker thread per device and hands their results back by id. A
// caller takes a record from a fixed pool, fills it and queues it; the device thread performs it
// and moves it to the completed list, where FILESYS_completeop collects the result and returns the
// record to the pool. The lock of a device's pending queue also guards its completed list and the
// place of its records. The synchronous calls are built from the queued ones by waiting and
// completing. Memory callbacks must be set before the start, and an id that is not completed keeps
// its record out of the pool.
#define TARN_ASSERT_FILE "pc\\filesys"
#include "pc/tarn/filesys.h"

#include <atomic>
#include <cstring>

#include "cmn/tarn/assert.h"
#include "cmn/tarn/print.h"
#include "cmn/tarn/queue.h"
#include "cmn/tarn/systask.h"
#include "pc/tarn/big.h"
#include "pc/tarn/filedev.h"
#include "pc/tarn/signals.h"
#include "pc/tarn/threads.h"
#include "pc/tarn/timer.h"
#include "port/win/sync.h"

namespace {

// Which list holds an operation record.
enum : uint32_t { IN_POOL, IN_PENDING, IN_CURRENT, IN_COMPLETED };

// A mount request and, later, the mounted archive itself. The operation owns the record until
// completion links it into gMounts; from then on the list owns it. The handle must stay open while
// it is listed, because base points into that handle's view.
struct FILEMOUNT {
    FILEMOUNT* next;
    // Counts down from -1, so that 0 can mean failure in the results.
    int32_t id;
    int32_t device;
    uint32_t handle;
    // Stays null until the archive's header has passed its check; entry lookups skip a null base.
    void* base;
    char name[260];
};

// State of one worker. The block is zeroed at start-up, and the queues, signal, event and mutex
// are only created when the device gets its first operation or atomic section, so running has to
// be tested before any of them is touched.
struct FILEDEVICE {
    std::atomic<int> running;
    THREAD thread;
    FILEOP* current;
    QUEUE pending;    // sorted by FILE_opkey
    QUEUE completed;  // shares the pending queue's lock
    SIGNAL wake;
    MUTEX atomic;
    HANDLE done;  // manual reset, set after every completed operation
    // Number for the next id, 24 bits wide and never left at 0 by the allocator.
    uint32_t sequence;
    // Highest priority number the thread may start. 255 lets everything through; an atomic section
    // lowers it.
    uint32_t limit;
};

bool gRunning = false;
std::atomic<bool> gShutdown{false};
void* gOwnedBlock = nullptr;  // the block FILESYS_init allocated
FILEDEVICE* gDevices = nullptr;
FILEOP* gOps = nullptr;
int gMaxOps = 0;
// Its lock also serialises the starting of devices.
QUEUE gPool;
QUEUE gMounts;
MUTEX gMountIdLock;
int32_t gNextMountId = -1;
FILESYS_MONITOR gMonitor = nullptr;
FILESYS_MONITOREX gMonitorEx = nullptr;
uint32_t gMonitorData = 0;

// Used both for sizing and for carving the block, so the two agree on the number of records.
int opcount(int n) { return n <= 0 ? FILESYS_DEFAULTOPS : n; }

// Both pointers are read once into locals, so a setter running on another thread cannot clear one
// between the test and the call. For queued operations this runs on the device thread.
void monitor(int code, int device, uint32_t argument) {
    FILESYS_MONITOREX ex = gMonitorEx;
    FILESYS_MONITOR plain = gMonitor;
    if (ex)
        ex(code, device, argument, gMonitorData);
    else if (plain)
        plain(code, argument, gMonitorData);
}

// The record of an id; the caller holds the lock of the id's device.
FILEOP* findop(uint32_t id) {
    // Free records carry id 0, so a search for 0 would otherwise find one of them.
    if (id == 0 || !gOps) return nullptr;
    for (int i = 0; i < gMaxOps; ++i)
        if (gOps[i].id == id) return &gOps[i];
    return nullptr;
}

// The low five bits of an id are its device: id 67 is 2 * 32 + 3, the second sequence number of
// device 3.
FILEDEVICE* deviceof(uint32_t id) { return gDevices ? &gDevices[id & 31] : nullptr; }

// Locks the device of an id when it runs; false (no lock taken) otherwise.
bool lockdevice(uint32_t id) {
    FILEDEVICE* dev = deviceof(id);
    if (!dev || !dev->running) return false;
    QUEUE_lock(&dev->pending);
    return true;
}
void unlockdevice(uint32_t id) { QUEUE_unlock(&deviceof(id)->pending); }

void FILE_devicethread(void* parameter);

// Starts a device once. The pool lock is held throughout and running is tested again under it, so
// two threads queuing the first operation at the same time cannot both create the thread. It
// returns only after the thread has reported itself running, and also returns true when the device
// was already up.
bool FILE_startdevice(int device) {
    FILEDEVICE* dev = &gDevices[device];
    bool ok = true;
    QUEUE_lock(&gPool);
    if (!dev->running) {
        dev->current = nullptr;
        QUEUE_create(&dev->pending, FILE_opkey, nullptr);
        // Sharing the lock lets an operation change lists in one step, with no moment at which a
        // waiter could find it in neither.
        QUEUE_createshared(&dev->completed, nullptr, nullptr, &dev->pending);
        memset(&dev->wake, 0, sizeof(dev->wake));
        SIGNAL_create(&dev->wake);
        dev->done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
        MUTEX_create(&dev->atomic);
        // Sequence 0 on device 0 would produce id 0, which means no operation.
        dev->sequence = 1;
        dev->limit = 255;
        memset(&dev->thread, 0, sizeof(dev->thread));
        if (!THREAD_createparam(&dev->thread, FILE_devicethread, reinterpret_cast<void*>(intptr_t(device)), nullptr, 0,
                                1)) {
            // Running is still 0 here, so after this clean-up a later operation simply tries to
            // start the device again.
            SYS_printf("FILE_startdevice - FAILED TO START THREAD FOR FILE SYSTEM DEVICE.\n");
            SIGNAL_destroy(&dev->wake);
            CloseHandle(dev->done);
            MUTEX_destroy(&dev->atomic);
            QUEUE_destroy(&dev->completed);
            QUEUE_destroy(&dev->pending);
            ok = false;
        } else {
            // The event stays set; the thread resets it when it takes its first operation.
            while (!dev->running) WaitForSingleObject(dev->done, 1);
        }
    }
    QUEUE_unlock(&gPool);
    return ok;
}

// Hands out a record with a fresh id, starting its device on first use. The record is then on no
// list, and the caller must pass it to either FILE_queueop or FILE_freeop or the pool shrinks by
// one.
FILEOP* FILE_allocateop(uint32_t type, int priority, uint32_t userdata, int device) {
    if (!gRunning) {
        SYS_printf("FILE_allocateop - FILE SYSTEM NOT INITIALIZED, CALL FILESYS_init().\n");
        return nullptr;
    }
    if (priority < 0 || priority > 255) {
        SYS_printf("FILE_allocateop - INVALID PRIORITY (%d), MUST BE [0..255].\n", priority);
        return nullptr;
    }
    if (device < 0 || device > 31) {
        SYS_printf("FILE_allocateop - INVALID DEVICE (%d), MUST BE [0..31].\n", device);
        return nullptr;
    }
    FILEOP* op = static_cast<FILEOP*>(QUEUE_removehead(&gPool));
    if (!op) {
        SYS_printf("FILE_allocateop - NO FREE OPS LEFT TO ALLOCATE.\n");
        return nullptr;
    }
    FILEDEVICE* dev = &gDevices[device];
    if (!dev->running && !FILE_startdevice(device)) {
        QUEUE_addhead(&gPool, op);
        return nullptr;
    }
    op->priority = uint8_t(priority);
    op->type = type;
    op->status = FILEOP_PENDING;
    op->flags &= ~0xFu;
    op->syserror = 0;
    op->handle = 0;
    op->callback = nullptr;
    op->arg1 = 0;
    op->arg2 = 0;
    op->buffer = nullptr;
    op->userdata = userdata;
    QUEUE_lock(&dev->pending);
    // Sequence 2 on device 3 gives 2 * 32 + 3 = 67. With 24 sequence bits and 5 device bits an id
    // fits in 29 bits.
    op->id = (dev->sequence << 5) | uint32_t(device);
    // After 0xFFFFFF the mask yields 0, which the next line turns into 1.
    dev->sequence = (dev->sequence + 1) & 0xFFFFFFu;
    if (dev->sequence == 0) dev->sequence = 1;
    QUEUE_unlock(&dev->pending);
    return op;
}

// Gives the record to the device thread. All fields must be set before this call, because the
// thread may take the record as soon as the lock is released.
uint32_t FILE_queueop(FILEOP* op) {
    FILEDEVICE* dev = deviceof(op->id);
    // Copied before queuing: once the record is visible it may be performed, completed and reused
    // before this function returns.
    uint32_t id = op->id;
    QUEUE_lock(&dev->pending);
    op->where = IN_PENDING;
    QUEUE_insert(&dev->pending, op);
    QUEUE_unlock(&dev->pending);
    SIGNAL_set(&dev->wake);
    return id;
}

// Returns a record to the pool. Only a buffer marked as owned is freed, which covers name copies;
// a transfer's buffer belongs to the caller, and mount records are dealt with in
// FILESYS_completeop.
void FILE_freeop(FILEOP* op) {
    if ((op->flags & FILEOP_OWNSBUFFER) && op->buffer && gFileSysOpts.free) gFileSysOpts.free(op->buffer);
    op->buffer = nullptr;
    op->flags &= ~uint32_t(FILEOP_OWNSBUFFER);
    // Without this an old id would still find the recycled record.
    op->id = 0;
    op->where = IN_POOL;
    QUEUE_addhead(&gPool, op);
}

// The record's own copy of a name.
bool FILE_copyname(FILEOP* op, const char* name) {
    // The copy includes the terminator. It is needed because the device thread reads the name
    // later, when the caller's string may be gone.
    size_t n = strlen(name) + 1;
    char* copy = gFileSysOpts.malloc ? static_cast<char*>(gFileSysOpts.malloc(name, int32_t(n), 0x100)) : nullptr;
    if (!copy) return false;
    memcpy(copy, name, n);
    op->buffer = copy;
    op->flags |= FILEOP_OWNSBUFFER;
    return true;
}

// Allocates on the device that the name belongs to, then attaches the name copy. If the copy
// fails, the record goes straight back to the pool and nothing is queued.
FILEOP* namedop(uint32_t type, const char* name, int priority, uint32_t userdata) {
    FILEOP* op = FILE_allocateop(type, priority, userdata, FILE_device(name));
    if (!op) return nullptr;
    if (!FILE_copyname(op, name)) {
        FILE_freeop(op);
        return nullptr;
    }
    return op;
}

// Opens an entry of the mounted archives (of the one named archive, when given) as an
// in-memory file; 0 when no archive holds it.
uint32_t FILE_openmountedentry(const char* archive, const char* entry) {
    uint32_t handle = 0;
    // Held for the whole walk, so the links cannot change under it.
    QUEUE_lock(&gMounts);
    for (FILEMOUNT* m = static_cast<FILEMOUNT*>(gMounts.head); m; m = m->next) {
        if (archive && strcmp(m->name, archive) != 0) continue;
        int offset = 0, size = 0;
        // The walk stops at the first hit. Completed mounts are added at the tail, so when two
        // archives hold the same entry the one mounted earlier wins.
        if (!m->base || !BIG_findentry(m->base, entry, 0, &offset, &size)) continue;
        // The archive is mapped for reading only.
        FILEDEV_openmemory(static_cast<uint8_t*>(m->base) + offset, uint32_t(size), m->device, &handle, true);
        break;
    }
    QUEUE_unlock(&gMounts);
    return handle;
}

// Runs one operation on the device thread, without the device lock. Results go back into the
// record: handle for an open, arg1 for a size or existence test, arg2 for the bytes moved.
// FILESYS_completeop reads them from there.
void FILE_perform(FILEDEVICE* dev, FILEOP* op, int device) {
    switch (op->type) {
        case FILEOP_OPEN: {
            monitor(FILEMON_OPEN, device, uint32_t(uintptr_t(op->buffer)));
            // Bit 0 of the mode is FILEDEV_READONLY, so only read-only opens may fall back to
            // mounted archives. Mode 9, read-only and mapped, may; mode 2, create, may not.
            uint32_t h = FILE_openfile(static_cast<const char*>(op->buffer), uint32_t(op->arg1), op->arg1 & 1);
            if (h) {
                op->handle = h;
                op->status = FILEOP_FINISHED;
            } else {
                // The last error belongs to the thread, so it has to be saved here; the thread
                // that collects the result could not see it.
                op->syserror = GetLastError();
                op->status = FILEOP_FAILED;
            }
            monitor(FILEMON_DONE, device, op->handle);
            break;
        }
        // Only waits its turn in the queue and reports to the monitor. The slot itself is closed
        // when the operation is completed.
        case FILEOP_CLOSE:
            monitor(FILEMON_CLOSE, device, op->handle);
            op->status = FILEOP_FINISHED;
            monitor(FILEMON_DONE, device, 0);
            break;
        case FILEOP_READ:
        case FILEOP_WRITE: {
            bool read = op->type == FILEOP_READ;
            // The monitor receives this local array's address as its argument, so a callback must
            // not keep it after returning.
            uint32_t record[5] = {0, op->handle, uint32_t(op->arg1), uint32_t(op->arg2), uint32_t(uintptr_t(op->buffer))};
            monitor(read ? FILEMON_READ : FILEMON_WRITE, device, uint32_t(uintptr_t(record)));
            // A stale code from an earlier call must not fail this transfer.
            SetLastError(0);
            // Each transfer seeks to its own position, so it does not depend on where an earlier
            // one stopped.
            int sought = FILEDEV_seek(op->handle, op->arg1);
            uint32_t n = 0;
            if (sought) n = read ? FILEDEV_read(op->handle, op->buffer, uint32_t(op->arg2))
                                 : FILEDEV_write(op->handle, op->buffer, uint32_t(op->arg2));
            // Changes meaning here from bytes requested to bytes moved: 10 requested at position
            // 95 of a 100-byte file leaves 5.
            op->arg2 = int32_t(n);
            op->status = sought ? FILEOP_FINISHED : FILEOP_FAILED;
            op->syserror = GetLastError();
            // Any error code fails the operation even if some bytes were moved; their count stays
            // in arg2.
            if (op->syserror) op->status = FILEOP_FAILED;
            monitor(FILEMON_DONE, device, n);
            break;
        }
        case FILEOP_SIZE: {
            uint32_t size = 0;
            if (FILEDEV_info(op->handle, nullptr, &size)) {
                op->arg1 = int32_t(size);
                op->status = FILEOP_FINISHED;
            } else {
                op->arg1 = 0;
                op->status = FILEOP_FAILED;
                op->syserror = GetLastError();
            }
            break;
        }
        case FILEOP_SETEND:
            if (FILEDEV_setend(op->handle, op->arg2)) {
                op->status = FILEOP_FINISHED;
            } else {
                op->status = FILEOP_FAILED;
                op->syserror = GetLastError();
            }
            break;
        case FILEOP_EXISTS: {
            monitor(FILEMON_EXISTS, device, uint32_t(uintptr_t(op->buffer)));
            // Tests by opening, so an entry in a mounted archive counts as existing too. A missing
            // file is a valid answer and not a failure, hence the status is always finished.
            uint32_t h = FILE_openfile(static_cast<const char*>(op->buffer), FILEDEV_READONLY, true);
            if (h) FILEDEV_close(h);
            op->arg1 = h ? 1 : 0;
            op->status = FILEOP_FINISHED;
            monitor(FILEMON_DONE, device, uint32_t(op->arg1));
            break;
        }
        case FILEOP_DELETE:
            if (FILEDEV_delete(static_cast<const char*>(op->buffer))) {
                op->status = FILEOP_FINISHED;
            } else {
                op->status = FILEOP_FAILED;
                op->syserror = GetLastError();
            }
            break;
        // Does no work. Its completion tells the caller that the device's queue has got as far as
        // the marker.
        case FILEOP_MARKER:
            op->status = FILEOP_FINISHED;
            op->syserror = 0;
            break;
        case FILEOP_MOUNT: {
            FILEMOUNT* m = static_cast<FILEMOUNT*>(op->buffer);
            monitor(FILEMON_MOUNT, device, uint32_t(uintptr_t(m->name)));
            uint32_t h = FILE_openfile(m->name, FILEDEV_READONLY | FILEDEV_MAPPED, true);
            // Stored before any check, so that completing a failed mount can still close the file.
            m->handle = h;
            uint32_t mode = 0, size = 0;
            void* view = h ? FILEDEV_mappedaddress(h) : nullptr;
            if (h) FILEDEV_info(h, &mode, &size);
            // An open whose mapping failed still yields a handle, with the mapped bit cleared, so
            // a nonzero handle alone does not prove there is a view.
            if (h && (mode & FILEDEV_MAPPED) && view) {
                // The directory is trusted from here on: refuse an archive whose header or
                // entries lie outside the file.
                uint32_t header = BIG_checkheader(view, size, size);
                if (header != 0 && header <= size) {
                    m->base = view;
                    op->status = FILEOP_FINISHED;
                } else {
                    op->status = FILEOP_FAILED;
                    op->syserror = ERROR_INVALID_DATA;
                }
            } else {
                op->status = FILEOP_FAILED;
                // Without a handle the system's code explains the failure; with one, the file
                // opened but could not be used as an archive.
                op->syserror = h ? ERROR_INVALID_DATA : GetLastError();
            }
            monitor(FILEMON_DONE, device, 0);
            break;
        }
        case FILEOP_UNMOUNT:
            // Only takes the mount off the list, after which lookups no longer find it. The file
            // is closed and the record freed on completion.
            op->status = QUEUE_remove(&gMounts, op->buffer) ? FILEOP_FINISHED : FILEOP_FAILED;
            break;
        default:
            SYS_printf("FILE_devicethread - UNKNOWN TYPE OF OPERATION %d.\n", int(op->type));
            op->status = FILEOP_FAILED;
            break;
    }
    (void)dev;
}

// The loop of one device: take an operation, perform it unlocked, publish it as completed, call
// back, wake the waiters. The lock is dropped for the work and for the callback, so other threads
// can queue, query or cancel meanwhile.
void FILE_devicethread(void* parameter) {
    int device = int(intptr_t(parameter));
    FILEDEVICE* dev = &gDevices[device];
    dev->running = 1;
    // Wakes FILE_startdevice, which waits for running to be set.
    SetEvent(dev->done);
    if (gShutdown) {
        dev->running = 0;
        return;
    }
    while (!gShutdown) {
        QUEUE_lock(&dev->pending);
        FILEOP* op = static_cast<FILEOP*>(QUEUE_removehead(&dev->pending));
        // Held back by an atomic section: with limit 50 an operation of priority 100 goes back
        // into the queue, while one of priority 50 runs.
        if (op && op->priority > dev->limit) {
            QUEUE_insert(&dev->pending, op);
            op = nullptr;
        }
        if (op) {
            op->where = IN_CURRENT;
            dev->current = op;
            // Waiters never reset the event themselves, so none can swallow another's wake-up.
            ResetEvent(dev->done);
        }
        QUEUE_unlock(&dev->pending);
        if (!op) {
            // Set after queuing, after a priority change, at the end of an atomic section and at
            // shutdown, which are the events that can give the thread something to do.
            SIGNAL_wait(&dev->wake);
            continue;
        }
        // A cancel may arrive between taking the operation and this test; the operation is then
        // completed without being performed.
        if (!(op->flags & FILEOP_CANCELFLAG)) FILE_perform(dev, op, device);

        QUEUE_lock(&dev->pending);
        dev->current = nullptr;
        op->where = IN_COMPLETED;
        QUEUE_addhead(&dev->completed, op);
        // Copied under the lock, because after the unlock another thread may complete the
        // operation and the record may be reused.
        FILEOP_CALLBACK callback = op->callback;
        uint32_t id = op->id, userdata = op->userdata;
        int status = (op->flags & FILEOP_CANCELFLAG) ? int(FILEOP_CANCELLED) : int(op->status);
        if (callback) op->flags |= FILEOP_CALLED;
        QUEUE_unlock(&dev->pending);
        // Called unlocked so that it can complete this operation and queue another, as the chunked
        // transfers do. The event is set afterwards, so a waiter it wakes sees what the callback
        // did.
        if (callback) callback(id, status, userdata);
        SetEvent(dev->done);
    }
    dev->running = 0;
}

}  // namespace

// ---- start and stop ---------------------------------------------------------------------------

uint32_t FILESYS_memsize(int maxfiles, int, int maxops) {
    // The three parts are those FILESYS_initadr lays out one after another: devices, operation
    // records, then the file slot table.
    return uint32_t(FILESYS_MAXDEVICES * sizeof(FILEDEVICE)) + uint32_t(opcount(maxops)) * sizeof(FILEOP) +
           FILEDEV_memsize(maxfiles);
}

bool FILESYS_isrunning(void) { return gRunning; }

// Builds everything inside the caller's block, which must hold FILESYS_memsize bytes and stay
// valid until FILESYS_shutdown. When the system already runs, it returns true and does not use the
// block.
bool FILESYS_initadr(int maxfiles, int, int maxops, void* m) {
    if (!gFileSysOpts.malloc || !gFileSysOpts.free) {
        SYS_printf("FILESYS_initadr - must set memory callbacks with FILESYS_setopts.\n");
        return false;
    }
    TARN_ASSERT(m != NULL);
    if (!m) return false;
    if (gRunning) return true;
    THREAD_init();
    // Left set by an earlier shutdown, it would make new device threads leave at once.
    gShutdown = false;
    maxops = opcount(maxops);
    if (maxfiles <= 0) maxfiles = FILESYS_DEFAULTFILES;
    uint8_t* p = static_cast<uint8_t*>(m);
    gDevices = reinterpret_cast<FILEDEVICE*>(p);
    // Zeroing marks the devices as not running; the same is done to the records below, where id 0
    // means free.
    memset(static_cast<void*>(gDevices), 0, FILESYS_MAXDEVICES * sizeof(FILEDEVICE));
    p += FILESYS_MAXDEVICES * sizeof(FILEDEVICE);
    gOps = reinterpret_cast<FILEOP*>(p);
    gMaxOps = maxops;
    memset(static_cast<void*>(gOps), 0, size_t(maxops) * sizeof(FILEOP));
    p += size_t(maxops) * sizeof(FILEOP);
    QUEUE_create(&gPool, nullptr, nullptr);
    QUEUE_create(&gMounts, nullptr, nullptr);
    for (int i = 0; i < maxops; ++i) QUEUE_addtail(&gPool, &gOps[i]);
    MUTEX_create(&gMountIdLock);
    gNextMountId = -1;
    FILEDEV_init(maxfiles, p);
    // Set only after the lists and the slot table exist, because the allocator and the direct
    // calls take it as proof that they do.
    gRunning = true;
    SYS_addexitfunc(FILESYS_shutdown);
    return true;
}

void FILESYS_setmemcallbacks(FILESYS_MALLOC allocate, FILESYS_FREE release) {
    gFileSysOpts.size = int32_t(sizeof(FILESYSOPTS));
    gFileSysOpts.malloc = allocate;
    gFileSysOpts.free = release;
}

bool FILESYS_freemem(void* block) {
    if (!block || !gFileSysOpts.free) return false;
    return gFileSysOpts.free(block);
}

// Start-up with a block from the memory callback. Only a block allocated here is remembered for
// release at shutdown; one passed to FILESYS_initadr remains the caller's.
bool FILESYS_init(int maxfiles, int reserved, int maxops) {
    if (!gFileSysOpts.malloc) {
        SYS_printf("FILESYS_init - must set memory callbacks with FILESYS_setopts.\n");
        return false;
    }
    if (gRunning) return true;
    uint32_t size = FILESYS_memsize(maxfiles, 0, maxops);
    void* block = gFileSysOpts.malloc("File System", int32_t(size), 0x100);
    if (!block) return false;
    bool ok = FILESYS_initadr(maxfiles, reserved, maxops, block);
    if (ok)
        gOwnedBlock = block;
    else if (gFileSysOpts.free)
        gFileSysOpts.free(block);
    return ok;
}

void FILESYS_shutdown(void) {
    if (!gRunning) return;
    SYS_removeexitfunc(FILESYS_shutdown);
    while (FILEMOUNT* m = static_cast<FILEMOUNT*>(QUEUE_removehead(&gMounts))) {
        if (m->handle) FILEDEV_close(m->handle);
        gFileSysOpts.free(m);
    }
    // Must be set before the signals below, or a woken thread would find its queue empty and go
    // back to sleep. An operation already being performed runs to its end first.
    gShutdown = true;
    for (int i = 0; i < FILESYS_MAXDEVICES; ++i) {
        FILEDEVICE* dev = &gDevices[i];
        if (!dev->running) continue;
        SIGNAL_set(&dev->wake);
        THREAD_wait(&dev->thread, 0);
        THREAD_close(&dev->thread);
        SIGNAL_destroy(&dev->wake);
        SetEvent(dev->done);
        CloseHandle(dev->done);
        MUTEX_destroy(&dev->atomic);
        QUEUE_destroy(&dev->completed);
        QUEUE_destroy(&dev->pending);
    }
    // Operations nobody completed still own their name copies.
    for (int i = 0; i < gMaxOps; ++i) {
        // A nonzero id marks a record that never returned to the pool.
        FILEOP* op = &gOps[i];
        if (op->id && (op->flags & FILEOP_OWNSBUFFER) && op->buffer) gFileSysOpts.free(op->buffer);
        // A mount record is not flagged as an owned buffer, so the line above did not free it. Its
        // file has to be closed before FILEDEV_shutdown takes the slots down.
        if (op->id && op->type == FILEOP_MOUNT && op->buffer) {
            FILEMOUNT* m = static_cast<FILEMOUNT*>(op->buffer);
            if (m->handle) FILEDEV_close(m->handle);
            gFileSysOpts.free(m);
        }
    }
    FILEDEV_shutdown();
    QUEUE_destroy(&gMounts);
    QUEUE_destroy(&gPool);
    MUTEX_destroy(&gMountIdLock);
    gRunning = false;
    gDevices = nullptr;
    gOps = nullptr;
    gMaxOps = 0;
    // Comes last because the devices, the records and the slot table all lie in this block.
    if (gOwnedBlock) {
        void* block = gOwnedBlock;
        gOwnedBlock = nullptr;
        gFileSysOpts.free(block);
    }
}

// ---- devices ----------------------------------------------------------------------------------

int FILE_device(const char* name) {
    // A name such as a.big|x.txt lies in a mounted archive and has no drive of its own, so it goes
    // to device 0.
    if (strchr(name, '|')) return 0;
    return FILEDEV_drivenumber(name);
}

int FILE_handledevice(uint32_t handle) { return FILEDEV_device(handle); }
bool FILE_isinmemory(uint32_t handle) { return FILEDEV_isinmemory(handle); }

// Sort key with the priority in the top 8 bits and the sequence number below. Priority 2 with id
// 67 gives 0x02000002, so the priority decides first and the sequence number orders equal
// priorities.
uint32_t FILE_opkey(void* element, void*) {
    const FILEOP* op = static_cast<const FILEOP*>(element);
    return (uint32_t(op->priority) << 24) | ((op->id >> 5) & 0xFFFFFFu);
}

// Opens a name from disk or from the mounted archives. A plain name tries the disk first and then,
// if fallback is set, is looked up as an entry in the mounts; a name with a bar is looked up only
// in the archive named before it.
uint32_t FILE_openfile(const char* name, uint32_t mode, bool fallback) {
    uint32_t handle = 0;
    const char* bar = strchr(name, '|');
    if (!bar) {
        // The handle is tested and not the return value, because an open that could not be mapped
        // returns 0 yet stores a usable handle.
        FILEDEV_open(name, mode, &handle);
        if (handle || !fallback) return handle;
        return FILE_openmountedentry(nullptr, name);
    }
    if (!fallback) return 0;
    char archive[260];
    size_t n = size_t(bar - name);
    // Leaves room for the terminator: 259 characters fit, 260 do not.
    if (n >= sizeof(archive)) return 0;
    memcpy(archive, name, n);
    archive[n] = '\0';
    return FILE_openmountedentry(archive, bar + 1);
}

// ---- queuing ----------------------------------------------------------------------------------

uint32_t FILESYS_open(const char* name, uint32_t mode, int priority, uint32_t userdata) {
    FILEOP* op = namedop(FILEOP_OPEN, name, priority, userdata);
    if (!op) return 0;
    // Filled in before queuing, since the record belongs to the device thread afterwards.
    op->arg1 = int32_t(mode);
    return FILE_queueop(op);
}

uint32_t FILESYS_close(uint32_t handle, int priority, uint32_t userdata) {
    // The device comes from the handle, so the close joins the same queue as that handle's
    // transfers.
    FILEOP* op = FILE_allocateop(FILEOP_CLOSE, priority, userdata, FILE_handledevice(handle));
    if (!op) return 0;
    op->handle = handle;
    return FILE_queueop(op);
}

namespace {
// Common part of reads and writes. The buffer is not copied, so it must stay valid until the
// operation has completed. The const is dropped only because reads and writes share one field.
uint32_t transferop(uint32_t type, uint32_t handle, int32_t position, const void* buffer, int32_t count,
                    int priority, uint32_t userdata) {
    FILEOP* op = FILE_allocateop(type, priority, userdata, FILE_handledevice(handle));
    if (!op) return 0;
    op->handle = handle;
    op->arg1 = position;
    op->arg2 = count;
    op->buffer = const_cast<void*>(buffer);
    return FILE_queueop(op);
}
}  // namespace

uint32_t FILESYS_read(uint32_t handle, int32_t position, void* buffer, int32_t count, int priority,
                      uint32_t userdata) {
    return transferop(FILEOP_READ, handle, position, buffer, count, priority, userdata);
}

uint32_t FILESYS_write(uint32_t handle, int32_t position, const void* buffer, int32_t count, int priority,
                       uint32_t userdata) {
    return transferop(FILEOP_WRITE, handle, position, buffer, count, priority, userdata);
}

uint32_t FILESYS_size(uint32_t handle, int priority, uint32_t userdata) {
    FILEOP* op = FILE_allocateop(FILEOP_SIZE, priority, userdata, FILE_handledevice(handle));
    if (!op) return 0;
    op->handle = handle;
    return FILE_queueop(op);
}

uint32_t FILESYS_setend(uint32_t handle, int32_t position, int priority, uint32_t userdata) {
    FILEOP* op = FILE_allocateop(FILEOP_SETEND, priority, userdata, FILE_handledevice(handle));
    if (!op) return 0;
    op->handle = handle;
    op->arg2 = position;
    return FILE_queueop(op);
}

uint32_t FILESYS_exists(const char* name, int priority, uint32_t userdata) {
    FILEOP* op = namedop(FILEOP_EXISTS, name, priority, userdata);
    return op ? FILE_queueop(op) : 0;
}

uint32_t FILESYS_delete(const char* name, int priority, uint32_t userdata) {
    FILEOP* op = namedop(FILEOP_DELETE, name, priority, userdata);
    return op ? FILE_queueop(op) : 0;
}

uint32_t FILESYS_marker(int device, int priority, uint32_t userdata) {
    if (device < 0 || device > 31) return 0;
    FILEOP* op = FILE_allocateop(FILEOP_MARKER, priority, userdata, device);
    return op ? FILE_queueop(op) : 0;
}

uint32_t FILESYS_mountbig(const char* name, uint32_t memflags, int priority, uint32_t userdata) {
    int device = FILE_device(name);
    FILEOP* op = FILE_allocateop(FILEOP_MOUNT, priority, userdata, device);
    if (!op) return 0;
    FILEMOUNT* m = static_cast<FILEMOUNT*>(gFileSysOpts.malloc("bigfile", int32_t(sizeof(FILEMOUNT)), memflags));
    if (!m) {
        FILE_freeop(op);
        return 0;
    }
    memset(m, 0, sizeof(*m));
    // The record was zeroed and the last byte is never written, so a longer name is cut to 259
    // characters and still terminated.
    strncpy(m->name, name, sizeof(m->name) - 1);
    m->device = device;
    // Mounts may be requested from several threads; the lock keeps two of them from getting the
    // same id.
    MUTEX_lock(&gMountIdLock);
    m->id = gNextMountId--;
    MUTEX_unlock(&gMountIdLock);
    op->buffer = m;
    return FILE_queueop(op);
}

// Looks the mount up by id and queues its removal. A mount joins the list only when its operation
// is completed, so an id is not found before that and the call returns 0.
uint32_t FILESYS_unmountbig(int32_t mountid, int priority, uint32_t userdata) {
    if (!gRunning) return 0;
    FILEMOUNT* found = nullptr;
    QUEUE_lock(&gMounts);
    for (FILEMOUNT* m = static_cast<FILEMOUNT*>(gMounts.head); m; m = m->next)
        if (m->id == mountid) found = m;
    QUEUE_unlock(&gMounts);
    if (!found) return 0;
    FILEOP* op = FILE_allocateop(FILEOP_UNMOUNT, priority, userdata, FILE_handledevice(found->handle));
    if (!op) return 0;
    op->buffer = found;
    return FILE_queueop(op);
}

// ---- waiting and results ----------------------------------------------------------------------

int FILESYS_status(uint32_t id) {
    // Also the answer when the operation has already been completed, since its id is then cleared.
    if (!lockdevice(id)) return FILEOP_UNKNOWN;
    FILEOP* op = findop(id);
    int status = FILEOP_UNKNOWN;
    if (op) {
        // The record's own status is reported only from the completed list, because the device
        // thread writes it without the lock while working.
        if (op->where == IN_COMPLETED)
            status = (op->flags & FILEOP_CANCELFLAG) ? int(FILEOP_CANCELLED) : int(op->status);
        else
            status = FILEOP_PENDING;
    }
    unlockdevice(id);
    return status;
}

namespace {
// False as well for an id that a callback has already completed, which lets a waiter stop instead
// of waiting for a record that is gone.
bool outstanding(uint32_t id) {
    if (!lockdevice(id)) return false;
    FILEOP* op = findop(id);
    bool busy = op && (op->where == IN_PENDING || op->where == IN_CURRENT);
    unlockdevice(id);
    return busy;
}

bool onmainthread() { return THREAD_iscurrent(MAIN_THREAD); }

// One pass of a waiting loop.
void waitpass(FILEDEVICE* dev) {
    if (onmainthread()) {
        // Sync tasks run on timer ticks; before the timer starts there are none to run. The
        // wait ends at the device's next completion, so no time passes while it works; a
        // fixed sleep cost a millisecond or none, depending on whether the device had
        // finished before the first look, and virtual-time runs came out different.
        if (TIMERhz) SYNCTASK_update(0);
        WaitForSingleObject(dev->done, 1);
        Sleep(0);
    } else {
        // Set after every completion and reset when the device takes its next operation; while
        // an atomic section holds the device back it stays set, so yield between looks.
        WaitForSingleObject(dev->done, INFINITE);
        Sleep(0);
    }
}
}  // namespace

int FILESYS_waitop(uint32_t id) {
    FILEDEVICE* dev = deviceof(id);
    // Waiting does not collect anything: the caller still has to complete the operation to get its
    // result and free the record.
    if (id == 0 || !dev || !dev->running) return FILEOP_UNKNOWN;
    while (outstanding(id)) waitpass(dev);
    return FILESYS_status(id);
}

// Collects the result and releases the record. Taking it off the completed list under the lock
// means that only one caller can win; others get the message and 0. Some effects happen only here:
// closing a handle, listing a mount and freeing an unmounted one.
int32_t FILESYS_completeop(uint32_t id) {
    FILEOP* op = nullptr;
    if (lockdevice(id)) {
        op = findop(id);
        if (op && op->where == IN_COMPLETED)
            QUEUE_remove(&deviceof(id)->completed, op);
        else
            op = nullptr;
        unlockdevice(id);
    }
    if (!op) {
        SYS_printf("FILESYS_completeop - OPERATION NOT FOUND IN COMPLETED LIST.\n");
        return 0;
    }
    bool cancelled = op->flags & FILEOP_CANCELFLAG;
    bool done = !cancelled && op->status == FILEOP_FINISHED;
    int32_t result = 0;
    switch (op->type) {
        case FILEOP_OPEN:
            // The open may have succeeded before the cancel took hold. Nobody will receive this
            // handle, so it is closed to give its slot back.
            if (cancelled && op->handle) FILEDEV_close(op->handle);
            result = done ? int32_t(op->handle) : 0;
            break;
        case FILEOP_CLOSE: result = FILEDEV_close(op->handle); break;
        case FILEOP_READ:
        case FILEOP_WRITE: result = op->arg2; break;
        case FILEOP_SIZE:
        case FILEOP_EXISTS: result = op->arg1; break;
        case FILEOP_MARKER: result = 0; break;
        case FILEOP_MOUNT: {
            FILEMOUNT* m = static_cast<FILEMOUNT*>(op->buffer);
            if (done) {
                // From here on lookups can find the archive, and the list owns the record instead
                // of the operation.
                QUEUE_addtail(&gMounts, m);
                result = m->id;
            } else {
                if (m->handle) FILEDEV_close(m->handle);
                gFileSysOpts.free(m);
            }
            op->buffer = nullptr;
            break;
        }
        case FILEOP_UNMOUNT: {
            FILEMOUNT* m = static_cast<FILEMOUNT*>(op->buffer);
            if (op->status == FILEOP_FINISHED) {
                if (m->handle) FILEDEV_close(m->handle);
                gFileSysOpts.free(m);
                result = 1;
            }
            op->buffer = nullptr;
            break;
        }
        case FILEOP_SETEND:
        case FILEOP_DELETE: result = op->status == FILEOP_FINISHED ? 1 : 0; break;
        default: break;
    }
    QUEUE_lock(&gPool);
    FILE_freeop(op);
    QUEUE_unlock(&gPool);
    return result;
}

// Attaches a callback. The place of the record is checked under the device lock, so the callback
// is either stored before completion and called by the thread that completes the operation, or
// called right here when completion came first.
void FILESYS_callbackop(uint32_t id, FILEOP_CALLBACK callback) {
    if (!callback) {
        SYS_printf("FILESYS_callbackop - can not specify a NULL callback.\n");
        return;
    }
    FILEOP* op = lockdevice(id) ? findop(id) : nullptr;
    if (!op) {
        if (deviceof(id) && deviceof(id)->running) unlockdevice(id);
        SYS_printf("FILESYS_callbackop - UNKNOWN FILEOP.\n");
        return;
    }
    op->flags |= FILEOP_HASCALLBACK;
    if (op->where == IN_COMPLETED) {
        op->flags |= FILEOP_CALLED;
        int status = (op->flags & FILEOP_CANCELFLAG) ? int(FILEOP_CANCELLED) : int(op->status);
        uint32_t userdata = op->userdata;
        // Released before the call, because the callback may complete the operation, which needs
        // this lock.
        unlockdevice(id);
        callback(id, status, userdata);
        return;
    }
    op->callback = callback;
    unlockdevice(id);
}

// Cancels what can still be stopped. Closes, end changes, deletes and unmounts are left to run. A
// pending operation is moved to the completed list here and its callback runs on this thread; a
// current one is only flagged, and the device thread finishes it.
void FILESYS_cancelop(uint32_t id) {
    if (!lockdevice(id)) return;
    FILEDEVICE* dev = deviceof(id);
    FILEOP* op = findop(id);
    if (!op || (op->where != IN_PENDING && op->where != IN_CURRENT) || op->type == FILEOP_CLOSE ||
        op->type == FILEOP_SETEND || op->type == FILEOP_DELETE || op->type == FILEOP_UNMOUNT) {
        unlockdevice(id);
        return;
    }
    // Makes a running read stop between its chunks instead of going on to the end.
    if (op->where == IN_CURRENT && (op->type == FILEOP_READ || op->type == FILEOP_WRITE)) FILEDEV_abort(op->handle);
    op->flags |= FILEOP_CANCELFLAG;
    if (op->where != IN_PENDING) {
        unlockdevice(id);
        return;
    }
    QUEUE_remove(&dev->pending, op);
    if (op->type == FILEOP_READ || op->type == FILEOP_WRITE) op->arg2 = 0;  // nothing moved
    op->where = IN_COMPLETED;
    QUEUE_addhead(&dev->completed, op);
    FILEOP_CALLBACK callback = op->callback;
    uint32_t userdata = op->userdata;
    if (callback) op->flags |= FILEOP_CALLED;
    unlockdevice(id);
    if (callback) callback(id, FILEOP_CANCELLED, userdata);
    // Wakes the waiters, since the device thread never sees an operation cancelled while pending.
    SetEvent(dev->done);
}

void FILESYS_priorityop(uint32_t id, int priority) {
    if (priority < 0 || priority > 255 || !lockdevice(id)) return;
    FILEDEVICE* dev = deviceof(id);
    FILEOP* op = findop(id);
    if (op && op->where == IN_PENDING) {
        // The queue is sorted by a key that contains the priority, so the record has to leave
        // before the value changes and be inserted anew.
        QUEUE_remove(&dev->pending, op);
        op->priority = uint8_t(priority);
        QUEUE_insert(&dev->pending, op);
        // The new priority may now pass the limit of an atomic section that held the operation
        // back.
        SIGNAL_set(&dev->wake);
    }
    unlockdevice(id);
}

namespace {
// Reads one field under the device lock; 0 when the id is no longer known.
uint32_t opfield(uint32_t id, uint32_t FILEOP::*field) {
    if (!lockdevice(id)) return 0;
    FILEOP* op = findop(id);
    uint32_t value = op ? op->*field : 0;
    unlockdevice(id);
    return value;
}
}  // namespace

uint32_t FILESYS_errorop(uint32_t id) { return opfield(id, &FILEOP::syserror); }
uint32_t FILESYS_userdataop(uint32_t id) { return opfield(id, &FILEOP::userdata); }
int FILESYS_deviceop(uint32_t id) { return opfield(id, &FILEOP::id) ? int(id & 31) : 0; }

// ---- atomic sections --------------------------------------------------------------------------

int FILESYS_atomic(FILESYS_ATOMICFUNC function, int device, int priority, void* argument) {
    if (!gRunning) {
        SYS_printf("FILESYS_atomic - FILE SYSTEM NOT INITIALIZED, CALL FILESYS_init().\n");
        return 0;
    }
    if (device < 0 || device > 31) {
        SYS_printf("FILESYS_atomic - CALLED WITH ILLEGAL FILE DEVICE (%d).\n", device);
        return 0;
    }
    FILEDEVICE* dev = &gDevices[device];
    if (!dev->running && !FILE_startdevice(device)) return 0;
    MUTEX_lock(&dev->atomic);
    // A section may only tighten the limit: with 50 in force, a request for 100 is refused.
    if (int(dev->limit) < priority) {
        SYS_printf("FILESYS_atomic - CALLED AT PRIORITY (%d) LOWER THAN CURRENT DEVICE PRIORITY (%d).\n", priority,
                   int(dev->limit));
        MUTEX_unlock(&dev->atomic);
        return 0;
    }
    uint32_t saved = dev->limit;
    dev->limit = uint32_t(priority);
    int result = function(priority, argument);
    dev->limit = saved;
    // Operations held back during the section get another look now that the old limit is in force
    // again.
    SIGNAL_set(&dev->wake);
    MUTEX_unlock(&dev->atomic);
    return result;
}

// ---- synchronous calls ------------------------------------------------------------------------

namespace {
// Waits for an operation and completes it; the result, with the final status stored.
int32_t finish(uint32_t id, int* status) {
    FILESYS_waitop(id);
    *status = FILESYS_status(id);
    // The status had to be read first, because completing clears the id.
    return FILESYS_completeop(id);
}

// Progress of a synchronous transfer, shared with the device thread. It lives on the stack of
// FILESYS_transfersync, and callbacks reach it through the operation's user data, so that function
// may not return before done is set.
struct TRANSFER {
    std::atomic<uint32_t> op{0};
    std::atomic<int> done{0};
    uint32_t type;
    uint32_t handle;
    int32_t position;
    uint8_t* buffer;
    int32_t remaining;
    // Size requested for the chunk in flight, kept to recognise a short transfer.
    int32_t chunk;
    int32_t total;
    int priority;
};

void transferchunk(uint32_t id, int status, uint32_t userdata);

bool queuechunk(TRANSFER* t) {
    t->chunk = t->remaining < FILESYS_CHUNK ? t->remaining : FILESYS_CHUNK;
    uint32_t id = transferop(t->type, t->handle, t->position, t->buffer, t->chunk, t->priority,
                             uint32_t(uintptr_t(t)));
    if (!id) return false;
    // Must precede the callback's registration. If the chunk is already through, the next call
    // runs transferchunk at once, which may queue a further chunk and store its id; a later
    // assignment would put the old id back.
    t->op = id;
    FILESYS_callbackop(id, transferchunk);
    return true;
}

void transferchunk(uint32_t id, int status, uint32_t userdata) {
    TRANSFER* t = reinterpret_cast<TRANSFER*>(uintptr_t(userdata));
    // Completing first returns the record to the pool, where the next chunk can use it.
    int32_t n = FILESYS_completeop(id);
    if (status == FILEOP_FINISHED) {
        t->position += n;
        t->total += n;
        t->buffer += n;
        // Fewer bytes than requested end the transfer, so the total is then a short count and
        // nothing more is queued.
        if (n == t->chunk)
            t->remaining -= n;
        else
            t->remaining = 0;
    } else {
        t->remaining = 0;
    }
    if (t->remaining > 0 && queuechunk(t)) return;
    // The last access to the transfer: once done is set, the waiting function may return and its
    // stack space is gone.
    t->done = 1;
}

int32_t FILESYS_transfersync(uint32_t type, uint32_t handle, int32_t position, const void* buffer, int32_t count,
                             int priority) {
    if (count <= 0) return 0;
    TRANSFER t;
    t.type = type;
    t.handle = handle;
    t.position = position;
    t.buffer = static_cast<uint8_t*>(const_cast<void*>(buffer));
    t.remaining = count;
    t.total = 0;
    t.priority = priority;
    if (!queuechunk(&t)) return 0;
    // The first chunk may already have been replaced by another, but all chunks use the same
    // handle and therefore the same device.
    FILEDEVICE* dev = deviceof(t.op);
    while (!t.done) {
        // A snapshot, as the callback may store the next chunk's id at any moment; comparing it
        // below tells whether the transfer has moved on.
        uint32_t id = t.op;
        FILESYS_waitop(id);
        // The chunk is through; its callback may still be finishing on the device thread.
        if (!t.done && t.op == id) waitpass(dev);
    }
    return t.total;
}
}  // namespace

bool FILESYS_opensync(const char* name, uint32_t mode, int priority, uint32_t* handle) {
    if (!handle) {
        SYS_printf("FILESYS_opensync - rethandle IS 0.  PASS IN A VALID POINTER TO ACCEPT THE HANDLE.\n");
        return false;
    }
    *handle = 0;
    uint32_t id = FILESYS_open(name, mode, priority, 0);
    if (!id) return false;
    int status;
    *handle = uint32_t(finish(id, &status));
    // A cancelled or failed open completes with 0, so success needs both tests.
    return status == FILEOP_FINISHED && *handle != 0;
}

int32_t FILESYS_readsync(uint32_t handle, int32_t position, void* buffer, int32_t count, int priority) {
    return FILESYS_transfersync(FILEOP_READ, handle, position, buffer, count, priority);
}

int32_t FILESYS_writesync(uint32_t handle, int32_t position, const void* buffer, int32_t count, int priority) {
    return FILESYS_transfersync(FILEOP_WRITE, handle, position, buffer, count, priority);
}

bool FILESYS_closesync(uint32_t handle, int priority) {
    uint32_t id = FILESYS_close(handle, priority, 0);
    if (!id) return false;
    int status;
    return finish(id, &status) != 0;
}

int32_t FILESYS_sizesync(uint32_t handle, int priority) {
    uint32_t id = FILESYS_size(handle, priority, 0);
    if (!id) return 0;
    int status;
    return finish(id, &status);
}

bool FILESYS_setendsync(uint32_t handle, int32_t position, int priority) {
    uint32_t id = FILESYS_setend(handle, position, priority, 0);
    if (!id) return false;
    int status;
    return finish(id, &status) != 0;
}

bool FILESYS_existssync(const char* name, int priority) {
    uint32_t id = FILESYS_exists(name, priority, 0);
    if (!id) return false;
    int status;
    return finish(id, &status) != 0;
}

bool FILESYS_deletesync(const char* name, int priority) {
    uint32_t id = FILESYS_delete(name, priority, 0);
    if (!id) return false;
    int status;
    return finish(id, &status) != 0;
}

bool FILESYS_mountbigsync(const char* name, uint32_t memflags, int priority, int32_t* mountid) {
    if (mountid) *mountid = 0;
    uint32_t id = FILESYS_mountbig(name, memflags, priority, 0);
    if (!id) return false;
    int status;
    int32_t result = finish(id, &status);
    if (mountid) *mountid = result;
    // Mount ids are negative, so any nonzero result is a success.
    return result != 0;
}

bool FILESYS_unmountbigsync(int32_t mountid, int priority) {
    uint32_t id = FILESYS_unmountbig(mountid, priority, 0);
    if (!id) return false;
    int status;
    return finish(id, &status) != 0;
}

// ---- direct calls -----------------------------------------------------------------------------

bool FILE_sizedirect(const char* name, uint32_t mode, int32_t* size) {
    // Runs on the caller's thread without an operation, but still needs the slot table and the
    // mount list, which exist only while the system runs.
    uint32_t h = gRunning ? FILE_openfile(name, mode, true) : 0;
    if (!h) {
        if (size) *size = 0;
        return false;
    }
    uint32_t n = 0;
    FILEDEV_info(h, nullptr, &n);
    FILEDEV_close(h);
    if (size) *size = int32_t(n);
    return true;
}

void FILESYS_testsetsequence(int device, uint32_t sequence) {
    if (!gRunning || device < 0 || device > 31 || !gDevices[device].running) return;
    QUEUE_lock(&gDevices[device].pending);
    // Setting 0xFFFFFF makes the next id use the last sequence number and the one after it start
    // again at 1.
    gDevices[device].sequence = sequence & 0xFFFFFFu;
    QUEUE_unlock(&gDevices[device].pending);
}

void FILESYS_setmonitor(FILESYS_MONITOR callback, uint32_t userdata) {
    // Each setter clears the other kind, so at most one callback is installed and both can share
    // the user data.
    gMonitorEx = nullptr;
    gMonitor = callback;
    gMonitorData = userdata;
}

void FILESYS_reportmonitor(int code, int device, uint32_t argument) { monitor(code, device, argument); }

void FILESYS_setmonitorex(FILESYS_MONITOREX callback, uint32_t userdata) {
    gMonitor = nullptr;
    gMonitorEx = callback;
    gMonitorData = userdata;
}
