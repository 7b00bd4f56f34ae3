/*
 * Turns the object section of a level file into linked tables and adds the checkpoints described
 * in INI files. Load walks the file, copies the five tables that must grow, lets ReadCheckpoints
 * and FillEditorSlots append to them, and has Resolve turn stored indices into addresses. The
 * remaining arrays stay inside the caller's buffer. In editing mode AddCheckpoint uses up spare
 * slots, and the destructor writes the checkpoints back to objects.ini before it frees the tables.
 * Model names, difficulties and times are globals that outlive the object.
 */
#include "source/sim/gob_manager/gobdefs.h"

#include <cstdio>
#include <cstring>
#include <new>

#include "source/game_objects/prop/boom.h"
#include "source/game_objects/prop/boominit.h"
#include "source/sim/gob_manager/bworld.h"
#include "source/sim/gob_manager/gobmanager.h"
#include "source/sim/gob_manager/levelmanager.h"
#include "source/sim/race/gamerules.h"
#include "port/win/crt.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/file/iniload.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/systemmanager.h"

GOBDefs* gGOBDefs = nullptr;
char gCheckpointModelNames[kCheckpointModels][kCheckpointModelSize];
// Load reads keys A to E over these values in order, so entry 0 belongs to A and entry 4 to E.
int32_t gCheckpointDifficulty[5] = {60, 45, 30, 15, 0};
// Indexed by checkpoint number; filled from the INI file and by AddCheckpoint.
int32_t gCheckpointTimes[kCheckpointTimes];

namespace {

// Key i fills row i of gCheckpointModelNames, so this order has to agree with the kModel indices
// used on that array.
const char* const kModelKeys[kCheckpointModels] = {"start", "checkpoint0", "checkpoint1", "checkpoint2", "finish"};

// Walks the counted arrays; every count is checked against the bytes left.
struct Walker {
    const uint8_t* file;
    uint32_t size;
    // Never exceeds size, which keeps the unsigned size - pos from wrapping.
    uint32_t pos = 0;
    // Stays false after the first failure. Later arrays then come back null with count 0, so Load
    // needs to test it only once, at the end.
    bool ok = true;

    template <class T>
    T* Array(int32_t* count) {
        *count = 0;
        if (!ok || size - pos < 4) return Fail<T>();
        int32_t n;
        std::memcpy(&n, file + pos, 4);
        pos += 4;
        // Dividing the bytes left avoids an overflow in n * sizeof(T). With 100 bytes left and
        // elements of 40, a count of 2 passes and 3 fails.
        if (n < 0 || uint32_t(n) > (size - pos) / sizeof(T)) return Fail<T>();
        T* first = reinterpret_cast<T*>(const_cast<uint8_t*>(file + pos));
        pos += uint32_t(n) * sizeof(T);
        *count = n;
        return first;
    }
    template <class T = void>
    T* Fail() {
        ok = false;
        return nullptr;
    }
};

// Copies count elements into a block for total and leaves the added ones zeroed. A total of 0
// still allocates one element, so null can only mean that the allocation failed. This is raw
// memory without constructors, which is why the destructor releases it with operator delete[].
template <class T>
T* Grow(const T* from, int32_t count, int32_t total, const char* name) {
    T* block = static_cast<T*>(operator new[](sizeof(T) * (total > 0 ? total : 1), name, CLASS_LEVEL));
    if (!block) return nullptr;
    std::memset(static_cast<void*>(block), 0, sizeof(T) * (total > 0 ? total : 1));
    if (count > 0) std::memcpy(static_cast<void*>(block), from, sizeof(T) * count);
    return block;
}

// Cuts the text to size - 1 characters and terminates it in every case; size must be at least 1.
void Copy(char* to, const char* from, size_t size) {
    std::strncpy(to, from, size - 1);
    to[size - 1] = 0;
}

bool Mirrored() {
    GameRules* rules = gameRules();
    return rules && rules->IsMirrorMode();
}

// An index of the file, -1 for none, turned into an address (null for none). An index out of
// range is told and refused: the field becomes null rather than an address outside the array.
template <class T>
bool ToAddress(T** field, T* base, int32_t count, const char* expression) {
    // Until Resolve runs, the pointer field holds a number, of which the low 32 bits are read as
    // signed. Each field may pass through here once only, since a second pass would take the
    // address for an index. With count 5, indices 0 to 4 become addresses, -1 becomes null and 5
    // is refused.
    const int32_t index = int32_t(reinterpret_cast<intptr_t>(*field));
    const bool valid = index >= -1 && index < count;
    SSASSERT_EXPR(valid, expression, "GOB data is corrupt\n");
    if (!valid) {
        *field = nullptr;
        return false;
    }
    *field = index < 0 ? nullptr : base + index;
    return true;
}

// Stores an index in a pointer field in the form ToAddress expects. Going through intptr_t keeps
// the sign, so -1 survives the round trip.
template <class T>
T* Raw(int32_t index) {
    return reinterpret_cast<T*>(intptr_t(index));
}

// A checkpoint's body: an immovable pole-shaped slab.
void SetCheckpointBody(NewtonInfo* newton, int32_t material, float halfHeight) {
    newton->mass = 1000000.0f;
    newton->anchoring = 1000000.0f;
    newton->shape = 1;
    newton->material = material;
    newton->halfExtents[0] = 12.0f;
    newton->halfExtents[1] = halfHeight;
    newton->halfExtents[2] = 1.0f;
    newton->radius = 13.0f;
    Copy(newton->partName, "pole", sizeof newton->partName);
}

}  // namespace

GOBDefs::GOBDefs() {}

// Returns the first byte after the section, or null if the file is missing or cut short, a path
// overruns the vertices or memory runs out. The buffer must be writable and outlive this object:
// the explode, path and vertex arrays point into it, and the paths get their vertex addresses
// written there.
const uint8_t* GOBDefs::Load(const uint8_t* file, uint32_t size) {
    if (!file) return nullptr;
    Walker w{file, size};
    // The order of these calls is the layout of the section. The first five arrays go to locals
    // because they are copied into larger tables below.
    GOBInstance* instances = w.Array<GOBInstance>(&mFileInstances);
    GOBInfoHub* gobs = w.Array<GOBInfoHub>(&mFileGobs);
    NewtonInfo* newtons = w.Array<NewtonInfo>(&mFileNewtons);
    RenderInfo* renders = w.Array<RenderInfo>(&mFileRenders);
    TriggerInfo* triggers = w.Array<TriggerInfo>(&mFileTriggers);
    mExplodes = w.Array<ExplodeInfo>(&mNumExplodes);
    mPathLocs = w.Array<PathLocInfo>(&mNumPathLocs);
    mPaths = w.Array<GOBPath>(&mNumPaths);
    mVerts = w.Array<PathVertex>(&mNumVerts);
    if (!w.ok) {
        SSASSERT(w.ok, "level.dat: the GOB section runs past the end of the file (%u bytes)", size);
        // The counts are cleared so that no loop runs over arrays that were only partly found.
        mNumExplodes = mNumPathLocs = mNumPaths = mNumVerts = 0;
        mFileInstances = mFileGobs = mFileNewtons = mFileRenders = mFileTriggers = 0;
        return nullptr;
    }
    // Paths take consecutive runs of the vertices; the runs must stay within them.
    int64_t verts = 0;
    // The 64-bit sum cannot overflow on large counts. With 10 vertices, paths of 4, 4 and 3 fail
    // at the third, which would reach 11.
    for (int i = 0; i < mNumPaths; ++i) {
        if (mPaths[i].vertNum < 0 || verts + mPaths[i].vertNum > mNumVerts) {
            SSASSERT(0, "level.dat: path %d needs more vertices than the file holds", i);
            mNumPaths = 0;
            return nullptr;
        }
        verts += mPaths[i].vertNum;
    }

    {
        IniLoadFile ini(BWorld_GetLevelDataPath("checkpoints.ini"));
        for (int i = 0; i < kCheckpointModels; ++i)
            ini.GetString("Header", kModelKeys[i], gCheckpointModelNames[i], kCheckpointModelSize);
        const char keys[][2] = {"A", "B", "C", "D", "E"};
        for (int i = 0; i < 5; ++i) ini.GetInt("Checkpoint Difficulty", keys[i], &gCheckpointDifficulty[i]);
    }
    int32_t n = 0;
    {
        IniLoadFile ini(BWorld_GetLevelDataPath("objects.ini"));
        ini.GetInt("Header", "checkpoints", &n);
    }
    if (n < 0 || n > kMaxIniCheckpoints) {
        SSASSERT(0, "objects.ini: %d checkpoints, kept to 0..%d", n, int(kMaxIniCheckpoints));
        // The count sizes every table below, so a bad one is brought into range before use and the
        // level still loads.
        n = n < 0 ? 0 : kMaxIniCheckpoints;
    }
    mNumCheckpoints = n;
    mEditing = ArgManager::IsSet(ARG_EDITOBJS) != 0;
    // Each table is laid out as file entries, then n INI checkpoints, then editor slots. With 10
    // file instances and n = 3, the checkpoints take 10 to 12 and the first editor slot is 13. The
    // tables are not enlarged later, so the addresses stored by Resolve stay good.
    const int e = mEditing ? kEditorSlots : 0;
    mNumGobInstances = mFileInstances + n + e;
    mNumGobs = mFileGobs + n + e;
    mNumNewtons = mFileNewtons + n + e;
    mNumRenders = mFileRenders + n + e;
    mNumTriggers = mFileTriggers + n + e;
    mInstances = Grow(instances, mFileInstances, mNumGobInstances, "GOBInstance");
    mGobs = Grow(gobs, mFileGobs, mNumGobs, "GOBInfoHub");
    mNewtons = Grow(newtons, mFileNewtons, mNumNewtons, "NewtonInfo");
    mRenders = Grow(renders, mFileRenders, mNumRenders, "RenderInfo");
    mTriggers = Grow(triggers, mFileTriggers, mNumTriggers, "TriggerInfo");
    if (!mInstances || !mGobs || !mNewtons || !mRenders || !mTriggers) {
        SSASSERT(0, "GOBDefs: out of memory");
        mNumGobInstances = mNumGobs = mNumNewtons = mNumRenders = mNumTriggers = 0;
        return nullptr;
    }
    // The appended entries hold indices just like those from the file, so both fill steps have to
    // come before Resolve.
    ReadCheckpoints(n);
    if (e) FillEditorSlots(n, e);
    Resolve();  // bad indices are told and become null; the rest of the level stays usable

    // The runs were checked against the vertex count above, so next cannot pass the end of the
    // array.
    PathVertex* next = mVerts;
    for (int i = 0; i < mNumPaths; ++i) {
        mPaths[i].verts = next;
        next += mPaths[i].vertNum;
    }
    return file + w.pos;
}

// Converts every index field and returns false if one was refused. The &= does not short-circuit,
// so the remaining fields are still converted after a bad one. It must run exactly once, after the
// tables are filled.
bool GOBDefs::Resolve() {
    bool ok = true;
    for (int i = 0; i < mNumGobs; ++i) {
        GOBInfoHub* gobInfo = &mGobs[i];
        ok &= ToAddress(&gobInfo->newton, mNewtons, mNumNewtons, "gobInfo->newton >= -1 && gobInfo->newton < mNumNewtons");
        ok &= ToAddress(&gobInfo->render, mRenders, mNumRenders, "gobInfo->render >= -1 && gobInfo->render < mNumRenders");
        ok &= ToAddress(&gobInfo->trigger, mTriggers, mNumTriggers,
                        "gobInfo->trigger >= -1 && gobInfo->trigger < mNumTriggers");
        ok &= ToAddress(&gobInfo->explode, mExplodes, mNumExplodes,
                        "gobInfo->explode >= -1 && gobInfo->explode < mNumExplodes");
        ok &= ToAddress(&gobInfo->pathLoc, mPathLocs, mNumPathLocs,
                        "gobInfo->pathLoc >= -1 && gobInfo->pathLoc < mNumPathLocs");
    }
    for (int i = 0; i < mNumGobInstances; ++i) {
        GOBInstance* gobInfo = &mInstances[i];
        // The gob field of such an instance is left unconverted, so readers have to test kind
        // before they follow it.
        if (gobInfo->kind == kGobKindNoDef) continue;
        if (!ToAddress(&gobInfo->gob, mGobs, mNumGobs, "gobInfo->gob >= -1 && gobInfo->gob < mNumGobs")) {
            ok = false;
            continue;
        }
        if (gobInfo->kind != kGobKindCheckpoint || !gobInfo->gob) continue;
        TriggerInfo* trigger = gobInfo->gob->trigger;
        RenderInfo* render = gobInfo->gob->render;
        if (!trigger || !render) continue;
        // A name from the file may lack its terminator, and strstr would run past the field.
        trigger->name[sizeof trigger->name - 1] = 0;
        // "Checkpoint Start" takes the start model and "Checkpoint Type 0" the first checkpoint
        // model. The "Checkpoint 0" given to INI checkpoints matches neither, so those keep the
        // model from their own section.
        if (std::strstr(trigger->name, "Start"))
            Copy(render->name, gCheckpointModelNames[kModelStart], sizeof render->name);
        else if (std::strstr(trigger->name, "Type 0"))
            Copy(render->name, gCheckpointModelNames[kModelCheckpoint0], sizeof render->name);
    }
    return ok;
}

// Fills the n entries after the file's own in all five tables, giving each checkpoint a hub, body,
// model and trigger to itself. The mirror keys replace the plain ones when the rules say mirror
// mode.
void GOBDefs::ReadCheckpoints(int n) {
    IniLoadFile ini(BWorld_GetLevelDataPath("objects.ini"));
    const bool mirror = Mirrored();
    for (int i = 0; i < n; ++i) {
        char section[32];
        std::snprintf(section, sizeof section, "Checkpoint%d", i);
        GOBInstance* inst = &mInstances[mFileInstances + i];
        const char* const orient[4] = {"orientationX", "orientationY", "orientationZ", "orientationW"};
        const char* const pos[3] = {"positionX", "positionY", "positionZ"};
        for (int k = 0; k < 4; ++k) ini.GetFloat(section, orient[k], &inst->orientation[k]);
        for (int k = 0; k < 3; ++k) ini.GetFloat(section, pos[k], &inst->position[k]);
        inst->kind = kGobKindCheckpoint;
        inst->parent = 0xFFFF;
        inst->gob = Raw<GOBInfoHub>(mFileGobs + i);
        GOBInfoHub* hub = &mGobs[mFileGobs + i];
        hub->newton = Raw<NewtonInfo>(mFileNewtons + i);
        hub->render = Raw<RenderInfo>(mFileRenders + i);
        hub->trigger = Raw<TriggerInfo>(mFileTriggers + i);
        hub->explode = Raw<ExplodeInfo>(-1);
        hub->pathLoc = Raw<PathLocInfo>(-1);
        NewtonInfo* newton = &mNewtons[mFileNewtons + i];
        std::snprintf(newton->name, sizeof newton->name, "Checkpoint%d", i);
        SetCheckpointBody(newton, 8, 10.0f);
        RenderInfo* render = &mRenders[mFileRenders + i];
        ini.GetString(section, mirror ? "mirrorgeom" : "geom", render->name, sizeof render->name);
        render->word40 = 0;
        render->checkpoint = i;
        // Links the checkpoints into a ring: with n = 3 the values are 1, 2 and 0.
        render->next = i + 1 < n ? i + 1 : 0;
        ini.GetInt(section, "CheckpointTime", &render->time);
        // The time stays in the render entry even when the checkpoint number is beyond this array.
        if (i < kCheckpointTimes) gCheckpointTimes[i] = render->time;
        TriggerInfo* trigger = &mTriggers[mFileTriggers + i];
        trigger->word0 = 1;
        char type[32] = "";
        ini.GetString(section, "type", type, sizeof type);
        // The comparison ignores case, so the "Start" and "Checkpoint" written by the destructor
        // are read back. A type that matches no branch leaves the trigger name empty, as Grow
        // zeroed it.
        if (!_stricmp(type, "start")) {
            Copy(trigger->name, "Checkpoint Start", sizeof trigger->name);
            // The start section also sets the shared model names, replacing those from
            // checkpoints.ini. Resolve uses them afterwards for the render names.
            ini.GetString(section, mirror ? "mirrorstart" : "start", gCheckpointModelNames[kModelStart], kCheckpointModelSize);
            ini.GetString(section, mirror ? "mirrorgeom" : "geom", gCheckpointModelNames[kModelCheckpoint0],
                          kCheckpointModelSize);
            ini.GetString(section, mirror ? "mirrorfinish" : "finish", gCheckpointModelNames[kModelFinish],
                          kCheckpointModelSize);
        } else if (!_stricmp(type, "checkpoint")) {
            Copy(trigger->name, "Checkpoint 0", sizeof trigger->name);
        } else if (!_stricmp(type, "finish")) {
            Copy(trigger->name, "Checkpoint Finish", sizeof trigger->name);
        }
    }
}

// Prepares e complete but unused checkpoints behind the n from the INI file, so that AddCheckpoint
// needs no allocation and only overwrites the details.
void GOBDefs::FillEditorSlots(int n, int e) {
    for (int j = 0; j < e; ++j) {
        GOBInstance* inst = &mInstances[mFileInstances + n + j];
        const float q[4] = {0, 1, 0, 0};
        std::memcpy(inst->orientation, q, sizeof q);
        inst->kind = kGobKindCheckpoint;
        inst->parent = 0xFFFF;
        inst->gob = Raw<GOBInfoHub>(mFileGobs + n + j);
        GOBInfoHub* hub = &mGobs[mFileGobs + n + j];
        hub->newton = Raw<NewtonInfo>(mFileNewtons + n + j);
        hub->render = Raw<RenderInfo>(mFileRenders + n + j);
        hub->trigger = Raw<TriggerInfo>(mFileTriggers + n + j);
        hub->explode = Raw<ExplodeInfo>(-1);
        hub->pathLoc = Raw<PathLocInfo>(-1);
        NewtonInfo* newton = &mNewtons[mFileNewtons + n + j];
        std::snprintf(newton->name, sizeof newton->name, "CheckPoint%d", n + j);
        SetCheckpointBody(newton, 4, 5.0f);
        RenderInfo* render = &mRenders[mFileRenders + n + j];
        Copy(render->name, "000001", sizeof render->name);
        // Keeps an unused slot out of the search in AddCheckpoint, which looks for numbers from 0
        // upward.
        render->checkpoint = -1;
        render->next = 0;
        render->time = 30;
        TriggerInfo* trigger = &mTriggers[mFileTriggers + n + j];
        trigger->word0 = 1;
        std::snprintf(trigger->name, sizeof trigger->name, "Checkpoint Type %d", j);
    }
}

// Turns the next spare slot into a checkpoint at the given place. It does nothing outside editing
// mode, before the tables exist, or when the slots or checkpoint times are used up. A type other
// than 0 or 1 keeps the names the slot already has.
void GOBDefs::AddCheckpoint(const float* position, const float* orientation, int type) {
    if (!mEditing || !mInstances || mEditorUsed >= kEditorSlots || mEditorCheckpoints >= kCheckpointTimes) return;
    const int k = mEditorCheckpoints;
    GOBInstance* gobPtr = &mInstances[mFileInstances + mNumCheckpoints + mEditorUsed];
    SSASSERT(gobPtr, "gobPtr");
    SSASSERT(gobPtr->gob, "gobPtr->gob");
    // Resolve leaves null where an index was refused, so the links are tested again before use.
    if (!gobPtr->gob) return;
    GOBInfoHub* gobInfo = gobPtr->gob;
    SSASSERT(gobInfo->newton, "gobInfo->newton");
    if (!gobInfo->newton || !gobInfo->render || !gobInfo->trigger) return;
    std::memcpy(gobPtr->position, position, sizeof gobPtr->position);
    std::memcpy(gobPtr->orientation, orientation, sizeof gobPtr->orientation);
    std::snprintf(gobInfo->newton->name, sizeof gobInfo->newton->name, "CheckPoint%d", k);
    if (type == 0) {
        Copy(gobInfo->trigger->name, "Checkpoint Start", sizeof gobInfo->trigger->name);
        Copy(gobInfo->render->name, gCheckpointModelNames[kModelStart], sizeof gobInfo->render->name);
    } else if (type == 1) {
        Copy(gobInfo->trigger->name, "Checkpoint Type 0", sizeof gobInfo->trigger->name);
        Copy(gobInfo->render->name, gCheckpointModelNames[kModelCheckpoint0], sizeof gobInfo->render->name);
    }
    // The new checkpoint leads back to 0 and so closes the ring.
    gobInfo->render->next = 0;
    gobInfo->render->time = 30;
    gobInfo->render->checkpoint = k;
    gCheckpointTimes[k] = 30;
    // The slot's boom shows the checkpoint's model.
    Boom* boom = gGOBDatabase ? gGOBDatabase->GetBoom(int(gobPtr - mInstances)) : nullptr;
    // The lookup goes by render name, so it has to follow the naming above.
    LevelManager* levels = levelManager();
    if (boom && levels) levels->FindCheckpointRenderObject(&boom->m_model, gobInfo->render->name);
    // The predecessor used to close the ring and now leads here. Adding number 2 changes the next
    // of number 1 from 0 to 2.
    for (int i = 0; i < mNumRenders; ++i)
        if (k > 0 && mRenders[i].checkpoint == k - 1) mRenders[i].next = k;
    // Advanced only at the end, so an early return does not use up a slot.
    ++mEditorUsed;
    ++mEditorCheckpoints;
    Boom_Restart();
}

// Saves the checkpoints when editing, then frees the five grown tables. Saving comes first because
// it reads them. The other arrays belong to the file buffer and are not freed here.
GOBDefs::~GOBDefs() {
    if (mEditing && mInstances) {
        IniLoadFile ini(BWorld_GetLevelDataPath("objects.ini"));
        // Used editor slots directly follow the INI checkpoints, so one index covers both. With 3
        // from the file and 2 added, the new sections are Checkpoint3 and Checkpoint4; untouched
        // slots are not written.
        const int count = mNumCheckpoints + mEditorUsed;
        ini.SetInt("Header", "Checkpoints", count);
        for (int i = 0; i < count; ++i) {
            const GOBInstance* inst = &mInstances[mFileInstances + i];
            const GOBInfoHub* hub = inst->gob;
            if (!hub || !hub->render || !hub->trigger) continue;
            char section[32];
            std::snprintf(section, sizeof section, "Checkpoint%d", i);
            const char* const orient[4] = {"orientationX", "orientationY", "orientationZ", "orientationW"};
            const char* const pos[3] = {"positionX", "positionY", "positionZ"};
            for (int k = 0; k < 4; ++k) ini.SetFloat(section, orient[k], inst->orientation[k], 6);
            for (int k = 0; k < 3; ++k) ini.SetFloat(section, pos[k], inst->position[k], 6);
            ini.SetInt(section, "CheckpointTime", hub->render->time);
            char name[41];
            Copy(name, hub->render->name, sizeof name);
            if (!_stricmp(hub->trigger->name, "Checkpoint Start")) {
                ini.SetString(section, "type", "Start");
                ini.SetString(section, "start", gCheckpointModelNames[kModelStart]);
                // Resolve has replaced this render name with the start model, so geom comes from
                // the shared name that ReadCheckpoints filled from the same key.
                ini.SetString(section, "geom", gCheckpointModelNames[kModelCheckpoint0]);
                ini.SetString(section, "finish", gCheckpointModelNames[kModelFinish]);
            } else {
                ini.SetString(section, "type", "Checkpoint");
                ini.SetString(section, "geom", name);
            }
        }
    }
    operator delete[](mInstances);
    operator delete[](mGobs);
    operator delete[](mNewtons);
    operator delete[](mRenders);
    operator delete[](mTriggers);
}

// Counts instances rather than definitions: two instances sharing a gob with a path location count
// as 2. It relies on Resolve having run, because before that a gob field is an index.
int GOBDefs::CountPathLocs() const {
    int count = 0;
    for (int i = 0; i < mNumGobInstances; ++i)
        if (mInstances[i].kind != kGobKindNoDef && mInstances[i].gob && mInstances[i].gob->pathLoc) ++count;
    return count;
}

// A bad index raises the assertion and gives null, so callers have to be ready for null.
GOBPath* GOBDefs::GetPath(int i) const {
    SSASSERT(i >= 0 && i < mNumPaths, "bad path index");
    return i >= 0 && i < mNumPaths ? &mPaths[i] : nullptr;
}
