/*
 * Builds the booms, spline paths, path-location slots and drive-path distances of a level from
 * gGOBDefs, then updates, draws and looks them up. The definitions must be loaded before the
 * constructor runs and must outlive the manager, because the booms and the drive path keep
 * pointers into them. InitBooms and BuildBoomCRCs are separate steps after construction. Update
 * and RenderNearView share the walk over the global list and the grid cells nearby. The slice
 * methods keep no state: the caller holds the slice and passes it back in.
 */
#include "source/sim/gob_manager/gobmanager.h"

#include <cmath>
#include <cstring>
#include <new>

#include "cmn/tarn/vecmath.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/common/baseobj.h"
#include "source/game_objects/common/newton.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/game_objects/prop/boom.h"
#include "source/game_objects/track/bworldsim.h"
#include "source/game_objects/track/staticrefs.h"
#include "source/sim/gob_manager/gobdefs.h"
#include "source/utilities/ai_path/aisplinepath.h"
#include "source/utilities/animation/charactersystem.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/scripting/crc.h"
#include "source/utilities/system_init/systemmanager.h"
#include "vexl/viewport.h"

GOBManager* gGOBDatabase = nullptr;

namespace {

// The 7 x 7 cells around a cell, row by row; an object's successor is read before it runs, so
// it may unlink itself.
template <class F>
void ForNearObjects(int cx, int cz, F&& visit) {
    for (int z = cz - 3; z <= cz + 3; ++z)
        for (int x = cx - 3; x <= cx + 3; ++x) {
            BaseObjList* cell = StaticRefs_GetCell(x, z);
            for (BaseObj* obj = cell ? cell->First() : nullptr; obj;) {
                // This covers only obj itself: a visit must not unlink the object that follows, or
                // the walk would go on from a stale pointer.
                BaseObj* next = obj->Next();
                visit(obj);
                obj = next;
            }
        }
}

template <class F>
void ForGlobal(F&& visit) {
    for (BaseObj* obj = StaticRefs_GetGlobalList()->First(); obj;) {
        BaseObj* next = obj->Next();
        visit(obj);
        obj = next;
    }
}

float HorizontalDistSq(const PathVertex& v, const float* p) {
    const float dx = v.x - p[0];
    const float dz = v.z - p[2];
    return dx * dx + dz * dz;
}

// Height counts here, unlike in HorizontalDistSq: (0,0,0) to (3,4,0) gives 5.
float Distance(const PathVertex& a, const PathVertex& b) {
    const float d[3] = {b.x - a.x, b.y - a.y, b.z - a.z};
    return v3length(d);
}

// The eye of a view in the simulation frame the grid is filed in: the view matrix maps it, in
// the render frame (z negated), to the origin.
void ViewPosition(Vexl::ViewPort* view, float* out) {
    const float* m = view->GetViewMatrix()->Data();
    // Takes the translation back through the transposed rotation, which is the inverse only while
    // the matrix has no scale. With no rotation and a translation of (-500, 0, 500) this gives
    // (500, 0, -500), and the flip below makes z 500.
    for (int j = 0; j < 3; ++j) out[j] = -(m[12] * m[j * 4] + m[13] * m[j * 4 + 1] + m[14] * m[j * 4 + 2]);
    out[2] = -out[2];
}

}  // namespace

GOBManager::GOBManager()
    : mPathLocCursor(0),
      mNumBooms(0),
      mNumPaths(0),
      mNumPathLocs(0),
      mBooms(nullptr),
      mPaths(nullptr),
      mPathLocs(nullptr),
      mDrivePath(nullptr),
      mDrivePathDists(nullptr),
      mDrivePathLength(-1.0f),
      mBoomCRCs(nullptr) {
    GOBDefs* defs = gGOBDefs;
    if (!defs) return;
    const int numPaths = defs->GetNumPaths();
    for (int i = 0; i < numPaths && !mDrivePath; ++i) {
        GOBPath* path = defs->GetPath(i);
        if (path && path->type == 20) mDrivePath = path;
    }
    // A type 20 path without vertices stays the drive path, but gets no distances and keeps the
    // length -1.
    if (mDrivePath && mDrivePath->vertNum > 0 && mDrivePath->verts) {
        const int n = mDrivePath->vertNum;
        const PathVertex* v = mDrivePath->verts;
        mDrivePathDists = new ("Drive Path Dists", CLASS_LEVEL) float[n];
        if (mDrivePathDists) {
            mDrivePathDists[0] = 0.0f;
            for (int i = 1; i < n; ++i) mDrivePathDists[i] = mDrivePathDists[i - 1] + Distance(v[i - 1], v[i]);
            // The closing leg back to vertex 0 is added only to the length: a square of side 10
            // has distances 0, 10, 20, 30 and length 40.
            mDrivePathLength = mDrivePathDists[n - 1] + Distance(v[n - 1], v[0]);
        }
    }
    if (numPaths > 0) {
        mPaths = new ("Path Data", CLASS_LEVEL) AISplinePath[numPaths];
        if (mPaths) {
            // Counts are set only once their array exists, so after a failed allocation the range
            // checks in the accessors give null.
            mNumPaths = numPaths;
            for (int i = 0; i < numPaths; ++i) mPaths[i].Build(defs->GetPath(i));
        }
    }
    // Two hubs that share one path-location record still count as two, so each gets its own slot.
    const int numPathLocs = defs->CountPathLocs();
    if (numPathLocs > 0) {
        mPathLocs = new ("Path Locs", CLASS_LEVEL) GOBPathLoc[numPathLocs]();
        if (mPathLocs) mNumPathLocs = numPathLocs;
    }
    const int numBooms = defs->GetNumGobInstances();
    if (numBooms > 0) {
        mBooms = new ("booms", CLASS_LEVEL) Boom[numBooms];
        mBoomCRCs = new ("boomCRCs", CLASS_LEVEL) uint32_t[numBooms];
        if (mBooms && mBoomCRCs) {
            mNumBooms = numBooms;
            // Trigger names are read through this pointer, so lookups by name work even before
            // InitBooms.
            for (int i = 0; i < numBooms; ++i) mBooms[i].m_instance = defs->GetGobInstance(i);
        }
    }
}

// Each array is tested by itself, as the constructor may have made only some. The drive path and
// the instances belong to the definitions and are not freed here.
GOBManager::~GOBManager() {
    printf_Link("GOBManager deconstruct\n");
    if (mPaths) {
        printf_Link("mPaths\n");
        delete[] mPaths;
    }
    if (mDrivePathDists) {
        printf_Link("mDrivePathDists\n");
        delete[] mDrivePathDists;
    }
    if (mPathLocs) {
        printf_Link("mPathLocs\n");
        delete[] mPathLocs;
    }
    if (mBooms) {
        printf_Link("mBooms\n");
        delete[] mBooms;
    }
    if (mBoomCRCs) {
        printf_Link("mBoomCRCs\n");
        delete[] mBoomCRCs;
    }
    printf_Link("GOBManager deconstruct end\n");
}

Boom* GOBManager::GetBoom(int i) const { return i >= 0 && i < mNumBooms ? &mBooms[i] : nullptr; }

AISplinePath* GOBManager::GetPathData(int i) const { return i >= 0 && i < mNumPaths ? &mPaths[i] : nullptr; }

void GOBManager::InitBooms() {
    for (int i = 0; i < mNumBooms; ++i) mBooms[i].InitFromGob(i);
}

void GOBManager::Update() {
    CallTrace_Note("GOBManager::Update", mNumBooms);
    if (CharacterSystem* characters = characterSystem()) characters->UpdateActors();
    UpdateBoomNewtons();
    ForGlobal([](BaseObj* obj) { obj->Update(); });
    Car_tObj* car = getHumanCarObj(0);
    // Without a player car or its body, the objects in the grid cells are not updated in this
    // step.
    if (car && car->m_body) {
        int cx, cz;
        StaticRefs_CellFromPosition(Newton::Getposition(car->m_body), &cx, &cz);
        ForNearObjects(cx, cz, [](BaseObj* obj) { obj->Update(); });
    }
    // Refiling waits until the walks are done: an object moved during them into a cell still to
    // come would be updated twice.
    StaticRefs_RefileMoved();
}

void GOBManager::RenderNearView(Vexl::ViewPort* view, int argument) {
    SSASSERT(view, "view");
    if (!view) return;
    if (CharacterSystem* characters = characterSystem()) characters->DrawActors(view, argument);
    ForGlobal([&](BaseObj* obj) { obj->Draw(view, argument); });
    float eye[3];
    // The grid needs the simulation frame. At 50 units a cell, an eye at z = 500 lies in row 42;
    // without the flip, row 22 would be drawn.
    ViewPosition(view, eye);
    int cx, cz;
    StaticRefs_CellFromPosition(eye, &cx, &cz);
    ForNearObjects(cx, cz, [&](BaseObj* obj) { obj->Draw(view, argument); });
}

void GOBManager::UpdateBoomNewtons() {
    const int highest = Newton_GetHighestSlot();
    for (int i = 0; i <= highest; ++i) {
        if (!Newton_IsUsed(i)) continue;
        Newton* body = Newton_GetSlot(i);
        if (!Newton::IsActive(body) || body->ownerKind != kNewtonOwnerBoom) continue;
        Boom* boom = static_cast<Boom*>(body->owner);
        if (!boom) {
            SSASSERT(boom, "this newton says it's a boom, but has a null parent");
            continue;
        }
        // The boom may give up its body in this call, so body must not be used after it.
        boom->UpdateActive();
    }
}

GOBPathLoc* GOBManager::NextPathLoc() { return mPathLocCursor < mNumPathLocs ? &mPathLocs[mPathLocCursor++] : nullptr; }

int GOBManager::FindBoomByTriggerName(const char* name) const {
    if (!name) return -1;
    for (int i = 0; i < mNumBooms; ++i) {
        const char* trigger = mBooms[i].GetTriggerName();
        // The bound keeps the compare inside a 40-byte field that may have no terminator. The
        // length test rejects a name of 40 or more characters, which could otherwise match on its
        // first 40 alone. Case matters, and the lowest index wins among duplicates.
        if (trigger && std::strncmp(trigger, name, sizeof(TriggerInfo::name)) == 0 &&
            std::strlen(name) < sizeof(TriggerInfo::name))
            return i;
    }
    return -1;
}

void GOBManager::BuildBoomCRCs() {
    if (!mBoomCRCs) return;
    CRCSystem* crc = GetCRCSystem();
    for (int i = 0; i < mNumBooms; ++i) {
        const char* trigger = mBooms[i].GetTriggerName();
        // The extra zero byte ends a name that fills all 40 bytes, so StringCRC stops there.
        char name[sizeof(TriggerInfo::name) + 1] = {};
        if (trigger) std::memcpy(name, trigger, sizeof(TriggerInfo::name));
        mBoomCRCs[i] = trigger && crc ? crc->StringCRC(name) : 0;
    }
}

int GOBManager::FindBoomByCRC(uint32_t crc) const {
    // BuildBoomCRCs must have run first; until then the array has not been filled. A trigger
    // renamed later keeps its old CRC until the next build.
    if (mBoomCRCs)
        for (int i = 0; i < mNumBooms; ++i)
            if (mBoomCRCs[i] == crc) return i;
    DebugPrintf("Bad Boom\n");
    return -1;
}

int GOBManager::GetNumSlices() const { return mDrivePath ? mDrivePath->vertNum : 0; }

int GOBManager::FindNearestSlice(const float* p) const {
    // Without a usable path the answer is 0, which is also a valid slice; GetNumSlices tells the
    // two apart.
    if (!mDrivePath || mDrivePath->vertNum <= 0 || !mDrivePath->verts) return 0;
    int best = 0;
    float bestDist = HorizontalDistSq(mDrivePath->verts[0], p);
    for (int i = 1; i < mDrivePath->vertNum; ++i) {
        const float d = HorizontalDistSq(mDrivePath->verts[i], p);
        if (d < bestDist) {
            bestDist = d;
            best = i;
        }
    }
    return best;
}

int GOBManager::UpdatePathPosition(const float* p, int slice) const {
    if (!mDrivePath || mDrivePath->vertNum <= 0 || !mDrivePath->verts) return 0;
    const int n = mDrivePath->vertNum;
    const int point1 = slice;
    SSASSERT(point1 >= 0 && point1 < mDrivePath->vertNum, "UpdatePathPosition is being called from a bad slice num:%d\n",
             slice);
    if (!(point1 >= 0 && point1 < mDrivePath->vertNum)) {
        // A full search finds the point a valid slice again.
        return FindNearestSlice(p);
    }
    const int prev = slice == 0 ? n - 1 : slice - 1;
    const int next = slice == n - 1 ? 0 : slice + 1;
    const float dPrev = HorizontalDistSq(mDrivePath->verts[prev], p);
    const float dCur = HorizontalDistSq(mDrivePath->verts[slice], p);
    const float dNext = HorizontalDistSq(mDrivePath->verts[next], p);
    // The limit is squared, about 122 units. From slice 0 at x = 0, the point (50, 200) gives 2500
    // + 40000 = 42500, so all vertices are searched. Closer in, a call moves at most one slice, so
    // it must run often enough to keep up.
    if (dCur > kLostDistanceSq) return FindNearestSlice(p);
    if (dCur < dPrev && dCur < dNext) return slice;
    if (dNext < dCur && dNext < dPrev) return next;
    // Both tests above are strict, so ties end here. With vertices 10 apart, x = 45 from slice 5
    // is 5 away from both 4 and 5, and the result is 4.
    return prev;
}

void GOBManager::GetSlicePositionSim(int slice, float* position, float* frame) const {
    if (!mDrivePath || !mDrivePath->verts) return;
    const int n = mDrivePath->vertNum;
    SSASSERT(slice >= 0 && slice < mDrivePath->vertNum, "GetSlicePositionSim is being called from a bad slice num:%d\n",
             slice);
    if (!(slice >= 0 && slice < mDrivePath->vertNum)) return;
    const PathVertex& a = mDrivePath->verts[slice];
    const PathVertex& b = mDrivePath->verts[(slice + 1) % n];
    float p[3] = {a.x, a.y, -a.z};
    const float q[3] = {b.x, b.y, -b.z};
    SimPos ground;
    BWorldSim_InitPos(&ground);
    BWorldSim_PutOnGround(&ground, p);
    std::memcpy(position, p, sizeof p);
    static const float kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    // The next vertex is straight above or below, or the path has one vertex: there is no
    // direction to normalize, so the frame is the identity.
    if (q[0] == p[0] && q[2] == p[2]) {
        std::memcpy(frame, kIdentity, sizeof kIdentity);
        return;
    }
    const float delta[3] = {q[0] - p[0], 0.0f, q[2] - p[2]};
    float d[3];
    v3normalize(delta, d);
    // The rows are side, up and forward, with the side row being up cross forward. The slope was
    // dropped from delta, so the frame stays upright. Heading along +x, d = (1, 0, 0) gives
    // (0,0,-1), (0,1,0), (1,0,0).
    const float rows[9] = {d[2], 0.0f, -d[0], 0.0f, 1.0f, 0.0f, d[0], 0.0f, d[2]};
    std::memcpy(frame, rows, sizeof rows);
}

// The car-view flag is set before anything is drawn, because objects get only the view and an
// argument in their Draw. Without a manager the actors are still drawn.
void GOBManager::Draw(GOBManager* manager, SSCameraDirector* director, Vexl::ViewPort* view) {
    SSASSERT(view, "view");
    CallTrace_Note("GOBManager::Draw");
    // Some objects show only in views that follow a car.
    Boom_SetViewFollowsCar(director && director->IsCarCamera());
    if (!view) return;
    if (manager) {
        manager->RenderNearView(view, 0);
    } else if (CharacterSystem* characters = characterSystem()) {
        characters->DrawActors(view, 0);
    }
}
