#include "tools/datakit/lib/guiscreen.h"

#include "tools/datakit/lib/guiresources.h"

namespace datakit {

const char kGuiEscapeBack[] = "FE_KeyDownCancelToPrevious";

GuiObject GuiScreen(const std::string& instance, const std::string& className, std::vector<GuiObject> children,
                    const std::string& keyHandler) {
    GuiObject screen = GuiWidget(instance, className, 0, 0, 640, 480);
    screen.members.push_back({"GUI.mPalette", kGuiButtonPalette});
    screen.childrenFile = instance + "Kids.gui";
    screen.children = std::move(children);
    if (!keyHandler.empty()) screen.handlers = {{"GEVENT_KEYDOWN", keyHandler}};
    return screen;
}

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

void GuiPlace(GuiObject* object, int x, int y, int width, int height) {
    for (auto& member : object->members)
        if (member.first == "GUI.mBounds") member.second = GuiRect(x, y, width, height);
}

GuiObject GuiTicker(const std::string& tag, int x, int y, int width, int height) {
    GuiObject ticker = GuiWidget(tag, "MTicker", x, y, width, height);
    ticker.members.push_back({"MTicker.mMaxMessages", "10"});
    ticker.members.push_back({"MTicker.mSpacing", "60"});
    ticker.members.push_back({"MTicker.mSpeed", "1.00"});
    return ticker;
}

}  // namespace datakit
