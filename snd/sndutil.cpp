/*
 * Gives the library a random sequence of its own by running the platform generator on private
 * state, and keeps doubly linked lists whose links sit inside their records. A request handle is
 * resolved in two stages: its low byte picks the stream, then that stream's queue is searched for
 * the whole handle.
 */
#include "snd/sndutil.h"

#include <cmath>

#include "cmn/tarn/rand.h"
#include "cmn/tarn/stream.h"
#include "snd/sndcpu.h"
#include "snd/sndstrm.h"
#include "snd/sndsys.h"

namespace {
uint32_t gRand[6];
}

void SNDI_randseed(uint32_t seed) { RAND_seedstate(gRand, seed); }

uint32_t SNDI_rand(void) { return RAND_next(gRand); }

int32_t SNDI_randvariation(int32_t range) {
    if (range < 0) range = 0;
    if (range > 65536) range = 65536;
    int32_t r = int32_t(SNDI_rand() & 0x7FFF) - 0x4000;
    // A draw of 0 with range 300 gives -300 and a draw of 0x7FFF gives 299.
    return (r * range) >> 14;
}

uint32_t SNDI_detectcpu(void) { return SNDI_cpufeatures(); }

SNDI_LINK* SNDI_listpop(SNDI_LIST* list) {
    SNDI_LINK* node = list->head;
    if (!node) return nullptr;
    list->head = node->next;
    if (list->head)
        list->head->prev = nullptr;
    else
        list->tail = nullptr;
    list->count -= 1;
    return node;
}

// The node must be on this list, since the count drops without a check.
void SNDI_listunlink(SNDI_LIST* list, SNDI_LINK* node) {
    if (list->head == node) list->head = node->next;
    if (list->tail == node) list->tail = node->prev;
    if (node->prev) node->prev->next = node->next;
    if (node->next) node->next->prev = node->prev;
    list->count -= 1;
}

SNDI_REQUEST* SNDI_findrequest(int32_t handle) {
    if (handle < 0) return nullptr;
    SNDI_STREAM* stream = SNDI_stream(handle & 0xFF);
    if (!stream) return nullptr;
    for (SNDI_LINK* n = stream->requests.head; n; n = n->next) {
        // The cast needs the links at the start of the request record.
        SNDI_REQUEST* request = reinterpret_cast<SNDI_REQUEST*>(n);
        if (request->handle == handle) return request;
    }
    return nullptr;
}

int SNDSTRM_greedylevel(int32_t stream, int32_t level) {
    if (!SNDI_initialised()) return SND_ERR_NOTINIT;
    SNDI_STREAM* s = SNDI_stream(stream);
    if (!s) return SND_ERR_BADHANDLE;
    STREAM_setgreedylevel(s->platform, level);
    return SND_OK;
}

int32_t SNDI_ftoi(float x) { return int32_t(std::lrintf(x)); }
