/*
 * Runs the in-race network dialogs and turns their buttons into follow-up actions. Each NetGame
 * runner goes through RunDialog, which creates a dialog, runs it modally and keeps an overlay flag
 * set for as long as it is open. NetOptions is the hub: most of its buttons close it and post an
 * event for the next dialog, so that the two are not nested. On a dedicated server, leaving it by
 * OK or cancel leads to the results view.
 */
#include "source/sim/network/netdialogs.h"

#include <cstdio>

#include "libs/plexa/include/gui/gnames.h"
#include "source/utilities/debug/ssassert.h"
#include "source/game_objects/fe/fe.h"
#include "source/game_objects/fe/msgbox.h"
#include "source/sim/network/client.h"
#include "source/sim/network/netgame.h"
#include "source/sim/network/server.h"
#include "source/utilities/audio/pc/audio.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/utilities/text/textids.h"

using namespace TextIds;

namespace {

enum { kExitCancel = 3, kExitUnchanged = 12, kResultLeaveRace = 19, kDisconnectQuestionStyle = 0x14042 };

// Passed to every RunModal call; null until NetDialogs_SetStartHook is called.
void (*gStartHook)(GUI*) = nullptr;

enum : uint32_t { kBroadcastPost = 2 };

// Posted, so that a dialog the event opens runs after the one that sent it has closed.
void Broadcast(int event) {
    FE* fe = frontEnd();
    // Without a front end or a root object the event is dropped silently.
    if (GUI* root = fe ? fe->GetRootGUI() : nullptr) root->BroadcastEvent(event, 0, 0, kBroadcastPost);
}

bool IsDedicatedServer() {
    // server() is asked only once the system manager exists, a guard that the other lookups here
    // repeat.
    Server* host = systemManager() ? server() : nullptr;
    return host && host->IsRunning() && host->IsDedicated();
}

// Opens the results view of a dedicated server.
void ShowDedicatedResults() {
    // Set before the event goes out, so whoever handles it finds the flag in place.
    if (NetGame* net = netgame()) net->SetOverlayFlag(NetGame::kOverlayDedicatedResults, true);
    Broadcast(kNetEventRaceOver);
}

// Runs one dialog of the dialogs' layout under the root object with the network-dialog flag
// set; -1 when it could not be made. prepare fills it before its run.
int RunDialog(const char* instance, const char* className, void (*prepare)(GUI*)) {
    FE* fe = frontEnd();
    NetGame* net = netgame();
    if (!fe || !net) return -1;
    // Set before the dialog is created, so every way out from here on has to clear it again.
    // RunNetOptions refuses to open while it is set.
    net->SetOverlayFlag(NetGame::kOverlayNetDialogOpen, true);
    GUI* dialog = GUI_Create(kFEDialogsFile, instance, className, fe->GetRootGUI());
    if (!dialog) {
        net->SetOverlayFlag(NetGame::kOverlayNetDialogOpen, false);
        return -1;
    }
    if (prepare) prepare(dialog);
    // The code is read before the dialog is destroyed, as it decides what the runners do next.
    const int code = int(dialog->RunModal(gStartHook));
    GUI_Destroy(dialog);
    net->SetOverlayFlag(NetGame::kOverlayNetDialogOpen, false);
    return code;
}

void SetChildText(GUI* parent, const char* tag, const char* text) {
    // A layout that lacks the tag is tolerated: the text is skipped.
    if (GUI* child = parent->FindChild(tag)) child->SetText(GUIStr(text));
}

// The in-race server set-up starts from the running server's settings; the clients' limit
// and the dedicated box are not for changing during a race.
void PrepareServerSetup(GUI* dialog) {
    // Disabled but still filled in below, so the current limit can be read.
    if (GUI* limit = dialog->FindChild("<TMAXCLIENTS>")) limit->Enable(false);
    if (GUI* dedicated = dialog->FindChild("<DEDICATED>")) dedicated->EnableAndShow(false);
    Server* host = systemManager() ? server() : nullptr;
    // With no server the fields keep what they already hold.
    if (!host) return;
    const ServerSettings& settings = host->GetSettings();
    // Enough for any 32-bit int: at most 11 characters with the sign, plus the terminator.
    char number[16];
    const struct {
        const char* tag;
        int value;
    } numbers[] = {{"<RACETYPE>", settings.raceType}, {"<CLASS>", settings.classRestriction},
                   {"<DIRECTION>", settings.direction}, {"<TLAPS>", settings.laps},
                   {"<TMAXCLIENTS>", settings.maxPlayers},   {"<TRACK>", settings.track}};
    for (const auto& n : numbers) {
        std::snprintf(number, sizeof number, "%d", n.value);
        SetChildText(dialog, n.tag, number);
    }
    SetChildText(dialog, "<SERVERNAME>", settings.hostName);
    SetChildText(dialog, "<PASSWORD>", settings.password);
}

}  // namespace

void NetDialogs_SetStartHook(void (*start)(GUI*)) { gStartHook = start; }

// ---- the runners --------------------------------------------------------------------------------

void NetGame::RunNetOptions() {
    if (GetOverlayFlag(kOverlayNetDialogOpen) || !frontEnd()) return;
    RunDialog("<OPTIONS>", "NetOptions", nullptr);
}

void NetGame::RunServerSetup() {
    // Only a cancel posts the closed event; a dialog that could not be made (-1) or any other code
    // posts nothing here.
    if (RunDialog("<SERVER>", "ServerSetup", PrepareServerSetup) == kExitCancel) Broadcast(kNetEventDialogClosed);
}

void NetGame::RunAudioOptions() {
    const int code = RunDialog("<AUDIO_OPTIONS>", "GDialog", nullptr);
    if (code < 0) return;
    // Done for every exit of a dialog that ran, even an unchanged one; only the event depends on
    // the code.
    Audio_UpdateMusicVolume();
    if (code != kExitUnchanged) Broadcast(kNetEventDialogClosed);
}

void NetGame::RunHudOptions() {
    const int code = RunDialog("<HUD_OPTIONS>", "GDialog", nullptr);
    // The first test is needed because -1 also differs from kExitUnchanged.
    if (code >= 0 && code != kExitUnchanged) Broadcast(kNetEventDialogClosed);
}

// ---- the network options dialog -----------------------------------------------------------------

void NetOptions::OnBegin() {
    GDialog::OnBegin();
    DebugPrintf("NetOptions::OnBegin\n");
    // Any of these may be null if the layout lacks the tag, so each use tests its pointer first.
    m_server = FindChild("<SERVER>");
    m_car = FindChild("<CAR>");
    m_hud = FindChild("<HUD>");
    m_audio = FindChild("<AUDIO>");
    m_disconnect = FindChild("<DISCONNECT>");
    m_ok = FindChild("<OK>");
    Server* host = systemManager() ? server() : nullptr;
    if (m_server) m_server->Enable(host && host->IsRunning());
    const bool dedicated = IsDedicatedServer();
    if (m_audio) m_audio->Enable(!dedicated);
    if (m_hud) m_hud->Enable(!dedicated);
    // OK gets another label here because pressing it on a dedicated server opens the results.
    if (m_ok && dedicated) m_ok->SetText(GUIStr(kTxtGameStatus));
    // Sets the car button's state at once instead of waiting for the first idle call.
    OnIdle(0);
}

// Repeated while the dialog is open, because the game state can change underneath it.
void NetOptions::OnIdle(uint32_t ticks) {
    GDialog::OnIdle(ticks);
    if (!m_car) return;
    Client* own = systemManager() ? client() : nullptr;
    NetGame* net = netgame();
    const int16_t state = net ? net->GetMode() : int16_t(NETGAME_STATE_NULL);
    // Relies on the numeric order of the game states. With no net game the state is NULL, below
    // SETUP, which keeps the button disabled.
    m_car->Enable(own && own->IsActive() && state >= NETGAME_STATE_SETUP);
    // Before LOADINGCARS the button offers a car choice, from then on a restart request, in line
    // with the two branches in Press.
    m_car->SetText(GUIStr(state < NETGAME_STATE_LOADINGCARS ? kTxtChooseCar : kTxtReqRestart));
}

void NetOptions::OnNotify(GUI* child, int id, int p1, int p2) {
    // Presses end here and are not passed on to GDialog.
    if (id == BEVENT_PRESSED) {
        Press(child);
        return;
    }
    GDialog::OnNotify(child, id, p1, p2);
}

void NetOptions::Press(GUI* button) {
    if (!button) return;
    NetGame* net = netgame();
    Server* host = systemManager() ? server() : nullptr;
    Client* own = systemManager() ? client() : nullptr;
    if (button == m_ok) {
        Exit(2);
        if (IsDedicatedServer()) ShowDedicatedResults();
    } else if (button == m_car) {
        if (net && net->GetMode() == NETGAME_STATE_SETUP) {
            Exit(2);
            Broadcast(kNetEventCarSelect);
        } else if (own) {
            // Casts a vote and leaves the dialog open, unlike the car choice above.
            own->VoteRestart();
        }
    } else if (button == m_server) {
        Exit(2);
        // Tested again because the server may have stopped since OnBegin enabled the button.
        if (host && host->IsRunning()) Broadcast(kNetEventServerSetup);
    } else if (button == m_disconnect) {
        if (!ArgManager::IsSet(ARG_NOFRUSTRATION)) {
            MsgBox box(GUIStr(kTxtConfirmDisconnect), GUIStr(kTxtDisconnect), kDisconnectQuestionStyle);
            // Any answer but 2 keeps both the connection and this dialog.
            if (box.DoModal() != 2) return;
        }
        // A running server is shut down instead of disconnecting the own client; the two never
        // both happen.
        if (host && host->IsRunning())
            host->Shutdown();
        else if (own && own->IsActive())
            own->Disconnect(0);
        Exit(2);
        if (FE* fe = frontEnd()) fe->SetResult(kResultLeaveRace);
    } else if (button == m_audio) {
        Exit(2);
        Broadcast(kNetEventAudioOptions);
    } else if (button == m_hud) {
        Exit(2);
        Broadcast(kNetEventHudOptions);
    }
}

bool NetOptions::OnExit(uint32_t code, GUI* sender) {
    // Covers leaving by cancel. The OK button exits with 2 and shows the results itself, so they
    // are not requested twice.
    if (code == kExitCancel && IsDedicatedServer()) ShowDedicatedResults();
    return GDialog::OnExit(code, sender);
}
