// The HUD's dashboard gauges: the rev counter and the speedometer turn the player car's engine
// and road speed into a needle position between layout-given limits (the rev counter also
// lights the red-zone marks of the car's red line), and the dashboard loads the layout of the
// player's car.
#pragma once

#include <cstdint>

#include "source/game_objects/fe/mneedle.h"

class Car_tObj;

class HudTachometer : public MNeedle {
public:
    // Marks "5000" to "11500", every 500 rpm.
    enum { kFirstMark = 10, kLastMark = 23, kMarkStep = 500 };

    FE_DECLARE_CLASS(HudTachometer, MNeedle)
    explicit HudTachometer(GUI* parent = nullptr);

    int LoadMembers(GResourceFile* file) override;
    int SaveMembers(GResourceFile* file) override;
    void OnBegin() override;
    void OnIdle(uint32_t ticks) override;

    void Update();

    int32_t mMinRPM = 0;
    int32_t mMaxRPM = 0;

protected:
    int EventProc(int id, int p1, int p2) override;

private:
    void ShowRedZone(const Car_tObj* car);
};

class HudSpeedometer : public MNeedle {
public:
    static constexpr float kMphToKph = 1.60931f;

    FE_DECLARE_CLASS(HudSpeedometer, MNeedle)
    explicit HudSpeedometer(GUI* parent = nullptr);

    // Limits in kilometres per hour left at 0 come from the miles-per-hour ones.
    int LoadMembers(GResourceFile* file) override;
    int SaveMembers(GResourceFile* file) override;

    void Update();

    int32_t mMinMPH = 0;
    int32_t mMaxMPH = 0;
    int32_t mMinKPH = 0;
    int32_t mMaxKPH = 0;

protected:
    int EventProc(int id, int p1, int p2) override;
};

// Loads its children from the layout file "pc\pc.hud.dash.<car name>" whenever the player's car
// changes. It shows only behind the bumper camera, where the car's own dashboard would be.
class HudDashboard : public GWidget, public HudElement {
public:
    static constexpr const char* kDashboardFilePrefix = "pc\\pc.hud.dash.";

    FE_DECLARE_CLASS(HudDashboard, GWidget)
    explicit HudDashboard(GUI* parent = nullptr);

    void OnBegin() override;
    void OnIdle(uint32_t ticks) override;

    // Reloads when the player's car name differs from the one loaded.
    void LoadForCar();
    const GUIStr& GetCarName() const { return mCarName; }

protected:
    int EventProc(int id, int p1, int p2) override;

private:
    GUIStr mCarName;
};
