/*
 * Runs the AI through the life of a level: it loads prototypes, catch-up jobs, tuning values and
 * path networks, then drives entities, dispatcher, traffic and helicopters on each pass. The
 * entity list is static and shared with Entity, while racers and local humans are also kept as
 * plain pointers beside it, so teardown has to drop those together with the list. SystemInit
 * creates the list and SystemDeInit must run before the destructor. LevelReset prepares the route
 * and perps, Update ranks racers and hands out perps, and the render and debug calls only walk the
 * same list. Lookups by car index go through a cached table.
 */
#include "source/game_objects/ai/aisystem.h"

#include "source/game_objects/ai/aicatchup.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include "cmn/tarn/rand.h"
#include "port/fs/path.h"
#include "source/game_objects/ai/aicarbase.h"
#include "source/game_objects/ai/aicop.h"
#include "source/game_objects/ai/aicopdispatcher.h"
#include "source/game_objects/ai/aihelicoptermanager.h"
#include "source/game_objects/ai/aiperp.h"
#include "source/game_objects/ai/airacerbase.h"
#include "source/game_objects/cameras/sscameradirector.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/car/carmanager.h"
#include "source/sim/gob_manager/bworld.h"
#include "source/sim/gob_manager/levelmanager.h"
#include "source/sim/race/carrecordtracking.h"
#include "source/sim/race/gamerules.h"
#include "source/utilities/ai_path/aipath.h"
#include "source/utilities/ai_path/aipathfile.h"
#include "source/utilities/ai_path/pathfinder.h"
#include "source/utilities/animation/charactersystem.h"
#include "source/utilities/debug/calltrace.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/file/iniload.h"
#include "source/utilities/file/pathsystem.h"
#include "source/utilities/input/inputmediator.h"
#include "source/utilities/memory/memclass.h"
#include "source/utilities/system_init/argmanager.h"
#include "source/utilities/system_init/systemmanager.h"

namespace AI {

// Null until SystemInit creates the list and again after SystemDeInit. Entity::ms_list holds the
// same pointer, so the two must be set and cleared together.
Entity::List* System::ms_list = nullptr;
PrototypeList System::ms_prototypeList;

// Names the folder aijobs.txt is read from. SystemInit copies one of two names into it; the
// longer, "mediumTrack", takes 12 of the 16 bytes with its terminator.
char gTrackClassFolder[16] = "mediumTrack";
int32_t gAIDebugCarIndex = 0;
bool gAIRacersChaseable = false;
bool gCopsWin = false;
int32_t gHelicopterPathsOn = 1;
bool gNoLocalCop = true;
bool gFollowSpeedJobGiven = false;
// Indexed by row, difficulty and position. It starts as zeros, so without a readable job file each
// cell means job 0, the first entry of kJobNames.
int32_t gCatchupJobs[System::kJobRows][System::kJobDifficulties][System::kJobPositions] = {};

// The order is part of the contract: entry i fills m_raceTune.values[i], so a key moved here
// without the matching move in its index gives readers another key's number. The last member tells
// whether the value is read as an integer or a float, and the middle one picks the ini section.
const RaceTuneKey kRaceTuneKeys[kNumRaceTuneValues] = {
    {"Global.ObserveWorld.walls", kTuneSectionObservations, false},
    {"Global.ObserveWorld.best", kTuneSectionObservations, false},
    {"Global.ObserveWorld.driveside", kTuneSectionObservations, false},
    {"Global.ObserveCar.oncomming", kTuneSectionObservations, false},
    {"Global.ObserveCar.following", kTuneSectionObservations, false},
    {"Global.ObserveCar.side", kTuneSectionObservations, false},
    {"Global.ObserveCar.blocking", kTuneSectionObservations, false},
    {"Player.ResetSpeedMPH", kTuneSectionRace, false},
    {"Player.RoadblockWaitTime", kTuneSectionCop, false},
    {"Racer.Glue.slowdown", kTuneSectionRace, false},
    {"Racer.Glue.slowdown_slack", kTuneSectionRace, false},
    {"Racer.Glue.spread_ahead", kTuneSectionRace, false},
    {"Racer.Glue.speedup", kTuneSectionRace, false},
    {"Racer.Glue.speedup_slack", kTuneSectionRace, false},
    {"Racer.Glue.spread_behind", kTuneSectionRace, false},
    {"Racer.Glue.close_lap_factor", kTuneSectionRace, false},
    {"Racer.Glue.falloff_ahead", kTuneSectionRace, false},
    {"Racer.Glue.falloff_behind", kTuneSectionRace, false},
    {"Racer.Glue.winnerboost", kTuneSectionRace, false},
    {"Racer.Glue.looserboost", kTuneSectionRace, false},
    {"Racer.ObserveCar.oncomming", kTuneSectionObservations, false},
    {"Racer.ObserveCar.following", kTuneSectionObservations, false},
    {"Racer.ObserveCar.side", kTuneSectionObservations, false},
    {"Racer.ObserveCar.blocking", kTuneSectionObservations, false},
    {"Racer.SkillSpeedRange", kTuneSectionRace, false},
    {"Racer.OverallSpeedFactor", kTuneSectionRace, false},
    {"Racer.ClassFactor", kTuneSectionRace, false},
    {"Racer.MaxPathDifficulty", kTuneSectionRace, true},
    {"Racer.MinPathDifficulty", kTuneSectionRace, true},
    {"Racer.ManualResetTime", kTuneSectionRace, false},
    {"Racer.ResetSpeedMPH", kTuneSectionRace, false},
    {"Racer.FastResetDist", kTuneSectionRace, false},
    {"Cop.warpFrom", kTuneSectionCop, false},
    {"Cop.warpTo", kTuneSectionCop, false},
    {"Cop.contentLagTime", kTuneSectionCop, false},
    {"Cop.contentLagDist", kTuneSectionCop, false},
    {"Cop.contentLagDistMax", kTuneSectionCop, false},
    {"Cop.stunModulus", kTuneSectionCop, true},
    {"Cop.Threat.radius", kTuneSectionCop, false},
    {"Cop.Threat.racePositionFactor", kTuneSectionCop, false},
    {"Cop.Bust.radius", kTuneSectionCop, false},
    {"Cop.Bust.speed", kTuneSectionCop, false},
    {"Cop.Bust.time", kTuneSectionCop, false},
    {"Cop.Radar.time", kTuneSectionCop, false},
    {"Perp.warpPerps", kTuneSectionCop, true},
    {"Perp.warpFrom", kTuneSectionCop, false},
    {"Perp.warpTo", kTuneSectionCop, false},
    {"Perp.firstWarpTo", kTuneSectionCop, false},
    {"Perp.defaultGlue", kTuneSectionCop, false},
    {"Perp.glueDist", kTuneSectionCop, false},
    {"Perp.glueDeadZone", kTuneSectionCop, false},
    {"Perp.minDamageImpact", kTuneSectionCop, false},
    {"Perp.maxDamageImpact", kTuneSectionCop, false},
    {"Perp.gracePeriod", kTuneSectionCop, false},
    {"Perp.projectileDamage", kTuneSectionCop, false},
    {"Traffic.ObserveCar.oncomming", kTuneSectionObservations, false},
    {"Traffic.ObserveCar.following", kTuneSectionObservations, false},
    {"Traffic.ObserveCar.side", kTuneSectionObservations, false},
    {"Traffic.ObserveCar.blocking", kTuneSectionObservations, false},
    {"Copter.minimumPayload", kTuneSectionCop, true},
    {"Roadblock.playerDistance", kTuneSectionCop, false},
};

namespace {

enum { kSlotPathSystem = 1, kSlotLevelManager = 5, kSlotCharacterSystem = 11 };
enum { kScanCodeM = 0x32 };

int gHumanCars = 0;

// A neighbour system without asserting: tests run the AI without a full set.
template <class T>
T* SystemAt(int slot) {
    // The cast is unchecked, so the slot number must belong to T. The result is null when there is
    // no manager or the slot is empty, and callers have to test for that.
    SystemManager* manager = systemManager();
    return manager ? static_cast<T*>(manager->GetSystem(slot)) : nullptr;
}

// Job words of aijobs.txt by number; any other word is job 16.
const char* const kJobNames[] = {
    "tCatchupState_Do_Base",
    "tCatchupState_Stay_In_Last",
    "tCatchupState_Fall_Back",
    "tCatchupState_Move_Forward",
    "tCatchupState_Lead_Lead_Human",
    "tCatchupState_Lead_Second_Human",
    "tCatchupState_Lead_Third_Human",
    "tCatchupState_Lead_Fourth_Human",
    "tCatchupState_Lead_Target",
    "tCatchupState_Trail_Lead_Human",
    "tCatchupState_Trail_Second_Human",
    "tCatchupState_Trail_Third_Human",
    "tCatchupState_Trail_Fourth_Human",
    "tCatchupState_Trail_Target",
    "tCatchupState_Finish_Line_Fallback",
    "tCatchupState_FollowSpeed",
};
// Also serves as the job number for unknown words. Adding a name to the table raises it, so code
// that relies on 16 would have to follow.
const int kNumJobNames = int(sizeof(kJobNames) / sizeof(kJobNames[0]));

int JobFromWord(const std::string& word) {
    for (int j = 0; j < kNumJobNames; ++j)
        if (word == kJobNames[j]) return j;
    return kNumJobNames;
}


// The table cell the n-th job word fills: row 0 for every difficulty, then rows 1-4 for
// difficulty 0 only; words past the end keep overwriting row 4.
int32_t* JobCell(int n) {
    using S = System;
    // Row 0 takes the first kJobDifficulties * kJobPositions words, one difficulty after another:
    // word kJobPositions lands on difficulty 1, position 0. The word right after that block has
    // rest 0 and so lands on row 1, difficulty 0, position 0.
    const int firstRow = S::kJobDifficulties * S::kJobPositions;
    if (n < firstRow) return &gCatchupJobs[0][n / S::kJobPositions][n % S::kJobPositions];
    int rest = n - firstRow;
    int row = 1 + rest / S::kJobPositions;
    if (row >= S::kJobRows) row = S::kJobRows - 1;
    return &gCatchupJobs[row][0][rest % S::kJobPositions];
}

// Text without a leading number also counts as zero, because atoi returns 0 for it. Callers that
// must tell an absent value from "0" have to test for that first.
bool NumberIsZero(const char* text) { return std::atoi(text) == 0; }

// No AI car is drawn while an arrest sequence plays.
bool CharacterSystemPlaying() {
    CharacterSystem* characters = SystemAt<CharacterSystem>(kSlotCharacterSystem);
    return characters && characters->IsSequencePlaying();
}

}  // namespace

const char* AIFolder() {
    // The result is joined directly with a file name, so it has to end in a separator, as the
    // fallback does: "AI\\" plus "racetune.ini".
    PathSystem* paths = SystemAt<PathSystem>(kSlotPathSystem);
    return paths ? paths->GetPath(14) : "AI\\";
}

System::System() { Clear(); }

// Checks that SystemDeInit has already run. Nothing is released here, so destroying the system
// without it would leave the list and the prototypes behind.
System::~System() {
    SSASSERT(!ms_list, "!ms_list");
    SSASSERT(ms_prototypeList.size() == 0, "ms_prototypeList.size() == 0");
    SSASSERT(!Entity::ms_list, "!AI::Entity::ms_list");
}

// Drops the pointers to racers and humans without deleting what they point to, and leaves the
// static entity and prototype lists alone. Zeroing the tuning values matters because LoadRaceTune
// can return without writing to them.
void System::Clear() {
    for (AINetwork& n : m_networks) n.clear();
    for (Entity*& e : m_localHumans) e = nullptr;
    m_numRacers = 0;
    for (RacerBase*& r : m_racers) r = nullptr;
    std::memset(&m_raceTune, 0, sizeof(m_raceTune));
}

void System::SystemInit() {
    DEBUGPRINTF("AI::System::SystemInit(): route network size is %d bytes, %d networks, total %d bytes.\n",
                int(sizeof(AINetwork)), int(kNumNetworks), int(sizeof(AINetwork) * kNumNetworks));
    CopDispatcher::instance()->LoadChaseDefs();
    Clear();
    // The track class must be settled before LoadJobs, which builds its file name from it. Tracks
    // 6 and 10 use "hardTrack"; the rest, including text that is no number, use "mediumTrack".
    int track = std::atoi(ArgManager::GetValue(ARG_TRACK));
    std::strcpy(gTrackClassFolder, track == 6 || track == 10 ? "hardTrack" : "mediumTrack");
    LoadJobs();
    // A list left from an earlier call is kept, so a second call does not leak it or cut off its
    // entities.
    if (!ms_list) {
        ms_list = new ("AI::Entity::List", CLASS_LEVEL) Entity::List;
        Entity::ms_list = ms_list;
    }
    AIRacerLoader::load(&ms_prototypeList);
    AIPrototype* netCar = new ("AI::AINetCarProto", CLASS_LEVEL) AINetCarProto;
    // The prototype list takes ownership only when add succeeds; on a refusal the object is still
    // ours and has to be deleted here.
    if (netCar && !ms_prototypeList.add(netCar)) delete netCar;

    gCopsWin = ArgManager::IsSet(ARG_AICOPSWIN) != 0;
    if (ArgManager::IsSet(ARG_AICARSNOCHASE)) {
        if (GameRules* rules = SystemAt<GameRules>(kSlotGameRules))
            rules->SetData(kGameRulesCopsChaseAI, NumberIsZero(ArgManager::GetValue(ARG_AICARSNOCHASE)));
    }

    const char* car = ArgManager::GetValue(ARG_CAR);
    const char* skinName = ArgManager::GetValue(ARG_SKIN);
    bool hasCar = car[0] != 0, hasSkin = skinName[0] != 0;
    int skin = 0;
    if (hasCar) DEBUGPRINTF("AISystem::SystemInit(): overriding players's car models with %s\n", car);
    if (hasSkin) {
        DEBUGPRINTF("AISystem::SystemInit(): overriding players' skins with %s\n", skinName);
        skin = SkinFromName(skinName);
    }
    // The overrides change the loaded prototypes themselves, so this has to come after
    // AIRacerLoader::load. Only prototypes of type kPlayer are touched, and car and skin can be
    // overridden independently.
    if (hasCar || hasSkin) {
        for (int k = 0; k < ms_prototypeList.size(); ++k) {
            AIPrototype* proto = ms_prototypeList.at(k);
            if (proto->getType() != kPlayer) continue;
            AIPlayerProto* carProto = proto->asPlayerProto();
            if (!carProto) continue;
            if (hasSkin) {
                DEBUGPRINTF("AISystem::SystemInit(): updating skin for entity %d\n", k);
                carProto->setSkin(skin);
            }
            if (hasCar) {
                DEBUGPRINTF("AISystem::SystemInit(): updating car model for entity %d\n", k);
                carProto->setCarModel(CarModelFromName(car));
            }
        }
    }
    m_scheduler.systemInit();
    const char* heli = ArgManager::GetValue(ARG_HELIPATHS);
    // The first-character test keeps an empty value from reading as zero and turning the paths
    // off. Nothing here turns them back on: a nonzero value leaves the flag as it is.
    if (heli[0] && NumberIsZero(heli)) gHelicopterPathsOn = 0;
}

// Reads the job words in file order into the table. A missing file leaves the table unchanged, and
// a file with fewer words than cells leaves the remaining cells at their earlier values.
void System::LoadJobs() {
    char name[64];
    std::snprintf(name, sizeof(name), "ai\\%s\\aijobs.txt", gTrackClassFolder);
    FILE* file = Fs_fopen(name, "rb");
    if (!file) return;
    std::string word;
    bool inComment = false;
    int n = 0;
    while (ReadWord(file, &word)) {
        // A lone "#" word both opens and closes a comment, so they must come in pairs; an unpaired
        // one hides the rest of the file. Words inside a comment do not advance n and so do not
        // shift the cells that follow.
        if (word == "#") {
            inComment = !inComment;
            continue;
        }
        if (inComment) continue;
        *JobCell(n++) = JobFromWord(word);
    }
    std::fclose(file);
    // The file gives these rows for difficulty 0 only, so the other difficulties receive copies of
    // it. This has to wait until the whole file is read, because a later word may still fill a
    // source cell.
    for (int row = 1; row <= 3; ++row)
        for (int d = 1; d < kJobDifficulties; ++d)
            for (int p = 0; p < kJobPositions; ++p) gCatchupJobs[row][d][p] = gCatchupJobs[row][0][p];
}

// Fills m_raceTune from racetune.ini for the difficulty in the game rules. Without game rules it
// uses difficulty 0 and the sections for a race without cops.
void System::LoadRaceTune() {
    static const char* const kSections[3][2] = {
        {"Beginner", "Beginner_CopMode"},
        {"Intermediate", "Intermediate_CopMode"},
        {"Advanced", "Advanced_CopMode"},
    };
    GameRules* rules = SystemAt<GameRules>(kSlotGameRules);
    int difficulty = rules ? rules->GetDifficulty() : 0;
    if (difficulty < 0 || difficulty > 2) {
        SSASSERT(0, "Invalid oppskill in gameRules");
        // No section names: nothing is read and every value stays 0.
        return;
    }
    const char* copSection = kSections[difficulty][1];
    // With cops in the race, the race keys come from the cop section as well. At difficulty 1 with
    // one cop both kinds read "Intermediate_CopMode"; with no cops the race keys read
    // "Intermediate" while the cop keys still read "Intermediate_CopMode".
    const char* raceSection = rules && rules->GetNumCops() > 0 ? copSection : kSections[difficulty][0];
    std::string path = std::string(AIFolder()) + "racetune.ini";
    IniLoadFile ini(path.c_str());
    for (int i = 0; i < kNumRaceTuneValues; ++i) {
        const RaceTuneKey& k = kRaceTuneKeys[i];
        const char* section = k.section == kTuneSectionRace  ? raceSection
                              : k.section == kTuneSectionCop ? copSection
                                                             : "Observations";
        // The member written must match the one its readers use: isInt selects .i, otherwise .f is
        // filled.
        if (k.isInt)
            ini.GetInt(section, k.key, &m_raceTune.values[i].i);
        else
            ini.GetFloat(section, k.key, &m_raceTune.values[i].f);
    }
}

void System::LoadPaths() {
    CallTrace_Note("AI::System::LoadPaths");
    // Fills the whole network array from one level file. Network 0 is the one the route is built
    // on and positions are placed on; network 1 is what the debug views call "heli".
    AIPaths_Load(BWorld_GetLevelDataPath("aipaths.dat"), m_networks);
}

void System::Update() {
    CallTrace_Note("AI::System::Update");
    // A car may have changed hands between passes: the racer table is built afresh.
    Entity::List::noteChange();
    // The order carries data forward: entities move before the racers are ranked, so the ranks
    // reflect this pass's race distances, and perps are handed out after that. Moving RankRacers
    // ahead of the list update would rank racers by the previous pass.
    CopDispatcher::instance()->update();
    if (ms_list) ms_list->update();
    RankRacers();
    m_trafficManager.update();
    AssignPerps(false);
    HelicopterManager::instance()->update();
    UpdateDebugCarKey();
}

void System::UpdateDebugCarKey() {
    if (!CInputMediator::IsKeyDown(kScanCodeM, true)) return;
    CarManager* cars = SystemAt<CarManager>(kSlotCarManager);
    int count = cars ? cars->GetNumCars() : 0;
    // Steps to the next car and wraps: with 4 cars, index 3 becomes 4 and then 0. With no cars the
    // index also ends at 0, since any value is at least the count.
    ++gAIDebugCarIndex;
    if (gAIDebugCarIndex >= count) gAIDebugCarIndex = 0;
    if (gCameraDirectors[0] && cars) gCameraDirectors[0]->AttachToCar(cars->GetCar(gAIDebugCarIndex));
}

void System::StepUpdate() {
    CallTrace_Note("AI::System::StepUpdate");
    HelicopterManager::instance()->simulate();
    CarRecordTracking_CurrentRun()->RecordState();
    CarRecordTracking_Record()->PlayState();
}

// Gives each racer its place, 0 for the greatest race distance, by repeatedly selecting the best
// of those not yet ranked.
void System::RankRacers() {
    SSASSERT(m_numRacers <= kMaxOpps, "m_numRacers <= kMaxOpps");
    // Repeats the asserted limit as a clamp, because the two local arrays hold kMaxOpps entries
    // and would be overrun if execution continued past the assert.
    int n = m_numRacers <= kMaxOpps ? m_numRacers : kMaxOpps;
    float distance[kMaxOpps];
    int work[kMaxOpps];
    for (int i = 0; i < n; ++i) {
        SSASSERT(m_racers[i], "m_racers[i]");
        // An empty entry still takes part in the selection, so the index bookkeeping stays whole;
        // its distance is -kFarAway and it receives no position.
        distance[i] = m_racers[i] ? m_racers[i]->getRaceDistance() : -kFarAway;
        work[i] = i;
    }
    int left = n;
    for (int rank = 0; rank < n; ++rank) {
        // ">=": among equal distances the racer scanned last wins.
        int best = 0;
        for (int w = 1; w < left; ++w)
            if (distance[work[w]] >= distance[work[best]]) best = w;
        if (m_racers[work[best]]) m_racers[work[best]]->setRacePosition(rank);
        // Removes the ranked racer by moving the last open index into its slot, which changes the
        // scan order for later ties. With distances 30, 10, 10, 10 the first pick leaves the order
        // 3, 1, 2, so racer 2 comes second, then racer 1, then racer 3.
        work[best] = work[--left];
    }
}

// Sees to it that a local human playing a cop has a perp to chase. It first counts the enabled
// perps by the human they bother, then wakes one for each human cop whose count is zero. The flag
// is passed on to the perp's activate.
void System::AssignPerps(bool activation) {
    if (m_numRacers == 0) return;
    int perps = 0;
    int enabledFor[kMaxLocalPlayers] = {};
    for (int i = 0; i < m_numRacers; ++i) {
        Entity* e = m_racers[i] ? m_racers[i]->asPerp() : nullptr;
        if (!e) continue;
        AIPerp* perp = static_cast<AIPerp*>(e);
        ++perps;
        if (!perp->IsEnabled()) continue;
        SSASSERT(perp->GetPlayerToBother(), "perp->GetPlayerToBother()");
        int j = 0;
        while (j < kMaxLocalPlayers && m_localHumans[j] != perp->GetPlayerToBother()) ++j;
        // A perp bothering somebody outside the local humans ends with j at kMaxLocalPlayers. It
        // is then counted for nobody, which also keeps the index inside enabledFor.
        SSASSERT(j < kMaxLocalPlayers, "j < maxLocalPlayers");
        if (j < kMaxLocalPlayers) ++enabledFor[j];
    }
    // Without a perp among the racers there is nobody to wake, so the humans need not be looked
    // at.
    if (perps == 0) return;
    for (int j = 0; j < kMaxLocalPlayers; ++j) {
        Entity* human = m_localHumans[j];
        if (!human || enabledFor[j] > 0 || human->getType() != kPlayerCop) continue;
        AIPerp* chosen = nullptr;
        for (int i = 0; i < m_numRacers; ++i) {
            Entity* e = m_racers[i] ? m_racers[i]->asPerp() : nullptr;
            if (!e || e->IsEnabled()) continue;
            AIPerp* perp = static_cast<AIPerp*>(e);
            // Picks the disabled perp with the lowest pulled-over tick, so one pulled over at tick
            // 100 is chosen before one at 900. The strict comparison leaves a tie with the perp
            // earlier in the racer array.
            if (!chosen || perp->getPulledOverTick() < chosen->getPulledOverTick()) chosen = perp;
        }
        if (!chosen) continue;
        // The human is set before activation, since an enabled perp is expected to have one: the
        // counting loop above asserts it.
        chosen->SetPlayerToBother(human);
        chosen->activate(activation);
    }
}

// Restarts the level with the entities that exist. They are reset first because SetRouteStart may
// read racer positions, and perps are assigned only after the list's own levelReset, so that their
// activation comes last.
void System::LevelReset() {
    if (ms_list) {
        Entity::Iterator it(ms_list);
        for (Entity* e = it.first(); e; e = it.next()) e->reset();
    }
    SetRouteStart();
    CopDispatcher::instance()->levelReset();
    m_scheduler.reset();
    m_trafficManager.resetSpawnClock();
    if (ms_list) ms_list->levelReset();
    AssignPerps(true);
    CopDispatcher::instance()->setArrestInProgress(false);
}

// Chooses the point the route is built from: the first lap locator, else a point near the leading
// enabled racer, else the origin.
void System::SetRouteStart() {
    float start[3] = {0.0f, 0.0f, 0.0f};
    LevelManager* level = SystemAt<LevelManager>(kSlotLevelManager);
    const LevelLocator* locator =
        level && level->getNumLocators(locatorTypeLap) > 0 ? level->GetLocator(locatorTypeLap, 0) : nullptr;
    if (locator) {
        start[0] = locator->position[0];
        start[1] = locator->position[1];
        // Locators have the opposite z sign to AI positions, so a locator at (10, 2, -50) gives a
        // start at (10, 2, 50). The racer fallback below needs no flip, since its points are
        // already AI positions.
        start[2] = -locator->position[2];
    } else {
        RacerBase* ahead = nullptr;
        float best = 0.0f;
        for (int i = 0; i < m_numRacers; ++i) {
            RacerBase* r = m_racers[i];
            if (!r || !r->IsEnabled()) continue;
            const float* p = r->getPosition();
            float f[3];
            r->getForward(f);
            // Projects the position on the racer's own heading to see who stands furthest forward.
            // Two racers facing +z at z = 80 and z = 100 score 80 and 100, so the second leads.
            // The scores compare meaningfully only while the racers face about the same way, as on
            // a grid.
            float along = p[0] * f[0] + p[1] * f[1] + p[2] * f[2];
            if (!ahead || along > best) {
                ahead = r;
                best = along;
            }
        }
        if (ahead) {
            const Path* path = ahead->getPath();
            int segment = ahead->getSegmentIndex();
            const float* p = ahead->getPosition();
            if (path && segment >= 0) {
                // Takes the point one segment further on than the leader's, except on the last
                // segment, where no next one exists. A leader without a path or segment
                // contributes its own position instead.
                if (segment < path->GetNumSegments() - 1) ++segment;
                p = path->GetSegmentPosition(segment);
            }
            for (int i = 0; i < 3; ++i) start[i] = p[i];
        }
    }
    m_networks[0].buildRoute(start);
}

void System::LevelDeInit() {
    gNoLocalCop = true;
    // Level drivers hold pointers to cars in the entity list, so they go before the list is
    // cleared. Clear then drops the racer and human pointers, which would otherwise refer to
    // entities no longer in the list.
    RaceDriver::ForgetLevelDrivers();
    m_trafficManager.clear();
    CopDispatcher::instance()->LevelDeInit();
    if (ms_list) ms_list->clear();
    Clear();
    m_scheduler.levelDeInit();
    CopDispatcher::instance()->setArrestInProgress(false);
}

void System::SystemDeInit() {
    RaceDriver::ForgetLevelDrivers();
    Clear();
    if (ms_list) ms_list->clear();
    // Deleting a null list is harmless, so this may run without a matching SystemInit. Both static
    // pointers have to be nulled afterwards, or the destructor's asserts fail and lookups would
    // use a deleted list.
    delete ms_list;
    ms_list = nullptr;
    ms_prototypeList.clear();
    Entity::ms_list = nullptr;
    m_scheduler.systemDeInit();
}

Entity* System::getLocalHumanCar(int i) const {
    SSASSERT(i >= 0, "i >= 0");
    SSASSERT(i < kMaxLocalPlayers, "i < maxLocalPlayers");
    return i >= 0 && i < kMaxLocalPlayers ? m_localHumans[i] : nullptr;
}

void System::setLocalHumanCar(int i, Entity* entity) {
    if (i >= 0 && i < kMaxLocalPlayers) m_localHumans[i] = entity;
}

void System::addRacer(RacerBase* racer) {
    // A racer beyond kMaxOpps is not stored, so it takes no part in ranking or perp assignment. It
    // can still be found by car index, because that search uses the entity list.
    if (m_numRacers < kMaxOpps) m_racers[m_numRacers++] = racer;
}

namespace {

// The racer of each car index, first in list order, as one pass over the entity list finds it.
// The race asks for racers by car many times a step; the table is built again whenever an
// entity list or the car an entity drives changes, and at every AI pass.
struct RacerTable {
    const Entity::List* list = nullptr;
    // The value of Entity::List::changes() when the table was built; a different value now means
    // that the pointers below may be out of date.
    uint32_t changes = 0;
    bool built = false;
    RacerBase* racers[kMaxCars] = {};
};
RacerTable gRacerTable;

// Walks the whole list for one car, and the first match in list order wins. FindRacer falls back
// on it for an index its table cannot hold.
RacerBase* ScanForRacer(const Entity::List* list, int carIndex) {
    Entity::Iterator it(list);
    for (Entity* e = it.first(); e; e = it.next()) {
        RacerBase* racer = e->asRacerBase();
        if (racer && racer->getCarIndex() == carIndex) return racer;
    }
    return nullptr;
}

RacerBase* FindRacer(const Entity::List* list, int carIndex) {
    if (!list) return nullptr;
    if (carIndex < 0 || carIndex >= kMaxCars) return ScanForRacer(list, carIndex);
    RacerTable& table = gRacerTable;
    // Three things force a rebuild: no table yet, another list, or a changed counter. Code that
    // alters which car an entity drives must therefore raise the counter, or stale racers are
    // returned until the next pass.
    if (!table.built || table.list != list || table.changes != Entity::List::changes()) {
        for (RacerBase*& r : table.racers) r = nullptr;
        Entity::Iterator it(list);
        for (Entity* e = it.first(); e; e = it.next()) {
            RacerBase* racer = e->asRacerBase();
            const int index = racer ? racer->getCarIndex() : -1;
            // Filling only empty slots keeps the first racer in list order, which gives the same
            // answer as ScanForRacer when two racers report one car. Entities that are no racers
            // carry index -1 and fail the range test.
            if (index >= 0 && index < kMaxCars && !table.racers[index]) table.racers[index] = racer;
        }
        table.list = list;
        table.changes = Entity::List::changes();
        table.built = true;
    }
    return table.racers[carIndex];
}

}  // namespace

RacerBase* System::findCarBase(int carIndex) const { return FindRacer(ms_list, carIndex); }

Car_tObj* System::getDebugCarObj() const {
    CarManager* cars = SystemAt<CarManager>(kSlotCarManager);
    return cars ? cars->GetCar(gAIDebugCarIndex) : nullptr;
}

bool System::isHumanNear(const float position[3], float radius) const {
    for (Entity* human : m_localHumans) {
        if (!human || !human->IsEnabled()) continue;
        const float* p = human->getPosition();
        float dx = p[0] - position[0], dy = p[1] - position[1], dz = p[2] - position[2];
        // Compares squares to avoid a root, with the edge included: an offset of (3, 4, 0) gives
        // 25 and is near for a radius of 5.
        if (dx * dx + dy * dy + dz * dz <= radius * radius) return true;
    }
    return false;
}

bool System::PlaceOnRoute(const float position[3], int* pathIndex, int* segmentIndex, float outPosition[3],
                          float outOrientation[3][3], bool reverse, Vehicle* vehicle) {
    // The search works on a local copy of the vehicle's path finder, or on a fresh one when there
    // is no vehicle. Whether that copy already has a path is passed to locate as its last
    // argument.
    PathFinder finder = vehicle ? vehicle->GetPathFinder() : PathFinder();
    const Path* seed = finder.getCurrentPath();
    NetworkWalker walker;
    int segment = -1, direction = 0;
    const float heading[3] = {0.0f, 0.0f, 1.0f};
    AINetwork& network = m_networks[0];
    network.locate(&walker, &segment, &direction, heading, position, &finder, seed != nullptr);
    const Path* path = walker.getCurrentPath();
    // Failure leaves before an output is written, so the caller's variables keep their old values.
    if (segment < 0 || !path) return false;
    *segmentIndex = segment;
    *pathIndex = -1;
    // Turns the path pointer into its index in network 0. The index stays -1 if the path is not
    // listed there, even though the placement itself succeeds.
    for (int i = 0; i < network.getPathCount(); ++i)
        if (network.getPath(i) == path) *pathIndex = i;
    path->GetPlacement(segment, outPosition, outOrientation, reverse);
    if (vehicle) NudgeAlongSegment(path, segment, position, outPosition);
    return true;
}

// Moves a placement from the segment's point toward the neighbour point on the given position's
// side, by the position's share of the way there.
void System::NudgeAlongSegment(const Path* path, int segment, const float position[3], float outPosition[3]) {
    const float* at = path->GetSegmentPosition(segment);
    float unit[3];
    path->GetUnitDirection(segment, unit);
    // The signed distance from the segment's point along its direction: positive means the
    // position is further on, negative means it is behind. Any sideways offset drops out of the
    // dot product.
    float d = 0.0f;
    for (int k = 0; k < 3; ++k) d += unit[k] * (position[k] - at[k]);
    int neighbour;
    if (d > 0.0f && segment < path->GetNumSegments() - 1)
        neighbour = segment + 1;
    else if (d < 0.0f && segment > 0)
        neighbour = segment - 1;
    else
        return;
    // Reached only with a neighbour on the position's side. At d = 0, or past either end of the
    // path, the placement from GetPlacement has already been left as it was.
    const float* to = path->GetSegmentPosition(neighbour);
    float u[3] = {to[0] - at[0], to[1] - at[1], to[2] - at[2]};
    float length = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    // Two path points at the same spot would make the divisions below divide by zero.
    if (length == 0.0f) return;
    float share = std::fabs(d) / length;
    if (share > 1.0f) share = 1.0f;
    for (int k = 0; k < 3; ++k) outPosition[k] = at[k] + u[k] / length * share;
    // Segment points have the opposite z sign to the placement handed back, so the flip comes
    // after the arithmetic, which is done wholly in the path's frame.
    outPosition[2] = -outPosition[2];
}

const char* System::GetRacerName(int prototypeId) const {
    for (int k = 0; k < ms_prototypeList.size(); ++k) {
        AIPrototype* proto = ms_prototypeList.at(k);
        // The id alone is not enough: a prototype of another type with the same id is passed over.
        // When nothing matches, the caller gets an empty string and not null.
        if (proto->getType() != kRacer || proto->getID() != prototypeId) continue;
        if (const AIRacerProto* racer = proto->asRacerProto()) return racer->getDriverName();
    }
    return "";
}

int System::RandomPerpProtoId() const {
    int count = 0;
    for (int k = 0; k < ms_prototypeList.size(); ++k)
        if (ms_prototypeList.at(k)->getType() == kPerp) ++count;
    // Nothing to draw from: the generator stays where it is.
    if (count == 0) return -1;
    // Draws a rank among the perps, not a list index: with 3 perps and a draw of 7, pick is 1 and
    // the second perp's id is returned. The loop below lowers pick only at a perp, because the
    // type is tested first.
    int pick = int(RAND_get() % uint32_t(count));
    for (int k = 0; k < ms_prototypeList.size(); ++k) {
        AIPrototype* proto = ms_prototypeList.at(k);
        if (proto->getType() == kPerp && pick-- == 0) return proto->getID();
    }
    return -1;
}

int System::RandomRacerProtoId(int lowSkill, int highSkill) const {
    int count = 0;
    for (int k = 0; k < ms_prototypeList.size(); ++k)
        if (ms_prototypeList.at(k)->getType() == kRacer) ++count;
    int pick = count > 0 ? int(RAND_get() % uint32_t(count)) : 0;
    for (int k = 0; k < ms_prototypeList.size(); ++k) {
        AIPrototype* proto = ms_prototypeList.at(k);
        if (proto->getType() != kRacer) continue;
        const AIRacerProto* racer = proto->asRacerProto();
        // Both skill limits are inclusive, so equal limits select exactly one skill.
        if (!racer || racer->getSkill() < lowSkill || racer->getSkill() > highSkill) continue;
        if (pick-- == 0) return proto->getID();
    }
    return -1;
}

// The enabled, visible entities that drive a car, unless the arrest sequence plays.
void System::RenderEntityCars(const SSCameraDirector* director, bool alpha) const {
    if (!ms_list || CharacterSystemPlaying()) return;
    Entity::Iterator it(ms_list);
    for (Entity* e = it.first(); e; e = it.next()) {
        const CarBase* car = static_cast<const Entity*>(e)->asCarBase();
        // The car object is tested last because an entity may be a CarBase without having a car
        // yet, and renderCar is called only when there is one.
        if (e->IsEnabled() && !e->isHidden(director) && car && car->getCar()) car->renderCar(alpha);
    }
}

void System::RenderCars(const SSCameraDirector* director) const {
    CallTrace_Note("AI::System::RenderCars", director ? director->m_view : 0);
    RenderEntityCars(director, false);
}

void System::RenderCarsAlpha(const SSCameraDirector* director) const {
    CallTrace_Note("AI::System::RenderCarsAlpha", director ? director->m_view : 0);
    RenderEntityCars(director, true);
    if (!ms_list || CharacterSystemPlaying()) return;
    // Network racers' cars again: their transparent parts come from the car slots.
    Entity::Iterator it(ms_list);
    for (Entity* e = it.first(); e; e = it.next()) {
        const CarBase* car = static_cast<const Entity*>(e)->asCarBase();
        if (e->asNetCar() && car && car->getCar()) car->renderCar(true);
    }
}

void System::DebugDraw(SSCameraDirector* director) const {
    CallTrace_Note("AI::System::DebugDraw", director ? director->m_view : 0);
    Car_tObj* viewed = director ? director->GetCar() : nullptr;
    // A non-null viewed car implies a non-null director, which is why director can be used here
    // without its own test.
    if (ms_list && viewed && director->IsCarCamera()) {
        Entity::Iterator it(ms_list);
        for (Entity* e = it.first(); e; e = it.next()) {
            const CarBase* car = e->asCarBase();
            if (e->IsEnabled() && e->asNetCar() && car && car->getCar()) {
                const int index = car->getCar()->GetCarIndex();
                GameRules* rules = gameRules();
                const CarSlot* slot = rules ? rules->GetCarSlot(index) : nullptr;
                if (slot && slot->mHuman) CarBase::drawLocator(director, index);
            }
        }
        if (ArgManager::IsSet(ARG_AIDEBUGCOPS) && viewed->GetAIVehicle()) {
            for (Entity* e = it.first(); e; e = it.next()) {
                if (!e->IsEnabled()) continue;
                // The static_cast to AICop relies on the type being kCop; being a cop base is not
                // enough for it. Other entities are drawn only if they are racers.
                if (e->getType() == kCop && e->asCopBase())
                    static_cast<const AICop*>(e->asCopBase())->debugColour(director);
                else if (RacerBase* racer = e->asRacerBase())
                    racer->debugColour(director, true);
            }
        }
    }
    if (ArgManager::IsSet(ARG_AIDRAW)) {
        // Stays at its defaults when no racer drives the debug car; the network is drawn all the
        // same.
        AINetwork::DebugCar view;
        if (const CarBase* car = findCarBase(gAIDebugCarIndex)) {
            const PathFinder& finder = car->GetPathFinder();
            view.current = finder.getCurrentPath();
            view.next = finder.getNextPath();
            view.previous = finder.getPreviousPath();
            view.lookAhead = finder.hasPath() ? finder.lookAheadPosition() : nullptr;
            view.target = car->getSteerTarget();
        }
        // The argument's value selects the network: exactly "heli" shows network 1 and anything
        // else network 0. The map view below follows the same rule.
        m_networks[std::strcmp(ArgManager::GetValue(ARG_AIDRAW), "heli") == 0 ? 1 : 0].drawDebug(view);
    }
    if (ArgManager::IsSet(ARG_AIMAP)) {
        AINetwork::MapEntity entities[Entity::kMaxEntities];
        int count = 0;
        if (ms_list) {
            Entity::Iterator it(ms_list);
            // The count test keeps the fixed array from overrunning; entities past kMaxEntities
            // are left off the map.
            for (Entity* e = it.first(); e && count < Entity::kMaxEntities; e = it.next()) {
                AINetwork::MapEntity& m = entities[count++];
                const float* p = e->getPosition();
                // An entity without a position is put at the origin, and one that is no vehicle
                // keeps a zero heading, so every field handed to drawMap is set.
                for (int k = 0; k < 3; ++k) m.position[k] = p ? p[k] : 0.0f;
                m.heading[0] = m.heading[1] = m.heading[2] = 0.0f;
                if (const Vehicle* v = e->asVehicle()) v->getForward(m.heading);
                m.kind = e->getType();
            }
        }
        m_networks[std::strcmp(ArgManager::GetValue(ARG_AIMAP), "heli") == 0 ? 1 : 0].drawMap(entities, count);
    }
    if (ArgManager::IsSet(ARG_AIDEBUG)) {
        if (const CarBase* car = findCarBase(gAIDebugCarIndex)) car->drawDebugText();
    }
}

RacerBase* System::findCarBase(System* system, int carIndex) {
    // The entity list lives exactly as long as the system: without one there is no list.
    return system ? system->findCarBase(carIndex) : FindRacer(ms_list, carIndex);
}

std::vector<RaceDriver*>& RaceDriver::getList() {
    // Built on the first call, so drivers created during static initialisation in another source
    // file can already use it.
    static std::vector<RaceDriver*> list;
    return list;
}

namespace {
// The driver list holds pointers to these elements. A deque does not move its elements when it
// grows at the end; a vector would, and would leave those pointers dangling.
std::deque<RaceDriver> gLevelDrivers;
}

void RaceDriver::ForgetLevelDrivers() {
    std::vector<RaceDriver*>& list = getList();
    // The pointers must leave the list before the deque is emptied. Only level drivers are
    // removed; entries registered by other means stay.
    for (RaceDriver& d : gLevelDrivers) list.erase(std::remove(list.begin(), list.end(), &d), list.end());
    gLevelDrivers.clear();
}

void RaceDriver::AddLevelDrivers(Entity::List* entities) {
    // Starting from none makes a repeated call replace the level's drivers instead of doubling
    // them. A null list therefore just forgets the old ones.
    ForgetLevelDrivers();
    if (!entities) return;
    Entity::Iterator it(entities);
    for (Entity* e = it.first(); e; e = it.next()) {
        CarBase* car = e->asCarBase();
        if (!car) continue;
        RaceDriver& d = gLevelDrivers.emplace_back();
        d.kind = e->getType();
        d.car = car;
        getList().push_back(&d);
    }
}

RaceDriver* RaceDriver::FindByCar(int carIndex) {
    // Several drivers may report one car; the one registered first is returned. Drivers without a
    // car are skipped.
    for (RaceDriver* d : getList())
        if (d->car && d->car->getCarIndex() == carIndex) return d;
    return nullptr;
}

int countHumanCars() { return gHumanCars; }
void SetHumanCarCount(int count) { gHumanCars = count; }

bool isRemoteHumanCar(int i) {
    GameRules* rules = SystemAt<GameRules>(kSlotGameRules);
    const CarSlot* slot = rules ? rules->GetCarSlot(i) : nullptr;
    // Both flags are needed: a remote car driven by the AI and a local human's car give false, as
    // does a missing slot.
    return slot && slot->mRemote && slot->mHuman;
}

int GetDifficulty() {
    if (!ArgManager::IsSet(ARG_DIFFICULTY)) return 0;
    std::string value = ArgManager::GetValue(ARG_DIFFICULTY);
    // Makes the comparison ignore case, so "Hard" gives 2. The cast to unsigned char is needed
    // because toupper is undefined for negative char values. Any word other than the two below,
    // like a missing argument, gives 0.
    for (char& c : value) c = char(std::toupper(static_cast<unsigned char>(c)));
    if (value == "MEDIUM") return 1;
    if (value == "HARD") return 2;
    return 0;
}

}  // namespace AI

// Returns the lowest car index that is human and not remote, so in split screen the first local
// player's car. The result is -1 without game rules or without such a car, and callers must check
// it before indexing.
int getFirstLocalHumanCarIndex() {
    GameRules* rules = gameRules();
    if (!rules) return -1;
    for (int i = 0; i < kMaxCars; ++i) {
        const CarSlot* slot = rules->GetCarSlot(i);
        if (slot->mHuman && !slot->mRemote) return i;
    }
    return -1;
}

bool gBehaviourProfile15 = false;
