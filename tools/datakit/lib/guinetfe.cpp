#include "tools/datakit/lib/guinetfe.h"

#include <string>

#include "tools/datakit/lib/guiscreen.h"

namespace datakit {

namespace {

const char* const kNotifyStyle = "GS_TAB|GS_NOTIFY";

// A pick list the dialog fills itself: bound to no set-up field, nothing from lists.ini.
GuiObject PickList(const std::string& tag, int order, int x, int y) {
    GuiObject list = GuiToggle(tag, x, y, 220, 28, order);
    list.members.push_back({"ToggleButton.mbPopulateFromList", "0"});
    return list;
}

GuiObject Label(int number, const std::string& text, int x, int y) {
    GuiObject label = GuiWidget("<LABEL" + std::to_string(number) + ">", "GText", x, y, 140, 24);
    label.members.push_back({"GUI.mText", text});
    return label;
}

GuiObject CarSelection() {
    GuiObject dialog = GuiWidget("<CARSEL>", "ClientCarSelect", 120, 60, 400, 360);
    dialog.childrenFile = "CarSelKids.gui";
    GuiObject cars = GuiWidget("<CARLIST>", "GListBox", 10, 10, 250, 260);
    cars.members.push_back({"GUI.mStyle", kNotifyStyle});
    cars.members.push_back({"GListBox.mRowHeight", "20"});
    cars.childrenFile = "CarListColumns.gui";
    cars.children = {GuiWidget("<COLUMN0>", "GText", 0, 0, 250, 20)};
    GuiObject wheel = GuiWidget("<COLOUR>", "ColorWheel", 270, 10, 120, 140);
    wheel.members.push_back({"GUI.mStyle", kNotifyStyle});
    wheel.childrenFile = "CarSelColourKids.gui";
    for (int i = 0; i < 3; ++i) wheel.children.push_back(GuiWidget("<c" + std::to_string(i) + ">", "GWidget", 10, 10 + i * 40, 100, 36));
    GuiObject tranny = PickList("<TRANNY>", 1, 270, 160);
    tranny.members[0].second = GuiRect(270, 160, 120, 28);
    dialog.children = {cars, wheel, tranny, GuiButton("<SELECT>", 10, 300, 120, 28, "Select", 2),
                       GuiButton("<OBSERVE>", 140, 300, 120, 28, "Observe", 3), GuiButton("<CANCEL>", 270, 300, 120, 28, "Cancel", 4)};
    return dialog;
}

GuiObject ServerSetUp() {
    GuiObject dialog = GuiWidget("<SERVER>", "ServerSetup", 80, 20, 480, 440);
    dialog.childrenFile = "ServerSetupKids.gui";
    const char* const rows[][2] = {
        {"<TRACK>", "Track"},     {"<DIRECTION>", "Direction"}, {"<RACETYPE>", "Race type"},
        {"<CLASS>", "Car class"}, {"<TLAPS>", "Laps"},          {"<TMAXCLIENTS>", "Players"},
        {"<COLLISIONS>", "Collisions"},
    };
    int order = 0, y = 10;
    for (const auto& row : rows) {
        dialog.children.push_back(Label(order, row[1], 10, y));
        dialog.children.push_back(PickList(row[0], order++, 160, y));
        y += 34;
    }
    const char* const fields[][2] = {{"<SERVERNAME>", "Name"}, {"<PASSWORD>", "Password"}};
    for (const auto& field : fields) {
        dialog.children.push_back(Label(order, field[1], 10, y));
        GuiObject edit = GuiWidget(field[0], "GEditText", 160, y, 300, 24);
        edit.members.push_back({"GUI.mStyle", kNotifyStyle});
        edit.members.push_back({"GUI.mTabOrder", std::to_string(order++)});
        dialog.children.push_back(edit);
        y += 34;
    }
    GuiObject dedicated = GuiButton("<DEDICATED>", 160, y, 220, 28, "Dedicated", order++);
    for (auto& member : dedicated.members)
        if (member.first == "GButton.mButtonStyle") member.second = "BS_GREYBUTTON|BS_CHECK|BS_AUTOBUTTON";
    dialog.children.push_back(dedicated);
    y += 40;
    dialog.children.push_back(GuiButton("<ACCEPT>", 60, y, 160, 28, "Accept", order++));
    dialog.children.push_back(GuiButton("<CANCEL>", 260, y, 160, 28, "Cancel", order++));
    return dialog;
}

}  // namespace

std::vector<GuiObject> GuiNetFrontEndDialogs() { return {CarSelection(), ServerSetUp()}; }

}  // namespace datakit
