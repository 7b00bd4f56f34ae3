#include "source/game_objects/car/carmanager.h"

#include <cstring>

#include "source/game_objects/ai/aisystem.h"
#include "source/utilities/system_init/systemmanager.h"

CarManager::CarManager() {
    for (float* m : m_startOrientations) {
        std::memset(m, 0, 9 * sizeof(float));
        m[0] = m[4] = m[8] = 1.0f;
    }
}

void CarManager::LevelDeInit() { ClearCounts(); }

void CarManager::ClearCounts() {
    m_numCars = 0;
    m_numDriverRoles = 0;
    m_numAICars = 0;
    m_numHumanCars = 0;
}

const float* CarManager::GetStartPosition(int index) const {
    return m_startPositions[index >= 0 && index < kNumStartPositions ? index : 0];
}

const float* CarManager::GetStartOrientation(int index) const {
    return m_startOrientations[index >= 0 && index < kNumStartPositions ? index : 0];
}

void CarManager::SetStartPose(int index, const float* position, const float* orientation) {
    if (index < 0 || index >= kNumStartPositions) return;
    std::memcpy(m_startPositions[index], position, sizeof(m_startPositions[index]));
    std::memcpy(m_startOrientations[index], orientation, sizeof(m_startOrientations[index]));
}

void CarManager::LevelInit() {
    SystemManager* manager = systemManager();
    AI::System* ai = manager ? static_cast<AI::System*>(manager->GetSystem(kSlotAISystem)) : nullptr;
    if (ai) ai->LoadPaths();
}
