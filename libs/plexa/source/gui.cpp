#define GUI_SOURCE "libs\\plexa\\source\\gui"
#include "libs/plexa/include/gui/gui.h"

#include <cstring>

#include "cmn/tarn/memstd.h"
#include "port/win/win.h"

namespace {
const GUISystemRoutines* gRoutines = nullptr;
GUILock gGUIMutex = nullptr;
GUIPrintFunc gDebugOutput = nullptr;
uint32_t gMemorySize = 0;
void* gMemoryBlock = nullptr;      // null when the caller supplied the class
uint32_t gMemoryFreeAtStart = 0;   // the class's largest free block while empty

// MB_GUI over a block of its own, or the caller's class.
int StartMemory(uint32_t memorySize, const GUIMemorySettings* settings) {
    if (settings && (settings->flags & GUI_MEMSETTINGS_CALLERCLASS)) {
        if (!settings->size) return GUI_OUT_OF_MEMORY;
        MB_GUI = settings->memoryClass;
        gMemorySize = settings->size;
    } else {
        if (!memorySize) return GUI_OUT_OF_MEMORY;
        int number = MEMCLASS_getfree();
        if (number >= MEM_MAX_CLASSES) return GUI_INTERNAL_ERROR;
        gMemoryBlock = MEM_alloc("GUI", int32_t(memorySize), MEM_CLASSALIGN);
        if (!gMemoryBlock) return GUI_OUT_OF_MEMORY;
        if (!MEMCLASS_create(number, "MB_GUI", gMemoryBlock, memorySize, 4, 16, 4, 1, 1, 1)) {
            MEM_free(gMemoryBlock);
            gMemoryBlock = nullptr;
            return GUI_OUT_OF_MEMORY;
        }
        MB_GUI = number;
        gMemorySize = memorySize;
    }
    gMemoryFreeAtStart = MEMCLASS_largestfree(MB_GUI);
    return GUI_OK;
}

int StopMemory() {
    if (!MB_GUI) return GUI_NULL_POINTER;
    if (gMemoryBlock) {
        if (MEMCLASS_largestfree(MB_GUI) < gMemoryFreeAtStart) return GUI_MEM_LEAK;
        MEMCLASS_destroy(MB_GUI);
        MEM_free(gMemoryBlock);
        gMemoryBlock = nullptr;
    }
    MB_GUI = 0;
    gMemorySize = 0;
    return GUI_OK;
}
}  // namespace

const GUISystemRoutines* GUI_GetSystemRoutines() { return gRoutines; }

int GUI_Init(const GUISystemRoutines* routines, uint32_t memorySize, const void* settings, const char* version) {
    // The library cannot run without the program's routines, nor with another interface.
    if (!routines) return GUI_NULL_POINTER;
    if (!version || std::strcmp(version, GUI_VERSION) != 0) return GUI_INTERNAL_ERROR;
    gRoutines = routines;
    gGUIDebugBreak = IsDebuggerPresent();
    if (gGUIInitialized) return GUI_INTERNAL_ERROR;
    gGUIInitialized = true;
    int error = StartMemory(memorySize, static_cast<const GUIMemorySettings*>(settings));
    if (error != GUI_OK) {
        gGUIInitialized = false;
        return error;
    }
    gGUIMutex = gRoutines->createLock ? gRoutines->createLock() : nullptr;
    return GUI_OK;
}

int GUI_Restore() {
    if (!gGUIInitialized) return GUI_NOTINITIALIZED;
    if (gGUIMutex && gRoutines->destroyLock) gRoutines->destroyLock(gGUIMutex);
    gGUIMutex = nullptr;
    GUI_CheckLeaks();
    int error = StopMemory();
    if (error != GUI_OK) return error;
    gGUIInitialized = false;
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

bool GUI_NamesEqual(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

GUI* GUI_DynamicCast(GUIClassId id, GUI* object) { return object && object->IsKindOfClass(id) ? object : nullptr; }

int GUI::SendEvent(int id, int p1, int p2) { return EventProc(id, p1, p2); }

int GUI::EventProc(int, int, int) { return 0; }

// No drawing context exists yet.
void GUI_Render(GUI*) {}
