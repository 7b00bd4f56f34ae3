// KEY: the keyboard, and scan codes turned into key codes.
#pragma once

#include <cstdint>

// The key code for a scan code; 0 for keys without one.
uint16_t KEY_translate(int scancode);
