// The track manager: the table of tracks read from Tracks.ini and the current one.
#pragma once

#include <cstdint>
#include <string>

#include "source/utilities/system_init/gamesystem.h"

// One record of the track table (52 bytes). Its sixth word is the track's id, which chooses the
// track's level folders.
struct TrackDataEntry {
    enum { kNameSize = 12, kNumDirections = 4 };
    char name[kNameSize];
    int32_t displayName;
    int32_t description;
    int32_t id;
    uint8_t loop;
    uint8_t free[kNumDirections];
    uint8_t pad[3];
    int32_t price[kNumDirections];
    float length;
};
static_assert(sizeof(TrackDataEntry) == 52, "track record");

class TrackManager : public GameSystem {
public:
    // Only tracks 0..11 can be made current; 12 stands for a random track.
    enum { kMaxTracks = 32, kRandomTrack = 12 };

    TrackManager() = default;
    ~TrackManager() override;
    // Reads Tracks.ini, unlocks the free directions in player 0's profile and makes track 0 current.
    void SystemInit() override;
    // Where the track table is read from.
    static std::string TablePath();
    void SystemDeInit() override;
    // The records of a Tracks.ini, in place of those held.
    void ReadTable(const char* path);
    // Makes the level's game-object database, its booms and the static-object grid.
    void LevelInit() override;
    void LevelDeInit() override;
    // The booms back to their places.
    void LevelReset() override;

    int GetTrackCount() const { return m_count; }
    int GetCurrentTrackIndex() const { return m_current; }
    // An index outside 0..11 or without a record is refused and the current track kept.
    const char* SetCurrentTrack(int index);
    // The record of a track index; null outside the table.
    TrackDataEntry* GetTrackEntry(int index) {
        return index >= 0 && index < m_count ? m_tracks[index] : nullptr;
    }
    // The loop flag of record i (false without a record), or of the current track.
    bool IsLooped(int i) const { return i >= 0 && i < m_count && m_tracks[i] && m_tracks[i]->loop; }
    bool IsLooped() const { return IsLooped(m_current); }
    // The current track's folder name; "Invalid" until a track is made current.
    const char* GetTrackName() const { return m_name; }

private:
    void SetTrackName(const char* name);

    int32_t m_count = 0;
    int32_t m_current = 0;
    TrackDataEntry* m_tracks[kMaxTracks] = {};
    char m_name[TrackDataEntry::kNameSize] = "Invalid";
};
