/*
 * Puts a button leading to the replay screen into each top-level MainMenu layout of a list, in
 * place. The instance name MainF selects the French texts; any other gets the English ones.
 */
#include "tools/datakit/lib/guitourmenu.h"

#include <string>

namespace datakit {

namespace {

GuiObject ReplayButton(bool french) {
    GuiObject button = GuiWidget("<REPLAYS>", "CmnScreenNav", 440, 340, 120, 30, french ? "Reprises" : "Replays");
    button.members.push_back({"GUI.mStyle", "GS_TAB|GS_NOTIFY"});
    button.members.push_back({"GUI.mTabOrder", "8"});
    button.members.push_back({"GUI.mToolTip", french ? "Revoir une course" : "Watch a race again"});
    button.members.push_back({"CmnScreenNav.mNextScreen", "Replay"});
    button.members.push_back({"CmnScreenNav.mNextScreenClass", "ReplayScreen"});
    button.handlers = {{"GEVENT_FOCUSSET", "MainMenu_SetTitleText"}, {"GEVENT_INITIALUPDATE", "MainMenu_SetFocus"}};
    return button;
}

}  // namespace

// Call it once per list: a second call would append a second button, as nothing checks for an
// existing one. Layouts nested as children of others are not searched.
void GuiAddReplayButtons(std::vector<GuiObject>* all) {
    for (GuiObject& screen : *all)
        if (screen.className == "MainMenu") screen.children.push_back(ReplayButton(screen.instance == "MainF"));
}

}  // namespace datakit
