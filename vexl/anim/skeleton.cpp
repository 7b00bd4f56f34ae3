/*
 * Converts poses, held as one scale, rotation and translation record per bone, into local, world
 * and skinning matrices, and edits poses, bone masks and bind data. Matrices follow the row-vector
 * convention with translation in row 3, so a child's world matrix is its local one times its
 * parent's. The world loops make one pass in rising index order, so a parent must have a lower
 * index than its children. Skin matrices are the inverse bind times the world matrix, transposed.
 * ScaleBoneLength attaches a compensation array that GetBindPose copies into poses and the local
 * matrix step then applies.
 */
#include "cmn/vexl/anim/skeleton.h"

#include <cstring>

#include "cmn/tarn/print.h"
#include "vexl/matrix.h"
#include "vexl/anim/animprofile.h"

namespace VexlAnim {

ProfilerRegion gVexlAnimProfile("VexlAnim", 0xFF00AA00);

namespace {

// Swaps the operands so callers can pass (out, parent, local) while D3DX computes local * parent.
void D3DXMultiply(D3DXMATRIX* out, const D3DXMATRIX* a, const D3DXMATRIX* b) { D3DXMatrixMultiply(out, b, a); }

// A null mask selects every bone.
bool InMask(const BoneMask* mask, int bone) { return !mask || mask->Test(bone); }

void Transpose(D3DXMATRIX* m) {
    // j starts past i so that each off-diagonal pair is swapped once; a full inner loop would swap
    // it back.
    for (int i = 0; i < 4; ++i)
        for (int j = i + 1; j < 4; ++j) {
            float t = m->m[i][j];
            m->m[i][j] = m->m[j][i];
            m->m[j][i] = t;
        }
}

void TranslationMatrix(D3DXMATRIX* m, const float* t) {
    D3DXMatrixIdentity(m);
    m->m[3][0] = t[0];
    m->m[3][1] = t[1];
    m->m[3][2] = t[2];
}

// One record across the mirror plane z = 0.
void MirrorRotTrans(const SQT& src, SQT* dst) {
    dst->mRot[0] = -src.mRot[0];
    dst->mRot[1] = -src.mRot[1];
    dst->mRot[2] = src.mRot[2];
    dst->mRot[3] = src.mRot[3];
    dst->mTrans[0] = src.mTrans[0];
    dst->mTrans[1] = src.mTrans[1];
    dst->mTrans[2] = -src.mTrans[2];
}

}  // namespace

// Callers pass the same matrix as out and as either input, so a function installed here must cope
// with that aliasing, as D3DXMatrixMultiply does.
MatrixMultiplyFunction MatrixMultiply = D3DXMultiply;

// ---------------------------------------------------------------------------------------------

BoneMask::BoneMask(bool set) {
    for (uint32_t& w : mWords) w = set ? 0xFFFFFFFFu : 0u;
}

void BoneMask::Set(int bone, bool on) {
    if (bone < 0 || bone >= kMaxBones) {
        SYS_printf("bone index out of range\n");
        return;
    }
    // Bone 255 lands in word 255 >> 5 = 7, at bit 255 & 31 = 31.
    uint32_t bit = 1u << (bone & 31);
    if (on)
        mWords[bone >> 5] |= bit;
    else
        mWords[bone >> 5] &= ~bit;
}

bool BoneMask::Test(int bone) const {
    if (bone < 0 || bone >= kMaxBones) {
        SYS_printf("bone index out of range\n");
        return false;
    }
    return (mWords[bone >> 5] >> (bone & 31)) & 1u;
}

BoneMask& BoneMask::operator&=(const BoneMask& o) {
    for (int i = 0; i < kWords; ++i) mWords[i] &= o.mWords[i];
    return *this;
}
BoneMask& BoneMask::operator|=(const BoneMask& o) {
    for (int i = 0; i < kWords; ++i) mWords[i] |= o.mWords[i];
    return *this;
}
BoneMask& BoneMask::operator^=(const BoneMask& o) {
    for (int i = 0; i < kWords; ++i) mWords[i] ^= o.mWords[i];
    return *this;
}
bool BoneMask::operator==(const BoneMask& o) const { return std::memcmp(mWords, o.mWords, sizeof(mWords)) == 0; }

// ---------------------------------------------------------------------------------------------

void Skeleton::GetBoneBindSQT(int bone, SQT* out) const {
    // Skeleton is laid directly over record bytes, so a change that moves the bones must fail to
    // build.
    static_assert(offsetof(Skeleton, mBones) == 16);
    const Bone& b = mBones[bone];
    std::memcpy(out->mScale, b.mBindScale, sizeof(out->mScale));
    out->mComp = 1.0f;
    std::memcpy(out->mRot, b.mBindRot, sizeof(out->mRot));
    std::memcpy(out->mTrans, b.mBindTrans, sizeof(out->mTrans));
    out->mOne = 1.0f;
}

// Bones outside the mask keep what pose already held.
void Skeleton::GetBindPose(SQT* pose, const BoneMask* mask) const {
    VexlInternal::InternalProfiler scope(&gVexlAnimProfile, true);
    for (int i = 0; i < mNumBones; ++i) {
        if (!InMask(mask, i)) continue;
        GetBoneBindSQT(i, &pose[i]);
        pose[i].mComp = mpComp ? mpComp[i] : 1.0f;
    }
}

// Compensation scales column 0 of the three axis rows, which is the parent's x axis, so it cancels
// an x scale on the parent. Row 3 is left out on purpose: with a parent scaled by 2 and comp 0.5,
// a child at x = 4 still moves out to 8, while its own axes come back to 2 * 0.5 = 1.
static void LocalFromSQT(const SQT& s, D3DXMATRIX* m) {
    Vexl::Matrix::FromSQT(m, s.mScale, s.mRot, s.mTrans);
    m->m[0][0] *= s.mComp;
    m->m[1][0] *= s.mComp;
    m->m[2][0] *= s.mComp;
}

void Skeleton::SQTToLocal(const SQT* pose, D3DXMATRIX* local, const BoneMask* mask) const {
    VexlInternal::InternalProfiler scope(&gVexlAnimProfile, true);
    for (int i = 0; i < mNumBones; ++i)
        if (InMask(mask, i)) LocalFromSQT(pose[i], &local[i]);
}

// local and world may be the same array, since a bone reads only its own local and its parent's
// finished world. With a mask, the parent of a selected bone must be selected too or already hold
// its world matrix.
void Skeleton::LocalToWorld(const D3DXMATRIX* local, D3DXMATRIX* world, const BoneMask* mask) const {
    VexlInternal::InternalProfiler scope(&gVexlAnimProfile, true);
    for (int i = 0; i < mNumBones; ++i) {
        if (!InMask(mask, i)) continue;
        int p = mBones[i].mParent;
        if (p < 0)
            world[i] = local[i];
        else
            MatrixMultiply(&world[i], &world[p], &local[i]);
    }
}

void Skeleton::SQTToWorld(const SQT* pose, D3DXMATRIX* world, const BoneMask* mask) const {
    VexlInternal::InternalProfiler scope(&gVexlAnimProfile, true);
    for (int i = 0; i < mNumBones; ++i) {
        if (!InMask(mask, i)) continue;
        LocalFromSQT(pose[i], &world[i]);
        int p = mBones[i].mParent;
        if (p >= 0) MatrixMultiply(&world[i], &world[p], &world[i]);
    }
}

// The transpose puts the translation in column 3. skin may be the same matrix as world.
void Skeleton::SkinStep(int bone, const D3DXMATRIX* world, D3DXMATRIX* skin) const {
    MatrixMultiply(skin, world, &mBones[bone].mInvBind);
    Transpose(skin);
}

void Skeleton::SQTToSkin(const SQT* pose, D3DXMATRIX* skin, const BoneMask* mask) const {
    VexlInternal::InternalProfiler scope(&gVexlAnimProfile, true);
    // Every bone is computed, because a selected bone may hang from an unselected one. Unselected
    // entries of skin therefore end up holding plain world matrices.
    SQTToWorld(pose, skin, nullptr);
    // This needs its own loop: turning a parent into a skin matrix in place before its children
    // are done would corrupt their world matrices.
    for (int i = 0; i < mNumBones; ++i)
        if (InMask(mask, i)) SkinStep(i, &skin[i], &skin[i]);
}

void Skeleton::WorldToSkin(const D3DXMATRIX* world, D3DXMATRIX* skin, const BoneMask* mask) const {
    VexlInternal::InternalProfiler scope(&gVexlAnimProfile, true);
    for (int i = 0; i < mNumBones; ++i)
        if (InMask(mask, i)) SkinStep(i, &world[i], &skin[i]);
}

// The range includes last. Scale and compensation in the pose are ignored, and a parent below
// first must already have its matrix in world.
void Skeleton::QTToWorld(int first, int last, const SQT* pose, D3DXMATRIX* world) const {
    VexlInternal::InternalProfiler scope(&gVexlAnimProfile, true);
    static const float kUnit[3] = {1.0f, 1.0f, 1.0f};
    for (int i = first; i <= last; ++i) {
        Vexl::Matrix::FromSQT(&world[i], kUnit, pose[i].mRot, pose[i].mTrans);
        int p = mBones[i].mParent;
        if (p >= 0) MatrixMultiply(&world[i], &world[p], &world[i]);
    }
}

void Skeleton::TranslationsToWorld(int first, int last, const SQT* pose, D3DXMATRIX* world) const {
    VexlInternal::InternalProfiler scope(&gVexlAnimProfile, true);
    for (int i = first; i <= last; ++i) {
        TranslationMatrix(&world[i], pose[i].mTrans);
        int p = mBones[i].mParent;
        if (p >= 0) MatrixMultiply(&world[i], &world[p], &world[i]);
    }
}

// When the range starts after a parent, that parent's slot in skin must hold its world matrix, not
// a finished skin matrix.
void Skeleton::PoseToSkin(int first, int last, const SQT* pose, D3DXMATRIX* skin) const {
    VexlInternal::InternalProfiler scope(&gVexlAnimProfile, true);
    QTToWorld(first, last, pose, skin);
    for (int i = first; i <= last; ++i) SkinStep(i, &skin[i], &skin[i]);
}

void Skeleton::GetBindTranslations(float* out) const {
    for (int i = 0; i < mNumBones; ++i) std::memcpy(&out[3 * i], mBones[i].mBindTrans, 3 * sizeof(float));
}

// Each triple is used as a world position, with no parent step and no rotation.
void Skeleton::TranslationsToSkin(const float* translations, D3DXMATRIX* matrices) const {
    VexlInternal::InternalProfiler scope(&gVexlAnimProfile, true);
    for (int i = 0; i < mNumBones; ++i) {
        TranslationMatrix(&matrices[i], &translations[3 * i]);
        SkinStep(i, &matrices[i], &matrices[i]);
    }
}

// The new inverse bind is the old one followed by m, and it affects all skin matrices built
// afterwards.
void Skeleton::TransformInverseBind(int bone, const D3DXMATRIX* m) {
    MatrixMultiply(&mBones[bone].mInvBind, m, &mBones[bone].mInvBind);
}

// Marks the chain from bone up to root and, if asked, everything below bone. With parents {-1, 0,
// 0, 2, 2, 1, 5}, bone 5 and root 0 give 5, 1, 0, and children adds 6.
void Skeleton::BuildBoneMask(int bone, bool children, BoneMask* mask, int root) const {
    *mask = BoneMask(false);
    int last = bone;
    for (int cur = bone;;) {
        mask->Set(cur, true);
        last = cur;
        int p = mBones[cur].mParent;
        if (p < root || p < 0) break;
        cur = p;
    }
    // The climb ended before reaching root; the mask keeps the bones collected so far.
    if (last != root) SYS_printf("Bone index is not part of the subtree form the specified rootBoneIdx for Skeleton::BuildBoneMask\n");
    if (!children) return;
    // Descendants have higher indices, so a climb that drops below bone can't belong to its
    // subtree.
    for (int k = mNumBones - 1; k > bone; --k) {
        int p = mBones[k].mParent;
        while (p > bone) p = mBones[p].mParent;
        if (p == bone) mask->Set(k, true);
    }
}

void Skeleton::MirrorBoneMask(const BoneMask* src, BoneMask* dst) const {
    const BoneMask from = *src;  // src may be dst
    *dst = BoneMask(false);
    for (int i = 0; i < mNumBones && i < BoneMask::kMaxBones; ++i)
        if (from.Test(i)) dst->Set(mBones[i].mMirror, true);
}

void Skeleton::AddMirrorBones(const BoneMask* src, BoneMask* dst) const {
    const BoneMask from = *src;
    if (dst != src) *dst = from;
    for (int i = 0; i < mNumBones && i < BoneMask::kMaxBones; ++i)
        if (from.Test(i)) dst->Set(mBones[i].mMirror, true);
}

void Skeleton::MirrorPass(int first, int last, const SQT* src, SQT* dst, bool keepRoot,
                          const BoneMask* mask) const {
    VexlInternal::InternalProfiler scope(&gVexlAnimProfile, true);
    // Separate arrays let each bone be written straight to its partner's slot. mComp and mOne in
    // dst are not written.
    if (src != dst) {
        for (int b = first; b <= last; ++b) {
            if (!InMask(mask, b)) continue;
            SQT& d = dst[mBones[b].mMirror];
            std::memcpy(d.mScale, src[b].mScale, sizeof(d.mScale));
            MirrorRotTrans(src[b], &d);
        }
    } else {
        for (int b = first; b <= last; ++b) {
            if (!InMask(mask, b)) continue;
            int m = mBones[b].mMirror;
            // A pair is swapped once, when its lower index comes up, so the mask bit of the lower
            // bone decides for both. Scales stay where they are.
            if (m > b) {
                SQT a = dst[b];
                MirrorRotTrans(dst[m], &dst[b]);
                MirrorRotTrans(a, &dst[m]);
            } else if (m == b) {
                MirrorRotTrans(SQT(dst[b]), &dst[b]);
            }
        }
    }
    if (!keepRoot) {
        // Half a turn about y at the root, applied before its rotation.
        SQT& r = dst[0];
        // Multiplies by the half turn (0, 1, 0, 0): the identity (0, 0, 0, 1) becomes (0, 1, 0,
        // 0), and a translation (1, 2, 3) becomes (-1, 2, -3).
        float x = r.mRot[0], y = r.mRot[1], z = r.mRot[2], w = r.mRot[3];
        r.mRot[0] = z;
        r.mRot[1] = w;
        r.mRot[2] = -x;
        r.mRot[3] = -y;
        r.mTrans[0] = -r.mTrans[0];
        r.mTrans[2] = -r.mTrans[2];
    }
}

void Skeleton::MirrorPose(const SQT* src, SQT* dst, bool keepRoot, const BoneMask* mask) const {
    MirrorPass(0, mNumBones - 1, src, dst, keepRoot, mask);
}

void Skeleton::MirrorPoseRange(int first, int last, const SQT* src, SQT* dst, bool keepRoot) const {
    MirrorPass(first, last, src, dst, keepRoot, nullptr);
}

// Keeps the caller's array by pointer, so it must outlive its use here, until SetBoneScales drops
// it. A new array is first filled with ones, while repeated calls with the same one accumulate:
// factor 2 twice gives the bone 4 times its x scale and its children 0.25. factor must not be
// zero.
void Skeleton::ScaleBoneLength(int bone, float factor, float* comp) {
    if (comp != mpComp) {
        for (int i = 0; i < mNumBones; ++i) comp[i] = 1.0f;
        mpComp = comp;
    }
    mBones[bone].mBindScale[0] *= factor;
    float inv = 1.0f / factor;
    // Direct children are enough, as the cancelled scale never reaches the grandchildren's axes.
    for (int k = bone + 1; k < mNumBones; ++k)
        if (mBones[k].mParent == bone) comp[k] *= inv;
}

void Skeleton::GetBoneScales(float* out) const {
    for (int i = 0; i < mNumBones; ++i) out[i] = mBones[i].mBindScale[0];
}

// Detaches the compensation, so later bind poses use 1. Scales saved with GetBoneScales before any
// lengthening can be put back this way.
void Skeleton::SetBoneScales(const float* in) {
    for (int i = 0; i < mNumBones; ++i) mBones[i].mBindScale[0] = in[i];
    mpComp = nullptr;
}

}  // namespace VexlAnim
