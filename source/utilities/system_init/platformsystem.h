// The platform start of the game and the low-level keyboard hook.
#pragma once

namespace minimc {
// True when the hook was removed or none was set.
bool UnhookKeyboard();
}  // namespace minimc
