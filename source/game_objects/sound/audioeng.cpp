/*
 * Sounds the engines of up to two players from layered sample patches. AudioEng_Init loads an
 * engine type's patches and tables and registers AudioEng_UpdateAll with the sound service. The
 * game hands over volume, rpm, load and mix through AudioEng_SetPlayerParams, which scales and
 * stores them; the callback later turns them into the volume, pitch and pan of each voice. Layers
 * 0 to 7 come from the coast table and those from 8 on from the load table, and both tables must
 * be present for voices to play. Shutdown frees everything under the lock that the update also
 * takes.
 */
#include "source/game_objects/sound/audioeng.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>

#include "cmn/tarn/bytes.h"
#include "cmn/tarn/file.h"
#include "pc/tarn/filesys.h"
#include "cmn/tarn/systask.h"
#include "snd/sndbank.h"
#include "snd/sndsys.h"
#include "snd/sndvoice.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/game_objects/car/car.h"
#include "source/sim/physics/psimengine.h"
#include "source/sim/race/gamerules.h"
#include "source/utilities/audio/audioclc.h"
#include "source/utilities/audio/pc/audio.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/file/iniload.h"
#include "source/utilities/file/pathsystem.h"
#include "source/utilities/file/readyviv.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/system_init/systemmanager.h"

// A null entry means the player has no engine; the functions taking a player check for it.
AudioEngPlayer* AudioEng_g[2];
EnginePatchSlot AudioEng_patches[2][MAXENGPATCHES];

namespace {

// The fade between coast and load layers and between engine and exhaust, in 1/128 units.
const uint8_t kCrossfade[128] = {
    0,   3,   7,   10,  13,  16,  19,  22,  24,  27,  29,  31,  33,  35,  37,  39,  41,  43,  45,  46,  48,  50,
    51,  53,  54,  55,  57,  58,  60,  61,  62,  63,  65,  66,  67,  68,  69,  70,  71,  72,  73,  74,  75,  76,
    77,  78,  79,  80,  81,  82,  83,  84,  84,  85,  86,  87,  88,  88,  89,  90,  91,  91,  92,  93,  94,  94,
    95,  96,  96,  97,  98,  98,  99,  100, 100, 101, 101, 102, 103, 103, 104, 104, 105, 106, 106, 107, 107, 108,
    108, 109, 109, 110, 110, 111, 111, 112, 112, 113, 113, 114, 114, 115, 115, 116, 116, 117, 117, 118, 118, 119,
    119, 119, 120, 120, 121, 121, 122, 122, 122, 123, 123, 124, 124, 125, 125, 125, 126, 127,
};

// 256 x (2^(i/256) - 1), rounded up: one step of 1/256 octave.
struct FractionTable {
    // Entry 128 is 256 * 0.41421 = 106.04, rounded up to 107, and entry 255 still fits a byte. The
    // tiny amount subtracted keeps an exact value, such as the 0 of entry 0, from being rounded up
    // by floating-point noise.
    uint8_t f[256];
    FractionTable() {
        for (int i = 0; i < 256; ++i) f[i] = uint8_t(std::ceil(256.0 * (std::exp2(i / 256.0) - 1.0) - 1e-9));
    }
};
const FractionTable kFraction;

struct PlayerTables {
    EngineTable coast, load, rpm;
    bool hasCoast, hasLoad, hasRpm;
    // The pair the update reads.
    const EngineTable* current[2];
};
PlayerTables gTables[2];

// True while the callback is registered, so a second set-up does not add it again.
bool gServiceAdded = false;

// What the update needs of the race rules, copied by the main thread so that the service
// thread never reads the rules themselves.
std::atomic<int> gHumans{1};
std::atomic<bool> gMono{false};

// A file name ending and the slot of AudioEng_patches it fills: the engine code followed by "lelo"
// and ".bnk" goes to slot 0.
struct PatchTag {
    const char* tag;
    int patch;
};
struct PatchGroup {
    int group;
    // 0 for engine patches and 1 for exhaust patches; MixedVolume fades the two kinds in opposite
    // directions.
    int kind;
    bool exhaust;  // named with the exhaust code
    PatchTag tags[3];
    int count;
};
// Groups 108 and 109 fill the same slot, so a player may have only one of them: the second would
// overwrite the first one's bank and memory pointer.
const PatchGroup kPatchGroups[] = {
    {100, 0, false, {{"lelo", 0}, {"lemd", 1}, {"lehi", 2}}, 3},
    {101, 0, false, {{"ceid", 6}, {"cemd", 7}, {"cehi", 8}}, 3},
    {102, 1, true, {{"lxlo", 3}, {"lxmd", 4}, {"lxhi", 5}}, 3},
    {103, 1, true, {{"cxmd", 10}, {"cxhi", 11}}, 2},
    {108, 1, true, {{"cxid", 9}}, 1},
    {109, 1, true, {{"2cxid", 9}}, 1},
};

// Null while there is no system manager; the callers below then assume one human, stereo output
// and no replay.
GameRules* Rules() {
    SystemManager* manager = systemManager();
    return manager ? manager->GetGameRules() : nullptr;
}

int NumHumans() {
    GameRules* rules = Rules();
    return rules ? rules->GetNumHumanPlayers() : 1;
}

bool MonoOutput() {
    GameRules* rules = Rules();
    return rules && rules->GetDetailSettings()->mAudioMode == 2;
}

void CopyRules() {
    gHumans = NumHumans();
    gMono = MonoOutput();
}

bool IsReplay() {
    GameRules* rules = Rules();
    return rules && rules->IsReplay();
}

const char* SoundFolder() {
    return GamePath(5);
}

bool ValidPlayer(int player) { return player == 0 || player == 1; }

// Only overwrites the slots and frees nothing, so it must not run on slots that still own memory.
void ResetPatches(int player) {
    for (EnginePatchSlot& slot : AudioEng_patches[player]) slot = EnginePatchSlot{-1, 0, nullptr};
}

// Fills the slot only when the bank was accepted. On any failure the slot keeps bank -1 and the
// update skips the layers that use it.
void LoadPatch(int player, const char* archive, const char* prefix, const PatchTag& tag, int kind) {
    SYNCTASK_update(0);  // keeps the loading screen moving
    char name[32];
    std::snprintf(name, sizeof(name), "%s%s.bnk", prefix, tag.tag);
    std::printf("Loading engine patch: %s\n", name);
    int32_t size = 0;
    void* image = ReadyViv_LoadSized(archive, name, Audio_MemFlags(), &size);
    if (!image) {
        std::printf("ENGINE PATCH FILE DOES NOT EXIST THIS IS BADDD!!!! %s\n", name);
        return;
    }
    int32_t bank = -1;
    const int check = SNDBANK_add(&bank, image, uint32_t(size > 0 ? size : 0));
    if (check < 0) std::printf("SND error code: %d", check);
    SSASSERT(check > 0, "check > 0");
    if (check <= 0) {
        FILESYS_freemem(image);
        return;
    }
    // The slot owns the image from here on; AudioEng_Shutdown frees it after removing the bank.
    AudioEng_patches[player][tag.patch] = EnginePatchSlot{bank, kind, image};
}

void LoadPatchGroup(int player, const char* archive, int group, const char* prefix) {
    for (const PatchGroup& g : kPatchGroups)
        if (g.group == group)
            for (int i = 0; i < g.count; ++i) LoadPatch(player, archive, prefix, g.tags[i], g.kind);
}

// A table file of cartable.viv, checked; false (and nothing kept) when missing or refused.
bool LoadTable(const char* archive, const char* name, EngineTable* table) {
    int32_t size = 0;
    void* image = ReadyViv_LoadSized(archive, name, Audio_MemFlags(), &size);
    SSASSERT_EXPR(image != nullptr, "addrs[count]", "Bad audio thing happened\n");
    if (!image) return false;
    // On success the table points into the image, which must therefore stay loaded until
    // FreeTable; a refused image is freed at once.
    if (!AudioEng_ReadTable(image, size, table)) {
        std::printf("Engine table %s is damaged: no engine sound\n", name);
        FILESYS_freemem(image);
        return false;
    }
    return true;
}

// The flag tells whether the image is owned. Clearing it with the table makes a second call
// harmless.
void FreeTable(EngineTable& table, bool& present) {
    if (present) FILESYS_freemem(table.image);
    table = EngineTable{};
    present = false;
}

void SelectTables(int player) {
    AudioEngPlayer* p = AudioEng_g[player];
    PlayerTables& t = gTables[player];
    t.current[0] = &t.coast;
    t.current[1] = &t.load;
    int count = 0;
    // The count ends one past the highest used layer, so gaps below it remain and the update skips
    // them. Entry 2 of the load table, for example, is layer 10 and makes the count 11.
    for (int layer = 0; layer < kEngineLayers; ++layer)
        if (t.current[layer >> 3]->patch[layer & 7] >= 0) count = layer + 1;
    p->layerCount = int8_t(count);
    p->volume = 0;
    p->rpmInput = 0;
    for (int i = 0; i < kEngineLayers; ++i) p->primary[i].voice = p->secondary[i].voice = -1;
}

void StopLayer(EngineVoice& primary, EngineVoice& secondary) {
    SND_stop(primary.voice);
    SND_stop(secondary.voice);
    primary.voice = secondary.voice = -1;
}

// Starts the voice silent and stores what was sent to it, so that later passes send only changes.
// The real volume follows in a later pass.
void StartVoice(EngineVoice& voice, int32_t bank, uint16_t azimuth, uint16_t pitch) {
    SND_PLAYPARAMS params;
    SND_defaultplayparams(&params);
    params.volume = 0;
    params.azimuth = azimuth;
    params.spread = 0;
    params.rate = pitch;
    voice.voice = SNDBANK_play(bank, 0, &params);
    voice.volume = 0;
    voice.azimuth = azimuth;
    voice.pitch = pitch;
    SND_fxsend(voice.voice, 0, 127);
}

// The volume scaled for the mix: an engine patch fades out as the mix rises, an exhaust fades in.
int MixedVolume(int volume, int kind, int mix) {
    // Raises the volume by a quarter, up to 127, before fading it. Volume 100 becomes 125; at mix
    // 0 an engine patch then plays at 124 and an exhaust at 0. The mix must lie within 0 to 127,
    // as it indexes the table.
    volume = (volume * 5) >> 2;
    if (volume > 127) volume = 127;
    return (volume * kCrossfade[kind == 0 ? 127 - mix : mix]) >> 7;
}

// One player: each layer a pair of voices a quarter turn either side, the right one two passes
// after the left.
void UpdatePair(AudioEngPlayer* p, int layer, const EnginePatchSlot& slot, int volume, uint16_t pitch) {
    EngineVoice& left = p->primary[layer];
    EngineVoice& right = p->secondary[layer];
    // A silent layer gives up its voices instead of holding them at volume 0.
    if (volume == 0) {
        if (left.voice != -1) StopLayer(left, right);
        return;
    }
    volume = MixedVolume(volume, slot.kind, p->mix);
    const uint16_t azimuth = p->azimuth;
    // The casts make the azimuth wrap round the circle: 0 - 16383 becomes 49153, a quarter turn
    // the other way.
    const uint16_t leftAt = uint16_t(azimuth - p->spread), rightAt = uint16_t(azimuth + p->spread);
    const bool mono = gMono;
    bool started = false;
    // In stereo this block runs until the right voice exists, in mono only until the left one
    // does. The first pass starts the left voice and sets the delay to 2, the second lowers it to
    // 1, and the third lowers it to 0 and starts the right voice.
    if ((right.voice == -1 && !mono) || (left.voice == -1 && mono)) {
        if (left.voice == -1) {
            p->startDelay[layer] = 2;
            StartVoice(left, slot.bank, leftAt, pitch);
            started = true;
        } else if (p->startDelay[layer] > 0) {
            --p->startDelay[layer];
        }
        if (right.voice == -1 && p->startDelay[layer] == 0 && !mono) StartVoice(right, slot.bank, rightAt, pitch);
    }
    if (started) return;
    // A voice started this pass waits for the next one to be given its volume.
    const uint8_t level = uint8_t(volume < 0 ? 0 : volume);
    // The right volume is tested too, because that voice starts at 0 after the left one may
    // already have reached its level.
    if (left.volume != level || (right.voice != -1 && right.volume != level)) {
        left.volume = right.volume = level;
        SND_volume(left.voice, level);
        SND_volume(right.voice, level);
    }
    // Both sides move together, so comparing the left one is enough here and for the pitch below.
    if (left.azimuth != leftAt) {
        SND_pan(left.voice, leftAt, 0);
        SND_pan(right.voice, rightAt, 0);
        left.azimuth = leftAt;
        right.azimuth = rightAt;
    }
    if (left.pitch != pitch) {
        SND_rate(left.voice, pitch);
        SND_rate(right.voice, pitch);
        left.pitch = right.pitch = pitch;
    }
}

// Two players: one voice per layer at the player's azimuth.
void UpdateSingle(AudioEngPlayer* p, int layer, const EnginePatchSlot& slot, int volume, uint16_t pitch) {
    EngineVoice& voice = p->primary[layer];
    if (volume == 0) {
        if (voice.voice != -1) SND_stop(voice.voice);
        voice.voice = -1;
        return;
    }
    volume = MixedVolume(volume, slot.kind, p->mix);
    const uint16_t azimuth = p->azimuth;
    if (voice.voice == -1) {
        StartVoice(voice, slot.bank, azimuth, pitch);
        // The new voice stays silent until the next pass gives it its level.
        return;
    }
    const uint8_t level = uint8_t(volume < 0 ? 0 : volume);
    if (voice.volume != level) {
        voice.volume = level;
        SND_volume(voice.voice, level);
    }
    if (voice.azimuth != azimuth) {
        voice.azimuth = azimuth;
        SND_pan(voice.voice, azimuth, 0);
    }
    if (voice.pitch != pitch) {
        voice.pitch = pitch;
        SND_rate(voice.voice, pitch);
    }
}

}  // namespace

// ---- tables ------------------------------------------------------------------------------------

bool AudioEng_ReadTable(void* image, int32_t size, EngineTable* table) {
    *table = EngineTable{};
    // The size is checked before any field is read, and the table has already been cleared, so a
    // refusal leaves it empty.
    if (!image || size < EngineTable::kMinSize) return false;
    const uint8_t* bytes = static_cast<const uint8_t*>(image);
    table->image = image;
    table->size = size;
    for (int i = 0; i < 8; ++i) {
        table->patch[i] = int8_t(bytes[EngineTable::kPatchAt + i]);
        // A negative patch marks an unused layer, whose curve offset is not looked at.
        if (table->patch[i] < 0) continue;
        // Curves are read up to rpm 440: a used layer's curve must lie whole inside the file.
        const int64_t field = EngineTable::kCurveAt + 4 * i;
        // The offset counts from its own field, not from the start of the file: 100 stored at
        // position 40 would put the curve at 140. The sum is made in 64 bits so that a huge offset
        // cannot wrap round and pass the range check.
        const int64_t at = field + int32_t(BYTES_get32(bytes + field));
        if (at < 0 || at + kEngineCurveLength > size) {
            *table = EngineTable{};
            return false;
        }
        table->curve[i] = reinterpret_cast<const int8_t*>(bytes + at);
    }
    return true;
}

// ---- set-up and shut-down ----------------------------------------------------------------------

int AudioEng_Init(int engineType, int player) {
    // Setting up a player who already has an engine changes nothing; AudioEng_Shutdown has to come
    // first.
    if (!gAudioActive || !ValidPlayer(player) || AudioEng_g[player]) return 0;
    // Only the entries car.ini gave hold an engine.
    const int types = gAudioNumCars < kMaxEngineTypes ? gAudioNumCars : kMaxEngineTypes;
    if (types <= 0) {
        std::printf("No car sound table: no engine sound\n");
        return 0;
    }
    if (engineType < 0 || engineType >= types) {
        std::printf("Engine type %d is not in the car sound table: engine type 0 plays\n", engineType);
        engineType = 0;
    }
    AudioEngPlayer* p = new ("Engine Audio", CLASS_AUDIO) AudioEngPlayer();
    SSASSERT_EXPR(p != nullptr, "AudioEng_g[player]", "Engine voice is NULL");
    if (!p) return 0;
    AudioEng_g[player] = p;
    // Voice -1 means not playing. Zero would look like a running voice to the update and to
    // Shutdown.
    for (int i = 0; i < kEngineLayers; ++i) p->primary[i].voice = p->secondary[i].voice = -1;
    gTables[player] = PlayerTables{};

    ResetPatches(player);
    const EngineTypeEntry& entry = gAudioCarTable[engineType];
    p->bendRange = entry.bendrange;
    p->bassAdd = entry.bassadd;
    p->inCarMix = entry.incar;
    p->outCarMix = entry.outcar;

    char archive[PathSystem::kPathSize];
    std::snprintf(archive, sizeof(archive), "%s%s.viv", SoundFolder(), entry.vivname);
    LoadPatchGroup(player, archive, 100, entry.engcode);
    LoadPatchGroup(player, archive, 101, entry.engcode);
    LoadPatchGroup(player, archive, 102, entry.exhcode);
    LoadPatchGroup(player, archive, 103, entry.exhcode);
    LoadPatchGroup(player, archive, 108, entry.exhcode);

    int32_t volume = entry.volume;
    // A volume of 0 in the car table stands for none given, and volumes.ini is asked instead.
    if (volume == 0) {
        char path[PathSystem::kPathSize];
        std::snprintf(path, sizeof(path), "%svolumes.ini", SoundFolder());
        IniLoadFile ini(path);
        ini.GetInt("volume", "player", &volume);
    }
    volume = volume < 0 ? 0 : volume > 127 ? 127 : volume;
    gAudioVolumes[kVolumePlayer] = gAudioVolumes[kVolumePlayer2] = volume;
    gAudioSavedVolumes[kVolumePlayer] = gAudioSavedVolumes[kVolumePlayer2] = volume;
    AudioClc_InitChannels();

    char tables[PathSystem::kPathSize];
    std::snprintf(tables, sizeof(tables), "%scartable.viv", SoundFolder());
    PlayerTables& t = gTables[player];
    t.hasLoad = LoadTable(tables, "engine.ltb", &t.load);
    t.hasCoast = LoadTable(tables, "engine.ctb", &t.coast);
    t.hasRpm = LoadTable(tables, "engine.rpm", &t.rpm);
    CopyRules();
    // With either table missing the current pair stays null, so the update leaves this player
    // alone.
    if (t.hasCoast && t.hasLoad) {
        SelectTables(player);
        const int humans = NumHumans();
        // With two humans the callback is added by player 1's set-up, with one human by whichever
        // set-up comes first.
        if (((humans == 2 && player == 1) || humans == 1) && !gServiceAdded) {
            SNDSYS_addcallback(AudioEng_UpdateAll);
            gServiceAdded = true;
        }
    }
    // Missing patches or tables do not change the result: the player then exists but is partly or
    // wholly silent.
    return 1;
}

void AudioEng_Shutdown() {
    if (!gAudioActive) return;
    // AudioEng_UpdateVoices takes the same lock, so it cannot run while its tables, banks and
    // player are being freed.
    SNDSYS_lock();
    for (int player = 0; player < 2; ++player) {
        AudioEngPlayer* p = AudioEng_g[player];
        // Ends at the first missing player, which relies on player 0 being set up whenever player
        // 1 is.
        if (!p) break;
        p->volume = 0;
        for (int i = 0; i < kEngineLayers; ++i)
            if (p->primary[i].voice != -1) StopLayer(p->primary[i], p->secondary[i]);
        PlayerTables& t = gTables[player];
        FreeTable(t.coast, t.hasCoast);
        FreeTable(t.load, t.hasLoad);
        t.current[0] = t.current[1] = nullptr;
        delete p;
        AudioEng_g[player] = nullptr;
        for (EnginePatchSlot& slot : AudioEng_patches[player]) {
            if (!slot.memory) continue;
            // The bank is removed before the memory it was made from is freed, and the voices
            // playing it were stopped above.
            SNDBANK_remove(slot.bank);
            slot.bank = -1;
            FILESYS_freemem(slot.memory);
            slot.memory = nullptr;
        }
        FreeTable(t.rpm, t.hasRpm);
    }
    SNDSYS_removecallback(AudioEng_UpdateAll);
    gServiceAdded = false;
    SNDSYS_unlock();
}

// ---- inputs ------------------------------------------------------------------------------------

void AudioEng_SetPlayerParams(int volume, int rpm, int load, int replayDistance, int pitchScale, int azimuth,
                              int replayMix, SSCameraDirector* director, int player) {
    if (!ValidPlayer(player)) return;
    AudioEngPlayer* p = AudioEng_g[player];
    if (!p) return;
    CopyRules();
    p->rpmInput = int16_t(rpm);
    // 65536 leaves the pitch unchanged: it is stored as 4096, and the update divides by 4096 again
    // with its shift by 12.
    p->pitchScale = uint16_t(pitchScale >> 4);
    // Adds a thirty-second so that a load of 124 already reaches the full 127; results below 4
    // count as no load.
    load += load >> 5;
    p->load = load > 127 ? 127 : load < 4 ? 0 : load;
    int mix;
    if (IsReplay()) {
        if (replayDistance != 0) {
            // The replay mix moves round 44, and negative values count half as much: 10240 adds 10
            // and gives 54, while -10240 takes off 5 and gives 39.
            mix = uint8_t(44 + (replayMix >= 0 ? replayMix >> 10 : replayMix >> 11));
            p->azimuth = uint16_t(azimuth);
        } else {
            mix = 44;
            p->azimuth = 0;
        }
    } else {
        const bool inCar = director && director->GetStackCount() > 0 && director->GetActiveCameraID() == kCamBumper;
        mix = inCar ? p->inCarMix : p->outCarMix;
        p->azimuth = uint16_t(azimuth);
    }
    p->spread = 16383;
    // A value outside a byte wraps before it is capped, so -1 becomes 255 and then 127. The cap
    // keeps the mix a valid index into kCrossfade.
    mix = uint8_t(mix);
    p->mix = uint8_t(mix > 127 ? 127 : mix);
    p->volume = volume < 0 ? 0 : volume > 127 ? 127 : volume;
}

// Maps the flywheel rpm between minimum and red line to 0 to 127: with limits of 1000 and 7000,
// 4000 gives 63. The car's stored value then moves 30 percent of the way on each call, so from 0
// towards 100 it goes 30, 51, 65.7, and its speed depends on how often this is called. Without
// player 0's rpm table the result is 0, though the smoothing goes on.
int AudioEng_CalcRPM(Car_tObj* car) {
    const CCarEngineSpecs& engine = car->GetSpecs().getEngine();
    const int range = engine.GetRedLine() - engine.GetMinRPM();
    int v = range > 0 ? (PSimEngine_GetFlywheelRPM(car) - engine.GetMinRPM()) * 127 / range : 0;
    v = v < 0 ? 0 : v > 127 ? 127 : v;
    car->m_soundRPM += (float(v) - car->m_soundRPM) * 0.3f;
    return gTables[0].hasRpm ? int(car->m_soundRPM) : 0;
}

void AudioEng_Silence(int player) {
    SSASSERT_EXPR(ValidPlayer(player), "playerindex==1 || playerindex ==0", "playerindex==1 || playerindex ==0");
    if (!ValidPlayer(player) || !AudioEng_g[player]) return;
    // The voices themselves are stopped by the next update, which finds every layer at volume 0.
    AudioEng_g[player]->volume = 0;
}

// ---- the voice update --------------------------------------------------------------------------

void AudioEng_UpdateAll() {
    AudioEng_UpdatePlayer(0);
    AudioEng_UpdatePlayer(1);
}

void AudioEng_UpdatePlayer(int player) { AudioEng_UpdateVoices(player); }

void AudioEng_UpdateVoices(int player) {
    if (!ValidPlayer(player)) return;
    SNDSYS_lock();
    AudioEngPlayer* p = AudioEng_g[player];
    const PlayerTables& t = gTables[player];
    if (!p || !t.current[0] || !t.current[1]) {
        SNDSYS_unlock();
        return;
    }
    p->pitchRpm = p->rpmInput;
    p->curveRpm = p->pitchRpm;
    // An rpm outside the curve reads its first or last entry; the pitch below uses the unclamped
    // value.
    const int curveAt = p->curveRpm < 0 ? 0 : p->curveRpm >= kEngineCurveLength ? kEngineCurveLength - 1 : p->curveRpm;
    const int volume = p->volume, load = p->load;
    const bool pair = gHumans == 1;
    for (int layer = 0; layer < p->layerCount; ++layer) {
        const EngineTable* table = t.current[layer >> 3];
        const int j = layer & 7;
        const int patch = table->patch[j];
        SSASSERT_EXPR(patch < MAXENGPATCHES, "temppatchnum < MAXENGPATCHES", "temppatchnum < MAXENGPATCHES");
        if (patch >= MAXENGPATCHES || patch < 0) continue;
        const EnginePatchSlot& slot = AudioEng_patches[player][patch];
        // The patch for this layer was not loaded.
        if (slot.bank == -1) continue;

        const uint8_t level = uint8_t(int(p->pitchRpm / 440.0 * 127.0));
        // Level 64 leaves only bassAdd. With a bendRange of 1200, rpm 0 bends the pitch down by
        // 1200 cents, and rpm 440 gives level 127 and bends it up by 1181.
        const int cents = (((int(level) - 64) * p->bendRange) >> 6) + p->bassAdd;
        int pitch = (AudioEng_CentsToPitch(cents) * int(p->pitchScale)) >> 12;
        pitch = pitch < 0 ? 0 : pitch > 65535 ? 65535 : pitch;

        // The curve sets the layer's share at this rpm, then the load fades coast layers out and
        // load layers in. With curve value 100, volume 127 and load 0 a coast layer gets 98 and a
        // load layer 0, which stops its voices.
        int v = (table->curve[j][curveAt] * volume) >> 7;
        v = (v * kCrossfade[layer < 8 ? 127 - load : load]) >> 7;
        if (pair)
            UpdatePair(p, layer, slot, v, uint16_t(pitch));
        else
            UpdateSingle(p, layer, slot, v, uint16_t(pitch));
    }
    SNDSYS_unlock();
}

// ---- pitch -------------------------------------------------------------------------------------

int AudioEng_CentsToPitch(int cents) {
    // 4096 is the unchanged pitch. Whole octaves are taken off first by doubling or halving, which
    // leaves less than 1200 cents either way for the table.
    int p = 4096;
    while (cents >= 1200) {
        p *= 2;
        cents -= 1200;
    }
    while (cents <= -1200) {
        p >>= 1;
        cents += 1200;
    }
    // 13981 / 65536 is about 256 / 1200, turning cents into steps of 1/256 octave. 100 cents give
    // step 21, whose fraction 15 makes 4096 * 271 / 256 = 4336.
    int idx = (cents * 13981) >> 16;
    if (idx < -255) idx = -255;
    if (idx >= 0) return (p * (256 + kFraction.f[idx])) >> 8;
    // A negative step is looked up one octave higher and halved by the extra shift: -600 cents
    // give step -128, so entry 128 is 107 and the result 4096 * 363 / 512 = 2904.
    return (p * (256 + kFraction.f[256 + idx])) >> 9;
}

// ---- player 0's settings -----------------------------------------------------------------------

void AudioEng_SetMix(bool inCar, int value) {
    // These settings reach player 0 only and are ignored while that player has no engine. A new
    // mix counts from the next AudioEng_SetPlayerParams call outside a replay, whereas bend range
    // and bass are read by the next voice update.
    if (AudioEng_g[0]) (inCar ? AudioEng_g[0]->inCarMix : AudioEng_g[0]->outCarMix) = value;
}
int AudioEng_GetMix(bool inCar) {
    return AudioEng_g[0] ? (inCar ? AudioEng_g[0]->inCarMix : AudioEng_g[0]->outCarMix) : 0;
}
void AudioEng_SetBendRange(int value) {
    if (AudioEng_g[0]) AudioEng_g[0]->bendRange = value;
}
int AudioEng_GetBendRange() { return AudioEng_g[0] ? AudioEng_g[0]->bendRange : 0; }
void AudioEng_SetBassAdd(int value) {
    if (AudioEng_g[0]) AudioEng_g[0]->bassAdd = value;
}
int AudioEng_GetBassAdd() { return AudioEng_g[0] ? AudioEng_g[0]->bassAdd : 0; }

// The block passes to the caller, who must be ready for null when the load fails.
void* AudioEng_LoadFile(const char* name) {
    void* block = FILE_load(name, Audio_MemFlags());
    SSASSERT(block != nullptr, "error loading %s", name);
    return block;
}
