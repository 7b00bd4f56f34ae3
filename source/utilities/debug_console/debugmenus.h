// The debug console's two globals, the menu system and the root page that both Shift keys open,
// and the tree of pages under the root. Made as the last step of the graphics start-up and gone
// with the graphics.
#pragma once

#include "source/utilities/debug_console/aidebug.h"
#include "source/utilities/debug_console/cameradebug.h"
#include "source/utilities/debug_console/cmdlineargs.h"
#include "source/utilities/debug_console/commanditems.h"
#include "source/utilities/debug_console/menu.h"
#include "source/utilities/debug_console/profilermenu.h"
#include "source/utilities/debug_console/renderpages.h"

// The "Tools & Editors" page.
class ToolsMenu : public Menu {
public:
    enum { kToggleBackground = 0 };
    ToolsMenu();
    ~ToolsMenu() override {}
    // Every row closes this page; the background row also flips the boxes behind the rows.
    int itemSelected(cMenuItem* item, int value) override;
    void activate(MenuSys* menuSys) override { Menu::activate(menuSys); }

private:
    cLabelMenuItem m_title{"Tools & Editors"};
    cSpacerMenuItem m_spacer{40};
    ProfilerMenu m_profiler;
    cSubMenuItem m_profilerItem{&m_profiler, "Profiler"};
    SimDebugPage m_simDebug;
    CarLODDebug m_carLOD;
    CameraDebug m_camera;
    cSubMenuItem m_simDebugItem{&m_simDebug, "SimDebug"};
    cSubMenuItem m_carLODItem{&m_carLOD, "CarLODDebug"};
    cSubMenuItem m_cameraItem{&m_camera, "CameraDebug"};
    LightGlowDebug m_lightGlow;
    cSubMenuItem m_lightGlowItem{&m_lightGlow, "LightGlowDebug"};
    AIDebug m_ai;
    cSubMenuItem m_aiItem{&m_ai, "AIDebug"};
    cActionMenuItem m_toggleBackground{kToggleBackground, "Toggle Menu Background", 0};
};

// The root page.
class MainDebugMenu : public Menu {
public:
    MainDebugMenu();
    ~MainDebugMenu() override {}
    void activate(MenuSys* menuSys) override { Menu::activate(menuSys); }

private:
    cLabelMenuItem m_title{"VUZ Debug Menu"};
    cSpacerMenuItem m_spacer{40};
    ToolsMenu m_tools;
    cSubMenuItem m_toolsItem{&m_tools, "Tools & Editors"};
    CommandLineArgsMenu m_args;
    cSubMenuItem m_argsItem{&m_args, "Command Line Args"};
};

extern Menu* gDebugMenu;

// gMenuSys; null when it cannot be allocated.
void CreateMenuSys();
// The menu system, then the root page with its whole tree; either stays null when it cannot be
// allocated, and the console is then simply absent.
void CreateDebugMenus();
void DestroyDebugMenus();
