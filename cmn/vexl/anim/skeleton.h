// Skeletons and poses: a bone hierarchy as loaded, poses as arrays of SQT records, bone masks,
// and the matrices skinned models are drawn with.
#pragma once

#include <cstddef>
#include <cstdint>

#include "port/d3d8/d3dx.h"

namespace VexlAnim {

// One bone of a pose.
struct SQT {
    float mScale[3];
    // A value of 1 leaves that column as it is.
    float mComp;  // multiplies the x column of the local matrix
    float mRot[4];
    float mTrans[3];
    // Fills the translation row to four floats, so the record is three rows of 16 bytes.
    float mOne;
};
static_assert(sizeof(SQT) == 48);

class BoneMask {
public:
    // The two constants go together: 8 words of 32 bits give one bit for each of 256 bones.
    enum { kWords = 8, kMaxBones = 256 };
    // Being explicit, it keeps a bool from turning silently into a mask where one is expected.
    explicit BoneMask(bool set = false);
    // Bones of 256 or more are refused.
    void Set(int bone, bool on);
    bool Test(int bone) const;
    BoneMask& operator&=(const BoneMask& o);
    BoneMask& operator|=(const BoneMask& o);
    BoneMask& operator^=(const BoneMask& o);
    // The compound operator changes a temporary copy, so neither operand is altered; the result is
    // copied out before the temporary ends.
    BoneMask operator&(const BoneMask& o) const { return BoneMask(*this) &= o; }
    BoneMask operator|(const BoneMask& o) const { return BoneMask(*this) |= o; }
    BoneMask operator^(const BoneMask& o) const { return BoneMask(*this) ^= o; }
    bool operator==(const BoneMask& o) const;
    // The index is not checked and must be 0..7.
    uint32_t GetWord(int i) const { return mWords[i]; }

private:
    uint32_t mWords[kWords];
};
static_assert(sizeof(BoneMask) == 32);

struct Bone {
    float mBindScale[3];
    int32_t mParent;  // negative for a root
    float mBindRot[4];
    float mBindTrans[3];
    int32_t mMirror;  // the left/right counterpart, or itself
    // Starts 48 bytes into the record, after three 16-byte rows; its 64 bytes make up the 112.
    D3DXMATRIX mInvBind;
};
static_assert(sizeof(Bone) == 112);

// out = b x a; out may be either input.
typedef void (*MatrixMultiplyFunction)(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b);
// Calls go through this pointer, so it must be set first, and any routine put here must keep the
// promise that out may alias an input.
extern MatrixMultiplyFunction MatrixMultiply;

class Skeleton {
public:
    int32_t GetNumBones() const { return mNumBones; }
    // No range check: i must be from 0 to mNumBones - 1.
    Bone* GetBone(int i) { return &mBones[i]; }
    const Bone* GetBone(int i) const { return &mBones[i]; }
    // The method is const but the floats it hands out are writable, so a caller can change them
    // through a const skeleton.
    float* GetCompensation() const { return mpComp; }

    void GetBindPose(SQT* pose, const BoneMask* mask) const;
    void GetBoneBindSQT(int bone, SQT* out) const;

    void SQTToLocal(const SQT* pose, D3DXMATRIX* local, const BoneMask* mask) const;
    void LocalToWorld(const D3DXMATRIX* local, D3DXMATRIX* world, const BoneMask* mask) const;
    void SQTToWorld(const SQT* pose, D3DXMATRIX* world, const BoneMask* mask) const;
    void SQTToSkin(const SQT* pose, D3DXMATRIX* skin, const BoneMask* mask) const;
    void WorldToSkin(const D3DXMATRIX* world, D3DXMATRIX* skin, const BoneMask* mask) const;

    void QTToWorld(int first, int last, const SQT* pose, D3DXMATRIX* world) const;
    void TranslationsToWorld(int first, int last, const SQT* pose, D3DXMATRIX* world) const;
    void PoseToSkin(int first, int last, const SQT* pose, D3DXMATRIX* skin) const;

    void GetBindTranslations(float* out) const;
    void TranslationsToSkin(const float* translations, D3DXMATRIX* matrices) const;
    void TransformInverseBind(int bone, const D3DXMATRIX* m);

    void BuildBoneMask(int bone, bool children, BoneMask* mask, int root) const;
    void MirrorBoneMask(const BoneMask* src, BoneMask* dst) const;
    void AddMirrorBones(const BoneMask* src, BoneMask* dst) const;
    void MirrorPose(const SQT* src, SQT* dst, bool keepRoot, const BoneMask* mask) const;
    void MirrorPoseRange(int first, int last, const SQT* src, SQT* dst, bool keepRoot) const;

    void ScaleBoneLength(int bone, float factor, float* comp);
    void GetBoneScales(float* out) const;
    void SetBoneScales(const float* in);

private:
    void SkinStep(int bone, const D3DXMATRIX* world, D3DXMATRIX* skin) const;
    void MirrorPass(int first, int last, const SQT* src, SQT* dst, bool keepRoot, const BoneMask* mask) const;

    // Holds mNumBones at offset 8; removing it would shift every later field against the loaded
    // data.
    uint32_t mReserved[2];
    int32_t mNumBones;
    float* mpComp;
    // The first of mNumBones records lying end to end, so sizeof(Skeleton) covers just one bone
    // and copying by value would lose the rest. With 4-byte pointers the array starts at offset
    // 16, which puts bone 2 at 16 + 2 * 112 = 240.
    Bone mBones[1];
};

}  // namespace VexlAnim
