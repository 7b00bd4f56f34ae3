// GUI layout files (".gui"): INI text with one section per object, named "instance.class";
// its keys are the object's members ("GUI.mBounds=[0, 0] 640, 480"), "CHILDREN" names the file
// of its children, "*EVENT=handler" hooks a named handler and "#EVENT=command" a command.
//
// A layout is written as a tree: an object's children go into its children file, and
// that file's objects may have children files of their own. The whole tree comes out as a
// list of files, written loose under a folder or packed into one BIG archive, e.g.
//
//   datakit::GuiObject dialog{"Main", "GDialog"};
//   dialog.members = {{"GUI.mStyle", "GS_MODAL"}, {"GUI.mBounds", datakit::GuiRect(0, 0, 320, 200)}};
//   dialog.childrenFile = "MainKids.gui";
//   dialog.children.push_back({"<OK>", "GButton", {{"GUI.mStyle", "GS_NOTIFY|GS_TAB"}}});
//   datakit::GuiWriteLoose(folder, "Main.gui", {dialog}, &error);
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/datakit/lib/big.h"

namespace datakit {

typedef std::vector<std::pair<std::string, std::string>> GuiKeys;

struct GuiObject {
    std::string instance;   // "<OK>"; the part before the section name's first "."
    std::string className;  // the registered class, "GButton"
    GuiKeys members;        // member key and value text, in order
    GuiKeys handlers = {};  // event name and handler name: written "*EVENT=handler"
    GuiKeys commands = {};  // event name and command name: written "#EVENT=command"
    std::string childrenFile = {};  // the "CHILDREN" key; the children below go there
    std::vector<GuiObject> children = {};
    // A script object's text: packed beside the layout under scriptFile, which the
    // "GScript.mScript" key names.
    std::string scriptFile = {}, scriptText = {};
};

// The text forms the library reads.
std::string GuiRect(int x, int y, int width, int height);  // "[x, y] w, h"
std::string GuiPoint(int x, int y);                         // "[x, y]"
std::string GuiColor(uint32_t argb);                        // "[a, r, g, b]"

// An object of the class at its bounds, with its text when one is given.
GuiObject GuiWidget(const std::string& instance, const std::string& className, int x, int y, int width, int height,
                    const std::string& text = "");

// A drawn background behind its parent's other children (it takes no input): a fill shaded from
// the top colour to the bottom one, with a thin frame.
GuiObject GuiPanel(const std::string& instance, int x, int y, int width, int height, uint32_t top, uint32_t bottom);

// A list's columns: a cell template per column, side by side from the left, a row high (a list
// without them draws no text). With checks, the first column starts with the box its rows'
// check marks show in (a click there checks or clears the row).
GuiObject GuiWithColumns(GuiObject list, const std::vector<int>& widths, int rowHeight, bool checks = false);

// A toggle's "<TAG>" child: the chosen item's text, centred across the whole toggle.
void GuiAddToggleTag(GuiObject* toggle, int width, int height);

// The INI text of one layout file.
std::string GuiFileText(const std::vector<GuiObject>& objects);
// The file and every children file below it, each once, as archive entries. False when two
// objects give one children file different contents.
bool GuiLayoutFiles(const std::string& fileName, const std::vector<GuiObject>& objects,
                    std::vector<BigEntry>* files, std::string* error);
// Loose under folder (backslashes in file names become folders), or as a BIG archive.
bool GuiWriteLoose(const std::string& folder, const std::string& fileName, const std::vector<GuiObject>& objects,
                   std::string* error);
bool GuiWriteBig(const std::string& archive, const std::string& fileName, const std::vector<GuiObject>& objects,
                 std::string* error);

}  // namespace datakit
