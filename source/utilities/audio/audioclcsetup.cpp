// The audio set-up files: a track's animation, emitter and point sounds and its music triggers,
// and the sounds of the booms. Every section is read with the same rule: the key that decides
// whether the record exists comes first, a missing section ends the list, and absent keys leave
// what an earlier load wrote.
#include <cstdio>
#include <cstring>
#include <strings.h>

#include "cmn/tarn/file.h"
#include "source/sim/gob_manager/bworld.h"
#include "source/utilities/audio/audioclc.h"
#include "source/utilities/audio/pc/audio.h"
#include "source/utilities/file/iniload.h"
#include "source/utilities/file/pathsystem.h"
#include "source/utilities/system_init/systemmanager.h"

// The tables are static and loading never clears them. Only the counts go back to 0, so records
// past a count can still hold an earlier track's values, and a search has to stop at the count.
AnimSound gAnimSounds[kMaxAnimSounds];
int gNumAnimSounds = 0;
AnimEventSound gAnimEventSounds[kMaxAnimEvents];
int gNumAnimEventSounds = 0;
EmitterInfo gEmitterInfos[kMaxEmitterInfos];
int gNumEmitterInfos = 0;
SoundPoint gSoundPoints[kMaxSoundPoints];
int gNumSoundPoints = 0;
MusicTrigger gMusicTrigger;
int gNumMusicTriggers = 0;
TriggerEvent gTriggerEvent;
int gNumTriggerEvents = 0;
BoomSound gBoomSounds[kMaxBoomSounds];
// Indexed by the number of a boominfo section, it gives the gBoomSounds record made for that
// section. A section that names a built-in boom writes no entry.
int32_t gBoomMaterialMap[kBoomSections];

namespace {

// The position in this list is also the record number in gBoomSounds: "sign" is record 1 with
// material 0. Reordering the list therefore renumbers the built-in records. The material column
// also serves sections that borrow a material through "setmaterial".
const struct {
    const char* name;
    int material;
} kBuiltInBooms[kBuiltInBoomSounds] = {
    {"meter", 9}, {"sign", 0},     {"steeldrum", 14}, {"garbagecan", 10}, {"pole", 8},
    {"dumpster", 11}, {"carbody", 15}, {"haybale", 12}, {"metalfence", 13}, {"hydrant", 7},
};

// Fills the built-in records at the front of gBoomSounds. Patch -1 means no sound, so a built-in
// boom stays silent until a boom file gives it a patch.
bool BuildBooms() {
    for (int i = 0; i < kBuiltInBoomSounds; ++i) {
        BoomSound& b = gBoomSounds[i];
        std::snprintf(b.name, sizeof(b.name), "%s", kBuiltInBooms[i].name);
        b.material = kBuiltInBooms[i].material;
        b.colPatch = b.trigPatch = b.sfxPatch = -1;
    }
    return true;
}
// The constant exists so that its initializer runs BuildBooms during static initialization, ahead
// of any boom file being read.
const bool gBoomsBuilt = BuildBooms();

// A track file's path; null when the file is not there.
const char* TrackFile(const char* name) {
    // The functions below hand the result straight to one reader, which is done with it before
    // another path is asked for. Nothing here frees it.
    const char* path = BWorld_GetTrackDataPath(name);
    return FILE_exists(path) ? path : nullptr;
}

// A key read as text and converted with "%d": true when the key is there, converted or not.
bool GetTextInt(const IniLoadFile& ini, const char* section, const char* key, int32_t* value) {
    // The result tells whether the key exists, not whether a number was found. With "type=abc" it
    // returns true and *value keeps its old number, so the list goes on; only an absent key ends
    // it.
    char text[256];
    if (!ini.GetString(section, key, text, sizeof(text))) return false;
    int got;
    if (std::sscanf(text, "%d", &got) == 1) *value = got;
    return true;
}

// The format must hold exactly one "%d": "anim%d" with 3 gives "anim3".
void Section(char* out, size_t size, const char* format, int i) { std::snprintf(out, size, format, i); }

// Any type other than 0, 1 or 2 gives a value with every bit set, which is not a combination of
// the emitter flags. Type 1 is the one that loops.
uint32_t EmitterFlags(int32_t type) {
    switch (type) {
        case 0: return kEmitterOneShot | kEmitterKind8;
        case 1: return kEmitterLooping | kEmitterKind8;
        case 2: return kEmitterOneShot | kEmitterKind4;
        default: return 0xFFFFFFFFu;
    }
}

// Sections must be numbered without gaps. With anim0, anim1 and anim3 in the file, the loop breaks
// at anim2, the count is 2 and anim3 is not read.
void ReadAnims(const IniLoadFile& ini) {
    gNumAnimSounds = 0;
    for (int i = 0; i < kMaxAnimSounds; ++i) {
        char section[32];
        Section(section, sizeof(section), "anim%d", i);
        AnimSound& a = gAnimSounds[i];
        if (!GetTextInt(ini, section, "type", &a.type)) break;
        ini.GetInt(section, "patch", &a.patch);
        ini.GetInt(section, "dist", &a.dist);
        ini.GetInt(section, "maxvol", &a.maxVolume);
        ini.GetInt(section, "minvol", &a.minVolume);
        ini.GetInt(section, "oneshot", &a.oneshot);
        ini.GetInt(section, "nomovesilent", &a.noMoveSilent);
        ini.GetInt(section, "fullvol", &a.fullVolume);
        ++gNumAnimSounds;
    }
}

void ReadAnimEvents(const IniLoadFile& ini) {
    gNumAnimEventSounds = 0;
    for (int i = 0; i < kMaxAnimEvents; ++i) {
        char section[32];
        Section(section, sizeof(section), "animevent%d", i);
        AnimEventSound& a = gAnimEventSounds[i];
        // Here "patch" decides whether the record exists, as an event record has no type. Events
        // are fetched by index, so the section number is what identifies them.
        if (!GetTextInt(ini, section, "patch", &a.patch)) break;
        ini.GetInt(section, "dist", &a.dist);
        ini.GetInt(section, "maxvol", &a.maxVolume);
        ini.GetInt(section, "minvol", &a.minVolume);
        ini.GetInt(section, "oneshot", &a.oneshot);
        ini.GetInt(section, "fullvol", &a.fullVolume);
        ++gNumAnimEventSounds;
    }
}

// Built-in booms pass collision as false: their "col" keys are ignored, and colPatch keeps the -1
// that BuildBooms gave it.
void ReadBoomSound(const IniLoadFile& ini, const char* section, BoomSound& b, bool collision) {
    if (collision) {
        ini.GetInt(section, "colpatch", &b.colPatch);
        ini.GetInt(section, "colrand", &b.colRand);
        ini.GetInt(section, "coldist", &b.colDist);
        ini.GetInt(section, "colmaxvol", &b.colMaxVolume);
    }
    ini.GetInt(section, "trigpatch", &b.trigPatch);
    ini.GetInt(section, "trigrand", &b.trigRand);
    ini.GetInt(section, "trigdist", &b.trigDist);
    ini.GetInt(section, "trigmaxvol", &b.trigMaxVolume);
    ini.GetInt(section, "sfxpatch", &b.sfxPatch);
    ini.GetInt(section, "sfxrand", &b.sfxRand);
    ini.GetInt(section, "sfxdist", &b.sfxDist);
    ini.GetInt(section, "sfxmaxvol", &b.sfxMaxVolume);
}

// The built-in record of that exact name, or -1.
int BuiltInBoom(const char* name) {
    for (int i = 0; i < kBuiltInBoomSounds; ++i)
        if (std::strcmp(name, kBuiltInBooms[i].name) == 0) return i;
    return -1;
}

BoomSfx Sfx(int32_t patch, int32_t rand, int32_t dist, int32_t maxVolume) { return BoomSfx{patch, rand, dist, maxVolume}; }

}  // namespace

namespace {

// Each reader takes a file that is there, or null: its count is then 0.
void ReadAnimFile(const char* path) {
    // Both counts are reset before the null test, so a track without the file does not keep the
    // records of the track before it.
    gNumAnimSounds = gNumAnimEventSounds = 0;
    if (!path) return;
    IniLoadFile ini(path);
    ReadAnims(ini);
    ReadAnimEvents(ini);
}

// There is no count to reset here. Without the file or the key, the track volume stays as it was.
void ReadTrackVolume(const char* path) {
    if (!path) return;
    IniLoadFile ini(path);
    ini.GetInt("trackvol", "volume", &gAudioVolumes[kVolumeTrack]);
}

void ReadEmitterFile(const char* path) {
    gNumEmitterInfos = 0;
    if (!path) return;
    IniLoadFile ini(path);
    // A section without "type" keeps the one before it; the first has none: no sound.
    int32_t type = -1;
    for (int i = 0; i < kMaxEmitterInfos; ++i) {
        char section[32];
        Section(section, sizeof(section), "emitterinfo%d", i);
        EmitterInfo& e = gEmitterInfos[i];
        if (!ini.GetString(section, "name", e.name, sizeof(e.name))) break;
        ini.GetInt(section, "type", &type);
        e.flags = EmitterFlags(type);
        ini.GetInt(section, "patch", &e.patch);
        ini.GetInt(section, "audibledist", &e.dist);
        ini.GetInt(section, "maxvol", &e.maxVolume);
        ini.GetInt(section, "minvol", &e.minVolume);
        ++gNumEmitterInfos;
    }
}

void ReadPointFile(const char* path) {
    gNumSoundPoints = 0;
    if (!path) return;
    IniLoadFile ini(path);
    for (int i = 0; i < kMaxSoundPoints; ++i) {
        char section[32];
        Section(section, sizeof(section), "soundpoint%d", i);
        SoundPoint& p = gSoundPoints[i];
        if (!GetTextInt(ini, section, "SFXnum", &p.sfxNum)) break;
        ini.GetInt(section, "SFXrand", &p.sfxRand);
        ini.GetInt(section, "oneshot", &p.oneshot);
        ini.GetInt(section, "density", &p.density);
        ini.GetInt(section, "dist", &p.dist);
        ini.GetInt(section, "maxvol", &p.maxVolume);
        ini.GetInt(section, "minvol", &p.minVolume);
        // An id is drawn only once the section is known to exist, so the missing section that ends
        // the list uses none up. Each load gives every point a new id.
        p.emitterId = AudioClc_NewEmitterId();
        ini.GetFloat(section, "Xpos", &p.position[0]);
        ini.GetFloat(section, "Ypos", &p.position[1]);
        ini.GetFloat(section, "Zpos", &p.position[2]);
        ini.GetInt(section, "playcode", &p.playcode);
        // The record is reused from load to load, so this running value has to be reset by hand;
        // no key in the file sets it.
        p.lastPatch = 0;
        ++gNumSoundPoints;
    }
}

void ReadMusicTriggerFile(const char* path) {
    gNumMusicTriggers = 0;
    if (!path) return;
    IniLoadFile ini(path);
    MusicTrigger& m = gMusicTrigger;
    if (!GetTextInt(ini, "musictrigger0", "intensity", &m.intensity)) return;
    ini.GetInt("musictrigger0", "event", &m.event);
    ini.GetInt("musictrigger0", "trigevent0", &m.trigEvent);
    const char* corners[6] = {"Xpt1", "Ypt1", "Zpt1", "Xpt2", "Ypt2", "Zpt2"};
    // The first three keys fill corner1 and the rest corner2: "Zpt1" is c = 2 and goes to
    // corner1[2], "Xpt2" is c = 3 and goes to corner2[0].
    for (int c = 0; c < 6; ++c) ini.GetFloat("musictrigger0", corners[c], c < 3 ? &m.corner1[c] : &m.corner2[c - 3]);
    // Set last, so the count stays 0 when the file or the "intensity" key is missing.
    gNumMusicTriggers = 1;
}

void ReadTriggerEventFile(const char* path) {
    gNumTriggerEvents = 0;
    if (!path) return;
    IniLoadFile ini(path);
    TriggerEvent& t = gTriggerEvent;
    if (!GetTextInt(ini, "triggerevent0", "type", &t.type)) return;
    for (int i = 0; i < 6; ++i) {
        char key[16];
        // Keys count from 1 and the array from 0: "intp1" fills intParams[0] and "intp6" fills
        // intParams[5].
        std::snprintf(key, sizeof(key), "intp%d", i + 1);
        ini.GetInt("triggerevent0", key, &t.intParams[i]);
    }
    ini.GetFloat("triggerevent0", "floatp1", &t.floatParams[0]);
    ini.GetFloat("triggerevent0", "floatp2", &t.floatParams[1]);
    gNumTriggerEvents = 1;
}

// Records 10..29 are made whether their sections are there or not.
void ReadBoomFile(const char* path) {
    IniLoadFile ini(path);
    // Moves on only when a section makes a new record, so new records stay contiguous. If
    // boominfo0 is "meter" and boominfo1 is a new name, boominfo1 takes record 10, not 11, and
    // gBoomMaterialMap[1] is 10.
    int next = kBuiltInBoomSounds;
    for (int i = 0; i < kBoomSections; ++i) {
        char section[32];
        Section(section, sizeof(section), "boominfo%d", i);
        char name[sizeof(BoomSound::name)] = "";
        ini.GetString(section, "name", name, sizeof(name));
        const int builtIn = BuiltInBoom(name);
        if (builtIn >= 0) {
            ReadBoomSound(ini, section, gBoomSounds[builtIn], false);
            continue;
        }
        BoomSound& b = gBoomSounds[next];
        char material[sizeof(BoomSound::name)] = "";
        ini.GetString(section, "setmaterial", material, sizeof(material));
        const int same = BuiltInBoom(material);
        // A new boom can share a built-in material: "setmaterial" of "pole" gives 8. Otherwise the
        // material follows the section number, not the record number, so section 3 gives 203.
        b.material = same >= 0 ? kBuiltInBooms[same].material : 200 + i;
        gBoomMaterialMap[i] = next;
        // Both arrays have the size of BoomSound::name, so the copy takes the whole buffer with
        // its terminator.
        std::memcpy(b.name, name, sizeof(b.name));
        // Clears the patches of an earlier load, so that an absent patch key means no sound. The
        // other numbers are not reset and carry over when their keys are absent.
        b.colPatch = b.trigPatch = b.sfxPatch = -1;
        ReadBoomSound(ini, section, b, true);
        ++next;
    }
}

}  // namespace

void AudioClc_ReadAnimSounds() { ReadAnimFile(TrackFile("traudio.ini")); }

// Animation sounds are not part of this; they need AudioClc_ReadAnimSounds as well. Trigger events
// come in through AudioClc_ReadMusicTriggers.
void AudioClc_ReadTrackAudio() {
    ReadTrackVolume(TrackFile("traudio.ini"));
    AudioClc_ReadSoundPoints();
    AudioClc_ReadEmitterInfo();
    AudioClc_ReadMusicTriggers();
}

void AudioClc_ReadEmitterInfo() { ReadEmitterFile(TrackFile("traudio.ini")); }

void AudioClc_ReadSoundPoints() { ReadPointFile(TrackFile("audiopts.ini")); }

void AudioClc_ReadMusicTriggers() {
    ReadMusicTriggerFile(TrackFile("audtrigs.ini"));
    AudioClc_ReadTriggerEvents();
}

void AudioClc_ReadTriggerEvents() { ReadTriggerEventFile(TrackFile("audtrigs.ini")); }

// The folder is joined to the file name with nothing between them, so it must end in its own
// separator. snprintf returns the length it needed, which is how a cut-off path is noticed; the
// boom records then stay as they were.
void AudioClc_ReadBoomObjects() {
    char path[PathSystem::kPathSize];
    SystemManager* manager = systemManager();
    // A folder too long for the name has no file to read.
    if (std::snprintf(path, sizeof(path), "%sboomobj.ini", manager ? manager->GetPathSystem()->GetPath(5) : "") >=
        int(sizeof(path)))
        return;
    ReadBoomFile(path);
}

// Does the work of all the track and boom readers on paths given by the caller. The three track
// files may be null, but ReadBoomFile has no null case.
void AudioClc_ReadSetUpFiles(const char* traudio, const char* audiopts, const char* audtrigs, const char* boomobj) {
    ReadAnimFile(traudio);
    ReadTrackVolume(traudio);
    ReadPointFile(audiopts);
    ReadEmitterFile(traudio);
    ReadMusicTriggerFile(audtrigs);
    ReadTriggerEventFile(audtrigs);
    ReadBoomFile(boomobj);
}

// Type 0 stands for no sound, so a record of type 0 is counted but never found. When two records
// share a type, the lower index wins.
int AudioClc_FindAnimSound(int type) {
    if (type == 0) return -1;
    for (int i = 0; i < gNumAnimSounds; ++i)
        if (gAnimSounds[i].type == type) return i;
    return -1;
}

bool AudioClc_GetAnimSound(int i, AnimSound* out) {
    if (i < 0 || i >= kMaxAnimSounds) return false;
    *out = gAnimSounds[i];
    // The record has already been copied at this point, so *out is filled even when a patch of -1
    // makes the result false. Only an index outside the table leaves it untouched.
    return out->patch != -1;
}

bool AudioClc_GetAnimEvent(int i, AnimEventSound* out) {
    if (i < 0 || i >= gNumAnimEventSounds) return false;
    *out = gAnimEventSounds[i];
    return true;
}

// Case is ignored here, unlike in BuiltInBoom, which needs the exact name. The first of two equal
// names wins.
int AudioClc_FindEmitterInfo(const char* name) {
    for (int i = 0; i < gNumEmitterInfos; ++i)
        if (strcasecmp(gEmitterInfos[i].name, name) == 0) return i;
    return -1;
}

// An index outside the table yields patch -1 rather than an error, so callers need only test the
// patch.
void AudioClc_GetBoomSfx(int i, BoomSfx* out) {
    if (i < 0 || i >= kMaxBoomSounds) {
        *out = Sfx(-1, 0, 0, 0);
        return;
    }
    const BoomSound& b = gBoomSounds[i];
    *out = Sfx(b.sfxPatch, b.sfxRand, b.sfxDist, b.sfxMaxVolume);
}

// A colRand of 0 turns the collision sound off even if colPatch is set; the sfx getter has no such
// rule. Built-in booms never read their "col" keys, so they give -1 here.
void AudioClc_GetBoomCollision(int i, BoomSfx* out) {
    if (i < 0 || i >= kMaxBoomSounds) {
        *out = Sfx(-1, 0, 0, 0);
        return;
    }
    const BoomSound& b = gBoomSounds[i];
    *out = Sfx(b.colRand == 0 ? -1 : b.colPatch, b.colRand, b.colDist, b.colMaxVolume);
}
