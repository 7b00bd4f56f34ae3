#include "source/game_objects/ai/aisystem.h"

#include <cstdlib>
#include <cstring>

#include "source/sim/race/gamerules.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/systemmanager.h"

namespace {
enum { kMaxCarBases = 24 };
AI::CarBase* gCarBases[kMaxCarBases] = {};
int gHumanCars = 0;
}  // namespace

namespace AI {

void CarBase::SetRaceOver(bool over) { m_raceOverTick = over ? SimClock::Get().GetTicks() : -1; }

void CarBase::PullOver() {
    m_pullOver = true;
    PullOverWith(1);
}

std::vector<Entity*>& Entity::getList() {
    static std::vector<Entity*> list;
    return list;
}

Entity* Entity::FindByCar(int carIndex) {
    for (Entity* e : getList())
        if (e->car && e->car->m_carIndex == carIndex) return e;
    return nullptr;
}

CopDispatcher* CopDispatcher::instance() {
    static CopDispatcher dispatcher;
    return &dispatcher;
}

CarBase* System::findCarBase(System*, int carIndex) {
    return (carIndex >= 0 && carIndex < kMaxCarBases) ? gCarBases[carIndex] : nullptr;
}

void SetCarBase(int carIndex, CarBase* car) {
    if (carIndex >= 0 && carIndex < kMaxCarBases) gCarBases[carIndex] = car;
}

int countHumanCars() { return gHumanCars; }
void SetHumanCarCount(int count) { gHumanCars = count; }

int GetDifficulty() {
    if (!ArgManager::IsSet(ARG_DIFFICULTY)) return 0;
    int d = std::atoi(ArgManager::GetValue(ARG_DIFFICULTY));
    return d < 0 ? 0 : (d > 2 ? 2 : d);
}

int ColorFromName(const char* name) {
    static const char* const kColors[] = {"black",  "blue", "red",    "yellow", "white",      "silver",     "gold",
                                          "purple", "green", "brown", "orange", "light blue", "light green"};
    for (int i = 0; name && i < int(sizeof(kColors) / sizeof(kColors[0])); ++i)
        if (std::strcmp(name, kColors[i]) == 0) return i;
    return -1;
}

int SkinFromName(const char* name) {
    if (!name || std::strncmp(name, "skin", 4) != 0) return 0;
    const int n = std::atoi(name + 4);
    return n > 0 ? n - 1 : 0;
}

}  // namespace AI

int getFirstLocalHumanCarIndex() {
    GameRules* rules = gameRules();
    if (!rules) return -1;
    for (int i = 0; i < kMaxCars; ++i) {
        const CarSlot* slot = rules->GetCarSlot(i);
        if (slot->mHuman && !slot->mRemote) return i;
    }
    return -1;
}
