// The fog of a track.
#pragma once

#include "source/utilities/debug/calltrace.h"
#include "source/utilities/system_init/gamesystem.h"

class FogSystem : public GameSystem {
public:
    void SystemInit() override {}
    void SystemDeInit() override {}
    void LevelInit() override {}
    void LevelDeInit() override {}
    void LevelReset() override {}

    // Fog for the view being drawn: on for the opaque passes, off before alpha geometry.
    void SetEnabled(bool on) { CallTrace_Note("FogSystem::SetEnabled", on); }
    // Sends the fog to the render context (sky: the sky's density; enable: fog on).
    void Apply(bool sky, bool enable) { CallTrace_Note("FogSystem::Apply", int(sky) * 2 + int(enable)); }
};
