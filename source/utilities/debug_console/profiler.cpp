/*
 * Measures where cycles go and draws or logs the result. Scopes form a chain through their Parent
 * links, and each one adds its elapsed cycles to its own timer and to its parent's child time when
 * it ends. Frame adds up frames, ticks and cycles, and when an interval is over Update turns each
 * timer's counts into figures and clears them for the next. The display then reads those figures,
 * so it shows the last finished interval. Stamps and ticks are read through gClock, which is
 * shared by all Profiler objects.
 */
#include "source/utilities/debug_console/profiler.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "cmn/tarn/font.h"
#include "libs/plexa/include/gui/gui.h"
#include "pc/tarn/timer.h"
#include "port/win/clock.h"
#include "port/win/win.h"
#include "source/game_objects/ui/texfont.h"
#include "source/utilities/input/pcdevice.h"
#include "source/utilities/render_util/renderobject.h"
#include "source/utilities/system_init/systemmanager.h"

// Constant initialization makes the timer list valid before any constructor runs, so a global
// ProfileTimer in another source file can link itself in during start-up, whatever the order.
constinit Profiler gProfiler;

namespace {

const char* const kCategoryNames[PROFILE_CATEGORY_COUNT] = {"Misc",    "Model", "Char", "AI",   "Vehicle", "Render",
                                                            "Physics", "Init",  "Flow", "Math", "System"};

int32_t TimerTicks() { return TIMER_ticks(); }
void SleepFor(uint32_t ms) { Sleep(ms); }

Profiler::Clock gClock = {&ReadTimeStamp, &TimerTicks, &SleepFor};

// Keeps the low 32 bits. Differences are taken modulo 2^32, so they hold across one wrap: from
// 0xFFFFFF00 to 0x00000100 is 0x200 cycles. A span of 2^32 cycles or more loses the whole
// multiples.
uint32_t Stamp() { return uint32_t(gClock.stamp()); }

// TZ2_PROFILE_LOG=1: every update writes the interval's frame rate and each timer that ran, in
// milliseconds a frame and percent of the interval, to the debug log, for runs nobody watches.
bool LogOn() {
    // Evaluated on the first call and then kept, so a later change to the environment has no
    // effect. Unset, empty and "0" all mean off.
    static const bool on = [] {
        const char* e = std::getenv("TZ2_PROFILE_LOG");
        return e && *e && std::strcmp(e, "0") != 0;
    }();
    return on;
}

// ---- the display -----------------------------------------------------------------------------

enum { kKeyB = 48 };
constexpr float kListX = 40.0f, kListY = 100.0f, kListBottom = 610.0f;
constexpr uint32_t kTextColour = 0x60FFFFFF;
// Colours without alpha; the callers OR in 0xFF000000 for the frame rate and 0x40000000 for the
// timer rows.
constexpr uint32_t kGreen = 0x00FF00, kYellow = 0xFFFF00, kRed = 0xFF0000;

RenderObjectVertex Vertex(float x, float y, uint32_t colour) { return {x, y, -1.0f, colour, 0.0f, 0.0f}; }

void Bar(float x0, float y0, float x1, float y1, uint32_t colour) {
    RenderObject_SetTexture(nullptr);
    RenderObject_SetAlpha(true);
    RenderObject_DrawQuad(Vertex(x0, y0, colour), Vertex(x1, y0, colour), Vertex(x1, y1, colour),
                          Vertex(x0, y1, colour));
}

void Mark(float x, uint32_t colour) { RenderObject_DrawLine(Vertex(x, 5.0f, colour), Vertex(x, 25.0f, colour)); }

void Text(FONT* font, float x, float y, const char* text) {
    if (font) FONT_drawtext(font, x, y, text);
}

float TextWidth(FONT* font, const char* text) {
    float width = 0.0f;
    if (font) FONT_getrect(font, text, nullptr, nullptr, &width, nullptr);
    return width;
}

FONT* DisplayFont() {
    FontsManager* fonts = systemManager() ? fontsManager() : nullptr;
    return fonts ? fonts->GetFont(0) : nullptr;
}

}  // namespace

const char* const kProfileStatNames[PROFILE_STAT_COUNT] = {
    "NumCycles",
    "NumChildCycles",
    "NumCalls",
    "TotalCycles",
    "TotalChildCycles",
    "TotalNetCycles",
    "TotalCalls",
    "GrossCyclesPerCall",
    "NetCyclesPerCall",
    "GrossCyclesPerFrame",
    "NetCyclesPerFrame",
    "GrossCyclesPerTick",
    "NetCyclesPerTick",
    "CallsPerFrame",
    "CallsPerTick",
    "PercentGrossCycles",
    "PercentNetCycles",
    "TotalGrossCyclesPerCall",
    "TotalNetCyclesPerCall",
    "TotalGrossCyclesPerFrame",
    "TotalNetCyclesPerFrame",
    "TotalGrossCyclesPerTick",
    "TotalNetCyclesPerTick",
    "TotalCallsPerFrame",
    "TotalCallsPerTick",
    "TotalPercentGrossCycles",
    "TotalPercentNetCycles",
};

const char* Profiler_CategoryName(int category) {
    return category >= 0 && category < PROFILE_CATEGORY_COUNT ? kCategoryNames[category] : nullptr;
}

uint64_t ReadTimeStamp() { return Clock::ReadTsc(); }

// ---- timers and scopes -----------------------------------------------------------------------

ProfileTimer::ProfileTimer(int category, const char* name) : Name(name), Category(category) {
    // The name pointer is stored, not the text, and the timer is never unlinked, so both must
    // outlive the profiler's use of the list.
    Clear();
    gProfiler.AddTimer(this);
}

// Leaves Name, Category and Next alone, so Reset can clear timers while it walks the list.
void ProfileTimer::Clear() {
    NumCycles = NumChildCycles = 0;
    NumCalls = 0;
    TotalCycles = TotalChildCycles = TotalNetCycles = 0;
    TotalCalls = 0;
    for (float& f : Figures) f = 0.0f;
}

int64_t ProfileTimer::GetStat(int index) const {
    switch (index) {
    case PROFILE_STAT_NUM_CYCLES: return int64_t(NumCycles);
    case PROFILE_STAT_NUM_CHILD_CYCLES: return int64_t(NumChildCycles);
    case PROFILE_STAT_NUM_CALLS: return NumCalls;
    case PROFILE_STAT_TOTAL_CYCLES: return int64_t(TotalCycles);
    case PROFILE_STAT_TOTAL_CHILD_CYCLES: return int64_t(TotalChildCycles);
    case PROFILE_STAT_TOTAL_NET_CYCLES: return int64_t(TotalNetCycles);
    case PROFILE_STAT_TOTAL_CALLS: return TotalCalls;
    default: break;
    }
    // GetFigure does not check its index, so the range is tested before it is called.
    if (index < PROFILE_STAT_FIRST_FIGURE || index >= PROFILE_STAT_COUNT) return 0;
    const double f = GetFigure(index);
    // Timers without calls keep infinite or undefined per-call figures.
    if (!std::isfinite(f) || f < -9223372036854775808.0 || f >= 9223372036854775808.0) return 0;
    return int64_t(f);
}

ProfileScope::ProfileScope(ProfileTimer* timer) : Timer(nullptr), Parent(nullptr) {
    if (!gProfiler.Enabled || !timer) return;
    // The stamp is taken before the bookkeeping, whose cost therefore counts as part of the scope.
    // When the profiler is disabled, Timer stays null and the destructor does nothing, even if
    // Enabled changes in between.
    StartStamp = Stamp();
    Timer = timer;
    ++timer->NumCalls;
    Parent = gProfiler.GetCurrentScope();
    gProfiler.SetCurrentScope(this);
}

ProfileScope::~ProfileScope() {
    if (!Timer) return;
    // Restoring the parent relies on scopes ending in the reverse order of their start, as
    // block-local objects do.
    gProfiler.SetCurrentScope(Parent);
    const uint64_t elapsed = uint32_t(Stamp() - StartStamp);
    Timer->NumCycles += elapsed;
    // Child time lets net time be derived later: an outer scope of 100 cycles around an inner one
    // of 30 gives its timer 100 gross, 30 child and 70 net.
    if (Parent && Parent->Timer) Parent->Timer->NumChildCycles += elapsed;
}

// ---- counting --------------------------------------------------------------------------------

void Profiler::SetClock(const Clock& clock) { gClock = clock; }
void Profiler::SetDefaultClock() { gClock = {&ReadTimeStamp, &TimerTicks, &SleepFor}; }

void Profiler::AddTimer(ProfileTimer* timer) {
    // A timer must be added once only: adding the first one again would link it to itself and the
    // list walks would never end.
    timer->Next = m_timers;
    m_timers = timer;
}

bool Profiler::GetCategoryEnabled(int category) const {
    return category >= 0 && category < PROFILE_CATEGORY_COUNT && CategoryEnabled[category];
}

void Profiler::SetCategoryEnabled(int category, bool on) {
    if (category >= 0 && category < PROFILE_CATEGORY_COUNT) CategoryEnabled[category] = on;
}

void Profiler::Start() {
    if (m_started) return;
    m_started = true;
    // Gives the first frame a base to measure from. Count calls Start every frame, and after the
    // first call it does nothing until Reset.
    m_lastStamp = Stamp();
}

void Profiler::Reset() {
    // Dropping the flag makes Start take a new base stamp. The tick marks are kept, so the next
    // frame's ticks still run from the last counted frame.
    m_started = false;
    Start();
    for (ProfileTimer* t = m_timers; t; t = t->Next) t->Clear();
    m_totalFrames = m_frames = 0;
    m_totalTicks = m_ticks = 0;
    m_totalCycles = m_cycles = 0;
}

void Profiler::Frame() {
    Count();
    ShowDisplay();
}

void Profiler::Count() {
    const uint32_t t = uint32_t(gClock.ticks());
    // Unsigned subtraction keeps the difference right when the tick counter wraps.
    const uint32_t dt = t - m_lastTicks;
    m_lastTicks = t;
    Start();
    const uint32_t stamp = Stamp();
    const uint64_t dc = uint32_t(stamp - m_lastStamp);
    m_lastStamp = stamp;
    ++m_totalFrames;
    ++m_frames;
    m_totalTicks += int32_t(dt);
    m_ticks += int32_t(dt);
    m_totalCycles += dc;
    m_cycles += dc;
    const uint32_t now = uint32_t(gClock.ticks());
    // Tested once a frame, so an interval can run past its length: after an update at tick 1000, a
    // frame at 1119 does nothing and the next one, at 1125, closes an interval of 125 ticks. The
    // signed difference also holds across a wrap.
    if (int32_t(now - m_lastUpdateTicks) >= UpdateInterval) {
        m_lastUpdateTicks = now;
        Update();
    }
}

void Profiler::LogInterval() {
    // The milliseconds of a stamp from the full stamps between two updates: the interval's own
    // count adds up 32-bit differences, which a frame longer than their range leaves short.
    const uint64_t stamp = gClock.stamp();
    // 120 ticks at 60 Hz are 2000 ms; with 100 frames in them the log reads 50.00 a second and
    // 20.00 ms a frame.
    const double ms = double(m_ticks) * 1000.0 / double(TIMERhz > 0 ? TIMERhz : 60);
    const uint64_t cycles = stamp - m_logStamp;
    const bool first = m_logStamp == 0;
    m_logStamp = stamp;
    // The first update has no earlier stamp to measure from and just records its own. The other
    // tests keep zero out of the divisions below.
    if (first || m_frames <= 0 || m_ticks <= 0 || cycles == 0) return;
    // Tick time divided by cycles gives the conversion, so the log does not depend on the
    // display's calibration.
    const double msPerCycle = ms / double(cycles);
    char line[160];
    std::snprintf(line, sizeof(line), "profile: %d frames in %.0f ms, %.2f a second, %.2f ms a frame\n", int(m_frames),
                  ms, double(m_frames) * 1000.0 / ms, ms / double(m_frames));
    OutputDebugStringA(line);
    for (const ProfileTimer* t = m_timers; t; t = t->Next) {
        if (t->NumCalls == 0) continue;
        const char* category = Profiler_CategoryName(t->Category);
        const double gross = double(t->NumCycles) * msPerCycle;
        std::snprintf(line, sizeof(line), "profile: %-7s %-18.18s %8.2f ms a frame %6.2f%% net %8.2f ms %d calls\n",
                      category ? category : "", t->Name ? t->Name : "", gross / double(m_frames), gross * 100.0 / ms,
                      double(t->NumCycles - t->NumChildCycles) * msPerCycle / double(m_frames), int(t->NumCalls));
        OutputDebugStringA(line);
    }
}

void Profiler::Update() {
    // The frame updates from inside its own timers: the scopes still open give this interval what
    // they have run so far and go on from here in the next, so that no interval holds a child's
    // time without its parent's.
    const uint32_t now = Stamp();
    // Walks from the innermost scope outwards with one shared stamp, so parent and child are cut
    // at the same instant. With an outer scope begun at 100, an inner one at 160 and now at 200,
    // the inner timer gets 40, the outer 100 with 40 as child time, and both go on from 200.
    for (ProfileScope* s = GetCurrentScope(); s && s->Timer; s = s->Parent) {
        const uint64_t elapsed = uint32_t(now - s->StartStamp);
        s->Timer->NumCycles += elapsed;
        if (s->Parent && s->Parent->Timer) s->Parent->Timer->NumChildCycles += elapsed;
        s->StartStamp = now;
    }
    // Doubles, so that dividing by a zero count yields infinity or NaN instead of an integer
    // division fault.
    const double F = m_frames, T = m_ticks, Y = double(m_cycles);
    const double TF = m_totalFrames, TT = m_totalTicks, TY = double(m_totalCycles);
    // Has to come after the open scopes are folded in and before the loop below clears the counts
    // it prints.
    if (LogOn()) LogInterval();
    for (ProfileTimer* t = m_timers; t; t = t->Next) {
        t->TotalCycles += t->NumCycles;
        t->TotalChildCycles += t->NumChildCycles;
        t->TotalNetCycles = t->TotalCycles - t->TotalChildCycles;
        t->TotalCalls += t->NumCalls;
        const double N = double(t->NumCycles), K = double(t->NumChildCycles), C = t->NumCalls;
        const double TC = double(t->TotalCycles), TK = double(t->TotalChildCycles), TN = double(t->TotalNetCycles);
        const double TCalls = t->TotalCalls;
        // Division by zero calls gives infinite or undefined figures, as GetStat expects.
        const double figures[ProfileTimer::kFigures] = {
            N / C,         (N - K) / C,    N / F,         (N - K) / F,    N / T,          (N - K) / T,   C / F,
            C / T,         N * 100.0 / Y,  (N - K) * 100.0 / Y,           TC / TCalls,    (TC - TK) / TCalls,
            TC / TF,       (TC - TK) / TF, TC / TT,       (TC - TK) / TT, TCalls / TF,    TCalls / TT,
            TC * 100.0 / TY,               TN * 100.0 / TY,
        };
        // Entry i is statistic 7 + i, so the table's order must match kProfileStatNames. With 300
        // cycles, 100 of them child time, 4 calls and an interval of 1000 cycles, a timer gets 75
        // gross and 50 net per call, 30 percent gross and 20 net.
        for (int i = 0; i < ProfileTimer::kFigures; ++i) t->Figures[i] = float(figures[i]);
        t->NumCycles = t->NumChildCycles = 0;
        t->NumCalls = 0;
    }
    m_frames = 0;
    m_ticks = 0;
    m_cycles = 0;
}

// ---- the display -----------------------------------------------------------------------------

void Profiler::ShowDisplay() {
    FONT* font = DisplayFont();
    if (font) {
        float sx = 1.0f, sy = 1.0f;
        GUI_GetViewScale(&sx, &sy);
        // The debug menus scale the same font 0 for their own drawing, so colour and scale are set
        // again for every view.
        font->driver0 = kTextColour;
        font->xscale = sx * DisplayScale;
        font->yscale = sy * DisplayScale;
    }
    // The latch turns a held key into one flip, and the key is read before the Display test so
    // that it can also switch the display on.
    if (PCDevice_IsKeyDown(kKeyB)) {
        if (!m_keyLatch) {
            m_keyLatch = true;
            Display = !Display;
        }
    } else {
        m_keyLatch = false;
    }
    if (!Display) return;
    DrawFPS(font);
    DrawTimers(font, kListX, kListY, SortMode);
}

void Profiler::DrawFPS(FONT* font) {
    // Taken before the calibration, so the 250 ms wait falls into the second reading and the first
    // one sees zero elapsed cycles.
    const uint32_t stamp = Stamp();
    if (!m_calibrated) {
        m_calibrated = true;
        const uint32_t before = Stamp();
        gClock.sleep(250);
        // A quarter of a second times four: 750,000,000 cycles counted give 3,000,000,000 a
        // second, and a frame of 50,000,000 cycles then reads as 60 FPS.
        m_cyclesPerSecond = float(uint32_t(Stamp() - before)) * 4.0f;
        // Nothing to measure from on the first reading.
        m_fpsStamp = stamp;
    }
    const uint32_t elapsed = stamp - m_fpsStamp;
    m_fpsStamp = stamp;
    // No cycles since the last reading would be an infinite rate: the last reading stays.
    if (elapsed != 0 && m_cyclesPerSecond > 0.0f) {
        m_fps = 1.0 / (double(elapsed) / double(m_cyclesPerSecond));
        m_haveFps = true;
        std::snprintf(m_fpsText, sizeof(m_fpsText), "FPS %d", int(m_fps));
    }
    const double fps = m_haveFps ? m_fps : 0.0;
    const uint32_t hue = fps < 30.0 ? kRed : fps < 60.0 ? kYellow : kGreen;
    Bar(0.0f, 10.0f, float(fps * 3.0), 20.0f, 0xFF000000u | hue);
    // The bar is 3 units long per frame a second, so the marks stand at 20, 30 and 60 FPS.
    Mark(60.0f, 0xFF000000u | kRed);
    Mark(90.0f, 0xFF000000u | kYellow);
    Mark(180.0f, 0xFF000000u | kGreen);
    Text(font, 30.0f, 20.0f, m_fpsText);
}

float Profiler::DrawTimers(FONT* font, float x, float y, int) {
    const float step = RowHeight * DisplayScale * 0.65f;
    int rows = MaxDisplayed < 256 ? MaxDisplayed : 256;
    // With the default sizes a row takes 24 * 1.4 * 0.65 = 21.84 units, and from y = 100 down to
    // 610 there is room for 23 rows. A start at or below the bottom leaves none.
    const int fit = int((kListBottom - y) / step);
    if (fit < rows) rows = fit;
    // Must run before the rows are drawn, with the same row count, because DrawTimerRow moves its
    // pen by m_columns.
    MeasureColumns(font, rows);
    int drawn = 0;
    for (ProfileTimer* t = m_timers; t && drawn < rows; t = t->Next, ++drawn) {
        DrawTimerRow(t, font, x, y);
        y += step;
    }
    return float(drawn) * step;
}

// The fixed steps suit the font at its smaller scales; at the larger ones (x1.75 in an 800 by
// 600 view) "Render" ran into the timer's name.
void Profiler::MeasureColumns(FONT* font, int rows) {
    const float gap = TextWidth(font, "M");
    // The percentage column starts from its widest usual text, so it does not shift as the figures
    // change.
    float widest[3] = {0.0f, 0.0f, TextWidth(font, "100.00")};
    int row = 0;
    for (ProfileTimer* t = m_timers; t && row < rows; t = t->Next, ++row) {
        const char* category = Profiler_CategoryName(t->Category);
        char name[32];
        // Cut to 18 characters exactly as DrawTimerRow cuts it, so the measured text is the drawn
        // text.
        std::snprintf(name, sizeof(name), "%.18s", t->Name ? t->Name : "");
        widest[0] = std::max(widest[0], TextWidth(font, category ? category : ""));
        widest[1] = std::max(widest[1], TextWidth(font, name));
    }
    const float steps[3] = {70.0f, 220.0f, 60.0f};
    // A category text 84 wide with a gap of 14 moves the pen 98 instead of 70. Without a font all
    // widths are 0 and the fixed steps remain.
    for (int c = 0; c < 3; ++c) m_columns[c] = std::max(steps[c], widest[c] > 0.0f ? widest[c] + gap : 0.0f);
}

void Profiler::DrawTimerRow(ProfileTimer* timer, FONT* font, float x, float y) {
    const float height = RowHeight * DisplayScale * 0.5f;
    const char* category = Profiler_CategoryName(timer->Category);
    Text(font, x, y, category ? category : "");
    x += m_columns[0];
    char text[32];
    std::snprintf(text, sizeof(text), "%.18s", timer->Name ? timer->Name : "");
    Text(font, x, y, text);
    x += m_columns[1];
    const float percent = timer->GetFigure(PROFILE_STAT_PERCENT_GROSS_CYCLES);
    std::snprintf(text, sizeof(text), "%5.2f", double(percent));
    Text(font, x, y, text);
    x += m_columns[2];
    // The limits are exclusive: exactly 75 percent is still yellow and exactly 50 still green. The
    // bar takes 3 units per percent, so 40 percent is 120 long.
    const uint32_t hue = percent > 75.0f ? kRed : percent > 50.0f ? kYellow : kGreen;
    Bar(x, y, x + percent * 3.0f, y + height, 0x40000000u | hue);
}
