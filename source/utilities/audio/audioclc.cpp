#include "source/utilities/audio/audioclc.h"

namespace {
AudioClcCollisionHook gHook = nullptr;
}

void AudioClc_SetCollisionSoundHook(AudioClcCollisionHook hook) { gHook = hook; }

// No sound output yet: the request is only handed to the hook.
void AudioClc_CollisionSound(const float* position, int32_t id1, int32_t id2, float strength, float mass) {
    if (gHook) gHook(position, id1, id2, strength, mass);
}
