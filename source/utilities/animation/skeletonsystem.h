// The skeleton system: the pools of bone trackers and bone parents, and the pose scratch every
// skeleton turns its pose into matrices in.
#pragma once

#include <cstdint>

#include "port/d3d8/d3dx.h"
#include "source/utilities/system_init/gamesystem.h"
#include "vexl/transform.h"

namespace VexlAnim {
struct SQT;
}

// The bone matrices skinned models are drawn with; render methods find it by name.
enum { kVexlAnimationBufferFloats = 256 * 16 };
alignas(16) extern float VexlAnimationBuffer[kVexlAnimationBufferFloats];

// The pose scratch: two halves of 128 matrices. A pose pointer shares its half with a matrix
// pointer, so a pose is turned into matrices before the next is evaluated.
enum { kPoseScratchBytes = 16384, kPoseScratchMatrices = 128 };
extern VexlAnim::SQT* SQTOutput1;
extern VexlAnim::SQT* SQTOutput2;
extern D3DXMATRIX* MatrixOutput1;
extern D3DXMATRIX* MatrixOutput2;

// Receives the world matrix of its bone whenever its skeleton computes its matrices.
struct SSBoneTracker {
    virtual ~SSBoneTracker() {}
    Vexl::Transform m_transform;
    int32_t m_bone = 0;
    SSBoneTracker* m_next = nullptr;
};

// A transform applied to its bone's matrix by SSSkeleton::ApplyParents.
struct SSBoneParent {
    virtual ~SSBoneParent() {}
    const Vexl::Transform* m_transform = nullptr;
    int32_t m_bone = 0;
    SSBoneParent* m_next = nullptr;
};

class SkeletonSystem : public GameSystem {
public:
    enum { NUM_BONE_TRACKERS = 256, NUM_BONE_PARENTS = 10 };

    void SystemInit() override;
    void SystemDeInit() override {}
    // Every tracker and parent back in the pool; the skeletons are not told.
    void LevelInit() override;
    void LevelDeInit() override {}
    void LevelReset() override {}
    void FrontEndInit() override {}

    // Null (after an assert) when the pool is used up.
    SSBoneTracker* AllocBoneTracker();
    void FreeBoneTracker(SSBoneTracker* tracker);
    SSBoneParent* AllocBoneParent();
    void FreeBoneParent(SSBoneParent* parent);

private:
    SSBoneTracker m_trackers[NUM_BONE_TRACKERS];
    SSBoneParent m_parents[NUM_BONE_PARENTS];
    bool m_trackerUsed[NUM_BONE_TRACKERS] = {};
    bool m_parentUsed[NUM_BONE_PARENTS] = {};
};
