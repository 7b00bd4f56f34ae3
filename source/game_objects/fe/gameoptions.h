// The player's game options.
#pragma once

#include <cstdint>

struct GameOptions {
    enum { kNumVolumeLevels = 8 };
    int32_t volumeLevels[kNumVolumeLevels] = {100, 100, 100, 100, 100, 100, 100, 100};
};
