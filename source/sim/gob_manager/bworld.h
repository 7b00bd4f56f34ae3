// Paths of a track's data files: the track's folder under the tracks folder, and in it one level
// folder per track variant. Each builder returns its own static buffer, valid until it is
// called again; a caller that needs two paths at once copies the first.
#pragma once

enum { kBWorldPathSize = 260 };

// "<tracks folder><track>\<datafile>"
const char* BWorld_GetTrackDataPath(const char* datafile);
// "<tracks folder><track>\levelNN\<datafile>"
const char* BWorld_GetLevelDataPath(const char* datafile);
// "<tracks folder><track>\Tr<ext>"
const char* BWorld_GetTrackFilePath(const char* ext);
// The level folder number of a track id raced in a direction: forward and mirrored share one,
// so do the two reversed directions.
int BWorld_LevelNumber(int trackId, int direction);
