// The AI's objects that live for the whole run.
#include "source/game_objects/ai/aicopdispatcher.h"
#include "source/game_objects/ai/aihelicoptermanager.h"

namespace AI {

CopDispatcher* CopDispatcher::instance() {
    static CopDispatcher dispatcher;
    return &dispatcher;
}

HelicopterManager* HelicopterManager::instance() {
    static HelicopterManager manager;
    return &manager;
}

}  // namespace AI
