// Frame-delta channels: values kept as a DeltaCompressedData stream, one row per frame (types 10
// and 11) or per key of a key-time table (12 and 13). Moving forward sums the rows passed; moving
// back sums from the start again. The bone mask is ignored: every DOF is written.
#pragma once

#include <cstdint>

#include "cmn/vexl/anim/deltadata.h"
#include "cmn/vexl/anim/fnanim.h"

namespace VexlAnim {

// Types 10 and 11 as loaded.
struct DeltaChanAnim {
    uint16_t mType;
    int16_t mId;
    const DeltaCompressedData* mpData;
    uint16_t mNumFrames;
    // u16 pose index per DOF (type 10) or per group of four (type 11) from offset 10.
    const uint16_t* GetIndex() const { return reinterpret_cast<const uint16_t*>(reinterpret_cast<const uint8_t*>(this) + 10); }
};

// Types 12 and 13 as loaded.
struct KeyDeltaChanAnim {
    uint16_t mType;
    int16_t mId;
    const DeltaCompressedData* mpData;
    const uint16_t* mpKeyTimes;  // K-1 frames of keys 1..K-1
    uint16_t mNumKeys;
    // the pose index table from offset 14.
    const uint16_t* GetIndex() const { return reinterpret_cast<const uint16_t*>(reinterpret_cast<const uint8_t*>(this) + 14); }
};

// The blend of the keyed rotation channels: along the shorter arc, normalised.
void PolarizingQuatBlend(float f, const float* q0, const float* q1, float* out);

class FnDeltaChanBase : public FnMappedAnim {
public:
    FnDeltaChanBase() : mCachedFrame(-1), mpValues(nullptr) {}
    ~FnDeltaChanBase() override;
    void SetAnimMemoryMap(const void* data) override;
    bool GetLength(float* length) override;
    void Eval(float, float, void*) override {}
    bool EvalSQT(float, SQT*, const BoneMask*) override { return false; }
    // Decodes the frame (clamped to the anim) into the values buffer; false without an anim.
    bool EvalToPrevValues(int frame);

protected:
    const DeltaChanAnim* Data() const { return static_cast<const DeltaChanAnim*>(mpMemoryMap); }
    // Writes the channel at time t, v values per pose index.
    void Write(float t, float* pose, int v);
    int32_t mCachedFrame;
    float* mpValues;
};

class FnDeltaChan : public FnDeltaChanBase {
public:
    enum { kType = 10 };
    FnDeltaChan() { mType = kType; }
    void Eval(float prev, float time, void* out) override;
    bool EvalSQT(float time, SQT* pose, const BoneMask* mask) override;
    bool EvalVelocity(float time, float* out) override;
    bool EvalValues(float time, float* out) override;
};

class FnDeltaQuatChan : public FnDeltaChanBase {
public:
    enum { kType = 11 };
    FnDeltaQuatChan() { mType = kType; }
    void Eval(float prev, float time, void* out) override;
    bool EvalSQT(float time, SQT* pose, const BoneMask* mask) override;
};

class FnKeyDeltaChanBase : public FnMappedAnim {
public:
    FnKeyDeltaChanBase() : mCachedKey(-1), mpValues(nullptr) {}
    ~FnKeyDeltaChanBase() override;
    void SetAnimMemoryMap(const void* data) override;
    bool GetLength(float* length) override;
    int FindKey(float t);
    // Decodes the key into the values buffer; a key outside the anim is reported and clamped.
    bool EvalToPrevValues(int key);

protected:
    const KeyDeltaChanAnim* Data() const { return static_cast<const KeyDeltaChanAnim*>(mpMemoryMap); }
    // The key at t decoded; false when nothing is to be written. f set when between keys.
    bool Prepare(float t, int* key, bool* between, float* f);
    int32_t mCachedKey;
    float* mpValues;
};

class FnKeyDeltaChan : public FnKeyDeltaChanBase {
public:
    enum { kType = 12 };
    FnKeyDeltaChan() { mType = kType; }
    void Eval(float prev, float time, void* out) override;
    bool EvalSQT(float time, SQT* pose, const BoneMask* mask) override;
};

class FnKeyDeltaQuatChan : public FnKeyDeltaChanBase {
public:
    enum { kType = 13 };
    FnKeyDeltaQuatChan() { mType = kType; }
    void Eval(float prev, float time, void* out) override;
    bool EvalSQT(float time, SQT* pose, const BoneMask* mask) override;
};

FnAnim* ConstructDeltaChan(void* block);
FnAnim* ConstructDeltaQuatChan(void* block);
FnAnim* ConstructKeyDeltaChan(void* block);
FnAnim* ConstructKeyDeltaQuatChan(void* block);

}  // namespace VexlAnim
