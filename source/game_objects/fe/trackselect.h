// The track selection screen's look-ups that the rest of the game shares.
#pragma once

// True when the track list marks that track and direction open without unlocking (no price).
bool TrackSelect_IsTrackFree(int track, int direction);
