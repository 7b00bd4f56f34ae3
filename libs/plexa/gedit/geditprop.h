// The text forms the layout editor's property list stores for edited values.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/guistr.h"
#include "libs/plexa/include/gui/gtypes.h"

GUIStr GEdit_ColorText(uint32_t argb);
GVector GEdit_ReadVector(const GUIStr& text);
GUIStr GEdit_VectorText(const GVector& v);
