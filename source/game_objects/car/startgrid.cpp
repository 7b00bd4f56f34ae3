// The start grid: where each of up to 24 cars starts. Start locators of the level, sorted along
// the driving direction, take the cars in grid order; in a cop game the AI racers are spread
// around the drive path instead; the level's startpositions.ini has the last word on entries 0..7.
// Locator positions are used as stored; drive-path slices, route nodes, the streamer's player
// starts and the ini's z values are compared or stored with z negated.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "cmn/tarn/vecmath.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/car/carmanager.h"
#include "source/game_objects/track/bworldsim.h"
#include "source/game_objects/track/qquaddata.h"
#include "source/game_objects/track/streamer.h"
#include "source/sim/gob_manager/bworld.h"
#include "source/sim/gob_manager/gobmanager.h"
#include "source/sim/gob_manager/levelmanager.h"
#include "source/sim/network/netgame.h"
#include "source/sim/race/gamerules.h"
#include "source/utilities/ai_path/ainetwork.h"
#include "source/utilities/ai_path/aipath.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/file/fcache.h"
#include "source/utilities/file/iniload.h"
#include "source/utilities/math/mathkrv.h"
#include "source/utilities/system_init/loadprogress.h"
#include "source/utilities/system_init/systemmanager.h"

namespace {

enum { kStartLocators = 0, kNumHumans = 8, kNumLocalPlayers = 2 };
constexpr float kRouteLeaveDistanceSq = 900.0f;  // 30 m

const float kIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

// What the race's car slots ask of the grid.
struct SlotCensus {
    bool humanCop = false;
    bool humanRacer = false;
    int aiRacers = 0;
    bool CopsOnly() const { return humanCop && !humanRacer; }
};

// The drive-path half of the cop-game grid: a cursor, a spacing and an optional route start each.
struct PathHalves {
    int slices = 0;
    int cursor[2] = {};
    int spacing[2] = {};
    bool routeFound[2] = {};
    float routePosition[2][3] = {};
    float routeOrientation[2][9] = {};
};

bool IsHuman(const CarSlot& s) { return s.mHuman != 0; }
bool IsCop(const CarSlot& s) { return s.mCop != 0; }
bool ValidGrid(int g) { return g >= 0 && g < CarManager::kNumStartPositions; }
int Wrap(int v, int n) { return n > 0 ? ((v % n) + n) % n : 0; }

void ZNegated(const float* p, float* out) {
    out[0] = p[0];
    out[1] = p[1];
    out[2] = -p[2];
}

// The locator's rotation taken over to the world: the level data's z runs the other way.
void LocatorOrientation(const LevelLocator& locator, float* m) {
    Math_QuatToMatrix(locator.orientation, m);
    m[2] = -m[2];
    m[5] = -m[5];
    m[6] = -m[6];
    m[7] = -m[7];
}

// Locator numbers ordered by their distance along the first locator's direction.
int SortLocators(const LevelManager* level, int* order) {
    int n = level && level->isInit() ? level->getNumLocators(kStartLocators) : 0;
    if (n > CarManager::kNumStartPositions) n = CarManager::kNumStartPositions;
    if (n <= 0) return 0;
    const LevelLocator* first = level->GetLocator(kStartLocators, 0);
    SSASSERT_EXPR(first, "arbitraryLocator", "arbitraryLocator");
    float m[9];
    Math_QuatToMatrix(first ? first->orientation : kIdentity, m);
    const float direction[3] = {-m[6], -m[7], m[8]};
    float key[CarManager::kNumStartPositions];
    for (int i = 0; i < n; ++i) {
        const LevelLocator* locator = level->GetLocator(kStartLocators, i);
        key[i] = locator ? v3dot(locator->position, direction) : 0.0f;
        order[i] = i;
    }
    for (int i = 1; i < n; ++i)
        for (int j = i; j > 0 && key[order[j]] < key[order[j - 1]]; --j) std::swap(order[j], order[j - 1]);
    return n;
}

SlotCensus CountSlots(GameRules* rules) {
    SlotCensus census;
    const int slots = rules ? std::min(rules->GetNumCars(), int(kMaxCars)) : 0;
    for (int i = 0; i < slots; ++i) {
        const CarSlot& s = *rules->GetCarSlot(i);
        if (IsHuman(s) && IsCop(s)) census.humanCop = true;
        else if (IsHuman(s)) census.humanRacer = true;
        else if (!IsCop(s)) ++census.aiRacers;
    }
    return census;
}

bool IsZero(const float* p) { return p[0] == 0.0f && p[1] == 0.0f && p[2] == 0.0f; }

// Walks on from the player's route node to the first node 30 m away; without one, along the
// drive path for at most a quarter of it.
void AdvancePastPlayer(PathHalves* h, int p, const float* stored, const AI::Path* route, int node) {
    const GOBManager* gob = gGOBDatabase;
    float world[3];
    ZNegated(stored, world);
    h->cursor[p] = gob ? gob->FindNearestSlice(world) : 0;
    if (route && node >= 0)
        for (int k = node + 1; k < route->GetNumSegments(); ++k) {
            float at[3];
            ZNegated(route->GetSegmentPosition(k), at);
            if (Math_DistanceSquared(at, stored) <= kRouteLeaveDistanceSq) continue;
            float rows[3][3];
            route->GetPlacement(k, h->routePosition[p], rows, false);
            std::memcpy(h->routeOrientation[p], rows, sizeof(rows));
            h->routeFound[p] = true;
            if (gob) h->cursor[p] = gob->FindNearestSlice(route->GetSegmentPosition(k));
            return;
        }
    if (!gob || h->slices <= 0) return;
    for (int step = 0; step < h->slices / 4; ++step) {
        h->cursor[p] = Wrap(h->cursor[p] + 1, h->slices);
        float at[3], frame[9];
        gob->GetSlicePositionSim(h->cursor[p], at, frame);
        if (Math_DistanceSquared(at, stored) > kRouteLeaveDistanceSq) return;
    }
}

}  // namespace

// What building the grid works out on the way.
struct StartGridBuild {
    LevelManager* level = nullptr;
    int order[CarManager::kNumStartPositions] = {};  // locator numbers by key
    int numLocators = 0;
    GameRules* rules = nullptr;
    int slots = 0;
    SlotCensus census;
    Streamer* streamer = nullptr;
    bool stored[kNumLocalPlayers] = {};  // the player has a start from the drive file
    const AI::Path* route[kNumLocalPlayers] = {};
    int node[kNumLocalPlayers] = {-1, -1};
    int grids[CarManager::kMaxCarObjs] = {};  // the grid indices that take a locator, smallest first
    int numGrids = 0;
    int placedCops = 0;
    bool placedSlot[CarManager::kMaxCarObjs] = {};
    PathHalves halves;
    bool placed[CarManager::kNumStartPositions] = {};
};

namespace {

// Player cops with a start of their own are placed apart; AI cops, and AI racers in a cop game,
// take no locator.
void CollectGrids(StartGridBuild* b) {
    for (int i = 0; i < b->slots; ++i) {
        const CarSlot& s = *b->rules->GetCarSlot(i);
        if (b->census.CopsOnly() && IsHuman(s)) {
            SSASSERT_EXPR(i < kNumLocalPlayers, "carNdx < (tCarIndex)AI::maxLocalPlayers",
                          "carNdx < (tCarIndex)AI::maxLocalPlayers");
            if (i < kNumLocalPlayers && b->stored[i]) {
                ++b->placedCops;
                continue;
            }
        }
        if (!IsHuman(s) && (IsCop(s) || b->census.humanCop)) continue;
        b->grids[b->numGrids++] = s.mStartPosition;
    }
    for (int i = 1; i < b->numGrids; ++i)
        for (int j = i; j > 0 && b->grids[j] < b->grids[j - 1]; --j) std::swap(b->grids[j], b->grids[j - 1]);
}

// The AI racers of a cop game spread evenly round the drive path; with both players' starts
// known, from past each player, in two halves when both players are cops.
void SpreadHalves(StartGridBuild* b) {
    PathHalves& halves = b->halves;
    const GOBManager* gob = gGOBDatabase;
    halves.slices = gob ? gob->GetNumSlices() : 0;
    const int racers = b->census.aiRacers;
    halves.spacing[0] = halves.spacing[1] = racers > 0 ? halves.slices / racers : 0;
    if (!b->stored[0] || !b->stored[1]) return;
    for (int p = 0; p < kNumLocalPlayers; ++p)
        AdvancePastPlayer(&halves, p, b->streamer->GetStartPosition(p), b->route[p], b->node[p]);
    if (b->placedCops != 2) return;
    // Fewer than two racers leave a half empty: no spacing there.
    const int first = racers / 2, second = (racers + 1) / 2;
    const int gap0 = Wrap(halves.cursor[1] - halves.cursor[0], halves.slices);
    const int gap1 = Wrap(halves.cursor[0] - halves.cursor[1], halves.slices);
    halves.spacing[0] = first > 0 ? gap0 / first : 0;
    halves.spacing[1] = second > 0 ? gap1 / second : 0;
}

}  // namespace

// Player cops start where the drive file puts them, on the route found there.
void CarManager::PlacePlayerCops(StartGridBuild* b) {
    AI::System* ai = aiSystem();
    for (int i = 0; i < b->slots && i < kNumLocalPlayers; ++i) {
        const CarSlot& s = *b->rules->GetCarSlot(i);
        if (!IsHuman(s) || !b->stored[i] || !ValidGrid(s.mStartPosition)) continue;
        const int g = s.mStartPosition;
        std::memcpy(m_startPositions[g], b->streamer->GetStartPosition(i), sizeof(m_startPositions[g]));
        float at[3], scratch[3];
        ZNegated(m_startPositions[g], at);
        int pathIndex = -1, segment = -1;
        auto* rows = reinterpret_cast<float(*)[3]>(m_startOrientations[g]);
        if (ai && ai->PlaceOnRoute(at, &pathIndex, &segment, scratch, rows, false)) {
            AI::AINetwork* network = ai->getNetwork(0);
            b->route[i] = network ? network->getPath(pathIndex) : nullptr;
            b->node[i] = segment;
        }
        b->placed[g] = true;
        b->placedSlot[i] = true;
    }
}

// Humans, and AI racers outside a cop game, take the locator of their grid index's rank.
void CarManager::PlaceOnLocator(StartGridBuild* b, int g) {
    int rank = 0;
    while (rank < b->numGrids && b->grids[rank] != g) ++rank;
    // Fewer locators than grid indices: the entry is filled from its predecessor.
    if (rank >= b->numLocators) return;
    const LevelLocator* locator = b->level->GetLocator(kStartLocators, b->order[rank]);
    SSASSERT_EXPR(locator, "startLocator", "startLocator");
    if (!locator) return;
    std::memcpy(m_startPositions[g], locator->position, sizeof(m_startPositions[g]));
    LocatorOrientation(*locator, m_startOrientations[g]);
    b->placed[g] = true;
}

// An AI racer of a cop game goes to its half's next slice, the first of each half to the half's
// route start when one was found.
void CarManager::PlaceOnPath(StartGridBuild* b, int g, int racersOnPath) {
    PathHalves& halves = b->halves;
    const int racers = b->census.aiRacers;
    const int half = b->placedCops > 1 && racersOnPath >= racers / 2 ? 1 : 0;
    const bool firstOfHalf = racersOnPath == (half ? racers / 2 : 0);
    if (firstOfHalf && halves.routeFound[half]) {
        std::memcpy(m_startPositions[g], halves.routePosition[half], sizeof(m_startPositions[g]));
        std::memcpy(m_startOrientations[g], halves.routeOrientation[half], sizeof(m_startOrientations[g]));
    } else {
        gGOBDatabase->GetSlicePositionSim(halves.cursor[half], m_startPositions[g], m_startOrientations[g]);
    }
    halves.cursor[half] = Wrap(halves.cursor[half] + halves.spacing[half], halves.slices);
    b->placed[g] = true;
    m_startCheck[g] = 0;
}

void CarManager::PlaceCars(StartGridBuild* b) {
    LoadProgress progress(b->slots);
    int racersOnPath = 0;
    for (int i = 0; i < b->slots; ++i) {
        progress.Step();
        const CarSlot& s = *b->rules->GetCarSlot(i);
        const int g = s.mStartPosition;
        if (b->placedSlot[i] || !ValidGrid(g)) continue;
        if (IsHuman(s) || (!IsCop(s) && !b->census.humanCop)) {
            PlaceOnLocator(b, g);
        } else if (!IsCop(s) && b->halves.slices > 0 && gGOBDatabase) {
            PlaceOnPath(b, g, racersOnPath);
            ++racersOnPath;
        }
    }
}

void CarManager::ResetStartPositions() {
    for (int i = 0; i < kNumStartPositions; ++i) {
        std::memset(m_startPositions[i], 0, sizeof(m_startPositions[i]));
        std::memcpy(m_startOrientations[i], kIdentity, sizeof(kIdentity));
        m_startCheck[i] = 1;
    }
}

void CarManager::SetupStartPositions() {
    CallTrace_Note("CarManager::SetupStartPositions");
    ResetStartPositions();
    StartGridBuild b;
    b.level = levelManager();
    b.numLocators = SortLocators(b.level, b.order);
    b.rules = gameRules();
    b.slots = b.rules ? std::min(b.rules->GetNumCars(), int(kMaxCars)) : 0;
    if (b.numLocators > 0) {
        b.census = CountSlots(b.rules);
        b.streamer = Streamer::GetWorld();
        for (int p = 0; p < kNumLocalPlayers; ++p) b.stored[p] = b.streamer && !IsZero(b.streamer->GetStartPosition(p));
        CollectGrids(&b);
        if (b.census.CopsOnly()) PlacePlayerCops(&b);
        SpreadHalves(&b);
        PlaceCars(&b);
    }
    FillStartGaps(b.placed);
    NetGame* net = netgame();
    if (net && net->IsActive() && (!net->IsRaceStarted() || m_numCars == 0)) {
        const LevelLocator* seventh = b.level && b.level->isInit() ? b.level->GetLocator(kStartLocators, 7) : nullptr;
        if (seventh) std::memcpy(m_startPositions[7], seventh->position, sizeof(m_startPositions[7]));
    }
    ReadStartPositionsIni(BWorld_GetLevelDataPath("startpositions.ini"));
}

// Each unplaced entry follows the one before it, 2, 4, 6 ... further along x and z.
void CarManager::FillStartGaps(const bool* placed) {
    int run = 0;
    for (int g = 1; g < kNumStartPositions; ++g) {
        if (placed[g]) {
            run = 0;
            continue;
        }
        ++run;
        std::memcpy(m_startOrientations[g], m_startOrientations[g - 1], sizeof(m_startOrientations[g]));
        m_startPositions[g][0] = m_startPositions[g - 1][0] + 2.0f * float(run);
        m_startPositions[g][1] = m_startPositions[g - 1][1];
        m_startPositions[g][2] = m_startPositions[g - 1][2] + 2.0f * float(run);
    }
}

// Entries 0..7 as the level's file has them, or all of them from its first entry for a recorded
// run; position keys the file lacks leave the built values (z still negated), and an entry
// without the four orientation keys keeps its built orientation.
void CarManager::ReadStartPositionsIni(const char* path) {
    // A level without the file keeps the grid as built; the stand-in levels have none.
    if (!FCache_FileExists(path)) {
        DEBUGPRINTF("no start positions file '%s': the grid stays as built\n", path);
        return;
    }
    IniLoadFile ini(path);
    int32_t count = -1;
    ini.GetInt("Header", "Startpositions", &count);
    SSASSERT_EXPR(count == kNumHumans, "numStartPositions == NUM_HUMANS", "numStartPositions == NUM_HUMANS");
    const bool allFromFirst = GameRules_GetGlobalFlag() != 0;
    for (int e = 0; e < kNumHumans; ++e) {
        char section[32];
        std::snprintf(section, sizeof(section), "Startposition%d", allFromFirst ? 0 : e);
        float* position = m_startPositions[e];
        ini.GetFloat(section, "positionX", &position[0]);
        ini.GetFloat(section, "positionY", &position[1]);
        ini.GetFloat(section, "positionZ", &position[2]);
        position[2] = -position[2];
        float q[4];
        if (ini.GetFloat(section, "orientationX", &q[0]) && ini.GetFloat(section, "orientationY", &q[1]) &&
            ini.GetFloat(section, "orientationZ", &q[2]) && ini.GetFloat(section, "orientationW", &q[3]))
            Math_QuatToMatrix(q, m_startOrientations[e]);
    }
}

void CarManager::ValidateStartPositions() {
    CallTrace_Note("CarManager::ValidateStartPositions");
    LoadProgress progress(kNumStartPositions);
    for (int g = 0; g < kNumStartPositions; ++g) {
        progress.Step();
        if (!m_startCheck[g]) continue;
        SimPos pos;
        BWorldSim_InitPos(&pos);
        if (BWorldSim_FindQuad(m_startPositions[g], &pos)) continue;
        Streamer* streamer = Streamer::GetWorld();
        const QQuadData* ground = streamer ? streamer->GetCompartment(1, 0) : nullptr;
        if (ground) ground->FindFreeSpot(m_startPositions[g]);
    }
}
