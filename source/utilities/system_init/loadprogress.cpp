/*
 * Keeps the live counters in one global chain, outermost first, which the constructor extends and
 * the destructor mends. A step redraws the loading screen, and the fraction is computed afresh
 * from the chain at each call. The chain has no lock, so counters belong to one thread.
 */
#include "source/utilities/system_init/loadprogress.h"

#include "libs/plexa/include/gui/gdc.h"
#include "libs/plexa/include/gui/gui.h"
#include "source/game_objects/fe/fe.h"
#include "source/sim/network/netgame.h"
#include "source/utilities/system_init/systemmanager.h"

namespace {
LoadProgress* gFirst = nullptr;
}

LoadProgress::LoadProgress(int32_t total)
    : mTotal(total < 0 ? 0 : total), mDone(0), mNext(nullptr), mPrev(nullptr) {
    if (!gFirst) {
        gFirst = this;
        return;
    }
    LoadProgress* last = gFirst;
    while (last->mNext) last = last->mNext;
    last->mNext = this;
    mPrev = last;
}

// Unlinks from both sides, so that a counter ended out of order leaves no neighbour pointing
// at a dead stack frame.
LoadProgress::~LoadProgress() {
    if (mPrev)
        mPrev->mNext = mNext;
    else if (gFirst == this)
        gFirst = mNext;
    if (mNext) mNext->mPrev = mPrev;
    mNext = nullptr;
    mPrev = nullptr;
}

void LoadProgress::Step() {
    ++mDone;
    // The step is counted first, so with a total of 4 the fourth still draws.
    if (mDone > mTotal) return;
    if (!systemManager()) return;
    FE* fe = frontEnd();
    GUI* root = fe ? fe->GetRootGUI() : nullptr;
    if (!root || !root->IsKindOf("QuickRaceLoadingScreen")) return;
    NetGame* net = netgame();
    if (net && net->IsActive() && net->GetMode() == 4) return;
    root->SendEvent(kLoadProgressEvent, 0, 0);
    GUI_Render(root);
}

float LoadProgress_GetFraction() {
    float sum = 0.0f;
    float weight = 1.0f;
    for (LoadProgress* p = gFirst; p; p = p->mNext) {
        // The weight shrinks by the total of the counter above: 2 of 4 with 5 of 10 nested gives
        // 0.5 + 0.25 * 0.5 = 0.625. A total of 0 is skipped, which avoids dividing by it.
        if (p->mPrev && p->mPrev->mTotal != 0) weight /= float(p->mPrev->mTotal);
        if (p->mTotal != 0) sum += weight * (float(p->mDone) / float(p->mTotal));
    }
    if (sum < 0.0f) return 0.0f;
    if (sum > 1.0f) return 1.0f;
    return sum;
}
