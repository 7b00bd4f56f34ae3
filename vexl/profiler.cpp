/*
 * Charges elapsed ticks to regions through a chain of scopes that pause one another. Beginning a
 * scope stops the current one, which adds its ticks to its region, and ending it starts the parent
 * again. Update, the per-frame step, moves the gathered ticks into each region's history and
 * clears them. The region list, the current scope and the history index are shared globals.
 */
#include "vexl/profiler.h"

#include "cmn/tarn/print.h"
#include "port/win/clock.h"

// Null before any constructor runs, so global regions in different files can link themselves in
// whatever order they are built.
ProfilerRegion* ProfilerRegion::spFirst = nullptr;

namespace {

constexpr float kBarHeight = 40.0f;

Vexl::Profiler::TickSource gTickSource = nullptr;
uint32_t gHistoryIndex = 0;
bool gFirstFrame = true;
uint32_t gLastUpdate = 0;

}  // namespace

// ---- regions -------------------------------------------------------------------------------

ProfilerRegion::ProfilerRegion(const char* name, uint32_t colour)
    : mpName(name),
      mHistory{},
      mColour(colour),
      mTicks(0),
      mMaxTicks(0),
      mMaxHeight(0.0f),
      mIdleFrames(kMaxIdleFrames),
      mHighlightTime(0),
      mpNext(spFirst) {
    spFirst = this;
}

ProfilerRegion::~ProfilerRegion() {
    for (ProfilerRegion** link = &spFirst; *link; link = &(*link)->mpNext) {
        if (*link == this) {
            *link = mpNext;
            return;
        }
    }
}

void ProfilerRegion::Update(uint32_t frameTicks) {
    float height = 0.0f;
    if (mTicks == 0) {
        if (mIdleFrames < kMaxIdleFrames) ++mIdleFrames;
    } else {
        if (mTicks > mMaxTicks) mMaxTicks = mTicks;
        mIdleFrames = 0;
        // A frame without ticks of its own has no share to show.
        if (frameTicks) height = float(mTicks) / float(frameTicks) * kBarHeight;
        if (height > mMaxHeight) mMaxHeight = height;
    }
    mHistory.ticks[gHistoryIndex] = float(mTicks);
    mHistory.heights[gHistoryIndex] = height;
    // Both sums are taken afresh over all slots, so no rounding error builds up from frame to
    // frame.
    mHistory.tickSum = 0.0f;
    mHistory.heightSum = 0.0f;
    for (int i = 0; i < ProfilerHistory::kFrames; ++i) {
        mHistory.tickSum += mHistory.ticks[i];
        mHistory.heightSum += mHistory.heights[i];
    }
}

void ProfilerRegion::ResetAllMaxima() {
    for (ProfilerRegion* r = spFirst; r; r = r->mpNext) {
        r->mMaxTicks = 0;
        r->mMaxHeight = 0.0f;
    }
}

// The profiler's own regions and the root scope, in this order so that the root has its region.
ProfilerRegion gProfilerRegion("PROFILER", 0xFF00AAAA);
ProfilerRegion gUnprofiledRegion("UNPROFILED", 0xFFFFFF50);

namespace Vexl {

// Declared ahead so that the pointer below can take its address before it is built.
extern Profiler gRootScope;
// The root scope begins while it is itself the current scope, and so becomes its own parent.
Profiler* gpCurrentScope = &gRootScope;
Profiler gRootScope(&gUnprofiledRegion);

// ---- scopes --------------------------------------------------------------------------------

Profiler::Profiler(ProfilerRegion* region, Idle)
    : mpRegion(region), mpParent(nullptr), mpChild(nullptr), mStartTime(0), mRunning(false) {}

Profiler::Profiler(ProfilerRegion* region) : Profiler(region, Idle{}) { Begin(); }

void Profiler::Begin() {
    // Scopes inside the profiler's own step stay idle.
    if (gpCurrentScope->mpRegion == &gProfilerRegion) return;
    if (!Clock::IsMainThread()) return;
    mpParent = gpCurrentScope;
    mpParent->mpChild = this;
    mpParent->Stop();
    Start();
}

void Profiler::Start() {
    if (mRunning) return;
    gpCurrentScope = this;
    mStartTime = ReadTicks();
    mRunning = true;
}

void Profiler::Stop() {
    if (!mRunning) return;
    mpRegion->AddTicks(ReadTicks() - mStartTime);
    mRunning = false;
}

void Profiler::End() {
    Profiler* parent = mpParent;
    if (!parent) return;
    // A null parent marks a scope that stayed idle or has ended, so a second call returns early.
    mpParent = nullptr;
    if (mRunning) {
        Stop();
        parent->Start();
    } else if (mpChild) {
        // If A is paused under its child B and ends first, B takes over A's parent and will
        // restart that one instead of A.
        mpChild->mpParent = parent;
    }
}

uint32_t Profiler::ReadTicks() { return gTickSource ? gTickSource() : uint32_t(Clock::ReadTsc()); }

void Profiler::SetTickSource(TickSource source) { gTickSource = source; }

uint32_t Profiler::GetHistoryIndex() { return gHistoryIndex; }

Profiler* Profiler::GetCurrent() { return gpCurrentScope; }

void Profiler::Update() {
    uint32_t now = ReadTicks();
    uint32_t frameTicks = now - gLastUpdate;
    gLastUpdate = now;
    // Beginning this scope stops the running one, which brings its region up to date before the
    // histories are filled. Its own ticks are added on return, after the clearing, and so count in
    // the next frame.
    Profiler own(&gProfilerRegion);
    if (gFirstFrame) {
        // There is no earlier update to measure from, so the ticks gathered since program start
        // are just cleared.
        gFirstFrame = false;
    } else {
        for (ProfilerRegion* r = ProfilerRegion::GetFirst(); r; r = r->GetNext()) r->Update(frameTicks);
        // Advancing after the loop keeps all regions on the same slot for a frame.
        gHistoryIndex = (gHistoryIndex + 1) % ProfilerHistory::kFrames;
    }
    for (ProfilerRegion* r = ProfilerRegion::GetFirst(); r; r = r->GetNext()) r->ClearTicks();
}

}  // namespace Vexl

namespace VexlInternal {

InternalProfiler::InternalProfiler(ProfilerRegion* region, bool internalBuild) : Vexl::Profiler(region, Idle{}) {
    if (!internalBuild) {
        SYS_printf("This is not an internal Vexl build.  Use Vexl::Profiler, not VexlInternal::InternalProfiler.\n");
        return;
    }
    Begin();
}

}  // namespace VexlInternal
