// The track manager: the table of tracks and the current one.
#pragma once

#include <cstdint>
#include <cstdio>

#include "source/utilities/debug/calltrace.h"
#include "source/utilities/system_init/gamesystem.h"

// One entry of the track table (52 bytes); its sixth word is the track's "id", which chooses
// the track's level folders.
struct TrackEntry {
    int32_t words[5];
    int32_t id;
    int32_t rest[7];
};
static_assert(sizeof(TrackEntry) == 52, "track entry");

class TrackManager : public GameSystem {
public:
    // Until the track table is read, twelve stand-in tracks.
    enum { kStandInTracks = 12 };

    TrackManager() {
        for (int i = 0; i < kStandInTracks; ++i) m_entries[i].id = i;
    }
    void SystemInit() override {}
    void SystemDeInit() override {}
    // Makes the level's game-object manager and its booms; deletes it at level end.
    void LevelInit() override;
    void LevelDeInit() override;
    void LevelReset() override {}

    int GetTrackCount() const { return kStandInTracks; }
    int GetCurrentTrackIndex() const { return m_current; }
    // Index 12 stands for a random track.
    void SetCurrentTrack(int index) {
        CallTrace_Note("TrackManager::SetCurrentTrack", index);
        m_current = index;
        if (index >= 0 && index < kStandInTracks)
            std::snprintf(m_name, sizeof m_name, "track%02d", index);
        else
            std::snprintf(m_name, sizeof m_name, "Invalid");
    }
    // The entry of a track index; null outside the table. Until the table is read, the stand-in
    // entries carry their index as id and tests may change them.
    TrackEntry* GetTrackEntry(int index) { return index >= 0 && index < kStandInTracks ? &m_entries[index] : nullptr; }
    // True when the current track is a circuit; point-to-point tracks give false. Until the
    // track table is read every stand-in track is a circuit unless a test says otherwise.
    bool IsLooped() const { return m_current < 0 || m_current >= kStandInTracks || m_looped[m_current]; }
    void SetLooped(int index, bool looped) {
        if (index >= 0 && index < kStandInTracks) m_looped[index] = looped;
    }
    // The current track's folder name; "Invalid" for none.
    const char* GetTrackName() const { return m_name; }

private:
    TrackEntry m_entries[kStandInTracks] = {};
    int m_current = 0;
    bool m_looped[kStandInTracks] = {true, true, true, true, true, true, true, true, true, true, true, true};
    char m_name[32] = "track00";
};
