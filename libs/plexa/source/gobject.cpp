// Wraps the tagged heap for the GUI library and reports its errors. Raw blocks go to the heap
// under the class in MB_GUI; counted blocks are built on them and also move __mGUINewCount, which
// the leak check reads. A failed check reports through GUI_Print and the function then carries on,
// unless its code returns by itself. GUI_Print sends text to the editor's error list and to the
// host's print routine, if one is set.
#define GUI_SOURCE "libs\\plexa\\source\\gobject"
#include "libs/plexa/include/gui/gobject.h"

#include <cstdio>
#include <cstring>

#include "cmn/tarn/memstd.h"
#include "cmn/tarn/print.h"
#include "libs/plexa/gedit/gedit.h"
#include "port/win/win.h"

// Heap class that is or-ed into the flags of each allocation; 0 means that no class has been set
// up.
int MB_GUI = 0;
int32_t __mGUINewCount = 0;
bool gGUIInitialized = false;
bool gGUIDebugBreak = false;
const char* gGUIAssertFile = nullptr;
int gGUIAssertLine = 0;

// ---- raw blocks ----------------------------------------------------------------------------

void* GUI_MemAlloc(const char* tag, uint32_t size, uint32_t flags) {
    if (!MB_GUI) GUI_FAIL("MB_GUI");
    return MEM_alloc(tag, int32_t(size), flags | uint32_t(MB_GUI));
}

void GUI_MemFree(void* block) {
    if (!MB_GUI) GUI_FAIL("MB_GUI");
    MEM_free(block);
}

// Tries to resize in place and moves the block only if that falls short. The tag and flags matter
// only when a new block is made. On success the caller must use the returned pointer, since the
// old one may be freed.
void* GUI_MemResize(void* block, const char* tag, uint32_t size, uint32_t flags) {
    if (!MB_GUI) GUI_FAIL("MB_GUI");
    if (!block) return GUI_MemAlloc(tag, size, flags);
    // Read before the attempt, because both the copy and the way back need the size the caller's
    // data had.
    uint32_t oldSize = MEM_size(block);
    MEM_resize(block, int32_t(size));
    if (MEM_size(block) == size) return block;
    void* moved = GUI_MemAlloc(tag, size, flags);
    if (!moved) {
        // The caller still owns its data: the old block must outlive a failed move.
        MEM_resize(block, int32_t(oldSize));
        return nullptr;
    }
    // The smaller size limits the copy: growing 8 bytes to 256 copies 8, shrinking 256 to 8 also
    // copies 8.
    std::memcpy(moved, block, oldSize < size ? oldSize : size);
    GUI_MemFree(block);
    return moved;
}

void* GUI_MemDup(const void* source, const char* tag, uint32_t size, uint32_t flags) {
    if (!MB_GUI) GUI_FAIL("MB_GUI");
    if (!source) {
        GUI_FAIL("blkptr");
        return nullptr;
    }
    void* copy = GUI_MemAlloc(tag, size, flags);
    if (copy && size) std::memcpy(copy, source, size);
    return copy;
}

// ---- counted blocks ------------------------------------------------------------------------

void* GUI_NewTagged(size_t size, uint32_t flags, const char* tag) {
    if (!gGUIInitialized) GUI_FAIL("guiinit");
    void* block = GUI_MemAlloc(tag, uint32_t(size), flags);
    if (!block) GUI_FAIL("mem");
    ++__mGUINewCount;  // a failure counts too: the leak check then shows it
    return block;
}

void* GUI_New(size_t size) { return GUI_NewTagged(size, 0, nullptr); }
void* GUI_New(size_t size, const char* tag) { return GUI_NewTagged(size, 0, tag); }
void* GUI_New(size_t size, uint32_t flags) { return GUI_NewTagged(size, flags, nullptr); }

// Pairs with GUI_New and GUI_NewTagged. A block from GUI_MemAlloc was never counted, so it belongs
// to GUI_MemFree.
void GUI_Delete(void* block) {
    if (!gGUIInitialized) GUI_FAIL("guiinit");
    GUI_MemFree(block);
    --__mGUINewCount;
    if (__mGUINewCount < 0) GUI_FAIL("__mGUINewCount>=0");
}

void GUI_CheckLeaks() {
    if (__mGUINewCount != 0) GUI_FAIL("__mGUINewCount==0");
}

int32_t GUI_GetNewCount() { return __mGUINewCount; }

void GUI_DeleteObject(void* object) {
    GUI_ASSERT(object);
    // The void pointer has lost its type, so it must have been made from a GObject pointer;
    // deleting null does nothing.
    delete static_cast<GObject*>(object);
}

// ---- reporting -----------------------------------------------------------------------------

void GUI_Assert(const char* expression, const char* file, int line) {
    // Stored before any printing, so the place is already known when the print routine or the
    // debugger gets control.
    gGUIAssertFile = file;
    gGUIAssertLine = line;
    GUI_Print("ASSERT: ");
    GUI_Print(expression);
    GUI_Print("\n");
    if (gGUIDebugBreak) {
        DebugBreak();
        return;
    }
    SYS_printf("%s\n", expression ? expression : "");
}

// Hands the code back so that a call can be wrapped in it and still pass its result on. Success
// prints nothing, and a line longer than 511 characters is cut.
int GUI_Error(int code, const char* name, const char* file, int line) {
    if (code == GUI_OK) return 0;
    char text[512];
    std::snprintf(text, sizeof(text), "GUI Error: %s at %s Line %d\n", name ? name : "", file ? file : "", line);
    GUI_Print(text);
    return code;
}

void GUI_Print(const char* text) {
    if (!text) return;
    GEDIT_ErrorList(text);
    const GUISystemRoutines* routines = GUI_GetSystemRoutines();
    if (routines && routines->print) routines->print(text);
}
