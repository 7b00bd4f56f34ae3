// The keyboard's key names in the shape the game asks for them: the English name of the key
// whose DirectInput scan code sits in bits 16-23 of the argument, in Windows-1252.
#pragma once

#include "port/win/win.h"

// Copies the name (cut to size - 1 characters, always terminated) and answers its length; 0 and
// an empty buffer when the scan code names no key.
int GetKeyNameTextA(LONG lParam, char* buffer, int size);
