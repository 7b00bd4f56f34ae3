#include "source/sim/render/worldlightmanager.h"

// A late-afternoon sun from above and behind, a dim fill light and a faint back light, until
// the tracks' lighting files are read.
WorldLightManager::WorldLightManager()
    : m_lights{{{1.0f, 0.95f, 0.85f}, {0.267f, -0.802f, 0.535f}, 1.0f},
               {{0.45f, 0.5f, 0.6f}, {-0.577f, -0.577f, -0.577f}, 0.5f},
               {{0.2f, 0.2f, 0.2f}, {0.0f, 1.0f, 0.0f}, 0.25f}},
      m_ambientSky{0.35f, 0.38f, 0.45f},
      m_ambientGround{0.22f, 0.2f, 0.18f},
      m_sunPosition{-300.0f, 900.0f, -600.0f},
      m_carSunDirection{0.267f, -0.802f, 0.535f} {}

void WorldLightManager::ConvertColour(int red, int green, int blue, int alpha, float* out4) {
    out4[0] = float(red) / 255.0f;
    out4[1] = float(green) / 255.0f;
    out4[2] = float(blue) / 255.0f;
    out4[3] = float(alpha) / 255.0f;
}
