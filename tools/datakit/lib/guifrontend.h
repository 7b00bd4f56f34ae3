// The front end's own layouts in the demo data: the title dialog and the message boxes in
// "system\GDialogs.gui" and
// the main menu in "System\GInterface.gui", each with its children file, French twins included;
// the drawing context's fonts in "system\fonts.gdc"; the layout editor's interface beside the
// main menu and its dialogs in "Edit\EditDialogs.gui".
#pragma once

#include <string>
#include <vector>

#include "tools/datakit/lib/big.h"
#include "tools/datakit/lib/guilayout.h"
#include "tools/datakit/lib/guiresources.h"

namespace datakit {

// "LoadScreen" and "LoadScreenF" of class TitleScreen, with the "<PRESS>" prompt.
std::vector<GuiObject> GuiTitleDialogs();
// "Main" and "MainF" of class MainMenu: a button per game mode (quick race first), an exit
// button and the "<TITLEDATA>" ticker that shows the focused button's tip.
std::vector<GuiObject> GuiMainMenus();
// The race's layouts: the interface "SimGUI", the countdown "<COUNTDOWN>" with its "<COUNT>",
// the letter box, the pause pages "<PAUSE>" and "<PAUSEOPTIONS>" (back to "<PAUSE>"), and the
// starting grid "<STARTINGGRID>" with "<TRACK>", a three-column "<LIST>" and its "<RACE>" button.
std::vector<GuiObject> GuiRaceScreens();
// The dialogs after a race, part of the race's layouts: "<RACERESULTS>" with its pages
// "00Results" ("<RESULTS>", "h4"), "01Reward" and "02Points" ("<TEXT>", "<LIST>"), each with a
// next button, and the totals; "<ENDGAMEMENU>" with "B1" to "B3" and "<TOTAL>";
// "<COPVSPERPRESULTS>" with its four-column "<RESULTS>" and totals; "<REPLAYCONTROLS>" with its
// five controls.
std::vector<GuiObject> GuiAfterRaceDialogs();

// The network race's dialogs: "<OPTIONS>" of class NetOptions with its six buttons ("<SERVER>",
// "<CAR>", "<HUD>", "<AUDIO>", "<DISCONNECT>", "<OK>"), and the plain dialogs "<AUDIO_OPTIONS>"
// and "<HUD_OPTIONS>".
std::vector<GuiObject> GuiNetworkDialogs();
// "IME" of class GIMEDebugScreen, the input-method test screen: the edit box "<IME>", the
// candidate list "<IMECandidates>" and a button for each of its handlers.
GuiObject GuiImeDebugScreen();
GuiObject GuiLobbyScreen();
// "Multiplayer.MultiplayerScreen" and its views "Browser.BrowserView" and "DirectIP.PrivateView".
std::vector<GuiObject> GuiMultiplayerLayouts();
// The pages the options and single-challenge screens' page views build: the nine options pages
// ("Controls.ControllerScreen" ... "ForceFeedback.GWidget") and the five set-up pages
// ("SingleRace.SingleRaceScreen" ... "FreeRun.FreeRunScreen"), whose option toggles carry the
// tags the view keeps choices by, each bound to its set-up field and filled from the lists.ini
// section of its tag.
std::vector<GuiObject> GuiOptionPages();
std::vector<GuiObject> GuiChallengePages();
// The careers' tree screens "Zelmora" and "Championship" (class TreeScreen): the tree "<TREE>",
// the title line "<TREE_DATA>" and the node buttons "bt_00".. of the demo trees' events; Esc goes
// back. The event dialog "TreeEvent" (class TreeEventDlg) with its four texts.
enum { kCareerTreeButtons = 4 };
std::vector<GuiObject> GuiCareerScreens();
GuiObject GuiTreeEventDialog();
// The drawing context's fonts on the 16-point face: "Xhud speed", which the memory readout of
// the option "uimem" writes with, and "Message", the message boxes' font.
std::vector<GuiFontSpec> GuiFonts();
// "system\fonts.gdc" with those fonts and both layout files with their children files, as
// archive entries appended to files.
bool GuiFrontEndFiles(std::vector<BigEntry>* files, std::string* error);

}  // namespace datakit
