// The fog of the scene: colour, density, a separate sky density and the fog distances. Each
// track compartment carries its own values; when the view moves into another compartment the
// current values move towards the new ones over a number of frames with a sine-shaped ease.
// Fog is used only at the highest level of detail.
#pragma once

#include <cstdint>

#include "source/utilities/system_init/gamesystem.h"

class FogSystem : public GameSystem {
public:
    struct Transition {
        float start;
        float delta;
        float step;
        int32_t counter;

        void Reset();
        // One frame towards the target.
        void Step(float* value, float target, int32_t steps);
    };

    FogSystem();
    void SystemInit() override;
    void SystemDeInit() override {}
    void LevelInit() override;
    void LevelDeInit() override {}
    void LevelReset() override {}

    // Every frame with the values of the view's compartment: one step towards them. The colour is
    // packed ARGB.
    void SetTarget(float density, float skyDensity, float start, float end, int32_t vertexMode, uint32_t colour,
                   int32_t steps);
    // Everything at once.
    void Set(float density, float skyDensity, float start, float end, int32_t vertexMode, uint32_t colour,
             int32_t steps);
    void TurnOn();
    void TurnOff();
    bool IsOn() const { return m_fogOn; }
    bool IsAllowed() const { return m_fogAllowed; }
    // Sends the fog to the render context (sky: the sky's density).
    void Apply(bool sky, bool enable);

    float GetDensity() const { return m_density; }
    float GetSkyDensity() const { return m_skyDensity; }
    float GetStart() const { return m_fogStart; }
    float GetEnd() const { return m_fogEnd; }
    uint32_t GetColour() const;
    int32_t GetVertexMode() const { return m_vertexFogMode; }
    int32_t GetSteps() const { return m_transitionSteps; }

private:
    void StoreColour(uint32_t colour);

    Transition m_startTransition;
    Transition m_endTransition;
    Transition m_densityTransition;
    Transition m_skyDensityTransition;
    uint32_t m_alpha = 255, m_red = 0, m_green = 0, m_blue = 0;
    float m_fogStart = 0.0f, m_fogEnd = 0.0f;
    float m_density = 0.0f;  // hundredths
    float m_skyDensity = 0.0f;
    int32_t m_tableFogMode = 0;
    int32_t m_vertexFogMode = 1;
    int32_t m_transitionSteps = 0;
    bool m_fogOn = false;
    bool m_fogAllowed = false;
};
