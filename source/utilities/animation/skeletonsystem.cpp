#include "source/utilities/animation/skeletonsystem.h"

#include "source/utilities/animation/ssskeleton.h"

float VexlAnimationBuffer[kVexlAnimationBufferFloats];

namespace {

SSBoneTracker gTrackers[SkeletonSystem::kMaxTrackers];
bool gTrackerTaken[SkeletonSystem::kMaxTrackers];
VexlAnim::SQT gPoseBuffer[SkeletonSystem::kPoseBufferBones];

}  // namespace

SSBoneTracker* SkeletonSystem::TakeTracker() {
    for (int i = 0; i < kMaxTrackers; ++i) {
        if (gTrackerTaken[i]) continue;
        gTrackerTaken[i] = true;
        gTrackers[i] = SSBoneTracker();
        return &gTrackers[i];
    }
    return nullptr;
}

void SkeletonSystem::GiveTracker(SSBoneTracker* tracker) {
    const int i = int(tracker - gTrackers);
    if (i < 0 || i >= kMaxTrackers) return;
    gTrackers[i] = SSBoneTracker();
    gTrackerTaken[i] = false;
}

int SkeletonSystem::CountFreeTrackers() {
    int free = 0;
    for (bool taken : gTrackerTaken) free += taken ? 0 : 1;
    return free;
}

VexlAnim::SQT* SkeletonSystem::GetPoseBuffer() { return gPoseBuffer; }
