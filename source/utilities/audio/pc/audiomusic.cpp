#include "source/utilities/audio/pc/audio.h"

#include "source/utilities/debug/calltrace.h"

// Until music plays the calls are only noted.
void Audio::StopMusic() { CallTrace_Note("Audio::StopMusic"); }
void Audio::PlayMusicTrack(int track) { CallTrace_Note("Audio::PlayMusicTrack", track); }
void Audio_UpdateMusicVolume() { CallTrace_Note("Audio_UpdateMusicVolume"); }
