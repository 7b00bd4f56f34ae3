// The game's skeleton: a skeleton record of a loaded file with its bones named by the file's
// "Bone" symbols, a root transform, and the world matrices of the bones computed from a pose.
// Trackers follow single bones for the code that reads them back (exhausts, the driver's seat,
// light glows). Main thread only.
#pragma once

#include <cstdint>

#include "cmn/vexl/anim/skeleton.h"

namespace Vexl {
class DynamicLoader;
}

class SSSkeleton;

// A bone read back after the bone matrices are computed; taken from the Skeleton System's pool.
struct SSBoneTracker {
    SSSkeleton* m_skeleton = nullptr;
    int32_t m_bone = -1;

    // The bone's world rotation (3x3, row by row) and translation; identity while unbound.
    void GetTransform(float* rotation9, float* translation3) const;
};

class SSSkeleton {
public:
    enum { kMaxBones = 64, kNameSize = 48 };

    SSSkeleton();
    SSSkeleton(const SSSkeleton&) = delete;
    SSSkeleton& operator=(const SSSkeleton&) = delete;

    // The first "Skeleton" symbol of the file; false (and no bones) when the file has none or
    // its record does not fit the file.
    bool Init(const Vexl::DynamicLoader* loader);
    int GetNumBones() const { return m_numBones; }
    bool HasBone(const char* name) const { return FindBone(name) >= 0; }
    // The bone of that name, -1 when none has it.
    int FindBone(const char* name) const;
    const char* GetBoneName(int bone) const;

    // The pose starts again from the skeleton's own pose.
    void UpdatePose(VexlAnim::SQT* pose) const;
    void SetRootTransform(const float* m16);
    // World matrices of every bone from the pose, under the root transform.
    void ComputeBoneMatrices(const VexlAnim::SQT* pose);
    // The world matrix of a bone (16 floats), null outside the skeleton.
    const float* GetBoneWorld(int bone) const;

    void BindTracker(SSBoneTracker* tracker, int bone);
    void UnbindTracker(SSBoneTracker* tracker);

private:
    const VexlAnim::Skeleton* m_skeleton;
    int32_t m_numBones;
    char m_boneNames[kMaxBones][kNameSize];
    float m_root[16];
    D3DXMATRIX m_world[kMaxBones];
};
