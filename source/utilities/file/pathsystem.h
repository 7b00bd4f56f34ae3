// The Path System: the game's data folders and the per-user save folder.
#pragma once

#include <cstdint>

#include "source/utilities/system_init/gamesystem.h"

struct PathFolderRow {
    const char* folder;
    int id;
    int base;  // 0: the working folder; 1: the install folder
};

class PathSystem : public GameSystem {
public:
    enum { kFolderSlots = 32, kPathSize = 260, kSaveFolder = 12, kTextFolder = 13, kFolderRows = 16 };
    static const PathFolderRow kRows[kFolderRows];

    // Locates the install folder and builds the folder table and the save folder; failures
    // set init error 6 (no install record) or 8 (no usable documents folder).
    void SystemInit() override;
    void SystemDeInit() override {}
    void LevelInit() override {}
    void LevelDeInit() override {}
    void LevelReset() override {}

    // The folder's path; empty for an id without a folder or out of range.
    const char* GetPath(int id) const { return id >= 0 && id < kFolderSlots ? mFolders[id] : ""; }

    // The folder table, filled by SystemInit.
    char mFolders[kFolderSlots][kPathSize] = {};

private:
    bool CreateSaveFolder();
};

// Makes sure a folder exists, creating the folders above it as needed. Reports nothing: a
// folder that cannot be made shows when a file written there fails to open.
void EnsureFolderPathExists(const char* folder);

// The value rounded up to a multiple of the alignment, a power of two.
uint32_t AlignUp(uint32_t value, uint32_t alignment);
uint32_t AlignUpValue(uint32_t value, uint32_t alignment);
// 4 or more becomes the largest power of two strictly below it; up to 3 stays.
void PowerOfTwoBelow(uint32_t* value);

// A folder of the running game by its slot; "" while there is no path system.
const char* GamePath(int folder);
