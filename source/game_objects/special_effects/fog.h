// The fog of a track.
#pragma once

#include <cstdint>

#include "source/utilities/debug/calltrace.h"
#include "source/utilities/system_init/gamesystem.h"

// One fog setting of the track.
struct FogParams {
    float density;
    float skyDensity;
    float param3;
    float param4;
    int32_t type;
    uint32_t colour;  // A8R8G8B8
    int32_t rampFrames;
};

class FogSystem : public GameSystem {
public:
    // The fog at once, or as the target it moves to over the ramp.
    void SetNow(const FogParams& fog) {
        m_now = fog;
        m_target = fog;
    }
    void SetTarget(const FogParams& fog) { m_target = fog; }
    const FogParams& GetNow() const { return m_now; }
    const FogParams& GetTarget() const { return m_target; }

    void SystemInit() override {}
    void SystemDeInit() override {}
    void LevelInit() override {}
    void LevelDeInit() override {}
    void LevelReset() override {}

    // Fog for the view being drawn: on for the opaque passes, off before alpha geometry.
    void SetEnabled(bool on) { CallTrace_Note("FogSystem::SetEnabled", on); }
    // Sends the fog to the render context (sky: the sky's density; enable: fog on).
    void Apply(bool sky, bool enable) { CallTrace_Note("FogSystem::Apply", int(sky) * 2 + int(enable)); }

private:
    FogParams m_now = {};
    FogParams m_target = {};
};
