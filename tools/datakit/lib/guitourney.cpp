#include "tools/datakit/lib/guitourney.h"

#include <cstdint>
#include <string>

namespace datakit {

namespace {

GuiObject Button(const std::string& tag, int x, int y, int tabOrder, const std::string& text) {
    GuiObject button = GuiWidget(tag, "GButton", x, y, 160, 30, text);
    button.members.push_back({"GUI.mStyle", "GS_TAB|GS_NOTIFY"});
    button.members.push_back({"GButton.mButtonStyle", "BS_GREYBUTTON"});
    button.members.push_back({"GUI.mTabOrder", std::to_string(tabOrder)});
    return button;
}

GuiObject Screen(const std::string& instance, const std::string& className, std::vector<GuiObject> children) {
    GuiObject screen = GuiWidget(instance, className, 0, 0, 640, 480);
    screen.childrenFile = instance + "Kids.gui";
    screen.children = std::move(children);
    return screen;
}

GuiObject TourneyStatus() {
    GuiObject list = GuiWidget("<LIST>", "GListBox", 40, 110, 560, 250);
    list.members.push_back({"GListBox.mRowHeight", "20"});
    list.childrenFile = "TourneyListKids.gui";
    // Rank, driver, race time, best lap, race points, total points.
    static const int kWidths[] = {40, 200, 100, 100, 60, 60};
    int left = 0;
    for (int c = 0; c < 6; ++c) {
        list.children.push_back(GuiWidget("<COLUMN" + std::to_string(c) + ">", "GText", left, 0, kWidths[c], 20));
        left += kWidths[c];
    }
    GuiObject ticker = GuiWidget("<READER>", "MTicker", 0, 440, 640, 24);
    ticker.members.push_back({"MTicker.mMaxMessages", "10"});
    ticker.members.push_back({"MTicker.mSpacing", "60"});
    return Screen("TourneyStatus", "TourneyStatus",
                  {GuiWidget("tx01b", "GText", 40, 20, 560, 30), GuiWidget("<RACE>", "GText", 40, 56, 280, 24),
                   GuiWidget("<TRACK>", "GText", 320, 56, 280, 24), list, ticker, Button("Back", 60, 380, 1, "Back"),
                   Button("Next", 420, 380, 0, "Next")});
}

// A filled box of one colour: the bar, its back and the dots.
GuiObject Box(const std::string& tag, int x, int y, int w, int h, uint32_t argb) {
    GuiObject box = GuiWidget(tag, "GImageBox", x, y, w, h);
    box.members.push_back({"GUI.mColor", GuiColor(argb)});
    box.members.push_back({"GImageBox.mBoxStyle", "IBS_FILL"});
    return box;
}

GuiObject QuickRaceLoad() {
    // The white dot fades in with the progress; the red dot shows while the cabinet's input runs.
    GuiObject white = Box("<WHITEDOT>", 600, 430, 12, 12, 0x00FFFFFF);
    GuiObject red = Box("<REDDOT>", 580, 430, 12, 12, 0xFFFF2020);
    GuiObject tip = GuiWidget("<TIP>", "GText", 60, 300, 520, 40);
    tip.handlers = {{"GEVENT_BEGIN", "Loading_QvTip"}};
    // A tip longer than the line wraps inside the box's width.
    tip.members.push_back({"GText.mTextStyle", "TS_WORDWRAP"});
    std::vector<GuiObject> kids = {Box("<BACK>", 120, 400, 400, 12, 0xFF303030), Box("<BAR>", 120, 400, 0, 12, 0xFFE0C040),
                                   white, red, tip};
    // Each label shows the action on its stick or thumb button, beside the caption naming it.
    const char* const labels[] = {"<AXIS_0_X>", "<AXIS_1_X>", "<RIGHT_THUMB_UP>", "<RIGHT_THUMB_DOWN>"};
    const char* const captions[] = {"Stick 1:", "Stick 2:", "Right stick up:", "Right stick down:"};
    for (int i = 0; i < 4; ++i) {
        const int x = 60 + (i % 2) * 260, y = 200 + (i / 2) * 30;
        kids.push_back(GuiWidget("<CAPTION" + std::to_string(i) + ">", "GText", x, y, 135, 24, captions[i]));
        GuiObject label = GuiWidget(labels[i], "GText", x + 135, y, 115, 24);
        label.handlers = {{"GEVENT_BEGIN", "Loading_ControllerSetting"}};
        kids.push_back(label);
    }
    return Screen("QuickRaceLoad", "QuickRaceLoadingScreen", kids);
}

GuiObject Background(const std::string& instance, const std::string& text) {
    return Screen(instance, "GWidget", {GuiWidget("<LOADING>", "GText", 220, 120, 200, 30, text)});
}

GuiObject Replay() {
    GuiObject list = GuiWidget("<REPLAYS>", "PC_PickList", 160, 120, 320, 30);
    list.members.push_back({"GUI.mStyle", "GS_TAB|GS_NOTIFY"});
    list.members.push_back({"GUI.mTabOrder", "0"});
    // A pick list shows its entries in a list box child and opens it with a button child.
    list.childrenFile = "ReplayListKids.gui";
    GuiObject entries = GuiWidget("<LIST>", "GListBox", 0, 30, 320, 100);
    entries.members.push_back({"GListBox.mRowHeight", "20"});
    list.children = {entries, GuiWidget("<BUTTON>", "GButton", 290, 0, 30, 30)};
    GuiObject back = Button("<BACK>", 20, 420, 3, "Back");
    back.handlers = {{"BEVENT_PRESSED", "FE_PreviousScreen"}};
    GuiObject screen = Screen("Replay", "ReplayScreen", {list, Button("<VIEW>", 140, 380, 1, "View"),
                                                         Button("<DELETE>", 340, 380, 2, "Delete"), back});
    screen.handlers = {{"GEVENT_KEYDOWN", "FE_KeyDownCancelToPrevious"}};
    return screen;
}

}  // namespace

std::vector<GuiObject> GuiTourneyLayouts() {
    return {TourneyStatus(), QuickRaceLoad(), Background("RaceLoadingBackground", "Loading"),
            Background("RaceLoadingBackgroundF", "Chargement"), Replay()};
}

}  // namespace datakit
