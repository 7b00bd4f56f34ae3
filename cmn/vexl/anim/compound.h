// The compound channel: one clip of a bank, a bundle of child anims evaluated together, with a
// table of named attribute values. Attribute 1 is the clip's rate in frames per time unit.
#pragma once

#include <cstdint>

#include "cmn/vexl/anim/fnanim.h"

namespace VexlAnim {

// A 32-bit count, then entries sorted by key.
struct AnimAttributeTable {
    struct Entry {
        uint16_t mKey;
        uint16_t mSize;   // bytes of the value
        uint32_t mValue;  // the value when mSize <= 4, else the address of its bytes
    };
    int32_t mCount;
    // Entry[mCount] follows.

    const Entry* GetEntries() const { return reinterpret_cast<const Entry*>(this + 1); }
    const Entry* FindAttribute(uint16_t key) const;
    // The value word; false, out untouched, when absent.
    bool GetAttribute(uint16_t key, uint32_t* out) const;
    // The value's bytes: the value word (4 bytes) when it holds the value, else mSize bytes.
    bool GetAttribute(uint16_t key, void* out) const;
};
static_assert(sizeof(AnimAttributeTable::Entry) == 8);

// Compound anim data as loaded.
struct CompoundData {
    uint16_t mType;  // 15
    int16_t mId;
    const AnimAttributeTable* mpAttributes;  // or null
    uint16_t mNumChildren;
    uint16_t mLength;  // frames
    // const void* children[mNumChildren] follows.

    void* const* GetChildren() const { return reinterpret_cast<void* const*>(this + 1); }
};
static_assert(sizeof(CompoundData) == 12);

// The attribute table of compound data; null for data of another type.
const AnimAttributeTable* GetAttributesOfData(const void* data);

class FnCompoundChan : public FnMappedAnim {
public:
    enum { kType = 15, kRateAttribute = 1 };
    FnCompoundChan();
    ~FnCompoundChan() override;

    void SetRateScaling(bool on) override;
    bool GetLength(float* length) override;
    void Eval(float prev, float time, void* out) override;
    bool EvalSQT(float time, SQT* pose, const BoneMask* mask) override;
    bool EvalPhase(float time, void* out) override;
    bool EvalVelocity(float time, float* out) override;
    bool EvalEvents(float prev, float time, void* a, void* b) override;
    bool EvalValues(float time, float* out) override;
    bool EvalState(float time, void* out) override;
    bool FindState(void* matcher, float time, float* found) override;
    const void* GetPhaseChan() override;
    const void* GetAttributes() override;
    void SetAnimMemoryMap(const void* data) override;

    // The low byte of the value word; false without the table or the key.
    bool GetAttributeByte(uint16_t key, uint8_t* out);
    uint8_t GetRate() const { return mRate; }

private:
    const CompoundData* Data() const { return static_cast<const CompoundData*>(mpMemoryMap); }
    int NumChildren() const { return mpMemoryMap ? Data()->mNumChildren : 0; }
    void CreateChildren();
    void DeleteChildren();
    float Scaled(float time) const { return mRateScaling && mRate ? time * mRate : time; }
    // Counting and timing around one forwarded evaluation.
    uint32_t Begin();
    void End(uint32_t start);

    FnAnim** mpChildren;  // pool block, null until first use
    uint8_t mRateScaling;
    uint8_t mRate;
};
static_assert(sizeof(FnCompoundChan) == 24);

FnAnim* ConstructCompoundChan(void* block);

}  // namespace VexlAnim
