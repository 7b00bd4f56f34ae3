// A drawn car's skeleton: the fixed list of vehicle bones by id, which of them the car's
// skeleton has, and trackers on the bones other parts read back. Main thread only.
#pragma once

#include <cstdint>

#include "cmn/vexl/anim/skeleton.h"

namespace Vexl {
class DynamicLoader;
}
class SSSkeleton;
struct SSBoneTracker;

class VehicleHierachy {
public:
    enum BoneId {
        ROOT,
        WHEEL_FRONT,
        WHEEL_FRONT_LEFT,
        WHEEL_FRONT_RIGHT,
        WHEEL_REAR,
        WHEEL_REAR_LEFT,
        WHEEL_REAR_RIGHT,
        WHEEL_REAR_RIGHT_GROUND,
        WHEEL_REAR_LEFT_GROUND,
        WHEEL_FRONT_RIGHT_GROUND,
        WHEEL_FRONT_LEFT_GROUND,
        BRAKE_FRONT,
        BRAKE_FRONT_LEFT,
        BRAKE_FRONT_RIGHT,
        BRAKE_REAR,
        BRAKE_REAR_LEFT,
        BRAKE_REAR_RIGHT,
        BUMPER_FRONT,
        BUMPER_REAR,
        EXHAUST_1,
        EXHAUST_2,
        LIGHT_HEAD,
        LIGHT_HEAD_LEFT1,
        LIGHT_HEAD_RIGHT1,
        LIGHT_TAIL,
        LIGHT_TAIL_LEFT1,
        LIGHT_TAIL_LEFT2,
        LIGHT_TAIL_RIGHT1,
        LIGHT_TAIL_RIGHT2,
        DOOR_FRONT_LEFT,
        DOOR_FRONT_RIGHT,
        DOOR_REAR_LEFT,
        DOOR_REAR_RIGHT,  // named as DOOR_FRONT_RIGHT in the skeletons
        LIGHT_REVERSE1,
        LIGHT_REVERSE2,
        WINDOW_REAR_LEFT,
        WINDOW_REAR_RIGHT,
        ENGINE,
        DAMAGE02,  // the hood hinge
        TRUNK,
        PLAYER,  // the driver's seat
        LIGHT_COP_B,
        LIGHT_COP_W,
        LIGHT_COP_R,
        DAMAGE08,  // the trunk hinge
        BONE_NUM
    };

    VehicleHierachy();
    ~VehicleHierachy();
    VehicleHierachy(const VehicleHierachy&) = delete;
    VehicleHierachy& operator=(const VehicleHierachy&) = delete;

    void Init(Vexl::DynamicLoader* skeletonDynamicLoader);
    void DeInit();

    bool IsBoneAvailable(int boneId) const;
    // The lowest id of that name (without "Root."), -1 when none has it.
    int GetBoneIdByName(const char* boneName) const;
    // "Root.<name>", null outside the table.
    static const char* GetBoneName(int boneId);
    void AttachBone(int boneId);
    // The bone's record in the shared pose buffer, null when the skeleton lacks it.
    VexlAnim::SQT* GetBoneMatrix(int boneId) const;
    void GetBoneTransform(int boneId, float* matrix, float* translate) const;
    void UpdatePose();
    void SetRootTransform(const float* transform);
    void GetRootBonePosition(float* out) const;
    void ComputeBoneMatrices();
    SSSkeleton* GetSkeleton() const { return m_skeleton; }
    bool IsTrackerBound(int boneId) const;

private:
    // The range assert, with the operation's message; false past the table.
    static bool InRange(int boneId, const char* message);

    bool m_boneAvailable[BONE_NUM];
    struct Tracker {
        SSBoneTracker* m_tracker;
        int32_t m_boneId;
    } m_trackers[BONE_NUM];
    int32_t m_skeletonBone[BONE_NUM];  // the skeleton's own index of each bone, -1 when none
    SSSkeleton* m_skeleton;
};
