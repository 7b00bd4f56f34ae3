#include "source/game_objects/fe/trackselect.h"

#include "source/game_objects/track/trackmanager.h"
#include "source/utilities/system_init/systemmanager.h"

bool TrackSelect_IsTrackFree(int track, int direction) {
    TrackManager* tracks = systemManager() ? trackManager() : nullptr;
    TrackDataEntry* entry = tracks ? tracks->GetTrackEntry(track) : nullptr;
    if (!entry || direction < 0 || direction >= TrackDataEntry::kNumDirections) return false;
    return entry->free[direction];
}
