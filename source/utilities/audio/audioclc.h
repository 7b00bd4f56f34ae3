// The game's audio: the sound effects and their per-step update.
#pragma once

// Set while the sound system runs; the per-step update waits for it.
extern bool gAudioRunning;
// Read by AudioClc_Resume: fade the sound in after a pause.
extern bool gAudioResumeFade;
// Where the music plays from; kMusicFromCD while it plays from the audio CD.
enum { kMusicFromCD = -3 };
extern int gMusicSource;

void AudioClc_Update();
void AudioClc_Resume();
void AudioClc_PlaySound(int id, int volumeGroup, int volume, int pan, int a, int b, int c);
void AudioClc_StopSound(int id);
