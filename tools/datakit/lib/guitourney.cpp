#include "tools/datakit/lib/guitourney.h"

#include <cstdint>
#include <string>

#include "tools/datakit/lib/guiscreen.h"

namespace datakit {

namespace {

GuiObject TourneyStatus() {
    // Rank, driver, race time, best lap, race points, total points.
    GuiObject list = GuiList("<LIST>", 40, 110, 560, 250, 20, {40, 200, 100, 100, 60, 60}, "TourneyListKids.gui");
    return GuiScreen("TourneyStatus", "TourneyStatus",
                     {GuiWidget("tx01b", "GText", 40, 20, 560, 30), GuiWidget("<RACE>", "GText", 40, 56, 280, 24),
                      GuiWidget("<TRACK>", "GText", 320, 56, 280, 24), list, GuiTicker("<READER>", 0, 440, 640, 24),
                      GuiButton("Back", 60, 380, 160, 30, "Back", 1), GuiButton("Next", 420, 380, 160, 30, "Next", 0)},
                     "");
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
    return GuiScreen("QuickRaceLoad", "QuickRaceLoadingScreen", kids, "");
}

GuiObject Background(const std::string& instance, const std::string& text) {
    return GuiScreen(instance, "GWidget", {GuiWidget("<LOADING>", "GText", 220, 120, 200, 30, text)}, "");
}

// The chosen replay in a field under the title; Down or the arrow button opens the list of all.
GuiObject Replay() {
    GuiObject list = GuiEditField("<REPLAYS>", 160, 120, 320, 30, 0);
    list.className = "PC_PickList";
    list.members.push_back({"PC_PickList.mLabel", "v"});
    list.childrenFile = "ReplayListKids.gui";
    list.children = {GuiList("<LIST>", 0, 30, 320, 100, 20, {320}, "ReplayListColumns.gui"),
                     GuiButton("<BUTTON>", 290, 0, 30, 30, "", -1)};
    return GuiScreen("Replay", "ReplayScreen",
                     {GuiTitle("<TITLE>", 0, 60, 640, 40, "Replays"), list, GuiButton("<VIEW>", 140, 380, 160, 30, "View", 1),
                      GuiButton("<DELETE>", 340, 380, 160, 30, "Delete", 2),
                      GuiButton("<BACK>", 20, 420, 160, 30, "Back", 3, "FE_PreviousScreen")});
}

}  // namespace

std::vector<GuiObject> GuiTourneyLayouts() {
    return {TourneyStatus(), QuickRaceLoad(), Background("RaceLoadingBackground", "Loading"),
            Background("RaceLoadingBackgroundF", "Chargement"), Replay()};
}

}  // namespace datakit
