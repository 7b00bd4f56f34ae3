/*
 * Loads a level's data file and two sets of models, then hands out records and models to the rest
 * of the game. LevelInit reads level.dat into one block, and each record list is a pointer into
 * that block paired with a count. The records are changed in place during loading: locators that
 * do not fit the current career event are dropped, some z coordinates change sign, and area
 * triggers are reduced to two corners. Lookups by index or name return pointers into the same
 * block, while model lookups go through the loaders and adjust render states before returning.
 * LevelDeInit frees the blocks, so pointers obtained earlier must not be used after it.
 */
#include "source/sim/gob_manager/levelmanager.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "cmn/tarn/vecmath.h"
#include "pc/tarn/filesys.h"
#include "port/fs/path.h"
#include "source/game_objects/track/trackmanager.h"
#include "source/sim/gob_manager/bworld.h"
#include "source/sim/gob_manager/gobdefs.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/render/pc/vexlinit.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/file/fcache.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/render_util/renderobject.h"
#include "source/utilities/render_util/shapebank.h"
#include "source/utilities/scripting/crc.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/systemmanager.h"
#include "vexl/dynamicloader.h"
#include "vexl/geoprimstate.h"
#include "vexl/model.h"

// Pairs of numbers filled by ReadCriticalRaceSections. Entries at or beyond
// gNumCriticalRaceSections may hold leftovers of an earlier read or half a pair, so readers must
// stop at the count.
int32_t gCriticalRaceSections[kMaxCriticalRaceSections][2];
int32_t gNumCriticalRaceSections = 0;

namespace {

// Shape banks are loaded with the texture flag.
const uint32_t kShapeAllocFlags = 0x400;

// The result is ORed with allocation flags in LoadModels. A negative class cast to unsigned would
// set the high bits too (-1 becomes 0xFFFFFFFF), so it is replaced by 0.
uint32_t LevelClass() { return CLASS_LEVEL >= 0 ? uint32_t(CLASS_LEVEL) : 0; }

// Names in records need not be terminated within their field.
bool NameIs(const char* field, size_t size, const char* name) {
    // A null name matches nothing, so the Find methods can pass their argument on unchecked.
    if (!name) return false;
    const size_t len = std::strlen(name);
    // The length test comes first because it keeps both the comparison and field[len] inside the
    // field. For "abc" in an 8-byte field, three bytes are compared and field[3] must be 0, so
    // "abcd" in the record does not match. A name of 8 characters is refused outright.
    return len < size && std::memcmp(field, name, len) == 0 && field[len] == 0;
}


// A list of the level section: its records must lie within the section.
template <class T>
bool TakeList(const uint8_t* section, uint32_t size, int32_t count, uint32_t offset, const char* what,
              int32_t* outCount, T** outList) {
    *outCount = 0;
    *outList = nullptr;
    // The order of the tests matters: count is known to be non-negative before its cast, and
    // offset is known to be at most size before the subtraction. Dividing the remaining bytes
    // avoids an overflow in count * sizeof(T). With a 100-byte section, offset 40 and 12-byte
    // records, (100 - 40) / 12 gives 5, so 5 records pass and 6 fail.
    if (count < 0 || offset > size || offset % 4 != 0 || uint32_t(count) > (size - offset) / sizeof(T)) {
        SSASSERT(0, "level.dat: the %s list (%d records at %u) does not fit the level section of %u bytes\n", what,
                 count, offset, size);
        // A refused list stays at count 0 and null, which the loops and accessors treat as an
        // empty list.
        return false;
    }
    *outCount = count;
    *outList = reinterpret_cast<T*>(const_cast<uint8_t*>(section + offset));
    // An accepted list may still be empty: count 0 with a fitting offset yields a non-null
    // pointer. The count, not the pointer, tells whether there are records.
    return true;
}

// Nulls the caller's pointer after freeing, so a second call on the same pointer does nothing.
void FreeFile(void** block) {
    if (*block) FILESYS_freemem(*block);
    *block = nullptr;
}

}  // namespace

LevelManager::LevelManager() { Clear(); }

// Resets the fields without freeing anything. Calling it while a level is loaded would lose the
// only pointers to its blocks, which is why LevelDeInit frees them before it ends here.
void LevelManager::Clear() {
    m_particleEmitterCRCs = nullptr;
    m_isInit = 0;
    m_levelData = nullptr;
    m_levelModelData = m_checkpointModelData = nullptr;
    m_levelModel = m_checkpointModel = nullptr;
    m_levelShapes = m_checkpointShapes = nullptr;
    for (int i = 0; i < kNumLocatorTypes; ++i) {
        m_numLocators[i] = 0;
        m_locatorList[i] = nullptr;
    }
    m_numLandmarks = m_numAiTriggers = m_numDebrisEmitters = m_numParticleInstances = m_numParticleEmitters = 0;
    m_actorNum = m_numActorPaths = m_numStaticObjects = m_numSwapableTextureObjects = m_numSoundLocators = 0;
    m_landmarkList = nullptr;
    m_aiTriggerList = nullptr;
    m_debrisEmitterList = nullptr;
    m_particleInstanceList = nullptr;
    m_particleEmitterList = nullptr;
    m_actorList = nullptr;
    m_actorPathList = nullptr;
    m_staticObjectList = nullptr;
    m_swapableTextureObjectList = nullptr;
    m_soundLocatorList = nullptr;
}

// Begins with Clear, so a level that is already loaded has to go through LevelDeInit first.
void LevelManager::LevelInit() {
    Clear();
    // Without the platform start there are no files to read: the level stays empty.
    if (!FILESYS_isrunning()) return;
    int32_t size = 0;
    m_levelData =
        static_cast<uint8_t*>(FCache_LoadFileSized(BWorld_GetLevelDataPath("level.dat"), &size, LevelClass()));
    // Without level.dat nothing further is loaded, not even the models, and isInit() stays false.
    if (!m_levelData) return;
    // Set before the section is parsed: a level whose section is missing or damaged still counts
    // as initialised, with some or all of its lists empty.
    m_isInit = 1;

    gGOBDefs = new ("GOBDefs", CLASS_LEVEL) GOBDefs();
    const uint8_t* section = gGOBDefs ? gGOBDefs->Load(m_levelData, uint32_t(size > 0 ? size : 0)) : nullptr;
    // The size passed on is what remains of the file from the section onwards. In a file of 1000
    // bytes with the section at byte 200, the lists are checked against 800 bytes. The result is
    // not used, because refused lists are already empty.
    if (section) ReadLevelSection(section, uint32_t(m_levelData + size - section));

    // Locators, AI triggers and sound locators get their z negated in the loaded records, while
    // the other lists are left alone here. This must happen exactly once per load, since a second
    // pass would restore the file's sign.
    FilterLocators();
    for (int l = 0; l < kNumLocatorTypes; ++l)
        for (int i = 0; i < m_numLocators[l]; ++i) m_locatorList[l][i].position[2] = -m_locatorList[l][i].position[2];
    for (int i = 0; i < m_numAiTriggers; ++i) m_aiTriggerList[i].z = -m_aiTriggerList[i].z;
    ConvertAiTriggerAreas();
    for (int i = 0; i < m_numSoundLocators; ++i) m_soundLocatorList[i].z = -m_soundLocatorList[i].z;

    // Both sets are loaded the same way but kept in separate loaders, so a checkpoint lookup never
    // finds a model of the level file or the other way round.
    LoadModels("level.fsh", "levelG.o", &m_levelShapes, &m_levelModelData, &m_levelModel);
    LoadModels("Checkpoints\\level.fsh", "Checkpoints\\levelG.o", &m_checkpointShapes, &m_checkpointModelData,
               &m_checkpointModel);

    // The locator numbers printed here are those left after FilterLocators, so they can be lower
    // than the counts stored in the file.
    DebugPrintf("\n[LEVEL INFO]\n");
    DebugPrintf("Start Locator Num =  %d\n", m_numLocators[locatorTypeStart]);
    DebugPrintf("Cop Spawn Locator Num =  %d\n", m_numLocators[locatorTypeCopSpawn]);
    DebugPrintf("Arrest Locator Num =  %d\n", m_numLocators[locatorTypeArrest]);
    DebugPrintf("Roadblock Locator Num =  %d\n", m_numLocators[locatorTypeRoadblock]);
    DebugPrintf("Sun Locator Num =  %d\n", m_numLocators[locatorTypeSun]);
    DebugPrintf("Lap Locator Num = %d\n", m_numLocators[locatorTypeLap]);
    DebugPrintf("Landmark Num = %d\n", m_numLandmarks);
    DebugPrintf("Ai Trigger Num =  %d\n", m_numAiTriggers);
    DebugPrintf("Static Object Num =  %d\n", m_numStaticObjects);
    DebugPrintf("Swapable Texture Object Num =  %d\n", m_numSwapableTextureObjects);
    DebugPrintf("Sound Locator Num = %d\n", m_numSoundLocators);
    DebugPrintf("[/LEVEL INFO]\n");

    ReadCriticalRaceSections();
}

bool LevelManager::ReadLevelSection(const uint8_t* section, uint32_t size) {
    // Has to precede the header copy, which would otherwise read past the end of a short section.
    if (size < sizeof(LevelSectionHeader)) {
        SSASSERT(0, "level.dat: the level section holds %u bytes, less than its header\n", size);
        return false;
    }
    LevelSectionHeader h;
    std::memcpy(&h, section, sizeof h);
    // The &= does not short-circuit, so every list is attempted even after one has been refused.
    // One damaged list therefore costs only its own records, and ok merely remembers that
    // something failed.
    bool ok = true;
    static const char* const kLocatorNames[kNumLocatorTypes] = {"start", "cop spawn", "arrest",
                                                                "roadblock", "sun",       "lap"};
    for (int l = 0; l < kNumLocatorTypes; ++l)
        ok &= TakeList(section, size, h.locatorCount[l], h.locatorOffset[l], kLocatorNames[l], &m_numLocators[l],
                       &m_locatorList[l]);
    ok &= TakeList(section, size, h.landmarkCount, h.landmarkOffset, "landmark", &m_numLandmarks, &m_landmarkList);
    ok &= TakeList(section, size, h.aiTriggerCount, h.aiTriggerOffset, "AI trigger", &m_numAiTriggers,
                   &m_aiTriggerList);
    ok &= TakeList(section, size, h.debrisEmitterCount, h.debrisEmitterOffset, "debris emitter", &m_numDebrisEmitters,
                   &m_debrisEmitterList);
    ok &= TakeList(section, size, h.staticObjectCount, h.staticObjectOffset, "static object", &m_numStaticObjects,
                   &m_staticObjectList);
    ok &= TakeList(section, size, h.actorCount, h.actorOffset, "actor", &m_actorNum, &m_actorList);
    ok &= TakeList(section, size, h.swapableTextureObjectCount, h.swapableTextureObjectOffset,
                   "swapable texture object", &m_numSwapableTextureObjects, &m_swapableTextureObjectList);
    ok &= TakeList(section, size, h.soundLocatorCount, h.soundLocatorOffset, "sound locator", &m_numSoundLocators,
                   &m_soundLocatorList);
    ok &= TakeList(section, size, h.particleInstanceCount, h.particleInstanceOffset, "particle instance",
                   &m_numParticleInstances, &m_particleInstanceList);
    ok &= TakeList(section, size, h.particleEmitterCount, h.particleEmitterOffset, "particle emitter",
                   &m_numParticleEmitters, &m_particleEmitterList);
    // Actor paths are never used: their count is forced to 0 and their list stays empty.
    m_numActorPaths = 0;
    m_actorPathList = nullptr;
    // By now the lists have been taken, so failing here leaves them usable and affects just the
    // return value.
    if (h.vertBlockOffset > size) {
        SSASSERT(0, "level.dat: the vertex block at %u lies beyond the level section of %u bytes\n", h.vertBlockOffset,
                 size);
        return false;
    }
    const uint8_t* vertBlockList = section + h.vertBlockOffset;
    SSASSERT(vertBlockList, "vertBlockList");
    uint32_t used = 0;
    for (int i = 0; i < m_numActorPaths; ++i) {
        LevelActorPath* path = &m_actorPathList[i];
        const uint32_t bytes = uint32_t(path->vertNum) * 12;
        if (path->vertNum < 0 || bytes / 12 != uint32_t(path->vertNum) || bytes > size - h.vertBlockOffset - used) {
            path->verts = nullptr;
            continue;
        }
        path->verts = reinterpret_cast<float*>(const_cast<uint8_t*>(vertBlockList + used));
        used += bytes;
    }
    return ok;
}

void LevelManager::FilterLocators() {
    // Outside career mode both stay -1, so the records kept are those marked -1/-1. In career
    // mode, game modes 2, 3 and 4 become 0, 1 and 2 to match the numbering of careerMode in the
    // records, and any other mode leaves -1.
    int mode = -1, event = -1;
    GameRules* rules = gameRules();
    if (rules && rules->IsCareerMode()) {
        switch (rules->GetGameMode()) {
            case 2: mode = 0; break;
            case 3: mode = 1; break;
            case 4: mode = 2; break;
        }
        event = rules->GetTreeEvent();
    }
    for (int l = 0; l < kNumLocatorTypes; ++l) {
        LevelLocator* list = m_locatorList[l];
        int kept = 0;
        for (int i = 0; i < m_numLocators[l]; ++i) {
            const LevelLocator& r = list[i];
            // A record marked -1/-1 applies everywhere. Otherwise both values must agree: in game
            // mode 3 with tree event 5, a record with careerMode 1 and careerEvent 5 stays, while
            // 1/4 and 0/5 are dropped.
            const bool always = r.careerMode == -1 && r.careerEvent == -1;
            if (always || (r.careerMode == mode && r.careerEvent == event)) {
                // Compacts the list in place and keeps its order. As kept never exceeds i, a
                // record is written only to a slot that has already been examined, and the two
                // never overlap when they differ. With records 0 and 2 of three kept, record 2
                // moves to slot 1 and the count becomes 2.
                if (kept != i) std::memcpy(&list[kept], &r, sizeof r);
                ++kept;
            }
        }
        // The dropped records remain in the block but lie beyond the count, out of reach of the
        // accessors.
        m_numLocators[l] = kept;
    }
}

// Replaces the four corners of an area trigger by its longest diagonal, stored in corners[0] and
// corners[1]. Corners 2 and 3 keep their file values, with z not negated, so code using a
// converted trigger should read the first two only. Running it twice would compute from already
// converted data.
void LevelManager::ConvertAiTriggerAreas() {
    for (int t = 0; t < m_numAiTriggers; ++t) {
        LevelAiTrigger* trigger = &m_aiTriggerList[t];
        if (trigger->kind != kAiTriggerArea) continue;
        // The defaults cover a trigger whose corners all coincide in x and z: no distance exceeds
        // 0, and corners 0 and 1 are used.
        int bi = 0, bj = 1;
        float best = 0.0f;
        for (int i = 0; i < 4; ++i)
            for (int j = i + 1; j < 4; ++j) {
                const float dx = trigger->corners[j][0] - trigger->corners[i][0];
                const float dz = trigger->corners[j][2] - trigger->corners[i][2];
                // The squared distance is enough for comparing, and height is ignored. For a
                // square with x/z corners (0,0), (10,0), (10,10), (0,10), pair 0-1 gives 100 and
                // pair 0-2 gives 200. Pair 1-3 also gives 200 but does not replace it, because the
                // test is strict.
                const float d = dx * dx + dz * dz;
                if (d > best) {
                    best = d;
                    bi = i;
                    bj = j;
                }
            }
        float a[3], b[3];
        std::memcpy(a, trigger->corners[bi], sizeof a);
        std::memcpy(b, trigger->corners[bj], sizeof b);
        // The corners get the same change of sign that LevelInit applies to the trigger's own z.
        a[2] = -a[2];
        b[2] = -b[2];
        std::memcpy(trigger->corners[0], a, sizeof a);
        std::memcpy(trigger->corners[1], b, sizeof b);
    }
}

void LevelManager::LoadModels(const char* shapeFile, const char* modelFile, void** shapes, void** modelData,
                              Vexl::DynamicLoader** model) {
    char path[kBWorldPathSize];
    std::snprintf(path, sizeof path, "%s", BWorld_GetLevelDataPath(shapeFile));
    uint32_t count = 0;
    // Nulling on failure gives the bank calls below a defined value and lets LevelDeInit skip the
    // block.
    if (!VexlInit_LoadConvertedShapes(path, shapes, &count, LevelClass() | kShapeAllocFlags)) *shapes = nullptr;
    // The bank is registered only while the loader is created, so the shapes must be loaded before
    // the model file. The registration ends right after, but the shapes themselves have to stay in
    // memory as long as the models that refer to them.
    RegisterShapeBank(*shapes);
    SSASSERT(Vexl::DynamicLoader::gSymbolPool.IsSymbolTableValid(), "%s", "");
    std::snprintf(path, sizeof path, "%s", BWorld_GetLevelDataPath(modelFile));
    *model = VexlInit_CreateDynamicLoader(path, VexlInit_ResolveSymbol, modelData, LevelClass());
    UnregisterShapeBank(*shapes);
}

void LevelManager::ReadCriticalRaceSections() {
    // Reset before the file is opened, so that a track without such a file ends up with no
    // sections instead of those of the previous track.
    gNumCriticalRaceSections = 0;
    TrackManager* tracks = trackManager();
    GameRules* rules = gameRules();
    char path[kBWorldPathSize];
    // The folder is built from track name, track number and direction: name "abc", track 3 and
    // direction 1 give "abc_3_1". A missing manager contributes an empty name or direction 0.
    std::snprintf(path, sizeof path, "tracks\\criticalRaceSections\\%s_%d_%d\\criticalRaceSections.txt",
                  tracks ? tracks->GetTrackName() : "", std::atoi(ArgManager::GetValue(ARG_TRACK)),
                  rules ? rules->GetData(kDirection) : 0);
    FILE* f = Fs_fopen(path, "r");
    if (!f) return;
    int half = 0, value = 0;
    // The count is tested before reading, which keeps the index within the array. Reading also
    // ends at the end of the file or at the first text that is not a number.
    while (gNumCriticalRaceSections < kMaxCriticalRaceSections && std::fscanf(f, "%d", &value) == 1) {
        gCriticalRaceSections[gNumCriticalRaceSections][half] = value;
        // half switches between the first and second number of a pair, and the count rises only
        // once the second is stored. The input "5 9 12" gives the pair {5, 9} and a count of 1;
        // the 12 lands in the next slot but is not counted.
        half ^= 1;
        if (half == 0) ++gNumCriticalRaceSections;
    }
    std::fclose(f);
}

void LevelManager::LevelDeInit() {
    printf_Link("levelmanager: start level deinit\n");
    // From here until Clear runs, the record lists point into freed memory, so nothing in between
    // may read them.
    FreeFile(reinterpret_cast<void**>(&m_levelData));
    m_isInit = 0;
    // The loaders go before the blocks they were made over, and before the shapes their models
    // refer to.
    delete m_levelModel;
    delete m_checkpointModel;
    m_levelModel = m_checkpointModel = nullptr;
    FreeFile(&m_levelModelData);
    FreeFile(&m_checkpointModelData);
    FreeFile(&m_levelShapes);
    FreeFile(&m_checkpointShapes);
    // Matches the raw operator new[] in BuildParticleEmitterCRCs; the plain integers need no
    // destructors.
    operator delete[](m_particleEmitterCRCs);
    m_particleEmitterCRCs = nullptr;
    delete gGOBDefs;
    gGOBDefs = nullptr;
    Clear();
    printf_Link("levelmanager: end level deinit\n");
}

int LevelManager::getNumLocators(int list) const {
    // A list number out of range yields 0, so a loop over the result simply does not run.
    if (list < 0 || list >= kNumLocatorTypes) {
        SSASSERT(0, "bad locator list %d", list);
        return 0;
    }
    return m_numLocators[list];
}

LevelLocator* LevelManager::GetLocator(int l, int i) const {
    SSASSERT(isInit(), "isInit()");
    if (l < 0 || l >= kNumLocatorTypes) {
        SSASSERT(0, "bad locator list %d", l);
        return nullptr;
    }
    SSASSERT(m_locatorList[l], "m_locatorList[l]");
    // The index is tested again after the asserts, so a bad one gives null even where execution
    // continues past them. The other record accessors follow the same pattern, and callers have to
    // expect null.
    if (!m_locatorList[l] || i < 0 || i >= m_numLocators[l]) return nullptr;
    return &m_locatorList[l][i];
}

LevelLandmark* LevelManager::GetLandmark(int i) const {
    SSASSERT(isInit(), "isInit()");
    SSASSERT(m_landmarkList, "m_landmarkList");
    if (!m_landmarkList || i < 0 || i >= m_numLandmarks) return nullptr;
    return &m_landmarkList[i];
}

// Returns the locationId stored in the record, not its index in the list. Where landmarks overlap,
// the first in file order wins, even if another is closer.
int LevelManager::FindLandmarkId(const float* point) const {
    for (int i = 0; i < m_numLandmarks; ++i) {
        const LevelLandmark& l = m_landmarkList[i];
        // The comparison is strict: with radius 50, a point at distance 49.9 is inside and one at
        // exactly 50 is not. A landmark of radius 0 is therefore never found.
        if (l.radius > v3distance(l.position, point)) return l.locationId;
    }
    return -1;
}

LevelAiTrigger* LevelManager::GetAiTrigger(int i) const {
    SSASSERT(i >= 0 && i < m_numAiTriggers, "bad AI trigger index %d", i);
    SSASSERT(m_aiTriggerList, "m_aiTriggerList");
    SSASSERT(isInit(), "isInit()");
    if (!m_aiTriggerList || i < 0 || i >= m_numAiTriggers) return nullptr;
    return &m_aiTriggerList[i];
}

// If names repeat, the first record in file order is returned, as in the other searches by name.
LevelAiTrigger* LevelManager::FindAiTrigger(const char* name) const {
    for (int i = 0; i < m_numAiTriggers; ++i)
        if (NameIs(m_aiTriggerList[i].name, sizeof m_aiTriggerList[i].name, name)) return &m_aiTriggerList[i];
    return nullptr;
}

LevelDebrisEmitter* LevelManager::GetDebrisEmitter(int i) const {
    SSASSERT(i >= 0 && i < m_numDebrisEmitters, "bad debris emitter index %d", i);
    SSASSERT(m_debrisEmitterList, "m_debrisEmitterList");
    if (!m_debrisEmitterList || i < 0 || i >= m_numDebrisEmitters) return nullptr;
    return &m_debrisEmitterList[i];
}

int LevelManager::FindDebrisEmitterIndex(const char* name) const {
    for (int i = 0; i < m_numDebrisEmitters; ++i)
        if (NameIs(m_debrisEmitterList[i].name, sizeof m_debrisEmitterList[i].name, name)) return i;
    return -1;
}

LevelDebrisEmitter* LevelManager::FindDebrisEmitter(const char* name) const {
    const int i = FindDebrisEmitterIndex(name);
    // The index must be tested before use, since -1 stands for no match.
    return i < 0 ? nullptr : &m_debrisEmitterList[i];
}

LevelParticleEmitter* LevelManager::GetParticleEmitter(int i) const {
    SSASSERT(i >= 0 && i < m_numParticleEmitters, "bad particle emitter index %d", i);
    if (!m_particleEmitterList || i < 0 || i >= m_numParticleEmitters) return nullptr;
    return &m_particleEmitterList[i];
}

int LevelManager::FindParticleEmitterIndex(const char* name) const {
    for (int i = 0; i < m_numParticleEmitters; ++i)
        if (NameIs(m_particleEmitterList[i].name, sizeof m_particleEmitterList[i].name, name)) return i;
    return -1;
}

// Builds a table parallel to the emitter list, so that an index found in it is also valid for
// GetParticleEmitter. LevelInit does not call this; it has to run after the level is loaded and
// before any search by CRC. Repeated calls are fine because the old table is released first.
void LevelManager::BuildParticleEmitterCRCs() {
    operator delete[](m_particleEmitterCRCs);
    m_particleEmitterCRCs = nullptr;
    if (m_numParticleEmitters <= 0) return;
    m_particleEmitterCRCs = static_cast<uint32_t*>(
        operator new[](sizeof(uint32_t) * m_numParticleEmitters, "gParticleEmitterCRCs", CLASS_LEVEL));
    if (!m_particleEmitterCRCs) return;
    CRCSystem* crc = GetCRCSystem();
    for (int i = 0; i < m_numParticleEmitters; ++i) {
        LevelParticleEmitter* e = &m_particleEmitterList[i];
        // The CRC is taken over a terminated string, so the last byte of the field is forced to 0.
        // This changes the loaded record: a name that filled the whole field loses its last
        // character, and its CRC is that of the shortened name.
        e->name[sizeof e->name - 1] = 0;
        m_particleEmitterCRCs[i] = crc ? crc->StringCRC(e->name) : 0;
    }
}

int LevelManager::FindParticleEmitterByCRC(uint32_t crc) const {
    // Without a table the search fails in the same way as for an unknown CRC, with a message and
    // -1.
    if (m_particleEmitterCRCs)
        for (int i = 0; i < m_numParticleEmitters; ++i)
            if (m_particleEmitterCRCs[i] == crc) return i;
    DebugPrintf("Bad Emitter\n");
    return -1;
}

LevelParticleInstance* LevelManager::GetParticleInstance(int i) const {
    SSASSERT(i >= 0 && i < m_numParticleInstances, "bad particle instance index %d", i);
    if (!m_particleInstanceList || i < 0 || i >= m_numParticleInstances) return nullptr;
    return &m_particleInstanceList[i];
}

LevelActor* LevelManager::GetActorRecord(int i) const {
    SSASSERT(i >= 0 && i < m_actorNum, "actorIx <= m_actorNum");
    if (!m_actorList || i < 0 || i >= m_actorNum) return nullptr;
    return &m_actorList[i];
}

LevelActorPath* LevelManager::GetActorPath(int i) const {
    SSASSERT(i >= 0 && i < m_numActorPaths, "bad actor path index %d", i);
    if (!m_actorPathList || i < 0 || i >= m_numActorPaths) return nullptr;
    return &m_actorPathList[i];
}

int LevelManager::FindActorPathIndex(const char* name) const {
    for (int i = 0; i < m_numActorPaths; ++i)
        if (NameIs(m_actorPathList[i].name, sizeof m_actorPathList[i].name, name)) return i;
    return -1;
}

LevelStaticObject* LevelManager::GetStaticObject(int ix) const {
    SSASSERT(ix < m_numStaticObjects, "Index greater than the number of Static Objects\n");
    SSASSERT(ix >= 0, "Static Object Index less than 0\n");
    if (!m_staticObjectList || ix < 0 || ix >= m_numStaticObjects) return nullptr;
    return &m_staticObjectList[ix];
}

LevelSwapableTextureObject* LevelManager::GetSwapableTextureObject(int ix) const {
    SSASSERT(ix < m_numSwapableTextureObjects, "Index greater than the number of Swapable Texture Objects\n");
    SSASSERT(ix >= 0, "Swapable Texture Object Index less than 0\n");
    if (!m_swapableTextureObjectList || ix < 0 || ix >= m_numSwapableTextureObjects) return nullptr;
    return &m_swapableTextureObjectList[ix];
}

int LevelManager::FindSwapableTextureObjectIndex(const char* name) const {
    for (int i = 0; i < m_numSwapableTextureObjects; ++i)
        if (NameIs(m_swapableTextureObjectList[i].name, sizeof m_swapableTextureObjectList[i].name, name)) return i;
    return -1;
}

LevelSwapableTextureObject* LevelManager::FindSwapableTextureObject(const char* name) const {
    const int i = FindSwapableTextureObjectIndex(name);
    return i < 0 ? nullptr : &m_swapableTextureObjectList[i];
}

LevelSoundLocator* LevelManager::GetSoundLocator(int index) const {
    // A level without sound locators is a normal case, so this returns before the index assert,
    // which would fail for any index of 0 or more.
    if (m_numSoundLocators == 0) return nullptr;
    SSASSERT(isInit(), "isInit()");
    SSASSERT(index < m_numSoundLocators, "index < numSoundLocators");
    SSASSERT(m_soundLocatorList, "m_soundLocatorList");
    if (!m_soundLocatorList || index < 0 || index >= m_numSoundLocators) return nullptr;
    return &m_soundLocatorList[index];
}

Vexl::Model* LevelManager::Lookup(Vexl::DynamicLoader* loader, const char* name, bool checkpoint) {
    // A level without that model file has no loader to ask.
    Vexl::Model* model = nullptr;
    // Asks the loader up to twice, first with true and then with false as the last argument, and
    // takes the first address found.
    if (loader) model = static_cast<Vexl::Model*>(VexlInit_FindModel(loader, name, true).mpAddress);
    if (loader && !model) model = static_cast<Vexl::Model*>(VexlInit_FindModel(loader, name, false).mpAddress);
    if (!model) {
        // The flag affects only the message; which set is searched depends on the loader passed
        // in.
        if (checkpoint)
            DebugPrintf("ERROR!!!!!! didn't find CHECKPOINT render object: %s\n", name);
        else
            DebugPrintf("ERROR!!!!!! didn't find render object: %s\n", name);
        return nullptr;
    }
    // Runs on every successful lookup, so asking for the same model again sets its states again.
    PrepareModel(model);
    return model;
}

void LevelManager::AttachRenderObject(RenderObject* renderObject, const char* name) {
    SSASSERT(renderObject, "renderObject");
    SSASSERT(name, "name");
    if (!renderObject || !name) return;
    // A failed lookup stores null, replacing whatever model the object had, so code that draws the
    // object must cope with a null m_model.
    renderObject->m_model = Lookup(m_levelModel, name, false);
}

void LevelManager::FindRenderObject(Vexl::Model** model, const char* name) {
    SSASSERT(name, "name");
    // When model is given, *model is written in every case, with null for a missing name or a
    // failed search. The caller need not initialise it.
    if (!model) return;
    *model = name ? Lookup(m_levelModel, name, false) : nullptr;
}

void LevelManager::FindCheckpointRenderObject(Vexl::Model** model, const char* name) {
    SSASSERT(name, "name");
    if (!model) return;
    *model = name ? Lookup(m_checkpointModel, name, true) : nullptr;
}

namespace {

// Visits the model's variables whose names begin with the prefix.
template <typename F>
void ForVariables(Vexl::Model* model, const char* prefix, F visit) {
    // Passing over a null model here spares callers their own test.
    if (!model) return;
    const size_t length = std::strlen(prefix);
    // The range supplied by the model is checked again name by name, so entries without a name or
    // with a different beginning are skipped.
    Vexl::ModelVariable* end = model->FindVariablesEnd(prefix);
    for (Vexl::ModelVariable* v = model->FindVariablesBegin(prefix); v < end; ++v)
        if (v->mpName && std::strncmp(v->mpName, prefix, length) == 0) visit(v);
}

}  // namespace

// Level models draw their "GifState" primitives alpha-blended and alpha-tested.
void LevelManager::PrepareModel(Vexl::Model* model) {
    GameRules* rules = gameRules();
    if (rules && rules->IsMirrorMode()) MirrorModel(model);
    ForVariables(model, "GifState", [](Vexl::ModelVariable* v) {
        // The cast below is valid only for state arrays, so a variable that merely shares the
        // prefix but has another type, or has no data, is left alone.
        if (v->mType != Vexl::ModelVariable::kStateArray || !v->mpData) return;
        Vexl::GeoPrimState* states = static_cast<Vexl::GeoPrimState*>(v->mpData);
        for (uint32_t i = 0; i < v->mCount; ++i) {
            states[i].SetAlphaBlendMode(Vexl::ABM_BLEND);
            states[i].SetTransparencyMethod(Vexl::TM_ALPHA);
            states[i].SetDepthTestMethod(Vexl::DTM_GEQUAL);
            // Together with the GREATER test below, a reference value of 0 discards pixels whose
            // alpha is 0 and lets any higher alpha through to blending.
            states[i].SetAlphaCompareValue(0);
            states[i].SetAlphaTestMethod(Vexl::ATM_GREATER);
            states[i].SetAlphaTestEnable(true);
        }
    });
}

// Selects the mirrored primitive index lists of the model.
void LevelManager::MirrorModel(Vexl::Model* model) {
    // Sets index 1 on every matching variable. Nothing here sets it back, so a model stays
    // mirrored until its loader is deleted at level exit.
    ForVariables(model, "ComputationIndex::MirrorIdx",
                 [](Vexl::ModelVariable* v) { Vexl::ComputationIndex::Set(v, 1); });
}
