#include "source/utilities/audio/audioclc.h"

#include "source/utilities/debug/calltrace.h"

namespace {
AudioClcCollisionHook gHook = nullptr;
}

void AudioClc_SetCollisionSoundHook(AudioClcCollisionHook hook) { gHook = hook; }

// No sound output yet: the request is only handed to the hook.
void AudioClc_CollisionSound(const float* position, int32_t id1, int32_t id2, float strength, float mass) {
    if (gHook) gHook(position, id1, id2, strength, mass);
}

bool gAudioRunning = false;
bool gAudioResumeFade = false;
int gMusicSource = 0;

// No sound is played yet.
void AudioClc_Update() { CallTrace_Note("AudioClc_Update"); }
void AudioClc_Resume() { CallTrace_Note("AudioClc_Resume", gAudioResumeFade); }
void AudioClc_PlayEmitterAt(uint32_t flags, int32_t, int32_t, int32_t, int32_t, int32_t, float, float, float, float,
                            float, float) {
    CallTrace_Note("AudioClc_PlayEmitterAt", int(flags));
}
void AudioClc_AddCloseCarCandidate(Car_tObj*, int kind) { CallTrace_Note("AudioClc_AddCloseCarCandidate", kind); }
void AudioClc_PauseAll() { CallTrace_Note("AudioClc_PauseAll"); }
namespace {
AudioClcPlaySoundHook gPlaySoundHook = nullptr;
}
void AudioClc_SetPlaySoundHook(AudioClcPlaySoundHook hook) { gPlaySoundHook = hook; }
void AudioClc_PlaySound(int id, int volumeGroup, int volume, int pan, int, int, int) {
    CallTrace_Note("AudioClc_PlaySound", id * 1000 + volumeGroup);
    if (gPlaySoundHook) gPlaySoundHook(id, volumeGroup, volume, pan);
}
void AudioClc_StopSound(int id) { CallTrace_Note("AudioClc_StopSound", id); }
