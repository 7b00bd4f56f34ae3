// The cop dispatcher: opening chases, the cops that join them, the speed-trap duty of its patrol
// cops and the chases it manages to their end.
#include "source/game_objects/ai/aicopdispatcher.h"

#include <cmath>
#include <cstdint>
#include <string>

#include "port/win/crt.h"
#include "source/game_objects/ai/aicop.h"
#include "source/game_objects/ai/aiglobals.h"
#include "source/game_objects/ai/aihelicopter.h"
#include "source/game_objects/ai/aihelicoptermanager.h"
#include "source/game_objects/ai/aiperp.h"
#include "source/game_objects/ai/airacerbase.h"
#include "source/game_objects/ai/aispikestrip.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/ai/aiunits.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/car/carmanager.h"
#include "source/game_objects/track/bworldsim.h"
#include "source/game_objects/track/streamer.h"
#include "source/sim/gob_manager/levelmanager.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/race/race.h"
#include "source/sim/race/racemanager.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/animation/charactersystem.h"
#include "source/utilities/audio/speech.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/ai_path/aipath.h"
#include "source/utilities/file/fcache.h"
#include "source/utilities/math/mathkrv.h"
#include "source/utilities/file/iniload.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/systemmanager.h"

namespace AI {

// Runs the police side of a race: opens chases in a fixed table of slots, strengthens them with
// backup cars, roadblocks and a helicopter as their strategy asks, and steps each slot until it is
// settled. Every update first posts idle patrol cops at spawn locations, then handles each slot by
// its state. Running chases settle the bust or escape, won ones wait for the perp to stop, and
// endChase() closes them and keeps the counters in step. The per-slot records share the chase
// table's index. LevelInit() empties the cop tables, so cops are added after it, while
// levelReset() keeps them.
float CopDispatcher::ms_perpMinChaseSpeed = 30.0f;
float CopDispatcher::ms_playerBustResetCopDist = 10.0f;
float CopDispatcher::ms_playerBustResetSpikeDist = 30.0f;
bool CopDispatcher::ms_disablePerpPenalties = false;
int32_t CopDispatcher::ms_startPursuitLevel = -1;
int32_t CopDispatcher::ms_startPursuitStrategy = -1;
float CopDispatcher::ms_fudgeSpacing = 0.2f;
float CopDispatcher::ms_copStunThreshold = 0.0f;
float CopDispatcher::ms_copStunRadius = 50.0f;
bool CopDispatcher::ms_copCanBeStunnedByBoomObject = false;
bool CopDispatcher::ms_copCanBeStunnedByAITraffic = true;
bool CopDispatcher::ms_copCanBeStunnedByAIRacers = true;
// Optional hook that joinChase() calls ahead of its checks, so it also sees requests that are then
// refused and may be handed a null cop or perp.
void (*CopDispatcher::ms_joinWatcher)(CopBase* cop, Entity* perp, int byCollision) = nullptr;

// ---- cops -------------------------------------------------------------------------------------

namespace {

// A backup car dropped onto a place another car holds would be thrown out of it by the physics:
// the place must have this much room around it, and one that has not is given up for the next one
// further back, 10 m a time, a few times at most.
const float kBackupClearance = 8.0f;
// With 8 tries, a search that begins 200 m back tests 200, 210 and so on up to 270 m, then gives
// up.
const int kBackupPlaceTries = 8;

// `body` is a placement's body position, whose z runs opposite to the entities' positions.
bool PlaceTaken(const float body[3], const Entity* self) {
    // Flipped once here so that the distances below compare like with like: a body at z = 120 is
    // matched against cars near z = -120.
    const float position[3] = {body[0], body[1], -body[2]};
    const Entity::List* list = Entity::ms_list;
    for (int i = 0; list && i < list->count(); ++i) {
        Entity* other = list->get(i);
        // Only enabled cars can hold a place. The car being placed is left out, or its own present
        // position could rule a spot out.
        if (!other || other == self || !other->IsEnabled() || !other->asCarBase()) continue;
        const float* p = other->getPosition();
        const float d[3] = {p[0] - position[0], p[1] - position[1], p[2] - position[2]};
        // Squares are compared to save the root: the limit is 64, and a car exactly 8 m away
        // leaves the place free.
        if (d[0] * d[0] + d[1] * d[1] + d[2] * d[2] < kBackupClearance * kBackupClearance) return true;
    }
    return false;
}

}  // namespace

// Appends a patrol cop to the table, or returns false with the cop untouched when the table is
// full. A null cop is accepted and uses up a slot, which is why the loops over m_cops test each
// entry.
bool CopDispatcher::addCop(CopBase* cop) {
    if (m_numCops >= kMaxPatrolCops) {
        AIPrintf("AI::CopDispatcher::addCop(): out of slots for cops (%d max):'%s'\n", int(kMaxPatrolCops),
                 cop ? cop->getName() : "");
        return false;
    }
    if (cop) {
        // The table index serves as the number until reassign() replaces it with one from its own
        // running counter.
        cop->setCopNumber(m_numCops);
        cop->setRoadblockCop(false);
        AIPrintf("AI::CopDispatcher::addCop(): added cop id = %d:'%s'\n", m_numCops, cop->getName());
    }
    m_cops[m_numCops++] = cop;
    return true;
}

bool CopDispatcher::addRoadblockCop(CopBase* cop) {
    if (m_numRoadblockCops >= kMaxRoadblockCops) {
        AIPrintf("AI::CopDispatcher::addRoadblockCop(): out of slots for roadblock cops (%d max):'%s'\n",
                 int(kMaxRoadblockCops), cop ? cop->getName() : "");
        return false;
    }
    if (cop) {
        cop->setRoadblockCop(true);
        // Roadblock numbers start at 100000 to keep them apart from the patrol cops' table
        // indices: the third roadblock cop gets 100002.
        cop->setCopNumber(100000 + m_numRoadblockCops);
    }
    m_roadblockCops[m_numRoadblockCops++] = cop;
    return true;
}

// Only the counts are zeroed for the cop tables. Old pointers stay in the arrays, but no loop here
// reads past the count, so they are out of use until overwritten.
void CopDispatcher::LevelInit() {
    resetChases();
    m_spawnLocations.LevelInit();
    m_roadblockLocations.LevelInit();
    m_numCops = m_numRoadblockCops = 0;
    m_numEnabledCops = 0;
    m_active = true;
    m_arrestInProgress = false;
}

void CopDispatcher::LevelDeInit() {
    // Cleared before the chases are reset: arrestSequenceCallback() returns at once when this is
    // false, so a sequence that finishes late does not touch chases of a level that is gone.
    m_active = false;
    m_arrestInProgress = false;
    resetChases();
    m_numCops = m_numRoadblockCops = 0;
    m_numEnabledCops = 0;
    HelicopterManager::instance()->clear();
    m_spawnLocations.clear();
    m_roadblockLocations.clear();
    m_spikestrips.LevelDeInit();
}

// Restarts the level with the cops already registered: chases, locations and counters go back to
// their start, and every AI cop in both tables is sent the deactivate event. spawnStep() then
// hands out patrol posts again.
void CopDispatcher::levelReset() {
    resetChases();
    m_spawnLocations.resetAll();
    HelicopterManager::instance()->resetAll();
    m_reassignSerial = 0;
    m_arrestInProgress = false;
    int chaseable = 0;
    if (Entity::ms_list) {
        Entity::Iterator it(Entity::ms_list);
        for (Entity* e = it.first(); e; e = it.next())
            if (e->isChaseable()) ++chaseable;
    }
    AIPrintf("AI::CopDispatcher::levelReset(): %d cops available\n", m_numCops);
    (void)chaseable;
    for (int i = 0; i < m_numCops; ++i) {
        if (!m_cops[i]) continue;
        AIPrintf("AI::CopDispatcher::levelReset(): cop %d has id %d\n", i, m_cops[i]->getId());
        if (AICop* cop = m_cops[i]->asAICop()) cop->handleEvent(kCopEventDeactivate);
    }
    // The events above are sent directly and not through switchOff(), which would count each cop
    // down, so the total is set to zero in one go.
    m_numEnabledCops = 0;
    m_spawnLocations.setMaxCopsAllowed(gNoLocalCop ? 1 : 0);
    m_roadblockLocations.resetAll();
    for (int i = 0; i < m_numRoadblockCops; ++i)
        if (m_roadblockCops[i] && m_roadblockCops[i]->asAICop())
            m_roadblockCops[i]->asAICop()->handleEvent(kCopEventDeactivate);
    m_spikestrips.LevelInit();
}

// Drops the chases without reporting any result to the race, unlike endChase(). The per-slot
// records must be cleared together with the slots, or the next chase in a slot would inherit the
// old chatter and the note that a missing helicopter was already reported.
void CopDispatcher::resetChases() {
    for (Chase& chase : m_chases) chase.reset();
    m_roadblockChase = nullptr;
    m_AIRacerIsInChase = false;
    m_numActiveChases = 0;
    for (int i = 0; i < kNumChases; ++i) {
        m_arrestRecords[i] = ArrestRecord{};
        m_chatter[i] = PursuitChatterState{};
        m_helicopterMissingSaid[i] = false;
    }
}

// ---- opening a chase --------------------------------------------------------------------------

Chase* CopDispatcher::joinChase(CopBase* cop, Entity* perp, int byCollision) {
    // Opens a new chase of perp led by cop and returns it, or returns null when either is missing,
    // the perp is no car or has finished, an AI racer is already being chased, or no slot is free.
    // The refusals come before any counter or flag changes, so a refused request leaves no trace
    // in them.
    if (ms_joinWatcher) ms_joinWatcher(cop, perp, byCollision);
    CarBase* perpCar = perp ? perp->asCarBase() : nullptr;
    if (!perpCar || !cop) return nullptr;
    if (CarBase::HasFinished(perpCar)) {
        AIPrintf("AI::CopDispatcher::joinChase(): perp %d (%s) has finished the race, and cannot be chased.\n",
                 perp->getId(), perpCar->getName());
        return nullptr;
    }
    // AI racers share one flag, so only one of them is chased at a time. It is set below when the
    // chase opens and cleared by endChase(). Other perps are not limited by it.
    const bool aiRacer = perp->getType() == kRacer;
    if (aiRacer && m_AIRacerIsInChase) {
        AIPrintf("CopDispatcher::joinChase(): cop requested to join chase with an AIRacer, but they are not "
                 "currently chaseable.\n");
        return nullptr;
    }
    // The first inactive slot in table order is taken. Its index also selects the chatter, arrest
    // and helicopter records.
    Chase* chase = nullptr;
    for (Chase& c : m_chases)
        if (!c.isActive()) {
            chase = &c;
            break;
        }
    if (!chase) {
        AIPrintf("CopDispatcher::joinChase(): no chases available for assignment...\n");
        return nullptr;
    }
    AIPrintf("CopDispatcher::joinChase(): cop %d requested to join chase with %s\n", cop->getCopNumber(),
             perpCar->getName());
    // The serial rises with each chase opened, so two chases that use the same slot one after the
    // other can still be told apart.
    chase->GetBustMeter()->setSerial(m_chaseSerial++);
    ++m_numActiveChases;
    if (aiRacer) m_AIRacerIsInChase = true;
    Chaser* chaser = perp->asChaser();
    // Read before start(), so that nothing start() does to the count can change the level chosen
    // for this chase.
    const int before = chaser ? chaser->getJoins() : 0;
    const int d = RulesDifficulty();
    const int level = startPursuitLevel(perp, before, d);
    AIPrintf("AI::CopDispatcher::joinChase(): skill level %d: chase %d -> pursuit level %d\n", d, before, level);
    chase->start(cop, perp, level);
    AICop* lead = cop->asAICop();
    // The strategy read below is configured here only when the lead is an AI cop; with another
    // kind of lead it is whatever the chase already holds.
    if (lead) configurePursuitLevel(chase, lead);
    PursuitStrategy& s = chase->getStrategy();
    AIPrintf("AI::CopDispatcher::joinChase(): chase started, pursuit level %d, chose strategy %d\n", level,
             int(s.strategy));
    // A strategy with no backup cars and no roadblock has nothing to call for, so support is
    // marked as called from the start. Otherwise manageChase() sets this mark once it has made the
    // calls.
    if (s.backups == 0 && s.roadblock == -1) chase->setSupportCalled(true);
    // Starts at index 1 because the lead cop keeps its own place. With only the lead in the chase
    // the range is empty and nothing is moved.
    placeBackupCops(chase, 1, chase->getNumCops());
    // Pointer difference gives the table index: a chase at &m_chases[2] yields 2.
    const int slot = int(chase - m_chases);
    m_chatter[slot] = PursuitChatterState{};
    m_helicopterMissingSaid[slot] = false;
    announceChase(chase, byCollision);
    return chase;
}

// Gives the chase the first AI patrol cop, in table order, that is in no chase. Its state is not
// looked at, so an idle cop and one on speed-trap duty are equally eligible. Returns false when
// there is none.
bool CopDispatcher::addCopToChase(Chase* chase, int tactic) {
    if (!chase) return false;
    for (int i = 0; i < m_numCops; ++i) {
        CopBase* cop = m_cops[i];
        if (!cop || cop->getChase() || !cop->asAICop()) continue;
        cop->asAICop()->setPursuitTactic(tactic);
        AIPrintf("AI::CopDispatcher::addCopToChase(): adding cop %d, pursuit tactic: %s\n", cop->getCopNumber(),
                 tactic == kTacticContentToPursue ? "content to pursue" : "basic tactics");
        // Telling the race is optional: with no race, or a perp that is no car, the cop joins all
        // the same.
        if (RaceManager* races = raceManager())
            if (Race* race = races->GetRace()) {
                CarBase* perp = chase->getPerp() ? chase->getPerp()->asCarBase() : nullptr;
                if (perp) race->AddPursuit(perp->getCarIndex(), 3);
            }
        chase->addCop(cop);
        return true;
    }
    AIPrintf("AI::CopDispatcher::addCopToChase(): ACHTUNG!!! request for additional cop failed\n");
    return false;
}

// Lines up the cops with indices first to end - 1: the first goes behind the perp, each later one
// behind the cop placed just before it, so the order of the loop matters. On failure it returns
// false at once; cars already placed stay there and the rest are not moved.
bool CopDispatcher::placeBackupCops(Chase* chase, int first, int end) {
    if (!chase) return false;
    for (int i = first; i < end; ++i) {
        CarBase* cop = chase->getCop(i);
        Entity* reference = i == first ? chase->getPerp() : chase->getCop(i - 1);
        Vehicle* from = reference ? reference->asVehicle() : nullptr;
        // Off the route network there is nothing to search along.
        if (!cop || !from || !from->getPath()) return false;
        // On a straight road the 5 m start lies inside the 8 m clearance of an enabled car in
        // front, so that try is rejected and 15 m is the first distance that can be free.
        float behind = i == first ? 200.0f : 5.0f;
        Path* path = nullptr;
        int segment = -1;
        float position[3];
        float rows[3][3];
        // Each try searches again from the same reference car, 10 m further back. The loop ends
        // with a free place, with a route that yields no placement, or with the last allowed try
        // taken.
        for (int attempt = 0;; ++attempt, behind += 10.0f) {
            if (!from->findPlacement(true, behind, 0.0f, &path, &segment) || !path) return false;
            path->GetPlacement(segment, position, rows, false);
            if (!PlaceTaken(position, cop)) break;
            if (attempt + 1 == kBackupPlaceTries) {
                AIPrintf("AI::CopDispatcher::placeBackupCops(): no free place behind entity %d\n", reference->getId());
                return false;
            }
        }
        cop->teleport(position, &rows[0][0], false);
        if (Car_tObj* car = cop->getCar()) car->DoRollingReset(44.703f);
        cop->setThrottle(1.0f);
        AIPrintf("AI::CopDispatcher::placeBackupCops(): entity %d placed %.0f m behind entity %d\n", cop->getId(),
                 double(behind), reference->getId());
    }
    return true;
}

// Keeps roadblocks to one chase at a time: another active chase whose strategy merely includes one
// is enough to refuse. Two free cops and a spike strip are required whatever the type, which
// covers the largest type, the one that uses all three.
bool CopDispatcher::canCallRoadblock(const Chase* chase) const {
    if (m_roadblockChase) return false;
    for (const Chase& other : m_chases)
        if (&other != chase && other.isActive() && other.getStrategy().roadblock != -1) return false;
    return countFreeRoadblockCops() >= 2 && m_spikestrips.hasFreeSpikestrip();
}

int CopDispatcher::countFreeRoadblockCops() const {
    int free = 0;
    for (int i = 0; i < m_numRoadblockCops; ++i)
        if (m_roadblockCops[i] && !m_roadblockCops[i]->getChase()) ++free;
    return free;
}

// An id that matches no location is ignored.
void CopDispatcher::releaseRoadblock(int id) {
    if (RoadblockLocation* location = m_roadblockLocations.find(id)) location->release();
}

// ---- speed traps ------------------------------------------------------------------------------

void CopDispatcher::switchOff(CopBase* cop) {
    // The car is disabled in any case, while the state test keeps the event and the count from
    // being applied twice. reassign() relies on this, as it may call here twice for the same cop.
    cop->setEnabled(false);
    AICop* aiCop = cop->asAICop();
    if (aiCop && aiCop->getState() != kCopStateInactivated) {
        aiCop->handleEvent(kCopEventDeactivate);
        // Roadblock cops are not part of this count, and it is held at zero or above.
        if (!cop->isRoadblockCop() && m_numEnabledCops > 0) --m_numEnabledCops;
    }
}

// Enables and counts a cop that is inactivated and does nothing for one in another state. It sends
// no event itself, so the caller must follow with the one that gives the cop its duty, as
// reassign() does.
void CopDispatcher::switchOn(CopBase* cop) {
    AICop* aiCop = cop->asAICop();
    if (aiCop && aiCop->getState() == kCopStateInactivated) {
        cop->setEnabled(true);
        ++m_numEnabledCops;
    }
}

// A roadblock cop is simply put away, since patrol posts are for the cops of the other table. A
// patrol cop is sent on to a new post.
void CopDispatcher::requestReassignment(CopBase* cop) {
    if (!cop) return;
    if (cop->isRoadblockCop()) {
        switchOff(cop);
        return;
    }
    reassign(cop);
}

// Sends a patrol cop to speed-trap duty, at a new location if it may be moved. Returns true when
// the cop was given that duty, and false when it was left alone near a human, is no AI cop, or
// found no location and stays switched off.
bool CopDispatcher::reassign(CopBase* cop) {
    AICop* aiCop = cop ? cop->asAICop() : nullptr;
    if (!aiCop) return false;
    // An active cop near a human is not teleported, which would make it disappear close to the
    // player. If it is pursuing, it takes up the duty where it stands; in any other state it is
    // left as it is.
    if (aiCop->getState() != kCopStateInactivated && aiCop->isNearHuman()) {
        if (aiCop->getState() != kCopStatePursuit) return false;
        aiCop->handleEvent(kCopEventSpeedTrap);
        return true;
    }
    // Tested before switchOff(), whose deactivate event may change the state: checked later, the
    // old location could stay taken.
    if (aiCop->getState() == kCopStateSpeedTrap) m_spawnLocations.releaseLocation(cop);
    switchOff(cop);
    aiCop->clearTarget();
    CopLocation* location = m_spawnLocations.allocateLocation(cop);
    if (!location) {
        switchOff(cop);
        return false;
    }
    cop->setCopNumber(m_reassignSerial++);
    AIPrintf("CopDispatcher::reassign(): assigned cop %d to location %d\n", cop->getCopNumber(),
             location->getIndex());
    SSASSERT(location->getInitialTarget(), "loc->getInitialTarget()");
    aiCop->assignTarget(location->getInitialTarget());
    placeAtLocator(cop, *location);
    // Target and place are set first, so the cop is enabled already at its post. The speed-trap
    // event must come after this call, because switchOn() does nothing for a cop that is no longer
    // inactivated.
    switchOn(cop);
    aiCop->handleEvent(kCopEventSpeedTrap);
    return true;
}

// Moves the cop to the location's locator, turned as the locator is. A location without a locator
// leaves the cop where it is.
void CopDispatcher::placeAtLocator(CopBase* cop, const CopLocation& location) {
    const float* at = location.getLocator();
    if (!at) return;
    const LevelLocator* locator = reinterpret_cast<const LevelLocator*>(at);
    float m[9];
    LocatorPlacementMatrix(locator->orientation, m);
    cop->teleport(locator->position, m, false);
    // A reset of the cop's car brings it back here.
    SSASSERT(cop->getCar(), "carObj");
    if (CarManager* cars = carManager()) cars->SetStartPose(cop->getCarIndex(), locator->position, m);
}

// ---- the per-step update ----------------------------------------------------------------------

void CopDispatcher::update() {
    spawnStep();
    manageChases();
}

void CopDispatcher::spawnStep() {
    if (Now() < gInitialSpawnDelay) return;
    // The number of rounds is the smaller of the two limits: 5 allocatable but 2 free locations
    // give 2 rounds.
    uint32_t n = m_spawnLocations.getNumAllocatable();
    if (n > m_spawnLocations.getNumFree()) n = m_spawnLocations.getNumFree();
    for (uint32_t k = 0; k < n; ++k) {
        CopBase* free = nullptr;
        for (int i = 0; i < m_numCops && !free; ++i) {
            AICop* cop = m_cops[i] ? m_cops[i]->asAICop() : nullptr;
            if (cop && cop->getState() == kCopStateInactivated) free = cop;
        }
        // Either no cop is idle or no location could be had, and further rounds in this step would
        // fare no better. The next update tries again.
        if (!free || !reassign(free)) return;
    }
}

namespace {

// Without game rules this is 0, which makes chaseSide() keep the radio silent outside the
// arrest-message case.
int NumHumans() {
    GameRules* rules = gameRules();
    return rules ? rules->GetNumHumanPlayers() : 0;
}

bool IsArrestRaceType() {
    GameRules* rules = gameRules();
    const int type = rules ? rules->GetRaceType() : -1;
    return type == 4 || type == 10;
}

CarBase* CarBaseOf(Entity* e) { return e ? e->asCarBase() : nullptr; }

int CarIndexOf(Entity* e) {
    CarBase* car = CarBaseOf(e);
    return car ? car->getCarIndex() : -1;
}

bool IsHumanPerp(Entity* perp) { return perp && perp->asPlayer() != nullptr; }

// Whether the perp's car is local human 0's.
bool IsFirstHuman(Entity* perp) {
    GameRules* rules = gameRules();
    return rules && CarIndexOf(perp) == rules->GetCarSlotValue(0);
}

float MphOf(const CarBase* car) { return car ? car->GetForwardSpeed() * AICop::kMphPerMs : 0.0f; }

// The point lies over the ground of the first local human's current track compartment.
bool DefaultGroundBelow(const float position[3]) {
    // With no track or no current compartment the answer is false, and chooseArrestLocator() then
    // falls back to the nearest locator.
    Streamer* world = track();
    const QQuadData* compartment = world ? world->GetCompartment(1, 0) : nullptr;
    return compartment && BWorldSim_IsPointInCompartment(compartment, position);
}

}  // namespace

// The ground test is replaceable through this pointer. It is called without a null check, so it
// must always point to a function.
bool (*CopDispatcher::ms_groundBelow)(const float position[3]) = DefaultGroundBelow;

// Picks the radio side for a chase, or -1 for silence. With one human, a chase of the human is
// side 0 and a chase of another car is side 1 unless the radio is reserved. With two, each human
// has a side and other perps are silent. Arrest messages in the arrest race types use side 0
// whatever the number of humans.
int CopDispatcher::chaseSide(const Chase* chase, bool arrestMessage) const {
    Speech* talk = speech();
    if (!talk || !chase) return -1;
    Entity* perp = chase->getPerp();
    if (arrestMessage && IsArrestRaceType()) return 0;
    const int humans = NumHumans();
    if (humans == 1) {
        if (IsHumanPerp(perp)) return 0;
        return talk->IsRadioReserved() ? -1 : 1;
    }
    if (humans == 2) {
        if (!IsHumanPerp(perp)) return -1;
        return IsFirstHuman(perp) ? 0 : 1;
    }
    return -1;
}

// speech() needs no check of its own here: chaseSide() returns -1 when there is none.
int CopDispatcher::chaseVoice(const Chase* chase, bool arrestMessage) const {
    const int side = chaseSide(chase, arrestMessage);
    return side < 0 ? -1 : speech()->GetRadioPlayer(side);
}

void CopDispatcher::announceChase(Chase* chase, int byCollision) {
    Speech* talk = speech();
    // The chase's side gets its radio unit, keyed by the lead cop's number.
    const int side = chaseSide(chase, false);
    const CopBase* lead = chase ? chase->getCop(0) : nullptr;
    if (talk && side >= 0) talk->AssignUnitId(uint8_t(side), lead ? lead->getCopNumber() : -1);
    const int voice = chaseVoice(chase, false);
    if (!talk || voice < 0) return;
    Entity* perp = chase->getPerp();
    CarBase* car = CarBaseOf(perp);
    Chaser* chaser = perp ? perp->asChaser() : nullptr;
    // Message 3 is for a chase begun by a collision. Otherwise a perp with more than one join gets
    // 2, and one with fewer, or with no chaser, gets 1.
    int message = 3;
    if (!byCollision) message = chaser && chaser->getJoins() > 1 ? 2 : 1;
    // From here on chaseSide() silences chases of other cars, so they do not talk over the lone
    // human's. manageArrest() lifts the reservation before it plays the arrest sequence.
    if (NumHumans() == 1 && IsHumanPerp(perp)) talk->SetRadioReserved(true);
    // One bit per paint colour; a colour past the named ones has a mask of its own.
    const int paint = car ? car->getColor() : -1;
    // Paint 5 gives 1 << 5 = 32 and paint 12 gives 0x1000, the last with its own bit. Paint 13 and
    // above share 0x2000, and an unknown colour gives 0.
    const int colour = paint < 0 ? 0 : paint < 13 ? 1 << paint : 0x2000;
    const int model = car ? car->getCarModel() : 0;
    AIPrintf("AI::CopDispatcher::announceChase(): police radio %d, perp %d (%s) at %d mph\n", message,
             perp ? perp->getId() : -1, car ? car->getName() : "", int(MphOf(car)));
    talk->PoliceRadio(message, voice, 0, 0, 0, colour, int(Speech::CarMask(model)), int(MphOf(car)), 2, 0, 0);
}

void CopDispatcher::manageChases() {
    for (int slot = 0; slot < kNumChases; ++slot) {
        Chase* chase = &m_chases[slot];
        Entity* perp = chase->getPerp();
        const bool singleHumanPerp = NumHumans() == 1 && IsHumanPerp(perp);
        switch (chase->getState()) {
            case Chase::kStarting:
                chase->checkStartDelay();
                break;
            case Chase::kRunning:
                manageChase(chase, slot);
                break;
            case Chase::kCopsWon:
                if (singleHumanPerp) {
                    if (Race* race = CurrentRace()) race->SetBeingArrested(CarIndexOf(perp), true);
                    // This state lasts until manageArrest() finds the perp stopped, and the
                    // countdown is set anew on every step until then. The five seconds therefore
                    // run from about the moment the car stands still.
                    SimClock::Get().SetCountdown(5 * kTicksPerSecond);
                }
                manageArrest(chase, slot);
                break;
            case Chase::kArrest:
                // The flag is lifted when the countdown ends, even if the arrest sequence is still
                // playing. arrestSequenceCallback() lifts it too, so the order of the two does not
                // matter.
                if (singleHumanPerp && SimClock::Get().GetTicks() >= SimClock::Get().GetCountdownEnd())
                    if (Race* race = CurrentRace()) race->SetBeingArrested(CarIndexOf(perp), false);
                break;
            default:
                break;
        }
    }
}

void CopDispatcher::fillChatter(const Chase* chase, PursuitChatterChase* out) const {
    *out = PursuitChatterChase{};
    Entity* perp = chase->getPerp();
    CarBase* car = CarBaseOf(perp);
    CopBase* lead = chase->getCop(0);
    out->elapsed = chase->elapsed();
    out->openingDelay = gChaseStartDelayTicks;
    out->numCops = chase->getNumCops();
    out->bustFraction = chase->GetBustMeter()->getFraction();
    // With no lead cop or no perp the distance is set to far away, as a zero would read as a cop
    // right beside the perp.
    out->copDistance = lead && perp ? lead->distanceTo(perp) : kFarAway;
    if (lead) {
        const float* p = lead->getPosition();
        for (int k = 0; k < 3; ++k) out->firstCopPosition[k] = p[k];
    }
    if (perp) {
        const float* p = perp->getPosition();
        for (int k = 0; k < 3; ++k) out->perpPosition[k] = p[k];
    }
    out->perpSpeed = car ? car->GetForwardSpeed() : 0.0f;
    out->perpBodyValue = 1.0f;
    out->perpIsLocalPlayer0 = IsFirstHuman(perp);
    out->numHumanPlayers = NumHumans();
}

// One step of a running chase: a finished perp is awarded the win, then come chatter, support
// calls, roadblock and helicopter, and last the bust test. A bust only registers the cops as
// winners and leaves the rest to manageArrest(); an escape closes the chase here.
void CopDispatcher::manageChase(Chase* chase, int slot) {
    Entity* perp = chase->getPerp();
    SSASSERT(perp, "chase.getPerp()");
    if (!perp) return;
    CarBase* perpCar = CarBaseOf(perp);
    if (perpCar && CarBase::HasFinished(perpCar)) {
        AIPrintf("AI::CopDispatcher::manageChase(): perp %d (%s) has finished the race, automatically wins this "
                 "chase\n",
                 perp->getId(), perpCar->getName());
        // Only the result is recorded; the step carries on, and closing the chase is left to the
        // update() call at the end.
        chase->registerWinner(Chase::kPerpWins);
    }
    const bool human = IsHumanPerp(perp);
    if (human) {
        PursuitChatterChase record;
        fillChatter(chase, &record);
        m_chatter[slot].ready = true;
        PursuitChatter_Update(&m_chatter[slot], record);
        PursuitChatter_Periodic(&m_chatter[slot], record);
    }

    PursuitStrategy& s = chase->getStrategy();
    if (chase->shouldEscalate()) {
        // A roadblock that cannot be set up is struck from the strategy. Otherwise
        // canCallRoadblock() would go on refusing one to the other chases on account of this one.
        if (s.roadblock != -1 && !CallForRoadblock(chase)) {
            m_roadblockChase = nullptr;
            s.roadblock = -1;
        }
        bool announced = false;
        // A request may bring no car, so the number of cops is compared before and after. The
        // radio speaks once for the first arrival: with 3 backups asked for and 2 found there is
        // still one message.
        for (int i = 0; i < int(s.backups); ++i) {
            const int before = chase->getNumCops();
            chase->requestBackup();
            if (human && !announced && chase->getNumCops() > before) {
                announced = true;
                Speech* talk = speech();
                const int voice = chaseVoice(chase, false);
                if (talk && voice >= 0) talk->PoliceRadio(25, voice, 0, 0, 0, 0, 0, 0, 2, 0, -1);
            }
        }
        // Set whether or not any help was found, so the calls above count as made.
        chase->setSupportCalled(true);
    }
    if (chase->isValidRoadblockId()) manageRoadblock(chase);
    if (s.helicopter) manageHelicopter(chase, slot);

    // The bust test.
    Chaser* chaser = perp->asChaser();
    // The sign is dropped so that reversing counts as speed: -3 m/s becomes about 6.7 mph.
    const float mph = perpCar ? std::fabs(perpCar->getSpeed()) * 2.23699f : 0.0f;
    const float bustRadius = RaceTuneValue(kTuneCopBustRadius);
    const bool slow = chaser && chaser->isBelowBustSpeed(mph);
    int pursuing = 0;
    bool near = false;
    RacerBase* racer = perp->asRacerBase();
    for (int i = 0; i < chase->getNumCops(); ++i) {
        CopBase* cop = chase->getCop(i);
        if (!cop) continue;
        const float d = cop->distanceTo(perp);
        // For a slow perp every cop counts as pursuing at any distance, and one inside the radius
        // makes a bust possible. For a faster one only cops that the racer rates as threat class 1
        // count, and near stays false, so no bust can happen at speed.
        if (slow) {
            ++pursuing;
            if (d < bustRadius) near = true;
        } else if (racer && racer->getThreatClass(cop) == 1) {
            ++pursuing;
        }
    }
    if (chaser) {
        // Run on every step, with or without a cop near. Being busted does not end the chase by
        // itself: a cop must also be near in this same step.
        chaser->updateBust(mph, near);
        if (near && chaser->isBusted()) {
            chase->registerWinner(Chase::kCopsWin);
            // Leaving before update() means a bust and an escape cannot both be settled in one
            // step.
            return;
        }
    }
    // The escape is reported before endChase(), because the report takes its car indices from the
    // chase's lead cop and perp, which closing the chase lets go.
    if (chase->update(pursuing) == Chase::kPerpWins) {
        if (Race* race = CurrentRace())
            race->ArrestEluded(CarIndexOf(chase->getCop(0)), CarIndexOf(perp), int(chase->getPursuitLevel()));
        endChase(chase);
    }
}

void CopDispatcher::manageRoadblock(Chase* chase) {
    RoadblockLocation* location = m_roadblockLocations.find(chase->getRoadblockId());
    Entity* perp = chase->getPerp();
    // The location's passed flag makes this a one-time event: once it is set, later steps return
    // here.
    if (!location || location->getPerpPassed() || !location->perpHasPassed(perp)) return;
    AIPrintf("manageRoadblock: perp got past us?\n");
    CarBase* car = CarBaseOf(perp);
    bool punctured = false;
    if (car && car->getCar())
        for (int w = 0; w < 4; ++w) punctured = punctured || car->getCar()->GetDamage().IsSet(w);
    if (!punctured) {
        RacerBase* racer = perp ? perp->asRacerBase() : nullptr;
        // Reached only with none of the four wheel damage flags set. Message 5 is for a racer that
        // has a spike hit on record all the same, 6 for one that has none.
        const int message = racer && racer->getSpikeHitTick() != 0 ? 5 : 6;
        Speech* talk = speech();
        const int voice = chaseVoice(chase, true);
        if (talk && voice >= 0) talk->PoliceRadio(message, voice, 0, 0, 0, 0, 0, 0, 2, 0, 0);
    }
    // Set even when nothing was said, or the same pass would be handled again on the next step.
    location->setPerpPassed(true);
}

void CopDispatcher::manageHelicopter(Chase* chase, int slot) {
    Helicopter* helicopter = chase->getHelicopter();
    // Called on each step while the strategy wants a helicopter. Getting one and sending it are
    // separate: it belongs to the chase as soon as one is available, but starts its pursuit only
    // once the launch tick is reached.
    if (!helicopter) {
        helicopter = HelicopterManager::instance()->acquireHelicopter();
        if (!helicopter) {
            // Said once per chase: the chase goes on without and asks again each step.
            if (!m_helicopterMissingSaid[slot]) {
                m_helicopterMissingSaid[slot] = true;
                SSASSERT(false, "Helicopter missing!");
            }
            return;
        }
        chase->setHelicopter(helicopter);
        AIPrintf("AI::CopDispatcher::manageHelicopter(): helicopter joins the chase of perp %d\n",
                 chase->getPerp()->getId());
        if (IsHumanPerp(chase->getPerp())) {
            Speech* talk = speech();
            const int voice = chaseVoice(chase, false);
            if (talk && voice >= 0) talk->PoliceRadio(13, voice, 0, 0, 0, 0, 0, 0, 2, 0, 0);
        }
    }
    if (!helicopter->isPursuing() && Now() >= chase->getHelicopterLaunchTick()) {
        AIPrintf("AI::CopDispatcher::manageHelicopter(): helicopter sent after perp %d\n", chase->getPerp()->getId());
        helicopter->startPursuit(chase);
    }
}

// Sets up a roadblock for the chase's perp. False means no location or no cop was to be had, and
// manageChase() then drops the roadblock from the strategy.
bool CopDispatcher::CallForRoadblock(Chase* chase) {
    SSASSERT(chase && chase->getPerp(), "perp");
    if (!chase || !chase->getPerp()) return false;
    RoadblockLocation* location = m_roadblockLocations.allocateLocation(chase->getPerp());
    if (!location) {
        AIPrintf("CallForRoadblock: no suitable roadblock locations available\n");
        return false;
    }
    // The first roadblock cop in no chase and not standing here already.
    auto freeCop = [this, location]() -> CopBase* {
        for (int i = 0; i < m_numRoadblockCops; ++i) {
            CopBase* cop = m_roadblockCops[i];
            bool here = false;
            // This test matters for the second cop: without it, a first cop that is at the
            // location but in no chase would be found again.
            for (int k = 0; k < location->getNumCops(); ++k) here = here || location->getCop(k) == cop;
            if (cop && !cop->getChase() && !here) {
                // The event goes out as the cop is picked, before the location knows of it, so
                // this helper must be called only when the cop will be used.
                if (AICop* ai = cop->asAICop()) ai->handleEvent(kCopEventRoadblock);
                return cop;
            }
        }
        return nullptr;
    };
    CopBase* cop = freeCop();
    if (!cop) {
        AIPrintf("CallForRoadblock: no cops available\n");
        // Allocation has claimed the location, so it must be given back here or it would stay in
        // use with no cop at it.
        location->setInUse(false);
        return false;
    }
    chase->setRoadblockId(location->assignCopToRoadblock(*cop));
    if (!chase->isValidRoadblockId()) {
        AIPrintf("CallForRoadblock: invalid roadblock\n");
        return true;
    }
    // Type 0 is one cop and a spike strip, type 1 two cops, type 2 two cops and a strip. If the
    // second cop or the strip is not to be had, the roadblock stands with what it has.
    const int type = chase->getStrategy().roadblock;
    if (type == 1 || type == 2)
        if (CopBase* second = freeCop()) location->assignCopToRoadblock(*second);
    if (type == 0 || type == 2)
        if (Spikestrip* strip = m_spikestrips.takeSpikestrip()) location->assignSpikestripToRoadblock(*strip);
    Speech* talk = speech();
    if (talk) {
        const float* p = location->getPosition();
        // The z sign is turned for the location lookup, as the placement's z runs opposite to the
        // one used there.
        const float at[3] = {p[0], p[1], -p[2]};
        const int area = talk->FindLocation(at);
        int message = 4;
        if (location->getSpikestrip()) {
            // r runs from 0 to 99. Values above 30, about 69 in 100, give message 17; the others
            // name the kind of place, 19 on the roadway and 18 off it.
            const int r = crt_rand() % 100;
            message = r > 30 ? 17 : location->isOnRoadway() ? 19 : 18;
        }
        talk->PoliceRadio(message, 3, 0, 0, 0, 0, 0, 0, 2, 0, area);
    }
    return true;
}

// Finds the arrest locator for the cut-scene: the nearest one within 2000 m of the first local
// human that has ground below it, or failing that the nearest of all. Returns -1 when the level
// has none.
int CopDispatcher::chooseArrestLocator() const {
    LevelManager* level = levelManager();
    const int count = level ? level->getNumLocators(locatorTypeArrest) : 0;
    if (count <= 0) return -1;
    System* ai = aiSystem();
    Entity* human = ai ? ai->getLocalHumanCar(0) : nullptr;
    float from[3] = {};
    if (human) {
        const float* p = human->getPosition();
        from[0] = p[0];
        from[1] = p[1];
        // Locators use the opposite z sign, so the human's position is turned to match before
        // measuring. Without a human car, distances are taken from the origin.
        from[2] = -p[2];
    }
    int best = -1, bestGrounded = -1;
    float bestD = 0.0f, bestGroundedD = 0.0f;
    for (int i = 0; i < count; ++i) {
        const LevelLocator* locator = level->GetLocator(locatorTypeArrest, i);
        if (!locator) continue;
        float d2 = 0.0f;
        for (int k = 0; k < 3; ++k) {
            const float v = locator->position[k] - from[k];
            d2 += v * v;
        }
        if (best < 0 || d2 < bestD) {
            best = i;
            bestD = d2;
        }
        // 4000000 is 2000 m squared. A locator 300 m away without ground loses to a grounded one
        // at 900 m, but wins if the grounded one is 2500 m away.
        if (d2 < 4000000.0f) {
            const float lifted[3] = {locator->position[0], locator->position[1] + 10.0f, locator->position[2]};
            if (ms_groundBelow(lifted) && (bestGrounded < 0 || d2 < bestGroundedD)) {
                bestGrounded = i;
                bestGroundedD = d2;
            }
        }
    }
    return bestGrounded >= 0 ? bestGrounded : best;
}

void CopDispatcher::manageArrest(Chase* chase, int slot) {
    // Called on every step after the cops have won; nothing happens until the perp's car has come
    // to rest.
    if (!chase->perpHasStopped()) return;
    chase->clearCopsWonTick();
    Entity* perp = chase->getPerp();
    CarBase* perpCar = CarBaseOf(perp);
    if (perp && perp->getType() == kRacer && perpCar && perpCar->getCar())
        perpCar->getCar()->ManualReset(15.64605f);
    const int humans = NumHumans();
    Speech* talk = speech();
    // The cut-scene is for a human perp with fewer than two humans playing. Every other arrest
    // gets at most a radio message and ends the chase at once.
    if (IsHumanPerp(perp) && humans < 2) {
        const int locator = chooseArrestLocator();
        CharacterSystem* characters = characterSystem();
        // A level without arrest points ends the chase as an arrest without the cut-scene.
        if (locator >= 0 && characters) {
            AIPrintf("AI::CopDispatcher: starting arrest animation sequence\n");
            // Filled in before the sequence starts, since the callback looks the chase up here by
            // its slot.
            m_arrestRecords[slot].chase = chase;
            m_arrestRecords[slot].dispatcher = this;
            if (talk) {
                int voice = talk->GetRadioPlayer(0);
                if (humans == 1) {
                    talk->SetRadioReserved(false);
                } else if (humans == 2) {
                    voice = talk->GetRadioPlayer(IsFirstHuman(perp) ? 0 : 1);
                }
                talk->PoliceRadio(7, voice, 0, 0, 0, 0, int(Speech::CarMask(perpCar ? perpCar->getCarModel() : 0)), 0, 2, 0,
                                  0);
            }
            if (Entity::ms_list) {
                Entity::Iterator it(Entity::ms_list);
                for (Entity* e = it.first(); e; e = it.next())
                    if (e->getType() == kRacer) e->setEnabled(false);
            }
            characters->PlayArrestSequence(locator, arrestSequenceCallback, slot);
            m_arrestInProgress = true;
            // The chase is not ended here. It stays in this state, holding its slot, until
            // arrestSequenceCallback() closes it.
            chase->setState(Chase::kArrest);
            return;
        }
        SSASSERT(locator >= 0, "numArrestLocators");
    }
    // The order of the tests matters. A lone human perp whose chase reserved the radio, on a level
    // without arrest points, fails the first two and gets 27. If none applies, the message stays
    // -1 and nothing is said.
    int message = -1;
    if (humans == 2 && IsArrestRaceType())
        message = 12;
    else if (humans == 1 && talk && !talk->IsRadioReserved())
        message = 12;
    else if (IsHumanPerp(perp))
        message = 27;
    const int voice = chaseVoice(chase, true);
    if (talk && message >= 0 && voice >= 0) talk->PoliceRadio(message, voice, 0, 0, 0, 0, 0, 0, 2, 0, 0);
    endChase(chase);
}

void CopDispatcher::arrestSequenceCallback(int32_t slot) {
    CopDispatcher* self = instance();
    // A call that comes after LevelDeInit(), or with a slot outside the table, is ignored.
    if (!self->m_active || slot < 0 || slot >= kNumChases) return;
    ArrestRecord& record = self->m_arrestRecords[slot];
    // If the record has been cleared in the meantime, the slot itself still leads to the chase.
    Chase* chase = record.chase ? record.chase : &self->m_chases[slot];
    record = ArrestRecord{};
    Entity* perp = chase->getPerp();
    if (NumHumans() == 1 && IsHumanPerp(perp))
        if (Race* race = CurrentRace()) race->SetBeingArrested(CarIndexOf(perp), false);
    // The chase may have been closed while the sequence played, for example by stopChases();
    // ending it a second time would lower the chase count twice.
    if (chase->isActive()) self->endChase(chase);
    self->m_arrestInProgress = false;
}

void CopDispatcher::endChase(Chase* chase) {
    if (!chase) return;
    // The roadblock goes first, while the chase still holds the id needed to find its location.
    if (chase->isValidRoadblockId()) {
        releaseRoadblock(chase->getRoadblockId());
        chase->clearRoadblockId();
    }
    // Perp, winner and duration are read before end(), because the flag and the arrest report
    // below need them after the chase has let go.
    Entity* perp = chase->getPerp();
    const int winner = chase->getWinner();
    const int32_t duration = chase->elapsed();
    chase->end();
    if (m_numActiveChases > 0) --m_numActiveChases;
    if (perp && perp->getType() == kRacer) {
        SSASSERT(m_AIRacerIsInChase, "m_AIRacerIsInChase");
        m_AIRacerIsInChase = false;
    }
    // In the arrest race types closing the chase has reported the arrest already: a second
    // report would count the bust twice.
    if (IsHumanPerp(perp) && winner == Chase::kCopsWin && !IsArrestRaceType())
        if (Race* race = CurrentRace()) race->Arrest(-1, CarIndexOf(perp), duration);
}

// The race is over: each chase ends properly, its perp and cops letting go of the slot, but with
// no result left to report.
void CopDispatcher::stopChases() {
    for (Chase& chase : m_chases) {
        if (!chase.isActive()) continue;
        // Replaces a result already registered. A chase the cops had won would otherwise be
        // reported as an arrest by endChase().
        chase.registerWinner(Chase::kNoWinner);
        endChase(&chase);
    }
}

void CopDispatcher::skipArrestSequence() {
    if (CharacterSystem* characters = characterSystem()) characters->StopSequence();
}

// Starts a chase of the first local human by the first AI patrol cop that is in none. Nothing
// happens without a human racer or a free cop.
void CopDispatcher::dispatchDebugChase() {
    System* ai = aiSystem();
    Entity* human = ai ? ai->getLocalHumanCar(0) : nullptr;
    RacerBase* racer = human ? human->asRacerBase() : nullptr;
    if (!racer) return;
    for (int i = 0; i < m_numCops; ++i) {
        AICop* cop = m_cops[i] ? m_cops[i]->asAICop() : nullptr;
        if (cop && !cop->getChase()) {
            // The cop's own start refuses a racer that has finished, as a chase it saw would.
            cop->initiateChase(racer, 0);
            return;
        }
    }
}

// Unlike stopChases(), this keeps the winner already registered, so a human caught by the cops is
// still reported to the race as arrested.
void CopDispatcher::endAllChases() {
    for (Chase& chase : m_chases)
        if (chase.isActive()) endChase(&chase);
}

// Only records the result. The chases stay open, and a running one is closed by a later
// manageChase() step once its update() reports the perp's win.
void CopDispatcher::perpWinsAllChases() {
    for (Chase& chase : m_chases)
        if (chase.isActive()) chase.registerWinner(Chase::kPerpWins);
}

}  // namespace AI
