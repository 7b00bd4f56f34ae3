// The script module: its start-up and shut-down within the library's.
#pragma once

int GScript_Init();
// Empties the module's command list.
int GScript_Restore();
// Removes every global script variable.
int GScript_ClearGlobals();
