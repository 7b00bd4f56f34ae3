// A light glow: a textured halo quad drawn at a light's position, for the track's lamps, the
// cars' head, tail and siren lights and the sun. Its owner fills size, colour, texture and
// flags and draws it every frame; the glow blinks on the simulation clock, fades with the angle
// to the light's direction or with the camera's distance, and turns to face the viewer.
#pragma once

#include <cstdint>
#include <functional>

namespace Vexl {
class GeoPrimState;
class TAR;
}
class SSCameraDirector;

class LightGlow {
public:
    LightGlow();
    // Deletes the texture.
    ~LightGlow();
    LightGlow(const LightGlow&) = delete;
    LightGlow& operator=(const LightGlow&) = delete;

    // Orientation: a 4 x 4 matrix whose rotation turns the direction; position in render
    // coordinates. The quad faces the camera (or, with fadeOnAngle, the rotated direction).
    void Draw(SSCameraDirector* director, const float* orientation, const float* position, const float* direction);
    // For glows fixed to a moving body: with fadeOnAngle the quad lies in the body's orientation.
    // No distance fade and no sun.
    void DrawAttached(SSCameraDirector* director, const float* orientation, const float* position,
                      const float* direction);

    float m_flashPeriod;  // seconds between toggles; 0 or less: steady
    float m_scale;
    bool m_hidden;  // the dark half of a blink
    float m_height, m_width;
    float m_corners[6][4];    // x, y, z, 1 in the glow's own frame; the first four are drawn
    float m_texCoords[6][4];  // u, v, 1, 1 of each drawn vertex
    uint32_t m_colour;        // ARGB
    float m_lastToggle;       // simulation seconds
    Vexl::TAR* m_tar;
    uint8_t m_red, m_green, m_blue, m_alpha;
    bool m_fadeOnAngle;
    float m_alpha01;  // alpha / 255
    bool m_distanceFade;
    bool m_sun;

private:
    // Toggles the blink; true while the glow is lit.
    bool UpdateFlash();
    void Submit(const float* transform, uint32_t colour) const;
};

// The sun's visibility per player view, 1.0 at start. A sun glow's draw clears it before it
// reads it, and nothing else writes it.
extern float gSunVisibility[2];

// The simulation clock in seconds, as the glows blink by it.
float LightGlow_Now();

// Test seam: sees every glow as it goes to the textured drawer, with its transform and colour.
using LightGlowHook = std::function<void(const LightGlow& glow, const float* transform, uint32_t colour)>;
void LightGlow_SetHook(LightGlowHook hook);

// The draw state every glow is drawn with: textured, shaded, added to what lies behind it, both
// sides, depth-tested but not culled by alpha.
void LightGlow_SetAdditiveState(Vexl::GeoPrimState* state);
