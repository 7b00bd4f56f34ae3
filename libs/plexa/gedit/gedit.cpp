#include "libs/plexa/gedit/gedit.h"

#include "libs/plexa/include/gui/gobject.h"

void GEDIT_Open() { GUI_Print("GEDIT: the layout editor is not available in this build\n"); }

void GEDIT_ErrorList(const char*) {}
