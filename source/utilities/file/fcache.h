// The game's file cache: file look-ups and the prefetch cache's pause and resume.
#pragma once

// True when the file exists (a Windows path).
bool FCache_FileExists(const char* path);
// The prefetch cache stops reading ahead during a race and goes on in the menus.
void FCache_Pause();
void FCache_Resume();
