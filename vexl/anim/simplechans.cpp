/*
 * Evaluates the simple animation nodes: event and sample channels that read a mapped record, and
 * wrappers that remap time, fan a call out or mirror a pose around a child. The channels need
 * their memory map set before they produce anything. The wrappers store the pointers passed to
 * Set, so children, arrays and buffers must stay valid for as long as the node is evaluated. Only
 * the event channel carries state from one evaluation to the next.
 */
#include "cmn/vexl/anim/simplechans.h"

#include <new>

#include "cmn/vexl/anim/eventregistry.h"
#include "cmn/vexl/anim/memorypool.h"
#include "cmn/vexl/anim/skeleton.h"

namespace VexlAnim {

// The construct functions at the end place these objects in pool blocks chosen by type, so a class
// that outgrows its block must fail to compile.
static_assert(sizeof(FnEventChan) <= MemoryPoolManager::kTypeBlockSize[FnEventChan::kType]);
static_assert(sizeof(FnRawChan) <= MemoryPoolManager::kTypeBlockSize[FnRawChan::kType]);
static_assert(sizeof(FnCycleAnim) <= MemoryPoolManager::kTypeBlockSize[FnCycleAnim::kType]);
static_assert(sizeof(FnAnimGroup) <= MemoryPoolManager::kTypeBlockSize[FnAnimGroup::kType]);
static_assert(sizeof(FnMirrorAnim) <= MemoryPoolManager::kTypeBlockSize[FnMirrorAnim::kType]);

// ---- events ----

void FnEventChan::SetAnimMemoryMap(const void* data) {
    mpMemoryMap = data;
    // The cursor indexes the events of the current record and means nothing for a new one.
    mCursor = 0;
    mLastTime = 0.0f;
}

void FnEventChan::Eval(float prev, float time, void* out) { EvalEvents(prev, time, out, nullptr); }

// The handler receives the evaluation time; the event's own time is in the event passed along with
// it.
void FnEventChan::Fire(int k, float time, const void* handlers, void* user) const {
    const AnimEvent& e = Data()->GetEvents()[k];
    const AnimEventHandlerTable* table = static_cast<const AnimEventHandlerTable*>(handlers);
    // Ids come from the bank: one without a slot in the caller's table has no handler.
    if (!table || !table->mpHandlers || e.mId < 0 || e.mId >= table->mCount) return;
    if (AnimEventHandler* h = table->mpHandlers[e.mId]) h->OnEvent(time, &e, user);
}

// Fires the events later than prev and up to time, inclusive. The cursor is a saved starting point
// that is first moved to the first event after prev, backwards if the caller jumped back. Events
// must be sorted by time for this to work.
bool FnEventChan::EvalEvents(float prev, float time, void* handlers, void* user) {
    if (!mpMemoryMap) return true;
    const int count = Data()->mNumEvents;
    const AnimEvent* ev = Data()->GetEvents();
    int c = mCursor;
    if (c > count) c = count;
    if (prev < mLastTime) {
        if (c > count - 1) c = count - 1;
        while (c >= 0 && ev[c].mTime > prev) --c;
        ++c;
    }
    while (c < count && ev[c].mTime <= prev) ++c;
    bool wrapped = false;
    // An empty interval would fire nothing, so equal times step back to include events at exactly
    // that time. A time before prev means a wrap: with events at 2, 5 and 9, going from 8 to 1
    // fires only 9.
    if (prev == time) {
        if (c > count - 1) c = count - 1;
        while (c >= 0 && ev[c].mTime >= time) --c;
        ++c;
    } else if (time < prev) {
        wrapped = true;
    }
    if (wrapped) {
        for (; c < count; ++c) Fire(c, time, handlers, user);
        c = 0;
    }
    while (c < count && ev[c].mTime <= time) Fire(c++, time, handlers, user);
    // Kept on a valid index, or 0 without events; the next call skips an event that is not later
    // than its prev.
    mCursor = c > count - 1 ? (count > 0 ? count - 1 : 0) : c;
    mLastTime = time;
    return true;
}

// ---- samples ----

void FnRawChan::Eval(float, float time, void* out) {
    const RawChanData* d = static_cast<const RawChanData*>(mpMemoryMap);
    if (!d || !out || !d->mNumFrames) return;
    const int dofs = d->mNumDofs;
    const int last = d->mNumFrames - 1;
    const uint16_t* index = d->GetIndex();
    const float* frames = d->GetFrames();
    float* o = static_cast<float*>(out);
    const int i = FloatToInt(time);
    // Outside the stored frames the nearest one is held. Blending also needs a following frame, so
    // the last frame is copied as it is.
    const int at = i < 0 ? 0 : i > last ? last : i;
    const float f = time - static_cast<float>(i);
    const bool blend = i >= 0 && i < last && f != 0.0f && mInterpolate;
    for (int k = 0; k < dofs; ++k) {
        const float a = frames[at * dofs + k];
        // Each channel value goes to the output slot named by the index table, and other slots
        // keep their contents.
        o[index[k]] = blend ? a + (frames[(at + 1) * dofs + k] - a) * f : a;
    }
}

// The length is the number of frames, one more than the last frame's index.
bool FnRawChan::GetLength(float* length) {
    const RawChanData* d = static_cast<const RawChanData*>(mpMemoryMap);
    *length = d ? static_cast<float>(d->mNumFrames) : 0.0f;
    return d != nullptr;
}

// ---- wrappers ----

void FnCycleAnim::Set(float start, float end, float period, FnAnim* child) {
    mStart = start;
    mEnd = end;
    mPeriod = period;
    mpChild = child;
}

// Both ends map to themselves; beyond them whole periods are dropped. For the range 10 to 20 with
// period 10, 25 gives 10 + 5 = 15 and 5 gives 20 - 5 = 15. The period must not be zero.
float FnCycleAnim::Map(float t) const {
    if (t < mStart) {
        const float d = t - mStart;
        return mEnd + (d - static_cast<float>(FloatToInt(d / mPeriod)) * mPeriod);
    }
    if (t > mEnd) {
        const float d = t - mEnd;
        return mStart + (d - static_cast<float>(FloatToInt(d / mPeriod)) * mPeriod);
    }
    return t;
}

void FnCycleAnim::Eval(float prev, float time, void* out) {
    if (mpChild) mpChild->Eval(Map(prev), Map(time), out);
}

bool FnCycleAnim::EvalSQT(float time, SQT* pose, const BoneMask* mask) {
    return mpChild && mpChild->EvalSQT(Map(time), pose, mask);
}

bool FnCycleAnim::EvalPhase(float time, void* out) { return mpChild && mpChild->EvalPhase(Map(time), out); }

// A step over the end, such as 18 to 22 in that range, reaches the child as 18 to 12, which an
// event channel takes as a wrap.
bool FnCycleAnim::EvalEvents(float prev, float time, void* a, void* b) {
    return mpChild && mpChild->EvalEvents(Map(prev), Map(time), a, b);
}

void FnAnimGroup::Set(FnAnim** children, int32_t count) {
    mpChildren = children;
    mNumChildren = count;
}

// Children share one output and run in order, so a later one overwrites slots it has in common
// with an earlier one.
void FnAnimGroup::Eval(float prev, float time, void* out) {
    for (int32_t i = 0; i < mNumChildren; ++i)
        if (mpChildren[i]) mpChildren[i]->Eval(prev, time, out);
}

void FnMirrorAnim::Set(FnAnim* child, const Skeleton* skeleton, SQT* buffer, bool keepRoot, bool mirror) {
    mpChild = child;
    mpSkeleton = skeleton;
    mpBuffer = buffer;
    mKeepRoot = keepRoot ? 1 : 0;
    mMirror = mirror ? 1 : 0;
}

void FnMirrorAnim::Eval(float prev, float time, void* out) {
    if (!mpChild) return;
    if (!mMirror || !mpSkeleton || !mpBuffer) {
        mpChild->Eval(prev, time, out);
        return;
    }
    mpChild->Eval(prev, time, mpBuffer);
    mpSkeleton->MirrorPose(mpBuffer, static_cast<SQT*>(out), mKeepRoot != 0, nullptr);
}

// The child fills the buffer and the mirrored result goes to pose, so the buffer needs room for a
// whole pose. If the child fails, nothing is copied to pose.
bool FnMirrorAnim::EvalSQT(float time, SQT* pose, const BoneMask* mask) {
    if (!mpChild) return false;
    if (!mMirror || !mpSkeleton || !mpBuffer) return mpChild->EvalSQT(time, pose, mask);
    const bool ok = mpChild->EvalSQT(time, mpBuffer, mask);
    if (ok) mpSkeleton->MirrorPose(mpBuffer, pose, mKeepRoot != 0, mask);
    return ok;
}

FnAnim* ConstructEventChan(void* block) { return new (block) FnEventChan; }
FnAnim* ConstructRawChan(void* block) { return new (block) FnRawChan; }
FnAnim* ConstructCycleAnim(void* block) { return new (block) FnCycleAnim; }
FnAnim* ConstructAnimGroup(void* block) { return new (block) FnAnimGroup; }
FnAnim* ConstructMirrorAnim(void* block) { return new (block) FnMirrorAnim; }

}  // namespace VexlAnim
