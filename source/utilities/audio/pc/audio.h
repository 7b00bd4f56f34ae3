// Audio: the game's sound output on the PC. It starts and stops the sound library, reads the
// audio configuration (the base volumes of volumes.ini, the car sound table of car.ini and the
// horn names of hornz.ini) and loads sound banks for the sound-effect layer.
#pragma once

#include <cstddef>
#include <cstdint>

#include "source/utilities/system_init/gamesystem.h"

class Audio : public GameSystem {
public:
    // Reads the configuration and starts the sound library.
    void SystemInit() override;
    void SystemDeInit() override;
    // The sound-effect layer's level set-up; then the race tune.
    void LevelInit() override;
    void LevelDeInit() override;
    void LevelReset() override;
    void FrontEndInit() override;
    // A parting sound, the music faded out and the banks freed.
    void FrontEndDeInit() override;

    int GetMusicVolume() const { return m_musicVolume; }
    void SetMusicVolume(int volume) { m_musicVolume = volume; }
    int GetMaxMusicVolume() const { return kMaxMusicVolume; }

    // n >= 0 plays from the rotation; -1 the front end's music, -2 the race's.
    void PlayMusicTrack(int n);
    void PlayMenuMusic();
    void PlayRaceMusic();
    void RestartRaceMusic();
    void StartMusicStream();
    void StopMusicStream();
    // Queues the next tune of the rotation when no tune plays.
    void PlayTrack(int track);
    // Fades the music out over ms, then stops it; the game waits for the fade, so the in-race
    // skip key stops at once.
    void StopMusic(int ms = 0);
    void StopMusicNow();
    // Stops the music, closes and reopens the audio output (taking up a new audio mode), keeps
    // the current playlist and starts the front end's music again.
    void RestartOutput();
    void FreeBanks();
    // The tune table from music.ini (playlist 0) or from a playlist's folder.
    void LoadTunes(int playlist);
    // The next tune of the rotation, -1 when there are none.
    int ChooseTune();
    // The music task's work for the music mode.
    void UpdateMusic(int mode);
    // A developer's key handler, not wired to any input: keys 1 to 7 of the keyboard's top row.
    void DebugKeys();
    // Key 1's overlay of the camera's position ("Camera Pos X: ..."), written into text while
    // it is on; false while it is off. The render draws it over the frame.
    static bool GetDebugOverlay(char* text, size_t size);
    enum { kDebugKey1 = 2 };  // the scan code of key 1

    int32_t GetStream() const { return m_stream; }
    int32_t GetRequest() const { return m_request; }
    bool HasStreamMemory() const { return m_streamMemory != nullptr; }

    enum { kMaxMusicVolume = 100 };

private:
    // Sets the now-playing texts for a tune and queues its file at volume v.
    bool QueueTune(int tune, int volume);

    int m_musicVolume = kMaxMusicVolume;
    int32_t m_request = -1;
    void* m_streamMemory = nullptr;
    int32_t m_stream = -1;
    int m_lastVolume = 0;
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
extern int gAudioMusicTrack;  // the last music choice asked for; -1 none (speech plays louder)
extern int gAudioVolumes[kNumAudioVolumes];       // the live levels
extern int gAudioSavedVolumes[kNumAudioVolumes];  // as volumes.ini gave them
extern EngineTypeEntry gAudioCarTable[kMaxEngineTypes];
extern int gAudioNumCars;  // "maxcars" of car.ini
extern char gAudioHornNames[kMaxHorns][16];

// The music files: up to 50 tunes, played in a rotation of 15.
enum { kMaxTunes = 50, NUM_MUSIC_TRACKS = 15, kTuneTextSize = 260 };
struct AudioTune {
    char path[kTuneTextSize];
    char name[kTuneTextSize];
    char artist[kTuneTextSize];
    char album[kTuneTextSize];
    bool played;
};
extern AudioTune gAudioTunes[kMaxTunes];
extern int gAudioNumTunes, gAudioNumVocalTunes, gAudioNumInstTunes, gAudioFirstInst;
extern int gAudioNumPlaylists, gAudioPlaylist;  // playlist 0: the tunes of music.ini
extern bool gAudioMusicPlaying;
extern bool gAudioMusicDucked;
extern int gAudioCurrentTune;
extern bool gAudioTuneChosen;
extern int gAudioEngineType;  // the car sound record whose engine plays
// What the front end's track display shows; it shows it when the announce flag is set.
extern char gAudioNowName[kTuneTextSize], gAudioNowArtist[kTuneTextSize], gAudioNowAlbum[kTuneTextSize];
extern bool gAudioAnnounce;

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

// The speaker mode (3 surround, 2 mono, 1 stereo) from option "audio" and the hardware, into the
// game options.
void Audio_InitSpeakerMode();
// True when the device mixes 3-D voices itself: 16 hardware voices and a 3-D output kind.
bool Audio_HasHardware3D();
// True when the sound library offers an output kind with the surround flag (0x10).
bool Audio_HasSurround();

// Applies the music volume to the music that plays.
void Audio_UpdateMusicVolume();
// Sets the music that plays to the base music volume scaled by the volume group (4 menu music,
// 5 race music); a streamed tune ramps there over rampMs when it is above 0. Nothing while
// audio is off.
void Audio_SetMusicLevel(int volumeGroup, int rampMs);
// The sound's master level for the window's focus: 120 while the main window is active, not
// minimised and audio not paused, else silent. A synchronous task of period 1.
int Audio_FocusTask(int argument, int late);
// The music's GUI task while music runs.
void Audio_MusicTask(uint32_t elapsed);
// Stores a word in one of the 24 debug slots; other indices are refused (false).
bool AudioDebug_SetSlot(int index, int value);

// The spectrum tap on the music stream: type 123, 40 bytes, key 31. Each tap type keeps six
// instances; a level set for a type reaches every instance of it.
enum { kMusicTapType = 123, kMusicTapSize = 40, kMusicTapKey = 31, kMusicTapSlots = 6, kSpectrumSize = 512 };
void MusicTap_SetLevel(int type, int32_t level);
// The spectrum the front end's analyser draws, and the last block of samples the tap saw. The
// spectrum is that of the last full block of 512 samples once Music_UpdateSpectrum has run: the
// transform is made for whoever reads it, not on every block the sound service mixes.
extern float gMusicSpectrumRe[kSpectrumSize], gMusicSpectrumIm[kSpectrumSize];
void Music_UpdateSpectrum();
extern float gMusicTapDisplay[2][kSpectrumSize];
