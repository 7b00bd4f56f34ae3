#include "source/game_objects/special_effects/sunlightglow.h"

#include <cstring>

#include "source/sim/gob_manager/levelmanager.h"

void SunLightGlow::Init(const LevelLocator* locator, void* shapes, float size, const float colour[4]) {
    if (locator) std::memcpy(m_position, locator->position, sizeof(m_position));
    m_shapes = shapes;
    m_size = size;
    std::memcpy(m_colour, colour, sizeof(m_colour));
}
