// ASYNCFILE: background loads and reads. A request is a chain of file-system operations whose
// completion callbacks queue the next step on the device thread; the caller polls, takes a
// callback, or releases the request to collect the data.
#pragma once

#include <cstdint>

enum { ASYNCFILE_MAXREQUESTS = 256 };

// Runs on a file device thread (or the installing thread); it should only note the completion.
typedef void (*ASYNCFILE_CALLBACK)(uint32_t request);

struct AsyncRequest {
    uint32_t handle;  // serial | block index; only the index while free
    AsyncRequest* next;
    uint32_t done;  // bytes transferred so far
    uint32_t released;
    uint32_t cancelled;
    uintptr_t tofree;  // load into a new block: 1 until allocated, then the block; else 0
    ASYNCFILE_CALLBACK callback;
    uint32_t pending;  // operation in flight, 0 once finished
    uint32_t file;
    int32_t position;
    int32_t left;  // load: the block's memory flags until sized; others: bytes still to read
    uint8_t* bufpos;
};

void ASYNCFILE_init(int count, uint32_t memflags);
void ASYNCFILE_shutdown(void);
// Handles are never below 256; 0 when the request could not start.
uint32_t ASYNCFILE_load(const char* name, uint32_t memflags);
uint32_t ASYNCFILE_loadat(const char* name, void* buffer, int32_t maximum);
uint32_t ASYNCFILE_read(uint32_t file, int32_t position, void* buffer, int32_t count);
void ASYNCFILE_setcallback(uint32_t request, ASYNCFILE_CALLBACK callback);
// 1 finished, 0 running, -1 unknown.
int ASYNCFILE_getstatus(uint32_t request);
// Waits for the request and frees it: 1 with the data's start and byte count, -1 when cancelled
// or unknown. A load's new block then belongs to the caller (free it with the memory callback).
int ASYNCFILE_release(uint32_t request, void** buffer, int32_t* count);
int ASYNCFILE_cancel(uint32_t request);
