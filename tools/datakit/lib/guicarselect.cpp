#include "tools/datakit/lib/guicarselect.h"

#include <string>

#include "tools/datakit/lib/guiscreen.h"

namespace datakit {

namespace {

const char* const kNotify = "GS_NOTIFY";
GuiObject Notifying(GuiObject object) {
    object.members.push_back({"GUI.mStyle", "GS_NOTIFY"});
    return object;
}

GuiObject CarList() {
    GuiObject list = Notifying(GuiWidget("<CAR_IL>", "ZMImgList", 40, 20, 560, 60));
    list.members.push_back({"GImageList.mCellSize", "80, 60"});
    list.members.push_back({"GImageList.mCenterCell", "3"});
    list.members.push_back({"GImageList.mSpeed", "4.00"});
    list.childrenFile = "CarListKids.gui";
    list.children = {GuiButton("<btl>", 0, 15, 40, 30, "<", 20), GuiButton("<btr>", 520, 15, 40, 30, ">", 21)};
    return list;
}

GuiObject PaintWheel() {
    GuiObject wheel = Notifying(GuiWidget("<CAR_COLOR>", "ColorWheel", 540, 120, 80, 200));
    wheel.childrenFile = "CarColorKids.gui";
    wheel.children = {GuiButton("<bup>", 20, 0, 40, 30, "^", 22), GuiWidget("<c0>", "GWidget", 20, 40, 40, 30),
                      GuiWidget("<c1>", "GWidget", 20, 80, 40, 30), GuiWidget("<c2>", "GWidget", 20, 120, 40, 30),
                      GuiButton("<bdn>", 20, 160, 40, 30, "v", 23)};
    return wheel;
}

GuiObject CarScreen(const std::string& instance, int player) {
    GuiObject gearbox = Notifying(GuiWidget("<TRANY>", "ToggleButton", 40, 330, 160, 30));
    GuiObject ft = GuiWidget("<ft>", "FlashText", 220, 0, 200, 20);
    std::vector<GuiObject> kids = {
        CarList(),
        GuiWidget("<CAR>", "CarWidget", 120, 90, 400, 220),
        PaintWheel(),
        GuiWidget("<logotype>", "GAnimImage", 40, 90, 80, 40),
        GuiWidget("<DESCRIBE_CAR>", "GText", 120, 310, 400, 20),
        GuiTicker("<STATS>", 0, 450, 640, 24),
        GuiWidget("<lock>", "GWidget", 300, 180, 40, 40),
        GuiWidget("<Cost>", "GText", 40, 370, 200, 20),
        GuiWidget("<BNK2>", "GText", 40, 400, 200, 20),
        GuiWidget("<t1>", "GText", 440, 370, 160, 20),
        GuiWidget("<t3>", "GText", 440, 340, 160, 20),
        GuiWidget("<DEBUG_BASICCOLOR>", "GWidget", 0, 0, 10, 10),
        GuiWidget("<TRot>", "GWidget", 0, 0, 10, 10),
        GuiWidget("<btna>", "GWidget", 0, 0, 10, 10),
        GuiWidget("<btny>", "GWidget", 0, 0, 10, 10),
        gearbox,
        ft,
        GuiWidget("t0", "GText", 0, 0, 200, 20),
        GuiButton("<Showcase>", 260, 410, 120, 30, "Showcase", 1, "CarSelectScreen::ToggleShowcase"),
        GuiButton("Next", 480, 410, 120, 30, "Race", 0, "CarSelectScreen::OnNextPress"),
    };
    GuiObject screen = GuiScreen(instance, "CarSelectScreen", kids);
    if (player) screen.members.push_back({"CarSelectScreen.mPlayerIndex", std::to_string(player)});
    return screen;
}

GuiObject TrackScreen() {
    GuiObject spin = GuiWidget("<trackselect>", "TypeSpinCtl", 160, 60, 320, 30);
    spin.members.push_back({"TypeSpinCtl.m_listtype", "<TRACKS>"});
    spin.childrenFile = "TrackSpinKids.gui";
    spin.children = {GuiWidget("<t0>", "GText", 40, 0, 240, 30), GuiButton("<bL>", 0, 0, 40, 30, "<", 10),
                     GuiButton("<bR>", 280, 0, 40, 30, ">", 11)};
    GuiObject wheel = GuiWidget("<TrackDir>", "ImgWheel", 160, 110, 320, 30);
    wheel.childrenFile = "TrackDirKids.gui";
    wheel.children = {GuiWidget("<Dir>", "GAnimImage", 40, 0, 240, 30)};
    GuiObject races = GuiWidget("TournTrax", "GWidget", 40, 250, 560, 140);
    races.childrenFile = "TournTraxKids.gui";
    GuiObject list = GuiWidget("list", "GListBox", 0, 0, 560, 140);
    list.members.push_back({"GListBox.mRowHeight", "20"});
    races.children = {list};
    GuiObject laps = Notifying(GuiWidget("<LAPS>", "ToggleButton", 160, 160, 160, 30));
    std::vector<GuiObject> kids = {
        GuiWidget("<tracklist>", "GAnimImage", 40, 20, 100, 30),
        spin,
        wheel,
        GuiWidget("<tdir>", "GText", 160, 140, 320, 20),
        laps,
        GuiTicker("<TDS>", 0, 450, 640, 24),
        GuiWidget("<t2>", "GText", 440, 200, 160, 20),
        GuiWidget("<lock>", "GWidget", 500, 60, 40, 40),
        GuiWidget("<Cost>", "GText", 40, 200, 200, 20),
        GuiWidget("<BNK2>", "GText", 40, 225, 200, 20),
        races,
        GuiButton("<NEXT>", 480, 410, 120, 30, "Next", 0, "TrackSelectScreen::OnNextPress"),
        GuiButton("<BACK>", 40, 410, 120, 30, "Back", 1, "TrackSelectScreen::OnPrevPress"),
        GuiButton("<DESC>", 260, 410, 120, 30, "Description", 2, "TrackSelectScreen::ToggleDescription"),
    };
    return GuiScreen("TrackSelect", "TrackSelectScreen", kids);
}

}  // namespace

std::vector<GuiObject> GuiSelectionScreens() {
    return {CarScreen("CarSelect", 0), CarScreen("CarSelectP2", 1), TrackScreen()};
}

}  // namespace datakit
