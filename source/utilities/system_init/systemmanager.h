// The game's systems and the manager that owns them, plus the process-wide init error that a
// failing start-up leaves for the main function.
#pragma once

class SystemManager {
public:
    SystemManager();
    ~SystemManager();
    void SystemInitAll();
    void SystemDeInitAll();
};

// The one manager; null before SystemManager_Create and after SystemManager_Shutdown.
SystemManager* systemManager();

// Builds the systems and starts them in slot order, stopping at the first init error.
SystemManager* SystemManager_Create();
// Stops the systems in reverse order and destroys the manager.
void SystemManager_Shutdown();

// The first error stored wins; returns the stored code.
int SetInitError(int code);
int GetInitError();
// Test seam: forget the stored error.
void ClearInitError();
