/*
 * Builds the menu system and the tree of pages, and takes both down again. The pages are members
 * of one another, so allocating the root makes the whole tree and deleting it removes the whole
 * tree. Rows stand in the order of the insert calls.
 */
#include "source/utilities/debug_console/debugmenus.h"

#include "source/utilities/debug_console/menusys.h"
#include "source/utilities/memory/memclass.h"

Menu* gDebugMenu = nullptr;

ToolsMenu::ToolsMenu() {
    insert(&m_title, -1);
    insert(&m_spacer, -1);
    insert(&m_profilerItem, -1);
    insert(&m_simDebugItem, -1);
    insert(&m_carLODItem, -1);
    insert(&m_cameraItem, -1);
    insert(&m_lightGlowItem, -1);
    // The background switch stands between the last two pages.
    insert(&m_toggleBackground, -1);
    insert(&m_aiItem, -1);
}

int ToolsMenu::itemSelected(cMenuItem* item, int) {
    MenuSys* sys = getMenuSys();
    // The switch lives in the menu system, not in this page.
    if (item && item->getId() == kToggleBackground && sys) sys->DrawBackground = !sys->DrawBackground;
    return MENU_RESULT_CLOSE;
}

MainDebugMenu::MainDebugMenu() {
    insert(&m_title, -1);
    insert(&m_spacer, -1);
    insert(&m_toolsItem, -1);
    insert(&m_argsItem, -1);
}

void CreateMenuSys() { gMenuSys = new ("Debug Menu -- gMenuSys", CLASS_DEBUG) MenuSys; }

void CreateDebugMenus() {
    CreateMenuSys();
    gDebugMenu = new ("Debug Menu -- gDebugMenu", CLASS_DEBUG) MainDebugMenu;
}

void DestroyDebugMenus() {
    // Both globals are null afterwards, so a second call finds nothing to delete.
    DestroyMenuSys();
    delete gDebugMenu;
    gDebugMenu = nullptr;
}
