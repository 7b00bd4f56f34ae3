/*
 * Plays one animation up to a switch time and another after it, each on its own shifted clock,
 * with a mode that decides who plays during the overlap.
 */
#include "cmn/vexl/anim/sequence.h"

#include <new>

#include "cmn/vexl/anim/memorypool.h"

namespace VexlAnim {

static_assert(sizeof(FnAnimSequence) <= MemoryPoolManager::kTypeBlockSize[FnAnimSequence::kType]);

FnAnimSequence::FnAnimSequence()
    : mpA(nullptr), mpB(nullptr), mStartA(0), mStartB(0), mSwitchTime(0), mOverlapEnd(0), mOverlap(0), mMode(0) {
    mType = kType;
}

void FnAnimSequence::Set(FnAnim* a, float startA, FnAnim* b, float startB, float switchTime, float overlap,
                         int32_t mode) {
    mpA = a;
    mStartA = startA;
    mpB = b;
    mStartB = startB;
    mSwitchTime = switchTime;
    mOverlap = overlap;
    mOverlapEnd = switchTime + overlap;
    mMode = mode;
}

void FnAnimSequence::Eval(float prev, float time, void* out) {
    bool playA, playB;
    if (time <= mSwitchTime) {
        playA = true, playB = false;
    } else if (time >= mOverlapEnd) {
        playA = false, playB = true;
    } else {
        // With a switch at 10 and an overlap of 4, time 12 plays A in mode 0, B in mode 1 and
        // otherwise both, B writing after A into the same output.
        playA = mMode != 1;
        playB = mMode != 0;
    }
    if (playA && mpA) mpA->Eval(prev - mStartA, time - mStartA, out);
    if (playB && mpB) mpB->Eval(prev - mStartB, time - mStartB, out);
}

FnAnim* ConstructAnimSequence(void* block) { return new (block) FnAnimSequence; }

}  // namespace VexlAnim
