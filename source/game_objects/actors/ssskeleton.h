// A skeleton of the animation library bound to the object file it came from: turns a pose into
// the bone matrices a skinned model is drawn with, and hands chosen bones' world matrices to
// bone trackers.
#pragma once

#include <cstdint>

#include "vexl/transform.h"

namespace Vexl {
class DynamicLoader;
}
namespace VexlAnim {
class Skeleton;
struct SQT;
}  // namespace VexlAnim
struct SSBoneTracker;
struct SSBoneParent;
struct D3DMATRIX;

class SSSkeleton {
public:
    SSSkeleton();
    virtual ~SSSkeleton();
    SSSkeleton(const SSSkeleton&) = delete;
    SSSkeleton& operator=(const SSSkeleton&) = delete;

    // Loads the file and owns the loader. False when the file is missing or holds no usable
    // skeleton.
    bool LoadFromFile(const char* path, int memClass);
    // Uses a loader someone else owns.
    bool AttachLoader(Vexl::DynamicLoader* loader);

    // The bone's index; -1 when the file names no such bone.
    int32_t FindBone(const char* name) const;
    bool HasBone(const char* name) const;

    // The bind pose.
    void UpdatePose(VexlAnim::SQT* pose) const;
    // The pose to skinning matrices in MatrixOutput1; with trackers or parents through the world
    // matrices (MatrixOutput2), the root transform applied to the root bone.
    void ComputeMatrices(const VexlAnim::SQT* pose);

    void AddTracker(int32_t bone, SSBoneTracker* tracker);
    // The newest tracker of the bone, unlinked; null when none.
    SSBoneTracker* RemoveTracker(int32_t bone);
    // The newest tracker of the bone; null (after an assert) when none.
    SSBoneTracker* GetTracker(int32_t bone) const;
    void AddParentA(int32_t bone, SSBoneParent* parent);
    SSBoneParent* RemoveParentA(int32_t bone);
    void AddParentB(int32_t bone, SSBoneParent* parent);
    SSBoneParent* RemoveParentB(int32_t bone);
    // matrix of each record's bone = that matrix x the record's transform.
    static void ApplyParents(const SSBoneParent* first, D3DMATRIX* matrices);

    void SetRootTransform(const Vexl::Transform& transform) { m_rootTransform = transform; }
    const Vexl::Transform& GetRootTransform() const { return m_rootTransform; }
    Vexl::DynamicLoader* GetLoader() const { return m_dl; }
    const VexlAnim::Skeleton* GetSkeleton() const { return m_skel; }
    SSBoneParent* GetParentsA() const { return m_parentsA; }
    SSBoneParent* GetParentsB() const { return m_parentsB; }

    // The limit of the pose scratch.
    enum { kMaxBones = 128 };

private:
    bool TakeSkeleton();

    Vexl::DynamicLoader* m_dl;
    void* m_fileBuffer;
    VexlAnim::Skeleton* m_skel;
    SSBoneTracker* m_trackers;
    SSBoneParent* m_parentsA;
    SSBoneParent* m_parentsB;
    alignas(16) Vexl::Transform m_rootTransform;
    bool m_ownsLoader;
};
