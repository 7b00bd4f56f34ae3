/*
 * Evaluates channels stored as delta rows, either one row per frame or one per key with a table of
 * key times. Each anim buffers the decoded values of one frame or key along with its number, so
 * moving forward adds only the rows in between and moving back restarts from the start values. An
 * evaluation first brings that buffer to the frame or key at or near the time. It then either
 * blends toward the next one into the pose or copies the buffer out. Binding an anim resets the
 * cached number, because the buffer then holds nothing that belongs to it.
 */
#include "cmn/vexl/anim/framedelta.h"

#include <cstddef>
#include <cstring>
#include <new>

#include "cmn/tarn/print.h"
#include "cmn/vexl/anim/blockdelta.h"
#include "cmn/vexl/anim/memorypool.h"
#include "cmn/vexl/anim/skeleton.h"
#include "vexl/anim/animprofile.h"
#include "vexl/vexlmath.h"

namespace VexlAnim {

// The objects are constructed in place in pool blocks of their type, so each must fit its block.
static_assert(sizeof(FnDeltaChan) <= MemoryPoolManager::kTypeBlockSize[FnDeltaChan::kType]);
static_assert(sizeof(FnDeltaQuatChan) <= MemoryPoolManager::kTypeBlockSize[FnDeltaQuatChan::kType]);
static_assert(sizeof(FnKeyDeltaChan) <= MemoryPoolManager::kTypeBlockSize[FnKeyDeltaChan::kType]);
static_assert(sizeof(FnKeyDeltaQuatChan) <= MemoryPoolManager::kTypeBlockSize[FnKeyDeltaQuatChan::kType]);

namespace {

// DeltaOf reads both record kinds through DeltaChanAnim, which works only while mpData has the
// same offset in both.
static_assert(offsetof(DeltaChanAnim, mpData) == offsetof(KeyDeltaChanAnim, mpData));

const DeltaCompressedData* DeltaOf(const void* anim) { return static_cast<const DeltaChanAnim*>(anim)->mpData; }

// Makes the values buffer big enough for the new anim (keeping the old one when it is larger);
// false after the message when there is no anim.
bool Rebind(const void* anim, const void* old, float** values, const char* name) {
    if (!anim) {
        SYS_printf("VexlAnim::Fn%s::SetAnimMemoryMap() - anim must not be NULL", name);
        return false;
    }
    const uint32_t dofs = DeltaOf(anim)->mNumDofs;
    // Compares with the old anim's DOF count, not with the buffer's real size, so the old record
    // must still be readable. Going from 2 DOFs to 1 keeps the buffer, and going back to 2
    // allocates again.
    if (*values && old && dofs < DeltaOf(old)->mNumDofs) return true;
    // The old values are dropped, so callers must reset their cached frame or key.
    if (*values) MemoryPoolManager::DeleteBlock(*values);
    *values = static_cast<float*>(MemoryPoolManager::NewBlock(4u * (dofs ? dofs : 1)));
    return true;
}

// Copies groups of v buffered values to their pose indices.
void CopyGroups(const float* values, int groups, int v, const uint16_t* index, float* pose) {
    // index[g] is the pose float where group g begins: with v = 4 and index 16, the group fills
    // floats 16 to 19.
    for (int g = 0; g < groups; ++g)
        for (int j = 0; j < v; ++j) pose[index[g] + j] = values[g * v + j];
}

}  // namespace

void PolarizingQuatBlend(float f, const float* q0, const float* q1, float* out) {
    float q[4];
    // q and -q are the same rotation. With a dot product of zero or less, the blend heads for -q1,
    // which is the shorter way: f = 1 then gives -q1.
    if (q0[0] * q1[0] + q0[1] * q1[1] + q0[2] * q1[2] + q0[3] * q1[3] <= 0.0f) {
        for (int i = 0; i < 4; ++i) q[i] = q0[i] - (q1[i] + q0[i]) * f;
    } else {
        for (int i = 0; i < 4; ++i) q[i] = q0[i] + (q1[i] - q0[i]) * f;
    }
    // For unit inputs and f from 0 to 1, the sign choice keeps the squared length at 0.5 or more,
    // so there is no division by zero.
    const float scale = 1.0f / Vexl::Sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    for (int i = 0; i < 4; ++i) out[i] = q[i] * scale;
}

// ---- per frame ----

FnDeltaChanBase::~FnDeltaChanBase() {
    if (mpValues) MemoryPoolManager::DeleteBlock(mpValues);
}

// A null anim is reported and leaves the previous binding in place.
void FnDeltaChanBase::SetAnimMemoryMap(const void* data) {
    if (!Rebind(data, mpMemoryMap, &mpValues, "DeltaChan")) return;
    mpMemoryMap = data;
    // Makes the next GetDelta begin from the start values instead of adding to leftovers.
    mCachedFrame = -1;
}

bool FnDeltaChanBase::GetLength(float* length) {
    if (!mpMemoryMap) {
        SYS_printf("FnDeltaChan::GetLength() - animation was not set with SetAnimMemoryMap()");
        *length = 0.0f;
        return false;
    }
    *length = static_cast<float>(Data()->mNumFrames);
    return true;
}

// Brings the buffer to the given frame, clamped to the frames that exist. With frame 1 cached,
// asking for frame 3 adds rows 1 and 2; asking for frame 0 starts over.
bool FnDeltaChanBase::EvalToPrevValues(int frame) {
    if (!mpMemoryMap) {
        SYS_printf("VexlAnim::FnDeltaChan::EvalToPrevValues() - Animation was not set with SetAnimMemoryMap()");
        return false;
    }
    // No buffer or no frames means there is nothing to decode.
    if (!mpValues || !Data()->mNumFrames) return false;
    const int last = Data()->mNumFrames - 1;
    frame = frame < 0 ? 0 : frame > last ? last : frame;
    // The buffer is both the previous values and the output, so mCachedFrame must always name the
    // frame it holds.
    Data()->mpData->GetDelta(0, Data()->mpData->mNumDofs, mCachedFrame, frame, mpValues, mpValues);
    mCachedFrame = frame;
    return true;
}

// v is the number of floats behind each index entry. At t = 2.5 the buffer goes to frame 2, and
// half of the next row is added on the way to the pose: 13 with a delta of 3 gives 14.5. The
// buffer itself stays at frame 2.
void FnDeltaChanBase::Write(float t, float* pose, int v) {
    VexlInternal::InternalProfiler scope(&gVexlAnimProfile, true);
    const int frame = FloatToInt(t);
    const int next = frame + 1;
    if (!EvalToPrevValues(frame)) return;
    const DeltaCompressedData* d = Data()->mpData;
    const int dofs = d->mNumDofs;
    // On an exact frame, below frame 0 or from the last frame on, the buffered values are copied.
    // A time such as -0.5 converts to frame 0 and is weighted with -0.5, which carries the first
    // delta backwards.
    if (frame >= 0 && t != static_cast<float>(frame) && next < Data()->mNumFrames)
        d->DecompressValuesIndexed(0, dofs, frame, next, mpValues, pose, v, Data()->GetIndex(), t - static_cast<float>(frame));
    else
        CopyGroups(mpValues, dofs / v, v, Data()->GetIndex(), pose);
}

void FnDeltaChan::Eval(float, float time, void* out) { Write(time, static_cast<float*>(out), 1); }

// The pose is treated as a flat float array, and the bone mask is ignored. The result is true even
// when no anim is bound and nothing was written.
bool FnDeltaChan::EvalSQT(float time, SQT* pose, const BoneMask*) {
    Write(time, reinterpret_cast<float*>(pose), 1);
    return true;
}

bool FnDeltaChan::EvalVelocity(float time, float* out) {
    Eval(time, time, out);
    return true;
}

bool FnDeltaChan::EvalValues(float time, float* out) {
    Eval(time, time, out);
    return true;
}

// Components are interpolated one by one without normalising, so halfway between (1, 0, 0, 0) and
// (0, 1, 0, 0) lies (0.5, 0.5, 0, 0). A DOF count that is no multiple of 4 is reported, but the
// whole groups are still written.
void FnDeltaQuatChan::Eval(float, float time, void* out) {
    if (mpMemoryMap && Data()->mpData->mNumDofs % 4 != 0)
        SYS_printf("VexlAnim::FnDeltaQuatChan::Eval() - There must be a multiple of 4 DOFs");
    Write(time, static_cast<float*>(out), 4);
}

bool FnDeltaQuatChan::EvalSQT(float time, SQT* pose, const BoneMask*) {
    Eval(time, time, pose);
    return true;
}

// ---- per key ----

FnKeyDeltaChanBase::~FnKeyDeltaChanBase() {
    if (mpValues) MemoryPoolManager::DeleteBlock(mpValues);
}

void FnKeyDeltaChanBase::SetAnimMemoryMap(const void* data) {
    if (!Rebind(data, mpMemoryMap, &mpValues, "KeyDeltaChan")) return;
    mpMemoryMap = data;
    mCachedKey = -1;
}

bool FnKeyDeltaChanBase::GetLength(float* length) {
    *length = 0.0f;
    if (!mpMemoryMap) {
        SYS_printf("VexlAnim::FnKeyDeltaChan::GetLength() - Animation was not set with SetAnimMemoryMap()");
        return false;
    }
    const int keys = Data()->mNumKeys;
    if (keys < 2) {
        // No table entry to read: the length is the keys there are.
        SYS_printf("There must be at least 2 keys in an autoKeyed animation");
        *length = static_cast<float>(keys);
        return true;
    }
    *length = static_cast<float>(Data()->mpKeyTimes[keys - 2] + 1);
    return true;
}

int FnKeyDeltaChanBase::FindKey(float t) {
    const uint16_t* times = Data()->mpKeyTimes;
    const int keys = Data()->mNumKeys;
    // times[0] belongs to key 1, so any earlier time, negative ones included, is key 0.
    if (keys < 2 || static_cast<float>(times[0]) > t) return 0;
    return FindBlockDeltaKey(times, keys, FloatToInt(t), mCachedKey);
}

// Unlike the per-frame version, this one reports an out-of-range key before clamping it.
bool FnKeyDeltaChanBase::EvalToPrevValues(int key) {
    if (!mpMemoryMap) {
        SYS_printf("VexlAnim::FnKeyDeltaChan::EvalToPrevValues() - Animation was not set with SetAnimMemoryMap()");
        return false;
    }
    const int keys = Data()->mNumKeys;
    if (key < 0 || key >= keys) {
        SYS_printf("VexlAnim::FnKeyDeltaChan::EvalToPrevValues() - The key to evaluate is out of range");
        // Rows past the data are not there to sum: decode the nearest key.
        if (keys == 0) return false;
        key = key < 0 ? 0 : keys - 1;
    }
    if (!mpValues) return false;
    Data()->mpData->GetDelta(0, Data()->mpData->mNumDofs, mCachedKey, key, mpValues, mpValues);
    mCachedKey = key;
    return true;
}

// Brings the buffer to the key for t and tells whether to blend toward the next one. With keys at
// 0, 4 and 10, t = 7 gives key 1 and f = (7 - 4) / (10 - 4) = 0.5. f is set only when between is
// true, and a false return means the pose must be left alone.
bool FnKeyDeltaChanBase::Prepare(float t, int* key, bool* between, float* f) {
    if (!mpMemoryMap) {
        SYS_printf("VexlAnim::FnKeyDeltaChan::EvalToPrevValues() - Animation was not set with SetAnimMemoryMap()");
        return false;
    }
    *key = FindKey(t);
    if (!EvalToPrevValues(*key)) return false;
    const uint16_t* times = Data()->mpKeyTimes;
    const float k0 = *key > 0 ? static_cast<float>(times[*key - 1]) : 0.0f;
    *between = t != k0 && *key < Data()->mNumKeys - 1 && !(*key == 0 && t < 0.0f);
    if (*between) *f = (t - k0) / (static_cast<float>(times[*key]) - k0);
    return true;
}

void FnKeyDeltaChan::Eval(float, float time, void* out) { EvalSQT(time, static_cast<SQT*>(out), nullptr); }

bool FnKeyDeltaChan::EvalSQT(float time, SQT* pose, const BoneMask*) {
    VexlInternal::InternalProfiler scope(&gVexlAnimProfile, true);
    int key;
    bool between;
    float f;
    if (!Prepare(time, &key, &between, &f)) return true;
    const DeltaCompressedData* d = Data()->mpData;
    float* out = reinterpret_cast<float*>(pose);
    if (between)
        d->DecompressValuesIndexed(0, d->mNumDofs, key, key + 1, mpValues, out, 1, Data()->GetIndex(), f);
    else
        CopyGroups(mpValues, d->mNumDofs, 1, Data()->GetIndex(), out);
    return true;
}

void FnKeyDeltaQuatChan::Eval(float, float time, void* out) { EvalSQT(time, static_cast<SQT*>(out), nullptr); }

// Decodes the next key in full instead of adding a scaled delta, because a key may be stored with
// its sign flipped. Halfway between (0, 0, 0.6, 0.8) and its negative, a scaled delta would give
// zero.
bool FnKeyDeltaQuatChan::EvalSQT(float time, SQT* pose, const BoneMask*) {
    VexlInternal::InternalProfiler scope(&gVexlAnimProfile, true);
    int key;
    bool between;
    float f;
    if (!Prepare(time, &key, &between, &f)) return true;
    const DeltaCompressedData* d = Data()->mpData;
    float* out = reinterpret_cast<float*>(pose);
    const uint16_t* index = Data()->GetIndex();
    const int groups = d->mNumDofs / 4;
    if (!between) {
        CopyGroups(mpValues, groups, 4, index, out);
        return true;
    }
    for (int g = 0; g < groups; ++g) {
        // The next key goes into a local, so mpValues still matches mCachedKey afterwards.
        float next[4];
        d->GetDelta(4 * g, 4, key, key + 1, mpValues + 4 * g, next);
        PolarizingQuatBlend(f, mpValues + 4 * g, next, out + index[g]);
    }
    return true;
}

// These four fill entries 10 to 13 of gAnimConstructors.
FnAnim* ConstructDeltaChan(void* block) { return new (block) FnDeltaChan; }
FnAnim* ConstructDeltaQuatChan(void* block) { return new (block) FnDeltaQuatChan; }
FnAnim* ConstructKeyDeltaChan(void* block) { return new (block) FnKeyDeltaChan; }
FnAnim* ConstructKeyDeltaQuatChan(void* block) { return new (block) FnKeyDeltaQuatChan; }

}  // namespace VexlAnim
