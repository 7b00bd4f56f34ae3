// Where the processor time goes: named, coloured regions, and scopes that charge the
// time-stamp-counter ticks between their start and end to a region. Scopes nest like a stack:
// starting one pauses the one that ran, ending it resumes that one, so every tick lands in
// exactly one region. A root scope on "UNPROFILED" runs from program start and collects the time
// no other scope covers. The per-frame step turns each region's ticks into a 32-frame history.
//
// Main thread only: a scope begun on another thread stays idle, since it would tangle the
// current-scope chain.
#pragma once

#include <cstdint>

struct ProfilerHistory {
    enum { kFrames = 32 };
    float ticks[kFrames];
    float tickSum;
    float heights[kFrames];  // bar heights, 40 being the whole frame
    float heightSum;
};

class ProfilerRegion {
public:
    enum { kMaxIdleFrames = 32 };

    // Links the region at the head of the library-wide list.
    ProfilerRegion(const char* name, uint32_t colour);
    ~ProfilerRegion();
    ProfilerRegion(const ProfilerRegion&) = delete;
    ProfilerRegion& operator=(const ProfilerRegion&) = delete;

    // One frame of frameTicks: the region's ticks go into the history at the current index.
    void Update(uint32_t frameTicks);
    static void ResetAllMaxima();

    static ProfilerRegion* GetFirst() { return spFirst; }
    ProfilerRegion* GetNext() const { return mpNext; }
    const char* GetName() const { return mpName; }
    uint32_t GetColour() const { return mColour; }
    uint32_t GetTicks() const { return mTicks; }
    uint32_t GetMaxTicks() const { return mMaxTicks; }
    float GetMaxHeight() const { return mMaxHeight; }
    uint32_t GetIdleFrames() const { return mIdleFrames; }
    bool IsIdle() const { return mIdleFrames > kMaxIdleFrames - 1; }
    const ProfilerHistory& GetHistory() const { return mHistory; }
    void AddTicks(uint32_t ticks) { mTicks += ticks; }
    void ClearTicks() { mTicks = 0; }

private:
    const char* mpName;
    ProfilerHistory mHistory;
    uint32_t mColour;  // ARGB
    uint32_t mTicks;   // of the current frame
    uint32_t mMaxTicks;
    float mMaxHeight;
    uint32_t mIdleFrames;     // frames in a row without ticks, up to 32
    uint32_t mHighlightTime;  // timer ticks; 0 not highlighted
    ProfilerRegion* mpNext;

    static ProfilerRegion* spFirst;
};

namespace Vexl {

class Profiler {
public:
    using TickSource = uint32_t (*)();

    // Begins the scope: the running scope pauses and this one starts.
    explicit Profiler(ProfilerRegion* region);
    ~Profiler() { End(); }
    Profiler(const Profiler&) = delete;
    Profiler& operator=(const Profiler&) = delete;

    void Start();
    void Stop();
    // A running scope stops and its parent runs again; a paused one hands its parent to the
    // child that runs. Ending twice, or ending a scope that stayed idle, does nothing.
    void End();

    bool IsRunning() const { return mRunning; }
    ProfilerRegion* GetRegion() const { return mpRegion; }

    // The low 32 bits of the time-stamp counter; take differences modulo 2^32.
    static uint32_t ReadTicks();
    // Tests: where the ticks come from (null: the time-stamp counter).
    static void SetTickSource(TickSource source);
    // The per-frame step: the first call only remembers the time.
    static void Update();
    static uint32_t GetHistoryIndex();
    static Profiler* GetCurrent();

protected:
    struct Idle {};
    Profiler(ProfilerRegion* region, Idle);
    void Begin();

private:
    ProfilerRegion* mpRegion;
    Profiler* mpParent;
    Profiler* mpChild;
    uint32_t mStartTime;
    bool mRunning;
};

}  // namespace Vexl

namespace VexlInternal {

// The library's own scopes. Outside an internal build (internalBuild false) it prints a
// reminder and stays idle.
class InternalProfiler : public Vexl::Profiler {
public:
    InternalProfiler(ProfilerRegion* region, bool internalBuild);
};

}  // namespace VexlInternal
