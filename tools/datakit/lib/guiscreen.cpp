/*
 * Makes the common widgets of screens and dialogs with their default members already set. The
 * functions start from GuiWidget, append name and value pairs to its member list, and return the
 * object by value for the caller to place in a parent's children. GuiToggle is built on GuiButton,
 * so a change to the button's defaults reaches toggles too. GuiAddStyle and GuiPlace instead alter
 * an object that already exists, finding the member by its name.
 */
#include "tools/datakit/lib/guiscreen.h"

#include "tools/datakit/lib/guiresources.h"

namespace datakit {

const char kGuiEscapeBack[] = "FE_KeyDownCancelToPrevious";

// The children file is named after the instance, so two screens need different instance names to
// keep their files apart. An empty keyHandler leaves the screen without a key handler.
GuiObject GuiScreen(const std::string& instance, const std::string& className, std::vector<GuiObject> children,
                    const std::string& keyHandler) {
    GuiObject screen = GuiWidget(instance, className, 0, 0, 640, 480);
    screen.members.push_back({"GUI.mPalette", kGuiButtonPalette});
    screen.childrenFile = instance + "Kids.gui";
    screen.children = std::move(children);
    if (!keyHandler.empty()) screen.handlers = {{"GEVENT_KEYDOWN", keyHandler}};
    return screen;
}

GuiObject GuiDialog(const std::string& instance, const std::string& className, int x, int y, int width, int height,
                    const std::string& childrenFile) {
    GuiObject dialog = GuiWidget(instance, className, x, y, width, height);
    dialog.members.push_back({"GUI.mPalette", kGuiButtonPalette});
    dialog.childrenFile = childrenFile;
    // The panel covers the dialog from its own corner at 0, 0 and is the first child. Callers
    // append their controls after it; assigning to children would remove it.
    dialog.children = {GuiPanel("<PANEL>", 0, 0, width, height, 0xFF303C60u, 0xFF141A2Cu)};
    return dialog;
}

// A negative tabOrder takes the button out of the tab sequence: both GS_TAB and the tab order
// member are left out, and GS_NOTIFY stays.
GuiObject GuiButton(const std::string& tag, int x, int y, int width, int height, const std::string& text,
                    int tabOrder, const std::string& handler) {
    GuiObject button = GuiWidget(tag, "GButton", x, y, width, height, text);
    button.members.push_back({"GUI.mStyle", tabOrder >= 0 ? "GS_TAB|GS_NOTIFY" : "GS_NOTIFY"});
    if (tabOrder >= 0) button.members.push_back({"GUI.mTabOrder", std::to_string(tabOrder)});
    // No button art in the demo set: the library's grey box with the text in it.
    button.members.push_back({"GButton.mButtonStyle", "BS_GREYBUTTON"});
    if (!handler.empty()) button.handlers = {{"BEVENT_PRESSED", handler}};
    return button;
}

GuiObject GuiToggle(const std::string& tag, int x, int y, int width, int height, int tabOrder) {
    GuiObject toggle = GuiButton(tag, x, y, width, height, "", tabOrder);
    // Only the class name changes, so the style, tab order and grey look set by GuiButton carry
    // over, including the rule for a negative tabOrder.
    toggle.className = "ToggleButton";
    GuiAddToggleTag(&toggle, width, height);
    return toggle;
}

// Flags are joined to the first style entry, so "GS_TAB" with "GS_HIDE" added becomes
// "GS_TAB|GS_HIDE". Flags already present are not looked for and would be repeated.
void GuiAddStyle(GuiObject* object, const std::string& flags) {
    for (auto& member : object->members)
        if (member.first == "GUI.mStyle") {
            member.second += "|" + flags;
            return;
        }
    object->members.push_back({"GUI.mStyle", flags});
}

// An object without a bounds member is left unchanged, and children keep their own bounds.
void GuiPlace(GuiObject* object, int x, int y, int width, int height) {
    for (auto& member : object->members)
        if (member.first == "GUI.mBounds") member.second = GuiRect(x, y, width, height);
}

GuiObject GuiTitle(const std::string& tag, int x, int y, int width, int height, const std::string& text) {
    GuiObject title = GuiWidget(tag, "GText", x, y, width, height, text);
    title.members.push_back({"GUI.mStyle", "GS_DISABLE"});
    title.members.push_back({"GText.mTextStyle", "TS_CENTER|TS_VCENTER"});
    title.members.push_back({"GUI.mFont", "Title"});
    title.members.push_back({"GUI.mColor", GuiColor(0xFFFFD040u)});
    return title;
}

GuiObject GuiTicker(const std::string& tag, int x, int y, int width, int height, int speed) {
    GuiObject ticker = GuiWidget(tag, "MTicker", x, y, width, height);
    ticker.members.push_back({"MTicker.mMaxMessages", "10"});
    ticker.members.push_back({"MTicker.mSpacing", "60"});
    // The speed is a whole number written with two decimals, so 40 becomes "40.00".
    ticker.members.push_back({"MTicker.mSpeed", std::to_string(speed) + ".00"});
    return ticker;
}

GuiObject GuiList(const std::string& tag, int x, int y, int width, int height, int rowHeight,
                  const std::vector<int>& columnWidths, const std::string& columnsFile, int tabOrder) {
    GuiObject list = GuiWidget(tag, "GListBox", x, y, width, height);
    list.members.push_back({"GUI.mStyle", tabOrder >= 0 ? "GS_TAB|GS_NOTIFY" : "GS_NOTIFY"});
    if (tabOrder >= 0) list.members.push_back({"GUI.mTabOrder", std::to_string(tabOrder)});
    list.members.push_back({"GUI.mPalette", kGuiLightPalette});
    list.members.push_back({"GListBox.mRowHeight", std::to_string(rowHeight)});
    list.childrenFile = columnsFile;
    // Columns are laid edge to edge: widths 220 and 160 give left edges 0 and 220. The widths are
    // not checked against the list's width, so the caller has to make them fit.
    int left = 0;
    for (size_t c = 0; c < columnWidths.size(); ++c) {
        GuiObject column = GuiWidget("<COLUMN" + std::to_string(c) + ">", "GText", left, 0, columnWidths[c], rowHeight);
        column.members.push_back({"GText.mTextStyle", "TS_VCENTER|TS_CLIP"});
        column.members.push_back({"GText.mMargin", "4"});
        list.children.push_back(column);
        left += columnWidths[c];
    }
    return list;
}

// Unlike GuiButton and GuiList, this has no case for a negative tabOrder; the field is put in the
// tab sequence with the number given.
GuiObject GuiEditField(const std::string& tag, int x, int y, int width, int height, int tabOrder) {
    GuiObject edit = GuiWidget(tag, "GEditText", x, y, width, height);
    edit.members.push_back({"GUI.mStyle", "GS_TAB|GS_NOTIFY"});
    edit.members.push_back({"GUI.mTabOrder", std::to_string(tabOrder)});
    edit.members.push_back({"GUI.mPalette", kGuiFieldPalette});
    edit.members.push_back({"GText.mTextStyle", "TS_VCENTER|TS_BACKGROUND|TS_OUTLINE|TS_CLIP"});
    edit.members.push_back({"GText.mMargin", "4"});
    return edit;
}

}  // namespace datakit
