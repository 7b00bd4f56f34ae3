/*
 * Blends cyclic movement animations in two layers: a run blender mixes neighbours in a list of
 * animations, and a turn blender mixes neighbours in a list of run blenders. Both select a pair
 * and a fraction, map one shared time onto each member's own cycle so that the steps stay
 * together, and blend the two results. When the selection changes the playback rate, a time offset
 * is recomputed so that the phase does not jump. On a change of cycle, the turn made over one
 * cycle is added to a running alignment, which pose and velocity evaluation share. The run layer
 * works in scratch buffer 0 and the turn layer in 1, so a nested evaluation does not overwrite the
 * outer one.
 */
#include "cmn/vexl/anim/runblender.h"

#include <cmath>
#include <cstring>
#include <new>

#include "cmn/tarn/print.h"
#include "cmn/vexl/anim/framedelta.h"
#include "cmn/vexl/anim/memorypool.h"
#include "cmn/vexl/anim/phasechan.h"
#include "cmn/vexl/anim/poseblender.h"
#include "cmn/vexl/anim/scratchbuffer.h"
#include "cmn/vexl/anim/skeleton.h"

namespace VexlAnim {

// The Construct functions build these objects in place in pool blocks, so each class must fit the
// block size of its type.
static_assert(sizeof(FnRunBlender) <= MemoryPoolManager::kTypeBlockSize[FnRunBlender::kType]);
static_assert(sizeof(FnTurnBlender) <= MemoryPoolManager::kTypeBlockSize[FnTurnBlender::kType]);

FnAnim* ConstructRunBlender(void* block) { return new (block) FnRunBlender; }
FnAnim* ConstructTurnBlender(void* block) { return new (block) FnTurnBlender; }

// ---- shared rules ----

float WrapTime(float x, float low, float high) {
    // In the range 0 to 10, 12 wraps to 2 and -3 wraps to 7. With a zero width, n stays 0 and x
    // comes back unchanged.
    const float w = high - low;
    if (x < low) {
        const int n = w != 0.0f ? FloatToInt((low - x) / w) : 0;
        return high - ((low - x) - static_cast<float>(n) * w);
    }
    if (x >= high) {
        const int n = w != 0.0f ? FloatToInt((x - high) / w) : 0;
        return (x - high) - static_cast<float>(n) * w + low;
    }
    return x;
}

// Gives 0 inside the range and counts up from 1 at high: in the range 0 to 10, 12 is cycle 1 and
// 22 is cycle 2. A zero width gives 0, which avoids the division.
int CycleIndex(float x, float low, float high) {
    const float w = high - low;
    if (w == 0.0f) return 0;
    if (x < low) return FloatToInt((low - x) / w);
    if (x >= high) return FloatToInt((x - high) / w) + 1;
    return 0;
}

// Builds the rotation about y that takes direction a onto b, both given as x and z, from the
// half-angle identities. A zero-length input gives the identity. For a = (1, 0) and b = (0, 1), c
// is 0, h is 0.5 and the cross term is positive, so q is (0, -0.707, 0, 0.707).
void RotationBetween(const float* a, const float* b, float* q) {
    const float la = std::sqrt(a[0] * a[0] + a[1] * a[1]);
    const float lb = std::sqrt(b[0] * b[0] + b[1] * b[1]);
    float c = la * lb != 0.0f ? (a[0] * b[0] + a[1] * b[1]) / (la * lb) : 1.0f;
    // Rounding can push the cosine just past 1 in size, which would put a negative number under a
    // square root below.
    if (c > 1.0f) c = 1.0f;
    if (c < -1.0f) c = -1.0f;
    const float h = (1.0f + c) * 0.5f;
    q[0] = 0.0f;
    q[1] = std::sqrt(1.0f - h);
    q[2] = 0.0f;
    q[3] = std::sqrt(h);
    if (a[0] * b[1] - a[1] * b[0] > 0.0f) q[1] = -q[1];
}

// The result rotates by a first and then by b, as QuatTransformPoint applies it. Callers that
// update a quaternion go through a temporary, because an aliased out is refused.
void QuatMult(const float* a, const float* b, float* out) {
    if (out == a || out == b) {
        SYS_printf("VexlAnim::QuatMult() - result can not alias other parameters");
        return;
    }
    out[0] = a[0] * b[3] - a[1] * b[2] + a[2] * b[1] + a[3] * b[0];
    out[1] = a[0] * b[2] + a[1] * b[3] - a[2] * b[0] + a[3] * b[1];
    out[2] = -a[0] * b[1] + a[1] * b[0] + a[2] * b[3] + a[3] * b[2];
    out[3] = -a[0] * b[0] - a[1] * b[1] - a[2] * b[2] + a[3] * b[3];
}

// q must have unit length. out takes four floats, and it may not be p because later rows still
// read p after out[0] is written.
void QuatTransformPoint(const float* q, const float* p, float* out) {
    if (out == p) {
        SYS_printf("VexlAnim::QuatTransformPoint() - result can not input and result");
        return;
    }
    const float x = q[0], y = q[1], z = q[2], w = q[3];
    out[0] = (1 - 2 * (y * y + z * z)) * p[0] + 2 * (x * y - w * z) * p[1] + 2 * (x * z + w * y) * p[2];
    out[1] = 2 * (x * y + w * z) * p[0] + (1 - 2 * (x * x + z * z)) * p[1] + 2 * (y * z - w * x) * p[2];
    out[2] = 2 * (x * z - w * y) * p[0] + 2 * (y * z + w * x) * p[1] + (1 - 2 * (x * x + y * y)) * p[2];
    out[3] = 1.0f;
}

namespace {

const float kNoSpeedLow = 9999999.0f;

const PhaseChanData* Phase(const void* p) { return static_cast<const PhaseChanData*>(p); }
// Start frame 4 with a first extra of 10 gives 14, or 4 when flag 0 is set.
float FirstFrame(const void* p) {
    const PhaseChanData* d = Phase(p);
    return static_cast<float>(d->mStartFrame + (PhaseChan::IsFlag0(p) ? 0 : d->mExtra[0]));
}
// The mean of the two extras, so 10 and 12 give 11. p must not be null; SelectSegment checks that
// before calling.
float StepLength(const void* p) { return static_cast<float>(Phase(p)->mExtra[0] + Phase(p)->mExtra[1]) * 0.5f; }
// A missing phase counts as one frame, which makes the wrap range 0 to 0.
float Frames(const void* p) { return p ? static_cast<float>(Phase(p)->mNumFrames) : 1.0f; }

// Each entry takes four bytes, so the pointer lists stored here rely on 32-bit pointers.
void* NewList(int count) { return MemoryPoolManager::NewBlock(uint32_t(count) * 4u); }

FnAnim* Create(void* data) { return data ? CreateFnAnim(data) : nullptr; }

// The buffer is shared by everything that uses the same index, so its contents hold only until the
// next user writes to it. Callers must handle null.
SQT* Scratch(int index) {
    ScratchBuffer* s = GetScratchBuffer(index);
    return s ? reinterpret_cast<SQT*>(s->mBuffer) : nullptr;
}

// The rotation-and-translation blend of two poses, every bone.
void BlendInto(const Skeleton* skeleton, float f, SQT* pose, const SQT* other) {
    // pose is both an input and the output; its scales are kept, as BlendPose does not write them.
    BlendPose(skeleton->GetNumBones(), f, pose, other, pose, nullptr);
}

// The velocity blend: weighted, then scaled to the weighted length.
void BlendVelocities(float f, const float* a, const float* b, float* out) {
    out[0] = (1.0f - f) * a[0] + f * b[0];
    out[1] = (1.0f - f) * a[1] + f * b[1];
    const float length = std::sqrt(out[0] * out[0] + out[1] * out[1]);
    // Velocities that cancel out have no direction to scale, so the zero result stands.
    if (length != 0.0f) {
        // A plain mix of different directions comes out too short. Blending (2, 0) and (0, 2) at
        // 0.5 gives (1, 1) with length 1.41; scaling to the wanted length 2 gives (1.41, 1.41).
        const float want = (1.0f - f) * std::sqrt(a[0] * a[0] + a[1] * a[1]) + f * std::sqrt(b[0] * b[0] + b[1] * b[1]);
        out[0] *= want / length;
        out[1] *= want / length;
    }
}

// The first call just resets the alignment to the identity and records cycle -1, without reading
// d0 or d1. Later calls add the turn from d0 to d1 when the cycle differs from the recorded one.
void AccumulateAlign(float* align, int32_t* alignCycle, bool* alignSet, int cycle, const float* d0, const float* d1) {
    if (!*alignSet) {
        align[0] = align[1] = align[2] = 0.0f;
        align[3] = 1.0f;
        *alignCycle = -1;
        *alignSet = true;
        return;
    }
    // Repeated evaluations within one cycle, by pose or by velocity, add its turn once.
    if (cycle == *alignCycle) return;
    float q[4];
    RotationBetween(d0, d1, q);
    // Going back one cycle, such as from 3 to 2, undoes a turn. Negating y inverts the rotation
    // because x and z are 0.
    if (*alignCycle - 1 == cycle) q[1] = -q[1];
    float result[4];
    QuatMult(align, q, result);
    std::memcpy(align, result, sizeof result);
    *alignCycle = cycle;
}

// Turns bone 0 after its own rotation; its translation is not changed.
void ApplyAlignTo(const float* align, bool set, SQT* pose) {
    if (!set || !pose) return;
    float result[4];
    QuatMult(pose[0].mRot, align, result);
    std::memcpy(pose[0].mRot, result, sizeof result);
}

// The two floats are x and z, so they are lifted to a point with y = 0 for the rotation and read
// back from there.
void RotateVelocity(const float* align, bool set, float* v) {
    if (!set) return;
    const float p[3] = {v[0], 0.0f, v[1]};
    float out[4];
    QuatTransformPoint(align, p, out);
    v[0] = out[0];
    v[1] = out[2];
}

// The facing is the bone's rotated y axis seen from above. An unrotated bone gives (0, 0), which
// RotationBetween treats as no turn.
void FacingOf(const float* q, float* xz) {
    const float up[3] = {0.0f, 1.0f, 0.0f};
    float out[4];
    QuatTransformPoint(q, up, out);
    xz[0] = out[0];
    xz[1] = out[2];
}

}  // namespace

// ---- run blender ----

FnRunBlender::FnRunBlender()
    : mpAnimList(nullptr),
      mpPhaseList(nullptr),
      mpVelocityList(nullptr),
      mpA(nullptr),
      mpB(nullptr),
      mpVelA(nullptr),
      mpVelB(nullptr),
      mFraction(0.0f),
      mCount(0),
      mSegment(-100),
      mpSkeleton(nullptr),
      mFirstA(0.0f),
      mFirstB(0.0f),
      mStepA(1.0f),
      mStepB(1.0f),
      mRate(1.0f),
      mLastTime(0.0f),
      mTimeOffset(0.0f),
      mAlignCycle(-100),
      mAlign{0, 0, 0, 1},
      mAlignSet(false),
      mpSpeeds(nullptr) {
    mType = kType;
}

// The blender owns the four functions it created and its own lists, but not the animation data
// that the lists point to.
FnRunBlender::~FnRunBlender() {
    DeleteFnAnim(mpA);
    DeleteFnAnim(mpB);
    DeleteFnAnim(mpVelA);
    DeleteFnAnim(mpVelB);
    // A nonzero count means that Init acquired scratch buffer 0.
    if (mCount != 0)
        if (ScratchBuffer* s = GetScratchBuffer(0)) s->Release();
    if (mpAnimList) MemoryPoolManager::DeleteBlock(mpAnimList);
    if (mpPhaseList) MemoryPoolManager::DeleteBlock(const_cast<void**>(mpPhaseList));
    if (mpVelocityList) MemoryPoolManager::DeleteBlock(mpVelocityList);
    if (mpSpeeds) MemoryPoolManager::DeleteBlock(mpSpeeds);
}

// Copies the list entries but not the data behind them, which must outlive the blender. A count of
// 1 is loaded, but SelectSegment needs a pair, so evaluation then returns false. velocities may be
// null, which leaves EvalVelocity failing and SetSpeed doing nothing.
void FnRunBlender::Init(const Skeleton* skeleton, int count, void* const* anims, void* const* phaseSources,
                        void* const* velocities) {
    if (count < 2) SYS_printf("Num anims for RunBlender < 2");
    mpSkeleton = skeleton;
    if (count <= 0 || !anims || !phaseSources) return;
    if (ScratchBuffer* s = GetScratchBuffer(0)) s->Acquire(uint32_t(skeleton ? skeleton->GetNumBones() : 0) * sizeof(SQT));
    mCount = count;
    mpAnimList = static_cast<void**>(NewList(count));
    mpPhaseList = static_cast<const void**>(NewList(count));
    if (!mpAnimList || !mpPhaseList) {
        mCount = 0;
        return;
    }
    for (int i = 0; i < count; ++i) {
        mpAnimList[i] = anims[i];
        mpPhaseList[i] = nullptr;
        FnAnim* source = Create(phaseSources[i]);
        if (!source) {
            // The entry is left without a phase: selection and evaluation pass it by.
            SYS_printf("Can't create fn for the phase chan in FnRunBlender");
            continue;
        }
        // The channel pointer is kept after the temporary function is deleted below, so it must
        // refer to data that outlives that function.
        mpPhaseList[i] = source->GetPhaseChan();
        if (!mpPhaseList[i]) SYS_printf("Missing phase chan in FnRunBlender");
        DeleteFnAnim(source);
    }
    if (velocities) {
        mpVelocityList = static_cast<void**>(NewList(count));
        mpSpeeds = static_cast<float*>(MemoryPoolManager::NewBlock(uint32_t(count) * 4u));
        for (int i = 0; mpVelocityList && mpSpeeds && i < count; ++i) {
            mpVelocityList[i] = velocities[i];
            mpSpeeds[i] = 0.0f;
            FnAnim* v = Create(velocities[i]);
            if (!v) {
                SYS_printf("Can't create fn for the velocity chan in FnRunBlender");
                mpVelocityList[i] = nullptr;
                continue;
            }
            float xz[2] = {0.0f, 0.0f};
            v->EvalVelocity(0.0f, xz);
            // The speed is sampled once, at time 0, and later places a requested speed in the
            // list; a velocity of (3, 4) gives 5.
            mpSpeeds[i] = std::sqrt(xz[0] * xz[0] + xz[1] * xz[1]);
            DeleteFnAnim(v);
        }
    }
    for (int i = 0; i < count; ++i)
        if (mpPhaseList[i] && !PhaseChan::IsCyclic(mpPhaseList[i])) SYS_printf("Non cyclic anim for FnRunBlender");
}

// Before a segment is chosen there is no phase to read, so the frame count is taken as 1.
float FnRunBlender::FramesA() const { return mSegment >= 0 ? Frames(mpPhaseList[mSegment]) : 1.0f; }
// mSegment + 1 is a valid index because SelectSegment stops at mCount - 2.
float FnRunBlender::FramesB() const { return mSegment >= 0 ? Frames(mpPhaseList[mSegment + 1]) : 1.0f; }

// x is a position in the list: 2.25 plays entries 2 and 3 with a quarter of the latter. If either
// entry has no phase channel, the previous pair and fraction stay in use.
void FnRunBlender::SelectSegment(float x) {
    if (mCount < 2 || !mpAnimList) return;
    int i = FloatToInt(x);
    if (i < 0) i = 0;
    // The last position becomes the end of the last pair: with four animations, x = 3 gives
    // segment 2 and fraction 1.
    if (i >= mCount - 1) i = mCount - 2;
    if (!mpPhaseList[i] || !mpPhaseList[i + 1]) {
        // A pair without phase channels cannot be kept in step.
        SYS_printf("FnRunBlender::SelectSegment() - anims %d and %d have no phase chan", i, i + 1);
        return;
    }
    mFraction = x - static_cast<float>(i);
    if (i != mSegment) {
        const int old = mSegment;
        auto move = [&](FnAnim** a, FnAnim** b, void* const* list) {
            // Moving one segment along keeps the shared animation: from segment 1 to 2, entry 2
            // changes from b to a and just entry 3 is created. The initial segment, -100, fails
            // both tests and builds a new pair.
            if (old >= 0 && i == old + 1) {
                DeleteFnAnim(*a);
                *a = *b;
                *b = Create(list[i + 1]);
            } else if (old >= 0 && i == old - 1) {
                DeleteFnAnim(*b);
                *b = *a;
                *a = Create(list[i]);
            } else {
                DeleteFnAnim(*a);
                DeleteFnAnim(*b);
                *a = Create(list[i]);
                *b = Create(list[i + 1]);
            }
        };
        move(&mpA, &mpB, mpAnimList);
        // The velocity pair moves by the same rule, so it always matches the pose pair.
        if (mpVelocityList) move(&mpVelA, &mpVelB, mpVelocityList);
        mFirstA = FirstFrame(mpPhaseList[i]);
        mFirstB = FirstFrame(mpPhaseList[i + 1]);
        mStepA = StepLength(mpPhaseList[i]);
        mStepB = StepLength(mpPhaseList[i + 1]);
        mSegment = i;
    }
    const float previous = mRate;
    // The rate is in steps per unit of time, mixed from both sides: steps of 10 and 20 frames at
    // fraction 0.5 give 0.05 + 0.025 = 0.075. A zero step length contributes nothing.
    const float a = mStepA != 0.0f ? (1.0f - mFraction) / mStepA : 0.0f;
    const float b = mStepB != 0.0f ? mFraction / mStepB : 0.0f;
    mRate = a + b;
    // Keeps rate * (time + offset) the same at the last evaluated time, so the stride does not
    // jump. With a rate going from 0.1 to 0.2, last time 10 and offset 0, the new offset is -5,
    // and 0.2 * 5 equals 0.1 * 10.
    if (mRate != 0.0f) mTimeOffset = (previous / mRate) * (mLastTime + mTimeOffset) - mLastTime;
}

// Both animations advance by the same share of a step. With steps of 10 and 20 frames at fraction
// 0, a time of 3 moves A by 3 frames and B by 6. Each is wrapped to its own length, and the cycle
// is counted on A.
void FnRunBlender::PairTimes(float time, float* a, float* b, int* cycle) const {
    const float t = time + mTimeOffset;
    const float ra = mRate * mStepA * t + mFirstA;
    const float rb = mRate * mStepB * t + mFirstB;
    *cycle = CycleIndex(ra, 0.0f, FramesA() - 1.0f);
    *a = WrapTime(ra, 0.0f, FramesA() - 1.0f);
    *b = WrapTime(rb, 0.0f, FramesB() - 1.0f);
}

// A mask is reported and then ignored, so the whole skeleton is written. The first evaluation
// selects the start of the list if nothing has been selected yet.
bool FnRunBlender::EvalSQT(float time, SQT* pose, const BoneMask* mask) {
    if (mask) SYS_printf("FnRunBlender doesn't support bone mask");
    mLastTime = time;
    if (!mpA) SelectSegment(0.0f);
    if (!mpA || !pose || !mpSkeleton) return false;
    float a, b;
    int cycle;
    PairTimes(time, &a, &b, &cycle);
    mpSkeleton->GetBindPose(pose, nullptr);
    if (!mpA->EvalSQT(a, pose, nullptr)) return false;
    // At fraction 0 the second animation and the scratch buffer are not needed, so a missing one
    // does no harm.
    if (mFraction != 0.0f) {
        SQT* scratch = Scratch(0);
        if (!scratch || !mpB) return false;
        mpSkeleton->GetBindPose(scratch, nullptr);
        if (!mpB->EvalSQT(b, scratch, nullptr)) return false;
        BlendInto(mpSkeleton, mFraction, pose, scratch);
    }
    // Must follow the blend above, because on a cycle change it evaluates root rotations into the
    // same scratch buffer.
    UpdateAlign(cycle);
    ApplyAlign(pose);
    return true;
}

bool FnRunBlender::EvalPhase(float, void*) {
    SYS_printf("FnRunBlender::EvalPhase not implemented yet");
    return false;
}

void FnRunBlender::UpdateAlign(int cycle) {
    float d0[2] = {0.0f, 1.0f}, d1[2] = {0.0f, 1.0f};
    // The facings cost extra evaluations, so they are computed only when AccumulateAlign will use
    // them.
    if (mAlignSet && cycle != mAlignCycle) {
        GetFacing(0.0f, 0.0f, d0);
        GetFacing(FramesA() - 1.0f, FramesB() - 1.0f, d1);
    }
    AccumulateAlign(mAlign, &mAlignCycle, &mAlignSet, cycle, d0, d1);
}

void FnRunBlender::ApplyAlign(SQT* pose) const { ApplyAlignTo(mAlign, mAlignSet, pose); }

// Evaluates whole poses into scratch buffer 0, destroying its contents, to get one blended root
// rotation. On failure q is not written.
bool FnRunBlender::GetRootRotation(float tA, float tB, float* q) {
    SQT* scratch = Scratch(0);
    if (!mpA || !scratch || !mpSkeleton || mpSkeleton->GetNumBones() <= 0) return false;
    if (!mpA->EvalSQT(tA, scratch, nullptr)) return false;
    float qa[4];
    // Saved first, since B is evaluated into the same buffer.
    std::memcpy(qa, scratch[0].mRot, sizeof qa);
    if (mFraction == 0.0f) {
        std::memcpy(q, qa, sizeof qa);
        return true;
    }
    mpSkeleton->GetBindPose(scratch, nullptr);
    if (!mpB || !mpB->EvalSQT(tB, scratch, nullptr)) return false;
    PolarizingQuatBlend(mFraction, qa, scratch[0].mRot, q);
    return true;
}

bool FnRunBlender::GetEndRootRotation(float* q) { return GetRootRotation(FramesA() - 1.0f, FramesB() - 1.0f, q); }

void FnRunBlender::GetFacing(float tA, float tB, float* xz) {
    // If the evaluation fails, the identity stays here and yields the facing (0, 0), which adds no
    // turn.
    float q[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    GetRootRotation(tA, tB, q);
    FacingOf(q, xz);
}

// Returns false when a needed velocity channel is missing or fails; at fraction 0 only A is
// needed.
bool FnRunBlender::BlendVelocity(float a, float b, float* out) {
    float va[2] = {0, 0}, vb[2] = {0, 0};
    if (!mpVelA || !mpVelA->EvalVelocity(a, va)) return false;
    if (mFraction == 0.0f) {
        out[0] = va[0];
        out[1] = va[1];
        return true;
    }
    if (!mpVelB || !mpVelB->EvalVelocity(b, vb)) return false;
    BlendVelocities(mFraction, va, vb, out);
    return true;
}

void FnRunBlender::AlignVelocity(float* v) const { RotateVelocity(mAlign, mAlignSet, v); }

// Shares the last time and the alignment with EvalSQT, so whichever runs first in a new cycle adds
// the turn and the other finds it done.
bool FnRunBlender::EvalVelocity(float time, float* out) {
    mLastTime = time;
    if (!mpVelocityList || !out) return false;
    if (!mpVelA) SelectSegment(0.0f);
    float a, b;
    int cycle;
    PairTimes(time, &a, &b, &cycle);
    if (!BlendVelocity(a, b, out)) return false;
    UpdateAlign(cycle);
    AlignVelocity(out);
    return true;
}

bool FnRunBlender::GetTimeAtPhase(const void* query, float* time) {
    const PhaseQuery* q = static_cast<const PhaseQuery*>(query);
    // Searches two blended step lengths: steps of 10 and 20 at fraction 0.5 give 30 frames. A
    // positive limit below that shortens the search, so a limit of 5 leaves 6.
    int n = FloatToInt(2.0f * (mStepA + (mStepB - mStepA) * mFraction));
    if (q->mTimeLimit > 0.0f && static_cast<float>(n) > q->mTimeLimit) n = FloatToInt(q->mTimeLimit) + 1;
    // Each frame's phase through EvalPhase, into a record whose phase starts at 0.
    auto phaseAt = [&](int frame) {
        float phase = 0.0f;
        EvalPhase(static_cast<float>(frame), &phase);
        return phase;
    };
    for (int i = 1; i < n; ++i) {
        const float p0 = phaseAt(i - 1), p1 = phaseAt(i);
        if (p0 <= q->mPhase && q->mPhase <= p1 && (p1 - p0) * q->mDirection >= 0.0f) {
            *time = p0 == p1 ? static_cast<float>(i - 1) + 0.5f : (q->mPhase - p0) / (p1 - p0) + static_cast<float>(i - 1);
            return true;
        }
    }
    int best = 0;
    for (int j = 1; j < n; ++j)
        if (std::fabs(phaseAt(j) - q->mPhase) < std::fabs(phaseAt(best) - q->mPhase)) best = j;
    *time = static_cast<float>(best);
    return true;
}

// Expects the speeds in ascending order. With speeds 2, 4 and 8, a request for 5 falls a quarter
// of the way from entry 1 to entry 2 and selects 1.25. Speeds beyond either end select that end.
void FnRunBlender::SetSpeed(float speed) {
    if (!mpSpeeds || mCount < 1) return;
    if (speed <= mpSpeeds[0]) {
        SelectSegment(0.0f);
        return;
    }
    if (speed >= mpSpeeds[mCount - 1]) {
        SelectSegment(static_cast<float>(mCount - 1));
        return;
    }
    for (int j = 1; j < mCount; ++j) {
        if (speed > mpSpeeds[j]) continue;
        const float span = mpSpeeds[j] - mpSpeeds[j - 1];
        SelectSegment(static_cast<float>(j - 1) + (span != 0.0f ? (speed - mpSpeeds[j - 1]) / span : 0.0f));
        return;
    }
}

// With no speeds loaded the minimum comes back larger than the maximum, which callers can use to
// detect an empty range.
void FnRunBlender::GetSpeedRange(float* minimum, float* maximum) const {
    *minimum = kNoSpeedLow;
    *maximum = -kNoSpeedLow;
    for (int i = 0; mpSpeeds && i < mCount; ++i) {
        if (mpSpeeds[i] < *minimum) *minimum = mpSpeeds[i];
        if (mpSpeeds[i] > *maximum) *maximum = mpSpeeds[i];
    }
}

// ---- turn blender ----

FnTurnBlender::FnTurnBlender()
    : mpList(nullptr),
      mpA(nullptr),
      mpB(nullptr),
      mFraction(0.0f),
      mCount(0),
      mSegment(-100),
      mpSkeleton(nullptr),
      mCycleA(1.0f),
      mCycleB(1.0f),
      mOffsetA(0.0f),
      mOffsetB(0.0f),
      mRate(1.0f),
      mLastTime(0.0f),
      mTimeOffset(0.0f),
      mAlignCycle(-100),
      mAlign{0, 0, 0, 1},
      mAlignSet(false) {
    mType = kType;
}

// Frees its list but not the run blenders in it, which were passed in by the caller.
FnTurnBlender::~FnTurnBlender() {
    if (mCount != 0)
        if (ScratchBuffer* s = GetScratchBuffer(1)) s->Release();
    if (mpList) MemoryPoolManager::DeleteBlock(mpList);
}

// Stores the blender pointers as given, so the run blenders must stay alive while this one is
// evaluated.
void FnTurnBlender::Init(const Skeleton* skeleton, int count, FnRunBlender* const* blenders) {
    if (count < 2) SYS_printf("Num anims for RunBlender < 2");
    mpSkeleton = skeleton;
    if (count <= 0 || !blenders) return;
    if (ScratchBuffer* s = GetScratchBuffer(1)) s->Acquire(uint32_t(skeleton ? skeleton->GetNumBones() : 0) * sizeof(SQT));
    mCount = count;
    mpList = static_cast<FnRunBlender**>(NewList(count));
    if (!mpList) {
        mCount = 0;
        return;
    }
    for (int i = 0; i < count; ++i) mpList[i] = blenders[i];
}

// Takes a fresh copy of both run blenders' rate and offset, so it must run after anything that
// changes their selection. The cycle is the inverse of the rate: 0.1 gives 10.
void FnTurnBlender::RefreshPair(float oldRate) {
    mCycleA = mpA && mpA->GetRate() != 0.0f ? 1.0f / mpA->GetRate() : 0.0f;
    mOffsetA = mpA ? mpA->GetTimeOffset() : 0.0f;
    mCycleB = mpB && mpB->GetRate() != 0.0f ? 1.0f / mpB->GetRate() : 0.0f;
    mOffsetB = mpB ? mpB->GetTimeOffset() : 0.0f;
    const float a = mCycleA != 0.0f ? (1.0f - mFraction) / mCycleA : 0.0f;
    const float b = mCycleB != 0.0f ? mFraction / mCycleB : 0.0f;
    mRate = a + b;
    // The same continuity rule as in the run blender, with the rate from before this update.
    if (mRate != 0.0f) mTimeOffset = (oldRate / mRate) * (mLastTime + mTimeOffset) - mLastTime;
}

// Nothing is created or deleted here; the pair just points into the list. Passing mRate hands over
// the old rate before RefreshPair replaces it.
void FnTurnBlender::SelectSegment(float x) {
    if (mCount < 2 || !mpList) return;
    int i = FloatToInt(x);
    if (i < 0) i = 0;
    if (i >= mCount - 1) i = mCount - 2;
    mFraction = x - static_cast<float>(i);
    mpA = mpList[i];
    mpB = mpList[i + 1];
    mSegment = i;
    RefreshPair(mRate);
}

// x is a list position for the run blenders, not a speed. It reaches just the current pair, and
// the refresh has to come last because both selections may change their rates and offsets.
void FnTurnBlender::SetRunSpeed(float x) {
    if (mpA) mpA->SelectSegment(x);
    if (mpB) mpB->SelectSegment(x);
    RefreshPair(mRate);
}

// One cycle is two steps long. At rate 0.1 that is 20 units, so t = 25 is cycle 1, and at fraction
// 0 A's time wraps to 5. Each run blender adds its own offset again, so it is subtracted here to
// cancel out.
void FnTurnBlender::PairTimes(float time, float* tA, float* tB, int* cycle) const {
    const float t = time + mTimeOffset;
    *cycle = mRate != 0.0f ? CycleIndex(t, 0.0f, 2.0f / mRate) : 0;
    *tA = WrapTime(mRate * mCycleA * t, 0.0f, 2.0f * mCycleA) - mOffsetA;
    *tB = WrapTime(mRate * mCycleB * t, 0.0f, 2.0f * mCycleB) - mOffsetB;
}

bool FnTurnBlender::EvalSQT(float time, SQT* pose, const BoneMask* mask) {
    if (mask) SYS_printf("FnTurnBlender doesn't support bone mask");
    mLastTime = time;
    if (!mpA) SelectSegment(0.0f);
    if (!mpA || !pose || !mpSkeleton) return false;
    float tA, tB;
    int cycle;
    PairTimes(time, &tA, &tB, &cycle);
    mpSkeleton->GetBindPose(pose, nullptr);
    if (!mpA->EvalSQT(tA, pose, nullptr)) return false;
    if (mFraction != 0.0f) {
        // Buffer 0 is overwritten while the run blenders evaluate, so B's pose needs a buffer of
        // its own.
        SQT* scratch = Scratch(1);
        if (!scratch || !mpB) return false;
        mpSkeleton->GetBindPose(scratch, nullptr);
        if (!mpB->EvalSQT(tB, scratch, nullptr)) return false;
        BlendInto(mpSkeleton, mFraction, pose, scratch);
    }
    UpdateAlign(cycle);
    ApplyAlign(pose);
    return true;
}

bool FnTurnBlender::EvalPhase(float, void*) {
    SYS_printf("FnTurnBlender::EvalPhase not implemented yet");
    return false;
}

// Blends the two root rotations at the start or end of the cycle and takes the facing of the
// result. A missing run blender counts as unrotated.
void FnTurnBlender::Facing(bool end, float* xz) {
    float qa[4] = {0, 0, 0, 1}, qb[4] = {0, 0, 0, 1}, q[4];
    if (mpA) end ? mpA->GetEndRootRotation(qa) : mpA->GetStartRootRotation(qa);
    if (mpB) end ? mpB->GetEndRootRotation(qb) : mpB->GetStartRootRotation(qb);
    PolarizingQuatBlend(mFraction, qa, qb, q);
    FacingOf(q, xz);
    SYS_printf("Facing: %g %g\n", xz[0], xz[1]);
}

void FnTurnBlender::GetStartFacing(float* xz) { Facing(false, xz); }
void FnTurnBlender::GetEndFacing(float* xz) { Facing(true, xz); }

void FnTurnBlender::UpdateAlign(int cycle) {
    // Shared by all turn blenders and used just to number the printed lines.
    static int gUpdates = 0;
    float d0[2] = {0.0f, 1.0f}, d1[2] = {0.0f, 1.0f};
    // Decided before AccumulateAlign, which changes both values it depends on.
    const bool turning = mAlignSet && cycle != mAlignCycle;
    if (turning) {
        GetStartFacing(d0);
        GetEndFacing(d1);
    }
    AccumulateAlign(mAlign, &mAlignCycle, &mAlignSet, cycle, d0, d1);
    if (turning) SYS_printf("turn align[%d] Q: %g %g %g %g\n\n", gUpdates++, mAlign[0], mAlign[1], mAlign[2], mAlign[3]);
}

void FnTurnBlender::ApplyAlign(SQT* pose) const { ApplyAlignTo(mAlign, mAlignSet, pose); }

// Blends the velocities of the two run blenders, which each already carry their own alignment, and
// then applies this blender's alignment on top.
bool FnTurnBlender::EvalVelocity(float time, float* out) {
    mLastTime = time;
    if (!out) return false;
    if (!mpA) SelectSegment(0.0f);
    if (!mpA) return false;
    float tA, tB;
    int cycle;
    PairTimes(time, &tA, &tB, &cycle);
    const float t = time + mTimeOffset;
    SYS_printf("currTime: %g  offset: %g   cycle: %g\n", t, mTimeOffset, mRate != 0.0f ? 1.0f / mRate : 0.0f);
    SYS_printf("offset0: %g  offset1: %g\n", mOffsetA, mOffsetB);
    SYS_printf("cycle0: %g  cycle1: %g\n", mCycleA, mCycleB);
    SYS_printf("before offset t0: %g  t1: %g\n", mRate * mCycleA * t, mRate * mCycleB * t);
    float va[2] = {0, 0}, vb[2] = {0, 0};
    if (!mpA->EvalVelocity(tA, va)) return false;
    if (mFraction == 0.0f) {
        out[0] = va[0];
        out[1] = va[1];
    } else {
        if (!mpB || !mpB->EvalVelocity(tB, vb)) return false;
        BlendVelocities(mFraction, va, vb, out);
    }
    // Runs before the rotation below, so the first sample of a new cycle already includes that
    // cycle's turn.
    UpdateAlign(cycle);
    RotateVelocity(mAlign, mAlignSet, out);
    return true;
}

}  // namespace VexlAnim
