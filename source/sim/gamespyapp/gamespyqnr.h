// Query and reporting of the game this machine hosts. Module state, main thread.
#pragma once

namespace GameSpyQNR {

// Starts reporting the hosted game; nothing reaches the online service yet.
void Init();
void Close();
// True between Init and Close.
bool IsReporting();

}  // namespace GameSpyQNR
