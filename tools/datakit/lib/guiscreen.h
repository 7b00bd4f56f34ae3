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

// A dialog over a screen: the button palette and a dark blue panel behind its children, which go
// into childrenFile.
GuiObject GuiDialog(const std::string& instance, const std::string& className, int x, int y, int width, int height,
                    const std::string& childrenFile);

// A grey button at its bounds with its text (none when empty). A tab order of 0 or more makes it a
// tab stop in that order; a negative one leaves it out of the keyboard's way (a spin's arrows).
// handler, when given, answers BEVENT_PRESSED.
GuiObject GuiButton(const std::string& tag, int x, int y, int width, int height, const std::string& text,
                    int tabOrder, const std::string& handler = "");

// A toggle: a grey button that shows its chosen entry centred in it (its "<TAG>" child) and steps
// through its entries when pressed or with Left and Right.
GuiObject GuiToggle(const std::string& tag, int x, int y, int width, int height, int tabOrder);

// Further style flags ("GS_NOSCROLL") joined to the object's own.
void GuiAddStyle(GuiObject* object, const std::string& flags);

// The button's bounds moved to the given ones.
void GuiPlace(GuiObject* object, int x, int y, int width, int height);

// A screen's title: large gold letters centred in the bounds, taking no input.
GuiObject GuiTitle(const std::string& tag, int x, int y, int width, int height, const std::string& text);

// A ticker of up to ten messages, 60 units apart, moving at the speed (1 a slow drift).
GuiObject GuiTicker(const std::string& tag, int x, int y, int width, int height, int speed = 1);

// A list box of rows rowHeight high whose cells are drawn through one text column per width, left
// to right, in light letters on the dark screen (the selected row on a blue bar); the columns go
// into columnsFile. A tab order of 0 or more makes it a tab stop in that order.
GuiObject GuiList(const std::string& tag, int x, int y, int width, int height, int rowHeight,
                  const std::vector<int>& columnWidths, const std::string& columnsFile, int tabOrder = -1);

// A one-line edit field: light letters on a dark field with a thin frame, a tab stop in its order.
GuiObject GuiEditField(const std::string& tag, int x, int y, int width, int height, int tabOrder);

}  // namespace datakit
