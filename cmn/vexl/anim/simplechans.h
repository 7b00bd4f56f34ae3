// Small anims: the event channel (timed events between two evaluation times), the sample channel
// (plain float frames), and the wrappers that change how other anims are evaluated: the cycle
// wrapper, the group and the mirror wrapper. Wrappers own nothing; their creator sets them up.
#pragma once

#include <cstdint>

#include "cmn/vexl/anim/fnanim.h"

namespace VexlAnim {

class Skeleton;

struct AnimEvent {
    int32_t mId;  // index into the handler table
    float mTime;  // frames
    uint8_t mPayload[8];
};
static_assert(sizeof(AnimEvent) == 16);

struct EventChanData {
    uint16_t mType;  // 1
    int16_t mId;
    int32_t mNumEvents;
    // AnimEvent[mNumEvents] follows, in ascending time.
    const AnimEvent* GetEvents() const { return reinterpret_cast<const AnimEvent*>(this + 1); }
};
static_assert(sizeof(EventChanData) == 8);

struct RawChanData {
    uint16_t mType;  // 2
    int16_t mId;
    uint16_t mNumDofs;
    uint16_t mNumFrames;
    // mNumDofs output indices (padded to an even count), then the frames of floats.
    const uint16_t* GetIndex() const { return reinterpret_cast<const uint16_t*>(this + 1); }
    const float* GetFrames() const { return reinterpret_cast<const float*>(GetIndex() + ((mNumDofs + 1u) & ~1u)); }
};
static_assert(sizeof(RawChanData) == 8);

class FnEventChan : public FnMappedAnim {
public:
    enum { kType = 1 };
    FnEventChan() : mCursor(0), mLastTime(0.0f) { mType = kType; }
    void SetAnimMemoryMap(const void* data) override;
    // out: an AnimEventHandlerTable.
    void Eval(float prev, float time, void* out) override;
    // Fires each event in (prev, time], or on a wrap (time < prev) the rest and then those up to
    // time; prev == time fires the events at exactly that time.
    bool EvalEvents(float prev, float time, void* handlers, void* user) override;

private:
    const EventChanData* Data() const { return static_cast<const EventChanData*>(mpMemoryMap); }
    void Fire(int k, float time, const void* handlers, void* user) const;
    int32_t mCursor;
    float mLastTime;
};

class FnRawChan : public FnMappedAnim {
public:
    enum { kType = 2 };
    FnRawChan() : mInterpolate(1) { mType = kType; }
    void Eval(float prev, float time, void* out) override;
    bool GetLength(float* length) override;
    void SetInterpolate(bool on) { mInterpolate = on ? 1 : 0; }

private:
    uint8_t mInterpolate;
};

class FnCycleAnim : public FnAnim {
public:
    enum { kType = 3 };
    FnCycleAnim() : mStart(0), mEnd(0), mPeriod(0), mpChild(nullptr) { mType = kType; }
    void Set(float start, float end, float period, FnAnim* child);
    float Map(float t) const;
    void Eval(float prev, float time, void* out) override;
    bool EvalSQT(float time, SQT* pose, const BoneMask* mask) override;
    bool EvalPhase(float time, void* out) override;
    bool EvalEvents(float prev, float time, void* a, void* b) override;

private:
    float mStart;
    float mEnd;
    float mPeriod;
    FnAnim* mpChild;
};

class FnAnimGroup : public FnAnim {
public:
    enum { kType = 5 };
    FnAnimGroup() : mpChildren(nullptr), mNumChildren(0) { mType = kType; }
    void Set(FnAnim** children, int32_t count);
    void Eval(float prev, float time, void* out) override;

private:
    FnAnim** mpChildren;
    int32_t mNumChildren;
};

class FnMirrorAnim : public FnAnim {
public:
    enum { kType = 7 };
    FnMirrorAnim() : mpChild(nullptr), mpSkeleton(nullptr), mpBuffer(nullptr), mKeepRoot(0), mMirror(1) { mType = kType; }
    // buffer: one SQT per bone of the skeleton.
    void Set(FnAnim* child, const Skeleton* skeleton, SQT* buffer, bool keepRoot, bool mirror);
    void Eval(float prev, float time, void* out) override;
    bool EvalSQT(float time, SQT* pose, const BoneMask* mask) override;

private:
    FnAnim* mpChild;
    const Skeleton* mpSkeleton;
    SQT* mpBuffer;
    uint8_t mKeepRoot;
    uint8_t mMirror;
};

FnAnim* ConstructEventChan(void* block);
FnAnim* ConstructRawChan(void* block);
FnAnim* ConstructCycleAnim(void* block);
FnAnim* ConstructAnimGroup(void* block);
FnAnim* ConstructMirrorAnim(void* block);

}  // namespace VexlAnim
