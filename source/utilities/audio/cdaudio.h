// Music from the audio CD. No CD drive is ever found here: nothing plays.
#pragma once

#include <cstdint>

// Stops the CD; the track that was playing.
int CDAudio_Stop();
// The track to play.
int CDAudio_GetTrack();
void CDAudio_Play(int track);
// The CD's per-frame task in the GUI library's loop.
void CDAudio_Task(uint32_t elapsed);
// The volume of the CD's music, 0..127.
void CDAudio_SetVolume(int volume);
// Set while the CD plays.
extern bool gCDAudioPlaying;
