#include "source/utilities/audio/pc/audio.h"
#include "source/utilities/audio/pc/audioloader.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "pc/tarn/filesys.h"
#include "snd/sndbank.h"
#include "snd/sndsys.h"
#include "source/utilities/audio/audioclc.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/file/fcache.h"
#include "source/utilities/file/iniload.h"
#include "source/utilities/file/pathsystem.h"
#include "source/utilities/file/readyviv.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/systemmanager.h"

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

const char* SoundFolder() {
    SystemManager* manager = systemManager();
    PathSystem* paths = manager ? manager->GetPathSystem() : nullptr;
    return paths ? paths->GetPath(5) : "";
}

struct VolumeKey {
    const char* key;  // null: no key
    int fallback;
    int maximum;      // 0: not clamped
};
const VolumeKey kVolumeKeys[kNumAudioVolumes] = {
    {"player", 50, 127},      {"player", 50, 127},      {"opponent", 75, 127}, {"track", 127, 127},
    {"carcol", 75, 127},      {"boomcol", 75, 127},     {"boomloop", 110, 127}, {"boomoneshot", 127, 127},
    {"playerskid", 0, 127},   {"music", 70, 100},       {nullptr, 70, 0},       {"speech", 127, 127},
    {nullptr, 50, 0},         {"traffic", 127, 127},
};

int Clamp(int value, int lo, int hi) { return value < lo ? lo : value > hi ? hi : value; }

void CopyText(char* out, size_t size, const char* text) {
    std::snprintf(out, size, "%s", text);
}

// Adds a loaded bank image to the library and stores it in the layer's bank table.
void AddBank(void* image, int bank, const char* file) {
    int32_t handle = -1;
    const int check = SNDBANK_add(&handle, image);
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

void Audio_LoadVolumes() {
    for (int i = 0; i < kNumAudioVolumes; ++i) gAudioVolumes[i] = kVolumeKeys[i].fallback;
    char path[PathSystem::kPathSize];
    std::snprintf(path, sizeof(path), "%svolumes.ini", SoundFolder());
    IniLoadFile ini(path);
    for (int i = 0; i < kNumAudioVolumes; ++i) {
        if (!kVolumeKeys[i].key) continue;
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
        if (kVolumeKeys[i].maximum) gAudioVolumes[i] = Clamp(gAudioVolumes[i], 0, kVolumeKeys[i].maximum);
        gAudioSavedVolumes[i] = gAudioVolumes[i];
    }
}

void Audio_LoadCarTable() {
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
        const int n = Clamp(count, 0, kMaxEngineTypes);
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

void Audio_LoadConfig() {
    gAudioEnabled = true;
    gAudioActive = true;
    Audio_LoadVolumes();
    AudioClc_ApplyChannelVolumes();
    Audio_LoadCarTable();
    gAudioMusicMode = -1;
}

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
    if (gAudioActive) SNDSYS_deinit();
}

void Audio_LoadBank(const char* name, int bank, uint32_t memFlags) {
    if (!gAudioActive) return;
    char file[PathSystem::kPathSize];
    std::snprintf(file, sizeof(file), "%s.bnk", name);
    void* image = FCache_LoadFile(file, memFlags);
    if (!image) {
        std::printf("file %s Not found!!!!!\n", file);
        AudioClc_SetBank(bank, -1, nullptr);
        return;
    }
    AddBank(image, bank, file);
}

int Audio_LoadBankFromViv(const char* archive, const char* file, int bank, uint32_t memFlags) {
    if (!gAudioActive) return 0;
    void* image = ReadyViv_Load(archive, file, memFlags);
    if (!image) {
        std::printf("BANK FILE DOES NOT EXIST THIS IS BADDD %s!!!!\n", file);
        return 0;
    }
    AddBank(image, bank, file);
    return 1;
}

void Audio::SystemInit() {
    Audio_LoadConfig();
    Audio_InitSND();
}

void Audio::SystemDeInit() {
    Audio_DeinitSND();
    gAudioActive = false;
}

void Audio::LevelInit() {
    AudioClc_Start();
    AudioClc_LevelInit();
    AudioClc_LoadCarBanksIfReady();
}

void Audio::LevelDeInit() { AudioClc_Shutdown(); }

void Audio::LevelReset() { AudioClc_Restart(); }

void Audio::FrontEndInit() {
    gAudioPaused = false;
    AudioClc_LoadFESounds();
}

void Audio_UpdateFocusVolume() { CallTrace_Note("Audio_UpdateFocusVolume"); }

void AudioLoader::LevelInit() { AudioClc_LoadBanks(); }
