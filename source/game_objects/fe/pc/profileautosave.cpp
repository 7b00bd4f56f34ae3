#include "source/game_objects/fe/pc/profileautosave.h"

// The profile file's writer stores nothing yet, so there is nothing that could fail.
bool ProfileAutoSave() { return true; }
