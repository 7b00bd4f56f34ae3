// The online service's check for a newer version of the game. Until the check exists nothing is
// asked; the network game still gives it its periodic turn.
#pragma once

namespace GameSpyPatching {

// Asks for a newer version; nothing is asked yet. The flags: tell the player when there is none,
// and go back to the LAN when the player declines one.
void CheckForPatch(bool reportNoPatch, bool fallBackToLan);
// True until the service has said there is no newer version.
bool IsCheckWanted();
// While a check is under way: its share of the service's HTTP work.
void Think();

}  // namespace GameSpyPatching
