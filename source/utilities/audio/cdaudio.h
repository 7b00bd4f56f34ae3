// Music from the audio CD: the disc's tracks in rotation through the "cdaudio" device's command
// strings, their loudness through the mixer's CD line (CD sound does not pass the sound library).
#pragma once

#include <cstdint>

class GUIObject;

// Polls "status cdaudio ready" until it answers "true", at most 501 times; true when ready.
bool CDAudio_WaitReady();
// The disc's track count (also kept).
int CDAudio_GetTrackCount();
// A disc of one track holds no music.
bool CDAudio_HasTracks();
// -3 when a disc is ready with music on it, else -1.
int CDAudio_Check();
// The track after the current one, from 1 again after the last or when the disc changed.
int CDAudio_NextTrack();
void CDAudio_Play(int track);
// Stops the CD; the track that was playing.
int CDAudio_Stop();
void CDAudio_Open();
void CDAudio_Close();
void CDAudio_CloseDoor();
// The disc dialogs: ask for a disc, then try it (asking again until one plays or the player
// declines, which switches to the music files).
void CDAudio_AskForDisc(GUIObject* owner);
void CDAudio_TryDisc(GUIObject* owner);
// The CD's music task: ducking under speech and the next track when one ends.
void CDAudio_Update();
// The CD line's volume on every mixer, 0..127.
void CDAudio_SetVolume(int volume);
// The CD line's volume 0..127 of the last mixer that has one; -1 when none has.
int CDAudio_GetVolume();

// The disc dialog is up.
extern bool gCDAudioDialog;
