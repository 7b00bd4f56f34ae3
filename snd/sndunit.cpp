/*
 * Links processing units in two ways through the same pointer fields. Chains run from a head along
 * source in rising key order, with consumer1 as the back link; graphs join numbered outputs to
 * numbered inputs. Units are neither allocated nor freed here.
 */
#include "snd/sndunit.h"

void SNDI_unitinsert(SNDUNIT** head, SNDUNIT* unit) {
    SNDUNIT* prev = nullptr;
    SNDUNIT* next = *head;
    // Strictly less stops in front of an equal key: in 40, 200, 240 a new 200 goes before the old
    // one.
    while (next && next->key < unit->key) {
        prev = next;
        next = next->source;
    }
    unit->source = next;
    if (next) next->consumer1 = unit;
    unit->consumer1 = prev;
    if (prev)
        prev->source = unit;
    else
        *head = unit;
}

void SNDI_unitremove(SNDUNIT** head, SNDUNIT* unit) {
    if (*head == unit) {
        *head = unit->source;
        if (*head) (*head)->consumer1 = nullptr;
        return;
    }
    // A unit that is not in the chain is never matched, and nothing changes.
    for (SNDUNIT* prev = *head; prev; prev = prev->source) {
        if (prev->source != unit) continue;
        prev->source = unit->source;
        if (unit->source) unit->source->consumer1 = prev;
        return;
    }
}

int SNDI_unitdestroy(SNDUNIT* unit) {
    if (unit->destroy) unit->destroy(unit);
    return 0;
}

void SNDI_unitdestroytree(SNDUNIT* unit) {
    // Sources are released before their consumer, and the flag keeps one shared by two consumers
    // from being released twice.
    if (unit->source && !unit->source->destroyed) SNDI_unitdestroytree(unit->source);
    if (unit->source2 && !unit->source2->destroyed) SNDI_unitdestroytree(unit->source2);
    if (unit->destroy) unit->destroy(unit);
    unit->destroyed = 1;
}

namespace {
bool OneOrTwo(int32_t n) { return n == 1 || n == 2; }
}  // namespace

int SNDI_unitconnect(SNDUNIT* source, SNDUNIT* dest, int32_t output, int32_t input) {
    if (!OneOrTwo(output) || !OneOrTwo(input)) return -1;
    SNDUNIT*& in = input == 1 ? dest->source : dest->source2;
    if (in) return -1;
    in = source;
    (output == 1 ? source->consumer1 : source->consumer2) = dest;
    dest->tag = uint8_t(output);
    return 0;
}

int SNDI_unitdisconnect(SNDUNIT* source, SNDUNIT* dest, int32_t output, int32_t input) {
    if (!OneOrTwo(output) || !OneOrTwo(input)) return -1;
    SNDUNIT*& in = input == 1 ? dest->source : dest->source2;
    SNDUNIT*& out = output == 1 ? source->consumer1 : source->consumer2;
    // Both ends must agree before either is cleared.
    if (in != source || out != dest) return -1;
    in = nullptr;
    out = nullptr;
    return 0;
}
