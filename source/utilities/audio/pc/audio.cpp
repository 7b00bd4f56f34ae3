/*
 * Brings the PC sound output up and down and fills the tables that the effects and music work
 * from. At system start the configuration is read first, then the speaker mode is chosen, the
 * sound library opened and a focus task added that keeps setting the master level. Loaded bank
 * images are handed to the library and recorded in the effect layer's bank table, or freed if the
 * library refuses them. The flag gAudioActive ties these steps together: reading the configuration
 * sets it, a skipped or failed start clears it, and bank loading and shutdown test it.
 */
#include "source/utilities/audio/pc/audio.h"
#include "source/utilities/audio/pc/audioloader.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cmn/tarn/sys.h"
#include "cmn/tarn/systask.h"
#include "pc/tarn/filesys.h"
#include "port/win/file.h"
#include "port/win/window.h"
#include "snd/sndbank.h"
#include "snd/sndsys.h"
#include "source/utilities/audio/audioclc.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/file/fcache.h"
#include "source/utilities/file/iniload.h"
#include "source/utilities/file/pathsystem.h"
#include "source/utilities/file/readyviv.h"
#include "libs/plexa/include/gui/gui.h"
#include "source/utilities/memory/memclass.h"
#include "source/sim/network/netgame.h"
#include "source/sim/race/gamerules.h"
#include "source/utilities/audio/cdaudio.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/utilities/math/mathkrv.h"

bool gAudioEnabled = true;
bool gAudioActive = false;
bool gAudioPaused = false;
bool gAudioMuted = false;
bool gAudioMusicOff = false;
int gAudioMusicMode = -1;
int gAudioVolumes[kNumAudioVolumes];
int gAudioSavedVolumes[kNumAudioVolumes];
EngineTypeEntry gAudioCarTable[kMaxEngineTypes];
int gAudioNumCars = 0;
char gAudioHornNames[kMaxHorns][16];

namespace {

// The library's memory: a fixed block, as the output runs from it until shutdown.
enum { kSndMemoryBytes = 409600 };
alignas(16) uint8_t gSndMemory[kSndMemoryBytes];

// The callers append file names directly, so the path has to end with a separator.
const char* SoundFolder() {
    return GamePath(5);
}

struct VolumeKey {
    const char* key;  // null: no key
    int fallback;
    int maximum;      // 0: not clamped
};
// Rows are indexed by AudioVolume and must stay in that order. Both player rows read the same key,
// so the two players start at the same level. Of the two rows without a key, the music default is
// later copied from the music level and the player default stays at 50.
const VolumeKey kVolumeKeys[kNumAudioVolumes] = {
    {"player", 50, 127},      {"player", 50, 127},      {"opponent", 75, 127}, {"track", 127, 127},
    {"carcol", 75, 127},      {"boomcol", 75, 127},     {"boomloop", 110, 127}, {"boomoneshot", 127, 127},
    {"playerskid", 0, 127},   {"music", 70, 100},       {nullptr, 70, 0},       {"speech", 127, 127},
    {nullptr, 50, 0},         {"traffic", 127, 127},
};


void CopyText(char* out, size_t size, const char* text) {
    std::snprintf(out, size, "%s", text);
}

// Adds a loaded bank image to the library and stores it in the layer's bank table.
void AddBank(void* image, int32_t size, int bank, const char* file) {
    int32_t handle = -1;
    const int check = SNDBANK_add(&handle, image, uint32_t(size > 0 ? size : 0));
    // A refused image is freed here and the slot emptied. On success the slot records the image
    // beside its handle, so that the memory can be released once the bank is removed from the
    // library.
    if (check < SND_OK) {
        printf_Link("SND error code: %d, '%s'", check, file);
        SSASSERT(check >= SND_OK, "Bad");
        FILESYS_freemem(image);
        AudioClc_SetBank(bank, -1, nullptr);
        return;
    }
    AudioClc_SetBank(bank, handle, image);
}

}  // namespace

uint32_t Audio_MemFlags() { return uint32_t(CLASS_AUDIO < 0 ? 0 : CLASS_AUDIO); }

// Works in layers: built-in levels, then volumes.ini, then the command-line music level, then the
// limits. Clamping comes last so that it also covers the option. With player=200, music=120 and
// track=-4 in the file, the levels become 127, 100 and 0.
void Audio_LoadVolumes() {
    for (int i = 0; i < kNumAudioVolumes; ++i) gAudioVolumes[i] = kVolumeKeys[i].fallback;
    char path[PathSystem::kPathSize];
    std::snprintf(path, sizeof(path), "%svolumes.ini", SoundFolder());
    IniLoadFile ini(path);
    for (int i = 0; i < kNumAudioVolumes; ++i) {
        if (!kVolumeKeys[i].key) continue;
        // The current level is passed in as the starting value, so a missing key keeps the
        // fallback.
        int32_t value = gAudioVolumes[i];
        ini.GetInt("volume", kVolumeKeys[i].key, &value);
        gAudioVolumes[i] = value;
    }
    if (ArgManager::IsSet(ARG_MUSICVOL)) {
        gAudioVolumes[kVolumeMusic] = std::atoi(ArgManager::GetValue(ARG_MUSICVOL));
        gAudioVolumes[kVolumeMusicDefault] = gAudioVolumes[kVolumeMusic];
    } else {
        gAudioVolumes[kVolumeMusicDefault] = gAudioVolumes[kVolumeMusic];
    }
    for (int i = 0; i < kNumAudioVolumes; ++i) {
        if (kVolumeKeys[i].maximum) gAudioVolumes[i] = Math_ClampInt(gAudioVolumes[i], 0, kVolumeKeys[i].maximum);
        // The saved copy is taken after clamping, so it matches the live level at this point.
        gAudioSavedVolumes[i] = gAudioVolumes[i];
    }
}

void Audio_LoadCarTable() {
    // The whole table is filled with placeholders first, so rows beyond the configured count, and
    // keys missing from a section, hold terminated strings rather than values from an earlier
    // load.
    for (EngineTypeEntry& e : gAudioCarTable) {
        std::memset(&e, 0, sizeof(e));
        CopyText(e.vivname, sizeof(e.vivname), "bad");
        CopyText(e.engcode, sizeof(e.engcode), "bad");
        CopyText(e.exhcode, sizeof(e.exhcode), "bad");
    }
    for (char* name : gAudioHornNames) CopyText(name, 16, "genhorn");
    gAudioNumCars = 0;

    char path[PathSystem::kPathSize];
    std::snprintf(path, sizeof(path), "%scar.ini", SoundFolder());
    {
        IniLoadFile ini(path);
        int32_t count = 0;
        ini.GetInt("carinfo", "maxcars", &count);
        gAudioNumCars = count;
        // Limits the loop to the rows of the table: a count of 40 fills rows 0 to 24, and a
        // negative one fills none.
        const int n = Math_ClampInt(count, 0, kMaxEngineTypes);
        for (int i = 0; i < n; ++i) {
            EngineTypeEntry& e = gAudioCarTable[i];
            char section[16];
            std::snprintf(section, sizeof(section), "car%d", i);
            ini.GetInt(section, "volume", &e.volume);
            ini.GetInt(section, "bendrange", &e.bendrange);
            ini.GetInt(section, "bassadd", &e.bassadd);
            ini.GetInt(section, "incar", &e.incar);
            ini.GetInt(section, "outcar", &e.outcar);
            ini.GetString(section, "vivname", e.vivname, sizeof(e.vivname));
            ini.GetString(section, "engcode", e.engcode, sizeof(e.engcode));
            ini.GetString(section, "exhcode", e.exhcode, sizeof(e.exhcode));
        }
    }
    std::snprintf(path, sizeof(path), "%shornz.ini", SoundFolder());
    IniLoadFile horns(path);
    for (int i = 0; i < kMaxHorns; ++i) {
        char section[16];
        std::snprintf(section, sizeof(section), "horn%d", i);
        horns.GetString(section, "name", gAudioHornNames[i], 16);
    }
}

// Sets both flags again, so an earlier failed start does not carry over: Audio_InitSND, which runs
// after this in SystemInit and RestartOutput, makes a new attempt. It also puts the playlist and
// the music state back to their starting values, so a caller that wants to keep the playlist must
// save it first.
void Audio_LoadConfig() {
    gAudioEnabled = true;
    gAudioActive = true;
    Audio_LoadVolumes();
    AudioClc_ApplyChannelVolumes();
    Audio_LoadCarTable();

    // LoadTunes(0) uses these counts as the fallbacks for keys missing from music.ini, so they
    // have to be set before the call below.
    gAudioNumTunes = 0;
    gAudioNumVocalTunes = 8;
    gAudioNumInstTunes = 15;
    gAudioFirstInst = 8;
    char path[PathSystem::kPathSize];
    std::snprintf(path, sizeof(path), "%splaylist.ini", GetSaveDataPath());
    {
        IniLoadFile ini(path);
        int32_t count = 0;
        ini.GetInt("playlists", "number", &count);
        gAudioNumPlaylists = count < 0 ? 0 : count;
    }
    gAudioPlaylist = 0;
    if (Audio* a = audio()) a->LoadTunes(0);

    gAudioMusicDucked = false;
    gAudioMusicPlaying = false;
    gAudioMusicMode = -1;
    gAudioAnnounce = false;
}

void Audio::LoadTunes(int playlist) {
    if (playlist <= 0) {
        const char* folder = systemManager() && systemManager()->GetPathSystem() ? systemManager()->GetPathSystem()->GetPath(4) : "";
        char path[PathSystem::kPathSize];
        // A folder too long for the name leaves the table as it is.
        if (std::snprintf(path, sizeof(path), "%smusic.ini", folder) >= int(sizeof(path))) path[0] = 0;
        IniLoadFile ini(path);
        int32_t value = gAudioNumTunes;
        ini.GetInt("music", "numtunes", &value);
        gAudioNumTunes = Math_ClampInt(value, 0, kMaxTunes);
        value = gAudioNumVocalTunes;
        ini.GetInt("music", "numvocaltunes", &value);
        gAudioNumVocalTunes = value;
        value = gAudioNumInstTunes;
        ini.GetInt("music", "numinsttunes", &value);
        gAudioNumInstTunes = value;
        value = gAudioFirstInst;
        ini.GetInt("music", "firstinst", &value);
        gAudioFirstInst = value;
        for (int n = 0; n < gAudioNumTunes; ++n) {
            AudioTune& t = gAudioTunes[n];
            // A tune whose file cannot be named whole has none.
            if (std::snprintf(t.path, sizeof(t.path), "%strack%d.asf", folder, n) >= int(sizeof(t.path))) t.path[0] = 0;
            char section[24];
            std::snprintf(section, sizeof(section), "track%d", n);
            ini.GetString(section, "name", t.name, sizeof(t.name));
            ini.GetString(section, "artist", t.artist, sizeof(t.artist));
            ini.GetString(section, "album", t.album, sizeof(t.album));
        }
        // Clears the marks of the whole table, including rows beyond the new tune count.
        for (AudioTune& t : gAudioTunes) t.played = false;
        return;
    }
    char list[PathSystem::kPathSize];
    std::snprintf(list, sizeof(list), "%splaylist.ini", GetSaveDataPath());
    char name[PathSystem::kPathSize] = "";
    {
        IniLoadFile ini(list);
        char section[24];
        // Playlists are numbered from 1 but their sections from 0: playlist 1 is read from
        // "playlist0".
        std::snprintf(section, sizeof(section), "playlist%d", playlist - 1);
        ini.GetString(section, "name", name, sizeof(name));
    }
    char folder[PathSystem::kPathSize];
    const char* save = GetSaveDataPath();
    const size_t length = std::strlen(save);
    // The save path may or may not end with a separator. Both "SAVE\" and "SAVE" with the name
    // "mine" give "SAVE\mine". Testing the length first avoids reading before the start of an
    // empty string.
    const bool separated = length && (save[length - 1] == '\\' || save[length - 1] == '/');
    std::snprintf(folder, sizeof(folder), separated ? "%s%s" : "%s\\%s", save, name);
    char previous[PathSystem::kPathSize] = "";
    // The search pattern is relative, so the process's current directory is switched to the folder
    // and put back afterwards.
    GetCurrentDirectoryA(sizeof(previous), previous);
    int count = 0;
    // If the folder cannot be entered, count stays 0 and the playlist has no tunes.
    if (SetCurrentDirectoryA(folder)) {
        WIN32_FIND_DATAA found;
        HANDLE search = FindFirstFileA("*.asf", &found);
        if (search != INVALID_HANDLE_VALUE) {
            do {
                // The table holds 50 tunes; a larger folder's further files are left out.
                if (count >= kMaxTunes) break;
                // A file that cannot be named whole is left out.
                if (std::snprintf(gAudioTunes[count].path, kTuneTextSize, "%s\\%s", folder, found.cFileName) <
                    int(kTuneTextSize))
                    ++count;
            } while (FindNextFileA(search, &found));
            FindClose(search);
        }
        SetCurrentDirectoryA(previous);
    }
    // Files found in a folder carry no vocal or instrumental split, so they are counted as vocal.
    gAudioNumTunes = count;
    gAudioNumInstTunes = 0;
    gAudioNumVocalTunes = count;
}

// Asks for the same output kind as Audio_HasSurround and, beyond that, at least 16 hardware
// voices. A failed query counts as no.
bool Audio_HasHardware3D() {
    SNDSYS_CONFIG config;
    if (SNDSYS_getconfig(&config) < 0 || config.maxhwvoices < 16) return false;
    for (int i = 0; i < config.devicekindcount && i < 8; ++i)
        if (config.devicekinds[i] & 0x10) return true;
    return false;
}

bool Audio_HasSurround() {
    SNDSYS_CONFIG config;
    if (SNDSYS_getconfig(&config) < 0) return false;
    for (int i = 0; i < config.devicekindcount && i < 8; ++i)
        if (config.devicekinds[i] & 0x10) return true;
    return false;
}

// Starts from surround and lets the option choose mono or stereo; another value is ignored.
// Surround falls back to stereo when the device lacks 3-D hardware, while an explicit "mono" is
// kept without asking the device. Without game rules the result is dropped.
void Audio_InitSpeakerMode() {
    int mode = 3;
    if (ArgManager::IsSet(ARG_AUDIO)) {
        const char* value = ArgManager::GetValue(ARG_AUDIO);
        if (value && !std::strcmp(value, "mono")) mode = 2;
        else if (value && !std::strcmp(value, "stereo")) mode = 1;
    }
    if (mode == 3 && !Audio_HasHardware3D()) mode = 1;
    if (GameRules* rules = gameRules()) rules->SetSoundMode(mode);
}

int Audio_FocusTask(int, int) {
    CallTrace_Note("Audio_FocusTask");
    if (!gAudioActive) return 0;
    HWND main = getmainwindow();
    // Without a window (headless) the game counts as in front.
    const bool active = !main || (GetForegroundWindow() == main && !IsIconic(main));
    // The level is set on each run, so changes of focus and pause take effect without a
    // notification. The pause reaches this point through AudioClc_MasterLevel.
    SNDSYS_mastervolume(active ? AudioClc_MasterLevel() : 0);
    return 0;
}

// The layout, voices, rate and memory are set before SNDSYS_open. Layout 2 is preferred over
// layout 1, and if neither is supported the library's own choice stands. A failed open clears both
// flags, while the no-sound option clears gAudioActive alone.
void Audio_InitSND() {
    if (!gAudioEnabled || ArgManager::IsSet(ARG_NOSND)) {
        gAudioActive = false;
        return;
    }
    uint8_t quad = 0;
    SNDSYS_layoutsupported(2, &quad);
    uint8_t stereo = 0;
    SNDSYS_layoutsupported(1, &stereo);
    if (quad)
        SNDSYS_setlayout(2);
    else if (stereo)
        SNDSYS_setlayout(1);
    int32_t voices = 0;
    SNDSYS_getmaxvoices(0, &voices);
    SNDSYS_setvoices(0, voices);
    SNDSYS_setmaxbanks(74);
    int32_t rate = 0;
    SNDSYS_clamprate(0, 48000, &rate);
    SNDSYS_setrate(0, rate);
    SNDSYS_registerplatform();
    SNDSYS_setmemory(0, gSndMemory, kSndMemoryBytes);
    if (SNDSYS_open(0) < 0) {
        gAudioEnabled = false;
        gAudioActive = false;
    }
}

void Audio_DeinitSND() {
    // The flag is clear after a skipped or failed start, so a library that was not opened is not
    // closed. SystemDeInit must therefore clear it after this call.
    if (gAudioActive) SNDSYS_deinit();
}

void Audio_LoadBank(const char* name, int bank, uint32_t memFlags) {
    if (!gAudioActive) return;
    char file[PathSystem::kPathSize];
    std::snprintf(file, sizeof(file), "%s.bnk", name);
    int32_t size = 0;
    void* image = FCache_LoadFileSized(file, &size, memFlags);
    if (!image) {
        std::printf("file %s Not found!!!!!\n", file);
        AudioClc_SetBank(bank, -1, nullptr);
        return;
    }
    AddBank(image, size, bank, file);
}

// The result tells whether the archive held the file, not whether the bank was accepted: a refused
// bank is freed, its slot emptied and 1 returned. A missing file returns 0 and leaves the slot as
// it was.
int Audio_LoadBankFromViv(const char* archive, const char* file, int bank, uint32_t memFlags) {
    if (!gAudioActive) return 0;
    int32_t size = 0;
    void* image = ReadyViv_LoadSized(archive, file, memFlags, &size);
    if (!image) {
        std::printf("BANK FILE DOES NOT EXIST THIS IS BADDD %s!!!!\n", file);
        return 0;
    }
    int32_t handle = -1;
    const int check = SNDBANK_add(&handle, image, uint32_t(size > 0 ? size : 0));
    if (check <= 0) {
        printf_Link("SND error code: %d", check);
        SSASSERT(check > 0, "Bad");
        FILESYS_freemem(image);
        AudioClc_SetBank(bank, -1, nullptr);
        return 1;
    }
    AudioClc_SetBank(bank, handle, image);
    return 1;
}

// The order matters: Audio_LoadConfig sets gAudioActive, which Audio_InitSND may clear again. The
// focus task is added in either case and does nothing while the flag is clear.
void Audio::SystemInit() {
    Audio_LoadConfig();
    Audio_InitSpeakerMode();
    Audio_InitSND();
    SYNCTASK_add(Audio_FocusTask, 1, 3);
}

void Audio::SystemDeInit() {
    // The music is stopped before the library closes, since a streamed tune plays through it.
    if (gMusicSource == kMusicFromCD) {
        CDAudio_Stop();
        GUI_RemoveTask(Audio_MusicTask);
        gAudioMusicPlaying = false;
    } else {
        StopMusicStream();
    }
    Audio_DeinitSND();
    SYNCTASK_remove(Audio_FocusTask);
    gAudioActive = false;
}

void Audio::RestartOutput() {
    CallTrace_Note("Audio::RestartOutput");
    // Kept here because Audio_LoadConfig puts gAudioPlaylist back to 0.
    const int playlist = gAudioPlaylist;
    StopMusic(500);
    SystemDeInit();
    Audio_LoadConfig();
    Audio_InitSND();
    SYNCTASK_add(Audio_FocusTask, 1, 3);
    AudioClc_LoadFESounds();
    // The playlist count has just been read again, so the saved number is checked against it. If
    // it no longer fits, the tunes of music.ini stay loaded.
    if (gAudioNumPlaylists > 0 && playlist > 0 && playlist <= gAudioNumPlaylists) {
        gAudioPlaylist = playlist;
        LoadTunes(playlist);
    }
    PlayMusicTrack(-1);
}

void Audio::LevelInit() {
    AudioClc_Start();
    AudioClc_LevelInit();
    AudioClc_LoadCarBanksIfReady();
    // In a network game the level starts without race music.
    if (InNetworkGame()) return;
    PlayMusicTrack(-2);
}

void Audio::LevelDeInit() {
    AudioClc_Shutdown();
    StopMusicNow();
}

void Audio::LevelReset() { AudioClc_Restart(); }

void Audio::FrontEndInit() {
    gAudioPaused = false;
    AudioClc_LoadFESounds();
}

void Audio::FrontEndDeInit() {
    // Picks one of the sounds 10, 11 and 12 at random. The wait for the fade in StopMusic gives it
    // time to be heard before FreeBanks takes the banks away.
    AudioClc_PlayFESound(10 + std::rand() % 3, 127);
    StopMusic(ArgManager::IsSet(ARG_NOFRUSTRATION) ? 1 : 3000);
    FreeBanks();
}

void AudioLoader::LevelInit() { AudioClc_LoadBanks(); }
