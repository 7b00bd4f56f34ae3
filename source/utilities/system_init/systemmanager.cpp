#include "source/utilities/system_init/systemmanager.h"

namespace {
SystemManager* gSystemManager = nullptr;
int gInitError = 0;
}  // namespace

// No system is built yet: the slot table is empty.
SystemManager::SystemManager() {}
SystemManager::~SystemManager() {}
void SystemManager::SystemInitAll() {}
void SystemManager::SystemDeInitAll() {}

SystemManager* systemManager() { return gSystemManager; }

SystemManager* SystemManager_Create() {
    if (!gSystemManager) {
        gSystemManager = new SystemManager();
        gSystemManager->SystemInitAll();
    }
    return gSystemManager;
}

void SystemManager_Shutdown() {
    if (!gSystemManager) return;
    gSystemManager->SystemDeInitAll();
    delete gSystemManager;
    gSystemManager = nullptr;
}

int SetInitError(int code) {
    if (gInitError == 0) gInitError = code;
    return gInitError;
}

int GetInitError() { return gInitError; }
void ClearInitError() { gInitError = 0; }
