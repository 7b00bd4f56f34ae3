// The questions and notices the menu screens show in a message box. Tests answer them in place
// of a modal run.
#pragma once

#include <cstdint>
#include <functional>

#include "libs/plexa/include/gui/guistr.h"

// Runs a box of the style (see msgbox.h) and gives its result: 2 yes or OK, 3 no or cancel.
int ScreenBox_Show(const GUIStr& text, const GUIStr& title, uint32_t style);
// Test seam: answers every box instead of showing it; an empty function shows them again.
void ScreenBox_SetHook(std::function<int(const GUIStr& text, const GUIStr& title, uint32_t style)> hook);
