// The level manager: a level's data, loaded with the race. "level.dat" holds the game-object
// section and behind it the level section, whose lists of placed markers are used in place.
#pragma once

#include <cstdint>

#include "source/utilities/system_init/gamesystem.h"

static_assert(sizeof(void*) == 4, "the level records hold 32-bit addresses");

namespace Vexl {
class DynamicLoader;
class Model;
}  // namespace Vexl
struct RenderObject;

enum {
    locatorTypeStart,
    locatorTypeCopSpawn,
    locatorTypeArrest,
    locatorTypeRoadblock,
    locatorTypeSun,
    locatorTypeLap,
    kNumLocatorTypes
};

struct LevelLocator {
    float position[3];  // z negated at load
    float orientation[4];
    int32_t careerMode;   // -1 every game, else 0, 1 or 2
    int32_t careerEvent;  // -1 every game, else the career tree event
};
struct LevelLandmark {
    float position[3];
    float radius;
    int32_t locationId;
};
enum { kAiTriggerArea = 2 };
struct LevelAiTrigger {
    uint8_t word0[4];
    uint8_t kind;  // kAiTriggerArea: four corners
    uint8_t bytes5[15];
    float z;  // negated at load
    uint8_t bytes24[28];
    float corners[4][3];
    char name[40];
};
struct LevelParticleEmitter {
    uint8_t bytes0[84];
    char name[96];
};
struct LevelParticleInstance {
    uint8_t bytes[192];
};
struct LevelDebrisEmitter {
    uint8_t bytes0[16];
    char name[40];
};
struct LevelActor {
    uint8_t bytes[124];
};
struct LevelActorPath {
    uint8_t bytes0[16];
    char name[52];
    int32_t vertNum;
    float* verts;  // set at load: 12 bytes per vertex in the vertex block
};
struct LevelStaticObject {
    float corners[4][2];  // x, z
    uint8_t bytes32[12];
};
struct LevelSwapableTextureObject {
    uint8_t bytes0[4];
    char name[96];
};
struct LevelSoundLocator {
    uint8_t bytes0[12];
    float z;  // negated at load
};
static_assert(sizeof(LevelLocator) == 36 && sizeof(LevelLandmark) == 20 && sizeof(LevelAiTrigger) == 140 &&
                  sizeof(LevelParticleEmitter) == 180 && sizeof(LevelParticleInstance) == 192 &&
                  sizeof(LevelDebrisEmitter) == 56 && sizeof(LevelActor) == 124 && sizeof(LevelActorPath) == 76 &&
                  sizeof(LevelStaticObject) == 44 && sizeof(LevelSwapableTextureObject) == 100 &&
                  sizeof(LevelSoundLocator) == 16,
              "level record sizes");

// The header of the level section: offsets count from its start.
struct LevelSectionHeader {
    int32_t locatorCount[kNumLocatorTypes];
    uint32_t locatorOffset[kNumLocatorTypes];
    int32_t landmarkCount;
    uint32_t landmarkOffset;
    int32_t aiTriggerCount;
    uint32_t aiTriggerOffset;
    int32_t debrisEmitterCount;
    uint32_t debrisEmitterOffset;
    uint32_t unused72[2];
    int32_t staticObjectCount;
    uint32_t staticObjectOffset;
    int32_t actorCount;
    uint32_t actorOffset;
    int32_t actorPathCount;
    uint32_t actorPathOffset;
    int32_t swapableTextureObjectCount;
    uint32_t swapableTextureObjectOffset;
    int32_t soundLocatorCount;
    uint32_t soundLocatorOffset;
    int32_t particleInstanceCount;
    int32_t particleEmitterCount;
    uint32_t particleEmitterOffset;
    uint32_t particleInstanceOffset;
    uint32_t vertBlockOffset;
};
static_assert(sizeof(LevelSectionHeader) == 140, "level section header");

// Pairs of drive-path slices (start, end) that the race rules treat as critical: the race's speed
// trap runs between them. Read with the level and kept until the next one.
enum { kMaxCriticalRaceSections = 10 };
extern int32_t gCriticalRaceSections[kMaxCriticalRaceSections][2];
extern int32_t gNumCriticalRaceSections;

class LevelManager : public GameSystem {
public:
    LevelManager();
    void SystemInit() override {}
    void SystemDeInit() override {}
    // Loads "level.dat", the level's shapes and models and the critical race sections.
    void LevelInit() override;
    void LevelDeInit() override;
    void LevelReset() override {}

    bool isInit() const { return m_isInit != 0; }

    int getNumLocators(int list) const;
    // 0 when i is not a valid index of the list.
    LevelLocator* GetLocator(int list, int i) const;
    int GetNumLandmarks() const { return m_numLandmarks; }
    LevelLandmark* GetLandmark(int i) const;
    // The location id of the first landmark whose radius is larger than its distance from the
    // point, or -1.
    int FindLandmarkId(const float* point) const;

    int GetNumAiTriggers() const { return m_numAiTriggers; }
    LevelAiTrigger* GetAiTrigger(int i) const;
    LevelAiTrigger* FindAiTrigger(const char* name) const;

    int GetNumDebrisEmitters() const { return m_numDebrisEmitters; }
    LevelDebrisEmitter* GetDebrisEmitter(int i) const;
    LevelDebrisEmitter* FindDebrisEmitter(const char* name) const;
    int FindDebrisEmitterIndex(const char* name) const;

    int GetNumParticleEmitters() const { return m_numParticleEmitters; }
    LevelParticleEmitter* GetParticleEmitter(int i) const;
    int FindParticleEmitterIndex(const char* name) const;
    void BuildParticleEmitterCRCs();
    int FindParticleEmitterByCRC(uint32_t crc) const;

    int GetNumParticleInstances() const { return m_numParticleInstances; }
    LevelParticleInstance* GetParticleInstance(int i) const;
    int GetNumActors() const { return m_actorNum; }
    LevelActor* GetActor(int i) const;
    int GetNumActorPaths() const { return m_numActorPaths; }
    LevelActorPath* GetActorPath(int i) const;
    int FindActorPathIndex(const char* name) const;
    int GetNumStaticObjects() const { return m_numStaticObjects; }
    LevelStaticObject* GetStaticObject(int ix) const;
    int GetNumSwapableTextureObjects() const { return m_numSwapableTextureObjects; }
    LevelSwapableTextureObject* GetSwapableTextureObject(int ix) const;
    LevelSwapableTextureObject* FindSwapableTextureObject(const char* name) const;
    int FindSwapableTextureObjectIndex(const char* name) const;
    int GetNumSoundLocators() const { return m_numSoundLocators; }
    LevelSoundLocator* GetSoundLocator(int index) const;

    // Model look-ups by name in the level's models and in the checkpoint models; a miss is
    // printed and gives 0.
    void AttachRenderObject(RenderObject* renderObject, const char* name);
    void FindRenderObject(Vexl::Model** model, const char* name);
    void FindCheckpointRenderObject(Vexl::Model** model, const char* name);
    void PrepareModel(Vexl::Model* model);
    void MirrorModel(Vexl::Model* model);

    Vexl::DynamicLoader* GetLevelModel() const { return m_levelModel; }
    Vexl::DynamicLoader* GetCheckpointModel() const { return m_checkpointModel; }
    void* GetLevelShapes() const { return m_levelShapes; }
    void* GetCheckpointShapes() const { return m_checkpointShapes; }

    // Turns every kind-2 trigger area into its longest diagonal, with z negated.
    void ConvertAiTriggerAreas();

private:
    void Clear();
    bool ReadLevelSection(const uint8_t* section, uint32_t size);
    void FilterLocators();
    void LoadModels(const char* shapeFile, const char* modelFile, void** shapes, void** modelData,
                    Vexl::DynamicLoader** model);
    void ReadCriticalRaceSections();
    Vexl::Model* Lookup(Vexl::DynamicLoader* loader, const char* name, bool checkpoint);

    uint32_t* m_particleEmitterCRCs;  // gParticleEmitterCRCs
    uint8_t m_isInit;
    uint8_t* m_levelData;
    void* m_levelModelData;
    void* m_checkpointModelData;
    Vexl::DynamicLoader* m_levelModel;
    Vexl::DynamicLoader* m_checkpointModel;
    void* m_levelShapes;
    void* m_checkpointShapes;
    int32_t m_numLocators[kNumLocatorTypes];
    LevelLocator* m_locatorList[kNumLocatorTypes];
    int32_t m_numLandmarks;
    LevelLandmark* m_landmarkList;
    int32_t m_numAiTriggers;
    LevelAiTrigger* m_aiTriggerList;
    int32_t m_numDebrisEmitters;
    LevelDebrisEmitter* m_debrisEmitterList;
    int32_t m_numParticleInstances;
    LevelParticleInstance* m_particleInstanceList;
    int32_t m_numParticleEmitters;
    LevelParticleEmitter* m_particleEmitterList;
    int32_t m_actorNum;
    LevelActor* m_actorList;
    int32_t m_numActorPaths;
    LevelActorPath* m_actorPathList;
    int32_t m_numStaticObjects;
    LevelStaticObject* m_staticObjectList;
    int32_t m_numSwapableTextureObjects;
    LevelSwapableTextureObject* m_swapableTextureObjectList;
    int32_t m_numSoundLocators;
    LevelSoundLocator* m_soundLocatorList;
};

