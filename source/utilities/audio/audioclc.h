// The game's sound effects.
#pragma once

#include <cstdint>

// Second sound ids of the world: a landing and a ground contact.
enum { kSoundLanding = 19, kSoundGroundContact = 20 };

// The impact sound for a pair of sound ids at a position; mass 0 when none is given.
void AudioClc_CollisionSound(const float* position, int32_t id1, int32_t id2, float strength, float mass);

// Test seam: sees every collision sound asked for; null removes it.
typedef void (*AudioClcCollisionHook)(const float* position, int32_t id1, int32_t id2, float strength, float mass);
void AudioClc_SetCollisionSoundHook(AudioClcCollisionHook hook);
