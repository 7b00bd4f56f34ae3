/*
 * Checks a skeleton record in a loaded file, names its bones, and turns poses into world matrices
 * that trackers read back by bone index. Init comes first: until it succeeds the bone count is 0,
 * so every lookup fails and no matrices are computed. After that a pose goes through
 * ComputeBoneMatrices into m_world, which GetBoneWorld and the trackers read. The skeleton points
 * into the loader's file and does not copy it, so the file must outlive it.
 */
#include "source/utilities/animation/ssskeleton.h"

#include <cstdio>
#include <cstring>

#include "port/d3d8/d3dx.h"
#include "source/utilities/debug/ssassert.h"
#include "vexl/dynamicloader.h"

namespace {

const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// The record's head (two reserved words, the bone count, the compensation pointer) and bones.
enum { kSkeletonHeadBytes = 16, kBoneBytes = sizeof(VexlAnim::Bone) };

}  // namespace

void SSBoneTracker::GetTransform(float* rotation9, float* translation3) const {
    const float* world = m_skeleton ? m_skeleton->GetBoneWorld(m_bone) : nullptr;
    if (!world) world = kIdentity;
    // The matrix is 4x4 with the translation in its last row: elements 0-2, 4-6 and 8-10 are the
    // rotation, 12-14 the translation.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) rotation9[r * 3 + c] = world[r * 4 + c];
    for (int c = 0; c < 3; ++c) translation3[c] = world[12 + c];
}

SSSkeleton::SSSkeleton() : m_skeleton(nullptr), m_numBones(0) {
    std::memset(m_boneNames, 0, sizeof(m_boneNames));
    std::memcpy(m_root, kIdentity, sizeof(m_root));
    for (D3DXMATRIX& m : m_world) std::memcpy(&m, kIdentity, sizeof(m));
}

bool SSSkeleton::Init(const Vexl::DynamicLoader* loader) {
    m_skeleton = nullptr;
    m_numBones = 0;
    if (!loader) return false;
    int32_t index = 0;
    Vexl::SymbolRecord record;
    if (!loader->FindNextSymbol("Skeleton", &index, &record) || !record.mpAddress) return false;
    // The bone count and the parents come from the file: every bone must lie in it and every
    // parent come before its child, or the matrix walk would leave the record.
    const uint32_t room = loader->RoomAt(record.mpAddress);
    // The head must fit before GetNumBones may read the count out of it.
    if (room < kSkeletonHeadBytes) return false;
    const VexlAnim::Skeleton* skeleton = static_cast<const VexlAnim::Skeleton*>(record.mpAddress);
    const int32_t count = skeleton->GetNumBones();
    // The count also indexes m_boneNames and m_world, hence the limit of 64. The division drops a
    // partly stored last bone, so only whole bones are counted as fitting.
    if (count <= 0 || count > kMaxBones || uint32_t(count) > (room - kSkeletonHeadBytes) / kBoneBytes) {
        SSAssertf("skeleton with %d bones refused", count);
        return false;
    }
    // The bone-length compensation the pose reads: none, or a float per bone inside the file.
    const uint8_t* head = static_cast<const uint8_t*>(record.mpAddress);
    if (!loader->IsConfinedPointer(head + 12, uint64_t(count) * 4, false)) {
        SSAssertf("skeleton compensation outside its file refused");
        return false;
    }
    for (int i = 0; i < count; ++i) {
        const int32_t parent = skeleton->GetBone(i)->mParent;
        // A root passes with a negative parent. Bone 3 may hang from bone 2 but not from itself or
        // bone 4, whose matrix would not be ready yet.
        if (parent >= i) {
            SSAssertf("skeleton bone %d with parent %d refused", i, parent);
            return false;
        }
    }
    // The members are set only now, so a record refused above leaves the skeleton empty.
    m_skeleton = skeleton;
    m_numBones = count;
    index = 0;
    while (loader->FindNextSymbol("Bone", &index, &record)) {
        if (!record.mpAddress || !record.mpName || !loader->Holds(record.mpAddress, 4)) continue;
        int32_t bone = 0;
        std::memcpy(&bone, record.mpAddress, 4);
        // The index comes from the file, so a symbol for a bone the skeleton lacks is skipped and
        // the others still get their names.
        if (bone < 0 || bone >= count) continue;
        // A name keeps at most 47 characters and its terminator; FindBone compares against this
        // stored form.
        std::snprintf(m_boneNames[bone], kNameSize, "%s", record.mpName);
    }
    return true;
}

int SSSkeleton::FindBone(const char* name) const {
    if (!name || !*name) return -1;
    for (int i = 0; i < m_numBones; ++i)
        if (std::strcmp(m_boneNames[i], name) == 0) return i;
    return -1;
}

const char* SSSkeleton::GetBoneName(int bone) const {
    return bone >= 0 && bone < m_numBones ? m_boneNames[bone] : nullptr;
}

void SSSkeleton::UpdatePose(VexlAnim::SQT* pose) const {
    if (m_skeleton && pose) m_skeleton->GetBindPose(pose, nullptr);
}

void SSSkeleton::SetRootTransform(const float* m16) {
    if (m16) std::memcpy(m_root, m16, sizeof(m_root));
}

void SSSkeleton::ComputeBoneMatrices(const VexlAnim::SQT* pose) {
    if (!m_skeleton || !pose) return;
    m_skeleton->SQTToWorld(pose, m_world, nullptr);
    D3DXMATRIX root;
    std::memcpy(&root, m_root, sizeof(root));
    // Vectors are rows, so the root on the right is applied after the bone's own matrix. The root
    // is read only here: a later SetRootTransform shows after the next call.
    for (int i = 0; i < m_numBones; ++i) D3DXMatrixMultiply(&m_world[i], &m_world[i], &root);
}

const float* SSSkeleton::GetBoneWorld(int bone) const {
    return bone >= 0 && bone < m_numBones ? &m_world[bone].m[0][0] : nullptr;
}

void SSSkeleton::BindTracker(SSBoneTracker* tracker, int bone) {
    if (!tracker) return;
    tracker->m_skeleton = this;
    tracker->m_bone = bone;
}

void SSSkeleton::UnbindTracker(SSBoneTracker* tracker) {
    // A tracker since bound to another skeleton is left alone, so a late unbind cannot cut the
    // newer binding.
    if (!tracker || tracker->m_skeleton != this) return;
    tracker->m_skeleton = nullptr;
    tracker->m_bone = -1;
}
