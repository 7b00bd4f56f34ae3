// The GUI library: start-up and shut-down, the game's system routines, GUI objects with their
// events and class tests, and drawing a GUI tree.
#pragma once

#include <cstdint>

#include "libs/plexa/include/gui/gobject.h"
#include "libs/plexa/include/gui/gnames.h"

// The version text of this interface; GUI_Init wants exactly it.
#define GUI_VERSION "1.32.20-D"

// The caller's own memory class for the library, instead of one of memorySize bytes.
enum { GUI_MEMSETTINGS_CALLERCLASS = 1 };
struct GUIMemorySettings {
    uint32_t flags;
    int32_t memoryClass;
    uint32_t size;
};

// settings: a GUIMemorySettings record, or null for a class of memorySize bytes.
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

// Style flags (mStyle).
enum : uint32_t {
    GS_DISABLE = 0x1,
    GS_HIDE = 0x2,
    GS_TAB = 0x4,
    GS_TABWINDOW = 0x20004,  // includes GS_TAB
    GS_ABSOLUTE = 0x8,
    GS_OVERLAP = 0x20,
    GS_NOSCROLL = 0x40,
    GS_MODAL = 0x80,
    GS_MOUSEFOCUS = 0x100,
    GS_NOTIFY = 0x200,
    GS_NOFOCUS = 0x1000,
    GS_BACKGROUND = 0x2000,
    GS_POPUP = 0x4000,
    GS_NOCLIP = 0x8000,
    GS_TOOLWINDOW = 0x10000,
    GS_SILENT = 0x40000,
    GS_DONTCLIPCHILDREN = 0x80000,
    GS_INHERITTEXT = 0x100000,
    GS_CMDLISTENER = 0x200000,
};

// Layout flags (mLayout).
enum : uint32_t {
    LAYOUT_RIGHT = 0x1,
    LAYOUT_LEFT = 0x2,
    LAYOUT_TOP = 0x4,
    LAYOUT_BOTTOM = 0x8,
    LAYOUT_VCENTER = 0x10,
    LAYOUT_HCENTER = 0x20,
    LAYOUT_SHRINKTOFIT = 0x40,
    LAYOUT_SIZETOPARENT = 0x80,
    LAYOUT_SIZETOVIEW = 0x100,
    LAYOUT_SIZETOW = 0x200,
    LAYOUT_SIZETOH = 0x400,
    LAYOUT_OUTER_RIGHT = 0x800,
    LAYOUT_OUTER_LEFT = 0x1000,
    LAYOUT_OUTER_TOP = 0x2000,
    LAYOUT_OUTER_BOTTOM = 0x4000,
    LAYOUT_LAST = 0x8000,
    LAYOUT_HIDDEN = 0x10000,
    LAYOUT_LIMITTOPARENT = 0x20000,
};

// The names layout files write, in the order the writer emits them.
struct GIONameRow;
extern const GIONameRow GUI_StyleTable[];
extern const GIONameRow GUI_LayoutTable[];

// A class id: the address of the class's static name function, unique per class.
typedef const char* (*GUIClassId)();

class GUI {
public:
    virtual ~GUI() {}
    static const char* ClassName() { return "GUI"; }
    virtual const char* GetClassName() const { return "GUI"; }
    // True for this class's id or a base class's (each class answers for its own and asks its
    // base).
    virtual bool IsKindOfClass(GUIClassId id) const { return id == &GUI::ClassName; }
    // The same by name, compared exactly.
    virtual bool IsKindOf(const char* name) const;
    // Delivers at once; the handler's result (non-zero: consumed).
    int SendEvent(int id, int p1, int p2);

protected:
    virtual int EventProc(int id, int p1, int p2);
};

// The three class queries of a class derived (directly or not) from GUI.
#define GUI_DECLARE_CLASS(Class, Base)                                                      \
    static const char* ClassName() { return #Class; }                                     \
    const char* GetClassName() const override { return #Class; }                          \
    bool IsKindOfClass(GUIClassId id) const override {                                    \
        return id == &Class::ClassName || Base::IsKindOfClass(id);                        \
    }                                                                                     \
    bool IsKindOf(const char* name) const override {                                      \
        return (name && GUI_NamesEqual(name, #Class)) || Base::IsKindOf(name);            \
    }

bool GUI_NamesEqual(const char* a, const char* b);
// The object when it is a kind of the class, else null.
GUI* GUI_DynamicCast(GUIClassId id, GUI* object);

// Draws the whole tree under the object through the current drawing context.
void GUI_Render(GUI* root);
