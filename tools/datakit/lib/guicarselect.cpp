#include "tools/datakit/lib/guicarselect.h"

#include <string>

namespace datakit {

namespace {

const char* const kNotify = "GS_NOTIFY";
const char* const kButtonStyle = "GS_TAB|GS_NOTIFY";

GuiObject Notifying(GuiObject object) {
    object.members.push_back({"GUI.mStyle", kNotify});
    return object;
}

GuiObject Button(const std::string& tag, int x, int y, const std::string& text, const std::string& handler,
                 int tabOrder, int width = 120) {
    GuiObject button = GuiWidget(tag, "GButton", x, y, width, 30, text);
    button.members.push_back({"GUI.mStyle", kButtonStyle});
    button.members.push_back({"GButton.mButtonStyle", "BS_GREYBUTTON"});
    button.members.push_back({"GUI.mTabOrder", std::to_string(tabOrder)});
    if (!handler.empty()) button.handlers = {{"BEVENT_PRESSED", handler}};
    return button;
}

GuiObject Ticker(const std::string& tag, int x, int y, int w, int h) {
    GuiObject ticker = GuiWidget(tag, "MTicker", x, y, w, h);
    ticker.members.push_back({"MTicker.mMaxMessages", "10"});
    ticker.members.push_back({"MTicker.mSpacing", "60"});
    ticker.members.push_back({"MTicker.mSpeed", "1.00"});
    return ticker;
}

GuiObject Screen(const std::string& instance, const std::string& className, std::vector<GuiObject> children) {
    GuiObject screen{instance, className, {{"GUI.mBounds", GuiRect(0, 0, 640, 480)}}, {}, {}, {}, {}, {}, {}};
    screen.childrenFile = instance + "Kids.gui";
    screen.children = std::move(children);
    screen.handlers = {{"GEVENT_KEYDOWN", "FE_KeyDownCancelToPrevious"}};
    return screen;
}

GuiObject CarList() {
    GuiObject list = Notifying(GuiWidget("<CAR_IL>", "ZMImgList", 40, 20, 560, 60));
    list.members.push_back({"GImageList.mCellSize", "80, 60"});
    list.members.push_back({"GImageList.mCenterCell", "3"});
    list.members.push_back({"GImageList.mSpeed", "4.00"});
    list.childrenFile = "CarListKids.gui";
    list.children = {Button("<btl>", 0, 15, "<", "", 20, 40), Button("<btr>", 520, 15, ">", "", 21, 40)};
    return list;
}

GuiObject PaintWheel() {
    GuiObject wheel = Notifying(GuiWidget("<CAR_COLOR>", "ColorWheel", 540, 120, 80, 200));
    wheel.childrenFile = "CarColorKids.gui";
    wheel.children = {Button("<bup>", 20, 0, "^", "", 22, 40), GuiWidget("<c0>", "GWidget", 20, 40, 40, 30),
                      GuiWidget("<c1>", "GWidget", 20, 80, 40, 30), GuiWidget("<c2>", "GWidget", 20, 120, 40, 30),
                      Button("<bdn>", 20, 160, "v", "", 23, 40)};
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
        Ticker("<STATS>", 0, 450, 640, 24),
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
        Button("<Showcase>", 260, 410, "Showcase", "CarSelectScreen::ToggleShowcase", 1),
        Button("Next", 480, 410, "Race", "CarSelectScreen::OnNextPress", 0),
    };
    GuiObject screen = Screen(instance, "CarSelectScreen", kids);
    if (player) screen.members.push_back({"CarSelectScreen.mPlayerIndex", std::to_string(player)});
    return screen;
}

GuiObject TrackScreen() {
    GuiObject spin = GuiWidget("<trackselect>", "TypeSpinCtl", 160, 60, 320, 30);
    spin.members.push_back({"TypeSpinCtl.m_listtype", "<TRACKS>"});
    spin.childrenFile = "TrackSpinKids.gui";
    spin.children = {GuiWidget("<t0>", "GText", 40, 0, 240, 30), Button("<bL>", 0, 0, "<", "", 10, 40),
                     Button("<bR>", 280, 0, ">", "", 11, 40)};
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
        Ticker("<TDS>", 0, 450, 640, 24),
        GuiWidget("<t2>", "GText", 440, 200, 160, 20),
        GuiWidget("<lock>", "GWidget", 500, 60, 40, 40),
        GuiWidget("<Cost>", "GText", 40, 200, 200, 20),
        GuiWidget("<BNK2>", "GText", 40, 225, 200, 20),
        races,
        Button("<NEXT>", 480, 410, "Next", "TrackSelectScreen::OnNextPress", 0),
        Button("<BACK>", 40, 410, "Back", "TrackSelectScreen::OnPrevPress", 1),
        Button("<DESC>", 260, 410, "Description", "TrackSelectScreen::ToggleDescription", 2),
    };
    return Screen("TrackSelect", "TrackSelectScreen", kids);
}

}  // namespace

std::vector<GuiObject> GuiSelectionScreens() {
    return {CarScreen("CarSelect", 0), CarScreen("CarSelectP2", 1), TrackScreen()};
}

}  // namespace datakit
