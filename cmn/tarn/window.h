// The legacy current-window bookkeeping: one current window record that drawing used to go to.
#pragma once

#include <cstdint>

enum { WINDOW_SAVE_SIZE = 96 };

// Copy the current window and the front page to a 96-byte buffer and back.
void WINDOW_save(void* buffer);
void WINDOW_restore(const void* buffer);
// No window is current.
void WINDOW_setnone(void);
