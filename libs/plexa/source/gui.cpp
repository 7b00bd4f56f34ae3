#include "libs/plexa/include/gui/gui.h"

#include <cstring>

int MB_GUI = 0;

namespace {
const GUISystemRoutines* gRoutines = nullptr;
bool gInitialized = false;
GUILock gGUIMutex = nullptr;
GUIPrintFunc gDebugOutput = nullptr;
uint32_t gMemorySize = 0;
}  // namespace

int GUI_Init(const GUISystemRoutines* routines, uint32_t memorySize, const void*, const char* version) {
    // The library cannot run without the program's routines, nor with another interface.
    if (!routines) return GUI_NULL_POINTER;
    if (!version || std::strcmp(version, GUI_VERSION) != 0) return GUI_INTERNAL_ERROR;
    gRoutines = routines;
    if (gInitialized) return GUI_INTERNAL_ERROR;
    gInitialized = true;
    gMemorySize = memorySize;
    gGUIMutex = gRoutines->createLock ? gRoutines->createLock() : nullptr;
    return GUI_OK;
}

int GUI_Restore() {
    if (!gInitialized) return GUI_NOTINITIALIZED;
    if (gGUIMutex && gRoutines->destroyLock) gRoutines->destroyLock(gGUIMutex);
    gGUIMutex = nullptr;
    gInitialized = false;
    gMemorySize = 0;
    return GUI_OK;
}

void GUI_SetDebugOutput(GUIPrintFunc function) { gDebugOutput = function; }

uint32_t GUI_GetMemorySize() { return gMemorySize; }

namespace {
GUITaskFunc gTasks[GUI_MAX_TASKS];
}

int GUI_AddTask(GUITaskFunc task) {
    if (!task) return GUI_NULL_POINTER;
    if (GUI_HasTask(task)) return GUI_OK;
    for (GUITaskFunc& slot : gTasks)
        if (!slot) {
            slot = task;
            return GUI_OK;
        }
    return GUI_OUT_OF_BOUNDS;
}

int GUI_RemoveTask(GUITaskFunc task) {
    for (GUITaskFunc& slot : gTasks)
        if (task && slot == task) {
            slot = nullptr;
            return GUI_OK;
        }
    return GUI_NOT_FOUND;
}

bool GUI_HasTask(GUITaskFunc task) {
    for (GUITaskFunc slot : gTasks)
        if (task && slot == task) return true;
    return false;
}

bool GUI::IsKindOf(const char* name) const { return name && std::strcmp(name, "GUI") == 0; }

int GUI::SendEvent(int id, int p1, int p2) { return EventProc(id, p1, p2); }

int GUI::EventProc(int, int, int) { return 0; }

// No drawing context exists yet.
void GUI_Render(GUI*) {}

namespace {
int gRefreshCount = 0;
}  // namespace

// Nothing the library draws keeps device objects yet, so a refresh has nothing to rebuild.
void GUI_RefreshObjects(int) { ++gRefreshCount; }
int GUI_GetRefreshCount() { return gRefreshCount; }
