// Add-with-carry generator. The carry tests below are not exact carries (a word that wraps while
// adding the incoming carry is missed); the sequence depends on that, so they stay as they are.
#include "cmn/tarn/rand.h"

namespace {

constexpr uint32_t kSeedOffsets[6] = {0xF22D0E56u, 0x883126E9u, 0xC624DD2Fu,
                                      0x0702C49Cu, 0x9E353F7Du, 0x6FDF3B64u};

constinit uint32_t gState[6] = {kSeedOffsets[0], kSeedOffsets[1], kSeedOffsets[2],
                                kSeedOffsets[3], kSeedOffsets[4], kSeedOffsets[5]};

}  // namespace

void RAND_seedstate(uint32_t state[6], uint32_t seed) {
    for (int i = 0; i < 6; ++i) state[i] = seed + kSeedOffsets[i];
}

void RAND_seed(uint32_t seed) { RAND_seedstate(gState, seed); }

uint32_t RAND_get(void) { return RAND_next(gState); }

uint32_t RAND_next(uint32_t* w) {
    uint32_t old = w[4];
    w[4] = w[4] + w[5];
    uint32_t carry = (w[4] < old || w[4] < w[5]) ? 1u : 0u;
    old = w[3];
    w[3] = w[4] + (w[3] + carry);
    carry = w[3] < old ? 1u : 0u;
    old = w[2];
    w[2] = w[3] + (w[2] + carry);
    carry = w[2] < old ? 1u : 0u;
    old = w[1];
    w[1] = w[2] + (w[1] + carry);
    carry = w[1] < old ? 1u : 0u;
    w[0] = w[0] + w[1] + carry;
    // A counter across all six words, lowest in w5.
    for (int i = 5; i >= 0; --i)
        if (++w[i] != 0) break;
    return w[0];
}
