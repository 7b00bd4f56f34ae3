// Collision sounds, the close cars and the helicopter. No sound is played for them yet.
#include "source/utilities/audio/audioclc.h"

namespace {
AudioClcCollisionHook gHook = nullptr;
}

void AudioClc_SetCollisionSoundHook(AudioClcCollisionHook hook) { gHook = hook; }

// The request is only handed to the hook.
void AudioClc_CollisionSound(const float* position, int32_t id1, int32_t id2, float strength, float mass) {
    if (gHook) gHook(position, id1, id2, strength, mass);
}

void AudioClc_SelectCloseCars(int) {}
void AudioClc_UpdateCloseCar(int, int) {}
void AudioClc_UpdateHelicopter(int) {}
void AudioClc_ClearCloseCarCandidates(int) {}
void AudioClc_ClearHelicopter(int) {}
