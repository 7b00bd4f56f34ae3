// The layout editor's services to the GUI library.
#pragma once

// Opens the layout editor on the current drawing context and runs it modally; returns when the
// editor is closed. Until the editor is built it says so and closes at once.
void GEDIT_Open();

// Adds one message to the editor's error-list window while that window exists; the editor is
// not built yet, so there is never a window and the message goes nowhere.
void GEDIT_ErrorList(const char* text);
