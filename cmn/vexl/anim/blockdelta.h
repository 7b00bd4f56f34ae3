// Block-delta channels: keys grouped in blocks of 2^s, the first key of a block stored as 16-bit
// (or packed) values and each later key as a row of small deltas from the one before. Decoding is
// incremental: the channel keeps the key it decoded last, so forward play costs one row per key.
// Float members write pose floats by index; rotation members write bones' rotation slots.
#pragma once

#include <cstdint>

#include "cmn/vexl/anim/fnanim.h"

namespace VexlAnim {

// Anim data as loaded; the pointers are fixed up by the bank's relocations.
struct DeltaF1Anim {
    uint16_t mType;  // 21, or 20 for DeltaF3Anim
    int16_t mId;
    const uint16_t* mpDofIndex;  // n pose float indices
    const uint16_t* mpKeyTimes;  // N-1 frames of keys 1..N-1; null: key k at frame k
    uint16_t mNumKeys;
    uint16_t mNumDofs;
    uint8_t mShift;
    uint8_t mNumConsts;
    uint8_t mPad[2];
    // n quantisation records, the blocks, the constant index table and the constant values.
};
static_assert(sizeof(DeltaF1Anim) == 20);
typedef DeltaF1Anim DeltaF3Anim;

// DeltaQAnim and DeltaQFastAnim; the block shift sits at 16 and the records at 18.
struct DeltaQAnim {
    uint16_t mType;  // 17 or 18
    int16_t mId;
    uint16_t mNumKeys;
    uint8_t mNumRots;
    uint8_t mNumConsts;
    const uint16_t* mpKeyTimes;
    const uint8_t* mpBones;
    // u8 shift, a pad byte, then the records, the blocks and the constants.
    uint8_t Shift() const { return reinterpret_cast<const uint8_t*>(this)[16]; }
};
static_assert(sizeof(DeltaQAnim) == 16);
typedef DeltaQAnim DeltaQFastAnim;

struct DeltaSingleQAnim {
    uint16_t mType;  // 19
    int16_t mId;
    uint16_t mNumKeys;
    uint8_t mNumRots;
    uint8_t mShift;
    const uint16_t* mpKeyTimes;
    const uint8_t* mpBones;
    // the records (14 bytes each) then the blocks.
};
static_assert(sizeof(DeltaSingleQAnim) == 16);

// The shape of one block-delta anim: where its parts lie and how big they are.
struct BlockDeltaLayout {
    uint32_t numKeys;
    uint32_t numDofs;     // DOFs, vectors or rotations
    uint32_t shift;
    uint32_t recordsAt;   // offset of the quantisation records
    uint32_t blocksAt;
    uint32_t blockSize;   // a full block
    uint32_t constsAt;    // constant index (or bone) table
    uint32_t constValuesAt;
    uint32_t numConsts;
    uint32_t size;        // the whole record
};
// False for data of another type or a block shift above 15.
bool GetBlockDeltaLayout(const void* data, BlockDeltaLayout* out);

// Key search from the cached key. times may be null (key k at frame k).
int FindBlockDeltaKey(const uint16_t* times, int numKeys, int frame, int current);
// The interpolation factor from the key to the next; false when the time sits on the key.
bool GetBlockDeltaFactor(const uint16_t* times, int numKeys, int key, float time, int frame, float* f);

// Normalised linear blend; prints when the two are not in the same hemisphere.
void FastPolarizedQuatBlend(float f, const float* q0, const float* q1, float* out);
// Rotation a then b. The X form uses only a's x and w; the Z form only b's z and w.
void QuatMultX(const float* a, const float* b, float* out);
void QuatMultZ(const float* a, const float* b, float* out);
// X-rotation a, then Y-rotation b, then Z-rotation c.
void QuatMultXYZ(const float* a, const float* b, const float* c, float* out);
// Rotation about X, then Y, then Z (radians).
void EulerToQuat(float x, float y, float z, float* out);

// FnDeltaF1 (Width 1) and FnDeltaF3 (Width 3).
template <int Width>
class FnDeltaF : public FnMappedAnim {
public:
    enum { kType = Width == 1 ? 21 : 20, kSlot = Width == 1 ? 1 : 4, kDecoded = 4 * Width };
    FnDeltaF();
    ~FnDeltaF() override;
    void SetAnimMemoryMap(const void* data) override;
    bool GetLength(float* length) override;
    void Eval(float prev, float time, void* out) override;
    bool EvalVelocity(float time, float* out) override;
    bool EvalValues(float time, float* out) override;
    bool EvalSQT(float time, SQT* pose, const BoneMask* mask) override;
    bool EvalSQTMask(float time, SQT* pose, const BoneMask* mask);

private:
    const DeltaF1Anim* Data() const { return static_cast<const DeltaF1Anim*>(mpMemoryMap); }
    void InitBuffers();
    // use: per DOF whether it is evaluated; null for all.
    void Run(float time, float* out, const uint8_t* use);
    void DecodeKey(const uint8_t* block, float* values, const uint8_t* use) const;
    void AddRow(const uint8_t* block, int row, float* values, float sign, const uint8_t* use) const;
    void FreeBuffers();

    int32_t mCurrentKey;
    void* mpFirstBlock;
    float* mpCurrent;
    int32_t mNextKey;
    void* mpSecondBlock;
    float* mpNext;
    const BoneMask* mpLastMask;
    float* mpQuant;
};
typedef FnDeltaF<1> FnDeltaF1;
typedef FnDeltaF<3> FnDeltaF3;

// FnDeltaQ and FnDeltaSingleQ: bound once, evaluated through EvalSQTMasked with the mask of the
// call, and forgetting their key after a masked call.
class FnMaskedDeltaRotation : public FnMappedAnim {
public:
    FnMaskedDeltaRotation() : mCurrentKey(-1) {}
    void SetAnimMemoryMap(const void* data) override;
    bool GetLength(float* length) override;
    void Eval(float prev, float time, void* out) override;
    bool EvalSQT(float time, SQT* pose, const BoneMask* mask) override;
    virtual bool EvalSQTMasked(float time, const BoneMask* mask, SQT* pose) = 0;

protected:
    // "DeltaQ" or "DeltaSingleQ", as the messages name the data.
    virtual const char* DataName() const = 0;
    // Whether the map is set; reports the operation otherwise.
    bool HasMap(const char* operation) const;
    int32_t mCurrentKey;
};

class FnDeltaQ : public FnMaskedDeltaRotation {
public:
    enum { kType = 17 };
    FnDeltaQ();
    ~FnDeltaQ() override;
    bool EvalSQTMasked(float time, const BoneMask* mask, SQT* pose) override;

private:
    const char* DataName() const override { return "DeltaQ"; }
    const DeltaQAnim* Data() const { return static_cast<const DeltaQAnim*>(mpMemoryMap); }
    const uint8_t* mpRecords;
    const uint8_t* mpFirstBlock;
    uint32_t mBlockSize;
    float* mpValues;
    const uint8_t* mpConstBones;
    const uint16_t* mpConstKeys;
};

class FnDeltaQFast : public FnMappedAnim {
public:
    enum { kType = 18 };
    FnDeltaQFast();
    ~FnDeltaQFast() override;
    void SetAnimMemoryMap(const void* data) override;
    bool GetLength(float* length) override;
    void Eval(float prev, float time, void* out) override;
    bool EvalSQT(float time, SQT* pose, const BoneMask* mask) override;
    void InitBuffers();
    int32_t GetOtherKey() const { return mOtherKey; }

private:
    const DeltaQFastAnim* Data() const { return static_cast<const DeltaQFastAnim*>(mpMemoryMap); }
    void DecodeKey(const uint8_t* block, float* values, const BoneMask* mask) const;
    void AddRow(const uint8_t* block, int row, float* values, float sign, const BoneMask* mask) const;

    float* mpQuant;
    const uint8_t* mpFirstBlock;
    uint32_t mBlockSize;
    int32_t mCurrentKey;
    void* mpFirstBuffer;
    float* mpCurrent;
    int32_t mOtherKey;
    void* mpSecondBuffer;
    float* mpOther;
    const uint8_t* mpConstBones;
    const uint16_t* mpConstKeys;
    const BoneMask* mpLastMask;
};

class FnDeltaSingleQ : public FnMaskedDeltaRotation {
public:
    enum { kType = 19 };
    FnDeltaSingleQ();
    ~FnDeltaSingleQ() override;
    bool EvalSQTMasked(float time, const BoneMask* mask, SQT* pose) override;

private:
    const char* DataName() const override { return "DeltaSingleQ"; }
    const DeltaSingleQAnim* Data() const { return static_cast<const DeltaSingleQAnim*>(mpMemoryMap); }
    const uint8_t* mpRecords;
    const uint8_t* mpFirstBlock;
    uint32_t mBlockSize;
    float* mpValues;
    float* mpFirst;  // fixed rotation applied first
    float* mpLast;   // fixed rotation applied last
};

FnAnim* ConstructDeltaF1(void* block);
FnAnim* ConstructDeltaF3(void* block);
FnAnim* ConstructDeltaQ(void* block);
FnAnim* ConstructDeltaQFast(void* block);
FnAnim* ConstructDeltaSingleQ(void* block);

}  // namespace VexlAnim
