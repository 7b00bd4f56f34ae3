/*
 * Blends skeletal poses, either bone by bone over plain arrays or as a timed cross-fade between
 * two animations. The array functions share one per-bone blend and differ in which bones and
 * channels they touch. The cross-fade is set up once with its animations, time offsets and window,
 * then each evaluation picks a branch by time: the first animation up to the start, a blend inside
 * the window, the second from the end on. Inside the window both animations are written to
 * borrowed buffers and mixed from there, so those buffers must be set before an aligned setup or
 * any blending.
 */
#include "cmn/vexl/anim/poseblender.h"

#include <cmath>
#include <cstring>
#include <new>

#include "cmn/tarn/assert.h"
#include "cmn/tarn/print.h"
#include "cmn/tarn/sys.h"
#include "cmn/vexl/anim/framedelta.h"
#include "cmn/vexl/anim/memorypool.h"
#include "cmn/vexl/anim/skeleton.h"
#include "vexl/anim/animprofile.h"
#include "vexl/matrix.h"

namespace VexlAnim {

// ConstructPoseBlender builds the object in place inside a pool block, so the class must fit the
// block size listed for its type.
static_assert(sizeof(FnPoseBlender) <= MemoryPoolManager::kTypeBlockSize[FnPoseBlender::kType]);

// f is not clamped. Each component is read before it is written, so out may be the same array as a
// or b.
void Coord3Lerp(float f, const float* a, const float* b, float* out) {
    for (int i = 0; i < 3; ++i) out[i] = a[i] + (b[i] - a[i]) * f;
}

void Coord3Copy(const float* a, float* out) { std::memmove(out, a, 12); }
void QuatCopy(const float* a, float* out) { std::memmove(out, a, 16); }
float Coord3Dot(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
float Coord3Length(const float* a) { return std::sqrt(Coord3Dot(a, a)); }

// The components are written one at a time while a and b are still being read, so an aliased out
// is reported and left unchanged.
void Coord3Cross(const float* a, const float* b, float* out) {
    if (out == a || out == b) {
        SYS_printf("VexlAnim::Coord3Cross() - result can not alias other parameters");
        return;
    }
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

// The inputs need no normalising, because both atan2 arguments scale with the two lengths. The
// result lies in 0 to pi and carries no sign; a zero vector gives 0.
float Coord3AngleBetween(const float* a, const float* b) {
    float c[3];
    Coord3Cross(a, b, c);
    return std::atan2(Coord3Length(c), Coord3Dot(a, b));
}

namespace {

// A null mask selects every bone.
bool InMask(const BoneMask* mask, int bone) { return !mask || mask->Test(bone); }

// Rotation is always blended. Where trans or scale is false, that channel of out keeps what the
// caller had there.
void BlendBone(float f, const SQT& a, const SQT& b, SQT* out, bool trans, bool scale) {
    PolarizingQuatBlend(f, a.mRot, b.mRot, out->mRot);
    if (trans) Coord3Lerp(f, a.mTrans, b.mTrans, out->mTrans);
    if (scale) Coord3Lerp(f, a.mScale, b.mScale, out->mScale);
}

// last is inclusive, so callers pass bones - 1; with no bones that is -1 and the loop does not
// run. Bones outside the mask are not written.
void BlendBones(int first, int last, float f, const SQT* a, const SQT* b, SQT* out, const BoneMask* mask, bool trans,
                bool scale) {
    VexlInternal::InternalProfiler scope(&gVexlAnimProfile, true);
    for (int i = first; i <= last; ++i)
        if (InMask(mask, i)) BlendBone(f, a[i], b[i], &out[i], trans, scale);
}

// A bone in both masks is blended, a bone in just one is copied from that side whatever f is, and
// a bone in neither keeps its old value in out. Scale is never written.
void BlendTwoMasks(int bones, float f, const SQT* a, const BoneMask* maskA, const SQT* b, const BoneMask* maskB,
                   SQT* out, bool trans) {
    for (int i = 0; i < bones; ++i) {
        const bool inA = InMask(maskA, i), inB = InMask(maskB, i);
        if (inA && inB) {
            BlendBone(f, a[i], b[i], &out[i], trans, false);
        } else if (inA || inB) {
            const SQT& from = inA ? a[i] : b[i];
            QuatCopy(from.mRot, out[i].mRot);
            if (trans) Coord3Copy(from.mTrans, out[i].mTrans);
        }
    }
}

Vexl::Transform FromSQT(const SQT& s) {
    D3DXMATRIX m;
    Vexl::Matrix::FromSQT(&m, s.mScale, s.mRot, s.mTrans);
    Vexl::Transform t;
    t.BuildMatrix(&m.m[0][0]);
    return t;
}

}  // namespace

void BlendPoseRotations(int bones, float f, const SQT* a, const SQT* b, SQT* out, const BoneMask* mask) {
    BlendBones(0, bones - 1, f, a, b, out, mask, false, false);
}
void BlendPoseRotationsRange(int first, int last, float f, const SQT* a, const SQT* b, SQT* out) {
    BlendBones(first, last, f, a, b, out, nullptr, false, false);
}
void BlendPose(int bones, float f, const SQT* a, const SQT* b, SQT* out, const BoneMask* mask) {
    BlendBones(0, bones - 1, f, a, b, out, mask, true, false);
}
void BlendPoseRange(int first, int last, float f, const SQT* a, const SQT* b, SQT* out) {
    BlendBones(first, last, f, a, b, out, nullptr, true, false);
}
void BlendPoseFull(int bones, float f, const SQT* a, const SQT* b, SQT* out) {
    BlendBones(0, bones - 1, f, a, b, out, nullptr, true, true);
}
void BlendPoseRotationsTwoMasks(int bones, float f, const SQT* a, const BoneMask* maskA, const SQT* b,
                                const BoneMask* maskB, SQT* out) {
    BlendTwoMasks(bones, f, a, maskA, b, maskB, out, false);
}
void BlendPoseTwoMasks(int bones, float f, const SQT* a, const BoneMask* maskA, const SQT* b, const BoneMask* maskB,
                       SQT* out) {
    BlendTwoMasks(bones, f, a, maskA, b, maskB, out, true);
}

// Reads row axis of the matrix and drops its y, projecting that axis onto the ground plane; axis 2
// reads elements 8 and 10. out needs room for four floats.
void GetAxisXZ(const Vexl::Transform& m, int axis, float* out) {
    if (axis < 0 || axis > 2) {
        TARN_ASSERT(0);
        out[0] = out[1] = out[2] = 0.0f;
        out[3] = 1.0f;
        return;
    }
    out[0] = m[4 * axis];
    out[1] = 0.0f;
    out[2] = m[4 * axis + 2];
    out[3] = 1.0f;
}

// The axis with the longest ground projection gives the steadiest heading, as a nearly vertical
// one projects to almost nothing. Squared lengths are enough for the comparison, and a tie goes to
// the lower index.
int GetDominantAxisXZ(const Vexl::Transform& m, float* out) {
    float len[3];
    for (int i = 0; i < 3; ++i) len[i] = m[4 * i] * m[4 * i] + m[4 * i + 2] * m[4 * i + 2];
    const int axis = len[0] >= len[1] && len[0] >= len[2] ? 0 : len[1] >= len[0] && len[1] >= len[2] ? 1 : 2;
    GetAxisXZ(m, axis, out);
    return axis;
}

// The axis is chosen from a and reused for b, so the same bone axis is compared in both. Element
// 13 stays 0, so the alignment never shifts height.
void BuildYawAlignment(const Vexl::Transform& a, const Vexl::Transform& b, Vexl::Transform* out) {
    float va[4], vb[4];
    const int axis = GetDominantAxisXZ(a, va);
    GetAxisXZ(b, axis, vb);
    const float degrees = Coord3AngleBetween(vb, va) * 180.0f / 3.1415927f;
    out->BuildRotate(degrees, 0.0f, 1.0f, 0.0f);
    (*out)[12] = a[12] - b[12];
    (*out)[13] = 0.0f;
    (*out)[14] = a[14] - b[14];
}

// ---- the pose blender ----

FnPoseBlender::FnPoseBlender()
    : mpBufferA(nullptr),
      mpBufferB(nullptr),
      mpA(nullptr),
      mpB(nullptr),
      mOffsetA(0),
      mOffsetB(0),
      mAlignedBone(-1),
      mStart(0),
      mDuration(0),
      mEnd(0),
      mpSkeleton(nullptr),
      mBindA(0),
      mBindB(0) {
    mType = kType;
}

// The pointers are kept, so the skeleton and both buffers must outlive their use here, with one
// SQT per bone in each buffer. A bind flag has that buffer filled with the bind pose before its
// animation writes to it.
void FnPoseBlender::SetBuffers(const Skeleton* skeleton, SQT* bufferA, SQT* bufferB, bool bindA, bool bindB) {
    mpSkeleton = skeleton;
    mpBufferA = bufferA;
    mpBufferB = bufferB;
    mBindA = bindA ? 1 : 0;
    mBindB = bindB ? 1 : 0;
}

// An offset is subtracted from the blender's time to get the animation's own time. Start 10 and
// duration 5 end the window at 15; duration 0 leaves no time inside the window, so the division by
// mDuration is not reached.
void FnPoseBlender::Set(FnAnim* a, float offsetA, FnAnim* b, float offsetB, const Vexl::Transform& alignment,
                        int32_t bone, float start, float duration) {
    mpA = a;
    mOffsetA = offsetA;
    mpB = b;
    mOffsetB = offsetB;
    mAlignment = alignment;
    mAlignedBone = bone;
    mStart = start;
    mDuration = duration;
    mEnd = start + duration;
}

// Bone -1 matches no bone, so the transform passed here is never applied.
void FnPoseBlender::SetNoAlign(FnAnim* a, float offsetA, FnAnim* b, float offsetB, float start, float duration) {
    Set(a, offsetA, b, offsetB, Vexl::Transform(), -1, start, duration);
}

// Samples both animations at the switch time, overwriting both buffers, to find how B must be
// turned and moved. Without buffers or animations the default transform is stored along with bone.
// When sampling does happen, bone must be a valid index.
void FnPoseBlender::SetAligned(FnAnim* a, float offsetA, FnAnim* b, float offsetB, int32_t bone, float prev,
                               float time, float duration) {
    Vexl::Transform alignment;
    if (mpBufferA && mpBufferB && a && b) {
        a->Eval(prev - offsetA, time - offsetA, mpBufferA);
        b->Eval(prev - offsetB, time - offsetB, mpBufferB);
        BuildYawAlignment(FromSQT(mpBufferA[bone]), FromSQT(mpBufferB[bone]), &alignment);
    }
    Set(a, offsetA, b, offsetB, alignment, bone, time, duration);
}

// Goes through a matrix to apply the alignment after the bone's own transform, then writes back
// rotation and translation; the stored scale is not changed.
void FnPoseBlender::Align(SQT* bone) const {
    Vexl::Transform m = FromSQT(*bone);
    m.PostMultInPlace(mAlignment);
    float trans[4];
    m.ExtractQuatTrans(bone->mRot, trans);
    Coord3Copy(trans, bone->mTrans);
}

// Expects freshly evaluated buffers, because the aligned bone is changed inside buffer B and a
// second call would align it twice. Translation is written for the aligned bone, or for bone 0
// when there is none; all other translations and all scales in pose stay as the caller left them.
void FnPoseBlender::Blend(float f, SQT* pose, const BoneMask* mask) {
    for (int i = mpSkeleton->GetNumBones() - 1; i >= 0; --i) {
        if (!InMask(mask, i)) continue;
        if (i == mAlignedBone) {
            // Must come before the rotation blend below, which reads the turned rotation from
            // buffer B.
            Align(&mpBufferB[i]);
            Coord3Lerp(f, mpBufferA[i].mTrans, mpBufferB[i].mTrans, pose[i].mTrans);
        }
        PolarizingQuatBlend(f, mpBufferA[i].mRot, mpBufferB[i].mRot, pose[i].mRot);
    }
    if (mAlignedBone < 0 && InMask(mask, 0) && mpSkeleton->GetNumBones() > 0)
        Coord3Lerp(f, mpBufferA[0].mTrans, mpBufferB[0].mTrans, pose[0].mTrans);
}

bool FnPoseBlender::EvalSQT(float time, SQT* pose, const BoneMask* mask) {
    VexlInternal::InternalProfiler scope(&gVexlAnimProfile, true);
    if (!mpA || !mpB) return false;
    if (time <= mStart) return mpA->EvalSQT(time - mOffsetA, pose, mask);
    if (time < mEnd && mpSkeleton && mpBufferA && mpBufferB) {
        const float f = (time - mStart) / mDuration;
        // The bind pose goes in first so that bones the animation does not write still hold usable
        // values.
        if (mBindA) mpSkeleton->GetBindPose(mpBufferA, mask);
        if (mBindB) mpSkeleton->GetBindPose(mpBufferB, mask);
        if (!mpA->EvalSQT(time - mOffsetA, mpBufferA, mask)) return false;
        if (!mpB->EvalSQT(time - mOffsetB, mpBufferB, mask)) return false;
        Blend(f, pose, mask);
        return true;
    }
    // Without its buffers the blender cannot cross-fade: B takes over at the start.
    if (!mpB->EvalSQT(time - mOffsetB, pose, mask)) return false;
    // Alignment goes on after the window, so the aligned bone continues from where the blend
    // arrived. A masked-out bone is skipped, since B was not asked to write it in this call.
    if (mAlignedBone >= 0 && InMask(mask, mAlignedBone)) Align(&pose[mAlignedBone]);
    return true;
}

// Follows the same branches as EvalSQT but without a mask or a result, and shifts prev by the same
// offset as time. If either animation is missing, out is left untouched.
void FnPoseBlender::Eval(float prev, float time, void* out) {
    VexlInternal::InternalProfiler scope(&gVexlAnimProfile, true);
    SQT* pose = static_cast<SQT*>(out);
    if (!mpA || !mpB) return;
    if (time <= mStart) {
        mpA->Eval(prev - mOffsetA, time - mOffsetA, pose);
        return;
    }
    if (time < mEnd && mpSkeleton && mpBufferA && mpBufferB) {
        const float f = (time - mStart) / mDuration;
        if (mBindA) mpSkeleton->GetBindPose(mpBufferA, nullptr);
        if (mBindB) mpSkeleton->GetBindPose(mpBufferB, nullptr);
        mpA->Eval(prev - mOffsetA, time - mOffsetA, mpBufferA);
        mpB->Eval(prev - mOffsetB, time - mOffsetB, mpBufferB);
        Blend(f, pose, nullptr);
        return;
    }
    mpB->Eval(prev - mOffsetB, time - mOffsetB, pose);
    if (mAlignedBone >= 0) Align(&pose[mAlignedBone]);
}

FnAnim* ConstructPoseBlender(void* block) { return new (block) FnPoseBlender; }

}  // namespace VexlAnim
