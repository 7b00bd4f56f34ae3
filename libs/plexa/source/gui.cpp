#define GUI_SOURCE "libs\\plexa\\source\\gui"
#include "libs/plexa/include/gui/gui.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "cmn/tarn/assert.h"
#include "cmn/tarn/memstd.h"
#include "cmn/tarn/sys.h"
#include "libs/plexa/include/gui/gdc.h"
#include "libs/plexa/include/gui/gevent.h"
#include "libs/plexa/include/gui/ginput.h"
#include "libs/plexa/include/gui/gio.h"
#include "libs/plexa/include/gui/gscript.h"
#include "libs/plexa/include/gui/gtext.h"
#include "libs/plexa/include/gui/gtimer.h"
#include "libs/plexa/include/gui/guser.h"
#include "pc/tarn/timer.h"
#include "port/win/win.h"

const GIONameRow GUI_StyleTable[] = {
    {"GS_DISABLE", "Disabled GUI, ignores input events", GS_DISABLE},
    {"GS_HIDE", "Hidden GUI, ignores draw and mouse events", GS_HIDE},
    {"GS_TAB", "Tabed GUI, allows focus switch via keyboard/pad", GS_TAB},
    {"GS_TABWINDOW", "Tabed GUI, focus stops at window before passing on", GS_TABWINDOW},
    {"GS_ABSOLUTE", "positions are screen coords, not parent relative, no scrolling, no clipping", GS_ABSOLUTE},
    {"GS_OVERLAP", "child does not clip with parent", GS_OVERLAP},
    {"GS_NOSCROLL", "child does not scroll with parent", GS_NOSCROLL},
    {"GS_MODAL", "simmilar to GS_POPUP but modal gui capture input regardless of its bounds", GS_MODAL},
    {"GS_MOUSEFOCUS", "Gui takes focus from mouse overs", GS_MOUSEFOCUS},
    {"GS_NOTIFY", "GUI passes messages to parent", GS_NOTIFY},
    {"GS_NOFOCUS", "Gui may not take key/pad focus", GS_NOFOCUS},
    {"GS_BACKGROUND", "GUI draws behind parent", GS_BACKGROUND},
    {"GS_POPUP", "GUI prevents input events from passing on", GS_POPUP},
    {"GS_NOCLIP", "GUI only clips to view", GS_NOCLIP},
    {"GS_TOOLWINDOW", "Like GS_POPUP but allows key events to pass through if not handled", GS_TOOLWINDOW},
    {"GS_SILENT", "Object does not notify audio cntrl of events", GS_SILENT},
    {"GS_INHERITTEXT", "Gets text from parent if available", GS_INHERITTEXT},
    {"GS_CMDLISTENER", "Object responds to Command calls", GS_CMDLISTENER},
    {"GS_DONTCLIPCHILDREN", "", GS_DONTCLIPCHILDREN},
    {nullptr, nullptr, 0},
};

const GIONameRow GUI_LayoutTable[] = {
    {"LAYOUT_RIGHT", "right of parent", LAYOUT_RIGHT},
    {"LAYOUT_LEFT", "left of parent", LAYOUT_LEFT},
    {"LAYOUT_TOP", "top of parent", LAYOUT_TOP},
    {"LAYOUT_BOTTOM", "bottom of parent", LAYOUT_BOTTOM},
    {"LAYOUT_VCENTER", "verticaly centered in parent", LAYOUT_VCENTER},
    {"LAYOUT_HCENTER", "horizontaly centered in parent", LAYOUT_HCENTER},
    {"LAYOUT_SHRINKTOFIT", "shrinks to fit children", LAYOUT_SHRINKTOFIT},
    {"LAYOUT_SIZETOPARENT", "sizes to parents bounds", LAYOUT_SIZETOPARENT},
    {"LAYOUT_SIZETOVIEW", "sizes to screen", LAYOUT_SIZETOVIEW},
    {"LAYOUT_SIZETOW", "sizes to parents width", LAYOUT_SIZETOW},
    {"LAYOUT_SIZETOH", "sizes to parents height", LAYOUT_SIZETOH},
    {"LAYOUT_OUTER_RIGHT", "right of parent, outside", LAYOUT_OUTER_RIGHT},
    {"LAYOUT_OUTER_LEFT", "left of parent, outside", LAYOUT_OUTER_LEFT},
    {"LAYOUT_OUTER_TOP", "top of parent, outside", LAYOUT_OUTER_TOP},
    {"LAYOUT_OUTER_BOTTOM", "bottom of parent, outside", LAYOUT_OUTER_BOTTOM},
    {"LAYOUT_LAST", "forces layout after parent and siblings", LAYOUT_LAST},
    {"LAYOUT_HIDDEN", "forces auto layout event if hidden", LAYOUT_HIDDEN},
    {"LAYOUT_LIMITTOPARENT", "force gui to stay inside parent bounds", LAYOUT_LIMITTOPARENT},
    {nullptr, nullptr, 0},
};

namespace {
const GUISystemRoutines* gRoutines = nullptr;
GUILock gGUIMutex = nullptr;
GUIPrintFunc gDebugOutput = nullptr;
uint32_t gMemorySize = 0;
void* gMemoryBlock = nullptr;      // null when the caller supplied the class
uint32_t gMemoryFreeAtStart = 0;   // the class's largest free block while empty

// MB_GUI over a block of its own, or the caller's class.
int StartMemory(uint32_t memorySize, const GUIMemorySettings* settings) {
    if (!memorySize && !settings) return GUI_NULL_POINTER;
    if (settings && (settings->flags & GUI_MEMSETTINGS_CALLERCLASS)) {
        // Not one of the library's codes, but callers have always seen this number.
        if (!settings->size) return 16;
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

int StartCore() {
    gEventQ = new ("GEventQ") GEventQ;
    if (gEventQ && gEventQ->Init() != GUI_OK) {
        delete gEventQ;
        gEventQ = nullptr;
    }
    if (!gEventQ) return GUI_OUT_OF_MEMORY;
    gGUIMutex = gRoutines->createLock ? gRoutines->createLock() : nullptr;
    return GUI_OK;
}

int StopCore() {
    if (GUI_PoolCount()) GUI_FAIL("!_stringpool->Count()");
    delete gEventQ;
    gEventQ = nullptr;
    if (gGUIMutex && gRoutines->destroyLock) gRoutines->destroyLock(gGUIMutex);
    gGUIMutex = nullptr;
    return GUI_OK;
}

int StartInput() {
    GUI_InitInput();
    return GUI_OK;
}

int StopInput() { return GUI_OK; }

int CheckObjects() {
    GUI_CheckLeaks();
    return GUI_OK;
}

int DeleteClipboard();

// The library's parts in start-up order; the first failure stops the sequence.
int StartParts(uint32_t memorySize, const GUIMemorySettings* settings) {
    int (*const parts[])() = {TEXT_init, GScript_Init, StartCore, StartInput, GUI_InitUserObjects, GIO_Init,
                              GUI_InitTimers};
    int error = StartMemory(memorySize, settings);
    for (auto part : parts) {
        if (error != GUI_OK) return error;
        error = part();
    }
    return error;
}

// Shut-down order; the first failure is returned at once.
int (*const kStopParts[])() = {DeleteClipboard, GUI_RestoreTimers, GScript_Restore, GIO_Shutdown, StopInput,
                              GUI_ShutdownUserObjects, StopCore, TEXT_restore, GScript_ClearGlobals,
                              CheckObjects, StopMemory};
}  // namespace

const GUISystemRoutines* GUI_GetSystemRoutines() { return gRoutines; }

int GUI_Init(const GUISystemRoutines* routines, uint32_t memorySize, const void* settings, const char* version) {
    // The library cannot run without the program's routines, nor with another interface.
    if (!routines) {
        if (ASSERT_fail(GUI_SOURCE, __LINE__, "Caller must supply a vector table for system routines"))
            SYS_debugbreak();
        return GUI_NULL_POINTER;
    }
    if (!version || std::strcmp(version, GUI_VERSION) != 0) {
        if (ASSERT_fail(GUI_SOURCE, __LINE__, "header version mismatch: library is " GUI_VERSION)) SYS_debugbreak();
        return GUI_INTERNAL_ERROR;
    }
    if (gGUIInitialized) return GUI_INTERNAL_ERROR;
    gRoutines = routines;
    gGUIDebugBreak = IsDebuggerPresent();
    gGUIInitialized = true;
    int error = StartParts(memorySize, static_cast<const GUIMemorySettings*>(settings));
    if (error != GUI_OK) {
        GUI_Restore();
        // Whatever the clean-up met, a failed start leaves the library free to start again.
        gGUIInitialized = false;
        return error;
    }
    char text[128];
    std::snprintf(text, sizeof text, "GUI Initialized @ %d bytes:  Version %s \n", int(gMemorySize), version);
    GUI_Print(text);
    return GUI_OK;
}

int GUI_Restore() {
    if (!gGUIInitialized) return GUI_NOTINITIALIZED;
    for (auto part : kStopParts) {
        int error = part();
        if (error != GUI_OK) return error;
    }
    gGUIInitialized = false;
    GUI_Print("GUI Restored\n");
    return GUI_OK;
}

// ---- view mapping ------------------------------------------------------------------------

namespace {
GRect gViewRect(0, 0, 640, 480);
GRect gScreenRect(0, 0, 640, 480);
float gScaleX = 1.0f, gScaleY = 1.0f;
float gInverseX = 1.0f, gInverseY = 1.0f;
float gOffsetX = 0.0f, gOffsetY = 0.0f;

int32_t Round(float v) { return int32_t(std::lround(v)); }

GRect Span(const GPoint& a, const GPoint& b) { return GRect(a.x, a.y, b.x - a.x, b.y - a.y); }
}  // namespace

const GRect& GUI_GetViewRect() { return gViewRect; }

const GRect& GUI_GetScreenRect() { return gScreenRect; }

void GUI_SetViewMapping(const GRect& view, const GRect& screen) {
    if (!view.width || !view.height || !screen.width || !screen.height) return;
    gViewRect = view;
    gScreenRect = screen;
    gScaleX = float(screen.width) / float(view.width);
    gScaleY = float(screen.height) / float(view.height);
    gOffsetX = float(screen.x - view.x);
    gOffsetY = float(screen.y - view.y);
    gInverseX = 1.0f / gScaleX;
    gInverseY = 1.0f / gScaleY;
}

GPoint GUI_ViewToScreen(const GPoint& p) {
    return GPoint(Round(float(p.x) * gScaleX + gOffsetX), Round(float(p.y) * gScaleY + gOffsetY));
}

GRect GUI_ViewToScreen(const GRect& r) {
    return Span(GUI_ViewToScreen(GPoint(r.x, r.y)), GUI_ViewToScreen(GPoint(r.Right(), r.Bottom())));
}

// The exact inverse of GUI_ViewToScreen: the offset comes off before the scale, so a view
// whose origin is not (0, 0) still maps the mouse back onto the right place.
GPoint GUI_ScreenToView(const GPoint& p) {
    return GPoint(Round((float(p.x) - gOffsetX) * gInverseX), Round((float(p.y) - gOffsetY) * gInverseY));
}

GRect GUI_ScreenToView(const GRect& r) {
    return Span(GUI_ScreenToView(GPoint(r.x, r.y)), GUI_ScreenToView(GPoint(r.Right(), r.Bottom())));
}

int32_t GUI_PerMilleOfViewWidth(int32_t value) { return value * gViewRect.width / 1000; }

void GUI_GetViewScale(float* x, float* y) {
    if (x) *x = gScaleX;
    if (y) *y = gScaleY;
}

// ---- clipboard and counts ------------------------------------------------------------------

namespace {
GUIStr* gClipboard = nullptr;
bool gClipboardEnabled = true;

int DeleteClipboard() {
    delete gClipboard;
    gClipboard = nullptr;
    return GUI_OK;
}
}  // namespace

void GUI_EnableClipboard(bool on) { gClipboardEnabled = on; }

bool GUI_SetClipboard(const GUIStr& text) {
    if (!gClipboardEnabled) return false;
    if (!gClipboard) gClipboard = new ("GUIStr") GUIStr;
    if (!gClipboard) return false;
    *gClipboard = text;
    return true;
}

bool GUI_GetClipboard(GUIStr& out) {
    if (!gClipboardEnabled || !gClipboard) return false;
    out = *gClipboard;
    return true;
}

bool GUI_FreeClipboard() {
    if (!gClipboardEnabled || !gClipboard) return false;
    DeleteClipboard();
    return true;
}

float GUI_GetFreeMemoryRatio() {
    if (!MB_GUI || !gMemorySize) return 0.0f;
    return float(MEMCLASS_largestfree(MB_GUI)) / float(gMemorySize);
}

void GUI_SetDebugOutput(GUIPrintFunc function) { gDebugOutput = function; }

uint32_t GUI_GetMemorySize() { return gMemorySize; }

int32_t GUI_SecondsToTicks(float seconds) { return int32_t(std::nearbyint(double(TIMERhz) * seconds)); }

double GUI_TicksToSeconds(int32_t ticks) { return TIMERhz ? double(ticks) / TIMERhz : 0.0; }

int GUI_AddTask(GUITaskFunc task) { return gEventQ ? gEventQ->AddTask(task) : GUI_NOTINITIALIZED; }

int GUI_RemoveTask(GUITaskFunc task) {
    if (!gEventQ) return GUI_NOTINITIALIZED;
    gEventQ->RemoveTask(task);
    return GUI_OK;
}

bool GUI_HasTask(GUITaskFunc task) { return gEventQ && gEventQ->HasTask(task); }

int GUI_SetIdleRate(uint32_t ticks) {
    if (!gEventQ) return GUI_NOTINITIALIZED;
    gEventQ->SetIdlePeriod(ticks);
    return GUI_OK;
}

uint32_t GUI_GetIdleRate() { return gEventQ ? gEventQ->GetIdlePeriod() : 0; }

uint32_t GUI_GetObjectCount() { return gEventQ ? gEventQ->GetCount() : 0; }

GUI* GUI_GetModal() { return gEventQ ? gEventQ->GetModal() : nullptr; }

int GUI_ForEachModal(GModalFunc function, void* a, void* b) {
    return gEventQ ? gEventQ->ForEachModal(function, a, b) : 0;
}

int GUI_AddGlobalHook(int id, GHookFunc function) {
    return gEventQ ? gEventQ->GetGlobalHooks().SetHook(uint32_t(id), function) : GUI_NOTINITIALIZED;
}

int GUI_PostEventLocked(uint32_t handle, int id, int p1, int p2) {
    if (!handle) return GUI_OK;
    if (!gGUIMutex || !gEventQ) return GUI_NOTINITIALIZED;
    GLock hold(gGUIMutex);
    return gEventQ->PostToHandle(handle, id, p1, p2);
}

bool GUI_IsHandleValid(uint32_t handle) {
    if (!gGUIMutex || !gEventQ) return false;
    GLock hold(gGUIMutex);
    return gEventQ->FromHandle(handle) != nullptr;
}

bool GUI::IsKindOf(const char* name) const { return name && std::strcmp(name, "GUI") == 0; }

bool GUI_NamesEqual(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

GUI* GUI_DynamicCast(GUIClassId id, GUI* object) { return object && object->IsKindOfClass(id) ? object : nullptr; }

namespace {
int gRefreshCount = 0;
}  // namespace

// Nothing the library draws keeps device objects yet, so a refresh has nothing to rebuild.
void GUI_RefreshObjects(int) { ++gRefreshCount; }
int GUI_GetRefreshCount() { return gRefreshCount; }
