#include "tools/datakit/lib/guiflow.h"

#include <string>

#include "tools/datakit/lib/guiresources.h"

namespace datakit {

namespace {
const char* const kStyle = "GS_TAB|GS_NOTIFY";

GuiObject FlowButton(const std::string& tag, const std::string& className, int tab, int x, int y,
                     const std::string& text) {
    GuiObject button = GuiWidget(tag, className, x, y, 120, 30);
    button.members.push_back({"GUI.mStyle", kStyle});
    button.members.push_back({"GButton.mButtonStyle", "BS_GREYBUTTON"});
    button.members.push_back({"GUI.mTabOrder", std::to_string(tab)});
    button.members.push_back({"GUI.mText", text});
    return button;
}

GuiObject BackButton(int tab) {
    GuiObject back = FlowButton("<BACK>", "GButton", tab, 20, 400, "Back");
    back.handlers = {{"BEVENT_PRESSED", "FE_PreviousScreen"}};
    return back;
}

GuiObject Ticker() {
    GuiObject ticker = GuiWidget("<FOCUS_STATE>", "MTicker", 0, 440, 640, 24);
    ticker.members.push_back({"MTicker.mMaxMessages", "10"});
    ticker.members.push_back({"MTicker.mSpacing", "60"});
    ticker.members.push_back({"MTicker.mSpeed", "1.00"});
    return ticker;
}

GuiObject FlowScreen(const std::string& instance, const std::string& className, std::vector<GuiObject> kids) {
    GuiObject screen = GuiWidget(instance, className, 0, 0, 640, 480);
    screen.members.push_back({"GUI.mPalette", kGuiButtonPalette});
    screen.childrenFile = instance + "Kids.gui";
    screen.children = std::move(kids);
    screen.handlers = {{"GEVENT_KEYDOWN", "FE_KeyDownCancelToPrevious"}};
    return screen;
}

}  // namespace

void GuiAddSpinParts(GuiObject* spin, int width, int height) {
    const int arrow = height + 12;
    GuiObject text = GuiWidget("<t0>", "GText", arrow, 0, width - 2 * arrow, height);
    text.members.push_back({"GText.mTextStyle", "TS_CENTER|TS_VCENTER"});
    text.members.push_back({"GUI.mPalette", kGuiLightPalette});
    spin->children = {text};
    const char* const arrows[][2] = {{"<bL>", "<"}, {"<bR>", ">"}};
    for (int i = 0; i < 2; ++i) {
        GuiObject button = GuiWidget(arrows[i][0], "GButton", i ? width - arrow : 0, 0, arrow, height, arrows[i][1]);
        button.members.push_back({"GUI.mStyle", "GS_NOTIFY"});
        button.members.push_back({"GButton.mButtonStyle", "BS_GREYBUTTON"});
        spin->children.push_back(button);
    }
    spin->childrenFile = "Spin" + std::to_string(width) + "x" + std::to_string(height) + "Kids.gui";
}

namespace {

// The race type chooses the set-up page; the race button goes on to the track selection, which
// the screen allows only when its page is ready.
GuiObject SingleChallenge() {
    GuiObject spin = GuiWidget("<RACETYPE>", "TypeSpinCtl", 20, 20, 300, 28);
    spin.members.push_back({"GUI.mStyle", kStyle});
    spin.members.push_back({"GUI.mTabOrder", "0"});
    spin.members.push_back({"TypeSpinCtl.m_DataEnum", "kSingleChallengeView"});
    spin.members.push_back({"TypeSpinCtl.m_listtype", "<CHALLENGE_TYPE>"});
    GuiAddSpinParts(&spin, 300, 28);
    GuiObject view = GuiWidget("<VIEW>", "TZ2SingleChallengeView", 40, 60, 560, 300);
    GuiObject race = FlowButton("<RACE>", "CmnScreenNav", 20, 500, 400, "Race");
    race.members.push_back({"CmnScreenNav.mNextScreen", "TrackSelect"});
    race.members.push_back({"CmnScreenNav.mNextScreenClass", "TrackSelectScreen"});
    for (auto& member : race.members)
        if (member.first == "GUI.mBounds") member.second = GuiRect(500, 400, 120, 30);
    return FlowScreen("SingleChallenge", "SingleChallengeScreen", {spin, view, race, BackButton(21), Ticker()});
}

}  // namespace

void GuiFlowLayouts(std::vector<GuiObject>* all) {
    all->push_back(SingleChallenge());
}

}  // namespace datakit
