/*
 * Hands out bone trackers and bone parents from two fixed pools, and splits one static buffer into
 * the halves in which poses become matrices. The four output pointers are null until SystemInit
 * has run. Each pool is an array of objects beside an array of in-use flags; taking and giving
 * back only flips a flag, and LevelInit clears them all.
 */
#include "source/utilities/animation/skeletonsystem.h"

#include "cmn/vexl/anim/skeleton.h"
#include "source/utilities/debug/ssassert.h"

// The pose scratch is the buffer render methods read the skinning matrices from.
alignas(16) float VexlAnimationBuffer[kVexlAnimationBufferFloats];

namespace {
uint8_t* const gPoseScratch = reinterpret_cast<uint8_t*>(VexlAnimationBuffer);
}

VexlAnim::SQT* SQTOutput1 = nullptr;
VexlAnim::SQT* SQTOutput2 = nullptr;
D3DXMATRIX* MatrixOutput1 = nullptr;
D3DXMATRIX* MatrixOutput2 = nullptr;

static_assert(kPoseScratchMatrices * sizeof(D3DXMATRIX) * 2 == kPoseScratchBytes);
static_assert(sizeof(VexlAnimationBuffer) == kPoseScratchBytes);

void SkeletonSystem::SystemInit() {
    // Half of 16384 bytes is 8192, room for 128 matrices of 64 bytes, so the second pair of
    // pointers starts at matrix 128 of the buffer.
    uint8_t* second = gPoseScratch + kPoseScratchBytes / 2;
    SQTOutput1 = reinterpret_cast<VexlAnim::SQT*>(gPoseScratch);
    MatrixOutput1 = reinterpret_cast<D3DXMATRIX*>(gPoseScratch);
    SQTOutput2 = reinterpret_cast<VexlAnim::SQT*>(second);
    MatrixOutput2 = reinterpret_cast<D3DXMATRIX*>(second);
}

void SkeletonSystem::LevelInit() {
    // From here on a pointer handed out earlier can be handed out again, so no user may keep one
    // across a level start.
    for (bool& used : m_trackerUsed) used = false;
    for (bool& used : m_parentUsed) used = false;
}

SSBoneTracker* SkeletonSystem::AllocBoneTracker() {
    for (int i = 0; i < NUM_BONE_TRACKERS; ++i) {
        if (m_trackerUsed[i]) continue;
        m_trackerUsed[i] = true;
        // The object comes back as its last user left it, since only the flag changes here.
        return &m_trackers[i];
    }
    SSASSERT(false, "Out of bone tracker memory - increase the NUM_BONE_TRACKERS define in skeletonSystem.h");
    return nullptr;
}

void SkeletonSystem::FreeBoneTracker(SSBoneTracker* tracker) {
    for (int i = 0; i < NUM_BONE_TRACKERS; ++i) {
        // The address decides, so a null or foreign pointer matches no entry and ends in the
        // assert.
        if (&m_trackers[i] != tracker) continue;
        m_trackerUsed[i] = false;
        return;
    }
    SSASSERT(false, "specified bone tracker not found in bone tracker list");
}

SSBoneParent* SkeletonSystem::AllocBoneParent() {
    for (int i = 0; i < NUM_BONE_PARENTS; ++i) {
        if (m_parentUsed[i]) continue;
        m_parentUsed[i] = true;
        return &m_parents[i];
    }
    SSASSERT(false, "Out of bone parent memory - increase the NUM_BONE_PARENTS define in skeletonSystem.h");
    return nullptr;
}

void SkeletonSystem::FreeBoneParent(SSBoneParent* parent) {
    for (int i = 0; i < NUM_BONE_PARENTS; ++i) {
        if (&m_parents[i] != parent) continue;
        m_parentUsed[i] = false;
        return;
    }
    SSASSERT(false, "specified bone parent not found in bone parent list");
}
