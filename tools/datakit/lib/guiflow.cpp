#include "tools/datakit/lib/guiflow.h"

#include <string>

#include "tools/datakit/lib/guiresources.h"
#include "tools/datakit/lib/guiscreen.h"

namespace datakit {

void GuiAddSpinParts(GuiObject* spin, int width, int height) {
    const int arrow = height + 12;
    GuiObject text = GuiWidget("<t0>", "GText", arrow, 0, width - 2 * arrow, height);
    text.members.push_back({"GText.mTextStyle", "TS_CENTER|TS_VCENTER"});
    text.members.push_back({"GUI.mPalette", kGuiLightPalette});
    spin->children = {text};
    const char* const arrows[][2] = {{"<bL>", "<"}, {"<bR>", ">"}};
    for (int i = 0; i < 2; ++i)
        spin->children.push_back(GuiButton(arrows[i][0], i ? width - arrow : 0, 0, arrow, height, arrows[i][1], -1));
    spin->childrenFile = "Spin" + std::to_string(width) + "x" + std::to_string(height) + "Kids.gui";
}

namespace {

// The race type chooses the set-up page; the race button goes on to the track selection, which
// the screen allows only when its page is ready.
GuiObject SingleChallenge() {
    GuiObject spin = GuiWidget("<RACETYPE>", "TypeSpinCtl", 20, 20, 300, 28);
    spin.members.push_back({"GUI.mStyle", "GS_TAB|GS_NOTIFY"});
    spin.members.push_back({"GUI.mTabOrder", "0"});
    spin.members.push_back({"TypeSpinCtl.m_DataEnum", "kSingleChallengeView"});
    spin.members.push_back({"TypeSpinCtl.m_listtype", "<CHALLENGE_TYPE>"});
    GuiAddSpinParts(&spin, 300, 28);
    // The page is a tab stop right behind the spin: the keys lead from the spin onto its toggles.
    GuiObject view = GuiWidget("<VIEW>", "TZ2SingleChallengeView", 40, 60, 560, 300);
    view.members.push_back({"GUI.mStyle", "GS_TAB"});
    view.members.push_back({"GUI.mTabOrder", "1"});
    GuiObject race = GuiButton("<RACE>", 500, 400, 120, 30, "Race", 20);
    race.className = "CmnScreenNav";
    race.members.push_back({"CmnScreenNav.mNextScreen", "TrackSelect"});
    race.members.push_back({"CmnScreenNav.mNextScreenClass", "TrackSelectScreen"});
    return GuiScreen("SingleChallenge", "SingleChallengeScreen",
                     {spin, view, race, GuiButton("<BACK>", 20, 400, 120, 30, "Back", 21, "FE_PreviousScreen"),
                      GuiTicker("<FOCUS_STATE>", 0, 440, 640, 24)});
}

}  // namespace

void GuiFlowLayouts(std::vector<GuiObject>* all) {
    all->push_back(SingleChallenge());
}

}  // namespace datakit
