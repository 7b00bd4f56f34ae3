// Fuzz targets of the network's car states: a peer's packed state into a car's queue.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "source/game_objects/car/carnetstatequeue.h"
#include "source/sim/network/netcarstate.h"
#include "tools/fuzz/fuzz.h"

namespace {

using fuzz::Bytes;

std::vector<Bytes> CarStateSeeds() {
    const float position[3] = {10.0f, 2.0f, -40.0f};
    const float quaternion[4] = {0, 0, 0, 1};
    const float velocity[3] = {1.0f, 0.0f, 30.0f};
    const float spin[3] = {0.0f, 0.25f, 0.0f};
    uint32_t packed[1 + CarNetStateQueue::kPackedWords] = {1234};
    NetCarState_Pack(position, quaternion, velocity, spin, 0x21, packed + 1);
    Bytes b(sizeof(packed));
    std::memcpy(b.data(), packed, sizeof(packed));
    return {b};
}

// Every whole message (a time and eight words) queued, then the queue drained: a taken state
// must be finite.
FUZZ_TARGET(carstate, "carstate", CarStateSeeds) {
    static CarNetStateQueue queue;
    queue.Reset();
    constexpr size_t kMessage = 4 * (1 + CarNetStateQueue::kPackedWords);
    for (size_t at = 0; at + kMessage <= size; at += kMessage) {
        uint32_t words[1 + CarNetStateQueue::kPackedWords];
        std::memcpy(words, data + at, kMessage);
        queue.PushState(words[0], words + 1);
        float position[3];
        std::memcpy(position, words + 1, sizeof(position));
        queue.PushPosition(words[0] ^ 1, position);
    }
    CarNetState s;
    int32_t kind = 0;
    while (queue.TakeState(0, 0, &s, &kind))
        for (float v : s.velocity)
            if (!std::isfinite(v)) std::abort();
}

}  // namespace
