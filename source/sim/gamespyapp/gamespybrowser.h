// The server browser: finds game servers for the multiplayer screen, on a LAN by querying a
// range of ports and on the Internet through the online service's master list, and fills the
// screen's server list with one record per server. Module state, main thread.
#pragma once

#include <cstdint>

#include "port/online/online.h"

class GameSpyServer;

namespace GameSpyBrowser {

enum { kGameKindLan = 0, kGameKindInternet = 1, kGameKindPrivate = 2 };
enum { kRefreshIdle = 0, kRefreshInternet = 1, kRefreshLan = 2, kRefreshHalted = 3 };
enum { kListLan = 0, kListInternet = 1 };
// What servers of this game report under "nver"; the browser drops others.
enum : int32_t { kNetworkVersion = 18022640 };

void Init();
void Close();

const char* GetGameName();
// The online service's key for the game: a setting, empty by default.
const char* GetSecretKey();

int GetGameKind();
// Stores the kind, clears the list and starts what the kind needs: on the Internet the usage
// report, the patch check, the bandwidth measurement and both refreshes; on a LAN a refresh.
void SetGameKind(int kind);
// Stores the kind as it stands, without starting a refresh or a measurement: what the server's
// start takes from the network preferences.
void SetGameKindDirect(int kind);
bool IsLanGame();
bool IsInternetGame();
bool IsPrivateGame();

// Every frame while the multiplayer screen shows.
void Think();
void RefreshList(int type);
void HaltRefresh();
void Clear();
// A fresh reply of one listed server.
void QueryServer(GameSpyServer* record);

// kRefresh*.
int GetListState();
void RequestLanRefresh();
void CancelLanRefresh();
void RequestInternetRefresh(bool on);
bool IsLanRefreshPending();
bool IsInternetRefreshPending();

// Servers of another network version are dropped from the list.
void SetDiscardServers(bool on);
bool GetDiscardServers();
// Server queries at once, clamped to 1..100.
void SetMaxConcUpdates(int32_t count);
int32_t GetMaxConcUpdates();

// The online kit's callback: a server's reply (message 2) or the list's state change (1).
void ServerListCallback(Online::ServerList* list, int message, void* instance, Online::Server* server);

// A server's reply into its record. Replies come from any host: texts are cut to their fields.
void ImportServerData(GameSpyServer* record, Online::Server* server);
void ImportServerDataInfo(GameSpyServer* record, Online::Server* server);
void ImportServerDataBasic(GameSpyServer* record, Online::Server* server);
void ImportServerDataRules(GameSpyServer* record, Online::Server* server);
void ImportServerDataPlayers(GameSpyServer* record, Online::Server* server);

// Test seam: every value back to its start (the list must be closed).
void ResetForTest();

}  // namespace GameSpyBrowser
