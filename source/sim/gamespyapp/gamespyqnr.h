// Query and reporting of the game this machine hosts. Module state, main thread.
#pragma once

namespace GameSpyQNR {

// Starts reporting the hosted game; nothing reaches the online service yet.
void Init();
void Close();
// The periodic update of the hosted game's reporting, from the server's update.
void Think();
// True between Init and Close.
bool IsReporting();

}  // namespace GameSpyQNR
