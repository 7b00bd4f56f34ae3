#include "tools/datakit/lib/guimsgbox.h"

#include <string>

#include "tools/datakit/lib/guiresources.h"
#include "tools/datakit/lib/guiscreen.h"

namespace datakit {

namespace {

struct BoxSize {
    int width, buttonWidth;
};
const BoxSize kNormal{320, 90};
const BoxSize kLarge{480, 120};
// Title band, then the text from kTextTop; the buttons sit kButtonGap below the text.
const int kTextTop = 36;
const int kButtonGap = 12;
const int kButtonHeight = 26;
const int kBottomMargin = 12;
// The text entry's field, and what the box adds around it.
const int kEditHeight = 20;
const int kEditMargins = 16;

GuiObject Text(const std::string& tag, int y, int width, int height, const std::string& style) {
    GuiObject text{tag, "GText", {}, {}, {}, {}, {}};
    text.members = {{"GUI.mBounds", GuiRect(0, y, width, height)}, {"GText.mTextStyle", style},
                    {"GText.mMargin", "10"}};
    return text;
}

GuiObject Button(int number, int x, int y, int width) {
    return GuiButton("<B" + std::to_string(number) + ">", x, y, width, kButtonHeight, "", number);
}

// Buttons side by side, centred in the box.
void AddButtons(GuiObject* box, int first, int count, int y, const BoxSize& size) {
    const int gap = 10;
    const int row = count * size.buttonWidth + (count - 1) * gap;
    for (int i = 0; i < count; ++i)
        box->children.push_back(Button(first + i, (size.width - row) / 2 + i * (size.buttonWidth + gap), y,
                                       size.buttonWidth));
}

GuiObject Box(const std::string& name, int width, int height) {
    GuiObject box = GuiDialog(name, "GMsgBox", (640 - width) / 2, 160, width, height, name + "Kids.gui");
    box.members.push_back({"GUI.mFont", "Message"});
    return box;
}

GuiObject MessageBox(int buttons, bool large) {
    const BoxSize& size = large ? kLarge : kNormal;
    const int buttonTop = kTextTop + kButtonGap;
    const int height = buttonTop + (buttons ? kButtonHeight + kBottomMargin : 0);
    GuiObject box = Box("Message" + std::to_string(buttons) + "b" + (large ? "_lg" : ""), size.width, height);
    box.children.push_back(Text("<TITLE>", 8, size.width, 20, "TS_CENTER"));
    box.children.push_back(Text("<TEXT>", kTextTop, size.width, 0, "TS_WORDWRAP|TS_CENTER"));
    AddButtons(&box, 0, buttons, buttonTop, size);
    return box;
}

// Title, text, the edit field below it and OK / Cancel as "<B1>" and "<B3>"; "<B2>" stays hidden.
// The box puts the edit field under the text and grows by the field and its margins, but moves
// the buttons down by the text alone: they stand that much lower from the start.
GuiObject InputBox() {
    const BoxSize& size = kNormal;
    const int buttonTop = kTextTop + kEditHeight + kEditMargins + kButtonGap;
    GuiObject box = Box("Generic2b1e", size.width, kTextTop + kButtonGap + kButtonHeight + kBottomMargin);
    box.children.push_back(Text("<TITLE>", 8, size.width, 20, "TS_CENTER"));
    box.children.push_back(Text("<TEXT>", kTextTop, size.width, 0, "TS_WORDWRAP|TS_CENTER"));
    GuiObject edit = GuiEditField("<EDIT>", 20, kTextTop, size.width - 40, kEditHeight, 0);
    edit.members.push_back({"GEditText.mMaxChars", "24"});
    box.children.push_back(edit);
    AddButtons(&box, 1, 3, buttonTop, size);
    return box;
}

// The profile dialogs: the name entry of a new profile (12 characters at most) and the chooser
// of a profile file, a toggle of the names with OK and Cancel.
GuiObject CreateProfileBox() {
    GuiObject box = InputBox();
    box.instance = "CreateProfile";
    box.childrenFile = "CreateProfileKids.gui";
    for (GuiObject& child : box.children)
        if (child.instance == "<EDIT>") child.members.back() = {"GEditText.mMaxChars", "12"};
    return box;
}

GuiObject LoadProfileBox() {
    const BoxSize& size = kNormal;
    const int buttonTop = kTextTop + 30 + kButtonGap;
    GuiObject box = Box("LoadProfile", size.width, buttonTop + kButtonHeight + kBottomMargin);
    box.children.push_back(Text("<TITLE>", 8, size.width, 20, "TS_CENTER"));
    box.children.push_back(Text("<TEXT>", kTextTop - 20, size.width, 20, "TS_CENTER"));
    box.children.push_back(GuiToggle("<PROFILES>", 20, kTextTop + 4, size.width - 40, 24, 0));
    box.children.push_back(Button(1, size.width / 2 - size.buttonWidth - 5, buttonTop, size.buttonWidth));
    box.children.push_back(Button(3, size.width / 2 + 5, buttonTop, size.buttonWidth));
    return box;
}

}  // namespace

std::vector<GuiObject> GuiMessageBoxes() {
    std::vector<GuiObject> boxes;
    for (bool large : {false, true})
        for (int buttons = 0; buttons <= 4; ++buttons) boxes.push_back(MessageBox(buttons, large));
    boxes.push_back(InputBox());
    boxes.push_back(CreateProfileBox());
    boxes.push_back(LoadProfileBox());
    return boxes;
}

}  // namespace datakit
