#include "source/game_objects/car/carmanager.h"

#include "source/game_objects/ai/aisystem.h"
#include "source/utilities/system_init/systemmanager.h"

void CarManager::LevelInit() {
    SystemManager* manager = systemManager();
    AI::System* ai = manager ? static_cast<AI::System*>(manager->GetSystem(kSlotAISystem)) : nullptr;
    if (ai) ai->LoadPaths();
}
