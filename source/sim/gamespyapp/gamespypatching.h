// The online service's check for a newer version of the game. A "patchtest.ini" in the save-data
// folder with simulate 1 stands in for the service. An accepted patch is fetched after the game
// has quit: its address goes to the desktop's opener; nothing downloaded is ever run.
#pragma once

namespace GameSpyPatching {

// Asks for a newer version. The flags: tell the player when there is none, and go back to the
// LAN when the player declines one. While a check runs, only the flags change.
void CheckForPatch(bool reportNoPatch, bool fallBackToLan);
// True until the service has said there is no newer version.
bool IsCheckWanted();
bool IsChecking();
// While a check is under way: the service's HTTP work, or the simulated answer now and then.
void Think();
// The answer. An address that is not https on the configured download host counts as no patch.
void PatchCallback(bool available, bool mandatory, const char* versionName, int fileId, const char* downloadUrl,
                   void* instance);
// At program exit, after an accepted patch: hands the address to the desktop's opener.
void LaunchUpdater();
// The accepted patch's address ("" when none).
const char* GetDownloadUrl();
// Whether an address may be fetched: https on the configured download host, of sensible length.
bool IsAcceptedUrl(const char* url);

// Test seams: the random numbers of the simulated answer; the exit without a front end; every
// value back to its start.
void SetRandomForTest(int (*random)());
void SetExitForTest(void (*exitFn)(int));
void ResetForTest();

}  // namespace GameSpyPatching
