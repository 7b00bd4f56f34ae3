// The GUI library: start-up and shut-down, the game's system routines, GUI objects with their
// events and class tests, and drawing a GUI tree.
#pragma once

#include <cstdint>

enum {
    GUI_OK = 0,
    GUI_OUT_OF_MEMORY = 1,
    GUI_NULL_POINTER = 2,
    GUI_OUT_OF_BOUNDS = 3,
    GUI_INTERNAL_ERROR = 4,
    GUI_NOT_FOUND = 6,
    GUI_INVALID_NAME = 7,
    GUI_INVALID_PATH = 8,
    GUI_INVALID_HANDLE = 9,
    GUI_NOTINITIALIZED = 11,
    GUI_MEM_LEAK = 12,
    GUI_NODRAWCONTEXT = 13,
};

typedef void (*GUIPrintFunc)(const char* text);
typedef void* GUILock;  // null: no lock could be made

// What the library needs of the program, kept for the whole run: a text line to the debug
// output, and recursive locks (the holder may lock again).
struct GUISystemRoutines {
    GUIPrintFunc print;
    GUILock (*createLock)();
    void (*lock)(GUILock lock);
    void (*unlock)(GUILock lock);
    void (*destroyLock)(GUILock lock);
};

// The memory class of every library block; 0 while none exists.
extern int MB_GUI;

// The version text of this interface; GUI_Init wants exactly it.
#define GUI_VERSION "1.32.20-D"

// settings: the caller's memory-class record, or null for a class of memorySize bytes.
int GUI_Init(const GUISystemRoutines* routines, uint32_t memorySize, const void* settings, const char* version);
int GUI_Restore();
// The size of the library's memory, as GUI_Init was given it.
uint32_t GUI_GetMemorySize();
void GUI_SetDebugOutput(GUIPrintFunc function);

// Per-frame tasks of the library's loop, at most GUI_MAX_TASKS; adding one twice keeps one.
enum { GUI_MAX_TASKS = 16 };
typedef void (*GUITaskFunc)();
int GUI_AddTask(GUITaskFunc task);
int GUI_RemoveTask(GUITaskFunc task);
// True while the task is in the list.
bool GUI_HasTask(GUITaskFunc task);

class GUI {
public:
    virtual ~GUI() {}
    virtual const char* GetClassName() const { return "GUI"; }
    // True when the name is this class's or a base class's name (each class answers for its
    // own name and asks its base).
    virtual bool IsKindOf(const char* name) const;
    // Delivers at once; the handler's result (non-zero: consumed).
    int SendEvent(int id, int p1, int p2);

protected:
    virtual int EventProc(int id, int p1, int p2);
};

// Refreshes every GUI object after the window came back; how many refreshes there were.
void GUI_RefreshObjects(int flags);
int GUI_GetRefreshCount();

// Draws the whole tree under the object through the current drawing context.
void GUI_Render(GUI* root);
