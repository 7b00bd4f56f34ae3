/*
 * Builds the table of game folder paths at start-up and offers helpers that create folder chains
 * and align sizes. SystemInit locates the install folder, joins each row of kRows to one of two
 * base folders, then lets CreateSaveFolder overwrite the save slot with a folder under the user's
 * documents. GamePath reads the table through the system manager, so its paths are empty until
 * SystemInit has run. The folder helpers work on their own and test a folder by making a file in
 * it.
 */
#include "source/utilities/file/pathsystem.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "pc/tarn/filesys.h"
#include "port/win/file.h"
#include "port/win/shell.h"
#include "source/utilities/file/fcache.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/utilities/text/textsys.h"

// The id picks the slot in mFolders, and ids without a row stay empty. The SAVEDATA path is a
// stopgap that stays in slot 12 when the documents folder cannot be used.
const PathFolderRow PathSystem::kRows[kFolderRows] = {
    {"", 0, 0},
    {"Vexl\\", 1, 0},
    {"TRACKS\\", 2, 0},
    {"ACTORS\\", 3, 0},
    {"AUDIO\\MUSIC\\", 4, 0},
    {"AUDIO\\SFX\\", 5, 0},
    {"AUDIO\\SPEECH\\", 6, 0},
    {"MOVIES\\", 7, 0},
    {"CARS\\", 8, 0},
    {"FRONTEND\\", 9, 0},
    {"FRONTEND\\GUI\\", 10, 0},
    {"..\\..\\ART\\UI\\", 11, 1},
    {"SAVEDATA\\", 12, 1},
    {"TEXT\\", 13, 0},
    {"AI\\", 14, 0},
    {"Controllers\\", 15, 1},
};

namespace {

enum { kBaseSize = 512 };

void EndWithBackslash(std::string& s) {
    if (s.empty() || s.back() != '\\') s += '\\';
}

// Creating a folder that is already there counts as success.
bool MakeFolder(const std::string& folder) {
    return CreateDirectoryA(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
}

// True when a file can be made (and is removed again) in the folder.
bool Probe(std::string folder) {
    EndWithBackslash(folder);
    folder += "EnsureFolderPathExists.txt";
    uint32_t handle = 0;
    // A folder that exists but refuses new files fails here too; the later attempt to create it
    // then does no harm.
    if (!FILESYS_opensync(folder.c_str(), 6, 100, &handle)) return false;
    FILESYS_closesync(handle, 100);
    FILESYS_deletesync(folder.c_str(), 100);
    return true;
}

// The folder above: the path without its trailing backslash, cut after its last backslash;
// ".\" when there is none.
std::string Parent(const std::string& folder) {
    // "a\b\c\" gives "a\b\", and a plain "a" gives ".\".
    std::string s = folder;
    while (!s.empty() && s.back() == '\\') s.pop_back();
    size_t cut = s.find_last_of('\\');
    return cut == std::string::npos ? std::string(".\\") : s.substr(0, cut + 1);
}

// The chain ends at a root ("C:\", "\", ".\"), which is never created.
bool IsRoot(const std::string& folder) {
    std::string s = folder;
    while (!s.empty() && s.back() == '\\') s.pop_back();
    return s.empty() || s == "." || s == ".." || (s.size() == 2 && s[1] == ':');
}

// CreateDirectoryA makes one level at a time, so the recursion climbs first and creates on the way
// back. For "x\y\z" with nothing there, "x\" is made before "x\y\", and the caller makes the last
// level.
void EnsureParentFolderExists(const std::string& folder, int depth) {
    std::string parent = Parent(folder);
    if (IsRoot(parent) || parent == folder || depth > 64 || Probe(parent)) return;
    EnsureParentFolderExists(parent, depth + 1);
    MakeFolder(parent);
}

}  // namespace

void PathSystem::SystemInit() {
    if (!FCache_Locate()) {
        SetInitError(6);
        return;
    }
    std::memset(mFolders, 0, sizeof(mFolders));
    // With the ARG_GEDIT flag set, both bases are the working folder, though the install folder
    // must still be found above.
    std::string bases[2] = {".\\", ArgManager::IsSet(ARG_GEDIT) ? ".\\" : std::string(FCache_InstallDir())};
    if (bases[1].size() > kBaseSize - 1) bases[1].resize(kBaseSize - 1);
    for (std::string& b : bases) EndWithBackslash(b);
    for (const PathFolderRow& row : kRows)
        std::snprintf(mFolders[row.id], kPathSize, "%s%s", bases[row.base].c_str(), row.folder);
    if (!CreateSaveFolder()) SetInitError(8);
}

bool PathSystem::CreateSaveFolder() {
    char documents[kPathSize];
    if (SHGetFolderPathA(nullptr, CSIDL_PERSONAL | CSIDL_FLAG_CREATE, nullptr, 0, documents) != S_OK) return false;
    std::string folder = std::string(documents) + "\\Qv Games\\";
    if (!MakeFolder(folder)) return false;
    // The language is read once here, so it has to be set before SystemInit; a later change does
    // not move the save folder.
    folder += TextSys_GetLanguage() == TEXT_FRENCH ? "Korvane Ombrevive 2\\" : "Korvane Zelmora 2\\";
    if (!MakeFolder(folder) || folder.size() >= kPathSize) return false;
    std::memcpy(mFolders[kSaveFolder], folder.c_str(), folder.size() + 1);
    return true;
}

void EnsureFolderPathExists(const char* folder) {
    if (!folder || !folder[0] || Probe(folder)) return;
    EnsureParentFolderExists(folder, 0);
    MakeFolder(folder);
}

// For 17 and 16: 17 + 15 = 32, and the mask clears the low four bits. A multiple such as 32
// becomes 47 and falls back to 32.
uint32_t AlignUp(uint32_t value, uint32_t alignment) { return (value + alignment - 1) & ~(alignment - 1); }
uint32_t AlignUpValue(uint32_t value, uint32_t alignment) { return AlignUp(value, alignment); }

void PowerOfTwoBelow(uint32_t* value) {
    if (!value || *value < 4) return;
    uint32_t p = 1;
    while (p * 2 < *value) p *= 2;
    *value = p;
}

const char* GamePath(int folder) {
    PathSystem* paths = systemManager() ? systemManager()->GetPathSystem() : nullptr;
    return paths ? paths->GetPath(folder) : "";
}
