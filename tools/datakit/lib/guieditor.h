// The layout editor's own layouts: its interface "<IEditor>" (class GInterface) for
// "System\GInterface.gui", with the desktop, "The Screen", the editor window, its tree panel,
// its command buttons and its status panel, and the sixteen dialogs of "Edit\EditDialogs.gui".
#pragma once

#include <string>
#include <vector>

#include "tools/datakit/lib/big.h"
#include "tools/datakit/lib/guilayout.h"
#include "tools/datakit/lib/guiresources.h"

namespace datakit {

extern const char* const kGuiEditorDialogFile;  // "Edit\EditDialogs.gui"

// The editor's own font, "Editor text" (small enough for its buttons' labels and its property
// list's keys), for the front end's fonts.gdc.
std::vector<GuiFontSpec> GuiEditorFonts();
// "<IEditor>" with its whole tree below it.
GuiObject GuiEditorInterface();
std::vector<GuiObject> GuiEditorDialogs();
// "System\GInterface.gui" holding only the editor, and the dialogs' file, each with its
// children files, appended to files.
bool GuiEditorFiles(std::vector<BigEntry>* files, std::string* error);

}  // namespace datakit
