// The server browser: the kind of game the multiplayer screen lists and the settings of its
// server queries. Module state, main thread.
#pragma once

#include <cstdint>

namespace GameSpyBrowser {

enum { kGameKindLan = 0, kGameKindInternet = 1, kGameKindPrivate = 2 };

int GetGameKind();
// Stores the kind as it stands, without starting a refresh or a measurement: what the server's
// start takes from the network preferences.
void SetGameKindDirect(int kind);
bool IsLanGame();
bool IsInternetGame();
bool IsPrivateGame();

// Servers of another network version are dropped from the list.
void SetDiscardServers(bool on);
bool GetDiscardServers();
// Server queries at once, 1..100.
void SetMaxConcUpdates(int32_t count);
int32_t GetMaxConcUpdates();

// Test seam: every value back to its start.
void ResetForTest();

}  // namespace GameSpyBrowser
