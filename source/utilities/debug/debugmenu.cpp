/*
 * Keeps the menu's state in one heap object; opening, closing and asking do nothing, or answer
 * false, while it does not exist.
 */
#include "source/utilities/debug/debugmenu.h"

#include "source/utilities/debug/calltrace.h"
#include "source/utilities/memory/memclass.h"

struct DebugMenu {
    int selected = 0;
    bool open = false;
};

DebugMenu* gDebugMenu = nullptr;

void DebugMenu_Create() {
    // A second call keeps the existing menu and its state.
    if (!gDebugMenu) gDebugMenu = new ("Debug Menu -- gDebugMenu", CLASS_RENDER) DebugMenu;
}

void DebugMenu_Delete() {
    delete gDebugMenu;
    // Cleared so that later calls see no menu and a repeated delete does nothing.
    gDebugMenu = nullptr;
}

bool DebugMenu_IsOpen() { return gDebugMenu && gDebugMenu->open; }
void DebugMenu_Run() { CallTrace_Note("DebugMenu_Run"); }

void DebugMenu_OpenRoot() {
    if (!gDebugMenu) return;
    gDebugMenu->selected = 0;
    gDebugMenu->open = true;
}

void DebugMenu_Close() {
    if (gDebugMenu) gDebugMenu->open = false;
}

void DebugMenu_FrameHook() {}
