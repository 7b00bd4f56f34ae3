// The shift light's state, one set for the whole run: the HUD's art lights it and the "SHIFT !"
// field reads its shift-now flag. Only the art's shift-light element updates it; the lamps and
// the text read what its last refresh left.
#pragma once

#include <cstdint>

class Car_tObj;

class HudShiftLight {
public:
    enum { kOffLampRefreshes = 90, kBlinkMs = 175 };

    static bool IsShiftNow();
    static void SetShiftNow(bool on);
    static bool IsOn();
    static int32_t GetOffCountdown();
    // One refresh of the off lamp of a manual car: the countdown runs down by one.
    static void CountDownOffLamp();
    static void Reset();

    // One refresh of the shift-light element for the car at the millisecond clock's now; true
    // when the light is lit.
    static bool Update(const Car_tObj* car, uint32_t nowMs);
};
