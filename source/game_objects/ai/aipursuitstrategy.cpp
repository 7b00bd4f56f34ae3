// The pursuit-level strategy of a new chase: its starting level, and for each level the draw of a
// strategy and what that strategy sends (backups, a roadblock, the helicopter, another cop).
#include <cstdint>
#include <cstdlib>

#include "source/game_objects/ai/aichase.h"
#include "source/game_objects/ai/aicop.h"
#include "source/game_objects/ai/aicopdispatcher.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/ai/aiunits.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/system_init/argmanager.h"

namespace AI {

namespace {

enum StrategyAction { kSendNothing, kSendOneBackup, kSendRoadblock, kSendHelicopter, kSendExtraCop };

// Levels 3 to 5: the lead cop on basic tactics, the strategy drawn from `strategies`
// (`helicopterStrategy` when only helicopters are wanted), a roadblock strategy without a free
// roadblock falling back to `roadblockFallback`.
struct LevelPlan {
    uint32_t strategies;
    uint16_t helicopterStrategy;
    uint16_t roadblockStrategy;
    uint16_t roadblockFallback;
    bool helicopterFromArgument;  // the helicopter flag starts as the helicopters-only argument
    const char* leadText;         // null: not announced
    bool extraCop;                // a second cop joins before the strategy acts
    bool noBackups;
    StrategyAction actions[4];
    const char* texts[4];  // null: not announced; a roadblock's text shows its id
};

const LevelPlan kLevelPlans[3] = {
    {4, 2, 1, 2, true, nullptr, false, false,
     {kSendOneBackup, kSendRoadblock, kSendHelicopter, kSendExtraCop},
     {"AI::ConfigPursuitLevel_3(): strategy 0 -> backups = 1\n",
      "AI::ConfigPursuitLevel_3(): strategy 1 -> roadblock = %d\n",
      "AI::ConfigPursuitLevel_3(): strategy 2 -> helicopters on.\n",
      "AI::ConfigPursuitLevel_3(): strategy 3 -> additional cop\n"}},
    {4, 3, 2, 3, false, "AI::CopDispatcher::pursuitLevel_4(): lead cop set to 'basic tactics'\n", true, true,
     {kSendNothing, kSendNothing, kSendRoadblock, kSendHelicopter},
     {"AI::ConfigPursuitLevel_4(): strategy 0, no backups\n", "AI::ConfigPursuitLevel_4(): strategy 1, no backups\n",
      "AI::ConfigPursuitLevel_4(): strategy 2 -> roadblock = %d\n", nullptr}},
    {2, 0, 1, 0, false, "AI::CopDispatcher::pursuitLevel_4(): lead cop set to 'basic tactics'\n", true, true,
     {kSendHelicopter, kSendRoadblock, kSendNothing, kSendNothing},
     {"AI::ConfigPursuitLevel_5(): strategy 0 -> helicopters on\n",
      "AI::ConfigPursuitLevel_5(): strategy 1 -> roadblock = %d\n", nullptr, nullptr}},
};

// The start strategies that the AI debug page's roadblock commands set (2 one cop and a spike
// strip, 3 two cops, 4 two cops and a spike strip) stand for roadblock types 0, 1 and 2.
const int kFirstRoadblockStartStrategy = 2;
const int kLastRoadblockStartStrategy = 4;

// An opening level has no roadblock of its own: a forced one (type 0..2, -1 none) replaces its
// backups when a roadblock is free.
void ForceRoadblock(CopDispatcher& dispatcher, Chase* chase, int type) {
    if (type == -1 || !dispatcher.canCallRoadblock(chase)) return;
    PursuitStrategy& s = chase->getStrategy();
    s.backups = 0;
    s.roadblock = type;
    dispatcher.setRoadblockChase(chase);
    AIPrintf("AI::CopDispatcher::joinChase(): roadblock = %d\n", type);
}

// TZ2_POLICE_STRATEGY (checks and demo runs): the strategy a chase from level 3 up takes in place
// of the one it draws, wrapped to the level's count; the draw is still made, so every later draw
// stays as it was. -1 when unset.
int ForcedStrategy() {
    static const int forced = [] {
        const char* e = std::getenv("TZ2_POLICE_STRATEGY");
        if (!e || *e < '0' || *e > '9') return -1;
        return std::atoi(e);
    }();
    return forced;
}

}  // namespace

int CopDispatcher::startPursuitLevel(const Entity* perp, int chasesBefore, int difficulty) {
    if (!perp || const_cast<Entity*>(perp)->asPlayer() == nullptr) return 1;
    static const int kLevels[3][5] = {{1, 1, 2, 2, 3}, {2, 2, 3, 3, 4}, {3, 4, 4, 5, 5}};
    const uint32_t c = ms_startPursuitLevel != -1 ? uint32_t(ms_startPursuitLevel - 1) : uint32_t(chasesBefore);
    const int d = difficulty < 0 ? 0 : difficulty > 2 ? 2 : difficulty;
    return kLevels[d][c >= 4 ? 4 : c];
}

void CopDispatcher::configureOpeningLevel(Chase* chase, AICop* lead) {
    PursuitStrategy& s = chase->getStrategy();
    s.strategy = uint16_t(Sim_Random() % 3u);
    const bool content = s.strategy != 2;
    lead->setPursuitTactic(content ? kTacticContentToPursue : kTacticBasic);
    AIPrintf(content ? "AI::CopDispatcher::pursuitLevel_1(): lead cop set to 'content to pursue'\n"
                     : "AI::CopDispatcher::pursuitLevel_1(): lead cop set to 'basic tactics'\n");
    if (chase->getPursuitLevel() == 2) {
        s.backups = s.strategy == 1 ? 1 : 0;
        s.roadblock = -1;
        s.helicopter = false;
    }
}

void CopDispatcher::configurePursuitLevel(Chase* chase, AICop* lead) {
    if (!chase || !lead) return;
    PursuitStrategy& s = chase->getStrategy();
    Entity* perp = chase->getPerp();
    int forcedRoadblock = -1;
    if (ms_startPursuitLevel != -1 && ms_startPursuitStrategy != -1 && perp && perp->asPlayer()) {
        s.strategy = uint16_t(ms_startPursuitStrategy);
        AIPrintf("AI::CopDispatcher::joinChase(): startPursuitStrategy %d\n", ms_startPursuitStrategy);
        if (ms_startPursuitStrategy >= kFirstRoadblockStartStrategy && ms_startPursuitStrategy <= kLastRoadblockStartStrategy)
            forcedRoadblock = ms_startPursuitStrategy - kFirstRoadblockStartStrategy;
    }
    const uint32_t level = chase->getPursuitLevel();
    if (level == 1 || level == 2) {
        configureOpeningLevel(chase, lead);
        ForceRoadblock(*this, chase, forcedRoadblock);
        return;
    }
    if (level < 3 || level > 5) return;
    const LevelPlan& plan = kLevelPlans[level - 3];
    const bool helicoptersOnly = ArgManager::IsSet(ARG_HELICOPTERSONLY) != 0;
    // A forced roadblock takes the place of the level's draw; without a free roadblock the level
    // falls back as it does for a drawn one.
    if (forcedRoadblock != -1)
        s.strategy = plan.roadblockStrategy;
    else if (helicoptersOnly)
        s.strategy = plan.helicopterStrategy;
    else {
        s.strategy = uint16_t(Sim_Random() % plan.strategies);
        if (ForcedStrategy() != -1) {
            s.strategy = uint16_t(uint32_t(ForcedStrategy()) % plan.strategies);
            AIPrintf("AI::CopDispatcher::joinChase(): strategy %d as TZ2_POLICE_STRATEGY gives it\n", int(s.strategy));
        }
    }
    if (s.strategy == plan.roadblockStrategy && !canCallRoadblock(chase)) s.strategy = plan.roadblockFallback;
    lead->setPursuitTactic(kTacticBasic);
    if (plan.helicopterFromArgument) s.helicopter = helicoptersOnly;
    if (plan.leadText) AIPrintf(plan.leadText);
    if (plan.extraCop) addCopToChase(chase, kTacticBasic);
    const int action = s.strategy < 4 ? s.strategy : 3;
    switch (plan.actions[action]) {
        case kSendOneBackup:
            s.backups = 1;
            break;
        case kSendRoadblock:
            s.roadblock = forcedRoadblock != -1 ? forcedRoadblock : int32_t(Sim_Random() % 3u);
            setRoadblockChase(chase);
            break;
        case kSendHelicopter:
            s.helicopter = true;
            break;
        case kSendExtraCop:
            addCopToChase(chase, kTacticBasic);
            break;
        case kSendNothing:
            break;
    }
    if (plan.texts[action]) AIPrintf(plan.texts[action], s.roadblock);
    if (plan.noBackups) s.backups = 0;
}

}  // namespace AI
