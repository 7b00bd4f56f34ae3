// The front end's own layouts in the demo data: the title dialog in "system\GDialogs.gui" and
// the main menu in "System\GInterface.gui", each with its children file, French twins included.
#pragma once

#include <string>
#include <vector>

#include "tools/datakit/lib/big.h"
#include "tools/datakit/lib/guilayout.h"

namespace datakit {

// "LoadScreen" and "LoadScreenF" of class TitleScreen, with the "<PRESS>" prompt.
std::vector<GuiObject> GuiTitleDialogs();
// "Main" and "MainF" of class MainMenu: a button per game mode (quick race first), an exit
// button and the "<TITLEDATA>" ticker that shows the focused button's tip.
std::vector<GuiObject> GuiMainMenus();
// Both layout files with their children files, as archive entries appended to files.
bool GuiFrontEndFiles(std::vector<BigEntry>* files, std::string* error);

}  // namespace datakit
