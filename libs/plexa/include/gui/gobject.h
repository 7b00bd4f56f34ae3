// The bottom of the GUI library: the result codes, the game's system routines, the library's
// memory class with its counted allocations, and the one road for the library's messages.
#pragma once

#include <cstddef>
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

// The table GUI_Init was given; null before.
const GUISystemRoutines* GUI_GetSystemRoutines();

// The memory class of every library block; 0 while none exists.
extern int MB_GUI;
// Counted allocations not yet returned.
extern int32_t __mGUINewCount;
// Set by GUI_Init before its parts start; every counted allocation checks it.
extern bool gGUIInitialized;
// Whether GUI_Assert breaks into the debugger; read at start-up.
extern bool gGUIDebugBreak;
extern const char* gGUIAssertFile;
extern int gGUIAssertLine;

enum { GUI_MEM_HIGH = 0x100 };  // short-lived blocks: from the high end of the class

// Raw blocks, not counted.
void* GUI_MemAlloc(const char* tag, uint32_t size, uint32_t flags);
void GUI_MemFree(void* block);
// Grows or shrinks a block, in place when it can. On failure null, and the block stays as it was.
void* GUI_MemResize(void* block, const char* tag, uint32_t size, uint32_t flags);
void* GUI_MemDup(const void* source, const char* tag, uint32_t size, uint32_t flags);

// Counted blocks: every library object comes from these.
void* GUI_New(size_t size);
void* GUI_New(size_t size, const char* tag);
void* GUI_New(size_t size, uint32_t flags);
void* GUI_NewTagged(size_t size, uint32_t flags, const char* tag);
void GUI_Delete(void* block);
void GUI_CheckLeaks();
int32_t GUI_GetNewCount();

// Prints "ASSERT: " and the expression; breaks into an attached debugger. The caller goes on.
void GUI_Assert(const char* expression, const char* file, int line);
// GUI_OK: nothing, 0. Otherwise one line naming the code and the place; the code comes back.
int GUI_Error(int code, const char* name, const char* file, int line);
// The editor's error list first, then the program's print routine. Null prints nothing.
void GUI_Print(const char* text);

// Each source file names itself as GUI_SOURCE before including this header.
#ifndef GUI_SOURCE
#define GUI_SOURCE "libs\\plexa\\include\\gui"
#endif
#define GUI_ASSERT(cond)                                               \
    do {                                                               \
        if (!(cond)) GUI_Assert(#cond, GUI_SOURCE, __LINE__);          \
    } while (0)
#define GUI_FAIL(text) GUI_Assert(text, GUI_SOURCE, __LINE__)
#define GUI_ERROR(code) GUI_Error(code, #code, GUI_SOURCE, __LINE__)

// The root of every library object: allocated in MB_GUI through the counted routines. A failed
// allocation gives null and constructs nothing.
class GObject {
public:
    GObject() {}
    GObject(const GObject&) {}
    GObject& operator=(const GObject&) { return *this; }
    virtual ~GObject() {}

    static void* operator new(size_t size) noexcept { return GUI_New(size); }
    static void* operator new(size_t size, const char* tag) noexcept { return GUI_New(size, tag); }
    static void* operator new(size_t size, uint32_t flags, const char* tag) noexcept {
        return GUI_NewTagged(size, flags, tag);
    }
    static void* operator new(size_t, void* place) noexcept { return place; }
    static void operator delete(void* block) { GUI_Delete(block); }
    static void operator delete(void* block, const char*) { GUI_Delete(block); }
    static void operator delete(void* block, uint32_t, const char*) { GUI_Delete(block); }
    static void operator delete(void*, void*) {}
};

// The standard release callback of containers of objects.
void GUI_DeleteObject(void* object);
