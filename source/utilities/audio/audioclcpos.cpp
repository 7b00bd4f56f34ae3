// Positional sounds: distances and, to come, the emitters, sound points and delayed sounds.
#include <cmath>

#include "source/utilities/audio/audioclc.h"
#include "source/utilities/debug/ssassert.h"

int AudioClc_Distance(const float* a, const float* b) {
    const float dx = b[0] - a[0], dy = b[1] - a[1], dz = b[2] - a[2];
    const int i = int(std::lround(std::sqrt(dx * dx + dy * dy + dz * dz)));
    SSASSERT(i >= 0 && i <= 10000, "camera is wonky");
    return i;
}

// No emitters play yet.
void AudioClc_UpdateListenerVelocity(int) {}
void AudioClc_UpdateEmitters(int) {}
void AudioClc_UpdateDelayed() {}
void AudioClc_ClearEmitters() {}
