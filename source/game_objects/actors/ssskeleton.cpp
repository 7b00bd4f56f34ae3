/*
 * Finds the skeleton record inside a loaded object file, checks it and then uses it in place, so
 * m_skel is valid for as long as the loader and its file memory are. LoadFromFile and AttachLoader
 * differ in who owns the loader and both end in TakeSkeleton; when that refuses the record, m_skel
 * stays null and the pose methods do nothing. ComputeMatrices works in the shared arrays
 * MatrixOutput1 and MatrixOutput2, so a later call overwrites the earlier result. Trackers and
 * parents are linked through their own m_next and are not freed here.
 */
#include "source/game_objects/actors/ssskeleton.h"

#include <cstring>

#include "cmn/vexl/anim/skeleton.h"
#include "pc/tarn/filesys.h"
#include "source/sim/render/pc/vexlinit.h"
#include "source/utilities/animation/skeletonsystem.h"
#include "source/utilities/debug/ssassert.h"
#include "vexl/dynamicloader.h"

namespace {

// The record's head before the bones.
const uint32_t kSkeletonHead = 16;
// Where the record keeps its compensation pointer.
const uint32_t kCompensationAt = 12;

// Walks the links themselves rather than the nodes, so taking out the head needs no special case.
// Nodes are added at the front, which makes the first match the newest one for that bone.
template <typename Node>
Node* Unlink(Node** head, int32_t bone) {
    for (Node** at = head; *at; at = &(*at)->m_next) {
        if ((*at)->m_bone != bone) continue;
        Node* found = *at;
        *at = found->m_next;
        // Cleared so that the returned node no longer leads into the list it left.
        found->m_next = nullptr;
        return found;
    }
    return nullptr;
}

}  // namespace

SSSkeleton::SSSkeleton()
    : m_dl(nullptr),
      m_fileBuffer(nullptr),
      m_skel(nullptr),
      m_trackers(nullptr),
      m_parentsA(nullptr),
      m_parentsB(nullptr),
      m_ownsLoader(false) {}

SSSkeleton::~SSSkeleton() {
    // An attached loader belongs to someone else and is left alone. An owned one is deleted before
    // the file memory it was created with is freed.
    if (m_ownsLoader && m_dl) {
        delete m_dl;
        SSASSERT(m_fileBuffer, "no file, but dynamic loaded\n");
        if (m_fileBuffer) FILESYS_freemem(m_fileBuffer);
    }
    m_dl = nullptr;
    m_fileBuffer = nullptr;
    m_skel = nullptr;
}

bool SSSkeleton::TakeSkeleton() {
    // Cleared first, so that each refusal below leaves no skeleton behind.
    m_skel = nullptr;
    int32_t index = 0;
    void* found = m_dl->FindNextSymbolAddress("Skeleton", &index);
    SSASSERT(found, "skeleton symbol not found in file");
    if (!found) return false;
    VexlAnim::Skeleton* skel = static_cast<VexlAnim::Skeleton*>(found);
    // The pose scratch holds 128 bones; the bones must lie in the file, each after its parent,
    // and mirror one of their own.
    if (reinterpret_cast<uintptr_t>(skel) % 4 != 0 || !m_dl->Holds(skel, kSkeletonHead)) {
        DebugPrintf("SSSkeleton - skeleton refused: its record lies outside the file\n");
        return false;
    }
    const int32_t count = skel->GetNumBones();
    // The head was checked above before the count is read from it, and the count is limited before
    // it enters the size. With at most 128 bones the product cannot overflow.
    if (count < 0 || count > kMaxBones || !m_dl->Holds(skel, kSkeletonHead + uint32_t(count) * sizeof(VexlAnim::Bone))) {
        DebugPrintf("SSSkeleton - skeleton refused: %d bones (at most %d, all in the file)\n", count, int(kMaxBones));
        return false;
    }
    // The compensation factors, when the file has them, lie in the file too.
    const void* compensationWord = reinterpret_cast<const uint8_t*>(skel) + kCompensationAt;
    if (!m_dl->IsConfinedPointer(compensationWord, uint64_t(count) * sizeof(float), false) ||
        reinterpret_cast<uintptr_t>(skel->GetCompensation()) % 4 != 0) {
        DebugPrintf("SSSkeleton - skeleton refused: its compensation factors lie outside the file\n");
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        const VexlAnim::Bone* bone = skel->GetBone(i);
        // Bone 0 can pass only with a negative parent, and bone 5 may have parent 4 but not 5.
        // This order lets a single forward pass find a parent's matrix ready before its children
        // need it. A bone may be its own mirror.
        if (bone->mParent >= i || bone->mMirror < 0 || bone->mMirror >= count) {
            DebugPrintf("SSSkeleton - skeleton refused: bone %d has parent %d and mirror %d\n", i, bone->mParent,
                        bone->mMirror);
            return false;
        }
    }
    m_skel = skel;
    return true;
}

bool SSSkeleton::LoadFromFile(const char* path, int memClass) {
    if (m_dl) {
        DebugPrintf("error - model already contains a valid model\n");
        // The earlier file stays: the new loader takes its place only when this one owns it.
        if (m_ownsLoader) {
            delete m_dl;
            if (m_fileBuffer) FILESYS_freemem(m_fileBuffer);
        }
        m_dl = nullptr;
        m_fileBuffer = nullptr;
        m_skel = nullptr;
    }
    // The previous loader is already dropped at this point, so a failed load leaves the object
    // empty rather than holding the earlier skeleton.
    m_dl = VexlInit_CreateDynamicLoader(path, nullptr, &m_fileBuffer, uint32_t(memClass));
    if (!m_dl) {
        DebugPrintf("Could not find skeleton file\n");
        m_fileBuffer = nullptr;
        m_ownsLoader = false;
        return false;
    }
    m_ownsLoader = true;
    // Even when the record is refused the loader stays owned: bone names can still be looked up,
    // and the destructor releases the file.
    return TakeSkeleton();
}

bool SSSkeleton::AttachLoader(Vexl::DynamicLoader* loader) {
    SSASSERT(loader, "skeleton Vexl::DyanmicLoader passed is NULL");
    if (!loader) return false;
    if (m_ownsLoader && m_dl) {
        delete m_dl;
        if (m_fileBuffer) FILESYS_freemem(m_fileBuffer);
        m_fileBuffer = nullptr;
    }
    m_dl = loader;
    m_ownsLoader = false;
    return TakeSkeleton();
}

int32_t SSSkeleton::FindBone(const char* name) const {
    void* at = nullptr;
    // The four bytes of the index must lie in the file before they are copied out.
    if (!m_dl || !name || !m_dl->GetAddr("Bone", name, &at) || !at || !m_dl->Holds(at, 4)) return -1;
    int32_t bone;
    std::memcpy(&bone, at, sizeof bone);
    return bone;
}

// Asks for the name alone, so it can be true where FindBone gives -1 because the value cannot be
// read.
bool SSSkeleton::HasBone(const char* name) const {
    void* at = nullptr;
    return m_dl && name && m_dl->GetAddr("Bone", name, &at);
}

void SSSkeleton::UpdatePose(VexlAnim::SQT* pose) const {
    if (m_skel && pose) m_skel->GetBindPose(pose, nullptr);
}

void SSSkeleton::ComputeMatrices(const VexlAnim::SQT* pose) {
    if (!m_skel || !pose || !MatrixOutput1 || !MatrixOutput2) return;
    // With all three lists empty no world matrices are needed, and the pose goes to skinning
    // matrices in one step. m_rootTransform plays no part on this route.
    if (!m_trackers && !m_parentsA && !m_parentsB) {
        m_skel->SQTToSkin(pose, MatrixOutput1, nullptr);
        return;
    }
    m_skel->SQTToLocal(pose, MatrixOutput1, nullptr);
    // The root transform has to go in while the matrices are still local: LocalToWorld then
    // carries it down to the child bones. Without bones there is no matrix 0 to change.
    if (m_skel->GetNumBones() > 0) {
        Vexl::Transform root;
        std::memcpy(root.Data(), &MatrixOutput1[0], sizeof(D3DXMATRIX));
        Vexl::Transform result;
        Vexl::Transform::Multiply(m_rootTransform, root, &result);
        std::memcpy(&MatrixOutput1[0], result.Data(), sizeof(D3DXMATRIX));
    }
    m_skel->LocalToWorld(MatrixOutput1, MatrixOutput2, nullptr);
    // Trackers are filled from the world matrices in MatrixOutput2. One whose bone is outside this
    // skeleton keeps its former transform.
    for (SSBoneTracker* t = m_trackers; t; t = t->m_next)
        if (t->m_bone >= 0 && t->m_bone < m_skel->GetNumBones())
            std::memcpy(t->m_transform.Data(), &MatrixOutput2[t->m_bone], sizeof(D3DXMATRIX));
    m_skel->WorldToSkin(MatrixOutput2, MatrixOutput1, nullptr);
}

// The node is linked, not copied, so it must outlive its stay in the list, and it can be in one
// list at a time because m_next is the link.
void SSSkeleton::AddTracker(int32_t bone, SSBoneTracker* tracker) {
    if (!tracker) return;
    tracker->m_bone = bone;
    tracker->m_next = m_trackers;
    m_trackers = tracker;
}

SSBoneTracker* SSSkeleton::RemoveTracker(int32_t bone) { return Unlink(&m_trackers, bone); }

SSBoneTracker* SSSkeleton::GetTracker(int32_t bone) const {
    for (SSBoneTracker* t = m_trackers; t; t = t->m_next)
        if (t->m_bone == bone) return t;
    SSASSERT(false, "requested tracker not found - GetTracker");
    return nullptr;
}

// Lists A and B share the same record type and link field, so a record must leave one before it
// joins the other.
void SSSkeleton::AddParentA(int32_t bone, SSBoneParent* parent) {
    if (!parent) return;
    parent->m_bone = bone;
    parent->m_next = m_parentsA;
    m_parentsA = parent;
}

SSBoneParent* SSSkeleton::RemoveParentA(int32_t bone) { return Unlink(&m_parentsA, bone); }

void SSSkeleton::AddParentB(int32_t bone, SSBoneParent* parent) {
    if (!parent) return;
    parent->m_bone = bone;
    parent->m_next = m_parentsB;
    m_parentsB = parent;
}

SSBoneParent* SSSkeleton::RemoveParentB(int32_t bone) { return Unlink(&m_parentsB, bone); }

// Being static, it knows no bone count, and the check stops at kMaxBones; the array must reach as
// far as the highest bone listed. Two records for one bone add up, newest first: matrix x newest x
// older.
void SSSkeleton::ApplyParents(const SSBoneParent* first, D3DMATRIX* matrices) {
    for (const SSBoneParent* p = first; p && matrices; p = p->m_next) {
        if (!p->m_transform || p->m_bone < 0 || p->m_bone >= kMaxBones) continue;
        Vexl::Transform bone;
        std::memcpy(bone.Data(), &matrices[p->m_bone], sizeof(D3DMATRIX));
        Vexl::Transform result;
        Vexl::Transform::Multiply(bone, *p->m_transform, &result);
        std::memcpy(&matrices[p->m_bone], result.Data(), sizeof(D3DMATRIX));
    }
}
