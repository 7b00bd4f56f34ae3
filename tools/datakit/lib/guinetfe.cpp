/*
 * Builds the network dialogs as trees of GuiObject values and returns them in a vector. Both start
 * from GuiDialog, which puts a background panel in as the first child, so controls are appended to
 * children and never assigned over it. Positions are relative to the dialog, and tab orders are
 * numbered by hand in the first dialog and by a running counter in the second.
 */
#include "tools/datakit/lib/guinetfe.h"

#include <string>

#include "tools/datakit/lib/guiscreen.h"

namespace datakit {

namespace {

// A pick list the dialog fills itself: bound to no set-up field, nothing from lists.ini.
GuiObject PickList(const std::string& tag, int order, int x, int y) {
    GuiObject list = GuiToggle(tag, x, y, 220, 28, order);
    // Added after GuiToggle has built the whole widget, so the rest of the toggle stays as for an
    // ordinary one.
    list.members.push_back({"ToggleButton.mbPopulateFromList", "0"});
    return list;
}

GuiObject Label(int number, const std::string& text, int x, int y) {
    GuiObject label = GuiWidget("<LABEL" + std::to_string(number) + ">", "GText", x, y, 140, 24);
    label.members.push_back({"GUI.mText", text});
    return label;
}

GuiObject CarSelection() {
    GuiObject dialog = GuiDialog("<CARSEL>", "ClientCarSelect", 120, 60, 400, 360, "CarSelKids.gui");
    GuiObject wheel = GuiWidget("<COLOUR>", "ColorWheel", 270, 10, 120, 140);
    wheel.members.push_back({"GUI.mStyle", "GS_TAB|GS_NOTIFY"});
    wheel.members.push_back({"GUI.mTabOrder", "1"});
    wheel.childrenFile = "CarSelColourKids.gui";
    // The swatches stack 40 pixels apart, at y 10, 50 and 90; the last ends at 126, inside the
    // wheel's height of 140.
    for (int i = 0; i < 3; ++i) {
        GuiObject swatch = GuiWidget("<c" + std::to_string(i) + ">", "GImageBox", 10, 10 + i * 40, 100, 36);
        swatch.members.push_back({"GImageBox.mBoxStyle", i == 1 ? "IBS_FILL|IBS_THINFRAME" : "IBS_FILL"});
        wheel.children.push_back(swatch);
    }
    GuiObject tranny = PickList("<TRANNY>", 2, 270, 160);
    // PickList makes toggles 220 wide, which from x 270 would reach 490 in a dialog 400 wide.
    // Narrowed to 120, the toggle ends at 390.
    GuiPlace(&tranny, 270, 160, 120, 28);
    for (GuiObject object : {GuiList("<CARLIST>", 10, 10, 250, 260, 20, {250}, "CarListColumns.gui", 0), wheel, tranny,
                             GuiButton("<SELECT>", 10, 300, 120, 28, "Select", 3),
                             GuiButton("<OBSERVE>", 140, 300, 120, 28, "Observe", 4),
                             GuiButton("<CANCEL>", 270, 300, 120, 28, "Cancel", 5)})
        dialog.children.push_back(object);
    return dialog;
}

GuiObject ServerSetUp() {
    GuiObject dialog = GuiDialog("<SERVER>", "ServerSetup", 80, 20, 480, 440, "ServerSetupKids.gui");
    const char* const rows[][2] = {
        {"<TRACK>", "Track"},     {"<DIRECTION>", "Direction"}, {"<RACETYPE>", "Race type"},
        {"<CLASS>", "Car class"}, {"<TLAPS>", "Laps"},          {"<TMAXCLIENTS>", "Players"},
        {"<COLLISIONS>", "Collisions"},
    };
    // The label is made before order is advanced, so a label and its control share a number. Seven
    // rows take y from 14 to 252 and order to 7; the two fields go on from there.
    int order = 0, y = 14;
    for (const auto& row : rows) {
        dialog.children.push_back(Label(order, row[1], 30, y));
        dialog.children.push_back(PickList(row[0], order++, 190, y));
        y += 34;
    }
    const char* const fields[][2] = {{"<SERVERNAME>", "Name"}, {"<PASSWORD>", "Password"}};
    for (const auto& field : fields) {
        dialog.children.push_back(Label(order, field[1], 30, y));
        dialog.children.push_back(GuiEditField(field[0], 190, y, 260, 24, order++));
        y += 34;
    }
    GuiObject dedicated = GuiButton("<DEDICATED>", 190, y, 220, 28, "Dedicated", order++);
    // The style entry written by GuiButton is replaced in place, so the member list does not carry
    // the same key twice.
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
