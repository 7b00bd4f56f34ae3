/*
 * Creates, binds and destroys anim objects by type number. CreateFnAnim reads the type from the
 * data header, NewFnAnim takes a pool block of that type and constructs the object in it, and
 * types with data then get their memory map. DeleteFnAnim undoes this in reverse.
 * InitAnimMemoryMap works on the raw data instead and needs no anim object.
 */
#include "cmn/vexl/anim/fnanim.h"

#include <cmath>

#include "cmn/tarn/print.h"
#include "cmn/vexl/anim/blockdelta.h"
#include "cmn/vexl/anim/compound.h"
#include "cmn/vexl/anim/framedelta.h"
#include "cmn/vexl/anim/phasechan.h"
#include "cmn/vexl/anim/poseblender.h"
#include "cmn/vexl/anim/runblender.h"
#include "cmn/vexl/anim/memorypool.h"
#include "cmn/vexl/anim/sequence.h"
#include "cmn/vexl/anim/simplechans.h"
#include "cmn/vexl/anim/statechans.h"

namespace VexlAnim {

// The position is the type number, so the order is fixed: ConstructDeltaChan, for instance, must
// stay at index 10.
AnimConstructor gAnimConstructors[kNumAnimTypes] = {
    &ConstructSignatureChan, &ConstructEventChan, &ConstructRawChan, &ConstructCycleAnim, &ConstructAnimSequence, &ConstructAnimGroup,
    &ConstructPoseBlender, &ConstructMirrorAnim,
    &ConstructRunBlender, &ConstructTurnBlender, &ConstructDeltaChan, &ConstructDeltaQuatChan, &ConstructKeyDeltaChan, &ConstructKeyDeltaQuatChan,
    &ConstructPhaseChan, &ConstructCompoundChan,
    &ConstructStateChan, &ConstructDeltaQ, &ConstructDeltaQFast, &ConstructDeltaSingleQ, &ConstructDeltaF3, &ConstructDeltaF1,
};

int16_t FnMappedAnim::GetAnimId() const {
    return mpMemoryMap ? static_cast<const AnimDataHeader*>(mpMemoryMap)->mId : 0;
}

// The returned anim has no data bound yet; CreateFnAnim does that.
FnAnim* MemoryPoolManager::NewFnAnim(int type) {
    if (type < 0 || type >= kNumAnimTypes) {
        SYS_printf("MemoryPoolManager::NewFnAnim() - unknown anim type");
        return nullptr;
    }
    void* block = NewBlockByIdx(type);
    if (!block) return nullptr;
    if (!gAnimConstructors[type]) {
        // No class for this type: an unconstructed block must not reach the caller.
        SYS_printf("MemoryPoolManager::NewFnAnim() - missing animation type case");
        DeleteBlockByIdx(type, block);
        return nullptr;
    }
    return gAnimConstructors[type](block);
}

void MemoryPoolManager::InitAnimMemoryMap(void* data) {
    switch (static_cast<const AnimDataHeader*>(data)->mType) {
    case 1:
    case 2:
    case 10:
    case 11:
    case 12:
    case 13:
    case 14:
    case 16:
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
        break;
    case 15: {
        const CompoundData* c = static_cast<const CompoundData*>(data);
        // Children may be compounds themselves, so the whole tree is walked, last child first.
        for (int i = c->mNumChildren - 1; i >= 0; --i) InitAnimMemoryMap(c->GetChildren()[i]);
        break;
    }
    case 0:
        FnSignatureChan::PrepareData(data);
        break;
    default:
        SYS_printf("MemoryPoolManager::InitAnimMemoryMap() - missing animation type case");
        break;
    }
}

// The anim keeps the data pointer, so the data must stay in place while the anim is evaluated.
FnAnim* CreateFnAnim(const void* data) {
    int type = static_cast<const AnimDataHeader*>(data)->mType;
    FnAnim* anim = MemoryPoolManager::NewFnAnim(type);
    if (!anim) return nullptr;
    // Types 3..9 carry no data: they have no memory map to bind.
    if (type < 3 || type > 9) static_cast<FnMappedAnim*>(anim)->SetAnimMemoryMap(data);
    return anim;
}

void DeleteFnAnim(FnAnim* anim) {
    if (!anim) return;
    // The type picks the pool list and must be read while the object still exists.
    int type = anim->GetType();
    anim->~FnAnim();
    MemoryPoolManager::DeleteBlockByIdx(type, anim);
}

// Moves x toward zero by just under a half, then rounds to nearest: 2.5 becomes 2.000001 and gives
// 2, while the float just below 3 becomes about 2.500001 and gives 3. This counts on the default
// rounding mode.
int FloatToInt(float x) {
    float biased = x >= 0.0f ? x - 0.499999f : x + 0.499999f;
    return static_cast<int>(std::nearbyint(biased));
}

}  // namespace VexlAnim
