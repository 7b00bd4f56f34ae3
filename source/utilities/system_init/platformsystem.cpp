#include "source/utilities/system_init/platformsystem.h"

#include "pc/tarn/threads.h"
#include "pc/tarn/timer.h"

void PlatformSystem::SystemInit() {
    THREAD_init();
    TIMER_init(120);
}

void PlatformSystem::SystemDeInit() { TIMER_restore(); }

namespace minimc {
// No hook is ever set yet.
bool UnhookKeyboard() { return true; }
}  // namespace minimc
