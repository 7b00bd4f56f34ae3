// The message boxes of "system\GDialogs.gui": "Message0b" to "Message4b" (one layout per button
// count, buttons "<B0>" up), their larger "_lg" twins, and the text-entry box "Generic2b1e".
// Each box holds a "<TITLE>" and a "<TEXT>"; the text starts with no height, so a box is as tall
// as its title and buttons until its text is laid out.
#pragma once

#include <vector>

#include "tools/datakit/lib/guilayout.h"

namespace datakit {

std::vector<GuiObject> GuiMessageBoxes();

}  // namespace datakit
