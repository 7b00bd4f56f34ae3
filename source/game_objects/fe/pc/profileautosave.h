// Keeping the player's profile on disk after a race.
#pragma once

// Saves local player 0's profile, asking first unless auto-save is on. True when it was saved
// or the player chose not to save; false when the save failed.
bool ProfileAutoSave();
