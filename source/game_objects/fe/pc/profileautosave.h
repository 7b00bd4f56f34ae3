// Keeping the player's profile on disk: the auto-save after a race, the record of the last
// profile used, and the boxes the profile operations show (tests answer these in place of a
// modal run).
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "libs/plexa/include/gui/guistr.h"

class GUI;

// What the profile operations ask and tell the player. An empty member runs the real box.
struct ProfilePrompts {
    // A message box: the text id, its text as shown and the style; the box's result (2 OK or
    // Yes, 3 No).
    std::function<int(int textId, const GUIStr& text, uint32_t style)> box;
    // The name entry box: its result and, on 2, the typed name.
    std::function<int(GUIStr* name)> enterName;
    // The profile chooser over the listed names: its result and the index chosen.
    std::function<int(const std::vector<std::string>& names, int* chosen)> choose;
};
// Null puts the real boxes back.
void Profile_SetPrompts(const ProfilePrompts* prompts);
const ProfilePrompts& Profile_GetPrompts();

// Shows the text id's text, used as a format with the name when one is given.
int Profile_Box(int textId, const char* name, uint32_t style);
// Shows a text made by the caller; the text id names it to the prompts.
int Profile_BoxText(int textId, const GUIStr& text, uint32_t style);

// Switches into the save-data folder for its lifetime and back to the folder it came from.
class SaveDataFolder {
public:
    SaveDataFolder();
    ~SaveDataFolder();
    SaveDataFolder(const SaveDataFolder&) = delete;
    SaveDataFolder& operator=(const SaveDataFolder&) = delete;
    bool Entered() const { return mEntered; }

private:
    char mPrevious[260] = {};
    bool mEntered = false;
};

// A name the player may give a profile: it becomes a file name in the save-data folder, so it
// must not be empty, reach another folder (separators, ":", "..") or match other files
// (wildcards), nor hold control characters.
bool Profile_IsUsableName(const char* name);

// Saves local player 0's profile into "<name>.sav", asking first unless auto-save is on. True
// when it was saved or the player chose not to save; false when the save failed.
bool ProfileAutoSave();
// The end of a race run that ends the program: with auto-save on, saves local player 0's named
// profile without asking or telling (no box can wait for the player at exit) and records it as
// the last profile; the outcome goes to the log. False when the save failed.
bool ProfileSaveAtRunEnd();

// Records the profile last created, saved or loaded in "lastprof.ini" of the save-data folder.
void WriteLastProfile(const GUIStr& name);

// The profile named in "lastprof.ini", loaded into local player 0 for the first screen of the
// program; false when none was named or its file does not load (the player keeps the default
// profile).
bool AutoLoadLastProfile(GUI* screen);
