// The pieces every demo front-end screen is made of, so that all of them look and answer alike:
// a screen fills the 640 x 480 layout and hands its children the button palette (dark letters on
// the library's grey buttons, dark red on the focused one); a button is the library's grey box
// with its text in it; a ticker runs its messages along a line of the screen.
#pragma once

#include <string>
#include <vector>

#include "tools/datakit/lib/guilayout.h"

namespace datakit {

// The key handler of most screens: Esc goes back to the screen before.
extern const char kGuiEscapeBack[];

// A full-screen layout of the class, its children in "<instance>Kids.gui", with the button palette;
// keyHandler answers GEVENT_KEYDOWN (none when empty).
GuiObject GuiScreen(const std::string& instance, const std::string& className, std::vector<GuiObject> children,
                    const std::string& keyHandler = kGuiEscapeBack);

// A grey button at its bounds with its text (none when empty). A tab order of 0 or more makes it a
// tab stop in that order; a negative one leaves it out of the keyboard's way (a spin's arrows).
// handler, when given, answers BEVENT_PRESSED.
GuiObject GuiButton(const std::string& tag, int x, int y, int width, int height, const std::string& text,
                    int tabOrder, const std::string& handler = "");

// The button's bounds moved to the given ones.
void GuiPlace(GuiObject* object, int x, int y, int width, int height);

// A ticker of up to ten messages, 60 units apart.
GuiObject GuiTicker(const std::string& tag, int x, int y, int width, int height);

}  // namespace datakit
