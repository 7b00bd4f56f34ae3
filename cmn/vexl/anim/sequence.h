// Two anims on one timeline: A up to the switch time, B from the end of the overlap window after
// it; inside the window the mode plays A (0), B (1) or B over A (anything else).
#pragma once

#include "cmn/vexl/anim/fnanim.h"

namespace VexlAnim {

class FnAnimSequence : public FnAnim {
public:
    enum { kType = 4 };
    FnAnimSequence();
    // The anims are not owned.
    void Set(FnAnim* a, float startA, FnAnim* b, float startB, float switchTime, float overlap, int32_t mode);
    void Eval(float prev, float time, void* out) override;

private:
    FnAnim* mpA;
    FnAnim* mpB;
    float mStartA;
    float mStartB;
    float mSwitchTime;
    float mOverlapEnd;
    float mOverlap;
    int32_t mMode;
};
static_assert(sizeof(FnAnimSequence) == 44);

FnAnim* ConstructAnimSequence(void* block);

}  // namespace VexlAnim
