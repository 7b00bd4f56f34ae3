// The file system: every file access is an operation queued on one of 32 file devices, each
// served by a thread of its own that takes pending operations in priority order (lower first,
// then older first) and performs them on the file device (pc/tarn/filedev.h). Callers queue and
// later wait, poll or take a callback, or use the synchronous calls, which queue and wait.
// Whole BIG archives can be mapped and mounted so that their entries open like files.
#pragma once

#include <cstdint>

#include "cmn/tarn/filesysopts.h"

enum { FILESYS_MAXDEVICES = 32, FILESYS_DEFAULTOPS = 64, FILESYS_DEFAULTFILES = 64 };
enum { FILESYS_CHUNK = 8192 };

// Operation types.
enum : uint32_t {
    FILEOP_OPEN, FILEOP_CLOSE, FILEOP_READ, FILEOP_WRITE, FILEOP_SIZE, FILEOP_SETEND,
    FILEOP_EXISTS, FILEOP_DELETE, FILEOP_MARKER, FILEOP_MOUNT, FILEOP_UNMOUNT,
};
// Status values (FILESYS_status adds -1 for cancelled and -3 for unknown).
enum { FILEOP_PENDING = 0, FILEOP_FINISHED = 1, FILEOP_CANCELLED = -1, FILEOP_FAILED = -2, FILEOP_UNKNOWN = -3 };
// Flag bits of an operation.
enum : uint32_t { FILEOP_OWNSBUFFER = 1, FILEOP_CANCELFLAG = 2, FILEOP_HASCALLBACK = 4, FILEOP_CALLED = 8 };

typedef void (*FILEOP_CALLBACK)(uint32_t op, int status, uint32_t userdata);

struct FILEOP {
    FILEOP* next;
    uint32_t id;  // 0 while free
    uint32_t type;
    uint32_t flags;
    int8_t status;
    uint8_t priority;
    uint32_t syserror;
    uint32_t handle;
    uint32_t userdata;
    FILEOP_CALLBACK callback;
    int32_t arg1;  // open mode, position, or the result of size and exists
    int32_t arg2;  // byte count in, bytes transferred out; set-end position
    void* buffer;  // data, owned name copy, or mount record
    uint32_t where;  // which list holds it (pool, pending, current, completed)
};

// Monitor codes.
enum {
    FILEMON_DONE = 0, FILEMON_OPEN = 1, FILEMON_CLOSE = 2, FILEMON_READ = 3, FILEMON_WRITE = 4,
    FILEMON_EXISTS = 5, FILEMON_MOUNT = 6, FILEMON_CACHE = 9, FILEMON_CACHEWRITE = 10,
    FILEMON_CACHEHIT = 11,
};
typedef void (*FILESYS_MONITOR)(int code, uint32_t argument, uint32_t userdata);
typedef void (*FILESYS_MONITOREX)(int code, int device, uint32_t argument, uint32_t userdata);

// Start and stop.
uint32_t FILESYS_memsize(int maxfiles, int ignored, int maxops);
bool FILESYS_initadr(int maxfiles, int ignored, int maxops, void* memory);
void FILESYS_setmemcallbacks(FILESYS_MALLOC allocate, FILESYS_FREE release);
// Frees a block the whole-file loads returned, through the free callback; null does nothing.
bool FILESYS_freemem(void* block);
bool FILESYS_init(int maxfiles, int reserved, int maxops);
void FILESYS_shutdown(void);
bool FILESYS_isrunning(void);

// Devices of names and handles.
int FILE_device(const char* name);
int FILE_handledevice(uint32_t handle);
bool FILE_isinmemory(uint32_t handle);
uint32_t FILE_opkey(void* op, void* context);

// Queuing: the new operation's id, 0 when none could be queued.
uint32_t FILESYS_open(const char* name, uint32_t mode, int priority, uint32_t userdata);
uint32_t FILESYS_close(uint32_t handle, int priority, uint32_t userdata);
uint32_t FILESYS_read(uint32_t handle, int32_t position, void* buffer, int32_t count, int priority, uint32_t userdata);
uint32_t FILESYS_write(uint32_t handle, int32_t position, const void* buffer, int32_t count, int priority,
                       uint32_t userdata);
uint32_t FILESYS_size(uint32_t handle, int priority, uint32_t userdata);
uint32_t FILESYS_setend(uint32_t handle, int32_t position, int priority, uint32_t userdata);
uint32_t FILESYS_exists(const char* name, int priority, uint32_t userdata);
uint32_t FILESYS_delete(const char* name, int priority, uint32_t userdata);
uint32_t FILESYS_marker(int device, int priority, uint32_t userdata);
uint32_t FILESYS_mountbig(const char* name, uint32_t memflags, int priority, uint32_t userdata);
uint32_t FILESYS_unmountbig(int32_t mountid, int priority, uint32_t userdata);

// Waiting and results.
int FILESYS_status(uint32_t op);
int FILESYS_waitop(uint32_t op);
int32_t FILESYS_completeop(uint32_t op);
void FILESYS_callbackop(uint32_t op, FILEOP_CALLBACK callback);
void FILESYS_cancelop(uint32_t op);
void FILESYS_priorityop(uint32_t op, int priority);
uint32_t FILESYS_errorop(uint32_t op);
uint32_t FILESYS_userdataop(uint32_t op);
int FILESYS_deviceop(uint32_t op);

// Runs function(priority, argument) with the device's priority limit at priority; 0 when the
// device is illegal or the limit is already lower.
typedef int (*FILESYS_ATOMICFUNC)(int priority, void* argument);
int FILESYS_atomic(FILESYS_ATOMICFUNC function, int device, int priority, void* argument);

// Synchronous calls.
bool FILESYS_opensync(const char* name, uint32_t mode, int priority, uint32_t* handle);
int32_t FILESYS_readsync(uint32_t handle, int32_t position, void* buffer, int32_t count, int priority);
int32_t FILESYS_writesync(uint32_t handle, int32_t position, const void* buffer, int32_t count, int priority);
bool FILESYS_closesync(uint32_t handle, int priority);
int32_t FILESYS_sizesync(uint32_t handle, int priority);
bool FILESYS_setendsync(uint32_t handle, int32_t position, int priority);
bool FILESYS_existssync(const char* name, int priority);
bool FILESYS_deletesync(const char* name, int priority);
bool FILESYS_mountbigsync(const char* name, uint32_t memflags, int priority, int32_t* mountid);
bool FILESYS_unmountbigsync(int32_t mountid, int priority);

// Direct calls on the calling thread.
bool FILE_sizedirect(const char* name, uint32_t mode, int32_t* size);
// Opens a name (an "archive|entry" name only from the mounted archive of that name); with the
// fallback, a name missing on disk is looked up in the mounted archives. The handle, or 0.
uint32_t FILE_openfile(const char* name, uint32_t mode, bool fallback);

// Test seam: the next sequence number of a running device (1..0xFFFFFF).
void FILESYS_testsetsequence(int device, uint32_t sequence);

void FILESYS_setmonitor(FILESYS_MONITOR callback, uint32_t userdata);
void FILESYS_setmonitorex(FILESYS_MONITOREX callback, uint32_t userdata);
// Calls the installed monitor, for the file device and the prefetch cache.
void FILESYS_reportmonitor(int code, int device, uint32_t argument);
