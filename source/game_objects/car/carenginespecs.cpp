#include <cstring>

#include "source/game_objects/car/carspecs.h"
#include "source/utilities/debug/ssassert.h"

namespace {
const int kRpmStep = 500;
const int kTopRpm = (kNumTorqueCurvePoints - 1) * kRpmStep;
}  // namespace

float CCarEngineSpecs::GetTorque(int rpm) const {
    SSASSERT(rpm <= (kNumTorqueCurvePoints-1)*500, "Bad RPMs");
    SSASSERT_EXPR((rpm / kRpmStep + 1) <= kNumTorqueCurvePoints, "(k+1) <= kNumTorqueCurvePoints", "Bad RPMs");
    // Outside the curve the speed is clamped, so no point past the last is ever read.
    if (rpm > kTopRpm) rpm = kTopRpm;
    if (rpm < 0) rpm = 0;
    const int k = rpm / kRpmStep;
    const float t = float(rpm - k * kRpmStep) / float(kRpmStep);
    float torque;
    if (k >= kNumTorqueCurvePoints - 1) {
        torque = m_torque[kNumTorqueCurvePoints - 1];
    } else if (k <= m_redLine / kRpmStep) {
        torque = m_torque[k] + t * (m_torque[k + 1] - m_torque[k]);
    } else {
        // Past the red line the engine runs out: down to nothing at the next point, never below.
        torque = m_torque[k] * (1.0f - t);
        if (torque < 0.0f) torque = 0.0f;
    }
    SSASSERT(torque < 3000.f, "Bad torque");
    SSASSERT(torque >= 0.f, "Bad torque");
    return torque;
}

void CCarEngineSpecs::setEngineBlockTorque(int i, float value) {
    SSASSERT((i >=0 && i < kNumTorqueCurvePoints), "CCarEngineSpecs::setEngineBlockTorque - Index out of range.");
    if (i < 0 || i >= kNumTorqueCurvePoints) return;
    m_torque[i] = value;
}

void CCarEngineSpecs::ClearTorqueCurve() { std::memset(m_torque, 0, sizeof(m_torque)); }

void CCarEngineSpecs::GetEngineName(char* out) const {
    std::memcpy(out, m_engineName, ENGINENAMESIZE);
    out[ENGINENAMESIZE] = 0;
}

void CCarEngineSpecs::SetEngineName(const char* name) {
    std::strncpy(m_engineName, name, ENGINENAMESIZE);
    m_engineName[ENGINENAMESIZE] = 0;
}
