// Processing units: every sample of the software path is pulled through a chain of them. A
// chain is kept in rising key order from its head, which the consumer pulls; the reverb links
// units explicitly through two inputs and two outputs.
#pragma once

#include <cstdint>

struct SNDUNIT;
// Writes count samples to out, using in as scratch. Above 0: delivered; 0: nothing available
// yet; below 0: the sound has ended.
typedef int32_t (*SNDUNIT_PROCESS)(SNDUNIT* unit, int32_t count, float* in, float* out, int32_t tag);
typedef void (*SNDUNIT_DESTROY)(SNDUNIT* unit);

struct SNDUNIT {
    SNDUNIT_PROCESS process;
    SNDUNIT_DESTROY destroy;  // releases what the unit holds, not the unit
    SNDUNIT* source;          // in a chain, the next unit toward the decoder
    SNDUNIT* source2;
    SNDUNIT* consumer1;       // in a chain, the previous unit
    SNDUNIT* consumer2;
    uint16_t key;
    uint8_t tag;  // passed to the source when pulling
    uint8_t destroyed;
};
static_assert(sizeof(SNDUNIT) == 28);

void SNDI_unitinsert(SNDUNIT** head, SNDUNIT* unit);
void SNDI_unitremove(SNDUNIT** head, SNDUNIT* unit);
int SNDI_unitdestroy(SNDUNIT* unit);
void SNDI_unitdestroytree(SNDUNIT* unit);
int SNDI_unitconnect(SNDUNIT* source, SNDUNIT* dest, int32_t output, int32_t input);
int SNDI_unitdisconnect(SNDUNIT* source, SNDUNIT* dest, int32_t output, int32_t input);
