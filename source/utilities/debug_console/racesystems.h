// The race's systems as the console pages reach them: null, without the accessors' asserts,
// when a page is opened while a system is missing.
#pragma once

#include "source/sim/race/gamerules.h"
#include "source/utilities/system_init/systemmanager.h"


template <class T>
T* Console_RaceSystem(int slot) {
    SystemManager* manager = systemManager();
    return manager ? static_cast<T*>(manager->GetSystem(slot)) : nullptr;
}

enum { kConsoleSlotGameRules = 17 };

inline GameRules* Console_GameRules() { return Console_RaceSystem<GameRules>(kConsoleSlotGameRules); }
