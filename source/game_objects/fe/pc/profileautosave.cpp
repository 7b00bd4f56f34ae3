/*
 * Saves local player 0's profile as a .sav file in the save-data folder and loads the last one
 * used. ProfileAutoSave asks and reports through message boxes, while ProfileSaveAtRunEnd only
 * logs and, after a good save, notes the name in lastprof.ini for AutoLoadLastProfile to read.
 * Both saves go through SaveLocalProfile. File work happens while a SaveDataFolder object lives,
 * since it changes the current directory and puts it back when destroyed.
 */
#include "source/game_objects/fe/pc/profileautosave.h"

#include <cstdio>
#include <cstring>
#include <memory>

#include "port/win/file.h"
#include "source/game_objects/fe/feformat.h"
#include "source/game_objects/fe/msgbox.h"
#include "source/sim/race/driverprofile.h"
#include "source/sim/race/gamerules.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/file/iniload.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/utilities/text/textids.h"

using namespace TextIds;

namespace {
ProfilePrompts gPrompts;
}  // namespace

// Copies the prompts; null brings back the defaults.
void Profile_SetPrompts(const ProfilePrompts* prompts) { gPrompts = prompts ? *prompts : ProfilePrompts(); }
const ProfilePrompts& Profile_GetPrompts() { return gPrompts; }

int Profile_Box(int textId, const char* name, uint32_t style) {
    const GUIStr text = name ? FE_FormatText(textId, GUIStr(name)) : GUIStr(textId);
    return Profile_BoxText(textId, text, style);
}

int Profile_BoxText(int textId, const GUIStr& text, uint32_t style) {
    // A set box function replaces the message box, and its result is used as the box's exit code.
    if (gPrompts.box) return gPrompts.box(textId, text, style);
    MsgBox box(text, style);
    return box.DoModal();
}

SaveDataFolder::SaveDataFolder() {
    // An empty mPrevious tells the destructor that there is no directory to go back to.
    if (!GetCurrentDirectoryA(sizeof mPrevious, mPrevious)) mPrevious[0] = 0;
    char folder[260];
    std::snprintf(folder, sizeof folder, "%s", GetSaveDataPath());
    // Callers must check Entered() before using a bare file name, or it would refer to whatever
    // directory was current.
    mEntered = SetCurrentDirectoryA(folder) != 0;
}

SaveDataFolder::~SaveDataFolder() {
    if (mPrevious[0]) SetCurrentDirectoryA(mPrevious);
}

bool Profile_IsUsableName(const char* name) {
    if (!name || !*name) return false;
    // Refuses two dots anywhere, so "a..b" fails as well, while "a.b" passes.
    if (std::strstr(name, "..")) return false;
    for (const char* p = name; *p; ++p) {
        // Plain char may be signed; without the cast, letters from 0x80 up could turn negative and
        // be refused as control characters.
        const unsigned char c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c == 0x7F || std::strchr("/\\:*?\"<>|", c)) return false;
    }
    return true;
}

namespace {

// Writes local player 0's profile into "<name>.sav" of the save-data folder; a name that would
// write outside that folder is never written.
bool SaveLocalProfile(const char* name) {
    GameRules* rules = gameRules();
    char fileName[64];
    // The precision stops reading at the size of the name field, even if no terminator comes
    // before that.
    std::snprintf(fileName, sizeof fileName, "%.*s.sav", int(sizeof rules->GetPlayerSetup(0)->mName), name);
    if (!Profile_IsUsableName(name)) return false;
    SaveDataFolder folder;
    auto record = std::make_unique<DriverProfile>();
    record->FillFrom(0);
    return folder.Entered() && record->Save(fileName);
}

}  // namespace

bool ProfileAutoSave() {
    GameRules* rules = systemManager() ? gameRules() : nullptr;
    if (!rules) return false;
    // With auto-save off the player is asked first. Declining returns true, because nothing
    // failed; false is left for missing rules or a failed save.
    if (rules->GetData(kOptionsAutoSave) == 0 && Profile_Box(kTxtSavProgress, nullptr, MSGBOX_YESNO) != 2) return true;

    const char* name = rules->GetPlayerSetup(0)->mName;
    SSASSERT_EXPR(name && *name, "pName != NULLSTR", "player name is NULL");
    if (SaveLocalProfile(name)) {
        Profile_Box(kTxtProfSaved, name, MSGBOX_OK);
        return true;
    }
    Profile_Box(kTxtUnabSavProf, name, MSGBOX_OK | MSGBOX_SOUND);
    return false;
}

bool ProfileSaveAtRunEnd() {
    GameRules* rules = systemManager() ? gameRules() : nullptr;
    // Having nothing to save counts as success, here and for an empty name below.
    if (!rules || rules->GetData(kOptionsAutoSave) == 0) return true;
    const char* name = rules->GetPlayerSetup(0)->mName;
    if (!name[0]) return true;
    if (!SaveLocalProfile(name)) {
        DEBUGPRINTF("ProfileSaveAtRunEnd: the profile %s could not be saved\n", name);
        return false;
    }
    DEBUGPRINTF("ProfileSaveAtRunEnd: the profile %s is saved\n", name);
    // Written only after the save worked, so a failed one leaves the earlier entry in place.
    WriteLastProfile(GUIStr(name));
    return true;
}

void WriteLastProfile(const GUIStr& name) {
    GUIStr narrow(name);
    // Works on a copy, because MakeNarrow changes the string it is called on and name is const.
    narrow.MakeNarrow();
    char path[300];
    // The two parts are joined without a separator, so the save-data path has to end with one.
    std::snprintf(path, sizeof path, "%s%s", GetSaveDataPath(), "lastprof.ini");
    IniLoadFile ini(path, false);
    ini.SetString("lastprof", "prof", narrow.IsEmpty() || !narrow.GetAnsi() ? "" : narrow.GetAnsi());
}

bool AutoLoadLastProfile(GUI*) {
    GameRules* rules = systemManager() ? gameRules() : nullptr;
    if (!rules) return false;
    char path[300];
    std::snprintf(path, sizeof path, "%s%s", GetSaveDataPath(), "lastprof.ini");
    // Has the size of the set-up's name field, so the copy at the end can't be cut short. sizeof
    // does not evaluate the call.
    char name[sizeof rules->GetPlayerSetup(0)->mName] = {};
    {
        IniLoadFile ini(path, false);
        if (!ini.GetString("lastprof", "prof", name, int(sizeof name)) || !*name) return false;
    }
    // The file is outside input: its name must stay a plain file of the save-data folder.
    if (!Profile_IsUsableName(name)) {
        DEBUGPRINTF("AutoLoadLastProfile: %s names no usable profile\n", path);
        return false;
    }
    // Eight extra bytes leave room for ".sav" after the longest name.
    char fileName[sizeof name + 8];
    std::snprintf(fileName, sizeof fileName, "%s.sav", name);
    bool loaded = false;
    {
        // Must come before the record, which opens a bare file name. The block restores the
        // directory before the result is handled.
        SaveDataFolder folder;
        auto record = std::make_unique<DriverProfile>(fileName);
        // The order matters: Apply changes player 0, so it runs only once the folder was entered
        // and the record is valid.
        loaded = folder.Entered() && record->IsValid() && record->Apply(0);
    }
    if (!loaded) {
        DEBUGPRINTF("AutoLoadLastProfile: the last profile %s does not load\n", fileName);
        return false;
    }
    // The file's name is the profile's name, whatever the record holds.
    PlayerSetup* setup = rules->GetPlayerSetup(0);
    // Comes after Apply, so that these names are the ones that remain.
    std::snprintf(setup->mName, sizeof setup->mName, "%s", name);
    std::snprintf(setup->mDisplayName, sizeof setup->mDisplayName, "%s", name);
    DEBUGPRINTF("AutoLoadLastProfile: the profile %s is loaded\n", name);
    return true;
}
