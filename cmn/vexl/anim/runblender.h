// Locomotion blenders. FnRunBlender (type 8) plays a blend of two neighbouring cyclic anims of a
// list, both at the same point of their step cycle; FnTurnBlender (type 9) blends two
// neighbouring run blenders. Both turn the root by an alignment that gathers, cycle by cycle,
// the change of facing one cycle of the blended motion holds.
#pragma once

#include <cstdint>

#include "cmn/vexl/anim/fnanim.h"

namespace VexlAnim {

class Skeleton;

// The blenders' shared rules.
float WrapTime(float x, float low, float high);
int CycleIndex(float x, float low, float high);
// For (x, z) directions: the rotation about y that turns a into b.
void RotationBetween(const float* a, const float* b, float* q);
// Rotation a followed by rotation b; out must be neither.
void QuatMult(const float* a, const float* b, float* out);
// out (4 floats, w = 1) = p rotated by q; out must not be p.
void QuatTransformPoint(const float* q, const float* p, float* out);

class FnRunBlender : public FnAnim {
public:
    enum { kType = 8 };
    FnRunBlender();
    ~FnRunBlender() override;
    void Eval(float, float time, void* pose) override { EvalSQT(time, static_cast<SQT*>(pose), nullptr); }
    bool GetTimeAtPhase(const void* query, float* time) override;
    bool EvalSQT(float time, SQT* pose, const BoneMask* mask) override;
    bool EvalPhase(float time, void* out) override;
    bool EvalVelocity(float time, float* out) override;

    // phaseSources: anim data whose anims hand out a phase channel; velocities may be null.
    void Init(const Skeleton* skeleton, int count, void* const* anims, void* const* phaseSources,
              void* const* velocities);
    void SelectSegment(float x);
    void SetSpeed(float speed);
    void GetSpeedRange(float* minimum, float* maximum) const;
    float GetRate() const { return mRate; }
    float GetTimeOffset() const { return mTimeOffset; }
    int32_t GetSegment() const { return mSegment; }
    float GetFraction() const { return mFraction; }
    FnAnim* GetAnimA() const { return mpA; }
    FnAnim* GetAnimB() const { return mpB; }
    const float* GetAlignment() const { return mAlign; }

    void UpdateAlign(int cycle);
    void ApplyAlign(SQT* pose) const;
    // False when an evaluation failed: q is left as it was.
    bool GetRootRotation(float tA, float tB, float* q);
    bool GetStartRootRotation(float* q) { return GetRootRotation(0.0f, 0.0f, q); }
    bool GetEndRootRotation(float* q);
    void GetFacing(float tA, float tB, float* xz);

private:
    // The pair's times at a blender time: a', b' and the cycle of A.
    void PairTimes(float time, float* a, float* b, int* cycle) const;
    bool BlendVelocity(float a, float b, float* out);
    void AlignVelocity(float* v) const;
    float FramesA() const;
    float FramesB() const;

    void** mpAnimList;
    const void** mpPhaseList;  // null entries: no usable phase channel
    void** mpVelocityList;     // null entries: no usable velocity channel
    FnAnim* mpA;
    FnAnim* mpB;
    FnAnim* mpVelA;
    FnAnim* mpVelB;
    float mFraction;
    int32_t mCount;
    int32_t mSegment;
    const Skeleton* mpSkeleton;
    float mFirstA, mFirstB;
    float mStepA, mStepB;
    float mRate;
    float mLastTime;
    float mTimeOffset;
    int32_t mAlignCycle;
    float mAlign[4];
    bool mAlignSet;
    float* mpSpeeds;
};

class FnTurnBlender : public FnAnim {
public:
    enum { kType = 9 };
    FnTurnBlender();
    ~FnTurnBlender() override;
    void Eval(float, float time, void* pose) override { EvalSQT(time, static_cast<SQT*>(pose), nullptr); }
    bool EvalSQT(float time, SQT* pose, const BoneMask* mask) override;
    bool EvalPhase(float time, void* out) override;
    bool EvalVelocity(float time, float* out) override;

    // The run blenders stay the owner's.
    void Init(const Skeleton* skeleton, int count, FnRunBlender* const* blenders);
    void SelectSegment(float x);
    void SetRunSpeed(float x);
    float GetRate() const { return mRate; }
    float GetTimeOffset() const { return mTimeOffset; }
    float GetCycleA() const { return mCycleA; }
    float GetCycleB() const { return mCycleB; }
    const float* GetAlignment() const { return mAlign; }

    void UpdateAlign(int cycle);
    void ApplyAlign(SQT* pose) const;
    void GetStartFacing(float* xz);
    void GetEndFacing(float* xz);

private:
    void RefreshPair(float oldRate);
    void PairTimes(float time, float* tA, float* tB, int* cycle) const;
    void Facing(bool end, float* xz);

    FnRunBlender** mpList;
    FnRunBlender* mpA;
    FnRunBlender* mpB;
    float mFraction;
    int32_t mCount;
    int32_t mSegment;
    const Skeleton* mpSkeleton;
    float mCycleA, mCycleB;
    float mOffsetA, mOffsetB;
    float mRate;
    float mLastTime;
    float mTimeOffset;
    int32_t mAlignCycle;
    float mAlign[4];
    bool mAlignSet;
};

FnAnim* ConstructRunBlender(void* block);
FnAnim* ConstructTurnBlender(void* block);

}  // namespace VexlAnim
