#include "source/utilities/debug/debugmenu.h"

#include "source/utilities/memory/memclass.h"

struct DebugMenu {
    int selected = 0;
};

DebugMenu* gDebugMenu = nullptr;

void DebugMenu_Create() {
    if (!gDebugMenu) gDebugMenu = new ("Debug Menu -- gDebugMenu", CLASS_RENDER) DebugMenu;
}

void DebugMenu_Delete() {
    delete gDebugMenu;
    gDebugMenu = nullptr;
}
