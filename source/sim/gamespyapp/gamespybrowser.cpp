/*
 * Keeps one server list of the online kit going and copies each acceptable reply into a record for
 * the multiplayer screen's view. Callers mostly set request flags; Think, run every frame, drives
 * the kit and then starts at most one waiting request if the refresh state is idle. The kit
 * answers through ServerListCallback: replies pass Wanted and Sound before a record is found or
 * made, and a state change brings the refresh state back to idle. The functions share module
 * variables, so Init must create the list before Think runs, and Close gives it up.
 */
#include "source/sim/gamespyapp/gamespybrowser.h"

#include <cstdio>
#include <cstring>

#include "port/win/win.h"
#include "source/game_objects/fe/browserview.h"
#include "source/game_objects/fe/pc/multiplayerscreen.h"
#include "source/sim/gamespyapp/gamespycommon.h"
#include "source/sim/gamespyapp/gamespypatching.h"
#include "source/sim/gamespyapp/gamespyserver.h"
#include "source/sim/gamespyapp/gamespyusage.h"
#include "source/sim/network/netprefs.h"
#include "source/utilities/bandwidth_detect/bandwidthdetect.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/memory/memclass.h"

namespace GameSpyBrowser {
namespace {

// The other game and the service's test game that test mode lists as.
const char* const kTestListedGame = "ut";
const char* const kTestAskingGame = "gmtest";
const int32_t kMaxPlayers = 8;
const uint32_t kLanRequeryMs = 1000;

// Owned here: Init frees the previous list before creating one, and Close frees it and clears the
// pointer.
Online::ServerList* m_serverList = nullptr;
int m_gameKind = kGameKindLan;
int m_refreshState = kRefreshIdle;
// Tick count when the latest list refresh started. At the end of a LAN refresh, records last
// updated before it are taken as silent.
uint32_t m_refreshStartTime = 0;
// The three requests may wait side by side; ServeRequest takes them one at a time once the list is
// idle.
bool m_lanRequested = false;
bool m_internetRequested = false;
bool m_serverRequested = false;
char m_serverAddress[500] = {};
int32_t m_serverQueryPort = 0;
bool m_testMode = false;
bool m_discardServers = true;
// Handed to the kit when Init creates the list, so a new value takes effect at the next Init.
int32_t m_maxConcUpdates = 10;
bool m_lanTimerStarted = false;
uint32_t m_lanRequeryTime = 0;
bool m_bandwidthStarted = false;

// Subtracts the smaller from the larger, so the result never wraps. When the tick count itself
// wraps, say from 0xFFFFFF00 to 0x100, the difference is 0xFFFFFE00, which the LAN timer reads as
// overdue: it asks once early and counts on from the new value.
uint32_t AbsDiff(uint32_t a, uint32_t b) { return a >= b ? a - b : b - a; }

// A positive upload figure in the network preferences switches the measurement off: its start,
// update and close are then skipped.
bool BandwidthOverridden() { return NetPrefs::GetBandwidthOverrideUpKbps() > 0; }

void StartBandwidth() {
    if (BandwidthOverridden() || m_bandwidthStarted) return;
    m_bandwidthStarted = true;
    BandwidthDetect::Init();
}

// Null when there is no screen, so each caller checks the result before touching the view.
BrowserView* ScreenList() {
    MultiplayerScreen* screen = MultiplayerScreen::GetInstance();
    return screen ? screen->GetBrowserView() : nullptr;
}

void AssertNotPrivate() {
    SSASSERT_EXPR(!IsPrivateGame(), "!GameSpyBrowser::IsPrivateGame()", "gamespybrowser");
}

// A text from a server, cut to what its field holds.
void CopyCut(char* out, size_t size, const char* text) { std::snprintf(out, size, "%s", text ? text : ""); }

// Clears the requests, the refresh and the lists; the screen is expected except at start-up and
// shut-down, when it cannot exist.
void ClearList(bool expectScreen) {
    DEBUGPRINTF("GameSpyBrowser::Clear\n");
    m_lanRequested = m_internetRequested = m_serverRequested = false;
    // A running refresh becomes halted here, not idle. Requests made after this wait until the kit
    // reports the list idle.
    HaltRefresh();
    Online::List_Clear(m_serverList);
    if (expectScreen)
        SSASSERT_EXPR(MultiplayerScreen::GetInstance() != nullptr, "MultiplayerScreen::GetInstance() != 0",
                      "gamespybrowser");
    if (BrowserView* view = ScreenList()) view->RemoveAllServers();
}

void SetKind(int kind, bool expectScreen) {
    m_gameKind = kind;
    // Must come before the requests below are set, because it wipes all three of them.
    ClearList(expectScreen);
    if (kind == kGameKindInternet) {
        if (GameSpyUsage::IsReportPending()) GameSpyUsage::Init();
        if (GameSpyPatching::IsCheckWanted()) GameSpyPatching::CheckForPatch(false, true);
        StartBandwidth();
        // Both passes are wanted on the Internet; ServeRequest runs the LAN one first.
        m_lanRequested = true;
        m_internetRequested = true;
    } else if (kind == kGameKindLan) {
        m_lanRequested = true;
    } else {
        StartBandwidth();
    }
}

// Test mode, another version or another kind of game: not for this list.
bool Wanted(Online::Server* server) {
    if (m_testMode) return true;
    // A server that sends no nver reads as -1 and is dropped like one of another version, unless
    // discarding is off.
    if (m_discardServers && Online::Server_Int(server, "nver", -1) != kNetworkVersion) return false;
    // pbmd carries the server's kind in the kGameKind numbering; a missing one reads as -1 and
    // matches none of the three.
    return Online::Server_Int(server, "pbmd", -1) == m_gameKind;
}

// Values any host may send: a reply naming no game type we know, a direction or a track out of
// range is dropped whole.
bool Sound(Online::Server* server) {
    const char* type = Online::Server_String(server, "gametype", "");
    // Test mode accepts any type text, because ImportServerDataInfo then stores a standard race
    // whatever the server sent. The ranges below still apply.
    const bool knownType = m_testMode || std::strcmp(type, GameSpyServer::GetGameTypeName(0)) == 0 ||
                           std::strcmp(type, GameSpyServer::GetGameTypeName(1)) == 0;
    const int direction = Online::Server_Int(server, "dir", 0);
    const int track = Online::Server_Int(server, "ctid", 0);
    // Checked before a record is made, since the import stores direction and track just as they
    // come.
    if (knownType && direction >= kForward && direction <= kRandomDirection && track >= 0 && track <= kRandomTrack)
        return true;
    DEBUGPRINTF("GameSpyBrowser: dropped the reply of %s:%d\n", Online::Server_Address(server),
                Online::Server_QueryPort(server));
    return false;
}

void TakeReply(Online::Server* server) {
    AssertNotPrivate();
    if (!Wanted(server)) return;
    char address[260];
    CopyCut(address, sizeof address, Online::Server_Address(server));
    const int32_t hostPort = Online::Server_Int(server, "hostport", 0);
    const int32_t queryPort = Online::Server_QueryPort(server);
    SSASSERT_EXPR(MultiplayerScreen::GetInstance() != nullptr, "MultiplayerScreen::GetInstance() != 0",
                  "gamespybrowser");
    BrowserView* view = ScreenList();
    if (!view) {
        HaltRefresh();
        return;
    }
    if (!Sound(server)) return;
    // Address and host port together identify a server, so a repeated answer updates its line,
    // while two games on one machine get a line each.
    GameSpyServer* record = view->FindServer(address, hostPort);
    const bool existed = record != nullptr;
    if (!record) {
        // Asked only for a server not yet listed. With no room left the whole refresh is halted,
        // not just this reply skipped.
        if (!view->HasRoom()) {
            HaltRefresh();
            return;
        }
        record = new ("GameSpy Server Entry", CLASS_UI) GameSpyServer();
        SSASSERT_EXPR(record != nullptr, "p_server != 0", "gamespybrowser");
        if (!record) return;
        // These four values are set once, when the record is made; the import below renews the
        // others with each reply.
        record->SetHostIp(address);
        record->SetHostPort(hostPort);
        record->SetQueryPort(queryPort);
        record->SetBrowseMode(Online::Server_Int(server, "pbmd", -1));
    }
    ImportServerData(record, server);
    // Uses the same clock as m_refreshStartTime, so a server that answered during this refresh is
    // not removed as stale when it ends.
    record->SetLastUpdateTime(GetTickCount());
    view->AddServer(record, existed);
}

void TakeStateChange() {
    if (Online::List_State(m_serverList) != Online::LIST_IDLE) return;
    m_refreshState = kRefreshIdle;
    // Only a LAN game drops servers that stayed silent; in an Internet game they keep their lines.
    if (!IsLanGame()) return;
    if (BrowserView* view = ScreenList()) view->RemoveStaleServers(m_refreshStartTime);
}

void ServeServerRequest() {
    // The request is used up even if the query fails to start, unlike the list refreshes, which
    // stay pending.
    m_serverRequested = false;
    char address[sizeof m_serverAddress];
    // Copied out first, because the stored address is emptied before the kit is called.
    std::memcpy(address, m_serverAddress, sizeof address);
    const int32_t port = m_serverQueryPort;
    m_serverAddress[0] = 0;
    m_serverQueryPort = 0;
    const int rc = Online::List_UpdateServer(m_serverList, address, port, 1, 5);
    if (rc == 0) {
        SSASSERT_EXPR(IsInternetGame(), "GameSpyBrowser::IsInternetGame()", "gamespybrowser");
        // One server is being asked, but the state counts as an Internet refresh. That keeps other
        // requests waiting until the kit reports the list idle.
        m_refreshState = kRefreshInternet;
    } else {
        DEBUGPRINTF("ServerListAuxUpdate rc = %d (%s)\n", rc, Online::List_ErrorText(m_serverList, rc));
    }
}

// One waiting request while the list is idle: a single server first, then the LAN, then the
// Internet. A refresh that fails to start keeps its request for the next frame.
void ServeRequest() {
    if (m_serverRequested) {
        ServeServerRequest();
    } else if (m_lanRequested) {
        RefreshList(kListLan);
        // RefreshList returns nothing; a state that is still idle is the sign that the start
        // failed.
        if (m_refreshState != kRefreshIdle) m_lanRequested = false;
    } else if (m_internetRequested) {
        RefreshList(kListInternet);
        if (m_refreshState != kRefreshIdle) m_internetRequested = false;
    }
}

void RequestLanPeriodically() {
    const uint32_t now = GetTickCount();
    // The first call only sets the clock going, as SetKind has already asked for the first
    // refresh.
    if (!m_lanTimerStarted) {
        m_lanTimerStarted = true;
        m_lanRequeryTime = now;
        return;
    }
    // The wait must exceed 1,000 ms: with frames of 50 ms the next request comes after 1,050.
    if (AbsDiff(now, m_lanRequeryTime) <= kLanRequeryMs) return;
    m_lanRequeryTime = now;
    m_lanRequested = true;
}

}  // namespace

void Init() {
    DEBUGPRINTF("GameSpyBrowser::Init\n");
    Online::List_Free(m_serverList);
    // Read here only, so a changed preference takes effect at the next Init.
    m_testMode = NetPrefs::GetQueryAnotherGame();
    if (m_testMode)
        m_serverList = Online::List_Create(kTestListedGame, kTestAskingGame, Online::Settings().testGameKey,
                                           m_maxConcUpdates, ServerListCallback, 1, nullptr);
    else
        m_serverList = Online::List_Create(GetGameName(), GetGameName(), GetSecretKey(), m_maxConcUpdates,
                                           ServerListCallback, 1, nullptr);
    SSASSERT_EXPR(m_serverList != nullptr, "m_serverList != 0", "gamespybrowser");
    // Clears the list, so it has to follow the creation above. No screen is expected yet.
    SetKind(kGameKindLan, false);
    m_refreshStartTime = GetTickCount();
    m_refreshState = kRefreshIdle;
}

void Close() {
    DEBUGPRINTF("GameSpyBrowser::Close\n");
    if (m_serverList) {
        // Halts and empties the list while it still exists; a second Close finds the pointer null
        // and skips this.
        ClearList(false);
        Online::List_Free(m_serverList);
        m_serverList = nullptr;
    }
    if (!BandwidthOverridden()) BandwidthDetect::Close();
    // Init always goes back to the LAN kind, so the preferences are where the last kind is kept.
    NetPrefs::SetGuiMode(uint32_t(m_gameKind));
}

int GetGameKind() { return m_gameKind; }
void SetGameKind(int kind) { SetKind(kind, true); }
void SetGameKindDirect(int kind) { m_gameKind = kind; }
bool IsLanGame() { return m_gameKind == kGameKindLan; }
bool IsInternetGame() { return m_gameKind == kGameKindInternet; }
bool IsPrivateGame() { return m_gameKind == kGameKindPrivate; }

void Think() {
    AssertNotPrivate();
    // Runs before the requests are served, so a refresh that ends in this call makes way for the
    // next one in the same frame.
    Online::List_Think(m_serverList);
    if (!BandwidthOverridden()) BandwidthDetect::Update();
    if (IsInternetGame()) {
        GameSpyUsage::Think();
        GameSpyPatching::Think();
    }
    // Placed before ServeRequest, so a request that falls due now can start in this frame.
    if (IsLanGame()) RequestLanPeriodically();
    if (m_refreshState == kRefreshIdle) ServeRequest();
}

void RefreshList(int type) {
    AssertNotPrivate();
    // The LAN query spans the ports from the base to the base plus 10.
    const int rc = type == kListInternet
                       ? Online::List_UpdateInternet(m_serverList, 1, 0, 1)
                       : Online::List_UpdateLan(m_serverList, 1, GameSpyCommon::GetBaseQueryPortLan(),
                                                GameSpyCommon::GetBaseQueryPortLan() + 10, 1);
    // A failed start leaves the state and the start time as they were, which lets ServeRequest try
    // again.
    if (rc != 0) {
        DEBUGPRINTF("  update_rc = %d (%s)\n", rc, Online::List_ErrorText(m_serverList, rc));
        return;
    }
    m_refreshState = type == kListInternet ? kRefreshInternet : kRefreshLan;
    m_refreshStartTime = GetTickCount();
}

void HaltRefresh() {
    DEBUGPRINTF("GameSpyBrowser::HaltRefresh\n");
    if (m_refreshState == kRefreshIdle) return;
    Online::List_Halt(m_serverList);
    // Idle comes later, through TakeStateChange, so no waiting request starts on a list that is
    // still winding down.
    m_refreshState = kRefreshHalted;
}

void Clear() { ClearList(true); }

void QueryServer(GameSpyServer* record) {
    SSASSERT_EXPR(record != nullptr, "p_server != 0", "gamespybrowser");
    if (!record) return;
    // A LAN pass gives way to the single server, and its pending repeat is withdrawn. An Internet
    // pass is left to finish first.
    if (m_refreshState == kRefreshLan) {
        m_lanRequested = false;
        HaltRefresh();
    }
    m_serverRequested = true;
    // Address and port are copied, so the record need not outlive this call. A second query before
    // the first is served replaces it.
    CopyCut(m_serverAddress, sizeof m_serverAddress, record->GetHostIp());
    m_serverQueryPort = record->GetQueryPort();
}

int GetListState() { return m_refreshState; }
void RequestLanRefresh() { m_lanRequested = true; }
void CancelLanRefresh() { m_lanRequested = false; }
void RequestInternetRefresh(bool on) { m_internetRequested = on; }
bool IsLanRefreshPending() { return m_lanRequested; }
bool IsInternetRefreshPending() { return m_internetRequested; }

void SetDiscardServers(bool on) { m_discardServers = on; }
bool GetDiscardServers() { return m_discardServers; }

void SetMaxConcUpdates(int32_t count) { m_maxConcUpdates = count < 1 ? 1 : count > 100 ? 100 : count; }
int32_t GetMaxConcUpdates() { return m_maxConcUpdates; }

// The module has a single list, so the list argument is not needed; messages other than these two
// are ignored.
void ServerListCallback(Online::ServerList*, int message, void*, Online::Server* server) {
    if (message == Online::LIST_SERVERREPLIED)
        TakeReply(server);
    else if (message == Online::LIST_STATECHANGED)
        TakeStateChange();
}

void ImportServerData(GameSpyServer* record, Online::Server* server) {
    SSASSERT_EXPR(record != nullptr, "p_server != 0", "gamespybrowser");
    if (!record) return;
    ImportServerDataInfo(record, server);
    // laps stands for the whole rules part. Without it the record keeps its earlier rules: a reply
    // with dir 3 but no laps leaves a new record's direction at 0.
    if (Online::Server_Int(server, "laps", -1) != -1) {
        ImportServerDataBasic(record, server);
        ImportServerDataRules(record, server);
        ImportServerDataPlayers(record, server);
    }
    if (BrowserView* view = ScreenList()) view->ShowServerInfo(record);
}

void ImportServerDataInfo(GameSpyServer* record, Online::Server* server) {
    SSASSERT_EXPR(record != nullptr, "p_server != 0", "gamespybrowser");
    if (!record) return;
    // The sizes include the terminator, so a host name of 60 characters keeps its first 23.
    char hostName[24], mapName[200], gameMode[100];
    CopyCut(hostName, sizeof hostName, Online::Server_String(server, "hostname", ""));
    record->SetHostName(hostName);
    CopyCut(mapName, sizeof mapName, Online::Server_String(server, "mapname", ""));
    record->SetMapName(mapName);
    record->SetCurrentTrackId(Online::Server_Int(server, "ctid", 0));
    record->SetGameTypeByDescription(m_testMode ? GameSpyServer::GetGameTypeName(kMultiplayGameType_StandardRace)
                                                : Online::Server_String(server, "gametype", ""));
    int32_t maxPlayers = Online::Server_Int(server, "maxplayers", 0);
    // The maximum is settled first because it bounds the players: 99 of 50 becomes 8 of 8, and -4
    // of -1 becomes 0 of 0.
    maxPlayers = maxPlayers < 0 ? 0 : maxPlayers > kMaxPlayers ? kMaxPlayers : maxPlayers;
    int32_t players = Online::Server_Int(server, "numplayers", 0);
    players = players < 0 ? 0 : players > maxPlayers ? maxPlayers : players;
    record->SetNumPlayers(players);
    record->SetMaxPlayers(maxPlayers);
    CopyCut(gameMode, sizeof gameMode, Online::Server_String(server, "gamemode", ""));
    record->SetGameMode(gameMode);
    record->SetPasswordProtected(Online::Server_Int(server, "password", 0) == 1);
    record->SetPing(Online::Server_Ping(server));
}

void ImportServerDataBasic(GameSpyServer* record, Online::Server* server) {
    SSASSERT_EXPR(record != nullptr, "p_server != 0", "gamespybrowser");
    const char* gameName = Online::Server_String(server, "gamename", "");
    // A foreign game name is only logged; the record is neither changed nor dropped for it.
    if (!m_testMode && std::strcmp(gameName, GetGameName()) != 0)
        DEBUGPRINTF("GameSpyBrowser::ImportServerDataBasic: received gamename = %s! Error.\n", gameName);
}

void ImportServerDataRules(GameSpyServer* record, Online::Server* server) {
    SSASSERT_EXPR(record != nullptr, "p_server != 0", "gamespybrowser");
    if (!record) return;
    record->SetClassRestriction(Online::Server_Int(server, "res", 0));
    record->SetDirection(Online::Server_Int(server, "dir", 0));
    record->SetLaps(Online::Server_Int(server, "laps", 0));
    record->SetBandwidthOverridden(Online::Server_Int(server, "bwor", 0) == 1);
    record->SetDedicated(Online::Server_Int(server, "ded", 0) == 1);
}

void ImportServerDataPlayers(GameSpyServer* record, Online::Server*) {
    SSASSERT_EXPR(record != nullptr, "p_server != 0", "gamespybrowser");
}

// Leaves m_serverList alone: Init and Close own it, and dropping the pointer here would lose an
// open list.
void ResetForTest() {
    m_gameKind = kGameKindLan;
    m_refreshState = kRefreshIdle;
    m_refreshStartTime = 0;
    m_lanRequested = m_internetRequested = m_serverRequested = false;
    m_serverAddress[0] = 0;
    m_serverQueryPort = 0;
    m_testMode = false;
    m_discardServers = true;
    m_maxConcUpdates = 10;
    m_lanTimerStarted = false;
    m_lanRequeryTime = 0;
    m_bandwidthStarted = false;
}

}  // namespace GameSpyBrowser
