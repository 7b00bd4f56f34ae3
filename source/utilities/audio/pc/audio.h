// Audio: the game's sound output on the PC. It starts and stops the sound library, reads the
// audio configuration (the base volumes of volumes.ini, the car sound table of car.ini and the
// horn names of hornz.ini) and loads sound banks for the sound-effect layer.
#pragma once

#include <cstdint>

#include "source/utilities/system_init/gamesystem.h"

class Audio : public GameSystem {
public:
    // Reads the configuration and starts the sound library.
    void SystemInit() override;
    void SystemDeInit() override;
    // The sound-effect layer's level set-up.
    void LevelInit() override;
    void LevelDeInit() override;
    void LevelReset() override;
    void FrontEndInit() override;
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
};

// The base volumes by category, 0..127 (music 0..100), in the order of volumes.ini.
enum AudioVolume {
    kVolumePlayer = 0,
    kVolumePlayer2 = 1,  // "player" read a second time: the second player
    kVolumeOpponent = 2,
    kVolumeTrack = 3,
    kVolumeCarCol = 4,
    kVolumeBoomCol = 5,
    kVolumeBoomLoop = 6,
    kVolumeBoomOneShot = 7,
    kVolumePlayerSkid = 8,
    kVolumeMusic = 9,
    kVolumeMusicDefault = 10,
    kVolumeSpeech = 11,
    kVolumePlayerDefault = 12,
    kVolumeTraffic = 13,
    kNumAudioVolumes = 14,
};

// One engine of the car sound table: where its samples lie and how it is mixed.
struct EngineTypeEntry {
    int32_t volume;     // 0: volumes.ini gives it
    int32_t bendrange;  // cents per half the rpm range
    int32_t bassadd;    // cents added to every layer
    int32_t incar;      // engine/exhaust mix with the camera in the car
    int32_t outcar;     // and with any other camera
    char vivname[16];   // the engine's archive in the sound folder
    char engcode[8];    // prefix of the engine patch banks
    char exhcode[8];    // prefix of the exhaust patch banks
};
enum { kMaxEngineTypes = 25, kMaxHorns = 16 };

// Audio state. Every audio operation does nothing while gAudioActive is clear.
extern bool gAudioEnabled;   // cleared when the sound library cannot start
extern bool gAudioActive;
extern bool gAudioPaused;    // set by the sound-effect layer's pause
extern bool gAudioMuted;     // every effect plays at volume 0
extern bool gAudioMusicOff;
extern int gAudioMusicMode;  // -1 front-end music, -2 race music, -3 audio CD
extern int gAudioVolumes[kNumAudioVolumes];       // the live levels
extern int gAudioSavedVolumes[kNumAudioVolumes];  // as volumes.ini gave them
extern EngineTypeEntry gAudioCarTable[kMaxEngineTypes];
extern int gAudioNumCars;  // "maxcars" of car.ini
extern char gAudioHornNames[kMaxHorns][16];

// The memory class sound banks and engine tables are loaded into.
uint32_t Audio_MemFlags();

// The configuration: base volumes, car sound table, horn names (the sound folder's volumes.ini,
// car.ini and hornz.ini). Missing files and keys keep the defaults.
void Audio_LoadConfig();
void Audio_LoadVolumes();
void Audio_LoadCarTable();
// Starts the sound library on the output; a failure turns audio off for good.
void Audio_InitSND();
void Audio_DeinitSND();

// Loads "<name>.bnk" into slot `bank` of the sound-effect layer's bank table; a missing file
// leaves the slot empty (handle -1).
void Audio_LoadBank(const char* name, int bank, uint32_t memFlags);
// Loads a bank from a BIG archive into the slot: 1, or 0 when the archive has no such file.
int Audio_LoadBankFromViv(const char* archive, const char* file, int bank, uint32_t memFlags);

// Applies the music volume to the music that plays.
void Audio_UpdateMusicVolume();
// The sound's master level for the window's focus: full while the main window is active, not
// minimised and not muted, else silent.
void Audio_UpdateFocusVolume();
