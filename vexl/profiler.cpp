#include "vexl/profiler.h"

#include "port/win/clock.h"

namespace Vexl {

void ProfileScope::Begin(ProfileCategory* category, int) {
    mpCategory = category;
    mStartNs = Clock::NowNs();
}

void ProfileScope::End() {
    if (!mpCategory) return;
    mpCategory->mTotalNs += Clock::NowNs() - mStartNs;
    ++mpCategory->mCount;
    mpCategory = nullptr;
}

}  // namespace Vexl
