// The platform start of the game and the low-level keyboard hook.
#pragma once

#include "source/utilities/system_init/gamesystem.h"

// Starts and stops the platform services the other systems stand on.
class PlatformSystem : public GameSystem {
public:
    // The platform timer first (120 Hz): the simulation clock and the sync tasks run on it.
    void SystemInit() override;
    void SystemDeInit() override;
    void LevelInit() override {}
    void LevelDeInit() override {}
    void LevelReset() override {}
};

namespace minimc {
// True when the hook was removed or none was set.
bool UnhookKeyboard();
}  // namespace minimc
