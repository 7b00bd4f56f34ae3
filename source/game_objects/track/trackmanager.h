// The track manager: the table of tracks and the current one.
#pragma once

#include <cstdio>

#include "source/utilities/debug/calltrace.h"
#include "source/utilities/system_init/gamesystem.h"

class TrackManager : public GameSystem {
public:
    // Until the track table is read, twelve stand-in tracks.
    enum { kStandInTracks = 12 };

    void SystemInit() override {}
    void SystemDeInit() override {}
    void LevelInit() override {}
    void LevelDeInit() override {}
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
    // The current track's folder name; "Invalid" for none.
    const char* GetTrackName() const { return m_name; }

private:
    int m_current = 0;
    char m_name[32] = "track00";
};
