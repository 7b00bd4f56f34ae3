/*
 * Ties the fixed bone ids to the bones of one car's skeleton. Init looks every listed name up and
 * binds pool trackers to the bones that are read back later; DeInit undoes both. A pose is made by
 * UpdatePose, changed through the records GetBoneMatrix gives, and turned into matrices by
 * ComputeBoneMatrices, after which GetBoneTransform reads the tracked bones. The pose lives in the
 * shared buffer SQTOutput2, so one car has to be finished with it before the next car's UpdatePose
 * writes there.
 */
#include "source/game_objects/car/vehiclehierachy.h"

#include <cstdio>
#include <cstring>

#include "source/sim/render/pc/vexlinit.h"
#include "source/utilities/animation/skeletonsystem.h"
#include "source/game_objects/actors/ssskeleton.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/system_init/systemmanager.h"

namespace {

// Indexed by BoneId, so the order must match the enum entry for entry. Ids 30 and 32 hold the same
// name and so look up the same skeleton bone.
const char* const kBoneNames[VehicleHierachy::BONE_NUM] = {
    "Root.Root",
    "Root.WHEEL_FRONT",
    "Root.WHEEL_FRONT_LEFT",
    "Root.WHEEL_FRONT_RIGHT",
    "Root.WHEEL_REAR",
    "Root.WHEEL_REAR_LEFT",
    "Root.WHEEL_REAR_RIGHT",
    "Root.WHEEL_REAR_RIGHT_GROUND",
    "Root.WHEEL_REAR_LEFT_GROUND",
    "Root.WHEEL_FRONT_RIGHT_GROUND",
    "Root.WHEEL_FRONT_LEFT_GROUND",
    "Root.BRAKE_FRONT",
    "Root.BRAKE_FRONT_LEFT",
    "Root.BRAKE_FRONT_RIGHT",
    "Root.BRAKE_REAR",
    "Root.BRAKE_REAR_LEFT",
    "Root.BRAKE_REAR_RIGHT",
    "Root.BUMPER_FRONT",
    "Root.BUMPER_REAR",
    "Root.EXHAUST_1",
    "Root.EXHAUST_2",
    "Root.LIGHT_HEAD",
    "Root.LIGHT_HEAD_LEFT1",
    "Root.LIGHT_HEAD_RIGHT1",
    "Root.LIGHT_TAIL",
    "Root.LIGHT_TAIL_LEFT1",
    "Root.LIGHT_TAIL_LEFT2",
    "Root.LIGHT_TAIL_RIGHT1",
    "Root.LIGHT_TAIL_RIGHT2",
    "Root.DOOR_FRONT_LEFT",
    "Root.DOOR_FRONT_RIGHT",
    "Root.DOOR_REAR_LEFT",
    "Root.DOOR_FRONT_RIGHT",
    "Root.LIGHT_REVERSE1",
    "Root.LIGHT_REVERSE2",
    "Root.WINDOW_REAR_LEFT",
    "Root.WINDOW_REAR_RIGHT",
    "Root.ENGINE",
    "Root.DAMAGE02",
    "Root.TRUNK",
    "Root.PLAYER",
    "Root.LIGHT_COP_B",
    "Root.LIGHT_COP_W",
    "Root.LIGHT_COP_R",
    "Root.DAMAGE08",
};

// A bone that Init reports when the skeleton lacks it, with the texts for the assert. Init goes on
// after the report, so later code still has to cope with the gap.
struct RequiredBone {
    int id;
    const char* expression;
    const char* message;
};
const RequiredBone kRequiredBones[] = {
    {VehicleHierachy::ROOT, "IsBoneAvailable(ROOT) == true", "ERROR.. Skeleton does not have a ROOT bone"},
    {VehicleHierachy::WHEEL_FRONT_LEFT, "IsBoneAvailable(WHEEL_FRONT_LEFT) == true",
     "ERROR.. Skeleton does not have a WHEEL_FRONT_LEFT bone"},
    {VehicleHierachy::WHEEL_FRONT_RIGHT, "IsBoneAvailable(WHEEL_FRONT_RIGHT) == true",
     "ERROR.. Skeleton does not have a WHEEL_FRONT_RIGHT bone"},
    {VehicleHierachy::WHEEL_REAR_LEFT, "IsBoneAvailable(WHEEL_REAR_LEFT) == true",
     "ERROR.. Skeleton does not have a WHEEL_REAR_LEFT bone"},
    {VehicleHierachy::WHEEL_REAR_RIGHT, "IsBoneAvailable(WHEEL_REAR_RIGHT) == true",
     "ERROR.. Skeleton does not have a WHEEL_REAR_RIGHT bone"},
};

// Bones that get a tracker in Init when the skeleton has them, eight at most. Any other bone gets
// one through AttachBone.
const int kTrackedBones[] = {
    VehicleHierachy::PLAYER,
    VehicleHierachy::EXHAUST_1,
    VehicleHierachy::EXHAUST_2,
    VehicleHierachy::ENGINE,
    VehicleHierachy::WHEEL_FRONT_LEFT_GROUND,
    VehicleHierachy::WHEEL_FRONT_RIGHT_GROUND,
    VehicleHierachy::WHEEL_REAR_LEFT_GROUND,
    VehicleHierachy::WHEEL_REAR_RIGHT_GROUND,
};

}  // namespace

// Null and -1 stand for "no tracker" and "no bone". DeInit returns to this same state, so Init can
// follow either.
VehicleHierachy::VehicleHierachy() : m_skeleton(nullptr) {
    for (int i = 0; i < BONE_NUM; ++i) {
        m_boneAvailable[i] = false;
        m_trackers[i] = {nullptr, -1};
        m_skeletonBone[i] = -1;
    }
}

VehicleHierachy::~VehicleHierachy() {
    SSASSERT_EXPR(m_skeleton == nullptr, "m_skeleton == NULL", "attempted ~VehicleHierachy with non-null m_skeleton");
    // Torn down all the same, so that no tracker stays bound to a deleted skeleton.
    if (m_skeleton) DeInit();
}

// Reports a bad id with the caller's message; the caller still has to leave on false, since the
// assert does not do that for it.
bool VehicleHierachy::InRange(int boneId, const char* message) {
    // The bound is strict: id BONE_NUM is past the table.
    const bool inRange = boneId >= 0 && boneId < BONE_NUM;
    SSASSERT_EXPR(inRange, "boneId <= BONE_NUM", "%s", message);
    return inRange;
}

// Without a device it returns before the asserts and every bone stays unavailable. An existing
// skeleton is kept, so building another one needs DeInit in between.
void VehicleHierachy::Init(Vexl::DynamicLoader* skeletonDynamicLoader) {
    if (!gVexlDev) return;
    SSASSERT(skeletonDynamicLoader, "pass NULL skeleton Vexl::DyanmicLoader address");
    SSASSERT_EXPR(m_skeleton == nullptr, "m_skeleton == NULL", "attempted allocation of non-null m_skeleton");
    if (!skeletonDynamicLoader || m_skeleton) return;
    // The skeleton's root transform wants 16-byte alignment, which the cars' memory class does
    // not give: the plain heap does.
    m_skeleton = new SSSkeleton;
    SSASSERT(m_skeleton, "skeleton instantiation failed");
    if (!m_skeleton) return;
    m_skeleton->AttachLoader(skeletonDynamicLoader);
    for (int i = 0; i < BONE_NUM; ++i) {
        // The skeleton's own order need not be the order of the ids, so its index is stored; a
        // negative one means the bone is missing.
        m_skeletonBone[i] = m_skeleton->FindBone(kBoneNames[i]);
        m_boneAvailable[i] = m_skeletonBone[i] >= 0;
    }
    for (const RequiredBone& bone : kRequiredBones)
        SSASSERT_EXPR(m_boneAvailable[bone.id], bone.expression, "%s", bone.message);
    // Has to follow the lookup, because AttachBone hands the stored index to the skeleton.
    for (int id : kTrackedBones)
        if (m_boneAvailable[id]) AttachBone(id);
}

// Each tracker is taken off the skeleton, then given back to the pool, and only after that is the
// skeleton deleted. A second call finds no trackers and deletes a null pointer, so it changes
// nothing.
void VehicleHierachy::DeInit() {
    for (int i = 0; i < BONE_NUM; ++i) {
        Tracker& t = m_trackers[i];
        if (!t.m_tracker) continue;
        if (m_skeleton) m_skeleton->RemoveTracker(m_skeletonBone[i]);
        if (SkeletonSystem* system = skeletonSystem()) system->FreeBoneTracker(t.m_tracker);
        t = {nullptr, -1};
    }
    delete m_skeleton;
    m_skeleton = nullptr;
    // The indices are cleared last because RemoveTracker needs them above.
    for (int i = 0; i < BONE_NUM; ++i) {
        m_boneAvailable[i] = false;
        m_skeletonBone[i] = -1;
    }
}

bool VehicleHierachy::IsBoneAvailable(int boneId) const {
    if (!InRange(boneId, "error .. boneId out of range")) return false;
    return m_boneAvailable[boneId];
}

int VehicleHierachy::GetBoneIdByName(const char* boneName) const {
    SSASSERT(boneName, "error. passed NULL bone name");
    if (!boneName) return -1;
    char name[128];
    // "TRUNK" becomes "Root.TRUNK" and gives id 39. A name too long for the buffer is cut and then
    // matches nothing, as the table's names are far shorter.
    std::snprintf(name, sizeof(name), "Root.%s", boneName);
    for (int i = 0; i < BONE_NUM; ++i)
        if (std::strcmp(kBoneNames[i], name) == 0) return i;
    SSASSERT_EXPR(false, "NULL", "error. unknown BONE NAME");
    return -1;
}

const char* VehicleHierachy::GetBoneName(int boneId) {
    if (!InRange(boneId, "error. boneId out of range")) return nullptr;
    return kBoneNames[boneId];
}

// An id outside the table simply gives false here, without the assert the other methods raise.
bool VehicleHierachy::IsTrackerBound(int boneId) const {
    return boneId >= 0 && boneId < BONE_NUM && m_trackers[boneId].m_tracker != nullptr;
}

// A bone that already has a tracker is left as it is, so asking twice takes only one from the
// pool. When the pool has none left the bone stays untracked.
void VehicleHierachy::AttachBone(int boneId) {
    if (!InRange(boneId, "error. boneId out of range")) return;
    SSASSERT_EXPR(m_skeleton, "skeleton", "error ... passed NULL skeleton");
    if (!m_skeleton || m_trackers[boneId].m_tracker) return;
    SkeletonSystem* system = skeletonSystem();
    SSBoneTracker* tracker = system ? system->AllocBoneTracker() : nullptr;
    if (!tracker) return;
    m_skeleton->AddTracker(m_skeletonBone[boneId], tracker);
    m_trackers[boneId] = {tracker, boneId};
}

// The pointer leads into the shared buffer, so it shows whatever pose was written there last. A
// missing bone asserts before null is returned.
VexlAnim::SQT* VehicleHierachy::GetBoneMatrix(int boneId) const {
    if (!InRange(boneId, "error. boneId out of range")) return nullptr;
    const int bone = m_skeletonBone[boneId];
    SSASSERT_EXPR(bone >= 0, "bone", "Bone is NULL");
    if (bone < 0 || bone >= SSSkeleton::kMaxBones || !SQTOutput2) return nullptr;
    return &SQTOutput2[bone];
}

void VehicleHierachy::GetBoneTransform(int boneId, float* matrix, float* translate) const {
    if (!InRange(boneId, "error. boneId out of range")) return;
    SSASSERT(matrix, "error. passed NULL matrix");
    SSASSERT(translate, "error. passed NULL translate");
    if (!matrix || !translate) return;
    // Identity while the bone has no tracker.
    const Vexl::Transform identity;
    const SSBoneTracker* tracker = m_trackers[boneId].m_tracker;
    const float* world = tracker ? tracker->m_transform.Data() : identity.Data();
    // The 4x4 is stored row by row with the translation in the last row: elements 0-2, 4-6 and
    // 8-10 make the 3x3, and 12-14 the place.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) matrix[r * 3 + c] = world[r * 4 + c];
    for (int c = 0; c < 3; ++c) translate[c] = world[12 + c];
}

void VehicleHierachy::UpdatePose() {
    SSASSERT(m_skeleton, "Using a vehicle without an NULL skeleton");
    if (m_skeleton) m_skeleton->UpdatePose(SQTOutput2);
}

void VehicleHierachy::SetRootTransform(const float* transform) {
    if (!m_skeleton || !transform) return;
    Vexl::Transform root;
    // Copies 16 floats, so the caller must pass a full 4x4.
    std::memcpy(root.Data(), transform, 16 * sizeof(float));
    m_skeleton->SetRootTransform(root);
}

// Writes four floats, so out needs room for the translation and the root's mOne; all four are 0
// without a root bone or pose buffer.
void VehicleHierachy::GetRootBonePosition(float* out) const {
    // The index is tested first because GetBoneMatrix would assert on a missing root.
    const VexlAnim::SQT* root = m_skeletonBone[ROOT] >= 0 ? GetBoneMatrix(ROOT) : nullptr;
    for (int i = 0; i < 3; ++i) out[i] = root ? root->mTrans[i] : 0.0f;
    out[3] = root ? root->mOne : 0.0f;
}

void VehicleHierachy::ComputeBoneMatrices() {
    if (m_skeleton) m_skeleton->ComputeMatrices(SQTOutput2);
}
