// The skeleton system: the skeletons of animated characters, the pool of bone trackers and the
// pose buffer every skeleton is posed in, one skeleton after another.
#pragma once

#include "cmn/vexl/anim/skeleton.h"
#include "source/utilities/system_init/gamesystem.h"

struct SSBoneTracker;

// The bone matrices skinned models are drawn with; render methods find it by name.
enum { kVexlAnimationBufferFloats = 256 * 16 };
extern float VexlAnimationBuffer[kVexlAnimationBufferFloats];

class SkeletonSystem : public GameSystem {
public:
    enum { kMaxTrackers = 256, kPoseBufferBones = 256 };

    void SystemInit() override {}
    void SystemDeInit() override {}
    void LevelInit() override {}
    void LevelDeInit() override {}
    void LevelReset() override {}

    // A free tracker, or null when the pool is used up.
    static SSBoneTracker* TakeTracker();
    static void GiveTracker(SSBoneTracker* tracker);
    static int CountFreeTrackers();
    // Bone i's pose record lies at index i.
    static VexlAnim::SQT* GetPoseBuffer();
};
