// The debug console's menu.
#pragma once

struct DebugMenu;

// The root menu, made with the graphics and gone with them; null otherwise.
extern DebugMenu* gDebugMenu;
void DebugMenu_Create();
void DebugMenu_Delete();

// Open while the player works the menu; the frame runs and draws it.
bool DebugMenu_IsOpen();
void DebugMenu_Run();
// Gives the menu its root page and opens it.
void DebugMenu_OpenRoot();
void DebugMenu_Close();
// The first render pass's per-frame hook.
void DebugMenu_FrameHook();
