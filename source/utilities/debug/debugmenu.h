// The debug console's menu.
#pragma once

struct DebugMenu;

// The root menu, made with the graphics and gone with them; null otherwise.
extern DebugMenu* gDebugMenu;
void DebugMenu_Create();
void DebugMenu_Delete();
