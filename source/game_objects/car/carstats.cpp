/*
 * Keeps a car's best results from values the caller sets beforehand: speed, odometer, tripmeter
 * and elapsed ticks. The update methods compare these with fixed thresholds and store a result
 * only when it beats the stored one, with 0 standing for "not recorded". A stopping distance spans
 * many calls, so each speed threshold has its own small state machine in m_stopTrackers.
 * DrawOverlay switches and draws a text view of some of the records, using FormatOverlayLine to
 * turn ticks into seconds and metres per second into mph.
 */
#include "source/game_objects/car/carstats.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

#include "cmn/tarn/font.h"
#include "source/game_objects/ui/texfont.h"
#include "source/utilities/input/inputmediator.h"
#include "source/utilities/render_util/renderobject.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/systemmanager.h"
#include "vexl/font.h"

namespace {
constexpr float kMphPerMps = 2.23699f;
constexpr int kOverlayKey = 17;
constexpr int kOverlayLines = 5;

// The first crossing, or an earlier one, is kept.
bool Improves(int32_t stored, int32_t ticks) { return stored == 0 || stored > ticks; }
}  // namespace

CCarStats::CCarStats() {
    // Reset() reads m_overlayOn in order to keep it, so the byte must already be 0 here.
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    Reset();
}

CCarStats::CCarStats(const CCarStats& other) {
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    // The reset flag stays 0 in a copy-constructed object, while the default constructor leaves it
    // at 1.
    CopyRecords(other);
}

CCarStats& CCarStats::operator=(const CCarStats& other) {
    if (this != &other) CopyRecords(other);
    return *this;
}

void CCarStats::CopyRecords(const CCarStats& other) {
    m_overlayOn = other.m_overlayOn;
    // The span relies on declaration order: a new field is copied only if it is declared between
    // m_trapTick and m_stopTrackers.
    const size_t from = offsetof(CCarStats, m_trapTick);
    const size_t to = offsetof(CCarStats, m_stopTrackers) + sizeof(m_stopTrackers);
    std::memcpy(reinterpret_cast<char*>(this) + from, reinterpret_cast<const char*>(&other) + from, to - from);
}

void CCarStats::Reset() {
    const uint8_t overlay = m_overlayOn;
    std::memset(static_cast<void*>(this), 0, sizeof(*this));
    m_overlayOn = overlay;
    // The same byte is the automatic reset latch, so a reset also sets that latch.
    m_reset = 1;
}

void CCarStats::RestartStoppingTrackers() {
    // Recorded distances stay. The old startOdometer does no harm, as state 1 rewrites it before
    // state 2 reads it.
    for (StopTracker& t : m_stopTrackers) t.state = 0;
}

void CCarStats::UpdateAcceleration60() {
    // The time is that of the first update at or above the speed, with no interpolation between
    // updates.
    if (m_speed >= k60Mph && Improves(m_accelTimes[kAccel60Mph], m_deltaTick)) m_accelTimes[kAccel60Mph] = m_deltaTick;
    if (m_speed >= k100Kph && Improves(m_accelTimes[kAccel100Kph], m_deltaTick))
        m_accelTimes[kAccel100Kph] = m_deltaTick;
}

void CCarStats::UpdateAcceleration100() {
    if (m_speed >= k100Mph && Improves(m_accelTimes[kAccel100Mph], m_deltaTick))
        m_accelTimes[kAccel100Mph] = m_deltaTick;
    if (m_speed >= k160Kph && Improves(m_accelTimes[kAccel160Kph], m_deltaTick))
        m_accelTimes[kAccel160Kph] = m_deltaTick;
}

void CCarStats::UpdateQuarterMile() {
    if (m_tripmeter >= kQuarterMile && Improves(m_quarterMileTime, m_deltaTick)) {
        // Time and speed change together, so the speed is the one held at the recorded crossing.
        m_quarterMileTime = m_deltaTick;
        m_quarterMileSpeed = m_speed;
    }
}

void CCarStats::Update400m() {
    if (m_tripmeter >= 400.0f && Improves(m_400mTime, m_deltaTick)) {
        m_400mTime = m_deltaTick;
        m_400mSpeed = m_speed;
    }
}

void CCarStats::UpdateStoppingDistances(int flag) {
    if (!flag) return;
    TrackStoppingDistance(m_stopTrackers[kAccel60Mph], k60Mph);
    TrackStoppingDistance(m_stopTrackers[kAccel100Mph], k100Mph);
    TrackStoppingDistance(m_stopTrackers[kAccel100Kph], k100Kph);
    TrackStoppingDistance(m_stopTrackers[kAccel160Kph], k160Kph);
}

// Makes at most one state change per call, so a full stop takes at least three updates.
void CCarStats::TrackStoppingDistance(StopTracker& t, float threshold) {
    switch (t.state) {
    case 0:
        if (m_speed >= threshold) t.state = 1;
        break;
    case 1:
        if (m_speed <= threshold) {
            t.startOdometer = m_odometer;
            t.state = 2;
        }
        break;
    case 2:
        // Speeding up again does not cancel the measurement; the extra metres count until the
        // speed is 1.5 m/s or less.
        if (m_speed <= 1.5f) {
            t.state = 0;
            const float d = m_odometer - t.startOdometer;
            // The shortest stop wins: after 40 m, a stop of 60 m is dropped and one of 25 m is
            // stored.
            if (t.distance == 0.0f || d < t.distance) t.distance = d;
        }
        break;
    default:
        break;
    }
}

void CCarStats::FormatOverlayLine(int line, char* out, int size) const {
    switch (line) {
    case 0:
        std::snprintf(out, size_t(size), "Top Speed: %.2f [mph]", double(m_topSpeed * kMphPerMps));
        break;
    case 1:
        // 300 ticks print as 5.00, and a time not yet recorded prints as 0.00.
        std::snprintf(out, size_t(size), "0-60 Time: %.2f [s]", double(m_accelTimes[kAccel60Mph]) / 60.0);
        break;
    case 2:
        std::snprintf(out, size_t(size), "Quarter Mile Time: %.2f [s]", double(m_quarterMileTime) / 60.0);
        break;
    case 3:
        std::snprintf(out, size_t(size), "Best Lap Time: %.2f", double(m_bestLap) / 60.0);
        break;
    case 4:
        std::snprintf(out, size_t(size), "Average Speed: %.2f [mph]", double(m_averageSpeed * kMphPerMps));
        break;
    default:
        if (size > 0) out[0] = '\0';
        break;
    }
}

// Five lines at the top left, white on black boxes.
void CCarStats::DrawOverlay(Car_tObj*) {
    // The switch comes before the option test, so the key changes the state even when nothing is
    // drawn.
    if (CInputMediator::IsKeyDown(kOverlayKey, true)) m_overlayOn ^= 1;
    if (!m_overlayOn || !ArgManager::IsSet(ARG_STATS)) return;
    FontsManager* fonts = fontsManager();
    FONT* font = fonts ? fonts->GetFont(0) : nullptr;
    if (!font) return;
    VexlFont::SetParam(font, VexlFont::kParamColour, 0xFFFFFFFFu);
    RenderObject_Begin2D();
    RenderObject_SetTexture(nullptr);
    RenderObject_SetAlpha(false);
    const uint32_t black = 0xFF000000u;
    float y = 10.0f;
    for (int line = 0; line < kOverlayLines; ++line) {
        char text[64];
        FormatOverlayLine(line, text, int(sizeof text));
        float x0 = 0, y0 = 0, width = 0, height = 0;
        FONT_getrect(font, text, &x0, &y0, &width, &height);
        const float h = height + 2.0f;
        const RenderObjectVertex a{8.0f, y - 2.0f, 0, black, 0, 0};
        const RenderObjectVertex b{12.0f + width, y - 2.0f, 0, black, 0, 0};
        const RenderObjectVertex c{12.0f + width, y + h + 2.0f, 0, black, 0, 0};
        const RenderObjectVertex d{8.0f, y + h + 2.0f, 0, black, 0, 0};
        RenderObject_DrawTriUntextured(a, b, c);
        RenderObject_DrawTriUntextured(a, c, d);
        FONT_drawtext(font, 10.0f, y, text);
        // With a text height of 12, the first box spans 8 to 26 and the next starts at 24, so
        // neighbouring boxes overlap by 2 and leave no gap.
        y += h + 2.0f;
    }
    RenderObject_End2D();
}
