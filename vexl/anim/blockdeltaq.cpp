// The rotation members of the block-delta family.
#include <cstddef>
#include <cstring>
#include <new>

#include "cmn/tarn/bytes.h"
#include "cmn/tarn/print.h"
#include "cmn/vexl/anim/animstat.h"
#include "cmn/vexl/anim/blockdelta.h"
#include "cmn/vexl/anim/memorypool.h"
#include "cmn/vexl/anim/skeleton.h"
#include "vexl/anim/blockdeltaio.h"
#include "vexl/anim/animprofile.h"
#include "vexl/vexlmath.h"

namespace VexlAnim {

// The Construct functions at the end of the file place these objects in pool blocks, so each class
// must fit the block size of its own type. A field added to one of them can trip this.
static_assert(sizeof(FnDeltaQ) <= MemoryPoolManager::kTypeBlockSize[FnDeltaQ::kType]);
static_assert(sizeof(FnDeltaQFast) <= MemoryPoolManager::kTypeBlockSize[FnDeltaQFast::kType]);
static_assert(sizeof(FnDeltaSingleQ) <= MemoryPoolManager::kTypeBlockSize[FnDeltaSingleQ::kType]);

namespace {

// 2/65535 as the data's record values use it.
const float kRecordStep = 2.0f * 1.5259022e-5f;

// A null mask lets all bones through.
bool InMask(const BoneMask* mask, int bone) { return !mask || mask->Test(bone); }

// Where a time falls in the key table. The key is split into its block and its place p inside that
// block: with shift 4, key 37 is block 2, p 5. The factor f is used only when between is true.
struct Position {
    int key;
    int frame;
    int block;
    int p;
    int m;
    int s;
    bool between;     // between this key and the next
    float f;          // the interpolation factor to the next key
    bool nextInBlock; // the next key lies in this key's block
};

// The caller passes its current key, or -1 when it has none, as the starting hint for the key
// search.
Position Locate(const uint16_t* times, int numKeys, uint32_t shift, float time, int current) {
    Position at;
    at.frame = FloatToInt(time);
    at.key = FindBlockDeltaKey(times, numKeys, at.frame, current);
    at.s = static_cast<int>(shift);
    // Builds a mask of s low bits: shift 4 gives 0x7FFFFFFF >> 27 = 15, and shift 0 gives 0, so
    // that each key is its own block. The shift must lie in 0 to 31.
    at.m = static_cast<int>(0x7FFFFFFFu >> (31 - at.s));
    at.block = at.key >> at.s;
    at.p = at.key & at.m;
    // The factor call stands first so that it runs for the last key too. The key test then keeps
    // between false there, which stops the evaluators from reading a key past the end.
    at.between = GetBlockDeltaFactor(times, numKeys, at.key, time, at.frame, &at.f) && at.key < numKeys - 1;
    // With shift 4, key 14 has its successor in the same block, but key 15 does not, since 16 >> 4
    // is 1. The evaluators then decode the next block's first key in place of adding a row.
    at.nextInBlock = ((at.key + 1) >> at.s) == at.block;
    return at;
}

// ---- FnDeltaQ coding ----

// w from x, y, z and its sign; an over-long vector is scaled back to unit length with w = 0.
void RebuildW(float* q, bool negative) {
    const float r = q[0] * q[0] + q[1] * q[1] + q[2] * q[2];
    // Summed or quantised x, y, z can overshoot the unit sphere. Without this branch the square
    // root below would get a negative number.
    if (r > 1.0f) {
        const float len = Vexl::Sqrt(r);
        q[0] /= len;
        q[1] /= len;
        q[2] /= len;
        q[3] = 0.0f;
    } else {
        q[3] = Vexl::Sqrt(1.0f - r);
        if (negative) q[3] = -q[3];
    }
}

// A key is three 16-bit words. The lowest bit of the first is the sign of w, which leaves x 15
// bits against 16 for y and z. A first word of 0xFFFF gives x = 32767 * 2 / 32767 - 1 = 1 and a
// negative w.
void DecodeQKey(const uint8_t* key, float* q) {
    const uint16_t a = BYTES_get16(key);
    q[0] = static_cast<float>(a >> 1) * 2.0f * 3.051851e-5f - 1.0f;
    q[1] = static_cast<float>(BYTES_get16(key + 2)) * kRecordStep - 1.0f;
    q[2] = static_cast<float>(BYTES_get16(key + 4)) * kRecordStep - 1.0f;
    RebuildW(q, a & 1);
}

// The x, y, z deltas of one row entry.
void QDelta(const uint8_t* record, const uint8_t* d, float* delta) {
    // A record is 12 bytes: three 16-bit bases in -1 to 1, then three ranges in 0 to 2. A row
    // entry is a byte per component, but x has only the top 7 bits, as bit 0 holds the sign of w.
    // So x is scaled by 1/127 and y, z by 1/255. A zero byte means a delta equal to the base, not
    // a delta of zero.
    for (int k = 0; k < 3; ++k) {
        const float base = static_cast<float>(BYTES_get16(record + 2 * k)) * kRecordStep - 1.0f;
        const float range = static_cast<float>(BYTES_get16(record + 6 + 2 * k)) * kRecordStep;
        const float q = k == 0 ? static_cast<float>(d[0] >> 1) : static_cast<float>(d[k]);
        delta[k] = (range * (k == 0 ? 0.007874016f : 0.003921569f)) * q + base;
    }
}

// Copies just the four rotation floats, so the scale and translation already in the pose stay as
// they are.
void WriteRot(SQT* pose, int bone, const float* q) { std::memcpy(pose[bone].mRot, q, 16); }

}  // namespace

// ---- FnDeltaQ and FnDeltaSingleQ ----

static_assert(offsetof(DeltaQAnim, mNumKeys) == offsetof(DeltaSingleQAnim, mNumKeys) &&
              offsetof(DeltaQAnim, mpKeyTimes) == offsetof(DeltaSingleQAnim, mpKeyTimes));

// Shared by both derived channels; DataName() supplies the class's part of the message.
bool FnMaskedDeltaRotation::HasMap(const char* operation) const {
    if (mpMemoryMap) return true;
    SYS_printf("VexlAnim::Fn%s::%s() - memory map must be set", DataName(), operation);
    return false;
}

void FnMaskedDeltaRotation::SetAnimMemoryMap(const void* data) {
    if (!data) {
        SYS_printf("VexlAnim::Fn%s::SetAnimMemoryMap() - anim must not be NULL", DataName());
        return;
    }
    // Buffers are set up for the first anim: a channel keeps it.
    if (mpMemoryMap) {
        SYS_printf("VexlAnim::Fn%s::SetAnimMemoryMap() - anim has already been set", DataName());
        return;
    }
    mpMemoryMap = data;
    // With no current key, the next evaluation has to start from a block's first key and not from
    // old sums.
    mCurrentKey = -1;
}

bool FnMaskedDeltaRotation::GetLength(float* length) {
    *length = 0.0f;
    if (!HasMap("GetLength")) return false;
    // The object may really be a DeltaSingleQAnim. Reading it through this type works only for the
    // two members whose offsets are asserted equal above; do not read others here.
    const DeltaQAnim* a = static_cast<const DeltaQAnim*>(mpMemoryMap);
    *length = BlockDeltaLength(a->mpKeyTimes, a->mNumKeys, DataName());
    return true;
}

// The first float is ignored. The output is an array of SQT indexed by bone number, so it must
// reach the highest bone the anim names.
void FnMaskedDeltaRotation::Eval(float, float time, void* out) {
    if (HasMap("Eval")) EvalSQTMasked(time, nullptr, static_cast<SQT*>(out));
}

bool FnMaskedDeltaRotation::EvalSQT(float time, SQT* pose, const BoneMask* mask) {
    return HasMap("EvalSQT") && EvalSQTMasked(time, mask, pose);
}

FnDeltaQ::FnDeltaQ()
    : mpRecords(nullptr),
      mpFirstBlock(nullptr),
      mBlockSize(0),
      mpValues(nullptr),
      mpConstBones(nullptr),
      mpConstKeys(nullptr) {
    mType = kType;
}

FnDeltaQ::~FnDeltaQ() {
    // Only mpValues came from the pool. The other pointers look into the anim data, which this
    // object does not free.
    DeleteBlocks(mpValues);
}

// Keeps the decoded rotations of the current key in mpValues and moves them to the wanted key by
// adding or subtracting delta rows. It then blends towards the next key without changing the
// stored values.
bool FnDeltaQ::EvalSQTMasked(float time, const BoneMask* mask, SQT* pose) {
    if (!HasMap("EvalSQTMasked")) return false;
    const DeltaQAnim* a = Data();
    const uint8_t* base = reinterpret_cast<const uint8_t*>(a);
    BlockDeltaLayout l;
    if (!GetBlockDeltaLayout(a, &l)) return false;
    VexlInternal::InternalProfiler scope(&gVexlAnimProfile, true);
    const int n = static_cast<int>(l.numDofs);
    const int numKeys = static_cast<int>(l.numKeys);
    // Set up once, on the first evaluation. If the pool gives no block, mpValues stays null and is
    // not asked for again; the constant rotations are still written.
    if (!mpFirstBlock) {
        mpRecords = base + l.recordsAt;
        mpFirstBlock = base + l.blocksAt;
        mBlockSize = l.blockSize;
        mpConstBones = base + l.constsAt;
        mpConstKeys = reinterpret_cast<const uint16_t*>(base + l.constValuesAt);
        if (n) mpValues = static_cast<float*>(MemoryPoolManager::NewBlock(16u * n));
    }
    if (n && numKeys && mpValues) {
        ReportOneKey(a->mpKeyTimes, numKeys, DataName());
        const Position at = Locate(a->mpKeyTimes, numKeys, l.shift, time, mCurrentKey);
        const uint8_t* blk = mpFirstBlock + static_cast<uint32_t>(at.block) * mBlockSize;
        // A block opens with its first key, 6 bytes per rotation. After it come the rows, 3 bytes
        // per rotation, where row r leads from key r to key r + 1 of the block.
        const uint8_t* rows = blk + 6 * n;
        int start;
        // The stored sums can be carried on only inside the same block. A block's first key is
        // decoded directly even then, which costs no row sums and drops any rounding error
        // gathered so far.
        if (mCurrentKey != -1 && (mCurrentKey >> at.s) == at.block && at.p != 0) {
            start = mCurrentKey & at.m;
        } else {
            for (int i = 0; i < n; ++i)
                if (InMask(mask, a->mpBones[i])) DecodeQKey(blk + 6 * i, mpValues + 4 * i);
            start = 0;
        }
        // With shift 4, going from key 18 to 21 gives start 2 and p 5, so rows 2, 3 and 4 are
        // added. Going back from 21 to 18 subtracts rows 4, 3 and 2. Zero steps leave the values,
        // w included, as they are.
        const int stepped = start < at.p ? at.p - start : start - at.p;
        for (int i = 0; i < n && stepped; ++i) {
            if (!InMask(mask, a->mpBones[i])) continue;
            float* q = mpValues + 4 * i;
            float delta[3];
            for (int r = start; r < at.p; ++r) {
                QDelta(mpRecords + 12 * i, rows + 3 * n * r + 3 * i, delta);
                for (int k = 0; k < 3; ++k) q[k] += delta[k];
            }
            for (int r = start - 1; r >= at.p; --r) {
                QDelta(mpRecords + 12 * i, rows + 3 * n * r + 3 * i, delta);
                for (int k = 0; k < 3; ++k) q[k] -= delta[k];
            }
            // The sign comes with the row leading into the key reached; at a block's first key,
            // from the key itself.
            const bool negative = at.p > 0 ? (rows[3 * n * (at.p - 1) + 3 * i] & 1) : (blk[6 * i] & 1);
            // Rows carry no delta for w, so it is worked out once, at the key reached, and not
            // after each row.
            RebuildW(q, negative);
        }
        // Counts rows stepped, not rows times rotations.
        if (stepped && mpStat) mpStat->mDeltaSums += stepped;
        mCurrentKey = at.key;

        const bool between = at.between, sameBlock = at.nextInBlock;
        const float f = at.f;
        for (int i = 0; i < n; ++i) {
            const int bone = a->mpBones[i];
            if (!InMask(mask, bone)) continue;
            const float* q = mpValues + 4 * i;
            if (!between) {
                WriteRot(pose, bone, q);
                continue;
            }
            // The next key is built in a local, because mpValues must stay at mCurrentKey for the
            // next call.
            float next[4];
            if (sameBlock) {
                const uint8_t* d = rows + 3 * n * at.p + 3 * i;
                float delta[3];
                QDelta(mpRecords + 12 * i, d, delta);
                for (int k = 0; k < 3; ++k) next[k] = q[k] + delta[k];
                RebuildW(next, d[0] & 1);
            } else {
                // No row crosses from one block to the next. Blocks lie mBlockSize apart, so the
                // next key is the first key of the block that follows.
                DecodeQKey(blk + mBlockSize + 6 * i, next);
            }
            FastPolarizedQuatBlend(f, q, next, pose[bone].mRot);
        }
    }
    // Constant rotations do not depend on time and are written even when there are no keyed
    // rotations or no buffer for them.
    for (uint32_t c = 0; c < l.numConsts; ++c) {
        const int bone = mpConstBones[c];
        if (!InMask(mask, bone)) continue;
        float q[4];
        // Constants use the same 6-byte coding as a block's first key, hence the byte pointer and
        // the stride of 6.
        DecodeQKey(reinterpret_cast<const uint8_t*>(mpConstKeys) + 6 * c, q);
        WriteRot(pose, bone, q);
    }
    // A masked call leaves other rotations undecoded: the next call starts afresh.
    if (mask) mCurrentKey = -1;
    return true;
}

// ---- FnDeltaQFast ----

namespace {

// This is 2/4095, which spreads a 12-bit value over -1 to 1.
const float kFastKeyStep = 0.0004884005f;

// Four 12-bit values share three words: the top 12 bits are x, y and z, and the three low nibbles
// join up as w. Words 0x8001, 0x8002, 0x8003 give w the raw value 0x123 = 291, or about -0.858. As
// w is stored, its sign needs no extra bit.
void DecodeFastKey(const uint8_t* key, float* q) {
    const uint16_t a = BYTES_get16(key), b = BYTES_get16(key + 2), c = BYTES_get16(key + 4);
    q[0] = static_cast<float>(a >> 4) * kFastKeyStep - 1.0f;
    q[1] = static_cast<float>(b >> 4) * kFastKeyStep - 1.0f;
    q[2] = static_cast<float>(c >> 4) * kFastKeyStep - 1.0f;
    q[3] = static_cast<float>(((a & 15) << 8) + ((b & 15) << 4) + (c & 15)) * kFastKeyStep - 1.0f;
}

// quant: base x, y, z, w, range x, y, z, w.
void FastDelta(const float* quant, const uint8_t* d, float* delta) {
    // Each component has 6 bits, hence the factor 1/63. The top bits of the three bytes are x, y,
    // z, and their low bit pairs make up w: low pairs 1, 2, 3 give 16 + 8 + 3 = 27, so w's delta
    // is 27/63 of its range plus its base.
    for (int k = 0; k < 3; ++k) delta[k] = (quant[4 + k] * 0.015873017f) * static_cast<float>(d[k] >> 2) + quant[k];
    delta[3] = (quant[7] * 0.015873017f) * static_cast<float>(((d[0] & 3) << 4) + ((d[1] & 3) << 2) + (d[2] & 3)) +
               quant[3];
}

}  // namespace

FnDeltaQFast::FnDeltaQFast()
    : mpQuant(nullptr),
      mpFirstBlock(nullptr),
      mBlockSize(0),
      mCurrentKey(-1),
      mpFirstBuffer(nullptr),
      mpCurrent(nullptr),
      mOtherKey(-1),
      mpSecondBuffer(nullptr),
      mpOther(nullptr),
      mpConstBones(nullptr),
      mpConstKeys(nullptr),
      mpLastMask(nullptr) {
    mType = kType;
}

FnDeltaQFast::~FnDeltaQFast() {
    // Frees through the two buffer pointers and not through mpCurrent and mpOther, which trade
    // places during playback.
    DeleteBlocks(mpFirstBuffer, mpSecondBuffer, mpQuant);
}

void FnDeltaQFast::SetAnimMemoryMap(const void* data) {
    if (!data) {
        SYS_printf("VexlAnim::FnDeltaQFast::SetAnimMemoryMap() - anim must not be NULL");
        return;
    }
    if (mpMemoryMap) {
        SYS_printf("VexlAnim::FnDeltaQFast::SetAnimMemoryMap() - anim has already been set");
        return;
    }
    mpMemoryMap = data;
    mCurrentKey = mOtherKey = -1;
    // Must follow the assignment of the map, since it reads the anim through Data().
    InitBuffers();
}

void FnDeltaQFast::InitBuffers() {
    if (mpFirstBlock) {
        SYS_printf("FnDeltaQFast::InitBuffers() - must only be called once after it is created");
        return;
    }
    const uint8_t* base = reinterpret_cast<const uint8_t*>(Data());
    BlockDeltaLayout l;
    // On a bad layout the pointers stay null, and EvalSQT tests them before it writes keyed or
    // constant rotations.
    if (!GetBlockDeltaLayout(Data(), &l)) return;
    mpFirstBlock = base + l.blocksAt;
    mBlockSize = l.blockSize;
    mpConstBones = base + l.constsAt;
    mpConstKeys = reinterpret_cast<const uint16_t*>(base + l.constValuesAt);
    const uint32_t n = l.numDofs;
    // The constant pointers are set before this return, so an anim with nothing but constants
    // still works.
    if (!n) return;
    mpFirstBuffer = MemoryPoolManager::NewBlock(16 * n);
    mpSecondBuffer = MemoryPoolManager::NewBlock(16 * n);
    mpQuant = static_cast<float*>(MemoryPoolManager::NewBlock(32 * n));
    if (!mpFirstBuffer || !mpSecondBuffer || !mpQuant) {
        // More rotations than a pool block holds, or the pool is full: only constants are written.
        DeleteBlocks(mpFirstBuffer, mpSecondBuffer, mpQuant);
        mpFirstBuffer = mpSecondBuffer = nullptr;
        mpQuant = nullptr;
        return;
    }
    mpCurrent = static_cast<float*>(mpFirstBuffer);
    mpOther = static_cast<float*>(mpSecondBuffer);
    const uint8_t* rec = base + l.recordsAt;
    // Each 16-byte record is turned into 8 floats once, bases in -1 to 1 and ranges in 0 to 2, so
    // that AddRow need not convert them for each row.
    for (uint32_t i = 0; i < n; ++i, rec += 16) {
        for (int k = 0; k < 4; ++k) {
            mpQuant[8 * i + k] = static_cast<float>(BYTES_get16(rec + 2 * k)) * 3.0518044e-5f - 1.0f;
            mpQuant[8 * i + 4 + k] = static_cast<float>(BYTES_get16(rec + 8 + 2 * k)) * 3.0518044e-5f;
        }
    }
}

// Entries outside the mask are left untouched, so a buffer filled this way is valid for that mask
// only.
void FnDeltaQFast::DecodeKey(const uint8_t* block, float* values, const BoneMask* mask) const {
    for (int i = 0; i < Data()->mNumRots; ++i)
        if (InMask(mask, Data()->mpBones[i])) DecodeFastKey(block + 6 * i, values + 4 * i);
}

// A sign of 1 moves the values from key row to key row + 1 of the block, and -1 undoes the same
// step. All four components are summed, so w is not rebuilt.
void FnDeltaQFast::AddRow(const uint8_t* block, int row, float* values, float sign, const BoneMask* mask) const {
    const int n = Data()->mNumRots;
    const uint8_t* r = block + 6 * n + 3 * n * row;
    for (int i = 0; i < n; ++i) {
        if (!InMask(mask, Data()->mpBones[i])) continue;
        float delta[4];
        FastDelta(mpQuant + 8 * i, r + 3 * i, delta);
        for (int k = 0; k < 4; ++k) values[4 * i + k] += sign * delta[k];
    }
}

bool FnDeltaQFast::GetLength(float* length) {
    if (!mpMemoryMap) {
        SYS_printf("FnDeltaQFast::GetLength() - memory map must be set");
        *length = 0.0f;
        return false;
    }
    *length = BlockDeltaLength(Data()->mpKeyTimes, Data()->mNumKeys, "DeltaQFast");
    return true;
}

void FnDeltaQFast::Eval(float, float time, void* out) {
    if (!mpMemoryMap) {
        SYS_printf("FnDeltaQFast::Eval() - memory map must be set");
        return;
    }
    EvalSQT(time, static_cast<SQT*>(out), nullptr);
}

// Keeps two decoded keys, the current one and another that is normally its successor, so that
// times between the same two keys need only the blend. mCurrentKey and mOtherKey must always name
// what mpCurrent and mpOther hold.
bool FnDeltaQFast::EvalSQT(float time, SQT* pose, const BoneMask* mask) {
    if (!mpMemoryMap) {
        SYS_printf("FnDeltaQFast::EvalSQT() - memory map must be set");
        return false;
    }
    VexlInternal::InternalProfiler scope(&gVexlAnimProfile, true);
    // The buffers hold good values only for the bones of the last mask, so a change of mask, to or
    // from null as well, discards both keys. Masks are compared by address.
    if (mask ? mask != mpLastMask : mpLastMask != nullptr) {
        mCurrentKey = mOtherKey = -1;
        mpLastMask = mask;
    }
    const DeltaQFastAnim* a = Data();
    const int n = a->mNumRots;
    const int numKeys = a->mNumKeys;
    if (n && numKeys && mpCurrent) {
        if (a->mpKeyTimes && numKeys < 2) SYS_printf("FnDeltaQFast::EvalSQT() - channel can not contain just 1 key");
        const Position at = Locate(a->mpKeyTimes, numKeys, a->Shift(), time, mCurrentKey);
        const uint8_t* blk = mpFirstBlock + static_cast<uint32_t>(at.block) * mBlockSize;
        // Playing on from key 4 to key 5 ends up here: key 5 is already in the other buffer, so
        // swapping the pointers replaces decoding, and key 4 becomes the other key.
        if (at.key == mOtherKey) {
            float* t = mpCurrent;
            mpCurrent = mpOther;
            mpOther = t;
            mOtherKey = mCurrentKey;
        } else {
            // One key back keeps the key it leaves as the other key.
            if (mCurrentKey == at.key + 1) {
                // Must come before the rows are taken off mpCurrent. Going from key 5 back to 4
                // leaves 5 in mpOther, which is just the successor the blend needs, so the later
                // step finds nothing to do.
                std::memcpy(mpOther, mpCurrent, 16u * n);
                mOtherKey = mCurrentKey;
            }
            int start;
            // Without a mask, reaching a block's first key decodes it afresh. With a mask, the
            // rows are subtracted back to it when the current key is in the same block.
            if (mCurrentKey != -1 && (mCurrentKey >> at.s) == at.block && (mask || at.p != 0)) {
                start = mCurrentKey & at.m;
            } else {
                DecodeKey(blk, mpCurrent, mask);
                start = 0;
            }
            for (int r = start; r < at.p; ++r) AddRow(blk, r, mpCurrent, 1.0f, mask);
            for (int r = start - 1; r >= at.p; --r) AddRow(blk, r, mpCurrent, -1.0f, mask);
            if (!mask && mpStat) mpStat->mDeltaSums += start < at.p ? at.p - start : start - at.p;
        }
        mCurrentKey = at.key;

        const bool between = at.between;
        const float f = at.f;
        // After a swap the other buffer holds the key just left, so in forward play the successor
        // is built here. On the last key between is false and nothing is built.
        if (between && at.key + 1 != mOtherKey) {
            if (at.nextInBlock) {
                // The copy takes in the whole buffer, but the row is added only for bones in the
                // mask; the rest is never written to the pose.
                std::memcpy(mpOther, mpCurrent, 16u * n);
                AddRow(blk, at.p, mpOther, 1.0f, mask);
            } else {
                DecodeKey(blk + mBlockSize, mpOther, mask);
            }
            mOtherKey = at.key + 1;
            if (!mask && mpStat) ++mpStat->mDeltaSums;
        }
        for (int i = 0; i < n; ++i) {
            const int bone = a->mpBones[i];
            if (!InMask(mask, bone)) continue;
            if (between)
                FastPolarizedQuatBlend(f, mpCurrent + 4 * i, mpOther + 4 * i, pose[bone].mRot);
            else
                WriteRot(pose, bone, mpCurrent + 4 * i);
        }
    }
    // mpConstBones is null when the layout was refused, and the test keeps the loop from reading
    // through it.
    for (uint32_t c = 0; c < a->mNumConsts && mpConstBones; ++c) {
        const int bone = mpConstBones[c];
        if (!InMask(mask, bone)) continue;
        float q[4];
        DecodeFastKey(reinterpret_cast<const uint8_t*>(mpConstKeys) + 6 * c, q);
        WriteRot(pose, bone, q);
    }
    return true;
}

// ---- FnDeltaSingleQ ----

namespace {

const float kPi = 3.1415927f;

// Maps 0 to -pi and 65535 to pi. The middle value 32768 comes out a hair above zero, at about
// 0.00005.
float FixedAngle(uint16_t q) { return static_cast<float>(q) * ((kPi - (-kPi)) / 65535.0f) - kPi; }

}  // namespace

FnDeltaSingleQ::FnDeltaSingleQ()
    : mpRecords(nullptr),
      mpFirstBlock(nullptr),
      mBlockSize(0),
      mpValues(nullptr),
      mpFirst(nullptr),
      mpLast(nullptr) {
    mType = kType;
}

FnDeltaSingleQ::~FnDeltaSingleQ() {
    // All three arrays are pool blocks owned by this object; those never made are null and
    // skipped.
    DeleteBlocks(mpValues, mpFirst, mpLast);
}

// Each rotation turns about a single axis over time, between fixed rotations. Only the axis
// component and w are keyed; the fixed parts are made once from two angles and multiplied in at
// the end.
bool FnDeltaSingleQ::EvalSQTMasked(float time, const BoneMask* mask, SQT* pose) {
    if (!HasMap("EvalSQTMasked")) return false;
    const DeltaSingleQAnim* a = Data();
    const uint8_t* base = reinterpret_cast<const uint8_t*>(a);
    BlockDeltaLayout l;
    if (!GetBlockDeltaLayout(a, &l)) return false;
    const int n = a->mNumRots;
    const int numKeys = a->mNumKeys;
    if (!n || !numKeys) return true;
    VexlInternal::InternalProfiler scope(&gVexlAnimProfile, true);
    // mpRecords is set on the first pass, so a failed allocation is not tried again on each call.
    if (!mpValues && !mpRecords) {
        mpRecords = base + l.recordsAt;
        mpFirstBlock = base + l.blocksAt;
        mBlockSize = l.blockSize;
        mpValues = static_cast<float*>(MemoryPoolManager::NewBlock(16u * n));
        mpFirst = static_cast<float*>(MemoryPoolManager::NewBlock(16u * n));
        mpLast = static_cast<float*>(MemoryPoolManager::NewBlock(16u * n));
        for (int i = 0; mpValues && mpFirst && mpLast && i < n; ++i) {
            // A record is 14 bytes: two fixed angles, the bases of the axis component and w, their
            // two ranges, and the axis number at byte 12.
            const uint8_t* rec = mpRecords + 14 * i;
            const float g1 = FixedAngle(BYTES_get16(rec)), g2 = FixedAngle(BYTES_get16(rec + 2));
            static const float kIdentity[4] = {0.0f, 0.0f, 0.0f, 1.0f};
            float* first = mpFirst + 4 * i;
            float* last = mpLast + 4 * i;
            // The two angles belong to the axes that are not keyed. With x keyed both go into
            // last, with y keyed one goes on each side, and with z keyed both go into first.
            switch (rec[12]) {
            case 0:
                std::memcpy(first, kIdentity, 16);
                EulerToQuat(0.0f, g1, g2, last);
                break;
            case 1:
                EulerToQuat(g1, 0.0f, 0.0f, first);
                EulerToQuat(0.0f, 0.0f, g2, last);
                break;
            default:
                EulerToQuat(g1, g2, 0.0f, first);
                std::memcpy(last, kIdentity, 16);
                break;
            }
        }
    }
    // Without all three arrays no rotation can be put together, so the pose is left unchanged.
    if (!mpValues || !mpFirst || !mpLast) return true;
    ReportOneKey(a->mpKeyTimes, numKeys, DataName());
    const Position at = Locate(a->mpKeyTimes, numKeys, a->mShift, time, mCurrentKey);
    const uint8_t* blk = mpFirstBlock + static_cast<uint32_t>(at.block) * mBlockSize;
    const uint8_t* rows = blk + 2 * n;
    // Per rotation: the axis component's index, its base and range, and w's.
    auto axisOf = [&](int i) { return mpRecords[14 * i + 12] > 2 ? 2 : mpRecords[14 * i + 12]; };
    // A key is two bytes per rotation, the axis component and then w, each mapped from 0..255 to
    // -1..1. The other two components are cleared, which addRow relies on, as it never touches
    // them.
    auto decodeKey = [&](const uint8_t* key, int i, float* q) {
        q[0] = q[1] = q[2] = 0.0f;
        q[axisOf(i)] = static_cast<float>(key[2 * i]) * 2.0f * 0.003921569f - 1.0f;
        q[3] = static_cast<float>(key[2 * i + 1]) * 2.0f * 0.003921569f - 1.0f;
    };
    // One byte per rotation: the high nibble is the axis component and the low one is w, each
    // scaled by 1/15 of its range. A byte of 0xF0 adds the full range plus base to the axis
    // component and just the base to w.
    auto addRow = [&](const uint8_t* row, int i, float* q) {
        const uint8_t* rec = mpRecords + 14 * i;
        const float baseAxis = static_cast<float>(BYTES_get16(rec + 4)) * kRecordStep - 1.0f;
        const float baseW = static_cast<float>(BYTES_get16(rec + 6)) * kRecordStep - 1.0f;
        const float rangeAxis = static_cast<float>(BYTES_get16(rec + 8)) * kRecordStep;
        const float rangeW = static_cast<float>(BYTES_get16(rec + 10)) * kRecordStep;
        q[axisOf(i)] += (rangeAxis * 0.06666667f) * static_cast<float>(row[i] >> 4) + baseAxis;
        q[3] += (rangeW * 0.06666667f) * static_cast<float>(row[i] & 15) + baseW;
    };
    int start;
    // Sums are carried on only forwards here. With shift 4, going from key 21 back to 19 decodes
    // the first key of block 1 and adds rows 0, 1 and 2 again.
    if (mCurrentKey != -1 && (mCurrentKey >> at.s) == at.block && at.key >= mCurrentKey) {
        start = mCurrentKey & at.m;
    } else {
        for (int i = 0; i < n; ++i)
            if (InMask(mask, a->mpBones[i])) decodeKey(blk, i, mpValues + 4 * i);
        start = 0;
    }
    for (int i = 0; i < n; ++i) {
        if (!InMask(mask, a->mpBones[i])) continue;
        for (int r = start; r < at.p; ++r) addRow(rows + n * r, i, mpValues + 4 * i);
    }
    mCurrentKey = at.key;

    const bool between = at.between, sameBlock = at.nextInBlock;
    const float f = at.f;
    for (int i = 0; i < n; ++i) {
        const int bone = a->mpBones[i];
        if (!InMask(mask, bone)) continue;
        float q[4];
        // Works on a copy, so that the blend does not disturb the sums kept for mCurrentKey.
        std::memcpy(q, mpValues + 4 * i, 16);
        if (between) {
            float next[4];
            if (sameBlock) {
                std::memcpy(next, q, 16);
                addRow(rows + n * at.p, i, next);
            } else {
                decodeKey(blk + mBlockSize, i, next);
            }
            float cur[4];
            // The blend writes its result to q, so the current key is passed from a separate copy.
            std::memcpy(cur, q, 16);
            FastPolarizedQuatBlend(f, cur, next, q);
        }
        const float* first = mpFirst + 4 * i;
        const float* last = mpLast + 4 * i;
        // The axis picks a product that leaves out the side set to identity during setup: first
        // for x, last for z. Only y needs both. These cases must stay in step with the setup
        // switch.
        switch (axisOf(i)) {
        case 0:
            QuatMultX(q, last, pose[bone].mRot);
            break;
        case 1:
            QuatMultXYZ(first, q, last, pose[bone].mRot);
            break;
        default:
            QuatMultZ(first, q, pose[bone].mRot);
            break;
        }
    }
    // Bones outside the mask still hold the values of an earlier key, so the sums must not be
    // carried on from here.
    if (mask) mCurrentKey = -1;
    return true;
}

// These build the object in the caller's memory, which must be at least the pool block size of
// that type and suitably aligned. Nothing is allocated here.
FnAnim* ConstructDeltaQ(void* block) { return new (block) FnDeltaQ; }
FnAnim* ConstructDeltaQFast(void* block) { return new (block) FnDeltaQFast; }
FnAnim* ConstructDeltaSingleQ(void* block) { return new (block) FnDeltaSingleQ; }

}  // namespace VexlAnim
