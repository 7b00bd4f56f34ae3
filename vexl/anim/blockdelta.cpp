/*
 * Plays animation channels stored as blocks, each holding one full 16-bit key followed by rows of
 * 8-bit deltas to the keys after it. GetBlockDeltaLayout turns a header into offsets,
 * FindBlockDeltaKey and GetBlockDeltaFactor turn a time into a key and a fraction, and
 * FnDeltaF::Run steps decoded values to that key and writes the blend into the pose. A player
 * keeps two value buffers, for the current key and a neighbour; mCurrentKey and mNextKey say what
 * they hold, with -1 for nothing usable. The quaternion helpers stand apart from the float player.
 */
#include "cmn/vexl/anim/blockdelta.h"

#include <cstring>
#include <new>

#include "cmn/tarn/bytes.h"
#include "cmn/tarn/print.h"
#include "cmn/vexl/anim/memorypool.h"
#include "cmn/vexl/anim/skeleton.h"
#include "vexl/anim/blockdeltaio.h"
#include "vexl/anim/animprofile.h"
#include "vexl/vexlmath.h"

namespace VexlAnim {

// The Construct functions build the object in place in a block handed to them, so a member that
// outgrows its type's block size has to fail here instead of overrunning the block.
static_assert(sizeof(FnDeltaF1) <= MemoryPoolManager::kTypeBlockSize[FnDeltaF1::kType]);
static_assert(sizeof(FnDeltaF3) <= MemoryPoolManager::kTypeBlockSize[FnDeltaF3::kType]);

namespace {

// Layout arithmetic runs in 64 bits: a hostile header's products would wrap 32.
uint64_t Even(uint64_t v) { return (v + 1) & ~uint64_t(1); }
uint64_t Word(uint64_t v) { return (v + 3) & ~uint64_t(3); }

// Bytes of the blocks of numKeys keys: full ones of blockSize, then the partial one.
uint64_t BlocksBytes(uint64_t numKeys, uint32_t shift, uint64_t keyBytes, uint64_t rowBytes, uint64_t blockSize) {
    // With shift 2 and 7 keys, 7 & 3 leaves 3 keys after one full block; they take one key and two
    // rows. A rest of 0 adds nothing, which also keeps rest - 1 from wrapping.
    const uint64_t rest = numKeys & ((1u << shift) - 1);
    return (numKeys >> shift) * blockSize + (rest ? Even(keyBytes + (rest - 1) * rowBytes) : 0);
}

}  // namespace

// Example for type 21 with 7 keys, 2 DOFs, shift 2 and one constant: records at 20, blocks at 20 +
// 12 * 2 = 44, blockSize 4 + 3 * 2 = 10, blocks end at 44 + 10 + 8 = 62, constant index at 62, its
// value at 64, size 68. When it returns false, out is not a usable layout.
bool GetBlockDeltaLayout(const void* data, BlockDeltaLayout* out) {
    const uint16_t type = static_cast<const AnimDataHeader*>(data)->mType;
    BlockDeltaLayout& l = *out;
    l = BlockDeltaLayout();
    uint64_t keyBytes, rowBytes, recordBytes;
    if (type == 20 || type == 21) {
        const DeltaF1Anim* a = static_cast<const DeltaF1Anim*>(data);
        const uint32_t width = type == 21 ? 1 : 3;
        l.numKeys = a->mNumKeys;
        l.numDofs = a->mNumDofs;
        l.shift = a->mShift;
        l.numConsts = a->mNumConsts;
        l.recordsAt = 20;
        recordBytes = 12 * width;
        keyBytes = 2 * width * l.numDofs;
        rowBytes = width * l.numDofs;
    } else if (type == 17 || type == 18) {
        const DeltaQAnim* a = static_cast<const DeltaQAnim*>(data);
        l.numKeys = a->mNumKeys;
        l.numDofs = a->mNumRots;
        l.shift = a->Shift();
        l.numConsts = a->mNumConsts;
        l.recordsAt = 18;
        recordBytes = type == 17 ? 12 : 16;
        keyBytes = 6 * l.numDofs;
        rowBytes = 3 * l.numDofs;
    } else if (type == 19) {
        const DeltaSingleQAnim* a = static_cast<const DeltaSingleQAnim*>(data);
        l.numKeys = a->mNumKeys;
        l.numDofs = a->mNumRots;
        l.shift = a->mShift;
        l.recordsAt = 16;
        recordBytes = 14;
        keyBytes = 2 * l.numDofs;
        rowBytes = l.numDofs;
    } else {
        return false;
    }
    // A block never needs more keys than an anim can have.
    if (l.shift > 15) return false;
    const uint64_t blocksAt = l.recordsAt + recordBytes * l.numDofs;
    const uint64_t blockSize = Even(keyBytes + ((1u << l.shift) - 1) * rowBytes);
    const uint64_t blocksEnd = blocksAt + BlocksBytes(l.numKeys, l.shift, keyBytes, rowBytes, blockSize);
    uint64_t constsAt, constValuesAt, size;
    if (type == 20 || type == 21) {
        constsAt = Even(blocksEnd);
        constValuesAt = Word(constsAt + 2ull * l.numConsts);
        size = constValuesAt + (type == 21 ? 4ull : 12ull) * l.numConsts;
    } else if (type == 19) {
        constsAt = constValuesAt = size = Even(blocksEnd);
    } else {
        // The rotation members' constants follow the last block without padding.
        constsAt = blocksEnd;
        constValuesAt = Even(constsAt + l.numConsts);
        size = constValuesAt + 6ull * l.numConsts;
    }
    // blocksAt, constsAt and constValuesAt are never larger than size, so this one test covers
    // their narrowing too.
    if (size > 0xFFFFFFFFull) return false;
    l.blocksAt = uint32_t(blocksAt);
    l.blockSize = uint32_t(blockSize);
    l.constsAt = uint32_t(constsAt);
    l.constValuesAt = uint32_t(constValuesAt);
    l.size = uint32_t(size);
    return true;
}

// times has numKeys - 1 entries, in ascending order, for keys 1 and up; key 0 is at frame 0. The
// walk starts at current, so steady play moves an entry or so. For times {2, 5, 6, 10, 11, 15},
// frame 7 and current 1, j goes 0, 1, 2 and stops because 10 > 7, giving key 3, the one at frame
// 6. Without a table frames are keys and are clamped.
int FindBlockDeltaKey(const uint16_t* times, int numKeys, int frame, int current) {
    if (!times || numKeys < 2) return frame < 0 ? 0 : frame > numKeys - 1 ? (numKeys > 0 ? numKeys - 1 : 0) : frame;
    if (frame < times[0]) return 0;
    int j = current < 1 ? 0 : current - 1;
    if (j > numKeys - 2) j = numKeys - 2;
    if (times[j] > frame) {
        while (j >= 1 && times[j] > frame) --j;
    } else {
        while (j < numKeys - 2 && times[j + 1] <= frame) ++j;
    }
    return j + 1;
}

// Returns whether time lies off the key, and sets f to its part of the way to the next one. With
// times {2, 5, 6, 10, 11, 15}, time 8 at key 3 gives (8 - 6) / (10 - 6) = 0.5. The last key has no
// next entry, so with a table f stays 1 there and the caller must not blend.
bool GetBlockDeltaFactor(const uint16_t* times, int numKeys, int key, float time, int frame, float* f) {
    *f = 1.0f;
    if (!times || numKeys < 2) {
        const bool between = time != static_cast<float>(frame);
        *f = time - static_cast<float>(frame);
        return between;
    }
    if (key > 0) {
        const float k0 = times[key - 1];
        if (key < numKeys - 1) *f = (time - k0) / (static_cast<float>(times[key]) - k0);
        return time != k0;
    }
    *f = time / static_cast<float>(times[0]);
    return time != 0.0f;
}

// Blends linearly and scales the result back to length 1. The inputs must lie in the same half of
// quaternion space: a dot product of 0 or less is reported but still blended. The sum is built in
// q first, so out may be q0 or q1.
void FastPolarizedQuatBlend(float f, const float* q0, const float* q1, float* out) {
    if (q0[0] * q1[0] + q0[1] * q1[1] + q0[2] * q1[2] + q0[3] * q1[3] <= 0.0f)
        SYS_printf("FastPolarizedQuatBlend() - The quaternions must be polarized");
    float q[4];
    for (int i = 0; i < 4; ++i) q[i] = q0[i] + (q1[i] - q0[i]) * f;
    const float scale = 1.0f / Vexl::Sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    for (int i = 0; i < 4; ++i) out[i] = q[i] * scale;
}

static bool Aliases(const float* out, const float* a, const float* b, const float* c = nullptr) {
    if (out != a && out != b && out != c) return false;
    SYS_printf("VexlAnim::QuatMult() - result can not alias other parameters");
    return true;
}

// a turns about X alone, so only a[0] and a[3] are read. out[0] is written before b[0] is read for
// the last time, which is why out may not be b.
void QuatMultX(const float* a, const float* b, float* out) {
    if (Aliases(out, a, b)) return;
    out[0] = a[0] * b[3] + a[3] * b[0];
    out[1] = a[0] * b[2] + a[3] * b[1];
    out[2] = -a[0] * b[1] + a[3] * b[2];
    out[3] = -a[0] * b[0] + a[3] * b[3];
}

// Here b is the plain one, a turn about Z, and only b[2] and b[3] are read.
void QuatMultZ(const float* a, const float* b, float* out) {
    if (Aliases(out, a, b)) return;
    out[0] = a[0] * b[3] - a[1] * b[2];
    out[1] = a[0] * b[2] + a[1] * b[3];
    out[2] = a[2] * b[3] + a[3] * b[2];
    out[3] = -a[2] * b[2] + a[3] * b[3];
}

// Applies a about X, then b about Y, then c about Z; m0 to m3 are the product of the first two.
void QuatMultXYZ(const float* a, const float* b, const float* c, float* out) {
    if (Aliases(out, a, b, c)) return;
    const float m0 = a[0] * b[3], m1 = a[3] * b[1], m2 = -a[0] * b[1], m3 = a[3] * b[3];
    out[0] = m0 * c[3] - m1 * c[2];
    out[1] = m0 * c[2] + m1 * c[3];
    out[2] = m2 * c[3] + m3 * c[2];
    out[3] = -m2 * c[2] + m3 * c[3];
}

void EulerToQuat(float x, float y, float z, float* out) {
    const float cx = Vexl::Cos(x * 0.5f), sx = Vexl::Sin(x * 0.5f);
    const float cy = Vexl::Cos(y * 0.5f), sy = Vexl::Sin(y * 0.5f);
    const float cz = Vexl::Cos(z * 0.5f), sz = Vexl::Sin(z * 0.5f);
    out[0] = cy * sx * cz - sy * cx * sz;
    out[1] = cy * sx * sz + sy * cx * cz;
    out[2] = cy * cx * sz - sy * sx * cz;
    out[3] = cy * cx * cz + sy * sx * sz;
}

void DeleteBlocks(void* a, void* b, void* c) {
    for (void* block : {a, b, c})
        if (block) MemoryPoolManager::DeleteBlock(block);
}

// A table has one entry fewer than there are keys, so with one key it would be empty. Playback
// goes on after the report.
void ReportOneKey(const uint16_t* times, int numKeys, const char* name) {
    if (times && numKeys < 2) SYS_printf("%s channel can not contain just 1 key.", name);
}

// The last key's frame plus one: a table ending in 15 gives 16. Without a table, or with a single
// key, it is the key count.
float BlockDeltaLength(const uint16_t* times, int numKeys, const char* name) {
    ReportOneKey(times, numKeys, name);
    return times && numKeys >= 2 ? static_cast<float>(times[numKeys - 2] + 1) : static_cast<float>(numKeys);
}

// ---- float channels -----------------------------------------------------------------------

namespace {

// "DeltaF1" or "DeltaF3", as the messages name the channel's data.
template <int Width>
constexpr const char* kFloatName = Width == 1 ? "DeltaF1" : "DeltaF3";

}  // namespace

template <int Width>
FnDeltaF<Width>::FnDeltaF()
    : mCurrentKey(-1),
      mpFirstBlock(nullptr),
      mpCurrent(nullptr),
      mNextKey(-1),
      mpSecondBlock(nullptr),
      mpNext(nullptr),
      mpLastMask(nullptr),
      mpQuant(nullptr) {
    mType = kType;
}

template <int Width>
FnDeltaF<Width>::~FnDeltaF() {
    FreeBuffers();
}

template <int Width>
void FnDeltaF<Width>::FreeBuffers() {
    // mpCurrent and mpNext trade places during play, so the blocks are released through the two
    // pointers that stay put.
    DeleteBlocks(mpFirstBlock, mpSecondBlock, mpQuant);
    mpFirstBlock = mpSecondBlock = nullptr;
    mpCurrent = mpNext = mpQuant = nullptr;
}

template <int Width>
void FnDeltaF<Width>::SetAnimMemoryMap(const void* data) {
    // A null anim is reported but stored, which makes later evaluations refuse. Even for the same
    // anim the keys are forgotten, so the next evaluation decodes again.
    if (!data) SYS_printf("VexlAnim::Fn%s::SetAnimMemoryMap() - anim must not be NULL", kFloatName<Width>);
    // Buffers are sized by the anim they were made for; another anim gets its own.
    if (data != mpMemoryMap) FreeBuffers();
    mpMemoryMap = data;
    mCurrentKey = mNextKey = -1;
}

template <int Width>
bool FnDeltaF<Width>::GetLength(float* length) {
    if (!mpMemoryMap) {
        SYS_printf("VexlAnim::Fn%s::GetLength() - memory map must be set", kFloatName<Width>);
        *length = 0.0f;
        return false;
    }
    *length = BlockDeltaLength(Data()->mpKeyTimes, Data()->mNumKeys, kFloatName<Width>);
    return true;
}

template <int Width>
void FnDeltaF<Width>::Eval(float, float time, void* out) {
    EvalSQT(time, static_cast<SQT*>(out), nullptr);
}

template <int Width>
bool FnDeltaF<Width>::EvalVelocity(float time, float* out) {
    Eval(time, time, out);
    return true;
}

template <int Width>
bool FnDeltaF<Width>::EvalValues(float time, float* out) {
    Eval(time, time, out);
    return true;
}

template <int Width>
void FnDeltaF<Width>::InitBuffers() {
    const uint32_t n = Data()->mNumDofs;
    // With no DOFs mpCurrent stays null, and Run goes straight to the constants.
    if (!n) return;
    mpFirstBlock = MemoryPoolManager::NewBlock(n * 4 * kSlot);
    mpSecondBlock = MemoryPoolManager::NewBlock(n * 4 * kSlot);
    mpQuant = static_cast<float*>(MemoryPoolManager::NewBlock(n * 4 * kDecoded));
    if (!mpFirstBlock || !mpSecondBlock || !mpQuant) {
        // Too many DOFs for a pool block, or the pool is full: only the constants are written.
        FreeBuffers();
        return;
    }
    mpCurrent = static_cast<float*>(mpFirstBlock);
    mpNext = static_cast<float*>(mpSecondBlock);
    const uint8_t* rec = reinterpret_cast<const uint8_t*>(Data()) + 20;
    for (uint32_t d = 0; d < n; ++d, rec += 12 * Width) {
        // The factors per DOF are base, key step, delta floor and delta step. A key value of 65535
        // gives base + range; low 0 gives a floor of -range and low 65535 one of +range, so a row
        // can move a value either way.
        float* q = mpQuant + d * kDecoded;
        for (int k = 0; k < Width; ++k) {
            const float base = ReadF32(rec + 4 * k);
            const float range = ReadF32(rec + 4 * Width + 4 * k);
            const float low = BYTES_get16(rec + 8 * Width + 2 * k);
            const float span = BYTES_get16(rec + 10 * Width + 2 * k);
            q[k] = base;
            q[Width + k] = range * 1.5259022e-5f;
            q[2 * Width + k] = range * (2.0f * low * 1.5259022e-5f) - range;
            q[3 * Width + k] = (2.0f * span * 1.5259022e-5f * range) * 0.003921569f;
        }
    }
}

template <int Width>
void FnDeltaF<Width>::DecodeKey(const uint8_t* block, float* values, const uint8_t* use) const {
    // DOFs left out by use keep whatever the buffer held, so a change of mask must be followed by
    // a fresh decode.
    const uint32_t n = Data()->mNumDofs;
    for (uint32_t d = 0; d < n; ++d) {
        if (use && !use[d]) continue;
        const float* q = mpQuant + d * kDecoded;
        for (int k = 0; k < Width; ++k)
            values[d * kSlot + k] = static_cast<float>(BYTES_get16(block + 2 * (d * Width + k))) * q[Width + k] + q[k];
    }
}

// Row r leads from key r to key r + 1 of its block. Subtracting undoes it up to float rounding.
// With 2 single-width DOFs, row 2 starts at 4 + 2 * 2 = 8.
template <int Width>
void FnDeltaF<Width>::AddRow(const uint8_t* block, int row, float* values, float sign, const uint8_t* use) const {
    const uint32_t n = Data()->mNumDofs;
    const uint8_t* r = block + 2 * Width * n + static_cast<uint32_t>(row) * Width * n;
    for (uint32_t d = 0; d < n; ++d) {
        if (use && !use[d]) continue;
        const float* q = mpQuant + d * kDecoded;
        for (int k = 0; k < Width; ++k) {
            const float delta = static_cast<float>(r[d * Width + k]) * q[3 * Width + k] + q[2 * Width + k];
            if (sign > 0)
                values[d * kSlot + k] += delta;
            else
                values[d * kSlot + k] -= delta;
        }
    }
}

template <int Width>
void FnDeltaF<Width>::Run(float time, float* out, const uint8_t* use) {
    const DeltaF1Anim* a = Data();
    const uint8_t* base = reinterpret_cast<const uint8_t*>(a);
    BlockDeltaLayout l;
    if (!GetBlockDeltaLayout(a, &l)) return;
    const int n = static_cast<int>(l.numDofs);
    const int numKeys = static_cast<int>(l.numKeys);
    if (n && mpCurrent && numKeys) {
        ReportOneKey(a->mpKeyTimes, numKeys, kFloatName<Width>);
        const int frame = FloatToInt(time);
        const int key = FindBlockDeltaKey(a->mpKeyTimes, numKeys, frame, mCurrentKey);
        const int s = static_cast<int>(l.shift);
        // s is at most 15 here; s = 2 gives the mask 3, s = 0 gives 0.
        const int m = static_cast<int>(0x7FFFFFFFu >> (31 - s));
        const int block = key >> s;
        const int p = key & m;
        const uint8_t* blk = base + l.blocksAt + static_cast<uint32_t>(block) * l.blockSize;
        // Play has reached the key already prepared in mpNext, so the buffers swap. What mpNext
        // then holds is the key left behind, hence the -1.
        if (key == mNextKey) {
            float* t = mpCurrent;
            mpCurrent = mpNext;
            mpNext = t;
            mNextKey = -1;
        } else {
            int start;
            // A decoded key in the same block can be stepped from. Unmasked, a block's first key
            // is decoded afresh instead of reached by subtraction.
            if (mCurrentKey != -1 && (mCurrentKey >> s) == block && (use || p != 0)) {
                start = mCurrentKey & m;
            } else {
                DecodeKey(blk, mpCurrent, use);
                start = 0;
            }
            // At most one of the two loops runs. From row 0 to 2 the first adds rows 0 and 1; from
            // 3 to 1 the second subtracts rows 2 and 1.
            for (int r = start; r < p; ++r) AddRow(blk, r, mpCurrent, 1.0f, use);
            for (int r = start - 1; r >= p; --r) AddRow(blk, r, mpCurrent, -1.0f, use);
        }
        mCurrentKey = key;

        float f;
        // From the last key on nothing is blended and its values are held.
        const bool between = GetBlockDeltaFactor(a->mpKeyTimes, numKeys, key, time, frame, &f) && key < numKeys - 1;
        const uint16_t* index = a->mpDofIndex;
        if (between && key + 1 != mNextKey && ((key + 1) >> s) == block) {
            // Next key in this block: the current values plus row p.
            const uint8_t* r = blk + 2 * Width * n + static_cast<uint32_t>(p) * Width * n;
            for (int d = 0; d < n; ++d) {
                if (use && !use[d]) continue;
                const float* q = mpQuant + d * kDecoded;
                for (int k = 0; k < Width; ++k) {
                    const float delta = static_cast<float>(r[d * Width + k]) * q[3 * Width + k] + q[2 * Width + k];
                    mpNext[d * kSlot + k] = mpCurrent[d * kSlot + k] + delta;
                    out[index[d] + k] = mpCurrent[d * kSlot + k] + delta * f;
                }
            }
            mNextKey = key + 1;
        } else if (between) {
            if (key + 1 != mNextKey) {
                // A next key outside this block is the first key of the following one, and this
                // block is full, so blockSize leads there.
                DecodeKey(blk + l.blockSize, mpNext, use);
                mNextKey = key + 1;
            }
            for (int d = 0; d < n; ++d) {
                if (use && !use[d]) continue;
                for (int k = 0; k < Width; ++k) {
                    const float c = mpCurrent[d * kSlot + k];
                    out[index[d] + k] = c + (mpNext[d * kSlot + k] - c) * f;
                }
            }
        } else {
            for (int d = 0; d < n; ++d) {
                if (use && !use[d]) continue;
                for (int k = 0; k < Width; ++k) out[index[d] + k] = mpCurrent[d * kSlot + k];
            }
        }
    }
    const uint8_t* constIndex = base + l.constsAt;
    const uint8_t* constValues = base + l.constValuesAt;
    // The constants are written last and do not look at use.
    for (uint32_t c = 0; c < l.numConsts; ++c)
        for (int k = 0; k < Width; ++k) out[BYTES_get16(constIndex + 2 * c) + k] = ReadF32(constValues + 4 * (c * Width + k));
}

template <int Width>
bool FnDeltaF<Width>::EvalSQT(float time, SQT* pose, const BoneMask* mask) {
    if (!mpMemoryMap) {
        SYS_printf("VexlAnim::Fn%s::EvalSQT() - memory map must be set", kFloatName<Width>);
        return false;
    }
    if (mask) return EvalSQTMask(time, pose, mask);
    VexlInternal::InternalProfiler scope(&gVexlAnimProfile, true);
    // After masked play the buffers are current only for the masked DOFs, so nothing in them may
    // be stepped from.
    if (mpLastMask) {
        mCurrentKey = mNextKey = -1;
        mpLastMask = nullptr;
    }
    if (!mpCurrent) InitBuffers();
    Run(time, reinterpret_cast<float*>(pose), nullptr);
    return true;
}

template <int Width>
bool FnDeltaF<Width>::EvalSQTMask(float time, SQT* pose, const BoneMask* mask) {
    if (!mpMemoryMap) {
        SYS_printf("VexlAnim::Fn%s::EvalSQT() - memory map must be set", kFloatName<Width>);
        return false;
    }
    VexlInternal::InternalProfiler scope(&gVexlAnimProfile, true);
    // Masks are compared by address: while the same object is passed on, its bits must stay as
    // they were, or DOFs it skipped earlier would be stepped from old values.
    if (mask != mpLastMask) {
        mCurrentKey = mNextKey = -1;
        mpLastMask = mask;
    }
    if (!mpCurrent) InitBuffers();
    // Each DOF's bone, once for the call; buffers exist only for n up to 255.
    uint8_t use[256];
    const uint32_t n = mpCurrent ? Data()->mNumDofs : 0;
    // A bone takes 12 floats of the pose, so index 20 belongs to bone 1.
    for (uint32_t d = 0; d < n && d < 256; ++d) use[d] = mask->Test(Data()->mpDofIndex[d] / 12) ? 1 : 0;
    Run(time, reinterpret_cast<float*>(pose), use);
    return true;
}

template class FnDeltaF<1>;
template class FnDeltaF<3>;

FnAnim* ConstructDeltaF1(void* block) { return new (block) FnDeltaF1; }
FnAnim* ConstructDeltaF3(void* block) { return new (block) FnDeltaF3; }

}  // namespace VexlAnim
