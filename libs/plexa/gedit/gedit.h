// The layout editor's entry: its interface ("<IEditor>" of class GInterface in the interface
// layout file) is created with the editor's handlers bound by name, so that the layout's HOOK
// entries attach them, and is run modally over the current drawing context.
#pragma once

#include <cstdint>

class GUI;
class _GEditor;

// The editor's interface, its running window and its error list; null or 0 while no editor runs.
extern GUI* gIEditor;
extern _GEditor* gEditor;
extern uint32_t gErrorListHandle;
// Ticks the frame-rate text has gathered since it last changed.
extern int32_t gFrameTicks;
// Screenshots taken in this run of the program.
extern int32_t gScreenShotCount;

// Opens the editor and returns when it is closed: GUI_OK, or GUI_NODRAWCONTEXT without a
// drawing context (then nothing is created).
int GEDIT_Open();
void GEDIT_Close();
// Binds the handlers, creates the interface into gIEditor and unbinds them again.
void GEdit_BindHandlers();
// One message of the GUI library into the error list, a row per line, while the list exists.
void GEDIT_ErrorList(const char* text);

// Every handler of the editor: (object, event id, first, second parameter) -> consumed.
#define GEDIT_HANDLER(name) uint32_t name(GUI* object, int id, int p1, int p2)
GEDIT_HANDLER(GEdit_BEGIN_ERRORLIST);
GEDIT_HANDLER(GEdit_BEGIN_Editor);
GEDIT_HANDLER(GEdit_END_Editor);
GEDIT_HANDLER(GEdit_PRESSED_EditorSetBackground);
GEDIT_HANDLER(GEdit_PRESSED_OpenFileButton);
GEDIT_HANDLER(GEdit_CHECKED_MarqueeButton);
GEDIT_HANDLER(GEdit_PRESSED_QuitButton);
GEDIT_HANDLER(GEdit_PRESSED_DelButton);
GEDIT_HANDLER(GEdit_PRESSED_AddButton);
GEDIT_HANDLER(GEdit_PRESSED_AddHook);
GEDIT_HANDLER(GEdit_PRESSED_SetTop);
GEDIT_HANDLER(GEdit_PRESSED_SetBottom);
GEDIT_HANDLER(GEdit_PRESSED_SetGrid);
GEDIT_HANDLER(GEdit_PRESSED_DelHook);
GEDIT_HANDLER(GEdit_PRESSED_Test);
GEDIT_HANDLER(GEdit_PRESSED_NewButton);
GEDIT_HANDLER(GEdit_PRESSED_SetTabOrder);
GEDIT_HANDLER(GEdit_PRESSED_SetZOrder);
GEDIT_HANDLER(GEdit_PRESSED_Reload);
GEDIT_HANDLER(GEdit_PRESSED_Copy);
GEDIT_HANDLER(GEdit_PRESSED_Rename);
GEDIT_HANDLER(GEdit_PRESSED_SaveAs);
GEDIT_HANDLER(GEdit_PRESSED_Clear);
GEDIT_HANDLER(GEdit_PRESSED_Tigger);
GEDIT_HANDLER(GEdit_PRESSED_Layout);
GEDIT_HANDLER(GEdit_PRESSED_Help);
GEDIT_HANDLER(GEdit_SetTitle);
GEDIT_HANDLER(GEdit_PRESSED_Minimize);
GEDIT_HANDLER(GEdit_IDLE_IEditor);
GEDIT_HANDLER(GEdit_MarqueeEvents);
GEDIT_HANDLER(GEdit_SELECT_TreeCtrl);
GEDIT_HANDLER(GEdit_RightClickTree);
GEDIT_HANDLER(GEdit_ACCEPT_Properties);
GEDIT_HANDLER(GEdit_IDLE_FrameRate);
GEDIT_HANDLER(GEdit_IDLE_ObjCount);
GEDIT_HANDLER(GEdit_IDLE_PropertyType);
GEDIT_HANDLER(GEdit_SYSKEYDOWN_IEditor);
#undef GEDIT_HANDLER
