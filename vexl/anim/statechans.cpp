/*
 * Plays back two kinds of animation channel from data blocks that the channel objects point into
 * but do not copy. A state channel holds timed keys of packed fields, which are unpacked into a
 * caller's struct for the latest key at or before a time, or searched with a matcher. A signature
 * channel holds equally sized frames of floats plus two lists saying which bone and which pose
 * element each run of floats feeds. PrepareData must replace the codes in those lists with routine
 * words before EvalSQT can use them, and RestoreData reverses that.
 */
#include "cmn/vexl/anim/statechans.h"

#include <cstring>
#include <new>

#include "cmn/tarn/print.h"
#include "cmn/vexl/anim/blockdelta.h"
#include "cmn/vexl/anim/framedelta.h"
#include "cmn/vexl/anim/memorypool.h"
#include "cmn/vexl/anim/poseblender.h"
#include "cmn/vexl/anim/skeleton.h"
#include "vexl/anim/animprofile.h"
#include "vexl/vexlmath.h"

namespace VexlAnim {

// The objects are constructed in place in pool blocks of these sizes, so a larger class would
// overrun its block.
static_assert(sizeof(FnStateChan) <= MemoryPoolManager::kTypeBlockSize[FnStateChan::kType]);
static_assert(sizeof(FnSignatureChan) <= MemoryPoolManager::kTypeBlockSize[FnSignatureChan::kType]);

// Builds in memory the caller provides and allocates nothing.
FnAnim* ConstructStateChan(void* block) { return new (block) FnStateChan; }
FnAnim* ConstructSignatureChan(void* block) { return new (block) FnSignatureChan; }

// ---- state channels ----

float StateChanData::GetKeyTime(int k) const {
    float t;
    std::memcpy(&t, GetKey(k), sizeof t);
    return t;
}

// The remembered key belongs to the previous data, so it goes back to 0.
void FnStateChan::SetAnimMemoryMap(const void* data) {
    mpMemoryMap = data;
    mCurrentKey = 0;
}

// Without data it returns false and leaves out unwritten.
bool FnStateChan::GetLength(float* out) {
    if (!Data()) return false;
    *out = static_cast<float>(Data()->mLength);
    return true;
}

// Reads the fields in order from the bytes after the key's 4-byte time. A descriptor holds the
// code in bits 13 to 15, the output size less one in bits 11 and 12, and the output offset in the
// low 8 bits. Codes 0 to 2 take 1, 2 or 4 bits, and codes 3 to 5 take 1, 2 or 4 bytes.
void FnStateChan::UnpackKey(const StateChanData* d, int key, void* state) {
    const uint8_t* p = d->GetKey(key) + 4;
    // Counts the bits used in the current byte, from the top. For 0xB7 (1011 0111), widths 1, 2, 1
    // and 4 give 1, 1, 1 and 7. Whole-byte fields neither skip a partly used byte nor reset this:
    // after 7 bits of 0xB7, a byte field reads 0xB7 again.
    int bits = 0;
    uint32_t value = 0;
    uint8_t* out = static_cast<uint8_t*>(state);
    for (int i = 0; i < d->mNumFields; ++i) {
        const uint16_t field = d->GetFields()[i];
        const int code = field >> 13;
        const int size = ((field >> 11) & 3) + 1;
        const int offset = field & 0xFF;
        switch (code) {
        case 0:
        case 1:
        case 2: {
            const int width = 1 << code;
            bits += width;
            // A field running past the end of its byte reads none of it, nor of the next.
            value = bits <= 8 ? (uint32_t(*p) >> (8 - bits)) & ((1u << width) - 1u) : 0;
            break;
        }
        case 3:
            value = *p;
            ++p;
            break;
        case 4: {
            uint16_t v;
            std::memcpy(&v, p, 2);
            value = v;
            p += 2;
            break;
        }
        case 5:
            std::memcpy(&value, p, 4);
            p += 4;
            break;
        default:
            // The field gets the value before it.
            SYS_printf("Bad number of bits stored in state");
            break;
        }
        if (bits >= 8) {
            ++p;
            bits = 0;
        }
        // Narrower outputs keep the low bits of the value. Size 3 matches no branch and writes
        // nothing.
        if (size == 1) {
            out[offset] = static_cast<uint8_t>(value);
        } else if (size == 2) {
            const uint16_t v = static_cast<uint16_t>(value);
            std::memcpy(out + offset, &v, 2);
        } else if (size == 4) {
            std::memcpy(out + offset, &value, 4);
        }
    }
}

// Searches from the key found last time, so steady playback moves few steps. Keys must be in
// rising time order. With keys at 0, 10 and 20, time 25 gives key 2, a following 12 steps back to
// key 1, and -3 settles on key 0. With no data or keys, state is left alone and the result is
// still true.
bool FnStateChan::EvalState(float time, void* state) {
    const StateChanData* d = Data();
    if (!d || !state || d->mNumKeys == 0) return true;
    int c = mCurrentKey;
    if (c < 0 || c >= d->mNumKeys) c = 0;
    if (time < d->GetKeyTime(c)) {
        int k = c - 1;
        while (k >= 0 && d->GetKeyTime(k) > time) --k;
        c = k < 0 ? 0 : k;
    } else {
        while (c + 1 < d->mNumKeys && d->GetKeyTime(c + 1) <= time) ++c;
    }
    UnpackKey(d, c, state);
    mCurrentKey = c;
    return true;
}

// Finds the first key strictly later than time that the matcher accepts, so passing a found time
// back in continues the search. matcher must point at a StateMatcher, as the cast checks nothing.
// The playback position is not changed.
bool FnStateChan::FindState(void* matcher, float time, float* found) {
    const StateChanData* d = Data();
    if (!d || !matcher) return false;
    // Only a message: the search goes on with the larger buffer below.
    if (d->mNumFields * 4 > kOldTempBytes)
        SYS_printf("VexlAnim user defined state struct is too big for the temporary state variable.");
    // Offsets reach 255 and a field 4 bytes: room for every record a descriptor can describe.
    alignas(4) uint8_t temp[kTempBytes];
    StateMatcher* m = static_cast<StateMatcher*>(matcher);
    for (int k = 0; k < d->mNumKeys; ++k) {
        const float t = d->GetKeyTime(k);
        if (!(t > time)) continue;
        // Clears the previous key's record, so bytes that no field covers reach the matcher as
        // zero.
        std::memset(temp, 0, sizeof temp);
        UnpackKey(d, k, temp);
        if (m->Matches(temp)) {
            if (found) *found = t;
            return true;
        }
    }
    return false;
}

// ---- signature channels ----

namespace {

typedef void (*SetRoutine)(const float* in, SQT* bone);
typedef void (*BlendRoutine)(const float* a, const float* b, float f, SQT* bone);

void SetQuat(const float* in, SQT* bone) { std::memcpy(bone->mRot, in, 16); }
void SetEuler(const float* in, SQT* bone) {
    EulerToQuat(Vexl::DegToRad(in[0]), Vexl::DegToRad(in[1]), Vexl::DegToRad(in[2]), bone->mRot);
}
void SetTrans(const float* in, SQT* bone) { std::memcpy(bone->mTrans, in, 12); }
void BlendQuat(const float* a, const float* b, float f, SQT* bone) { PolarizingQuatBlend(f, a, b, bone->mRot); }
// Both ends become quaternions before blending, instead of the angles being interpolated. Halfway
// between 0 and 90 degrees about z is a 45 degree turn.
void BlendEuler(const float* a, const float* b, float f, SQT* bone) {
    float qa[4], qb[4];
    EulerToQuat(Vexl::DegToRad(a[0]), Vexl::DegToRad(a[1]), Vexl::DegToRad(a[2]), qa);
    EulerToQuat(Vexl::DegToRad(b[0]), Vexl::DegToRad(b[1]), Vexl::DegToRad(b[2]), qb);
    PolarizingQuatBlend(f, qa, qb, bone->mRot);
}
void BlendTrans(const float* a, const float* b, float f, SQT* bone) { Coord3Lerp(f, a, b, bone->mTrans); }

// Both tables are indexed by the element codes, quaternion 0, Euler 1 and translation 2, so their
// order must match the stored data.
const SetRoutine kSet[3] = {&SetQuat, &SetEuler, &SetTrans};
const BlendRoutine kBlend[3] = {&BlendQuat, &BlendEuler, &BlendTrans};

// List words are 32 bits wide, so only the low part of the address is kept. The word serves for
// comparison; the call itself goes through kSet or kBlend.
uint32_t WordOf(const void* routine) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(routine)); }

// The element a list word stands for: its code before preparation, its routine after; -1 for
// neither.
int ElementOf(uint32_t word, bool blend) {
    for (int e = 0; e < 3; ++e)
        if (word == (blend ? WordOf(reinterpret_cast<const void*>(kBlend[e])) : WordOf(reinterpret_cast<const void*>(kSet[e]))))
            return e;
    return -1;
}

// Walks one list: for bone b, its count, then its elements. The callback gets (bone, element
// index into the list).
template <typename F>
void WalkList(const uint32_t* list, uint32_t words, F f) {
    // The list {2, 2, 0, 1, 1} gives bone 0 the elements at indices 1 and 2, and bone 1 the
    // element at index 4. Both loops check words, so a count that is too large stops at the end of
    // the list.
    uint32_t i = 0;
    for (int bone = 0; i < words && bone < BoneMask::kMaxBones; ++bone) {
        const uint32_t k = list[i++];
        for (uint32_t e = 0; e < k && i < words; ++e) f(bone, i++);
    }
}

}  // namespace

int FnSignatureChan::FloatsOf(uint32_t code) { return code == kQuat ? 4 : code == kEuler || code == kTrans ? 3 : 0; }

// Rewrites the element words in place, list 1 with set routines and list 2 with blend routines;
// the bone counts stay. Run it once per block, because a routine word is no longer a valid code. A
// bad code is reported and left as it was.
void FnSignatureChan::PrepareData(void* data) {
    SignatureChanData* d = static_cast<SignatureChanData*>(data);
    for (int which = 0; which < 2; ++which) {
        uint32_t* list = which == 0 ? d->GetList1() : d->GetList2();
        WalkList(list, d->mListWords, [&](int, uint32_t at) {
            const uint32_t code = list[at];
            if (code > 2) {
                SYS_printf("Bad signature channel type\n");
                return;
            }
            list[at] = which == 0 ? WordOf(reinterpret_cast<const void*>(kSet[code]))
                                  : WordOf(reinterpret_cast<const void*>(kBlend[code]));
        });
    }
}

void FnSignatureChan::RestoreData(void* data) {
    SignatureChanData* d = static_cast<SignatureChanData*>(data);
    for (int which = 0; which < 2; ++which) {
        uint32_t* list = which == 0 ? d->GetList1() : d->GetList2();
        WalkList(list, d->mListWords, [&](int, uint32_t at) {
            const int e = ElementOf(list[at], which == 1);
            if (e < 0) {
                SYS_printf("Bad signature channel type\n");
                return;
            }
            list[at] = uint32_t(e);
        });
    }
}

// The length is the frame count, so two frames give 2.0 although the last frame is reached at time
// 1.
bool FnSignatureChan::GetLength(float* out) {
    const SignatureChanData* d = static_cast<const SignatureChanData*>(mpMemoryMap);
    if (!d) return false;
    *out = static_cast<float>(d->mNumFrames);
    return true;
}

void FnSignatureChan::SetFrame(const SignatureChanData* d, uint32_t frame, SQT* pose, const BoneMask* mask) const {
    const float* cursor = d->GetFrame(frame);
    const float* end = cursor + d->mFrameWords;
    const uint32_t* list = d->GetList1();
    WalkList(list, d->mListWords, [&](int bone, uint32_t at) {
        // A word that is no routine of ours is read as nothing: data never prepared, or spoilt.
        const int e = ElementOf(list[at], false);
        if (e < 0) return;
        const int n = e == kQuat ? 4 : 3;
        // Skips just this element if its floats would run past the frame; the walk itself
        // continues.
        if (cursor + n > end) return;
        if (!mask || mask->Test(bone)) kSet[e](cursor, &pose[bone]);
        // Advances for masked bones too, otherwise the next bone would read this one's floats.
        cursor += n;
    });
}

// Frame a + 1 must exist, which EvalSQT ensures by blending only below the last frame. Both
// cursors move in step through frames of equal size, so checking ca covers cb.
void FnSignatureChan::BlendFrames(const SignatureChanData* d, uint32_t a, float f, SQT* pose,
                                  const BoneMask* mask) const {
    const float* ca = d->GetFrame(a);
    const float* cb = d->GetFrame(a + 1);
    const float* end = ca + d->mFrameWords;
    const uint32_t* list = d->GetList2();
    WalkList(list, d->mListWords, [&](int bone, uint32_t at) {
        const int e = ElementOf(list[at], true);
        if (e < 0) return;
        const int n = e == kQuat ? 4 : 3;
        if (ca + n > end) return;
        if (!mask || mask->Test(bone)) kBlend[e](ca, cb, f, &pose[bone]);
        ca += n;
        cb += n;
    });
}

bool FnSignatureChan::EvalSQT(float time, SQT* pose, const BoneMask* mask) {
    VexlInternal::InternalProfiler scope(&gVexlAnimProfile, true);
    const SignatureChanData* d = static_cast<const SignatureChanData*>(mpMemoryMap);
    // The zero-frame test also keeps the subtraction below from wrapping round to a huge index.
    if (!d || !pose || d->mNumFrames == 0) return true;
    const int i = FloatToInt(time);
    const uint32_t last = d->mNumFrames - 1;
    // Negatives are handled before the unsigned cast, which would turn -1 into a huge index and
    // select the last frame.
    if (i < 0) {
        SetFrame(d, 0, pose, mask);
    } else if (uint32_t(i) >= last) {
        SetFrame(d, last, pose, mask);
    } else {
        // With two frames, time 0.5 blends them half and half, while 1.5 has already taken the
        // last-frame branch. A whole-number time needs no blend.
        const float f = time - static_cast<float>(i);
        if (f != 0.0f && mInterpolate)
            BlendFrames(d, uint32_t(i), f, pose, mask);
        else
            SetFrame(d, uint32_t(i), pose, mask);
    }
    return true;
}

}  // namespace VexlAnim
