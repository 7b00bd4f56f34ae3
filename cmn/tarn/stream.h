// STREAM: chunked data sources (files or memory blocks) played through one ring buffer in the
// caller's memory; each chunk goes by its id to a tap, whose consumer takes it with STREAM_get
// and gives its room back with STREAM_release. Reads run in the background on the file system,
// urgently ("greedy") while the buffer runs low and politely otherwise.
#pragma once

#include <cstdint>

#include "cmn/tarn/mutex2.h"

enum : uint32_t { STREAM_WRAPID = 0xFFFFFFFF, STREAM_RELEASEDID = 0xFFFFFFFE };
enum { STREAM_MINBUFFER = 6144, STREAM_ALIGN = 64, STREAM_ABORTTAP = -2, STREAM_DISCARDTAP = -1 };

struct StreamChunk {
    uint32_t id;
    uint32_t size;  // bits 0-23 the size including this header; 24-31 the holding tap
};

struct Stream;

struct StreamRequest {
    uint32_t id;
    uint32_t state;  // 0 free, 1 queued, 2 active, 3 done, 4 cancelled
    StreamRequest* prev;
    StreamRequest* next;
    uint32_t kind;  // 0 file, 1 memory
    char name[260];
    const uint8_t* source;
    int32_t offset;  // file: start offset; memory: bytes left
    uint32_t endid;
    uint8_t* start;
};

struct StreamFilter {
    uint32_t mask;
    uint32_t value;
    int32_t tap;
};

struct StreamTap {
    Stream* stream;
    int32_t num;
    int32_t waiting;
    StreamChunk* first;
};

struct Stream {
    uint32_t signature;
    MUTEX lock;
    StreamRequest* requests;
    int32_t nrequests;
    StreamFilter* filters;
    int32_t nfilters;
    StreamTap* taps;
    int32_t ntaps;
    uint8_t* bufstart;
    uint8_t* wrapstart;
    uint8_t* bufend;
    uint32_t state;  // 0 idle, 1 reading, 2 stalled
    int32_t lowpri;
    int32_t highpri;
    int32_t greedylevel;
    uint32_t greedy;
    int32_t usage;
    uint8_t* consumer;
    uint8_t* parse;
    uint8_t* fill;
    StreamRequest* head;
    StreamRequest* current;
    StreamRequest* tail;
    StreamRequest* freelist;
    char filename[260];
    uint32_t file;
    int32_t filepos;
    uint32_t op;
    int32_t inflight;
    int32_t readsize;
};

typedef StreamTap* STREAM_HANDLE;

uint32_t STREAM_memsize(int requests, int filters, int taps);
STREAM_HANDLE STREAM_create(int requests, int filters, int taps, void* memory, int32_t size);
void STREAM_destroy(STREAM_HANDLE handle);
void STREAM_setfilter(STREAM_HANDLE handle, int filter, uint32_t mask, uint32_t value, int tap);
void STREAM_setpriority(STREAM_HANDLE handle, int low, int high);
void STREAM_setgreedylevel(STREAM_HANDLE handle, int32_t level);
void STREAM_setgreedystate(STREAM_HANDLE handle, int on);
STREAM_HANDLE STREAM_taphandle(STREAM_HANDLE handle, int tap);
int STREAM_tapnum(STREAM_HANDLE handle);
uint32_t STREAM_queuefile(STREAM_HANDLE handle, const char* name, int32_t offset, uint32_t endid);
uint32_t STREAM_queuemem(STREAM_HANDLE handle, const void* address, int32_t size, uint32_t endid);
StreamChunk* STREAM_get(STREAM_HANDLE tap);
void STREAM_release(STREAM_HANDLE handle, StreamChunk* chunk);
void STREAM_cancelrequest(STREAM_HANDLE handle, uint32_t request);
void STREAM_kill(STREAM_HANDLE handle);
int32_t STREAM_gettable(STREAM_HANDLE tap);
int STREAM_state(STREAM_HANDLE handle);
bool STREAM_isendofstream(STREAM_HANDLE tap);
int32_t STREAM_buffersize(STREAM_HANDLE handle);
int32_t STREAM_bufferusage(STREAM_HANDLE handle);
uint32_t STREAM_taprequestid(STREAM_HANDLE tap);
int STREAM_requeststate(STREAM_HANDLE handle, uint32_t request);
