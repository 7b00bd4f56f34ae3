// The level's game-object definitions: the GOB section at the front of "level.dat", read in
// place, with the checkpoints of the level's "objects.ini" added behind the file's records.
#pragma once

#include <cstdint>

static_assert(sizeof(void*) == 4, "the GOB records hold 32-bit addresses");

struct NewtonInfo {
    char name[40];
    float mass;
    float anchoring;
    int32_t shape;
    int32_t material;
    float halfExtents[3];
    float radius;
    uint32_t words[2];
    char partName[40];
};
struct RenderInfo {
    char name[40];
    uint32_t word40;
    int32_t checkpoint;  // index, -1 for none
    int32_t next;        // index of the next checkpoint
    int32_t time;
};
struct TriggerInfo {
    uint32_t word0;
    char name[40];
    uint32_t words[6];
};
struct ExplodeInfo {
    uint8_t bytes[116];
};
struct PathLocInfo {
    uint8_t bytes[16];
};
// The file holds indices (-1 for none); Load turns them into addresses (null for none).
struct GOBInfoHub {
    NewtonInfo* newton;
    RenderInfo* render;
    TriggerInfo* trigger;
    ExplodeInfo* explode;
    PathLocInfo* pathLoc;
};
enum { kGobKindProp = 0, kGobKindNoDef = 2, kGobKindCheckpoint = 3 };
struct GOBInstance {
    float orientation[4];
    float position[3];
    uint16_t kind;
    uint16_t parent;  // instance index of the parent boom, 0xFFFF none
    GOBInfoHub* gob;  // kind 2 keeps the raw file value
};
struct PathVertex {
    float x, y, z;
};
struct GOBPath {
    uint32_t words[3];
    uint32_t type;  // 20: the drive path
    uint32_t word16;
    int32_t vertNum;
    uint32_t word24;
    uint32_t closed;
    PathVertex* verts;
};
static_assert(sizeof(GOBInstance) == 36 && sizeof(GOBInfoHub) == 20 && sizeof(NewtonInfo) == 120 &&
                  sizeof(RenderInfo) == 56 && sizeof(TriggerInfo) == 68 && sizeof(GOBPath) == 36,
              "GOB record sizes");

enum { kCheckpointModels = 5, kCheckpointModelSize = 20, kCheckpointTimes = 10, kEditorSlots = 8 };
enum { kModelStart, kModelCheckpoint0, kModelCheckpoint1, kModelCheckpoint2, kModelFinish };
// Read by the race rules.
extern char gCheckpointModelNames[kCheckpointModels][kCheckpointModelSize];
extern int32_t gCheckpointDifficulty[5];  // A to E
extern int32_t gCheckpointTimes[kCheckpointTimes];

class GOBDefs {
public:
    // Above this many, the "checkpoints" count of objects.ini is taken as damaged.
    enum { kMaxIniCheckpoints = 256 };

    GOBDefs();
    // With "editobjs", writes the checkpoints back to objects.ini.
    ~GOBDefs();
    // Reads the GOB section of the size bytes at file; returns where the level section starts,
    // or null for no file or a section that does not fit or holds bad indices (told in a box).
    const uint8_t* Load(const uint8_t* file, uint32_t size);
    // "editobjs": places a checkpoint in the next free editor slot; type 0 start, 1 checkpoint.
    void AddCheckpoint(const float* position, const float* orientation, int type);
    int CountPathLocs() const;
    int GetNumGobInstances() const { return mNumGobInstances; }
    int GetNumPaths() const { return mNumPaths; }
    GOBPath* GetPath(int i) const;
    GOBInstance* GetGobInstance(int i) const { return i >= 0 && i < mNumGobInstances ? &mInstances[i] : nullptr; }
    int GetNumCheckpoints() const { return mNumCheckpoints; }
    int GetNumVerts() const { return mNumVerts; }

private:
    void ReadCheckpoints(int n);
    void FillEditorSlots(int n, int e);
    bool Resolve();

    int32_t mEditorCheckpoints = 0;
    int32_t mNumGobInstances = 0, mNumGobs = 0, mNumNewtons = 0, mNumRenders = 0, mNumTriggers = 0;
    int32_t mNumExplodes = 0, mNumPathLocs = 0, mNumPaths = 0, mNumVerts = 0;
    int32_t mNumCheckpoints = 0;
    int32_t mEditorUsed = 0;
    int32_t mFileInstances = 0, mFileGobs = 0, mFileNewtons = 0, mFileRenders = 0, mFileTriggers = 0;
    NewtonInfo* mNewtons = nullptr;
    RenderInfo* mRenders = nullptr;
    TriggerInfo* mTriggers = nullptr;
    ExplodeInfo* mExplodes = nullptr;
    PathLocInfo* mPathLocs = nullptr;
    GOBInfoHub* mGobs = nullptr;
    GOBInstance* mInstances = nullptr;
    GOBPath* mPaths = nullptr;
    PathVertex* mVerts = nullptr;
    bool mEditing = false;
};

extern GOBDefs* gGOBDefs;
