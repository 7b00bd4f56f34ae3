// The graphics library's side of the platform's fonts: the shape format font shapes are
// converted to, and the font driver that draws them.
#pragma once

#include <cstdint>

struct FONTDRIVER;

namespace Vexl {

void Font_SetShapeType(uint32_t type);
uint32_t Font_GetShapeType();
// The driver table the game installs into the platform's font system.
const FONTDRIVER* Font_GetDriver();

}  // namespace Vexl
