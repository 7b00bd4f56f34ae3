#define GUI_SOURCE "libs\\plexa\\source\\gscript"
#include "libs/plexa/include/gui/gscript.h"

#include "libs/plexa/include/gui/gobject.h"

// No script commands or variables exist yet, so there is nothing to set up or empty.
int GScript_Init() { return GUI_OK; }
int GScript_Restore() { return GUI_OK; }
int GScript_ClearGlobals() { return GUI_OK; }
