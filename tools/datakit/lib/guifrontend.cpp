#include "tools/datakit/lib/guifrontend.h"

#include "tools/datakit/lib/guihud.h"
#include "tools/datakit/lib/guimsgbox.h"

namespace datakit {

namespace {
const char* const kButtonStyle = "GS_TAB|GS_NOTIFY";

GuiObject Button(const std::string& tag, int row, const std::string& text, const std::string& tip,
                 const std::string& handler) {
    GuiObject button{tag, "GButton", {}, {}, {}, {}, {}};
    button.members = {{"GUI.mStyle", kButtonStyle},
                      {"GUI.mTabOrder", std::to_string(row)},
                      {"GUI.mBounds", GuiRect(220, 120 + row * 40, 200, 30)},
                      {"GUI.mText", text},
                      {"GUI.mToolTip", tip}};
    button.handlers = {{"BEVENT_PRESSED", handler}, {"GEVENT_FOCUSSET", "MainMenu_SetTitleText"},
                       {"GEVENT_INITIALUPDATE", "MainMenu_SetFocus"}};
    return button;
}

std::vector<GuiObject> MainMenuChildren(bool french) {
    std::vector<GuiObject> kids = {
        Button("<QUICK>", 0, french ? "Course rapide" : "Quick race", french ? "Une course tout de suite" : "Race at once",
               "MainMenu_QuickRace"),
        Button("<SINGLE>", 1, french ? "Defi" : "Single challenge", french ? "Une epreuve" : "One event of your choice",
               "MainMenu_SingleChallenge"),
        Button("<ZELMORA>", 2, "Zelmora", french ? "La carriere" : "The career", "MainMenu_Zelmora"),
        Button("<TOPCOP>", 3, french ? "Super flic" : "Top cop", french ? "Du cote de la loi" : "On the side of the law",
               "MainMenu_TopCop"),
        Button("<CHAMPIONSHIP>", 4, french ? "Championnat" : "Championship",
               french ? "Le championnat" : "The championship", "MainMenu_Championship"),
        Button("<MULTIPLAYER>", 5, french ? "Multijoueur" : "Multiplayer", french ? "En reseau" : "Race over the network",
               "MainMenu_Multiplayer"),
        Button("<EXIT>", 6, french ? "Quitter" : "Exit", french ? "Quitter le jeu" : "Leave the game", "FE_Exit"),
    };
    GuiObject ticker{"<TITLEDATA>", "MTicker", {{"GUI.mBounds", GuiRect(0, 440, 640, 24)}}, {}, {}, {}, {}};
    kids.push_back(ticker);
    return kids;
}

GuiObject Screen(const std::string& instance, const std::string& className, const std::string& childrenFile,
                 std::vector<GuiObject> children) {
    GuiObject screen{instance, className, {{"GUI.mBounds", GuiRect(0, 0, 640, 480)}}, {}, {}, childrenFile, {}};
    screen.children = std::move(children);
    return screen;
}

bool Append(const std::string& name, const std::vector<GuiObject>& objects, std::vector<BigEntry>* files,
            std::string* error) {
    std::vector<BigEntry> more;
    if (!GuiLayoutFiles(name, objects, &more, error)) return false;
    files->insert(files->end(), more.begin(), more.end());
    return true;
}
}  // namespace

std::vector<GuiObject> GuiTitleDialogs() {
    std::vector<GuiObject> dialogs;
    for (bool french : {false, true}) {
        GuiObject press{"<PRESS>", "GText", {}, {}, {}, {}, {}};
        press.members = {{"GUI.mBounds", GuiRect(220, 400, 200, 30)},
                         {"GUI.mText", french ? "Appuyez sur une touche" : "Press a key"}};
        dialogs.push_back(Screen(french ? "LoadScreenF" : "LoadScreen", "TitleScreen",
                                 french ? "LoadScreenFKids.gui" : "LoadScreenKids.gui", {press}));
    }
    return dialogs;
}

std::vector<GuiObject> GuiMainMenus() {
    return {Screen("Main", "MainMenu", "MainKids.gui", MainMenuChildren(false)),
            Screen("MainF", "MainMenu", "MainFKids.gui", MainMenuChildren(true))};
}

std::vector<GuiFontSpec> GuiFonts() {
    std::vector<GuiFontSpec> fonts = {{"Xhud speed", "arial16", 1.0f, 1.0f, ""}, {"Message", "arial16", 1.0f, 1.0f, ""}};
    for (const GuiFontSpec& font : GuiHudFonts()) fonts.push_back(font);
    return fonts;
}

namespace {
// The interface file holds the main menus and the race's HUD.
std::vector<GuiObject> InterfaceLayouts() {
    std::vector<GuiObject> layouts = GuiMainMenus();
    for (GuiObject& hud : GuiHudLayouts()) layouts.push_back(hud);
    return layouts;
}
}  // namespace

bool GuiFrontEndFiles(std::vector<BigEntry>* files, std::string* error) {
    const std::string fonts = FontsGdcText(GuiFonts());
    files->push_back({"system\\fonts.gdc", Bytes(fonts.begin(), fonts.end())});
    std::vector<GuiObject> dialogs = GuiTitleDialogs();
    for (GuiObject& box : GuiMessageBoxes()) dialogs.push_back(std::move(box));
    return Append("system\\GDialogs.gui", dialogs, files, error) &&
           Append("System\\GInterface.gui", InterfaceLayouts(), files, error);
}

}  // namespace datakit
