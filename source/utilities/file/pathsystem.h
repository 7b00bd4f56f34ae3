// The Path System: the game's data folders and the per-user save folder.
#pragma once

#include "source/utilities/system_init/gamesystem.h"

class PathSystem : public GameSystem {
public:
    enum { kFolderSlots = 32, kPathSize = 260, kSaveFolder = 12 };

    void SystemInit() override {}
    void SystemDeInit() override {}
    void LevelInit() override {}
    void LevelDeInit() override {}
    void LevelReset() override {}

    // The folder's path; empty for an id without a folder or out of range.
    const char* GetPath(int id) const { return id >= 0 && id < kFolderSlots ? mFolders[id] : ""; }

    // The folder table, filled by SystemInit.
    char mFolders[kFolderSlots][kPathSize] = {};
};
