/*
 * Builds the page's rows and turns a selected row into a change of the debug car or a command to
 * the cop dispatcher. itemSelected handles the car step first, because it needs the car manager
 * but no running AI; the other commands are dropped without an AI system. The forced chases pass
 * their settings through static fields of the dispatcher.
 */
#include "source/utilities/debug_console/aidebug.h"

#include "source/game_objects/ai/aicopdispatcher.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/game_objects/car/carmanager.h"
#include "source/utilities/debug_console/racesystems.h"

namespace {

void NextDebugCar() {
    CarManager* cars = Console_RaceSystem<CarManager>(kSlotCarManager);
    if (!cars) return;
    ++AI::gAIDebugCarIndex;
    // Wraps after the last car: with 4 cars, index 3 steps to 4 and becomes 0. It also brings back
    // an index left over from a race with more cars.
    if (AI::gAIDebugCarIndex >= cars->GetNumCars()) AI::gAIDebugCarIndex = 0;
    if (SSCameraDirector* director = gCameraDirectors[0]) director->AttachToCar(cars->GetCar(AI::gAIDebugCarIndex));
}

void DebugChase(int strategy) {
    AI::CopDispatcher::ms_startPursuitLevel = 3;
    // Both overrides must be set before the chase is dispatched, and they are not reset here, so
    // later chases start under them too.
    AI::CopDispatcher::ms_startPursuitStrategy = strategy;
    AI::CopDispatcher::instance()->dispatchDebugChase();
}

}  // namespace

AIDebug::AIDebug() {
    cMenuItem* rows[] = {&m_title,    &m_spacer,  &m_nextCar,      &m_freezeCops, &m_copSpike,
                         &m_twoCops,  &m_twoCopsSpike, &m_endChase, &m_arrestMe};
    for (cMenuItem* row : rows) insert(row, -1);
}

int AIDebug::itemSelected(cMenuItem* item, int) {
    // A null item gets -1, which matches no command and ends in the default branch.
    const int id = item ? item->getId() : -1;
    if (id == kNextCar) {
        NextDebugCar();
        return MENU_RESULT_NONE;
    }
    // The dispatcher's commands belong to a running AI.
    if (!Console_RaceSystem<AI::System>(kSlotAISystem)) return MENU_RESULT_NONE;
    AI::CopDispatcher* dispatcher = AI::CopDispatcher::instance();
    switch (id) {
    case kFreezeCops: dispatcher->setFreezeCops(true); break;
    case kCopSpikeRoadblock: DebugChase(2); break;
    case kTwoCopRoadblock: DebugChase(3); break;
    case kTwoCopSpikeRoadblock: DebugChase(4); break;
    case kEndChase: dispatcher->endAllChases(); break;
    case kArrestMe: dispatcher->perpWinsAllChases(); break;
    default: break;
    }
    return MENU_RESULT_NONE;
}
