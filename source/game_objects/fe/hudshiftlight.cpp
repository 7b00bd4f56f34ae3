/*
 * Decides from gear, speed and time whether the shift light is lit, and keeps the answer in
 * file-wide state that the accessors read. Update clears both flags on each call, so they describe
 * the last car passed; the off countdown outlives the call and is run down by CountDownOffLamp.
 */
#include "source/game_objects/fe/hudshiftlight.h"

#include "source/game_objects/car/car.h"

namespace {
bool gShiftNow = false;
bool gLightOn = false;
int32_t gOffCountdown = 0;
uint32_t gLastBlink = 0;
}  // namespace

bool HudShiftLight::IsShiftNow() { return gShiftNow; }
void HudShiftLight::SetShiftNow(bool on) { gShiftNow = on; }
bool HudShiftLight::IsOn() { return gLightOn; }
int32_t HudShiftLight::GetOffCountdown() { return gOffCountdown; }

void HudShiftLight::CountDownOffLamp() {
    if (gOffCountdown == 0) return;
    --gOffCountdown;
    if (gOffCountdown < 0) gOffCountdown = 0;
}

void HudShiftLight::Reset() {
    gShiftNow = false;
    gLightOn = false;
    gOffCountdown = 0;
    gLastBlink = 0;
}

bool HudShiftLight::Update(const Car_tObj* car, uint32_t nowMs) {
    gShiftNow = false;
    gLightOn = false;
    const int gear = car->m_params.transmission.gear;
    if (car->IsAutomatic() || gear <= 1) return false;
    const float fraction = car->GetSpeedFraction();
    const bool nearLimit = 0.9f * car->GetGearTopSpeed(gear) < car->m_signedSpeed && fraction > 0.9f;
    if (!nearLimit) return false;
    gOffCountdown = kOffLampRefreshes;
    if (fraction <= 0.95f) {
        gLightOn = true;
        return true;
    }
    // Past 95 percent the light flashes briefly, at most every 175 ms.
    gShiftNow = true;
    // The unsigned difference stays right when nowMs wraps. After a flash at 1000, 1175 is still
    // dark and 1176 lights again.
    if (nowMs - gLastBlink <= uint32_t(kBlinkMs)) return false;
    gLastBlink = nowMs;
    gLightOn = true;
    return true;
}
