/*
 * Streams chunks from files or memory through a ring buffer to consumers called taps. Queued
 * requests are taken in order: file data arrives in callbacks, memory data is copied at once, and
 * readdone passes both to parse, which routes chunks to taps by filter. A chunk taken with
 * STREAM_get stays in the ring until STREAM_release gives its room back, so that fill can read on.
 * Three pointers divide the ring: consumer is the oldest data held, parse the end of the routed
 * chunks, fill the end of the data read. The stream's lock guards this state against the
 * callbacks.
 */
#include "cmn/tarn/stream.h"

#include "cmn/tarn/bytes.h"

#include <cstdio>
#include <cstring>

#include "cmn/tarn/print.h"
#include "cmn/tarn/systask.h"
#include "pc/tarn/filedev.h"
#include "pc/tarn/filesys.h"
#include "pc/tarn/threads.h"
#include "pc/tarn/timer.h"
#include "port/win/crt.h"
#include "port/win/win.h"

namespace {

const uint32_t SIGNATURE = 0x4D525453;  // "STRM"
// Counts in steps of 256, so the low byte of a request id stays free for the index of its slot.
uint32_t gSerial;

// A handle is a pointer to a tap, which leads back to its stream, so each tap can serve as handle
// of the whole stream. A null handle, or one whose stream lacks the signature, is reported and
// yields null.
Stream* streamof(STREAM_HANDLE handle, const char* caller) {
    Stream* s = handle ? handle->stream : nullptr;
    if (!s || s->signature != SIGNATURE) {
        SYS_printf("%s - invalid stream handle\n", caller);
        return nullptr;
    }
    return s;
}

// Chunk headers lie wherever the sizes before them put them, so they are read and written
// byte-wise, never through a StreamChunk pointer.
uint32_t chunkid(const uint8_t* p) { return BYTES_get32(p); }
// The second word packs the tap into the top byte above a 24-bit size that includes the header:
// tap 2 and 0x120 bytes make 0x02000120. The tap byte is zero once a chunk has been handed out.
uint32_t chunkword(const uint8_t* p) { return BYTES_get32(p + 4); }
uint32_t chunksize(const uint8_t* p) { return chunkword(p) & 0x00FFFFFF; }
int chunktap(const uint8_t* p) { return int(chunkword(p) >> 24); }
void setchunkid(uint8_t* p, uint32_t id) { BYTES_put32(p, id); }
void setchunkword(uint8_t* p, uint32_t word) { BYTES_put32(p + 4, word); }
uint8_t* bytesof(StreamChunk* c) { return reinterpret_cast<uint8_t*>(c); }
StreamChunk* chunkat(uint8_t* p) { return reinterpret_cast<StreamChunk*>(p); }
int priority(Stream* s) { return s->greedy ? s->highpri : s->lowpri; }
uint8_t* align(uint8_t* p) { return reinterpret_cast<uint8_t*>((uintptr_t(p) + STREAM_ALIGN - 1) & ~uintptr_t(STREAM_ALIGN - 1)); }

// Puts r on the free list, which runs through next, so callers must read its links beforehand. The
// id stays, as its low byte names the slot. Request states are 0 free, 1 queued, 2 being read, 3
// read and 4 cancelled.
void unlink(Stream* s, StreamRequest* r) {
    (r->prev ? r->prev->next : s->head) = r->next;
    (r->next ? r->next->prev : s->tail) = r->prev;
    if (s->current == r) s->current = nullptr;
    r->state = 0;
    r->prev = nullptr;
    r->next = s->freelist;
    s->freelist = r;
}

// True when p lies in the ring range [a, b).
bool inrange(uint8_t* p, uint8_t* a, uint8_t* b) { return a <= b ? (p >= a && p < b) : (p >= a || p < b); }

// Each tap's first waiting chunk, found again by walking the held data.
void refirst(Stream* s) {
    for (int i = 0; i < s->ntaps; ++i) s->taps[i].first = nullptr;
    uint8_t* p = s->consumer;
    while (p != s->parse) {
        uint32_t id = chunkid(p);
        if (id == STREAM_WRAPID) {
            p = s->wrapstart;
            continue;
        }
        if (chunksize(p) < sizeof(StreamChunk)) break;
        // Chunks that STREAM_get has handed out have tap 0 and so are passed over.
        int tap = chunktap(p);
        if (id != STREAM_RELEASEDID && tap >= 1 && tap <= s->ntaps && !s->taps[tap - 1].first)
            s->taps[tap - 1].first = chunkat(p);
        p += chunksize(p);
    }
}

// usage counts bytes from routing until release. Only the step across greedylevel acts: with a
// level of 1000, a drop from 1100 to 900 turns the stream greedy and raises the operation in
// flight, while one from 900 to 700 does nothing.
void usagedrop(Stream* s, int32_t bytes) {
    int32_t old = s->usage;
    s->usage -= bytes;
    if (old >= s->greedylevel && s->usage < s->greedylevel) {
        s->greedy = 1;
        if (s->op) FILESYS_priorityop(s->op, s->highpri);
    }
}

// Releases, between a and b, the chunks a tap still holds.
void releaserange(Stream* s, uint8_t* a, uint8_t* b) {
    uint8_t* p = a;
    while (p != b) {
        uint32_t id = chunkid(p);
        if (id == STREAM_WRAPID) {
            p = s->wrapstart;
            continue;
        }
        uint32_t size = chunksize(p);
        if (size < sizeof(StreamChunk)) break;
        int tap = chunktap(p);
        // A chunk in the caller's hands has tap 0 and is left alone; STREAM_release still has to
        // free it.
        if (id != STREAM_RELEASEDID && tap >= 1 && tap <= s->ntaps) {
            s->taps[tap - 1].waiting -= int32_t(size);
            setchunkword(p, size);
            setchunkid(p, STREAM_RELEASEDID);
            usagedrop(s, int32_t(size));
        }
        p += size;
    }
    refirst(s);
}

// Declared early because the calls form a circle: fill starts a read, readdone parses the data and
// calls fill or nextrequest, which calls fill again. A memory request runs through it as
// recursion.
void fill(Stream* s, int p);
void nextrequest(Stream* s, int p);

// Routes the chunks read in; true when the end chunk was reached.
bool parse(Stream* s) {
    StreamRequest* r = s->current;
    while (s->fill - s->parse >= int(sizeof(StreamChunk))) {
        uint8_t* c = s->parse;
        // Sizes below a header would never advance or would lose the walk; a chunk carrying one
        // of the buffer's own marks as its id would be taken for a wrap or a gap.
        if (chunkword(c) > 0x00FFFFFF || chunkword(c) < sizeof(StreamChunk) || chunkid(c) == STREAM_WRAPID ||
            chunkid(c) == STREAM_RELEASEDID) {
            PRINT_printf(PRINT_ALERT, "STREAM - invalid chunk (%02x %02x %02x %02x %02x %02x %02x %02x).  Name: %s.  Offset: %d\n",
                         c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], r && r->kind == 0 ? r->name : "",
                         s->filepos);
            // The bad chunk is turned into a bare end chunk, so the request finishes here instead
            // of reading on with a lost position.
            setchunkid(c, r ? r->endid : STREAM_RELEASEDID);
            setchunkword(c, sizeof(StreamChunk));
        }
        uint32_t size = chunkword(c);
        // The partial chunk stays between parse and fill; the next read completes it, after
        // wraparound has moved it if need be.
        if (s->parse + size > s->fill) break;  // not wholly read yet
        uint32_t id = chunkid(c);
        bool end = r && id == r->endid;
        // The next request starts on a boundary, unless that leaves no room for a wrap mark.
        if (end && align(s->parse + size) <= s->bufend - STREAM_ALIGN) {
            // The padding counts as part of the end chunk and may carry parse beyond fill;
            // nextrequest sets fill back to parse.
            size = uint32_t(align(s->parse + size) - s->parse);
            setchunkword(c, size);
        }
        int tap = 1;
        if (r && r->state == 4) {
            tap = STREAM_DISCARDTAP;
        } else {
            // The first match wins. STREAM_setfilter keeps the last filter at mask 0 and value 0,
            // which fits any id, so a tap is always found. Mask 0xFF00 with value 0x4100 matches
            // id 0x12344156.
            for (int i = 0; i < s->nfilters; ++i)
                if ((id & s->filters[i].mask) == s->filters[i].value) {
                    tap = s->filters[i].tap;
                    break;
                }
        }
        if (tap < 0) {
            if (tap == STREAM_ABORTTAP) SYS_printf("STREAM - chunk received at abort tap\n");
            // Negative taps release the chunk on the spot, and it never enters usage.
            setchunkid(c, STREAM_RELEASEDID);
        } else {
            setchunkword(c, size | (uint32_t(tap) << 24));
            StreamTap* t = &s->taps[tap - 1];
            if (!t->first) t->first = chunkat(c);
            t->waiting += int32_t(size);
            int32_t old = s->usage;
            s->usage += int32_t(size);
            if (old < s->greedylevel && s->usage >= s->greedylevel) s->greedy = 0;
        }
        s->parse += size;
        if (end) return true;
    }
    return false;
}

// Takes in the bytes just added at fill, then goes on with the same request or the following one.
// A negative count is taken as zero, which for a file is a short read and ends the request.
void readdone(Stream* s, int32_t bytes) {
    StreamRequest* r = s->current;
    if (bytes < 0) bytes = 0;
    s->fill += bytes;
    s->filepos += bytes;
    // A file ends with a read shorter than asked for, such as 5000 of 8192 bytes. For memory,
    // offset holds the bytes still to copy.
    bool ended = r->kind == 0 ? bytes < s->inflight : r->offset == 0;
    bool sawend = parse(s);
    if (r->state == 4) {
        nextrequest(s, s->highpri);
    } else if (!ended && !sawend) {
        fill(s, priority(s));
    } else {
        r->state = 3;
        nextrequest(s, priority(s));
    }
}

void readcallback(uint32_t op, int, uint32_t userdata) {
    auto* s = reinterpret_cast<Stream*>(uintptr_t(userdata));
    int32_t bytes = FILESYS_completeop(op);
    MUTEX_lock(&s->lock);
    // Cleared before readdone, which may start another read and store its operation here.
    s->op = 0;
    readdone(s, bytes);
    MUTEX_unlock(&s->lock);
}

// Moves the consumer past released chunks and wrap marks.
void advanceconsumer(Stream* s) {
    // Stops at the first chunk still held, so one unreleased chunk blocks the room of the released
    // ones behind it.
    while (s->consumer != s->parse) {
        uint32_t id = chunkid(s->consumer);
        if (id == STREAM_WRAPID)
            s->consumer = s->wrapstart;
        else if (id == STREAM_RELEASEDID && chunksize(s->consumer) >= sizeof(StreamChunk))
            s->consumer += chunksize(s->consumer);
        else
            break;
    }
}

// Frees the requests whose data the consumer has passed.
void retirerequests(Stream* s) {
    // A request's data runs from its start to the start of the next one begun, so the last request
    // cannot be freed until another has begun. current is kept because nextrequest searches on
    // from it.
    while (s->head && s->head != s->current && s->head->next && s->head->next->state >= 2 &&
           !inrange(s->consumer, s->head->start, s->head->next->start))
        unlink(s, s->head);
}

// Moves the incomplete chunk at the ring's end to its start and marks the wrap. False when the
// consumer still holds the start; otherwise the room then free for reading is stored.
bool wraparound(Stream* s, StreamRequest* r, int32_t* space) {
    int32_t n = int32_t(s->fill - s->parse);
    uint8_t* start = s->bufstart;
    // Shifts the start so that the moved bytes end on a boundary, where the file read then begins.
    // If STREAM_ALIGN were 16, n = 5 would put them at offset 11 and fill at 16.
    if (r->kind == 0 && n % STREAM_ALIGN) start += STREAM_ALIGN - n % STREAM_ALIGN;
    bool atmark = s->consumer == s->parse;
    // At least one byte must stay free before the consumer, since equal pointers mean an empty
    // ring.
    if (!atmark && s->consumer - start < n + 1 + (r->kind == 0 ? STREAM_ALIGN : 0)) return false;
    uint8_t* from = s->parse;
    std::memmove(start, from, size_t(n));
    // A consumer at the mark follows the data to the start at once and never reads the mark,
    // which may lie inside the bytes just moved.
    if (!atmark) {
        setchunkid(from, STREAM_WRAPID);
        setchunkword(from, sizeof(StreamChunk));
    }
    // No chunk of this request has been parsed yet, so its range must begin at the new place and
    // not at the mark.
    if (r->start == from) r->start = start;
    s->wrapstart = start;
    s->parse = start;
    s->fill = start + n;
    if (atmark) s->consumer = start;
    *space = atmark ? int32_t(s->bufend - s->fill) - STREAM_ALIGN : int32_t(s->consumer - s->fill) - 1;
    return true;
}

// The room free for the next read, wrapping when the end of the ring is too near; false when
// the stream must wait for the consumer.
bool readroom(Stream* s, StreamRequest* r, int32_t* space) {
    // Writing has already wrapped and lies behind the consumer, which bounds the room. The result
    // may be too small or even negative; fill tests it.
    if (s->consumer > s->fill) {
        *space = int32_t(s->consumer - s->fill) - (STREAM_ALIGN + 1);
        return true;
    }
    *space = int32_t(s->bufend - s->fill) - STREAM_ALIGN;
    // The last STREAM_ALIGN bytes are held back so that a wrap mark still fits at parse.
    return *space >= s->readsize || wraparound(s, r, space);
}

// A file read asks for readsize bytes and ends in readcallback. A memory part is copied and goes
// through readdone before this returns, so the stream may have moved on by then.
void startread(Stream* s, StreamRequest* r, int32_t space, int p) {
    s->state = 1;
    if (r->kind == 0) {
        s->inflight = s->readsize;
        uint32_t op = FILESYS_read(s->file, s->filepos, s->fill, s->readsize, p, uint32_t(uintptr_t(s)));
        if (!op) {
            SYS_printf("STREAM - unable to initiate file read\n");
            return;
        }
        s->op = op;
        FILESYS_callbackop(op, readcallback);
    } else {
        // With 5000 bytes left and room for 3000, this round copies 3000 and fill comes back for
        // the other 2000.
        int32_t n = space < r->offset ? space : r->offset;
        std::memcpy(s->fill, r->source, size_t(n));
        r->source += n;
        r->offset -= n;
        readdone(s, n);
    }
}

// Reads if there is room for a full readsize, or for all that a memory request has left. Otherwise
// the stream goes to state 2, from which STREAM_release calls fill again. State 0 is idle and 1
// busy.
void fill(Stream* s, int p) {
    advanceconsumer(s);
    retirerequests(s);
    StreamRequest* r = s->current;
    int32_t space = 0;
    if (!readroom(s, r, &space)) {
        s->state = 2;
        return;
    }
    if (space >= s->readsize || (r->kind == 1 && space > 0 && space >= r->offset)) {
        startread(s, r, space, p);
        return;
    }
    // With usage at zero there is no chunk left whose release could make room.
    if (s->usage == 0)
        SYS_printf("THE STREAMER IS IN A DEADLOCK CONDITION, CAUSED BY YOUR STREAM BUFFER BEING TOO SMALL.  PLEASE SEE "
                   "STREAM_create FOR DOCUMENTAION DESCRIBING AN APPROPRIATE STREAM BUFFER SIZE.\n");
    s->state = 2;
}

void opencallback(uint32_t op, int, uint32_t userdata) {
    auto* s = reinterpret_cast<Stream*>(uintptr_t(userdata));
    uint32_t file = uint32_t(FILESYS_completeop(op));
    MUTEX_lock(&s->lock);
    s->op = 0;
    StreamRequest* r = s->current;
    if (!file) {
        SYS_printf("STREAM - unable to open file '%s'\n", r ? r->name : "");
        s->filename[0] = 0;
        // The request ends without data, so a reader waiting for it is not left waiting.
        if (r) {
            r->state = 3;
            nextrequest(s, s->highpri);
        }
    } else {
        s->file = file;
        // The request was cancelled while the file opened. The file stays open, so a following
        // request for the same name can use it.
        if (r && r->state == 4)
            nextrequest(s, s->highpri);
        else if (r)
            fill(s, s->highpri);
    }
    MUTEX_unlock(&s->lock);
}

void closecallback(uint32_t op, int, uint32_t) { FILESYS_completeop(op); }

// Begins the first queued request after current, or from head when there is no current. With
// nothing queued the stream goes idle, and current stays on the finished request, so a later
// search goes on from there.
void nextrequest(Stream* s, int p) {
    StreamRequest* r = s->current;
    if (!r || r->state != 1) {
        r = r ? r->next : s->head;
        while (r && r->state != 1) r = r->next;
    }
    if (!r) {
        s->state = 0;
        return;
    }
    s->current = r;
    r->state = 2;
    // Marks where the data of r begins; retirerequests, STREAM_cancelrequest and
    // STREAM_taprequestid build their ranges on it.
    r->start = s->parse;
    s->fill = s->parse;  // incomplete data of the last request
    s->state = 1;
    if (r->kind == 1) {
        fill(s, p);
        return;
    }
    s->filepos = r->offset;
    if (s->file && _stricmp(s->filename, r->name) == 0) {
        fill(s, p);
        return;
    }
    if (s->file) {
        uint32_t op = FILESYS_close(s->file, p, 0);
        if (op)
            FILESYS_callbackop(op, closecallback);
        else
            SYS_printf("STREAM - unable to initiate file close\n");
        s->file = 0;
    }
    std::snprintf(s->filename, sizeof(s->filename), "%s", r->name);
    uint32_t op = FILESYS_open(r->name, FILEDEV_READONLY, p, uint32_t(uintptr_t(s)));
    if (!op) {
        SYS_printf("STREAM - unable to initiate file open\n");
        // A file that cannot be opened ends its request without data, and the call below moves on
        // to the next.
        s->filename[0] = 0;
        r->state = 3;
        nextrequest(s, p);
        return;
    }
    s->op = op;
    FILESYS_callbackop(op, opencallback);
}

// Returns null when no slot is free. The id joins a serial to the slot index: slot 3 with serial
// 0x500 gives 0x503.
StreamRequest* takerequest(Stream* s) {
    StreamRequest* r = s->freelist;
    if (!r) return nullptr;
    s->freelist = r->next;
    gSerial += 256;
    // Zero is skipped on overflow, so an id is never below 256 and 0 can stand for failure.
    if (gSerial == 0) gSerial = 256;
    r->id = gSerial | (r->id & 0xFF);
    r->state = 1;
    r->next = nullptr;
    r->prev = s->tail;
    (s->tail ? s->tail->next : s->head) = r;
    s->tail = r;
    return r;
}

// A busy or waiting stream needs no start: nextrequest reaches the new request at the end of the
// list in its turn.
void startifidle(Stream* s, int p) {
    if (s->state != 0) return;
    s->state = 1;
    nextrequest(s, p);
}

// The whole id must match, not just the slot: once slot 3 is reused as 0x903, the old 0x503 finds
// nothing.
StreamRequest* findrequest(Stream* s, uint32_t id) {
    uint32_t index = id & 0xFF;
    if (id < 256 || int(index) >= s->nrequests || s->requests[index].id != id || !s->requests[index].state)
        return nullptr;
    return &s->requests[index];
}

}  // namespace

// The extra STREAM_ALIGN covers rounding up the start of the ring. The ring itself is not
// included; STREAM_create wants at least STREAM_MINBUFFER on top.
uint32_t STREAM_memsize(int requests, int filters, int taps) {
    return uint32_t(sizeof(Stream) + sizeof(StreamRequest) * size_t(requests) + sizeof(StreamFilter) * size_t(filters) +
                    sizeof(StreamTap) * size_t(taps) + STREAM_ALIGN);
}

// Lays everything out in the caller's memory: Stream, requests, filters, taps, then the ring. That
// memory must outlive the stream, which does not free it. The handle returned is the first tap.
STREAM_HANDLE STREAM_create(int requests, int filters, int taps, void* memory, int32_t size) {
    int32_t control = requests > 0 && filters > 0 && taps > 0 ? int32_t(STREAM_memsize(requests, filters, taps))
                                                             : int32_t(sizeof(Stream) + STREAM_ALIGN);
    if (!memory || size < control + STREAM_MINBUFFER) {
        SYS_printf("STREAM_create - stream buffer too small (size = %d, minsize = %d bytes)\n", size,
                   control + STREAM_MINBUFFER);
        return nullptr;
    }
    if (requests < 2) return SYS_printf("STREAM_create - a minimum of two requests is required\n"), nullptr;
    // The index of a slot has to fit the low byte of its id.
    if (requests > 256) return SYS_printf("STREAM_create - too many requests (%d)\n", requests), nullptr;
    if (filters < 1 || filters > 16) return SYS_printf("STREAM_create - invalid number of filters (%d)\n", filters), nullptr;
    if (taps < 1 || taps > filters) return SYS_printf("STREAM_create - invalid number of taps (%d)\n", taps), nullptr;

    auto* s = static_cast<Stream*>(memory);
    std::memset(s, 0, sizeof(*s));
    MUTEX_create(&s->lock);
    s->requests = reinterpret_cast<StreamRequest*>(s + 1);
    s->nrequests = requests;
    s->filters = reinterpret_cast<StreamFilter*>(s->requests + requests);
    s->nfilters = filters;
    s->taps = reinterpret_cast<StreamTap*>(s->filters + filters);
    s->ntaps = taps;
    // Rounds down and adds one step, so the ring begins past the taps even if they end on a
    // boundary.
    s->bufstart = reinterpret_cast<uint8_t*>(uintptr_t(s->taps + taps) & ~uintptr_t(STREAM_ALIGN - 1)) + STREAM_ALIGN;
    s->bufend = static_cast<uint8_t*>(memory) + size;
    s->wrapstart = s->consumer = s->parse = s->fill = s->bufstart;
    s->lowpri = 150;
    s->highpri = 50;
    int32_t buffer = int32_t(s->bufend - s->bufstart);
    s->readsize = buffer < 16384 ? 2048 : buffer < 32768 ? 4096 : 8192;
    for (int i = 0; i < requests; ++i) {
        s->requests[i] = StreamRequest{};
        s->requests[i].id = uint32_t(i);
        s->requests[i].next = i + 1 < requests ? &s->requests[i + 1] : nullptr;
    }
    s->freelist = s->requests;
    // Until STREAM_setfilter changes them, the filters match any chunk and send it to tap 1.
    for (int i = 0; i < filters; ++i) s->filters[i] = {0, 0, 1};
    for (int i = 0; i < taps; ++i) s->taps[i] = {s, i + 1, 0, nullptr};
    s->signature = SIGNATURE;
    return &s->taps[0];
}

void STREAM_destroy(STREAM_HANDLE handle) {
    Stream* s = streamof(handle, "STREAM_destroy");
    if (!s) return;
    STREAM_kill(handle);
    // A callback still to come would write to the stream, so the memory can be given up only once
    // op is zero.
    for (;;) {
        MUTEX_lock(&s->lock);
        bool busy = s->op != 0;
        MUTEX_unlock(&s->lock);
        if (!busy) break;
        if (THREAD_iscurrent(MAIN_THREAD) && TIMERhz) SYNCTASK_update(0);
        Sleep(0);
    }
    if (s->file) FILESYS_closesync(s->file, 100);
    s->file = 0;
    s->signature = 0;
    MUTEX_destroy(&s->lock);
}

void STREAM_setfilter(STREAM_HANDLE handle, int filter, uint32_t mask, uint32_t value, int tap) {
    Stream* s = streamof(handle, "STREAM_setfilter");
    if (!s) return;
    if (filter < 1 || filter > s->nfilters) return SYS_printf("STREAM_setfilter - invalid filter number\n");
    if (filter == s->nfilters && (mask || value)) return SYS_printf("STREAM_setfilter - last filter must be null\n");
    if (!((tap >= 1 && tap <= s->ntaps) || tap == STREAM_DISCARDTAP || tap == STREAM_ABORTTAP))
        return SYS_printf("STREAM_setfilter - invalid tap number\n");
    // parse consults the filters for each chunk, so they may change only while nothing is being
    // read.
    if (s->state != 0) return SYS_printf("STREAM_setfilter - stream must be idle to set filter\n");
    s->filters[filter - 1] = {mask, value, tap};
}

void STREAM_setpriority(STREAM_HANDLE handle, int low, int high) {
    Stream* s = streamof(handle, "STREAM_setpriority");
    if (!s) return;
    if (low <= high) return SYS_printf("STREAM_setpriority - low priority must be a larger number than high\n");
    s->lowpri = low;
    s->highpri = high;
}

void STREAM_setgreedystate(STREAM_HANDLE handle, int on) {
    Stream* s = streamof(handle, "STREAM_setgreedystate");
    if (!s) return;
    MUTEX_lock(&s->lock);
    // Worked out before greedy changes, so an operation in flight is raised only on the step from
    // off to on.
    bool raise = on && !s->greedy && s->op;
    s->greedy = on ? 1 : 0;
    if (raise) FILESYS_priorityop(s->op, s->highpri);
    MUTEX_unlock(&s->lock);
}

void STREAM_setgreedylevel(STREAM_HANDLE handle, int32_t level) {
    Stream* s = streamof(handle, "STREAM_setgreedylevel");
    if (!s) return;
    MUTEX_lock(&s->lock);
    s->greedylevel = level;
    bool below = s->usage < level;
    // This call takes the lock a second time, so the mutex must let its owner do that.
    if (below != bool(s->greedy)) STREAM_setgreedystate(handle, below);
    MUTEX_unlock(&s->lock);
}

STREAM_HANDLE STREAM_taphandle(STREAM_HANDLE handle, int tap) {
    Stream* s = streamof(handle, "STREAM_taphandle");
    if (!s) return nullptr;
    if (tap < 1 || tap > s->ntaps) return SYS_printf("STREAM_taphandle - invalid tap number\n"), nullptr;
    return &s->taps[tap - 1];
}

int STREAM_tapnum(STREAM_HANDLE handle) { return streamof(handle, "STREAM_tapnum") ? handle->num : 0; }

// Returns the request's id, or 0 on failure, which includes having no free slot. Reading ends at a
// chunk whose id is endid or at the end of the file. An unaligned offset only draws a warning.
uint32_t STREAM_queuefile(STREAM_HANDLE handle, const char* name, int32_t offset, uint32_t endid) {
    Stream* s = streamof(handle, "STREAM_queuefile");
    if (!s || !name) return 0;
    if (offset % STREAM_ALIGN)
        PRINT_printf(PRINT_ALERT,
                     "STREAM_queuefile - WARNING.  UNALIGNED OFFSET MAY DECREASE STREAMER PERFORMANCE.  PLEASE ALIGN "
                     "START CHUNKS TO %d BYTES (PLATFORM-DEPENDENT). FileName %s ByteOffset %d 0x%08x\n",
                     STREAM_ALIGN, name, offset, endid);
    MUTEX_lock(&s->lock);
    StreamRequest* r = takerequest(s);
    uint32_t id = 0;
    if (r) {
        r->kind = 0;
        std::snprintf(r->name, sizeof(r->name), "%s", name);
        r->offset = offset;
        r->source = nullptr;
        r->endid = endid;
        id = r->id;
        // The request must be filled in by now, as this may begin it at once.
        startifidle(s, s->greedy ? s->highpri : s->lowpri);
    }
    MUTEX_unlock(&s->lock);
    return id;
}

// Only the address is queued, so the data must stay valid until the request has been read, which
// STREAM_requeststate shows as 3. A size of zero or less has it measured: chunks of 16 and 40 and
// an end chunk of 24 make 80.
uint32_t STREAM_queuemem(STREAM_HANDLE handle, const void* address, int32_t size, uint32_t endid) {
    Stream* s = streamof(handle, "STREAM_queuemem");
    if (!s || !address) return 0;
    if (size <= 0) {
        // Up to and including the end chunk.
        const auto* p = static_cast<const uint8_t*>(address);
        size = 0;
        for (;;) {
            StreamChunk c;
            std::memcpy(&c, p + size, sizeof(c));
            if (c.size < sizeof(StreamChunk) || c.size > 0x00FFFFFF) {
                SYS_printf("STREAM_queuemem - invalid chunk before the end chunk\n");
                return 0;
            }
            size += int32_t(c.size);
            if (c.id == endid) break;
        }
    }
    MUTEX_lock(&s->lock);
    StreamRequest* r = takerequest(s);
    uint32_t id = 0;
    if (r) {
        r->kind = 1;
        r->name[0] = 0;
        r->source = static_cast<const uint8_t*>(address);
        r->offset = size;
        r->endid = endid;
        id = r->id;
        startifidle(s, 0);
    }
    MUTEX_unlock(&s->lock);
    return id;
}

// Hands out the tap's oldest waiting chunk, or null if there is none. The chunk stays in the ring
// and in usage until STREAM_release.
StreamChunk* STREAM_get(STREAM_HANDLE tap) {
    Stream* s = streamof(tap, "STREAM_get");
    if (!s) return nullptr;
    MUTEX_lock(&s->lock);
    StreamChunk* c = tap->first;
    if (c) {
        uint8_t* b = bytesof(c);
        uint32_t size = chunksize(b);
        // Clearing the tap byte leaves a plain size for the caller and keeps later walks from
        // taking the chunk for a waiting one.
        setchunkword(b, size);
        tap->waiting -= int32_t(size);
        tap->first = nullptr;
        if (tap->waiting > 0) {
            uint8_t* p = b + size;
            while (p != s->parse) {
                uint32_t id = chunkid(p);
                if (id == STREAM_WRAPID) {
                    p = s->wrapstart;
                    continue;
                }
                if (id != STREAM_RELEASEDID && chunktap(p) == tap->num) {
                    tap->first = chunkat(p);
                    break;
                }
                p += chunksize(p);
            }
        }
    }
    MUTEX_unlock(&s->lock);
    return c;
}

// Chunks may be released in any order, though room comes back only from the oldest on. The room
// may be refilled at once, so the chunk must not be read afterwards.
void STREAM_release(STREAM_HANDLE handle, StreamChunk* chunk) {
    Stream* s = streamof(handle, "STREAM_release");
    if (!s) return;
    uint8_t* p = bytesof(chunk);
    if (p < s->bufstart || p + sizeof(StreamChunk) > s->bufend)
        return SYS_printf("STREAM_release - chunk does not belong to specified stream\n");
    MUTEX_lock(&s->lock);
    if (chunkid(p) == STREAM_RELEASEDID) {
        MUTEX_unlock(&s->lock);
        return SYS_printf("STREAM_release - chunk has already been released\n");
    }
    setchunkid(p, STREAM_RELEASEDID);
    usagedrop(s, int32_t(chunksize(p)));
    // State 2 means that fill ran out of room, so the read is tried again now.
    if (s->state == 2 && s->current) {
        s->state = 1;
        fill(s, priority(s));
    }
    MUTEX_unlock(&s->lock);
}

// A queued request is just unlinked. One begun or finished gives up its waiting chunks, and parse
// discards what still arrives. An unknown id does nothing.
void STREAM_cancelrequest(STREAM_HANDLE handle, uint32_t request) {
    Stream* s = streamof(handle, "STREAM_cancelrequest");
    if (!s) return;
    MUTEX_lock(&s->lock);
    StreamRequest* r = findrequest(s, request);
    if (r && r->state == 1 && r != s->current) {
        unlink(s, r);
    } else if (r && (r->state == 2 || r->state == 3)) {
        r->state = 4;
        StreamRequest* n = r->next;
        while (n && n->state < 2) n = n->next;
        // Queued requests have no start yet, so the range runs to the next one begun, or to parse.
        releaserange(s, r->start, n ? n->start : s->parse);
    }
    MUTEX_unlock(&s->lock);
}

// Drops the requests and marks the held chunks released. That includes chunks handed out by
// STREAM_get, which must not be used or released after this.
void STREAM_kill(STREAM_HANDLE handle) {
    Stream* s = streamof(handle, "STREAM_kill");
    if (!s) return;
    MUTEX_lock(&s->lock);
    for (StreamRequest* r = s->tail; r;) {
        StreamRequest* prev = r->prev;
        // current has to stay while an operation is in flight, because the callback works through
        // s->current.
        if (r != s->current) unlink(s, r);
        r = prev;
    }
    if (s->current) s->current->state = 4;
    for (int i = 0; i < s->ntaps; ++i) s->taps[i].waiting = 0, s->taps[i].first = nullptr;
    s->usage = 0;
    uint8_t* p = s->consumer;
    while (p != s->parse) {
        if (chunkid(p) == STREAM_WRAPID) {
            p = s->wrapstart;
            continue;
        }
        uint32_t size = chunksize(p);
        if (size < sizeof(StreamChunk)) break;  // parsed chunks always have a size
        setchunkid(p, STREAM_RELEASEDID);
        setchunkword(p, size);
        p += size;
    }
    if (!s->op) {
        // Nothing in flight to end the request: re-arm the stream empty and idle.
        if (s->current) unlink(s, s->current);
        s->consumer = s->parse = s->fill = s->wrapstart = s->bufstart;
        s->state = 0;
    }
    MUTEX_unlock(&s->lock);
}

int32_t STREAM_gettable(STREAM_HANDLE tap) { return streamof(tap, "STREAM_gettable") ? tap->waiting : 0; }

int STREAM_state(STREAM_HANDLE handle) {
    Stream* s = streamof(handle, "STREAM_state");
    return s ? int(s->state) : 0;
}

// Idle means that no request is left to read, but chunks handed out may still be unreleased.
bool STREAM_isendofstream(STREAM_HANDLE tap) {
    Stream* s = streamof(tap, "STREAM_isendofstream");
    return s && s->state == 0 && tap->waiting == 0;
}

int32_t STREAM_buffersize(STREAM_HANDLE handle) {
    Stream* s = streamof(handle, "STREAM_buffersize");
    return s ? int32_t(s->bufend - s->bufstart) : 0;
}

// Covers chunks that wait and those handed out but not yet released.
int32_t STREAM_bufferusage(STREAM_HANDLE handle) {
    Stream* s = streamof(handle, "STREAM_bufferusage");
    return s ? s->usage : 0;
}

// Finds the request whose range holds the tap's first waiting chunk; the result is 0 when nothing
// waits.
uint32_t STREAM_taprequestid(STREAM_HANDLE tap) {
    Stream* s = streamof(tap, "STREAM_taprequestid");
    if (!s) return 0;
    MUTEX_lock(&s->lock);
    uint32_t id = 0;
    auto* c = reinterpret_cast<uint8_t*>(tap->first);
    for (StreamRequest* r = s->head; c && r && !id; r = r->next) {
        if (r->state < 2) continue;
        StreamRequest* n = r->next;
        while (n && n->state < 2) n = n->next;
        if (inrange(c, r->start, n ? n->start : s->parse)) id = r->id;
    }
    MUTEX_unlock(&s->lock);
    return id;
}

// Gives 0 for an unknown id and for a request whose slot has been freed.
int STREAM_requeststate(STREAM_HANDLE handle, uint32_t request) {
    Stream* s = streamof(handle, "STREAM_requeststate");
    if (!s) return 0;
    MUTEX_lock(&s->lock);
    StreamRequest* r = findrequest(s, request);
    int state = r ? int(r->state) : 0;
    MUTEX_unlock(&s->lock);
    return state;
}
