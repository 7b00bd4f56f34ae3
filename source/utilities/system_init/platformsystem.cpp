#include "source/utilities/system_init/platformsystem.h"

namespace minimc {
// No hook is ever set yet.
bool UnhookKeyboard() { return true; }
}  // namespace minimc
