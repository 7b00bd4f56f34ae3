// Loading progress: nested loaders report to one loading bar without knowing of each other.
// Each loading stage keeps a counter on its stack with the number of steps it will take; the
// counters of nested stages form a chain, and the overall fraction weighs each counter by the
// step share of the stages above it. A step may redraw the loading screen, which keeps the
// screen alive during a long load on the main thread.
#pragma once

#include <cstdint>

class LoadProgress {
public:
    // A negative total counts as 0. The counter joins the end of the chain.
    explicit LoadProgress(int32_t total);
    // Leaves the chain. Counters end in the reverse order of their creation, as scopes do.
    ~LoadProgress();
    LoadProgress(const LoadProgress&) = delete;
    LoadProgress& operator=(const LoadProgress&) = delete;

    // Counts one step and, while steps remain, redraws the loading screen.
    void Step();

private:
    friend float LoadProgress_GetFraction();
    int32_t mTotal;
    int32_t mDone;
    LoadProgress* mNext;
    LoadProgress* mPrev;
};

// The overall progress in [0, 1]; 0 when no load runs.
float LoadProgress_GetFraction();

// The GUI event that asks the loading screen to show the new fraction.
enum { kLoadProgressEvent = 108 };
