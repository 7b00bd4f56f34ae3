// The sun's glow: drawn far out along the level's sun locator, keeping its offset from the
// camera, in the size and colour of the track's lighting, with the first shape of the sun's
// shape bank. Built and released with the track.
#pragma once

#include "source/game_objects/special_effects/lightglow.h"
#include "vexl/geoprimstate.h"

struct LevelLocator;
class SSCameraDirector;

class SunLightGlow {
public:
    enum { kDistance = 2000 };
    // The side in pixels of the square around the sun whose visible share is measured.
    enum { kMeasureSquare = 32 };

    // Colour: red, green, blue, alpha in 0..1.
    void Init(const LevelLocator* locator, void* shapes, float size, const float colour[4]);
    // Sets the view's sun visibility for the next draw, after the scene's solid parts are drawn:
    // the share of the square around the sun's place on the screen that nothing nearer than the
    // sun covers (the sky behind it does not); none while the sun is out of the view.
    void MeasureVisibility(SSCameraDirector* director) const;
    // With depth writes off.
    void Draw(SSCameraDirector* director, const float* orientation);
    void Reset() { m_initialised = false; }

    const float* GetPosition() const { return m_position; }
    bool IsInitialised() const { return m_initialised; }
    const LightGlow& GetGlow() const { return m_sunGlow; }
    LightGlow& GetGlow() { return m_sunGlow; }
    const Vexl::GeoPrimState& GetTexturedState() const { return m_texturedState; }
    const Vexl::GeoPrimState& GetUntexturedState() const { return m_untexturedState; }

private:
    float m_position[3] = {};
    LightGlow m_sunGlow;
    Vexl::GeoPrimState m_texturedState;
    Vexl::GeoPrimState m_untexturedState;
    bool m_initialised = false;
};
