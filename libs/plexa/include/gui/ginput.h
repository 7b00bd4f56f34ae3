// The GUI's input devices: raw key, button and mouse states turned into events.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gtypes.h"

// Where the mouse was at its last poll, in view coordinates.
const GPoint& GUI_GetMousePos();
