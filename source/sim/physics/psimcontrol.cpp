/*
 * Turns a driver's raw pedals, steering and gear requests into the values the physics uses.
 * PSimControl_Update runs the stages in a fixed order on the car's CarControl: filters write the
 * filtered bytes, the hold before the start may override the brake byte, and only then are the
 * throttle and brake floats derived. PSimControl_SteeringOutput is separate and expects steering
 * that PSimControl_FilterSteering has already clamped.
 */
#include "source/sim/physics/psimcontrol.h"

#include "source/game_objects/car/car.h"
#include "source/sim/physics/psimengine.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/debug/ssassert.h"

namespace {

// A human's gas rises by 16 while far off, then by half the gap (at most 8), then by 1; it falls
// by 32, then by half the gap, then by 1.
int RampGas(int raw, int filtered) {
    const int d = raw - filtered;
    if (d >= 32) return filtered + 16;
    if (d >= 2) return filtered + Math_MinInt(8, d / 2);
    // Half of a gap of 1 is 0 in integers, so without the single steps here and below the ramp
    // would stall one short of the target.
    if (d == 1) return filtered + 1;
    if (d <= -32) return filtered - 32;
    if (d <= -2) return filtered - (-d) / 2;
    if (d == -1) return filtered - 1;
    return filtered;
}

}  // namespace

void PSimControl_FilterPedals(Car_tObj* car) {
    CarControl& c = car->GetControl();
    const bool human = car->IsHuman();
    if (c.m_gasAnalog || !human) c.m_filteredGas = c.m_rawGas;
    else c.m_filteredGas = uint8_t(RampGas(c.m_rawGas, c.m_filteredGas));

    if (human && !c.m_brakeAnalog) {
        // Up by at most 10 a step, down at once.
        const int next = c.m_rawBrake > c.m_filteredBrake ? c.m_filteredBrake + 10 : c.m_rawBrake;
        // The cap at the raw value also protects the byte: 250 + 10 = 260 is cut to 255 instead of
        // wrapping to 4.
        c.m_filteredBrake = uint8_t(Math_ClampInt(next, 0, c.m_rawBrake));
    } else {
        c.m_filteredBrake = c.m_rawBrake;
    }
}

void PSimControl_FilterSteering(Car_tObj* car) {
    CarControl& c = car->GetControl();
    c.m_clampedSteering = Math_Clamp(c.m_steering, -1.0f, 1.0f);
}

void PSimControl_HoldBeforeStart(Car_tObj* car) {
    // Must follow the pedal filter, which would overwrite it, and precede the brake curve. The raw
    // input is left alone.
    if (!SimClock::Get().IsRaceStarted()) car->GetControl().m_filteredBrake = 255;
}

float PSimControl_BrakeCurve(Car_tObj* car) {
    const float b = float(Math_ClampInt(car->GetControl().m_filteredBrake, 0, 255)) / 255.0f;
    return Math_Clamp(0.5f * b + 0.5f * b * b, 0.0f, 1.0f);
}

void PSimControl_Update(Car_tObj* car) {
    CarControl& c = car->GetControl();
    if (car->IsAutomatic()) PSimEngine_AutomaticGearLogic(car);
    PSimControl_FilterPedals(car);
    PSimControl_FilterSteering(car);
    if (car->IsAutomatic()) PSimEngine_ApplyAutomaticGearRequest(car);
    else PSimEngine_ApplyManualGearRequest(car);
    PSimControl_HoldBeforeStart(car);

    const float throttle = Math_Clamp(float(c.m_filteredGas) / 255.0f, 0.0f, 1.0f);
    uint32_t& flags = car->m_params.engine.flags;
    // Compares with the previous step's throttle, so m_throttle is stored only afterwards. A
    // steady throttle clears the flag.
    if (c.m_throttle > throttle) flags |= kEngineThrottleFell;
    else flags &= ~uint32_t(kEngineThrottleFell);
    c.m_throttle = throttle;
    c.m_brake = PSimControl_BrakeCurve(car);
}

float PSimControl_SteeringOutput(Car_tObj* car) {
    const float steering = car->GetControl().getSteering();
    SSASSERT((steering <= 1.0f), "carObj->getSteering() <= 1.0f");
    SSASSERT((steering >= -1.0f), "carObj->getSteering() >= -1.0f");
    const CCarSteeringSpecs& specs = car->GetSpecs().getSteering();
    float s = Math_Fabs(steering);
    const float v = Math_Fabs(car->m_linearVelCh[2]);
    // With base 10 and range 20, a speed of 20 gives f = 0.5, and an input of 0.5 becomes 0.25 +
    // 0.125 = 0.375.
    const float f = Math_Clamp((v - specs.baseDampingVelocity) / specs.rangeDampingVelocity, 0.0f, 1.0f);
    s = Math_Min((1.0f - f) * s + f * s * s, 1.0f);
    // Squaring loses the sign, so the blend works on the magnitude.
    if (steering < 0.0f) s = -s;
    SSASSERT((s <= 1.f), "tempSteer <= 1.f");
    SSASSERT((s >= -1.f), "tempSteer >= -1.f");
    return s;
}
