// Pose blending: two SQT pose arrays blended bone by bone (rotations along the shorter arc,
// positions and scales linearly), small three-float vector routines, and the pose blender, a
// timed cross-fade from one anim to another that can turn and move the second's root so that it
// continues where the first stood.
#pragma once

#include <cstdint>

#include "cmn/vexl/anim/fnanim.h"
#include "vexl/transform.h"

namespace VexlAnim {

class Skeleton;

void Coord3Lerp(float f, const float* a, const float* b, float* out);
void Coord3Copy(const float* a, float* out);
void QuatCopy(const float* a, float* out);
float Coord3Dot(const float* a, const float* b);
float Coord3Length(const float* a);
// Refused with a message when out is a or b.
void Coord3Cross(const float* a, const float* b, float* out);
// Radians, 0..pi.
float Coord3AngleBetween(const float* a, const float* b);

// out may be a or b. Masked forms visit only the masked bones (all with a null mask).
void BlendPoseRotations(int bones, float f, const SQT* a, const SQT* b, SQT* out, const BoneMask* mask);
void BlendPoseRotationsRange(int first, int last, float f, const SQT* a, const SQT* b, SQT* out);
void BlendPose(int bones, float f, const SQT* a, const SQT* b, SQT* out, const BoneMask* mask);
void BlendPoseRange(int first, int last, float f, const SQT* a, const SQT* b, SQT* out);
void BlendPoseFull(int bones, float f, const SQT* a, const SQT* b, SQT* out);
// Blended where both masks hold a bone, copied from the one that does, untouched otherwise.
void BlendPoseRotationsTwoMasks(int bones, float f, const SQT* a, const BoneMask* maskA, const SQT* b,
                                const BoneMask* maskB, SQT* out);
void BlendPoseTwoMasks(int bones, float f, const SQT* a, const BoneMask* maskA, const SQT* b, const BoneMask* maskB,
                       SQT* out);

// Row 0, 1 or 2 of m with its y dropped; an axis outside 0..2 is a failed check and gives zero.
void GetAxisXZ(const Vexl::Transform& m, int axis, float* out);
// The row of m longest in x and z (row 0, then row 1, winning ties), as GetAxisXZ.
int GetDominantAxisXZ(const Vexl::Transform& m, float* out);
// The turn about y that brings b's dominant horizontal axis onto a's, with the horizontal move
// from b's position to a's.
void BuildYawAlignment(const Vexl::Transform& a, const Vexl::Transform& b, Vexl::Transform* out);

class FnPoseBlender : public FnAnim {
public:
    enum { kType = 6 };
    FnPoseBlender();
    // The owner's buffers (one SQT per bone of the skeleton) and whether each receives the bind
    // pose before its anim is evaluated.
    void SetBuffers(const Skeleton* skeleton, SQT* bufferA, SQT* bufferB, bool bindA, bool bindB);
    void Set(FnAnim* a, float offsetA, FnAnim* b, float offsetB, const Vexl::Transform& alignment, int32_t bone,
             float start, float duration);
    void SetNoAlign(FnAnim* a, float offsetA, FnAnim* b, float offsetB, float start, float duration);
    // Aligns bone k of B to A as both stand at the time, then blends from the time.
    void SetAligned(FnAnim* a, float offsetA, FnAnim* b, float offsetB, int32_t bone, float prev, float time,
                    float duration);
    void Eval(float prev, float time, void* out) override;
    bool EvalSQT(float time, SQT* pose, const BoneMask* mask) override;

private:
    void Align(SQT* bone) const;
    void Blend(float f, SQT* pose, const BoneMask* mask);

    SQT* mpBufferA;
    SQT* mpBufferB;
    FnAnim* mpA;
    FnAnim* mpB;
    float mOffsetA;
    float mOffsetB;
    int32_t mAlignedBone;
    Vexl::Transform mAlignment;
    float mStart;
    float mDuration;
    float mEnd;
    const Skeleton* mpSkeleton;
    uint8_t mBindA;
    uint8_t mBindB;
};

FnAnim* ConstructPoseBlender(void* block);

}  // namespace VexlAnim
