// The interface every anim implements, and the factory's free functions. Anim data starts with
// a 16-bit anim type (0..21) and a 16-bit id the library only hands out.
#pragma once

#include <cstdint>

namespace VexlAnim {

struct AnimStat;
struct SQT;
class BoneMask;

enum { kNumAnimTypes = 22 };

// Anim data's common header.
struct AnimDataHeader {
    uint16_t mType;
    int16_t mId;
};
static_assert(sizeof(AnimDataHeader) == 4);

class FnAnim {
public:
    FnAnim() : mpStat(nullptr), mType(-1) {}
    virtual ~FnAnim() {}
    virtual int16_t GetAnimId() const { return 0; }
    virtual void SetRateScaling(bool) {}
    // Times in frames of the anim's data; the output's meaning depends on the anim.
    virtual void Eval(float, float, void*) {}
    virtual bool GetLength(float*) { return false; }
    virtual bool GetTimeAtPhase(const void*, float*) { return false; }
    virtual bool EvalSQT(float, SQT*, const BoneMask*) { return false; }
    virtual bool EvalPhase(float, void*) { return false; }
    virtual bool EvalVelocity(float, float*) { return false; }
    virtual bool EvalEvents(float, float, void*, void*) { return false; }
    virtual bool EvalValues(float, float*) { return false; }
    virtual bool EvalState(float, void*) { return false; }
    virtual bool FindState(void*, float, float*) { return false; }
    virtual const void* GetPhaseChan() { return nullptr; }
    virtual const void* GetAttributes() { return nullptr; }

    int32_t GetType() const { return mType; }
    AnimStat* GetStat() const { return mpStat; }
    void SetStat(AnimStat* stat) { mpStat = stat; }

protected:
    AnimStat* mpStat;  // set by a compound channel when statistics are on
    int32_t mType;     // written by the most derived constructor
};
static_assert(sizeof(FnAnim) == 12);

class FnMappedAnim : public FnAnim {
public:
    FnMappedAnim() : mpMemoryMap(nullptr) {}
    int16_t GetAnimId() const override;
    virtual void SetAnimMemoryMap(const void* data) { mpMemoryMap = data; }
    virtual const void* GetMemoryMap() const { return mpMemoryMap; }
    virtual const void* GetAnimMemoryMap() const { return mpMemoryMap; }

protected:
    const void* mpMemoryMap;
};
static_assert(sizeof(FnMappedAnim) == 16);

// Constructs the type's class in a block of its type. Each anim class fills its row.
typedef FnAnim* (*AnimConstructor)(void* block);
extern AnimConstructor gAnimConstructors[kNumAnimTypes];

// NewFnAnim with the data's type, bound to the data; null when it cannot be made.
FnAnim* CreateFnAnim(const void* data);
// Destroys the anim without freeing and returns its block to its type's list.
void DeleteFnAnim(FnAnim* anim);
// Times to frame indices: truncation toward zero, except just below the next integer.
int FloatToInt(float x);

}  // namespace VexlAnim
