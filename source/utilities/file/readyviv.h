// The archive loader: entries of the game's archives, a loose file of the same path winning.
#pragma once

// Releases every cached archive header and closes the archive files.
void ReadyViv_Flush();
