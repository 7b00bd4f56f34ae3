/*
 * Moves the HUD needles and swaps the dashboard layout whenever a HUD refresh event arrives. Each
 * gauge handles the event in EventProc, reads the player's car, and then passes the event on to
 * its base class. LoadMembers supplies the limits, and SetNeedle turns a reading into a share of
 * them. In design mode the gauges skip all of this, so the layout editor keeps control of what is
 * shown.
 */
#include "source/game_objects/fe/hudgauges.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "libs/plexa/include/gui/gmembers.h"
#include "libs/plexa/include/gui/gresfile.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/game_objects/car/car.h"
#include "source/sim/network/server.h"
#include "source/sim/race/gamerules.h"
#include "source/utilities/system_init/systemmanager.h"

namespace {
// Both factors start from metres per second: 10 m/s is about 22.4 miles per hour and exactly 36
// kilometres per hour.
constexpr float kMph = 2.23699f;
constexpr float kKph = 3.6f;

bool IsDedicatedServer() {
    Server* host = server();
    return host && host->IsDedicated();
}

// The needle's share of the limits; nothing when the limits leave no range.
void SetNeedle(MNeedle* needle, float value, int32_t min, int32_t max) {
    const int32_t range = max - min;
    if (range <= 0) return;
    // 5000 between 1000 and 9000 gives 0.5. The share is not clamped here: 12000 between the same
    // limits passes 1.375 on to the needle.
    needle->SetValue((value - float(min)) / float(range), true);
}
}  // namespace

// ---- rev counter ------------------------------------------------------------------------------

HudTachometer::HudTachometer(GUI* parent) : MNeedle(parent) { ModifyStyle(GS_TAB, GS_DISABLE); }

int HudTachometer::LoadMembers(GResourceFile* file) {
    GUI_ReadInt(file, "HudTachometer.mMinRPM", mMinRPM, 0);
    GUI_ReadInt(file, "HudTachometer.mMaxRPM", mMaxRPM, 0);
    return MNeedle::LoadMembers(file);
}

int HudTachometer::SaveMembers(GResourceFile* file) {
    GUI_WriteInt(file, "HudTachometer.mMinRPM", mMinRPM, 0);
    GUI_WriteInt(file, "HudTachometer.mMaxRPM", mMaxRPM, 0);
    return MNeedle::SaveMembers(file);
}

void HudTachometer::OnBegin() {
    MNeedle::OnBegin();
    if (IsDesignMode()) return;
    // Sets the marks before the first refresh comes; without a car they wait for Update.
    if (const Car_tObj* car = GetCar()) ShowRedZone(car);
}

void HudTachometer::OnIdle(uint32_t ticks) {
    MNeedle::OnIdle(ticks);
    if (IsDesignMode()) return;
    Show(!IsDedicatedServer());
}

int HudTachometer::EventProc(int id, int p1, int p2) {
    if (id == GEVENT_HUDREFRESH && !IsDesignMode()) Update();
    return MNeedle::EventProc(id, p1, p2);
}

void HudTachometer::Update() {
    const Car_tObj* car = GetCar();
    // Limits without a range also leave the red-zone marks as they are, not just the needle.
    if (!car || mMaxRPM - mMinRPM <= 0) return;
    SetNeedle(this, float(car->GetRPM()), mMinRPM, mMaxRPM);
    ShowRedZone(car);
}

void HudTachometer::ShowRedZone(const Car_tObj* car) {
    for (int k = kFirstMark; k <= kLastMark; ++k) {
        char name[16];
        std::snprintf(name, sizeof(name), "%d", k * kMarkStep);
        // For a red line of 7000 the mark "6500" is hidden and "7000" is shown, as the red line
        // itself counts. A layout may leave marks out; those are skipped.
        if (GUI* mark = FindChild(name)) mark->Show(k * kMarkStep >= car->GetRedLineRPM());
    }
}

// ---- speedometer ------------------------------------------------------------------------------

HudSpeedometer::HudSpeedometer(GUI* parent) : MNeedle(parent) { ModifyStyle(GS_TAB, GS_DISABLE); }

int HudSpeedometer::LoadMembers(GResourceFile* file) {
    GUI_ReadInt(file, "HudSpeedometer.mMinMPH", mMinMPH, 0);
    GUI_ReadInt(file, "HudSpeedometer.mMaxMPH", mMaxMPH, 0);
    GUI_ReadInt(file, "HudSpeedometer.mMinKPH", mMinKPH, 0);
    GUI_ReadInt(file, "HudSpeedometer.mMaxKPH", mMaxKPH, 0);
    // Zero stands for "not given", so this must follow the reads. The product is cut, not rounded:
    // 160 gives 257.49 and is stored as 257.
    if (mMaxKPH == 0) mMaxKPH = int32_t(float(mMaxMPH) * kMphToKph);
    if (mMinKPH == 0) mMinKPH = int32_t(float(mMinMPH) * kMphToKph);
    return MNeedle::LoadMembers(file);
}

int HudSpeedometer::SaveMembers(GResourceFile* file) {
    GUI_WriteInt(file, "HudSpeedometer.mMinMPH", mMinMPH, 0);
    GUI_WriteInt(file, "HudSpeedometer.mMaxMPH", mMaxMPH, 0);
    // Derived limits are written like given ones: a layout that named only 160 miles per hour is
    // saved with 257 kilometres per hour beside it.
    GUI_WriteInt(file, "HudSpeedometer.mMinKPH", mMinKPH, 0);
    GUI_WriteInt(file, "HudSpeedometer.mMaxKPH", mMaxKPH, 0);
    return MNeedle::SaveMembers(file);
}

int HudSpeedometer::EventProc(int id, int p1, int p2) {
    if (id == GEVENT_HUDREFRESH && !IsDesignMode()) Update();
    return MNeedle::EventProc(id, p1, p2);
}

void HudSpeedometer::Update() {
    const Car_tObj* car = GetCar();
    if (!car) return;
    // The sign is dropped, so reversing reads like driving forwards.
    const float speed = std::fabs(car->m_signedSpeed);
    // Only the value 1 selects kilometres; every other value reads as miles.
    if (GetRule(kOptionsHUDSpeedometer) == 1)
        SetNeedle(this, speed * kKph, mMinKPH, mMaxKPH);
    else
        SetNeedle(this, speed * kMph, mMinMPH, mMaxMPH);
}

// ---- dashboard --------------------------------------------------------------------------------

HudDashboard::HudDashboard(GUI* parent) : GWidget(parent), HudElement(this) { ModifyStyle(GS_TAB, GS_DISABLE); }

void HudDashboard::OnBegin() {
    GWidget::OnBegin();
    if (!IsDesignMode()) LoadForCar();
}

int HudDashboard::EventProc(int id, int p1, int p2) {
    if (id == GEVENT_HUDREFRESH && !IsDesignMode()) LoadForCar();
    return GWidget::EventProc(id, p1, p2);
}

void HudDashboard::OnIdle(uint32_t ticks) {
    if (!IsDesignMode()) {
        // Either pointer may be null, for the view or for its director, and both cases hide the
        // dashboard.
        SSCameraDirector** view = GetPlayerView();
        const SSCameraDirector* director = view ? *view : nullptr;
        Show(director && director->GetActiveCameraID() == kCamBumper);
    }
    GWidget::OnIdle(ticks);
}

void HudDashboard::LoadForCar() {
    const Car_tObj* car = GetCar();
    if (!car) return;
    const GUIStr carName(car->GetModelName());
    // Refreshes come again and again, so the name check keeps the layout from being loaded each
    // time.
    if (carName == mCarName) return;
    // The old children go first, so a car without a layout file does not keep the last car's
    // dials.
    ClearChildLists();
    // The car's own layout file holds the dashboard's children; a car without one gets none.
    std::string file = kDashboardFilePrefix;
    file += car->GetModelName();
    LoadChildrenFrom(file.c_str());
    // Recorded whether or not the load found a file, so a car without one is not tried again at
    // each refresh.
    mCarName = carName;
}
