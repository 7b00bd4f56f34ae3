// The layout editor's services to the GUI library.
#pragma once

// Adds one message to the editor's error-list window while that window exists; the editor is
// not built yet, so there is never a window and the message goes nowhere.
void GEDIT_ErrorList(const char* text);
