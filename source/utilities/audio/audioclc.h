// The game's audio: the sound effects and their per-step update.
#pragma once

#include <cstdint>

// Second sound ids of the world: a landing and a ground contact.
enum { kSoundLanding = 19, kSoundGroundContact = 20 };

// The impact sound for a pair of sound ids at a position; mass 0 when none is given.
void AudioClc_CollisionSound(const float* position, int32_t id1, int32_t id2, float strength, float mass);

// Test seam: sees every collision sound asked for; null removes it.
typedef void (*AudioClcCollisionHook)(const float* position, int32_t id1, int32_t id2, float strength, float mass);
void AudioClc_SetCollisionSoundHook(AudioClcCollisionHook hook);

// Set while the sound system runs; the per-step update waits for it.
extern bool gAudioRunning;
// Read by AudioClc_Resume: fade the sound in after a pause.
extern bool gAudioResumeFade;
// Where the music plays from; kMusicFromCD while it plays from the audio CD.
enum { kMusicFromCD = -3 };
extern int gMusicSource;

void AudioClc_Update();
void AudioClc_Resume();
class Car_tObj;
// A one-shot positional sound: flags, emitter id, patch, audible distance, the volume at the
// source and at the distance, the source's velocity and position.
void AudioClc_PlayEmitterAt(uint32_t flags, int32_t id, int32_t patch, int32_t dist, int32_t maxVolume,
                            int32_t minVolume, float vx, float vy, float vz, float x, float y, float z);
// Each AI car's tick offers its car, with its entity type, for the close-car sounds.
void AudioClc_AddCloseCarCandidate(Car_tObj* car, int kind);
// Pauses every sound until the next resume.
void AudioClc_PauseAll();
void AudioClc_PlaySound(int id, int volumeGroup, int volume, int pan, int a, int b, int c);
// Test seam: sees every sound effect asked for; null removes it.
typedef void (*AudioClcPlaySoundHook)(int id, int volumeGroup, int volume, int pan);
void AudioClc_SetPlaySoundHook(AudioClcPlaySoundHook hook);
void AudioClc_StopSound(int id);
