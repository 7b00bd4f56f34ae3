// The game's instrumenting profiler. A section is timed by a ProfileScope on a ProfileTimer,
// the timer a function static made on first use: scopes count time-stamp cycles, and a scope
// opened inside another charges its cycles to the outer timer as child time too. Once per drawn
// view the profiler counts a frame; every 120 timer ticks it turns the interval's counts into
// per-call, per-frame, per-tick and percentage figures. The display (B key, or the profiler page)
// shows the frame rate and a row per timer.
#pragma once

#include <cstdint>

struct FONT;

enum {
    PROFILE_CATEGORY_MISC,
    PROFILE_CATEGORY_MODEL,
    PROFILE_CATEGORY_CHAR,
    PROFILE_CATEGORY_AI,
    PROFILE_CATEGORY_VEHICLE,
    PROFILE_CATEGORY_RENDER,
    PROFILE_CATEGORY_PHYSICS,
    PROFILE_CATEGORY_INIT,
    PROFILE_CATEGORY_FLOW,
    PROFILE_CATEGORY_MATH,
    PROFILE_CATEGORY_SYSTEM,
    PROFILE_CATEGORY_COUNT
};
// "Misc" ... "System"; null outside 0..10.
const char* Profiler_CategoryName(int category);

// The statistics of a timer in GetStat's order, which is also the order of the sort modes.
enum {
    PROFILE_STAT_NUM_CYCLES,
    PROFILE_STAT_NUM_CHILD_CYCLES,
    PROFILE_STAT_NUM_CALLS,
    PROFILE_STAT_TOTAL_CYCLES,
    PROFILE_STAT_TOTAL_CHILD_CYCLES,
    PROFILE_STAT_TOTAL_NET_CYCLES,
    PROFILE_STAT_TOTAL_CALLS,
    PROFILE_STAT_FIRST_FIGURE,
    PROFILE_STAT_PERCENT_GROSS_CYCLES = 15,
    PROFILE_STAT_COUNT = 27
};
extern const char* const kProfileStatNames[PROFILE_STAT_COUNT];

class ProfileTimer {
public:
    enum { kFigures = PROFILE_STAT_COUNT - PROFILE_STAT_FIRST_FIGURE };
    // Links itself into the profiler's list, newest first, for the whole run.
    ProfileTimer(int category, const char* name);
    void Clear();
    // The statistic as an integer: figures truncated, and 0 for a figure that is not a finite
    // number in the signed 64-bit range, or for an index outside 0..26.
    int64_t GetStat(int index) const;
    float GetFigure(int index) const { return Figures[index - PROFILE_STAT_FIRST_FIGURE]; }

    uint64_t NumCycles;
    uint64_t NumChildCycles;
    int32_t NumCalls;
    uint64_t TotalCycles;
    uint64_t TotalChildCycles;
    uint64_t TotalNetCycles;
    int32_t TotalCalls;
    float Figures[kFigures];
    const char* Name;
    int32_t Category;
    ProfileTimer* Next = nullptr;
};

// Times its block into the timer while the profiler is enabled.
class ProfileScope {
public:
    explicit ProfileScope(ProfileTimer* timer);
    ~ProfileScope();
    ProfileScope(const ProfileScope&) = delete;
    ProfileScope& operator=(const ProfileScope&) = delete;

    ProfileTimer* Timer;
    ProfileScope* Parent;
    uint32_t StartStamp = 0;
};

// The processor's time-stamp counter, from the port's clock (so virtual time drives it).
uint64_t ReadTimeStamp();

class Profiler {
public:
    enum { kThreadSlots = 32, kUpdateInterval = 120 };
    // Where the profiler reads its stamps and ticks and how the frame-rate calibration waits;
    // tests put their own in.
    struct Clock {
        uint64_t (*stamp)();
        int32_t (*ticks)();
        void (*sleep)(uint32_t ms);
    };

    constexpr Profiler() {}

    void AddTimer(ProfileTimer* timer);
    ProfileTimer* GetFirstTimer() const { return m_timers; }
    ProfileScope* GetCurrentScope() const { return m_currentScopes[ThreadIndex()]; }
    void SetCurrentScope(ProfileScope* scope) { m_currentScopes[ThreadIndex()] = scope; }
    static int ThreadIndex() { return 0; }

    void Start();
    void Reset();
    // Once per drawn view, at the end of its 2-D pass: counts the frame, updates every 120 ticks,
    // then the B key and the display.
    void Frame();
    void Update();

    void DrawFPS(FONT* font);
    float DrawTimers(FONT* font, float x, float y, int sortMode);
    void DrawTimerRow(ProfileTimer* timer, FONT* font, float x, float y);

    bool GetCategoryEnabled(int category) const;
    void SetCategoryEnabled(int category, bool on);

    // What the last frame-rate reading showed.
    const char* GetFPSText() const { return m_fpsText; }
    int32_t GetFrames() const { return m_frames; }
    int32_t GetTicks() const { return m_ticks; }
    uint64_t GetCycles() const { return m_cycles; }
    int32_t GetTotalFrames() const { return m_totalFrames; }
    int32_t GetTotalTicks() const { return m_totalTicks; }

    static void SetClock(const Clock& clock);
    static void SetDefaultClock();

    bool Display = false;
    int32_t SortMode = 10;
    bool Enabled = true;
    bool CategoryEnabled[PROFILE_CATEGORY_COUNT] = {true, true, true, true, true, true,
                                                    true, true, true, true, true};
    int32_t MaxDisplayed = 10;
    int32_t UpdateInterval = kUpdateInterval;
    float DisplayScale = 1.4f;
    float RowHeight = 24.0f;

private:
    void Count();
    void LogInterval();
    void ShowDisplay();

    ProfileScope* m_currentScopes[kThreadSlots] = {};
    ProfileTimer* m_timers = nullptr;
    bool m_started = false;
    uint32_t m_lastStamp = 0;
    uint32_t m_lastTicks = 0;
    uint32_t m_lastUpdateTicks = 0;
    int32_t m_totalFrames = 0;
    int32_t m_frames = 0;
    int32_t m_totalTicks = 0;
    int32_t m_ticks = 0;
    uint64_t m_totalCycles = 0;
    uint64_t m_cycles = 0;

    // The display: the frame-rate calibration, the previous frame-rate stamp and reading, the B
    // key's latch.
    bool m_calibrated = false;
    float m_cyclesPerSecond = 1.0f;
    uint32_t m_fpsStamp = 0;
    bool m_haveFps = false;
    double m_fps = 0.0;
    char m_fpsText[16] = "FPS 0";
    bool m_keyLatch = false;
    // How far each row's category, name and percentage move the pen: at least the layout's
    // steps, and wider when the font's scale makes a column's widest text wider.
    float m_columns[3] = {70.0f, 220.0f, 60.0f};
    void MeasureColumns(FONT* font, int rows);
    uint64_t m_logStamp = 0;  // the full stamp of the last logged update
};

extern constinit Profiler gProfiler;
