/*
 * Builds the demo front end's menus, race screens, dialogs and career screens as trees of
 * GuiObject and turns them into archive entries. GuiFrontEndFiles drives it: it writes the font
 * and palette texts, gathers the dialogs, hands the list to GuiDashboardFiles, then sends three
 * sets of layouts through Append to GuiLayoutFiles. The builders share no mutable state; they
 * return objects by value and the gathering functions move them into one list. Screens, pause
 * pages and handlers refer to one another by plain strings, so renaming a target means changing
 * its users too. A child's coordinates count from its parent's corner.
 */
#include "tools/datakit/lib/guifrontend.h"

#include <cstdio>

#include "tools/datakit/lib/careertreeart.h"
#include "tools/datakit/lib/guicarselect.h"
#include "tools/datakit/lib/guidash.h"
#include "tools/datakit/lib/guieditor.h"
#include "tools/datakit/lib/guiflow.h"
#include "tools/datakit/lib/guihud.h"
#include "tools/datakit/lib/guimsgbox.h"
#include "tools/datakit/lib/guitourney.h"
#include "tools/datakit/lib/guinetfe.h"
#include "tools/datakit/lib/guioptions.h"
#include "tools/datakit/lib/guiraceoverlays.h"
#include "tools/datakit/lib/guiscreen.h"
#include "tools/datakit/lib/texttable.h"

namespace datakit {

namespace {
// The same flags that the single challenge's race-type spin spells out; here the multiplayer spin
// takes them. The option and challenge pages get GS_TAB alone.
const char* const kButtonStyle = "GS_TAB|GS_NOTIFY";

// A main menu button; with a next screen (layout, class) it goes on to that screen after its handler.
GuiObject Button(const std::string& tag, int row, const std::string& text, const std::string& tip,
                 const std::string& handler, const char* nextScreen = nullptr, const char* nextClass = nullptr) {
    // The row sets both the height on the screen and the tab order, so the keys follow the buttons
    // downwards. Row 8 lands at 96 + 8 * 36 = 384 and ends at 414, still above the ticker at 440.
    GuiObject button = GuiButton(tag, 220, 96 + row * 36, 200, 30, text, row, handler);
    button.members.push_back({"GUI.mToolTip", tip});
    // nextClass is read only in this branch and has no check of its own, so a caller that names a
    // next screen must give its class as well. Both members belong to CmnScreenNav, which is why
    // the class changes together with them.
    if (nextScreen) {
        button.className = "CmnScreenNav";
        button.members.push_back({"CmnScreenNav.mNextScreen", nextScreen});
        button.members.push_back({"CmnScreenNav.mNextScreenClass", nextClass});
    }
    // These two are added behind whatever GuiButton has set up for the click, so they must be
    // appended and not assigned.
    button.handlers.push_back({"GEVENT_FOCUSSET", "MainMenu_SetTitleText"});
    button.handlers.push_back({"GEVENT_INITIALUPDATE", "MainMenu_SetFocus"});
    return button;
}

// The game's name over the title dialog and the main menu.
GuiObject GameTitle() { return GuiTitle("<GAMETITLE>", 0, 30, 640, 40, "Korvane Zelmora 2"); }

// One function serves both languages, so the tags, rows, handlers and next screens cannot drift
// apart; only labels and tips differ. Next screens are found by name: "Zelmora" and "Championship"
// are built by GuiCareerScreens, "Multiplayer" by GuiMultiplayerLayouts and "SingleChallenge" by
// GuiFlowLayouts.
std::vector<GuiObject> MainMenuChildren(bool french) {
    std::vector<GuiObject> kids = {
        Button("<QUICK>", 0, french ? "Course rapide" : "Quick race", french ? "Une course tout de suite" : "Race at once",
               "MainMenu_QuickRace"),
        Button("<SINGLE>", 1, french ? "Defi" : "Single challenge", french ? "Une epreuve" : "One event of your choice",
               "MainMenu_SingleChallenge", "SingleChallenge", "SingleChallengeScreen"),
        Button("<ZELMORA>", 2, "Zelmora", french ? "La carriere" : "The career", "MainMenu_Zelmora", "Zelmora",
               "TreeScreen"),
        Button("<TOPCOP>", 3, french ? "Super flic" : "Top cop", french ? "Du cote de la loi" : "On the side of the law",
               "MainMenu_TopCop"),
        Button("<CHAMPIONSHIP>", 4, french ? "Championnat" : "Championship",
               french ? "Le championnat" : "The championship", "MainMenu_Championship", "Championship", "TreeScreen"),
        Button("<MULTIPLAYER>", 5, french ? "Multijoueur" : "Multiplayer", french ? "En reseau" : "Race over the network",
               "MainMenu_Multiplayer", "Multiplayer", "MultiplayerScreen"),
        Button("<OPTIONS>", 6, "Options", french ? "Reglages et profils" : "Settings and driver profiles", "", "Options",
               "OptionsScreen"),
        Button("<EXIT>", 7, french ? "Quitter" : "Exit", french ? "Quitter le jeu" : "Leave the game", "FE_Exit"),
        Button("<REPLAYS>", 8, french ? "Reprises" : "Replays", french ? "Revoir une course" : "Watch a race again", "",
               "Replay", "ReplayScreen"),
    };
    kids.push_back(GuiTicker("<TITLEDATA>", 0, 440, 640, 24));
    kids.push_back(GuiPanel("<BACKDROP>", 0, 0, 640, 480, 0xFF1C2A4Cu, 0xFF04060Cu));
    kids.push_back(GameTitle());
    return kids;
}

// Lays out the objects under the given file name and adds the resulting entries to files.
bool Append(const std::string& name, const std::vector<GuiObject>& objects, std::vector<BigEntry>* files,
            std::string* error) {
    // The entries are collected apart and joined on only after success, so a failed layout adds
    // nothing of its own to files. Entries from earlier calls stay there.
    std::vector<BigEntry> more;
    if (!GuiLayoutFiles(name, objects, &more, error)) return false;
    files->insert(files->end(), more.begin(), more.end());
    return true;
}
}  // namespace

// The same title screen twice, "LoadScreen" in English and "LoadScreenF" in French. The F ending
// also tells "MainF" from "Main".
std::vector<GuiObject> GuiTitleDialogs() {
    std::vector<GuiObject> dialogs;
    for (bool french : {false, true}) {
        // Built field by field instead of through GuiWidget, so the bounds have to be written out
        // as a member below. The last pair of braces is the list of children.
        GuiObject press{"<PRESS>", "GText", {}, {}, {}, {}, {}};
        press.members = {{"GUI.mBounds", GuiRect(220, 400, 200, 30)},
                         {"GUI.mText", french ? "Appuyez sur une touche" : "Press a key"}};
        dialogs.push_back(GuiScreen(french ? "LoadScreenF" : "LoadScreen", "TitleScreen",
                                    {press, GuiPanel("<BACKDROP>", 0, 0, 640, 480, 0xFF1C2A4Cu, 0xFF04060Cu),
                                     GameTitle()},
                                    ""));
    }
    return dialogs;
}

namespace {
// The interface file holds the main menus, the race's screens and its HUD.
std::vector<GuiObject> GuiInterfaceLayouts() {
    std::vector<GuiObject> all = GuiMainMenus();
    // The returned vector lives until its loop ends, so its elements can be moved out instead of
    // copying whole widget trees. The other loops of this form rely on the same rule.
    for (GuiObject& o : GuiRaceScreens()) all.push_back(std::move(o));
    for (GuiObject& hud : GuiHudLayouts()) all.push_back(std::move(hud));
    all.push_back(GuiImeDebugScreen());
    all.push_back(GuiEditorInterface());
    for (GuiObject& page : GuiOptionPages()) all.push_back(std::move(page));
    for (GuiObject& page : GuiChallengePages()) all.push_back(std::move(page));
    all.push_back(GuiLobbyScreen());
    for (GuiObject& tree : GuiCareerScreens()) all.push_back(std::move(tree));
    for (GuiObject& o : GuiMultiplayerLayouts()) all.push_back(std::move(o));
    for (GuiObject& o : GuiSelectionScreens()) all.push_back(std::move(o));
    GuiOptionsLayouts(&all);
    for (GuiObject& o : GuiTourneyLayouts()) all.push_back(std::move(o));
    // This call and GuiOptionsLayouts receive the list itself, not a loop over their results. By
    // now the HUD layouts and the race screens are already in it; moving the call up would hand it
    // a shorter list.
    GuiAddHudOverlays(&all);
    GuiFlowLayouts(&all);
    return all;
}
}  // namespace

// Both language versions go into the same interface file as separate screens of one class, told
// apart only by their instance names.
std::vector<GuiObject> GuiMainMenus() {
    return {GuiScreen("Main", "MainMenu", MainMenuChildren(false), ""),
            GuiScreen("MainF", "MainMenu", MainMenuChildren(true), "")};
}

namespace {
// The row gives the tab order and a first position. PausePage, NextButton and the end-of-game menu
// place their buttons anew afterwards, so there only the tab order survives; the IME screen keeps
// the position as computed here.
GuiObject PauseButton(const std::string& tag, int row, const std::string& text, const std::string& handler) {
    return GuiButton(tag, 220, 150 + row * 36, 200, 30, text, row, handler);
}

// A list of chat lines over the race: one column, each line white on a dark strip.
GuiObject ChatList(const std::string& tag, int x, int y, int width, int height) {
    GuiObject list = GuiWidget(tag, "GListBox", x, y, width, height);
    list.members.push_back({"GListBox.mRowHeight", "20"});
    list.members.push_back({"GUI.mPalette", kGuiChatPalette});
    // Drops the angle brackets for the file name: "<MSG_LIST>" gives "MSG_LISTColumns.gui". The
    // tag must therefore be bracketed, and two lists with different columns need different tags.
    list.childrenFile = tag.substr(1, tag.size() - 2) + "Columns.gui";
    // The single column is as wide as the list. The columns exist only after this call, so the
    // loop that styles them has to follow it.
    list = GuiWithColumns(list, {width}, 20);
    for (GuiObject& column : list.children) {
        column.members.push_back({"GUI.mPalette", kGuiChatPalette});
        column.members.push_back({"GText.mTextStyle", "TS_BACKGROUND|TS_VCENTER"});
    }
    return list;
}

// Makes a pause page of fixed size from ready-made buttons. The instance must be in angle
// brackets, as they are cut off for the file name: "<PAUSE>" gives "PAUSEKids.gui". With an empty
// parent the page gets no mParentMenu member at all.
GuiObject PausePage(const std::string& instance, const std::string& parent, std::vector<GuiObject> children) {
    GuiObject page = GuiWidget(instance, "TZ2Pause", 160, 100, 320, 300);
    page.members.push_back({"GUI.mPalette", kGuiButtonPalette});
    if (!parent.empty()) page.members.push_back({"TZ2Pause.mParentMenu", parent});
    page.childrenFile = instance.substr(1, instance.size() - 2) + "Kids.gui";
    page.children = std::move(children);
    // The buttons lie in the page, one under the other in their order.
    for (size_t i = 0; i < page.children.size(); ++i) GuiPlace(&page.children[i], 60, 24 + int(i) * 40, 200, 30);
    return page;
}
}  // namespace

// Builds the widgets that lie over a running race, each a layout of its own, and ends with the
// dialogs from GuiAfterRaceDialogs, so that one call yields the whole set.
std::vector<GuiObject> GuiRaceScreens() {
    GuiObject countdown = GuiWidget("<COUNTDOWN>", "TZ2CountDown", 0, 0, 640, 480);
    countdown.childrenFile = "CountdownKids.gui";
    countdown.children = {GuiWidget("<COUNT>", "FlashText", 220, 180, 200, 80)};

    GuiObject options = PauseButton("<OPTIONS>", 2, "Options", "");
    options.className = "CmnPauseNav";
    // The two pause pages name each other: this button leads to "<PAUSEOPTIONS>", and that page
    // gives "<PAUSE>" as its parent. Renaming either page means changing both places.
    options.members.push_back({"CmnPauseNav.mNextPauseMenu", "<PAUSEOPTIONS>"});
    GuiObject replay = PauseButton("<REPLAY>", 3, "Quit to replay", "Pause_QuitToReplay");
    // The same handler is attached to the begin and the idle event, so the button's state is not
    // settled just once when the page opens. Both are appended, which keeps the click handler
    // passed to PauseButton.
    replay.handlers.push_back({"GEVENT_BEGIN", "Pause_Enable_QuitToReplay"});
    replay.handlers.push_back({"GEVENT_IDLE", "Pause_Enable_QuitToReplay"});
    GuiObject pause = PausePage("<PAUSE>", "", {PauseButton("<RESUME>", 0, "Resume", "Pause_ResumeRace"),
                                                 PauseButton("<RESTART>", 1, "Restart", "Pause_Restart"), options, replay,
                                                 PauseButton("<QUIT>", 4, "Quit race", "Pause_QuitRace"),
                                                 PauseButton("<EXIT>", 5, "Exit", "Pause_ExitToWindows")});
    GuiObject vibration = PauseButton("<P1VIB>", 0, "", "");
    // Assigned, not appended: this handler becomes the button's only one. The button is created
    // without a label, and the text is left to the handler at the begin event.
    vibration.handlers = {{"GEVENT_BEGIN", "Pause_LabelP1Vibration"}};
    GuiObject pauseOptions = PausePage("<PAUSEOPTIONS>", "<PAUSE>",
                                       {vibration, PauseButton("<P2VIB>", 1, "Vibration 2", ""),
                                        PauseButton("<SPLIT>", 2, "Split screen", ""),
                                        PauseButton("<CANCEL>", 3, "Back", "")});

    // The three columns add up to the list's width, 40 + 200 + 160 = 400. The list ends at 380,
    // which leaves the strip from 400 to 430 for the race button.
    GuiObject list = GuiList("<LIST>", 120, 100, 400, 280, 20, {40, 200, 160}, "GridListKids.gui");
    GuiObject race = PauseButton("<RACE>", 0, "Race", "");
    // PauseButton would put row 0 at 150, in the middle of the list, so the button is moved below
    // it.
    GuiPlace(&race, 220, 400, 200, 30);
    race.handlers = {{"GEVENT_BEGIN", "TZ2StartingGrid::RaceButton"}};
    GuiObject grid = GuiWidget("<STARTINGGRID>", "TZ2StartingGrid", 0, 0, 640, 480);
    grid.childrenFile = "StartingGridKids.gui";
    grid.children = {GuiWidget("<TRACK>", "GText", 120, 60, 400, 30), list, race};

    // The song caption: the new track's title, artist, album and a brand line, at the left between
    // the race's readouts and its map, where the menus' buttons leave room too.
    GuiObject chyron = GuiWidget("<CHYRON>", "ChyronCtl", 10, 100, 200, 84);
    chyron.members.insert(chyron.members.begin(), {"ChyronCtl.m_DisplayTime", "4"});
    chyron.childrenFile = "ChyronKids.gui";
    chyron.children = {GuiWidget("<TITLE>", "GText", 0, 0, 200, 20), GuiWidget("<ARTIST>", "GText", 0, 20, 200, 20),
                       GuiWidget("<ALBUM>", "GText", 0, 40, 200, 20), GuiWidget("<BRAND>", "GText", 0, 60, 200, 20)};

    // The network game's chat overlay: system line, chat lines, quick chat, chat window, ping light.
    GuiObject quickChat = GuiWidget("<CHAT>", "GEditText", 20, 420, 600, 20);
    quickChat.handlers = {{"GEVENT_BEGIN", "NetgameFE::OnEditText"}};
    GuiObject chatInput = GuiWidget("<MSG>", "GEditText", 60, 380, 520, 20);
    chatInput.handlers = {{"GEVENT_BEGIN", "NetgameFE::OnEditText"}};
    GuiObject net = GuiWidget("<NET>", "NetgameFE", 0, 0, 640, 480);
    net.childrenFile = "NetKids.gui";
    net.children = {GuiWidget("<MODE>", "GText", 220, 20, 200, 20),
                    GuiWidget("<SYSMSG>", "GText", 20, 440, 600, 20),
                    quickChat,
                    GuiWidget("<PINGDISPLAY>", "GImageBox", 612, 8, 16, 16),
                    GuiWidget("<MSG_LIST_BKG>", "GImageBox", 50, 80, 540, 330),
                    ChatList("<MSG_LIST>", 60, 90, 520, 280),
                    chatInput,
                    // under the mirror, over the sky: clear of the map, the gauges and the
                    // standings a finish shows
                    ChatList("<CHAT_MSG_LIST>", 200, 80, 240, 100)};

    std::vector<GuiObject> screens = {GuiWidget("SimGUI", "SimGUIInterface", 0, 0, 640, 480), countdown,
                                      GuiWidget("<LETTERBOX>", "TZ2LetterBox", 0, 0, 640, 480), pause, pauseOptions,
                                      grid, chyron, net};
    for (GuiObject& dialog : GuiAfterRaceDialogs()) screens.push_back(std::move(dialog));
    return screens;
}

namespace {
// Takes the first columns of a shared set of widths, so columns must lie between 0 and 4; a larger
// number would read past the end of widths. Four columns add up to the full 480, two to 220. The
// file name comes from the tag without its brackets, so lists sharing a tag must ask for the same
// columns: both "<RESULTS>" lists use four.
GuiObject ResultsList(const std::string& tag, int columns, int x, int y) {
    const std::vector<int> widths = {40, 180, 140, 120};
    return GuiList(tag, x, y, 480, 220, 20, std::vector<int>(widths.begin(), widths.begin() + columns),
                   tag.substr(1, tag.size() - 2) + "Columns.gui");
}

// Adds three pairs of caption and value behind the given kids. The pairs stand 160 apart: for i =
// 1 the caption starts at 80 + 160 = 240 and its value at 320, just where the caption ends.
GuiObject Totals(std::vector<GuiObject> kids) {
    const char* const totals[][3] = {{"t1", "<POINTS>", "Points"}, {"t2", "<BONUS>", "Bonus"}, {"t3", "<TOTAL>", "Bank"}};
    for (int i = 0; i < 3; ++i) {
        kids.push_back(GuiWidget(totals[i][0], "GText", 80 + i * 160, 380, 80, 20, totals[i][2]));
        kids.push_back(GuiWidget(totals[i][1], "GText", 160 + i * 160, 380, 60, 20));
    }
    // The nameless object is only a carrier for the list; both callers take its children and drop
    // the rest.
    return GuiObject{"", "", {}, {}, {}, {}, std::move(kids)};
}

// The height of 370 keeps a page clear of the totals, which stand at 380 beside the pages in the
// results dialog. The instance goes into the file name unchanged, so it must come without angle
// brackets.
GuiObject Page(const std::string& instance, std::vector<GuiObject> kids) {
    GuiObject page = GuiWidget(instance, "GWidget", 0, 0, 640, 370);
    page.childrenFile = instance + "Kids.gui";
    page.children = std::move(kids);
    return page;
}

// The results pages share this handler and position and differ only in the tag. At 330 to 360 the
// button lies below the results list, which ends at 300, and within the page's height of 370.
GuiObject NextButton(const std::string& tag, int row, const std::string& text) {
    GuiObject button = PauseButton(tag, row, text, "");
    button.handlers = {{"GEVENT_BEGIN", "TZ2RaceResults::NextButton"}};
    GuiPlace(&button, 220, 330, 200, 30);
    return button;
}
}  // namespace

// The results dialog holds three pages in one place, with the totals as their siblings, so the
// totals do not belong to a single page. The cops' results use the same list and totals without
// pages.
std::vector<GuiObject> GuiAfterRaceDialogs() {
    GuiObject results = GuiWidget("<RACERESULTS>", "TZ2RaceResults", 0, 0, 640, 480);
    results.childrenFile = "RaceResultsKids.gui";
    GuiObject standings = Page("00Results", {ResultsList("<RESULTS>", 4, 80, 80), GuiWidget("h4", "GText", 480, 56, 120, 20),
                                             NextButton("<NEXT0>", 0, "Next")});
    GuiObject reward = Page("01Reward", {GuiWidget("<TEXT>", "GText", 120, 160, 400, 40), NextButton("<NEXT1>", 0, "Next")});
    GuiObject points = Page("02Points", {GuiWidget("<TEXT>", "GText", 120, 50, 400, 24), ResultsList("<LIST>", 2, 80, 80),
                                         NextButton("<NEXT2>", 0, "Next")});
    results.children = {standings, reward, points};
    // Reading a member straight from the returned object keeps that whole object alive for the
    // loop. Fetching the children through a function that returns a reference would not give the
    // same guarantee before C++23.
    for (GuiObject& kid : Totals({}).children) results.children.push_back(std::move(kid));

    GuiObject endGame = GuiWidget("<ENDGAMEMENU>", "TZ2EndGame", 160, 100, 320, 260);
    endGame.childrenFile = "EndGameKids.gui";
    endGame.children = {PauseButton("B1", 0, "Restart", "EndGame_RestartRace"),
                        PauseButton("B2", 1, "View replay", "EndGame_ViewReplay"),
                        PauseButton("B3", 2, "Continue", "EndGame_Continue"), GuiWidget("<TOTAL>", "GText", 60, 200, 200, 24)};
    // Stops at 3 on purpose: the fourth child is the total's text, which keeps its own place at
    // 200, below the third button's end at 134. A button added to this menu has to go before the
    // text and raise the bound.
    for (size_t i = 0; i < 3; ++i) GuiPlace(&endGame.children[i], 60, 24 + int(i) * 40, 200, 30);

    GuiObject cops = GuiWidget("<COPVSPERPRESULTS>", "TZ2CopVsPerpResults", 0, 0, 640, 480);
    cops.childrenFile = "CopVsPerpKids.gui";
    cops.children = Totals({ResultsList("<RESULTS>", 4, 80, 80)}).children;

    GuiObject replay = GuiWidget("<REPLAYCONTROLS>", "TZ2ReplayControls", 120, 400, 400, 60);
    replay.childrenFile = "ReplayControlsKids.gui";
    const char* const controls[][2] = {{"<SLOWER>", "<<"}, {"<PAUSE_PLAY>", ""}, {"<FASTER>", ">>"}, {"<EJECT>", "Eject"}};
    for (int i = 0; i < 4; ++i) {
        // Buttons 70 wide at steps of 80: the fourth starts at 10 + 3 * 80 = 250 and ends at 320,
        // which leaves room for the speed text at 330 in the 400 wide panel.
        replay.children.push_back(GuiButton(controls[i][0], 10 + i * 80, 15, 70, 30, controls[i][1], i));
    }
    replay.children.push_back(GuiWidget("<SPEED>", "GText", 330, 20, 60, 20));
    return {results, endGame, cops, replay};
}

// The options dialog's six buttons take tab orders 0 to 5 from top to bottom; the last ends at 24
// + 5 * 40 + 30 = 254 of 300. The audio and HUD dialogs are bare frames with a caption.
std::vector<GuiObject> GuiNetworkDialogs() {
    GuiObject options = GuiWidget("<OPTIONS>", "NetOptions", 170, 100, 300, 300);
    options.childrenFile = "NetOptionsKids.gui";
    const char* const buttons[][2] = {{"<SERVER>", "Server set-up"}, {"<CAR>", "Choose car"}, {"<HUD>", "HUD"},
                                      {"<AUDIO>", "Audio"},          {"<DISCONNECT>", "Disconnect"}, {"<OK>", "OK"}};
    for (int i = 0; i < 6; ++i) {
        options.children.push_back(GuiButton(buttons[i][0], 50, 24 + i * 40, 200, 30, buttons[i][1], i));
    }
    GuiObject audio = GuiWidget("<AUDIO_OPTIONS>", "GDialog", 170, 140, 300, 200, "Audio");
    GuiObject hud = GuiWidget("<HUD_OPTIONS>", "GDialog", 170, 140, 300, 200, "HUD");
    return {options, audio, hud};
}

GuiObject GuiImeDebugScreen() {
    GuiObject ime = GuiWidget("<IME>", "GIME", 120, 60, 400, 30);
    ime.members.push_back({"GUI.mStyle", "GS_TAB|GS_NOTIFY"});
    GuiObject candidates = GuiWidget("<IMECandidates>", "GIMECandidateList", 120, 100, 400, 100);
    GuiObject screen = GuiWidget("IME", "GIMEDebugScreen", 0, 0, 640, 480);
    screen.childrenFile = "IMEKids.gui";
    // The buttons use rows 4 to 8 because the entry line and the candidate list fill the screen
    // down to 200. Row 4 starts at 150 + 4 * 36 = 294, and row 8 ends at 468, just inside the
    // screen.
    screen.children = {ime,
                       candidates,
                       PauseButton("<EnableToggle>", 4, "Disable", "G_EnableIMEToggle"),
                       PauseButton("<ActivateToggle>", 5, "Activate", "G_ActivateIMEToggle"),
                       PauseButton("<DumpInfo>", 6, "Dump", "G_DumpDebugInfo"),
                       PauseButton("<EnglishHangul>", 7, "English/Hangul", "G_EnglishHanjaIMEToggle"),
                       PauseButton("<Populate>", 8, "Candidates", "G_PopulateCandidates")};
    return screen;
}

// The network lobby: players, chat history and the chat entry.
GuiObject GuiLobbyScreen() {
    return GuiScreen("Lobby", "LobbyScreen",
                     {GuiList("<PLAYER_LIST>", 20, 60, 180, 360, 20, {180}, "LobbyPlayerColumns.gui"),
                      GuiList("<CHAT_LIST>", 220, 60, 400, 320, 20, {400}, "LobbyChatColumns.gui"),
                      GuiEditField("<CHAT>", 220, 400, 400, 20, 0)},
                     "");
}

// The multiplayer screen and its two views: the server list and the join-by-address page.
std::vector<GuiObject> GuiMultiplayerLayouts() {
    // The spin needs both its own members and the parts from GuiAddSpinParts, called with the same
    // 300 by 28 as its bounds; other numbers would leave the right arrow and the text out of line
    // with the frame.
    GuiObject spin = GuiWidget("<SPIN>", "TypeSpinCtl", 20, 20, 300, 28);
    spin.members.push_back({"GUI.mStyle", kButtonStyle});
    spin.members.push_back({"TypeSpinCtl.m_DataEnum", "kMPBrowserView"});
    spin.members.push_back({"TypeSpinCtl.m_listtype", "<SPIN>"});
    GuiAddSpinParts(&spin, 300, 28);
    GuiObject screen = GuiScreen("Multiplayer", "MultiplayerScreen",
                                 {spin, GuiEditField("<NAME>", 340, 20, 280, 24, 3),
                                  GuiButton("<BACK>", 20, 400, 120, 30, "Back", 0, "FE_PreviousScreen"),
                                  GuiButton("<RETEST>", 160, 400, 120, 30, "Retest", 1),
                                  GuiWidget("<SYSMSG>", "GText", 300, 400, 320, 20),
                                  GuiWidget("<NUMSERVERS>", "GText", 560, 60, 60, 20),
                                  GuiWidget("<version>", "GText", 500, 420, 120, 16),
                                  GuiTicker("<FOCUS_STATE>", 0, 440, 640, 24)});

    // Each view is a tab stop right behind the spin, so the keys lead from the spin into it.
    GuiObject list = GuiWidget("Browser", "BrowserView", 20, 60, 600, 330);
    list.members.push_back({"GUI.mStyle", "GS_TAB"});
    list.childrenFile = "BrowserKids.gui";
    // The server list draws each row's cells in the columns' order: name, players, ping, address,
    // game type, password; each header stands over its column and sorts by it.
    static const struct {
        const char* tag;
        const char* text;
        int width;
    } kColumns[] = {{"<STEXT1>", "Name", 190},    {"<STEXT6>", "Players", 60}, {"<STEXT4>", "Ping", 60},
                    {"<STEXT2>", "Address", 110}, {"<STEXT3>", "Game", 100},   {"<STEXT5>", "Password", 80}};
    std::vector<int> widths;
    int left = 0;
    for (int c = 0; c < 6; ++c) {
        // Header and column take their width from the same table entry, so they stay in line when
        // a width changes. The widths must go on adding up to the list's 600: the headers start at
        // 0, 190, 250, 310, 420 and 520, and the last one ends at 600. Tab orders from 10 up put
        // the headers behind the three buttons and the list, which use 0 to 3.
        list.children.push_back(GuiButton(kColumns[c].tag, left, 0, kColumns[c].width, 20, kColumns[c].text, 10 + c));
        widths.push_back(kColumns[c].width);
        left += kColumns[c].width;
    }
    list.children.push_back(GuiList("<SERVERLIST>", 0, 20, 600, 220, 20, widths, "ServerListColumns.gui", 3));
    for (int i = 0; i < 3; ++i) {
        const char* const tags[] = {"<TRACK>", "<CLASS>", "<DEDICATED>"};
        list.children.push_back(GuiWidget(tags[i], "GText", 0, 250 + i * 20, 400, 18));
    }
    const char* const buttons[][2] = {{"<HOST>", "Host"}, {"<JOIN>", "Join"}, {"<REFRESH>", "Refresh"}};
    for (int i = 0; i < 3; ++i) {
        list.children.push_back(GuiButton(buttons[i][0], 420, 250 + i * 26, 160, 24, buttons[i][1], i));
    }

    GuiObject direct = GuiWidget("DirectIP", "PrivateView", 20, 60, 600, 330);
    direct.members.push_back({"GUI.mStyle", "GS_TAB"});
    direct.childrenFile = "DirectIPKids.gui";
    // The keys lead from Host to the recent addresses, the address and Join.
    direct.children = {GuiEditField("<IP>", 0, 0, 300, 24, 2),
                       GuiList("<IPS>", 0, 40, 300, 200, 20, {300}, "RecentAddressColumns.gui", 1)};
    // Uses only the first two entries of buttons, Host and Join. i * 3 gives them the tab orders 0
    // and 3, which leaves 1 for the recent addresses and 2 for the address field.
    for (int i = 0; i < 2; ++i) {
        direct.children.push_back(GuiButton(buttons[i][0], 320, i * 30, 160, 24, buttons[i][1], i * 3));
    }
    return {screen, list, direct};
}

// Builds the pages from a table of instance and class, then fills in the driver profile and the
// credits. The others stay empty frames here.
std::vector<GuiObject> GuiOptionPages() {
    const char* const pages[][2] = {
        {"Controls", "ControllerScreen"}, {"Audio", "AudioScreen"},   {"Graphics", "GraphicsScreen"},
        {"HUD", "GWidget"},               {"GameOpts", "GWidget"},    {"DriverProfile", "DriverProfileScreen"},
        {"Credits", "GWidget"},           {"DeadZone", "GWidget"},    {"ForceFeedback", "GWidget"},
    };
    std::vector<GuiObject> out;
    // Each page is a tab stop, so that the keys lead from the page chooser onto the page's controls.
    for (const auto& page : pages) {
        out.push_back(GuiWidget(page[0], page[1], 0, 0, 560, 300));
        out.back().members.push_back({"GUI.mStyle", "GS_TAB"});
    }
    // The profile page: its four buttons, the current name, the statistics and their pages.
    GuiObject& profile = out[5];
    profile.childrenFile = "DriverProfileKids.gui";
    const char* const buttons[][2] = {{"<NEW>", "New"}, {"<DELETE>", "Delete"}, {"<LOAD>", "Load"}, {"<SAVE>", "Save"}};
    for (int i = 0; i < 4; ++i) {
        profile.children.push_back(GuiButton(buttons[i][0], 20 + i * 130, 10, 120, 28, buttons[i][1], i));
    }
    profile.children.push_back(GuiWidget("<CURRP>", "GText", 20, 44, 520, 20));
    GuiObject chooser = GuiToggle("<DPL>", 20, 68, 300, 28, 4);
    chooser.members.push_back({"ToggleButton.mListName", "<DRIVER_STATS>"});
    chooser.members.push_back({"ToggleButton.mDataEnum", "kDriverStatsList"});
    profile.children.push_back(chooser);
    // The list uses the rest of the page: the chooser ends at 96, and the list runs from 100 to
    // 300, the page's full height. Its tab order 5 follows the buttons' 0 to 3 and the chooser's
    // 4.
    profile.children.push_back(GuiList("<DSTATS>", 20, 100, 520, 200, 18, {520}, "DriverStatsColumns.gui", 5));
    // The credits page scrolls the credits texts up to the last one.
    GuiObject credits = GuiWidget("<credits>", "TZ2Credits", 20, 10, 520, 280);
    credits.members.push_back({"TZ2Credits.mDelta", "1"});
    credits.members.push_back({"TZ2Credits.mFFwd", "4"});
    credits.members.push_back({"TZ2Credits.mRev", "-4"});
    credits.members.push_back({"TZ2Credits.mTitleColor", GuiColor(0xFFFFD040)});
    // The end by number: the name of the credits' last id, spelt with a capital K, finds nothing.
    credits.members.push_back({"TZ2Credits.mLastCreditID", "kEnum" + std::to_string(DemoCreditsEnd())});
    for (GuiObject& page : out)
        if (page.instance == "Credits") {
            page.childrenFile = "CreditsKids.gui";
            page.children = {credits};
        }
    return out;
}

namespace {
// One line of a set-up page: the toggle's tag, the data field it is bound to and the caption
// beside it. An empty field leaves the toggle unbound, and OptionToggle then writes no mDataEnum.
struct ChallengeToggle {
    std::string tag, field, label;
};

// A set-up choice: its name on the left, the toggle showing the chosen value on the right.
GuiObject OptionToggle(const std::string& tag, const std::string& field, int row) {
    // The row is both the height and the tab order. Rows are 32 apart and 28 high, so row 8 ends
    // at 10 + 8 * 32 + 28 = 294 and is the last that fits the page's 300.
    GuiObject toggle = GuiToggle(tag, 230, 10 + row * 32, 300, 28, row);
    if (!field.empty()) toggle.members.push_back({"ToggleButton.mDataEnum", field});
    return toggle;
}

// Makes a page with one toggle and one caption for each entry, in the order given, which is also
// the order the keys follow.
GuiObject ChallengePage(const std::string& instance, const std::string& className,
                        const std::vector<ChallengeToggle>& toggles) {
    GuiObject page = GuiWidget(instance, className, 0, 0, 560, 300);
    // A tab stop, so that the keys lead from the race type onto the page's toggles.
    page.members.push_back({"GUI.mStyle", "GS_TAB"});
    page.childrenFile = instance + "Kids.gui";
    for (size_t i = 0; i < toggles.size(); ++i) {
        page.children.push_back(OptionToggle(toggles[i].tag, toggles[i].field, int(i)));
        // Uses the same 10 + i * 32 as OptionToggle, so a change of spacing has to be made in
        // both. The caption ends at 220, ten short of the toggle, and the tags run "<L0>", "<L1>"
        // and so on.
        GuiObject label = GuiWidget("<L" + std::to_string(i) + ">", "GText", 20, 10 + int(i) * 32, 200, 28,
                                    toggles[i].label);
        label.members.push_back({"GText.mTextStyle", "TS_VCENTER"});
        page.children.push_back(label);
    }
    return page;
}
}  // namespace

std::vector<GuiObject> GuiChallengePages() {
    // Choices that several pages share are described once and copied into each page with the same
    // tag. The opponents' number and cars have a tag for each race type but the same data fields,
    // so those cannot be shared this way.
    const ChallengeToggle players{"<NUM_PLAYERS>", "kNumPlayers", "Players"}, cops{"<COPS>", "kCops", "Police"},
        skill{"<OPPONENT_SKILL>", "kOppSkill", "Opponent skill"}, traffic{"<TRAFFIC>", "kTraffic", "Traffic"};
    return {
        ChallengePage("SingleRace", "SingleRaceScreen",
                      {players, cops, {"<NUM_OPPONENTS_SINGLE_RACE>", "kNumOpps", "Opponents"},
                       {"<OPPONENT_CARS_SINGLE_RACE>", "kOppCarClass", "Opponent cars"}, skill, traffic}),
        ChallengePage("LapKnockout", "LapKnockoutScreen",
                      {players, cops, {"<NUM_OPPONENTS_LAP_KNOCKOUT>", "kNumOpps", "Opponents"},
                       {"<OPP_CLASS>", "kOppCarClass", "Opponent class"}, skill, traffic}),
        ChallengePage("Tournament", "TournamentScreen",
                      {{"<TOURNAMENT_LOAD_NEW>", "", "Tournament"}, players, cops,
                       {"<NUM_OPPONENTS_TOURNAMENT>", "kNumOpps", "Opponents"},
                       {"<OPPONENT_CARS_TOURNAMENT>", "kOppCarClass", "Opponent cars"}, skill, traffic,
                       {"<NUM_RACES>", "kNumRaces", "Races"}}),
        ChallengePage("QuotaChallenge", "QuotaChallengeScreen",
                      {players, skill, traffic, {"<TIME_LIMITS>", "", "Time limit"}}),
        ChallengePage("FreeRun", "FreeRunScreen", {players, traffic}),
    };
}

// Both careers get the same tree, title and buttons and differ only in the screen's name, which
// has to match the next screen given in the main menu.
std::vector<GuiObject> GuiCareerScreens() {
    std::vector<GuiObject> screens;
    for (const char* career : {"Zelmora", "Championship"}) {
        // The tree stands in front of the front-end camera, its node pictures from the node bank.
        GuiObject tree = GuiWidget("<TREE>", "TreeWidget", 0, 0, 640, 400);
        tree.members.push_back({"TreeWidget.m_NewTexFile", "TREENODES.fsh"});
        tree.members.push_back({"TreeWidget.mZoomStopPoint", "-4.00"});
        tree.members.push_back({"ActorWidget.mAnimation", std::to_string(kCareerTreeClip)});
        tree.members.push_back({"VexlWidget.mPosition", "[0.00, -1.70, 7.50]"});
        tree.members.push_back({"VexlWidget.mZoomStep", "15.00"});
        GuiObject title{"<TREE_DATA>", "GText", {{"GUI.mBounds", GuiRect(120, 410, 400, 24)}}, {}, {}, {}, {}};
        std::vector<GuiObject> kids = {tree, title};
        for (int node = 0; node < kCareerTreeButtons; ++node) {
            char name[16];
            // The names count from 00 and the labels from 1, so "bt_00" reads "Event 1". At 40 +
            // node * 140 and 120 wide, the fourth button ends at 580; a fifth would run off the
            // 640 wide screen.
            std::snprintf(name, sizeof name, "bt_%02d", node);
            kids.push_back(GuiButton(name, 40 + node * 140, 440, 120, 30, "Event " + std::to_string(node + 1), node));
        }
        // Esc clears the chosen event on the way back.
        screens.push_back(GuiScreen(career, "TreeScreen", kids, "FE_KeyDownCancelToPrevious_TreeToCarSelect"));
    }
    return screens;
}

// The event's race type, status, objective and rewards on a panel; Race takes the event (Enter
// too) and Back closes the dialog (Esc too).
GuiObject GuiTreeEventDialog() {
    GuiObject dialog = GuiDialog("TreeEvent", "TreeEventDlg", 120, 80, 400, 320, "TreeEventKids.gui");
    const char* const texts[] = {"<EVENT_ID>", "<EVENT_STATUS>", "<EVENT_OBJECTIVE>", "<REWARD>"};
    const int heights[] = {26, 24, 64, 72};
    // A running top edge: each text starts 10 below the end of the one before, at 14, 50, 84 and
    // 158. The last ends at 230, clear of the buttons at 270; taller texts use up that gap of 40.
    int y = 14;
    for (int i = 0; i < 4; ++i) {
        GuiObject text = GuiWidget(texts[i], "GText", 20, y, 360, heights[i]);
        text.members.push_back({"GText.mTextStyle", i == 0 ? "TS_CENTER|TS_VCENTER" : "TS_WORDWRAP"});
        if (i == 0) {
            // "Title" is a font name that GuiFonts defines at twice the scale; the other texts
            // name no font.
            text.members.push_back({"GUI.mFont", "Title"});
            text.members.push_back({"GUI.mColor", GuiColor(0xFFFFD040u)});
        }
        dialog.children.push_back(text);
        y += heights[i] + 10;
    }
    dialog.children.push_back(GuiButton("<OK>", 60, 270, 120, 30, "Race", 0));
    dialog.children.push_back(GuiButton("<CANCEL>", 220, 270, 120, 30, "Back", 1));
    return dialog;
}

// Gathers the fonts for fonts.gdc: three defined here, then those of the HUD and the editor.
// Layouts refer to them by name, so a name used in a GUI.mFont member has to be in this list.
std::vector<GuiFontSpec> GuiFonts() {
    std::vector<GuiFontSpec> fonts = {{"Xhud speed", "arial16", 1.0f, 1.0f, ""},
                                      {"Message", "arial16", 1.0f, 1.0f, ""},
                                      {"Title", "arial16", 2.0f, 2.0f, ""}};
    for (const GuiFontSpec& font : GuiHudFonts()) fonts.push_back(font);
    for (const GuiFontSpec& font : GuiEditorFonts()) fonts.push_back(font);
    return fonts;
}

// Adds to files and does not clear it. On false the entries written so far remain, the fonts and
// palettes among them, so the caller must not take the list as complete.
bool GuiFrontEndFiles(std::vector<BigEntry>* files, std::string* error) {
    const std::string fonts = FontsGdcText(GuiFonts());
    // The text is copied as plain bytes, without a terminating zero.
    files->push_back({"system\\fonts.gdc", Bytes(fonts.begin(), fonts.end())});
    const std::string palettes = PalettesGdcText(GuiDemoPalettes());
    files->push_back({"system\\Palettes.gdc", Bytes(palettes.begin(), palettes.end())});
    std::vector<GuiObject> dialogs = GuiTitleDialogs();
    for (GuiObject& box : GuiMessageBoxes()) dialogs.push_back(std::move(box));
    dialogs.push_back(GuiTreeEventDialog());
    for (GuiObject& dialog : GuiNetworkDialogs()) dialogs.push_back(std::move(dialog));
    for (GuiObject& dialog : GuiNetFrontEndDialogs()) dialogs.push_back(std::move(dialog));
    for (GuiObject& dialog : GuiOptionsDialogs()) dialogs.push_back(std::move(dialog));
    for (GuiObject& overlay : GuiRaceOverlays()) dialogs.push_back(std::move(overlay));
    if (!GuiDashboardFiles(files, error)) return false;
    // The && keeps the order and stops at the first failure, so error is not overwritten by a
    // later step and the remaining layouts are not even built.
    return Append("system\\GDialogs.gui", dialogs, files, error) &&
           Append("System\\GInterface.gui", GuiInterfaceLayouts(), files, error) &&
           Append(kGuiEditorDialogFile, GuiEditorDialogs(), files, error);
}

}  // namespace datakit
