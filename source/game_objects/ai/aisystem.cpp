#include "source/game_objects/ai/aisystem.h"

#include <cstdlib>

#include "source/utilities/system_init/argmanager.h"

namespace {
enum { kMaxCars = 16 };
AI::CarBase* gCarBases[kMaxCars] = {};
int gHumanCars = 0;
}  // namespace

namespace AI {

CarBase* System::findCarBase(System*, int carIndex) {
    return (carIndex >= 0 && carIndex < kMaxCars) ? gCarBases[carIndex] : nullptr;
}

void SetCarBase(int carIndex, CarBase* car) {
    if (carIndex >= 0 && carIndex < kMaxCars) gCarBases[carIndex] = car;
}

int countHumanCars() { return gHumanCars; }
void SetHumanCarCount(int count) { gHumanCars = count; }

int GetDifficulty() {
    if (!ArgManager::IsSet(ARG_DIFFICULTY)) return 0;
    int d = std::atoi(ArgManager::GetValue(ARG_DIFFICULTY));
    return d < 0 ? 0 : (d > 2 ? 2 : d);
}

}  // namespace AI

int getFirstLocalHumanCarIndex() { return -1; }
