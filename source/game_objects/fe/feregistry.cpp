/*
 * Gives the GUI library what it needs to build front-end widgets by name and to connect their
 * events to handlers. FE_RegisterClasses is the single entry point: it passes each kClasses row to
 * the library together with a static record, does the same for kMessages, then calls
 * RegisterBindings for the handlers. The records are static because the library links them into a
 * list that is walked long after the call, and the first of them doubles as the mark that the work
 * is done. A new widget needs its header and a row in kClasses; a new handler needs a row in the
 * bindings.
 */
#include "source/game_objects/fe/feregistry.h"

#include "libs/plexa/include/gui/gbutton.h"
#include "libs/plexa/include/gui/gnames.h"
#include "source/game_objects/fe/actorwidget.h"
#include "source/game_objects/fe/caricon.h"
#include "source/game_objects/fe/carwidget.h"
#include "source/game_objects/fe/cmnslider.h"
#include "source/game_objects/fe/chyronctl.h"
#include "source/game_objects/fe/colorwheel.h"
#include "source/game_objects/fe/driverprofilescreen.h"
#include "source/game_objects/fe/fe.h"
#include "source/game_objects/fe/flashtext.h"
#include "source/game_objects/fe/gime.h"
#include "source/game_objects/fe/hudgauges.h"
#include "source/game_objects/fe/hudhooks.h"
#include "source/game_objects/fe/hudmap.h"
#include "source/game_objects/fe/hudrearview.h"
#include "source/game_objects/fe/hudstaticart.h"
#include "source/game_objects/fe/hudtext.h"
#include "source/game_objects/fe/hudview.h"
#include "source/game_objects/fe/feparticle.h"
#include "source/game_objects/fe/imgwheel.h"
#include "source/game_objects/fe/mainmenu.h"
#include "source/game_objects/fe/mneedle.h"
#include "source/game_objects/fe/maudiofx.h"
#include "source/game_objects/fe/mticker.h"
#include "source/game_objects/fe/navbuttons.h"
#include "source/game_objects/fe/optionsscreen.h"
#include "source/game_objects/fe/pageviews.h"
#include "source/game_objects/fe/singlechallengescreen.h"
#include "source/game_objects/fe/tournamentscreen.h"
#include "source/game_objects/fe/typespinctl.h"
#include "source/game_objects/fe/pc/controllerscreen.h"
#include "source/game_objects/fe/pc/controlremap.h"
#include "source/game_objects/fe/pc/lobbyscreen.h"
#include "source/game_objects/fe/pc/picklist.h"
#include "source/game_objects/fe/rolloverbutton.h"
#include "source/game_objects/fe/screens.h"
#include "source/game_objects/fe/titlescreen.h"
#include "source/game_objects/fe/trackselect.h"
#include "source/game_objects/fe/treewidget.h"
#include "source/game_objects/fe/tooltip.h"
#include "source/game_objects/fe/treescreen.h"
#include "source/game_objects/fe/treewidget.h"
#include "source/game_objects/fe/togglebutton.h"
#include "source/game_objects/fe/typewriter.h"
#include "source/game_objects/fe/tz2credits.h"
#include "source/game_objects/fe/vexlwidget.h"
#include "source/game_objects/fe/browserview.h"
#include "source/game_objects/fe/pc/multiplayerscreen.h"
#include "source/game_objects/fe/wcuffometer.h"
#include "source/sim/network/netdialogs.h"
#include "source/game_objects/fe/carselect.h"
#include "source/game_objects/fe/pc/serversetup.h"
#include "source/sim/network/clientcarselect.h"
#include "source/game_objects/fe/raceloading.h"
#include "source/game_objects/fe/replayscreen.h"
#include "source/game_objects/fe/tourneystatus.h"
#include "source/sim/network/netoverlays.h"

namespace {

// One row of the class table. It is constant input, kept apart from the GClassReg records, which
// the library writes to. The fields stand in the order in which GUI_RegisterClass takes them after
// the record.
struct ClassRow {
    // The key for GUI_CreateByName, compared as text. An object made through the row is expected
    // to return the same text from GetClassName.
    const char* name;
    // The maker of the class, held as a function pointer so that a widget can be made from its
    // name alone, by code that includes none of these headers.
    GUICreateFunc create;
    // The parent's class name, also as text, or null for a class that reports none, as MAudioFX
    // does. The parent need not have a row here: RolloverButton names GButton and CmnSlider names
    // GSliderBar, and neither is in this table.
    const char* base;
};

// Takes all three fields from the class itself, so name, maker and parent cannot be mixed up
// between classes. FE_CLASS_ROW(CarIcon) becomes {CarIcon::ClassName(), &CarIcon::Create,
// CarIcon::BaseClassName()}, which gives the name "CarIcon" and the base "GWidget". A class has to
// declare its own versions of these members: one that merely inherits them would still compile
// here, but its row would describe the parent.
#define FE_CLASS_ROW(Class) {Class::ClassName(), &Class::Create, Class::BaseClassName()}

// Rows are registered from top to bottom, and the record array in FE_RegisterClasses takes its
// size from this table, so adding a row changes no count elsewhere. The names come from function
// calls; unless those are constant expressions, the table is filled while the program's static
// objects are set up. Code that runs before main in another source file could therefore find the
// rows still zero, which is one more reason to register from main. MainMenu holds row 0, whose
// record is the one tested for a repeated call.
const ClassRow kClasses[] = {
    FE_CLASS_ROW(MainMenu),     FE_CLASS_ROW(SimGUIInterface), FE_CLASS_ROW(TZ2Pause),
    FE_CLASS_ROW(TitleScreen),  FE_CLASS_ROW(MTicker),         FE_CLASS_ROW(TZ2CountDown),
    FE_CLASS_ROW(TZ2LetterBox), FE_CLASS_ROW(TZ2DebugHud),     FE_CLASS_ROW(ChyronCtl),
    FE_CLASS_ROW(TZ2StartingGrid), FE_CLASS_ROW(CmnPauseNav),
    FE_CLASS_ROW(FlashText),    FE_CLASS_ROW(HudView),         FE_CLASS_ROW(HudText),
    FE_CLASS_ROW(PC_PickList),  FE_CLASS_ROW(PC_LapList),      FE_CLASS_ROW(ToggleButton),
    FE_CLASS_ROW(TZ2SpinButton), FE_CLASS_ROW(TZ2TypeWriterText), FE_CLASS_ROW(TZ2TypeWriter),
    FE_CLASS_ROW(ImgWheel),     FE_CLASS_ROW(ZMImgList),       FE_CLASS_ROW(RolloverButton),
    FE_CLASS_ROW(TZ2EditText),  FE_CLASS_ROW(ColorWheel),      FE_CLASS_ROW(CarIcon),
    FE_CLASS_ROW(MNeedle),      FE_CLASS_ROW(CmnSlider),       FE_CLASS_ROW(ToolTip),
    FE_CLASS_ROW(GIME),         FE_CLASS_ROW(GIMECandidateList), FE_CLASS_ROW(GIMEDebugScreen),
    FE_CLASS_ROW(FEParticle),   FE_CLASS_ROW(TypeSpinCtl),     FE_CLASS_ROW(CmnScreenNav),
    FE_CLASS_ROW(TZ2OptionsView), FE_CLASS_ROW(TZ2SingleChallengeView),
    FE_CLASS_ROW(OptionsScreen), FE_CLASS_ROW(ControllerScreen), FE_CLASS_ROW(AudioScreen),
    FE_CLASS_ROW(GraphicsScreen), FE_CLASS_ROW(DriverProfileScreen),
    FE_CLASS_ROW(TZ2ControlRemapDlg), FE_CLASS_ROW(DeadZoneDialog),
    FE_CLASS_ROW(SingleChallengeScreen), FE_CLASS_ROW(SingleRaceScreen), FE_CLASS_ROW(LapKnockoutScreen),
    FE_CLASS_ROW(TournamentScreen), FE_CLASS_ROW(QuotaChallengeScreen), FE_CLASS_ROW(FreeRunScreen),
    FE_CLASS_ROW(MAudioFX),     FE_CLASS_ROW(TZ2RaceResults),  FE_CLASS_ROW(TZ2CopVsPerpResults),
    FE_CLASS_ROW(TZ2EndGame), FE_CLASS_ROW(TZ2ReplayControls), FE_CLASS_ROW(NetgameFE),
    FE_CLASS_ROW(LobbyScreen), FE_CLASS_ROW(VexlWidget), FE_CLASS_ROW(CarWidget),
    FE_CLASS_ROW(ActorWidget), FE_CLASS_ROW(TreeWidget), FE_CLASS_ROW(TrackSelectScreen),
    FE_CLASS_ROW(HudStaticArt), FE_CLASS_ROW(HudRearView), FE_CLASS_ROW(ProgressBar),
    FE_CLASS_ROW(WCuffometer), FE_CLASS_ROW(HudTachometer), FE_CLASS_ROW(HudSpeedometer),
    FE_CLASS_ROW(HudDashboard), FE_CLASS_ROW(HudMap), FE_CLASS_ROW(TreeScreen),
    FE_CLASS_ROW(TreeEventDlg), FE_CLASS_ROW(TZ2Credits), FE_CLASS_ROW(NetOptions),
    FE_CLASS_ROW(MultiplayerScreen), FE_CLASS_ROW(BrowserView), FE_CLASS_ROW(PrivateView),
    FE_CLASS_ROW(CarSelectScreen),
    FE_CLASS_ROW(ClientCarSelect), FE_CLASS_ROW(ServerSetup),
    FE_CLASS_ROW(QuickRaceLoadingScreen), FE_CLASS_ROW(TourneyStatus), FE_CLASS_ROW(ReplayScreen),
    FE_CLASS_ROW(Banner), FE_CLASS_ROW(NetStats),
};
#undef FE_CLASS_ROW

// Command names that are registered as bare text: no handler or class goes with them at this
// point. As with the classes, the record array is sized from this list.
const char* const kMessages[] = {"MODIFYCONTROL", "TEST1", "TEST2", "TEST3"};

// Runs once per program, since its only caller returns early on a repeated call. It has two parts:
// the handlers bound by FE_BindHandlers, then the table below.
void RegisterBindings() {
    // Stands outside the static table, so nothing in this function would stop it from running
    // again; the early return in FE_RegisterClasses is what keeps it to one run.
    FE_BindHandlers();
    // Each row gives the event and the handler twice, as text and as the real value. The compiler
    // checks the values but not the texts, so renaming a handler leaves the old name in its
    // string, and that string is what layouts refer to. One handler may have several rows:
    // MainMenu_QuickRace is bound to both BEVENT_PRESSED and GEVENT_KEYDOWN, and
    // Pause_Enable_QuitToReplay to both GEVENT_BEGIN and GEVENT_IDLE. The class is given as the
    // address of its ClassName function, not as the text it returns. Being static, the array
    // outlives the call, and its rows are built in written order the first time control gets here.
    static const GEventBinding kBindings[] = {
        GUI_BindEvent(&GButton::ClassName, "BEVENT_PRESSED", BEVENT_PRESSED, "MainMenu_QuickRace", MainMenu_QuickRace, 0),
        GUI_BindEvent(&GButton::ClassName, "BEVENT_PRESSED", BEVENT_PRESSED, "MainMenu_SingleChallenge",
                      MainMenu_SingleChallenge, 0),
        GUI_BindEvent(&GButton::ClassName, "BEVENT_PRESSED", BEVENT_PRESSED, "MainMenu_Zelmora", MainMenu_Zelmora, 0),
        GUI_BindEvent(&GButton::ClassName, "BEVENT_PRESSED", BEVENT_PRESSED, "MainMenu_TopCop", MainMenu_TopCop, 0),
        GUI_BindEvent(&GButton::ClassName, "BEVENT_PRESSED", BEVENT_PRESSED, "MainMenu_Championship",
                      MainMenu_Championship, 0),
        GUI_BindEvent(&GButton::ClassName, "BEVENT_PRESSED", BEVENT_PRESSED, "MainMenu_Multiplayer",
                      MainMenu_Multiplayer, 0),
        GUI_BindEvent(&GButton::ClassName, "GEVENT_KEYDOWN", GEVENT_KEYDOWN, "MainMenu_QuickRace", MainMenu_QuickRace, 0),
        GUI_BindEvent(&GButton::ClassName, "GEVENT_FOCUSSET", GEVENT_FOCUSSET, "MainMenu_SetTitleText",
                      MainMenu_SetTitleText, 0),
        GUI_BindEvent(&GButton::ClassName, "GEVENT_INITIALUPDATE", GEVENT_INITIALUPDATE, "MainMenu_SetFocus",
                      MainMenu_SetFocus, 0),
        // The race's pause pages and starting grid.
        GUI_BindEvent(&GButton::ClassName, "BEVENT_PRESSED", BEVENT_PRESSED, "Pause_ResumeRace", Pause_ResumeRace, 0),
        GUI_BindEvent(&GButton::ClassName, "BEVENT_PRESSED", BEVENT_PRESSED, "Pause_QuitRace", Pause_QuitRace, 0),
        GUI_BindEvent(&GButton::ClassName, "BEVENT_PRESSED", BEVENT_PRESSED, "Pause_Restart", Pause_Restart, 0),
        GUI_BindEvent(&GButton::ClassName, "BEVENT_PRESSED", BEVENT_PRESSED, "Pause_QuitToReplay", Pause_QuitToReplay, 0),
        GUI_BindEvent(&GButton::ClassName, "BEVENT_PRESSED", BEVENT_PRESSED, "Pause_QuitToSystem", Pause_QuitToSystem, 0),
        GUI_BindEvent(&GButton::ClassName, "BEVENT_PRESSED", BEVENT_PRESSED, "Pause_ExitToWindows", Pause_ExitToWindows,
                      0),
        GUI_BindEvent(&GUI::ClassName, "GEVENT_BEGIN", GEVENT_BEGIN, "Pause_Enable_QuitToReplay",
                      Pause_Enable_QuitToReplay, 0),
        GUI_BindEvent(&GUI::ClassName, "GEVENT_IDLE", GEVENT_IDLE, "Pause_Enable_QuitToReplay",
                      Pause_Enable_QuitToReplay, 0),
        GUI_BindEvent(&GUI::ClassName, "GEVENT_BEGIN", GEVENT_BEGIN, "Pause_EnableRearView", Pause_EnableRearView, 0),
        GUI_BindEvent(&GUI::ClassName, "GEVENT_BEGIN", GEVENT_BEGIN, "Pause_LabelP1Vibration", Pause_LabelP1Vibration,
                      0),
        GUI_BindEvent(&GUI::ClassName, "GEVENT_BEGIN", GEVENT_BEGIN, "TZ2StartingGrid::RaceButton",
                      &TZ2StartingGrid::RaceButton, 0),
        GUI_BindEvent(&GUI::ClassName, "GEVENT_BEGIN", GEVENT_BEGIN, "ToggleButton_Tag", ToggleButton_Tag, 0),
        GUI_BindEvent(&ToggleButton::ClassName, "GEVENT_IDLE", GEVENT_IDLE, "ToggleButton_EnsureMultiPlayer",
                      ToggleButton_EnsureMultiPlayer, 0),
        GUI_BindEvent(&ToggleButton::ClassName, "GEVENT_BEGIN", GEVENT_BEGIN, "ToggleButton_Laps", ToggleButton_Laps, 0),
        // The input-method test screen.
        GUI_BindEvent(&GButton::ClassName, "BEVENT_PRESSED", BEVENT_PRESSED, "G_EnableIMEToggle", G_EnableIMEToggle, 0),
        GUI_BindEvent(&GButton::ClassName, "BEVENT_PRESSED", BEVENT_PRESSED, "G_ActivateIMEToggle", G_ActivateIMEToggle,
                      0),
        GUI_BindEvent(&GButton::ClassName, "BEVENT_PRESSED", BEVENT_PRESSED, "G_DumpDebugInfo", G_DumpDebugInfo, 0),
        GUI_BindEvent(&GButton::ClassName, "BEVENT_PRESSED", BEVENT_PRESSED, "G_EnglishHanjaIMEToggle",
                      G_EnglishHanjaIMEToggle, 0),
        GUI_BindEvent(&GButton::ClassName, "BEVENT_PRESSED", BEVENT_PRESSED, "G_PopulateCandidates",
                      G_PopulateCandidates, 0),
        GUI_BindEvent(&GButton::ClassName, "GEVENT_KEYDOWN", GEVENT_KEYDOWN, "TypeSpinCtl_Left", TypeSpinCtl_Left, 0),
        GUI_BindEvent(&GButton::ClassName, "GEVENT_KEYDOWN", GEVENT_KEYDOWN, "TypeSpinCtl_Right", TypeSpinCtl_Right, 0),
        // The controls page's buttons.
        GUI_BindEvent(&GButton::ClassName, "BEVENT_PRESSED", BEVENT_PRESSED, "ControllerScreen::CancelChanges",
                      &ControllerScreen::CancelChanges, 0),
        GUI_BindEvent(&GButton::ClassName, "BEVENT_PRESSED", BEVENT_PRESSED, "ControllerScreen::ResetToDefaults",
                      &ControllerScreen::ResetToDefaults, 0),
        // The track selection's buttons.
        GUI_BindEvent(&GButton::ClassName, "BEVENT_PRESSED", BEVENT_PRESSED, "TrackSelectScreen::OnNextPress",
                      &TrackSelectScreen::OnNextPress, 0),
        GUI_BindEvent(&GButton::ClassName, "BEVENT_PRESSED", BEVENT_PRESSED, "TrackSelectScreen::OnPrevPress",
                      &TrackSelectScreen::OnPrevPress, 0),
        GUI_BindEvent(&GButton::ClassName, "BEVENT_PRESSED", BEVENT_PRESSED, "TrackSelectScreen::ToggleDescription",
                      &TrackSelectScreen::ToggleDescription, 0),
        GUI_BindEvent(&GWidget::ClassName, "GEVENT_FOCUSSET", GEVENT_FOCUSSET, "SingleChallengeScreen::UpdateDisplayData",
                      &SingleChallengeScreen::UpdateDisplayData, 0),
        // The race HUD's wrong-way sign and end-of-race messages.
        GUI_BindEvent(&GUI::ClassName, "GEVENT_BEGIN", GEVENT_BEGIN, "Hud_WrongWay", Hud_WrongWay, 0),
        GUI_BindEvent(&GUI::ClassName, "GEVENT_BEGIN", GEVENT_BEGIN, "HudView_Message", HudView_Message, 0),
        GUI_BindEvent(&FlashText::ClassName, "GEVENT_BEGIN", GEVENT_BEGIN, "Hud_BustedOverlay", Hud_BustedOverlay, 0),
        // The dialogs after a race.
        GUI_BindEvent(&GUI::ClassName, "GEVENT_BEGIN", GEVENT_BEGIN, "TZ2RaceResults::NextButton",
                      &TZ2RaceResults::NextButton, 0),
        GUI_BindEvent(&GButton::ClassName, "BEVENT_PRESSED", BEVENT_PRESSED, "EndGame_RestartRace", EndGame_RestartRace,
                      0),
        GUI_BindEvent(&GButton::ClassName, "BEVENT_PRESSED", BEVENT_PRESSED, "EndGame_ViewReplay", EndGame_ViewReplay, 0),
        GUI_BindEvent(&GButton::ClassName, "BEVENT_PRESSED", BEVENT_PRESSED, "EndGame_Continue", EndGame_Continue, 0),
        GUI_BindEvent(&GButton::ClassName, "BEVENT_PRESSED", BEVENT_PRESSED, "CarSelectScreen::OnNextPress",
                      &CarSelectScreen::OnNextPress, 0),
        GUI_BindEvent(&GButton::ClassName, "BEVENT_PRESSED", BEVENT_PRESSED, "CarSelectScreen::ToggleShowcase",
                      &CarSelectScreen::ToggleShowcase, 0),
        GUI_BindEvent(&GWidget::ClassName, "GEVENT_FOCUSSET", GEVENT_FOCUSSET, "OptionsScreen::UpdateDisplayData",
                      &OptionsScreen::UpdateDisplayData, 0),
        GUI_BindEvent(&GWidget::ClassName, "GEVENT_KEYDOWN", GEVENT_KEYDOWN, "Options_ScrollCredits",
                      Options_ScrollCredits, 0),
        GUI_BindEvent(&GWidget::ClassName, "GEVENT_KEYUP", GEVENT_KEYUP, "Options_RestoreScrollCredits",
                      Options_RestoreScrollCredits, 0),
        GUI_BindEvent(&GWidget::ClassName, "GEVENT_FOCUSSET", GEVENT_FOCUSSET, "AudioScreen_SetFocusRace",
                      AudioScreen_SetFocusRace, 0),
        GUI_BindEvent(&GWidget::ClassName, "GEVENT_FOCUSSET", GEVENT_FOCUSSET, "AudioScreen_SetFocusMenu",
                      AudioScreen_SetFocusMenu, 0),
        GUI_BindEvent(&GUI::ClassName, "GEVENT_BEGIN", GEVENT_BEGIN, "Loading_QvTip", Loading_QvTip, 0),
        GUI_BindEvent(&GUI::ClassName, "GEVENT_BEGIN", GEVENT_BEGIN, "Loading_ControllerSetting",
                      Loading_ControllerSetting, 0),
    };
}

}  // namespace

// Goes through classes, commands and bindings in that order. It returns nothing and has no failure
// path, so a caller learns whether a class is known only by looking it up or making it by name.
void FE_RegisterClasses() {
    // One record per row, in storage that lasts for the whole run. The library chains the records
    // through mNext, so an array on the stack would leave that chain pointing at dead memory after
    // the return. Static storage also starts out zeroed, which the test for a repeated call
    // depends on.
    static GClassReg classes[sizeof(kClasses) / sizeof(kClasses[0])];
    // Kept static like the class records, because GUI_RegisterCommand is handed the address of
    // each one.
    static GCommandReg messages[sizeof(kMessages) / sizeof(kMessages[0])];
    // The name is null until GUI_RegisterClass has filled record 0, and set from then on. A second
    // pass would hand the library records that are already in its list, so the check has to come
    // before both loops and before the bindings.
    if (classes[0].mName) return;
    // Record i always belongs to row i. The base is passed on as text, null included, so nothing
    // here requires a parent's row to come before its child's.
    for (size_t i = 0; i < sizeof(kClasses) / sizeof(kClasses[0]); ++i)
        GUI_RegisterClass(&classes[i], kClasses[i].name, kClasses[i].create, kClasses[i].base);
    // The same pairing for the commands: "MODIFYCONTROL" goes into messages[0] and "TEST3" into
    // messages[3].
    for (size_t i = 0; i < sizeof(kMessages) / sizeof(kMessages[0]); ++i) GUI_RegisterCommand(&messages[i], kMessages[i]);
    // Comes last, behind the same early return as the two loops, so the three kinds of
    // registration are either all done or all skipped.
    RegisterBindings();
}
