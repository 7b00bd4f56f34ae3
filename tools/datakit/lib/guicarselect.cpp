#include "tools/datakit/lib/guicarselect.h"

#include <string>
#include <tuple>

#include "tools/datakit/lib/guiflow.h"
#include "tools/datakit/lib/guiresources.h"
#include "tools/datakit/lib/guiscreen.h"

namespace datakit {

namespace {

GuiObject Notifying(GuiObject object) {
    object.members.push_back({"GUI.mStyle", "GS_NOTIFY"});
    return object;
}

// The arrow keys Left and Right belong to the screen (the next car or track), not to the focus.
GuiObject LeavingSidewaysKeys(GuiObject object, const char* keys = "TABKEY_TAB|TABKEY_UP|TABKEY_DOWN") {
    object.members.push_back({"GWidget.mTabKeys", keys});
    return object;
}

// A text in light letters, on a dark band when the screen asks for its background (the caption).
GuiObject Caption(const std::string& tag, int x, int y, int w, int h) {
    GuiObject text = GuiWidget(tag, "GText", x, y, w, h);
    text.members.push_back({"GUI.mPalette", kGuiFieldPalette});
    text.members.push_back({"GText.mTextStyle", "TS_CENTER|TS_VCENTER|TS_MULTILINE"});
    return text;
}

GuiObject Label(const std::string& tag, int x, int y, int w, const std::string& text) {
    GuiObject label = GuiWidget(tag, "GText", x, y, w, 22, text);
    label.members.push_back({"GText.mTextStyle", "TS_VCENTER"});
    return label;
}

// The makes scroll by in a row of cells under the title, the chosen one in the middle.
GuiObject CarList() {
    GuiObject list = Notifying(GuiWidget("<CAR_IL>", "ZMImgList", 40, 44, 560, 60));
    list.members.push_back({"GImageList.mCellSize", GuiPoint(80, 60)});
    list.members.push_back({"GImageList.mCenterCell", "3"});
    list.members.push_back({"GImageList.mSpeed", "4.00"});
    list.members.push_back({"GImageList.mAnim", "PC:CARSEL"});
    // The emblems in their own colours, a locked car's dimmed.
    list.members.push_back({"GUI.mPalette", kGuiLightPalette});
    // Each make's emblem at its own size, in the middle of its cell.
    list.members.push_back({"GImageList.mILStyle", "ILS_SHAPESIZE"});
    list.childrenFile = "CarListKids.gui";
    // The arrows stay at the ends while the emblems scroll between them.
    for (const auto& [tag, x, text] : {std::tuple{"<btl>", 0, "<"}, std::tuple{"<btr>", 520, ">"}}) {
        GuiObject arrow = GuiButton(tag, x, 15, 40, 30, text, -1);
        GuiAddStyle(&arrow, "GS_NOSCROLL");
        list.children.push_back(arrow);
    }
    return list;
}

// The paints: the chosen one between its neighbours, Up and Down (or the arrows) step through them.
GuiObject PaintWheel() {
    GuiObject wheel = LeavingSidewaysKeys(GuiWidget("<CAR_COLOR>", "ColorWheel", 540, 130, 80, 200), "TABKEY_TAB");
    wheel.members.push_back({"GUI.mStyle", "GS_TAB|GS_NOTIFY"});
    wheel.members.push_back({"GUI.mTabOrder", "2"});
    wheel.childrenFile = "CarColorKids.gui";
    wheel.children.push_back(GuiButton("<bup>", 20, 0, 40, 30, "^", -1));
    for (int i = 0; i < 3; ++i) {
        GuiObject swatch = GuiWidget("<c" + std::to_string(i) + ">", "GImageBox", 20, 40 + i * 40, 40, 30);
        swatch.members.push_back({"GImageBox.mBoxStyle", i == 1 ? "IBS_FILL|IBS_THINFRAME" : "IBS_FILL"});
        wheel.children.push_back(swatch);
    }
    wheel.children.push_back(GuiButton("<bdn>", 20, 160, 40, 30, "v", -1));
    return wheel;
}

// The chosen car turns slowly in the middle of the screen, lit from above and from the front.
GuiObject CarView() {
    GuiObject car = GuiWidget("<CAR>", "CarWidget", 140, 104, 360, 256);
    // The front-end camera stands at the origin: the car stands 7 m in front of it, seen from
    // 1.4 m above the ground there.
    car.members.push_back({"VexlWidget.mPosition", "[0.00, 0.20, 7.00]"});
    car.members.push_back({"VexlWidget.mAngularVelocity", "[0.00, 1.50, 0.00]"});
    car.members.push_back({"VexlWidget.mRotates", "1"});
    car.members.push_back({"VexlWidget.mAmbientSky", "[0.45, 0.45, 0.50]"});
    car.members.push_back({"VexlWidget.mAmbientGround", "[0.20, 0.20, 0.22]"});
    car.members.push_back({"VexlWidget.mFElights[0].mColor", "[1.00, 0.97, 0.90]"});
    car.members.push_back({"VexlWidget.mFElights[0].mIntensity", "1.00"});
    car.members.push_back({"VexlWidget.mFElights[1].mColor", "[0.45, 0.50, 0.65]"});
    car.members.push_back({"VexlWidget.mFElights[1].mDirection", "[0.50, -0.60, 0.60]"});
    car.members.push_back({"VexlWidget.mFElights[1].mIntensity", "0.60"});
    return car;
}

GuiObject CarScreen(const std::string& instance, int player) {
    GuiObject gearbox = LeavingSidewaysKeys(GuiToggle("<TRANY>", 20, 340, 160, 28, 3), "TABKEY_TAB");
    GuiObject title = GuiWidget("<ft>", "FlashText", 0, 6, 640, 32);
    title.members.push_back({"GUI.mFont", "Title"});
    title.members.push_back({"GText.mTextStyle", "TS_CENTER|TS_VCENTER"});
    title.members.push_back({"GUI.mColor", GuiColor(0xFFFFD040u)});
    GuiObject lock = Caption("<lock>", 260, 230, 120, 30);
    lock.members.push_back({"GUI.mText", "Locked"});
    lock.members.push_back({"GUI.mColor", GuiColor(0xFFFF6060u)});
    GuiObject logo = GuiWidget("<logotype>", "GAnimImage", 20, 130, 96, 72);
    logo.members.push_back({"GAnimImage.mAnim", "PC:CARSEL"});
    std::vector<GuiObject> kids = {
        title,
        CarList(),
        CarView(),
        PaintWheel(),
        logo,
        Caption("<DESCRIBE_CAR>", 120, 364, 400, 40),
        // The car's figures and the track's length come by quickly enough to be read.
        GuiTicker("<STATS>", 0, 450, 640, 24, 4),
        lock,
        Label("<Cost>", 20, 250, 160, "Cost"),
        Label("<BNKLABEL>", 20, 280, 60, "Bank"),
        Label("<BNK2>", 70, 280, 110, ""),
        GuiWidget("<t1>", "GText", 440, 370, 160, 20),
        GuiWidget("<t3>", "GText", 440, 340, 160, 20),
        GuiWidget("<DEBUG_BASICCOLOR>", "GWidget", 0, 0, 10, 10),
        GuiWidget("<TRot>", "GWidget", 0, 0, 10, 10),
        GuiWidget("<btna>", "GWidget", 0, 0, 10, 10),
        GuiWidget("<btny>", "GWidget", 0, 0, 10, 10),
        gearbox,
        GuiWidget("t0", "GText", 20, 6, 200, 20),
        LeavingSidewaysKeys(GuiButton("<Showcase>", 20, 410, 120, 30, "Showcase", 1, "CarSelectScreen::ToggleShowcase")),
        LeavingSidewaysKeys(GuiButton("Next", 500, 410, 120, 30, "Race", 0, "CarSelectScreen::OnNextPress")),
    };
    GuiObject screen = GuiScreen(instance, "CarSelectScreen", kids);
    if (player) screen.members.push_back({"CarSelectScreen.mPlayerIndex", std::to_string(player)});
    return screen;
}

GuiObject TrackScreen() {
    // Left and Right turn the track, Up and Down the direction: the screen takes them all.
    GuiObject spin = LeavingSidewaysKeys(GuiWidget("<trackselect>", "TypeSpinCtl", 160, 50, 320, 30), "TABKEY_TAB");
    spin.members.push_back({"GUI.mStyle", "GS_TAB|GS_NOTIFY"});
    spin.members.push_back({"GUI.mTabOrder", "3"});
    spin.members.push_back({"TypeSpinCtl.m_listtype", "<TRACKS>"});
    // The chosen track goes into the set-up, which the screen follows.
    spin.members.push_back({"TypeSpinCtl.m_DataEnum", "kTrack"});
    GuiAddSpinParts(&spin, 320, 30);
    // The direction: its arrow between the wheel's buttons, its name under it.
    GuiObject wheel = GuiWidget("<TrackDir>", "ImgWheel", 260, 86, 120, 32);
    wheel.childrenFile = "TrackDirKids.gui";
    GuiObject arrow = GuiWidget("<Dir>", "GAnimImage", 44, 0, 32, 32);
    arrow.members.push_back({"GAnimImage.mAnim", "PC:TRACKDIRS"});
    wheel.children = {GuiButton("<bup>", 0, 2, 40, 28, "<", -1), arrow, GuiButton("<bdn>", 80, 2, 40, 28, ">", -1)};
    GuiObject races = GuiWidget("TournTrax", "GWidget", 40, 290, 560, 110);
    races.childrenFile = "TournTraxKids.gui";
    races.children = {GuiList("list", 0, 0, 560, 110, 18, {60, 260, 160, 80}, "TournTraxColumns.gui")};
    // The laps: the word and the chosen number in one toggle, hidden with it on a road run once.
    GuiObject laps = LeavingSidewaysKeys(GuiToggle("<LAPS>", 300, 160, 180, 28, 4), "TABKEY_TAB");
    GuiPlace(&laps.children[0], 80, 0, 100, 28);
    GuiObject word = Label("<LAPSWORD>", 12, 3, 60, "Laps");
    word.members.push_back({"GUI.mColor", GuiColor(0xFF000000u)});  // dark on the grey button, as its value
    laps.children.push_back(word);
    laps.childrenFile = "LapsToggleKids.gui";
    GuiObject direction = Caption("<tdir>", 160, 124, 320, 22);
    GuiObject map = GuiWidget("<tracklist>", "GAnimImage", 40, 140, 140, 140);
    map.members.push_back({"GAnimImage.mAnim", "PC:TRACKMAPS"});
    GuiObject lock = Caption("<lock>", 200, 200, 160, 26);
    lock.members.push_back({"GUI.mText", "Locked"});
    lock.members.push_back({"GUI.mColor", GuiColor(0xFFFF6060u)});
    std::vector<GuiObject> kids = {
        GuiTitle("<TITLE>", 0, 6, 640, 36, "Track"),
        map,
        spin,
        wheel,
        direction,
        laps,
        GuiTicker("<TDS>", 0, 450, 640, 24, 4),
        Caption("<t2>", 500, 386, 120, 20),
        lock,
        Label("<Cost>", 200, 230, 160, ""),
        Label("<BNKLABEL>", 200, 256, 60, "Bank"),
        Label("<BNK2>", 250, 256, 110, ""),
        races,
        LeavingSidewaysKeys(GuiButton("<NEXT>", 500, 410, 120, 30, "Next", 0, "TrackSelectScreen::OnNextPress"),
                            "TABKEY_TAB"),
        LeavingSidewaysKeys(GuiButton("<BACK>", 20, 410, 120, 30, "Back", 1, "TrackSelectScreen::OnPrevPress"),
                            "TABKEY_TAB"),
        LeavingSidewaysKeys(GuiButton("<DESC>", 260, 410, 120, 30, "Description", 2, "TrackSelectScreen::ToggleDescription"),
                            "TABKEY_TAB"),
    };
    return GuiScreen("TrackSelect", "TrackSelectScreen", kids);
}

}  // namespace

std::vector<GuiObject> GuiSelectionScreens() {
    return {CarScreen("CarSelect", 0), CarScreen("CarSelectP2", 1), TrackScreen()};
}

}  // namespace datakit
