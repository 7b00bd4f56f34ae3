// Small engine services shared by the SND library's areas: its own random generator, the
// processor-feature word, the counted lists of the stream request queues, float to integer.
#pragma once

#include <cstdint>

void SNDI_randseed(uint32_t seed);
uint32_t SNDI_rand(void);
// A value in [-range, range); range is clamped to 0..65536.
int32_t SNDI_randvariation(int32_t range);
uint32_t SNDI_detectcpu(void);

struct SNDI_LINK {
    SNDI_LINK* next;
    SNDI_LINK* prev;
};
struct SNDI_LIST {
    SNDI_LINK* head;
    SNDI_LINK* tail;
    int32_t count;
};
SNDI_LINK* SNDI_listpop(SNDI_LIST* list);
void SNDI_listunlink(SNDI_LIST* list, SNDI_LINK* node);

struct SNDI_REQUEST;
SNDI_REQUEST* SNDI_findrequest(int32_t handle);
int SNDSTRM_greedylevel(int32_t stream, int32_t level);

// In the current rounding mode (nearest, ties to even, unless someone changed it).
int32_t SNDI_ftoi(float x);
