/*
 * Runs a race from the GUI's own loop: each idle pass advances the simulation by a frame and each
 * paint renders the scene. Keys go to the open debug menu first, then to the network shortcuts
 * when a network game is active, and only then to pausing. Menu requests arrive as game events and
 * are passed on to the client or the network game. The race ends through the interface's exit
 * code, set by a pending front-end mode or by the pause menu's answer.
 */
#include "source/game_objects/fe/simguiinterface.h"

#include "libs/plexa/include/gui/gdc.h"
#include "port/win/win.h"
#include "source/game_objects/ai/aicopdispatcher.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/game_objects/fe/fe.h"
#include "source/sim/network/client.h"
#include "source/sim/network/netdiagnostics.h"
#include "source/sim/network/netgame.h"
#include "source/sim/render/pc/vexlrender.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/audio/audioclc.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/debug_console/menusys.h"
#include "source/utilities/debug_console/profiler.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/systemmanager.h"
#include "port/win/process.h"

namespace {

// The low byte of the key flags counts repeats; 0 there means a first press.
enum { kRepeatMask = 0xFF };

bool ArrestSequencePlays() {
    const AI::CopDispatcher* cops = AI::CopDispatcher::instance();
    return cops && cops->IsArrestSequencePlaying();
}

bool DebugMenuOpen() { return gMenuSys && gMenuSys->IsOpen(); }

// The race clock starts with the interface's first update.
uint32_t ClearPauseOnFirstUpdate(GUI*, int, int, int) {
    SimClock::Get().Unpause();
    return 0;
}

}  // namespace

void SimGUIInterface::OnBegin() {
    GInterface::OnBegin();
    AddHook(GEVENT_INITIALUPDATE, ClearPauseOnFirstUpdate);
}

void SimGUIInterface::OnIdle(uint32_t) {
    static ProfileTimer timer(3, "ALL");
    ProfileScope scope(&timer);
    // Once an exit code is set no further frame is simulated, and a pending front-end mode ends
    // the interface instead of running one.
    if (GetExitCode() != 0) return;
    FE* fe = frontEnd();
    if (const int pending = fe ? fe->GetMode() : 0) {
        Exit(uint32_t(pending));
        return;
    }
    Sim_RunFrame();
}

// The two commands must stay paired around the render. Without a drawing context they are skipped,
// but the scene is still rendered.
void SimGUIInterface::DrawRaceScene(GDC* dc) {
    if (dc) dc->Command(6, 0, 0);
    VexlRender_RenderFrame();
    if (dc) dc->Command(5, 0, 0);
}

void SimGUIInterface::OnDraw(GDC* dc) {
    static ProfileTimer timer(5, "ALL");
    ProfileScope scope(&timer);
    DrawRaceScene(dc);
    NetDiagnostics::Draw(dc);
}

// The events handled here still go on to GInterface. The client, the network game and the front
// end may each be absent, and a request for an absent one is dropped.
int SimGUIInterface::EventProc(int id, int p1, int p2) {
    FE* fe = frontEnd();
    NetGame* net = netgame();
    switch (id) {
    case kSimEventLeaveRace:
        if (Client* c = client()) c->LeaveRace(fe ? fe->GetRootGUI() : nullptr);
        // The same 19 is the pause menu's code for leaving the race, which DoPause tests for.
        if (fe) fe->SetResult(19);
        break;
    case kSimEventCarSelect:
        if (Client* c = client()) c->RunCarSelect();
        break;
    case kSimEventNetOptions:
        if (net) net->RunNetOptions();
        break;
    case kSimEventServerSetup:
        if (net) net->RunServerSetup();
        break;
    case kSimEventHudOptions:
        if (net) net->RunHudOptions();
        break;
    case kSimEventAudioOptions:
        if (net) net->RunAudioOptions();
        break;
    default:
        break;
    }
    return GInterface::EventProc(id, p1, p2);
}

bool SimGUIInterface::OnKeyDown(int key, uint32_t flags) {
    // The open debug menu takes the keys first.
    if (DebugMenuOpen()) {
        gMenuSys->KeyDown(key);
        return GInterface::OnKeyDown(key, flags);
    }
    const bool firstPress = (flags & kRepeatMask) == 0;
    NetGame* net = netgame();
    if (net && net->IsActive()) {
        if (firstPress) OnNetworkKey(key);
        return GInterface::OnKeyDown(key, flags);
    }
    // Enter and Space count only while an arrest sequence plays, and DoPause then skips the
    // sequence instead of pausing.
    const bool pauseKey = key == kSimKeyEscape || ((key == kSimKeyEnter || key == kSimKeySpace) && ArrestSequencePlays());
    // The top four bits of the flags name the device: 0x10000000 gives 1. A held key would
    // otherwise ask for the pause again and again.
    if (pauseKey && firstPress) DoPause(int(flags >> 28));
    return GInterface::OnKeyDown(key, flags);
}

bool SimGUIInterface::OnKeyUp(int key, uint32_t flags) {
    if (DebugMenuOpen()) gMenuSys->KeyUp(key);
    return GInterface::OnKeyUp(key, flags);
}

// In a network game the race never pauses: Esc opens the network options instead.
void SimGUIInterface::OnNetworkKey(int key) {
    FE* fe = frontEnd();
    // Used below without a null check, since OnKeyDown calls this only with an active network
    // game.
    NetGame* net = netgame();
    switch (key) {
    case kSimKeyEscape:
        // The broadcast comes back to EventProc as kSimEventNetOptions, which runs the options.
        if (GUI* root = fe ? fe->GetRootGUI() : nullptr) root->BroadcastEvent(kSimEventNetOptions, 0, 0, 2);
        if (fe) fe->ToggleDebugHud(GetRoot());
        break;
    // The chat overlay shows its quick chat and its chat window by these flags.
    case kSimKeyBackspace:
        net->SetOverlayFlag(NetGame::kOverlayQuickChatOpen, !net->GetOverlayFlag(NetGame::kOverlayQuickChatOpen));
        break;
    case kSimKeyGrave:
        // Opens the chat window, closing the quick chat, or closes the window if it is open. While
        // the network dialog is open and the window is not, the key does nothing.
        if (!net->GetOverlayFlag(NetGame::kOverlayNetDialogOpen) && !net->GetOverlayFlag(NetGame::kOverlayChatWindowOpen)) {
            net->SetOverlayFlag(NetGame::kOverlayChatWindowOpen, true);
            net->SetOverlayFlag(NetGame::kOverlayQuickChatOpen, false);
        } else if (net->GetOverlayFlag(NetGame::kOverlayChatWindowOpen)) {
            net->SetOverlayFlag(NetGame::kOverlayChatWindowOpen, false);
        }
        break;
    case kSimKeyHome:
        if (fe) fe->ToggleDebugHud(GetRoot());
        break;
    case kSimKeyF9:
        if (!ArgManager::IsSet(ARG_NOFRUSTRATION)) break;
        DEBUGPRINTF("F9 immediate abort requested.\n");
        // Ends the process at once, without the interface's exit path, so it works only when the
        // argument was given.
        ExitProcess(1);
        break;
    default:
        break;
    }
}

void SimGUIInterface::DoPause(int device) {
    AI::CopDispatcher* cops = AI::CopDispatcher::instance();
    if (cops && cops->IsArrestSequencePlaying()) {
        cops->skipArrestSequence();
        return;
    }
    FE* fe = frontEnd();
    // Checked before anything is paused, as there would be no menu to end the pause.
    if (!fe) return;
    SSCameraDirector_SetResultsCameraAll(true);
    Sim_Pause();
    AudioClc_PauseAll();
    fe->SetPausePlayer(device);
    // The simulation and the sound stay paused until the menu returns its code. Codes 2 and 3 go
    // back to the race; any other becomes the interface's exit code.
    const int code = fe->DoPauseMenu(this);
    if (code != 2 && code != 3) Exit(uint32_t(code));
    // Leaving the race keeps the sound paused.
    if (code == 19)
        SimClock::Get().Unpause();
    else
        Sim_Unpause(false);
    // Undoes the setting made before the pause, whichever way the menu was left.
    SSCameraDirector_SetResultsCameraAll(false);
}
