// State channels (type 16): a small user record of bit-packed fields that changes at key times.
// Signature channels (type 0): uncompressed pose frames described per bone by a list of element
// codes (quaternion, Euler angles in degrees, translation), turned into routines at load.
#pragma once

#include <cstddef>
#include <cstdint>

#include "cmn/vexl/anim/fnanim.h"

namespace VexlAnim {

struct StateChanData {
    uint16_t mType;  // 16
    int16_t mId;
    uint16_t mLength;
    uint16_t mNumKeys;
    uint8_t mNumFields;
    uint8_t mKeySize;
    // mNumFields descriptors: bits 15..13 storage code, 12..11 output size - 1, 7..0 offset.
    const uint16_t* GetFields() const { return reinterpret_cast<const uint16_t*>(reinterpret_cast<const uint8_t*>(this) + 10); }
    const uint8_t* GetKey(int k) const {
        const uint32_t keysAt = (10u + 2u * mNumFields + 3u) & ~3u;
        return reinterpret_cast<const uint8_t*>(this) + keysAt + uint32_t(k) * mKeySize;
    }
    float GetKeyTime(int k) const;
};

// What FindState asks of each later key's record.
class StateMatcher {
public:
    virtual bool Matches(const void* state) = 0;
};

class FnStateChan : public FnMappedAnim {
public:
    enum { kType = 16, kTempBytes = 260, kOldTempBytes = 80 };
    FnStateChan() : mCurrentKey(0) { mType = kType; }
    void SetAnimMemoryMap(const void* data) override;
    void Eval(float, float time, void* state) override { EvalState(time, state); }
    // The record of the last key at or before the time (key 0 before the first).
    bool EvalState(float time, void* state) override;
    // The first key later than the time whose record the matcher takes; false when none.
    bool FindState(void* matcher, float time, float* found) override;
    bool GetLength(float* out) override;
    int32_t GetCurrentKey() const { return mCurrentKey; }

    static void UnpackKey(const StateChanData* data, int key, void* state);

private:
    const StateChanData* Data() const { return static_cast<const StateChanData*>(mpMemoryMap); }
    int32_t mCurrentKey;
};

struct SignatureChanData {
    uint16_t mType;  // 0
    int16_t mId;
    uint32_t mListWords;  // L
    uint32_t mFrameWords;  // W
    uint32_t mNumFrames;  // F
    uint32_t* GetList1() { return reinterpret_cast<uint32_t*>(this + 1); }
    uint32_t* GetList2() { return GetList1() + mListWords; }
    const uint32_t* GetList1() const { return reinterpret_cast<const uint32_t*>(this + 1); }
    const uint32_t* GetList2() const { return GetList1() + mListWords; }
    const float* GetFrame(uint32_t f) const {
        return reinterpret_cast<const float*>(GetList2() + mListWords) + size_t(f) * mFrameWords;
    }
};
static_assert(sizeof(SignatureChanData) == 16);

class FnSignatureChan : public FnMappedAnim {
public:
    enum { kType = 0, kQuat = 0, kEuler = 1, kTrans = 2 };
    FnSignatureChan() : mInterpolate(1) { mType = kType; }
    void Eval(float, float time, void* pose) override { EvalSQT(time, static_cast<SQT*>(pose), nullptr); }
    bool EvalSQT(float time, SQT* pose, const BoneMask* mask) override;
    bool GetLength(float* out) override;
    void SetInterpolate(bool on) { mInterpolate = on ? 1 : 0; }

    // Load preparation: the codes of both lists become routine references, and back.
    static void PrepareData(void* data);
    static void RestoreData(void* data);
    // The floats an element code stores; 0 for a bad code.
    static int FloatsOf(uint32_t code);

private:
    void SetFrame(const SignatureChanData* d, uint32_t frame, SQT* pose, const BoneMask* mask) const;
    void BlendFrames(const SignatureChanData* d, uint32_t a, float f, SQT* pose, const BoneMask* mask) const;
    uint8_t mInterpolate;
};

FnAnim* ConstructStateChan(void* block);
FnAnim* ConstructSignatureChan(void* block);

}  // namespace VexlAnim
