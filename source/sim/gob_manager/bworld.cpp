/*
 * Builds the paths of the current track's data files from the tracks folder, the track's name and,
 * for level data, a folder number worked out from track id and direction. Each builder runs the
 * same steps: CheckRoom reports an overlong name, TrackFolder finds the track, and Finish accepts
 * or empties the result. Callers therefore get a string in every case and never null.
 */
#include "source/sim/gob_manager/bworld.h"

#include <cstdio>
#include <cstring>

#include "source/game_objects/track/trackmanager.h"
#include "source/sim/race/gamerules.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/file/pathsystem.h"
#include "source/utilities/system_init/systemmanager.h"

namespace {

enum { kTracksFolder = 2 };

const char* TracksFolder() {
    // The formats below put no separator after this folder, so it has to end in one itself.
    return GamePath(kTracksFolder);
}

const char* TrackFolder() {
    TrackManager* tracks = trackManager();
    const char* trackfolder = tracks ? tracks->GetTrackName() : nullptr;
    SSASSERT(trackfolder, "trackfolder");
    return trackfolder;
}

// The room check on the tracks folder and the file name, told with its own expression.
void CheckRoom(const char* tracks, const char* name, const char* expression) {
    // This only reports; the builder carries on and Finish decides. With "TRACKS\" (7) a name of
    // 247 gives 259 and passes, 248 gives 260 and is told.
    SSASSERT_EXPR(std::strlen(tracks) + std::strlen(name) + 5 < size_t(kBWorldPathSize), expression, "Bad");
}

// The whole path must fit: a long track folder would otherwise run past the buffer. A path
// that does not fit comes back empty, so it opens nothing rather than a cut-off name.
const char* Finish(char* strspc, int written) {
    // snprintf returns the length it wanted without the terminator, so 260 is already one too
    // many. The builders pass -1 when there is no track folder.
    const bool fits = written >= 0 && written < kBWorldPathSize;
    SSASSERT(fits, "Bad");
    if (!fits) strspc[0] = 0;
    return strspc;
}

}  // namespace

int BWorld_LevelNumber(int trackId, int direction) {
    // Id 7 gives 1 forward and 4 reversed; ids that are not negative stay within 0..5.
    return trackId % 3 + (direction == GameRules::kDirReverse || direction == GameRules::kDirMirroredReverse ? 3 : 0);
}

const char* BWorld_GetTrackDataPath(const char* datafile) {
    static char strspc[kBWorldPathSize];
    const char* tracks = TracksFolder();
    CheckRoom(tracks, datafile, "strlen(PATH_TRACKS)+strlen(datafile)+5 < sizeof(strspc)");
    const char* trackfolder = TrackFolder();
    if (!trackfolder) return Finish(strspc, -1);
    return Finish(strspc, std::snprintf(strspc, sizeof strspc, "%s%s\\%s", tracks, trackfolder, datafile));
}

const char* BWorld_GetLevelDataPath(const char* datafile) {
    static char strspc[kBWorldPathSize];
    const char* tracks = TracksFolder();
    CheckRoom(tracks, datafile, "strlen(PATH_TRACKS)+strlen(datafile)+5 < sizeof(strspc)");
    const char* trackfolder = TrackFolder();
    if (!trackfolder) return Finish(strspc, -1);
    // Not null here, because TrackFolder found a name through the same manager.
    TrackManager* manager = trackManager();
    const TrackDataEntry* entry = manager->GetTrackEntry(manager->GetCurrentTrackIndex());
    GameRules* rules = gameRules();
    // A missing entry counts as id 0 and missing rules as direction 0, which leads to level00.
    const int level = BWorld_LevelNumber(entry ? entry->id : 0, rules ? rules->GetData(kDirection) : 0);
    char subfolder[16];
    std::snprintf(subfolder, sizeof subfolder, "level%02d", level);
    return Finish(strspc,
                  std::snprintf(strspc, sizeof strspc, "%s%s\\%s\\%s", tracks, trackfolder, subfolder, datafile));
}

const char* BWorld_GetTrackFilePath(const char* ext) {
    static char strspc[kBWorldPathSize];
    const char* tracks = TracksFolder();
    CheckRoom(tracks, ext, "strlen(PATH_TRACKS)+strlen(ext)+5 < sizeof(strspc)");
    const char* trackfolder = TrackFolder();
    if (!trackfolder) return Finish(strspc, -1);
    // The extension brings its own dot: ".viv" ends the path in Tr.viv.
    return Finish(strspc, std::snprintf(strspc, sizeof strspc, "%s%s\\Tr%s", tracks, trackfolder, ext));
}
