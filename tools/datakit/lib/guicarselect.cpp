#include "tools/datakit/lib/guicarselect.h"

#include <string>

namespace datakit {

namespace {

const char* const kNotify = "GS_NOTIFY";
const char* const kButtonStyle = "GS_TAB|GS_NOTIFY";

GuiObject Widget(const std::string& tag, const std::string& className, int x, int y, int w, int h,
                 const std::string& text = "") {
    GuiObject object{tag, className, {{"GUI.mBounds", GuiRect(x, y, w, h)}}, {}, {}, {}, {}, {}, {}};
    if (!text.empty()) object.members.push_back({"GUI.mText", text});
    return object;
}

GuiObject Notifying(GuiObject object) {
    object.members.push_back({"GUI.mStyle", kNotify});
    return object;
}

GuiObject Button(const std::string& tag, int x, int y, const std::string& text, const std::string& handler,
                 int tabOrder, int width = 120) {
    GuiObject button = Widget(tag, "GButton", x, y, width, 30, text);
    button.members.push_back({"GUI.mStyle", kButtonStyle});
    button.members.push_back({"GButton.mButtonStyle", "BS_GREYBUTTON"});
    button.members.push_back({"GUI.mTabOrder", std::to_string(tabOrder)});
    if (!handler.empty()) button.handlers = {{"BEVENT_PRESSED", handler}};
    return button;
}

GuiObject Ticker(const std::string& tag, int x, int y, int w, int h) {
    GuiObject ticker = Widget(tag, "MTicker", x, y, w, h);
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
    GuiObject list = Notifying(Widget("<CAR_IL>", "ZMImgList", 40, 20, 560, 60));
    list.members.push_back({"GImageList.mCellSize", "80, 60"});
    list.members.push_back({"GImageList.mCenterCell", "3"});
    list.members.push_back({"GImageList.mSpeed", "4.00"});
    list.childrenFile = "CarListKids.gui";
    list.children = {Button("<btl>", 0, 15, "<", "", 20, 40), Button("<btr>", 520, 15, ">", "", 21, 40)};
    return list;
}

GuiObject PaintWheel() {
    GuiObject wheel = Notifying(Widget("<CAR_COLOR>", "ColorWheel", 540, 120, 80, 200));
    wheel.childrenFile = "CarColorKids.gui";
    wheel.children = {Button("<bup>", 20, 0, "^", "", 22, 40), Widget("<c0>", "GWidget", 20, 40, 40, 30),
                      Widget("<c1>", "GWidget", 20, 80, 40, 30), Widget("<c2>", "GWidget", 20, 120, 40, 30),
                      Button("<bdn>", 20, 160, "v", "", 23, 40)};
    return wheel;
}

GuiObject CarScreen(const std::string& instance, int player) {
    GuiObject gearbox = Notifying(Widget("<TRANY>", "ToggleButton", 40, 330, 160, 30));
    GuiObject ft = Widget("<ft>", "FlashText", 220, 0, 200, 20);
    std::vector<GuiObject> kids = {
        CarList(),
        Widget("<CAR>", "CarWidget", 120, 90, 400, 220),
        PaintWheel(),
        Widget("<logotype>", "GAnimImage", 40, 90, 80, 40),
        Widget("<DESCRIBE_CAR>", "GText", 120, 310, 400, 20),
        Ticker("<STATS>", 0, 450, 640, 24),
        Widget("<lock>", "GWidget", 300, 180, 40, 40),
        Widget("<Cost>", "GText", 40, 370, 200, 20),
        Widget("<BNK2>", "GText", 40, 400, 200, 20),
        Widget("<t1>", "GText", 440, 370, 160, 20),
        Widget("<t3>", "GText", 440, 340, 160, 20),
        Widget("<DEBUG_BASICCOLOR>", "GWidget", 0, 0, 10, 10),
        Widget("<TRot>", "GWidget", 0, 0, 10, 10),
        Widget("<btna>", "GWidget", 0, 0, 10, 10),
        Widget("<btny>", "GWidget", 0, 0, 10, 10),
        gearbox,
        ft,
        Widget("t0", "GText", 0, 0, 200, 20),
        Button("<Showcase>", 260, 410, "Showcase", "CarSelectScreen::ToggleShowcase", 1),
        Button("Next", 480, 410, "Race", "CarSelectScreen::OnNextPress", 0),
    };
    GuiObject screen = Screen(instance, "CarSelectScreen", kids);
    if (player) screen.members.push_back({"CarSelectScreen.mPlayerIndex", std::to_string(player)});
    return screen;
}

GuiObject TrackScreen() {
    GuiObject spin = Widget("<trackselect>", "TypeSpinCtl", 160, 60, 320, 30);
    spin.members.push_back({"TypeSpinCtl.m_listtype", "<TRACKS>"});
    spin.childrenFile = "TrackSpinKids.gui";
    spin.children = {Widget("<t0>", "GText", 40, 0, 240, 30), Button("<bL>", 0, 0, "<", "", 10, 40),
                     Button("<bR>", 280, 0, ">", "", 11, 40)};
    GuiObject wheel = Widget("<TrackDir>", "ImgWheel", 160, 110, 320, 30);
    wheel.childrenFile = "TrackDirKids.gui";
    wheel.children = {Widget("<Dir>", "GAnimImage", 40, 0, 240, 30)};
    GuiObject races = Widget("TournTrax", "GWidget", 40, 250, 560, 140);
    races.childrenFile = "TournTraxKids.gui";
    GuiObject list = Widget("list", "GListBox", 0, 0, 560, 140);
    list.members.push_back({"GListBox.mRowHeight", "20"});
    races.children = {list};
    GuiObject laps = Notifying(Widget("<LAPS>", "ToggleButton", 160, 160, 160, 30));
    std::vector<GuiObject> kids = {
        Widget("<tracklist>", "GAnimImage", 40, 20, 100, 30),
        spin,
        wheel,
        Widget("<tdir>", "GText", 160, 140, 320, 20),
        laps,
        Ticker("<TDS>", 0, 450, 640, 24),
        Widget("<t2>", "GText", 440, 200, 160, 20),
        Widget("<lock>", "GWidget", 500, 60, 40, 40),
        Widget("<Cost>", "GText", 40, 200, 200, 20),
        Widget("<BNK2>", "GText", 40, 225, 200, 20),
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
