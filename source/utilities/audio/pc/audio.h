// Audio: the game's sound output on the PC.
#pragma once

#include <cstdint>

#include "source/utilities/system_init/gamesystem.h"

class Audio : public GameSystem {
public:
    void SystemInit() override {}
    void SystemDeInit() override {}
    void LevelInit() override {}
    void LevelDeInit() override {}
    void LevelReset() override {}
    void FrontEndInit() override {}
    void FrontEndDeInit() override {}

    int GetMusicVolume() const { return m_musicVolume; }
    void SetMusicVolume(int volume) { m_musicVolume = volume; }
    int GetMaxMusicVolume() const { return kMaxMusicVolume; }
    // Stops the tune that plays.
    void StopMusic();
    // Track -2: the next track of the playlist.
    void PlayMusicTrack(int track);

    enum { kMaxMusicVolume = 100 };

private:
    int m_musicVolume = kMaxMusicVolume;
    uint32_t m_word = 0;
};

// Applies the music volume to the music that plays.
void Audio_UpdateMusicVolume();
// The sound's master level for the window's focus: full while the main window is active, not
// minimised and not muted, else silent.
void Audio_UpdateFocusVolume();
