/*
 * Builds trees of GuiObject from small helpers and turns them into INI text held as archive
 * entries. Each object becomes one section, and its children become a separate file that the
 * section names. The walk starts at the root file and adds a file before the files below it, so a
 * parent precedes its children in the list. Files are matched by name: equal text is stored once,
 * different text under one name stops the walk with an error. The two writers collect the whole
 * tree in memory first and write only when that succeeds.
 */
#include "tools/datakit/lib/guilayout.h"

#include "tools/datakit/lib/inifile.h"

namespace datakit {

std::string GuiRect(int x, int y, int width, int height) {
    return "[" + std::to_string(x) + ", " + std::to_string(y) + "] " + std::to_string(width) + ", " +
           std::to_string(height);
}

GuiObject GuiWidget(const std::string& instance, const std::string& className, int x, int y, int width, int height,
                    const std::string& text) {
    GuiObject object;
    object.instance = instance;
    object.className = className;
    object.members = {{"GUI.mBounds", GuiRect(x, y, width, height)}};
    // Empty text leaves the key out altogether instead of writing it with an empty value.
    if (!text.empty()) object.members.push_back({"GUI.mText", text});
    return object;
}

GuiObject GuiWithColumns(GuiObject list, const std::vector<int>& widths, int rowHeight, bool checks) {
    // The check box's 18 units come out of the first column, so later columns stay where they are
    // without checks. Widths {100, 50} with checks give column 0 at 18, 82 wide, and column 1 at
    // 100, 50 wide. The first width must therefore exceed 18 when checks is set.
    const int box = checks ? 18 : 0;
    int left = box;
    for (size_t c = 0; c < widths.size(); ++c) {
        const int width = c == 0 ? widths[c] - box : widths[c];
        list.children.push_back(GuiWidget("<COLUMN" + std::to_string(c) + ">", "GText", left, 0, width, rowHeight));
        left += width;
    }
    if (checks) {
        list.children.push_back(GuiWidget("<CHECK0>", "GText", 0, 0, box, rowHeight, "[x]"));
        list.children.push_back(GuiWidget("<UNCHECK0>", "GText", 0, 0, box, rowHeight, "[ ]"));
        list.members.push_back({"GListBox.mListStyle", "LS_CHECKSELECT"});
    }
    return list;
}

GuiObject GuiPanel(const std::string& instance, int x, int y, int width, int height, uint32_t top, uint32_t bottom) {
    GuiObject panel = GuiWidget(instance, "GImageBox", x, y, width, height);
    panel.members.push_back({"GUI.mStyle", "GS_DISABLE|GS_OVERLAP"});
    panel.members.push_back({"GUI.mZOrder", "100"});
    panel.members.push_back({"GUI.mLayout", "LAYOUT_SIZETOPARENT"});
    panel.members.push_back({"GImageBox.mBoxStyle", "IBS_FILL|IBS_GOURAUD|IBS_THINFRAME"});
    // Both upper corners share one colour and both lower corners the other, so the shade changes
    // only from top to bottom.
    panel.members.push_back({"GImageBox.mColorUL", GuiColor(top)});
    panel.members.push_back({"GImageBox.mColorUR", GuiColor(top)});
    panel.members.push_back({"GImageBox.mColorBL", GuiColor(bottom)});
    panel.members.push_back({"GImageBox.mColorBR", GuiColor(bottom)});
    return panel;
}

void GuiAddToggleTag(GuiObject* toggle, int width, int height) {
    GuiObject tag = GuiWidget("<TAG>", "GText", 0, 0, width, height);
    tag.members.push_back({"GText.mTextStyle", "TS_CENTER|TS_VCENTER"});
    // The size is part of the file name because the tag's text depends on it: toggles of equal
    // size share one file, and those of different sizes don't collide in AddText.
    toggle->childrenFile = "ToggleTag" + std::to_string(width) + "x" + std::to_string(height) + "Kids.gui";
    toggle->children = {tag};
}

std::string GuiPoint(int x, int y) { return "[" + std::to_string(x) + ", " + std::to_string(y) + "]"; }

std::string GuiColor(uint32_t argb) {
    // The shifts bind tighter than the masks, so each byte is isolated before printing: 0xFF000000
    // gives "[255, 0, 0, 0]".
    return "[" + std::to_string(argb >> 24) + ", " + std::to_string(argb >> 16 & 0xFF) + ", " +
           std::to_string(argb >> 8 & 0xFF) + ", " + std::to_string(argb & 0xFF) + "]";
}

namespace {
// Empty file names write no key. Repeated events are kept as separate keys, in the order given.
IniSection SectionOf(const GuiObject& object) {
    IniSection section{object.instance + "." + object.className, {}};
    if (!object.childrenFile.empty()) section.keys.emplace_back("CHILDREN", object.childrenFile);
    if (!object.scriptFile.empty()) section.keys.emplace_back("GScript.mScript", object.scriptFile);
    for (const auto& key : object.members) section.keys.push_back(key);
    for (const auto& [event, handler] : object.handlers) section.keys.emplace_back("*" + event, handler);
    for (const auto& [event, command] : object.commands) section.keys.emplace_back("#" + event, command);
    return section;
}

// False when the name holds other text already; true (and nothing added) when the same.
bool AddText(const std::string& name, const std::string& text, std::vector<BigEntry>* files, bool* added,
             std::string* error) {
    *added = false;
    for (const BigEntry& file : *files)
        if (file.name == name) {
            // The comparison is byte for byte, so the same keys in another order count as
            // different text.
            if (std::string(file.data.begin(), file.data.end()) == text) return true;
            *error = "two different files for " + name;
            return false;
        }
    files->push_back({name, Bytes(text.begin(), text.end())});
    *added = true;
    return true;
}

bool AddFile(const std::string& name, const std::vector<GuiObject>& objects, std::vector<BigEntry>* files,
             std::string* error) {
    bool added;
    if (!AddText(name, GuiFileText(objects), files, &added, error)) return false;
    if (!added) return true;
    for (const GuiObject& object : objects) {
        if (!object.scriptFile.empty() && !AddText(object.scriptFile, object.scriptText, files, &added, error))
            return false;
        // Children are reached only through childrenFile; an object that has children but no file
        // name for them writes none.
        if (!object.childrenFile.empty() && !AddFile(object.childrenFile, object.children, files, error))
            return false;
    }
    return true;
}
}  // namespace

std::string GuiFileText(const std::vector<GuiObject>& objects) {
    std::vector<IniSection> sections;
    for (const GuiObject& object : objects) sections.push_back(SectionOf(object));
    return IniText(sections);
}

bool GuiLayoutFiles(const std::string& fileName, const std::vector<GuiObject>& objects,
                    std::vector<BigEntry>* files, std::string* error) {
    // Earlier entries are dropped, so a caller joining several layouts needs a separate vector for
    // each call.
    files->clear();
    return AddFile(fileName, objects, files, error);
}

bool GuiWriteLoose(const std::string& folder, const std::string& fileName, const std::vector<GuiObject>& objects,
                   std::string* error) {
    std::vector<BigEntry> files;
    return GuiLayoutFiles(fileName, objects, &files, error) && BigWriteTwins(folder, files, error);
}

bool GuiWriteBig(const std::string& archive, const std::string& fileName, const std::vector<GuiObject>& objects,
                 std::string* error) {
    std::vector<BigEntry> files;
    return GuiLayoutFiles(fileName, objects, &files, error) && BigWriteFile(archive, files, BigOptions(), error);
}

}  // namespace datakit
