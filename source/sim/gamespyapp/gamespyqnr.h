// Query and reporting of the game this machine hosts: answers the queries of LAN browsers and,
// on the Internet, of the master service and its players, and reports the game to the master.
// Tells the player once when nobody at all has asked within 30 s of hosting on the Internet.
// Module state, main thread.
#pragma once

namespace GameSpyQNR {

enum : int { kConnectWaitMs = 30000, kThinkPeriodMs = 100, kMaxCountedGapMs = 500 };

// Starts answering on the first free query port from the base port of the game kind.
void Init();
// Tells the master the game is over and closes the query socket.
void Close();
// From the server's update: answers the queries that have arrived, every 100 ms.
void Think();
// True between a successful Init and Close.
bool IsReporting();

// The four replies, "\key\value" pairs into a buffer of at least 1400 bytes.
void BasicCallback(char* outbuf, int maxlen, void* userdata);
void InfoCallback(char* outbuf, int maxlen, void* userdata);
void RulesCallback(char* outbuf, int maxlen, void* userdata);
void PlayersCallback(char* outbuf, int maxlen, void* userdata);

// Test seam: every value back to its start (the socket closed).
void ResetForTest();

}  // namespace GameSpyQNR
