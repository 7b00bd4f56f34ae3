/*
 * Decides how much faster or slower than its own pace each car may go, so that a race stays close.
 * The loaders fill one shared set of tables from text files, and the query functions turn race
 * positions and distances into ranks and gaps. On each update a car's factor starts at 1; the
 * first local human gets a boost for being behind, other cars a factor chosen by their catch-up
 * state. Before that state is read, the finish-line check and the job hand-over may change it, so
 * their order matters.
 */
#include "source/game_objects/ai/aicatchup.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "port/fs/path.h"
#include "port/win/clock.h"
#include "port/win/crt.h"
#include "source/game_objects/ai/aicarbase.h"
#include "source/game_objects/ai/airacerbase.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/car/carmanager.h"
#include "source/sim/network/netgame.h"
#include "source/sim/network/server.h"
#include "source/sim/race/carslot.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/race/race.h"
#include "source/sim/race/raceresults.h"
#include "source/sim/race/racemanager.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/utilities/math/mathkrv.h"

namespace AI {

// Shared by the loaders, the factor and the finish-line check. Loaders overwrite value by value,
// so a missing or short file leaves the rest as it was.
CatchupTables gCatchupTables;

// Words are separated by white space, and the character that ends a word is consumed with it. The
// result is false only when the file has no word left.
bool ReadWord(FILE* file, std::string* word) {
    word->clear();
    int c;
    while ((c = std::fgetc(file)) != EOF && std::isspace(c)) {
    }
    while (c != EOF && !std::isspace(c)) {
        word->push_back(char(c));
        c = std::fgetc(file);
    }
    return !word->empty();
}

namespace {

// The tracks whose finish-line row is the list's place; other tracks keep the row they had.

const int kFinishLineTracks[CatchupTables::kFinishRows] = {0, 7, 10, 6, 4};
// Ranks 0 to 3 match the four trail states and the four lead states of updateCatchUp.
enum { kMaxRankedHumans = 4 };


// The table file of the track class, opened as text; null (reported) when it is missing.
FILE* OpenTable(const char* name) {
    char path[96];
    std::snprintf(path, sizeof(path), "ai\\%s\\%s", gTrackClassFolder, name);
    FILE* file = Fs_fopen(path, "rt");
    if (!file) {
        DEBUGPRINTF("AI: cannot open the catch-up table %s; the table stays as it was\n", path);
        // The file is null whenever this runs, so the assertion always reports; the caller still
        // gets null and must give up quietly.
        SSASSERT(file, "cannot open %s", path);
    }
    return file;
}

// Every number of the file in order, "#" ... "#" skipped; a word that is no number is 0.0.
template <class Store>
bool ReadTable(const char* name, Store store) {
    FILE* file = OpenTable(name);
    if (!file) return false;
    std::string word;
    int n = 0;
    while (ReadWord(file, &word)) {
        // A "#" counts only as a word of its own. "#note" is read as the number 0.0 and takes up
        // an index, and a "#" without a partner skips the rest of the file.
        if (word == "#") {
            while (ReadWord(file, &word) && word != "#") {
            }
            continue;
        }
        store(n++, float(std::atof(word.c_str())));
    }
    std::fclose(file);
    return true;
}

// The game rules without asserting: the tables are read with or without a full set of systems.
GameRules* Rules() {
    SystemManager* manager = systemManager();
    return manager ? static_cast<GameRules*>(manager->GetSystem(kSlotGameRules)) : nullptr;
}

const CarSlot* Slot(int i) {
    GameRules* rules = gameRules();
    return rules ? rules->GetCarSlot(i) : nullptr;
}

bool IsHumanSlot(int i) {
    const CarSlot* slot = Slot(i);
    return slot && slot->mHuman;
}

RacerBase* RacerOf(int carIndex) { return System::findCarBase(aiSystem(), carIndex); }

// Whether a human holds the last of the first n places, from positions already taken.
bool lastPlacedHuman(const int positions[kMaxCars], int n) {
    for (int i = 0; i < n && i < kMaxCars; ++i)
        if (IsHumanSlot(i) && positions[i] == n - 1) return true;
    return false;
}


}  // namespace

bool loadTrailHumanTable() {
    return ReadTable("trailhuman.txt", [](int i, float v) {
        if (i < CatchupTables::kTrailValues) gCatchupTables.trail[i] = v;
    });
}

bool loadLeadHumanTable() {
    return ReadTable("leadhuman.txt", [](int i, float v) {
        if (i < CatchupTables::kLeadValues) gCatchupTables.lead[i] = v;
    });
}

bool loadFinishLineTable() {
    const bool read = ReadTable("finishline.txt", [](int i, float v) {
        // Numbers come in pairs, distance then factor: number 7 gives row 3 and is odd, so it is
        // the fourth row's factor.
        const int row = i / 2;
        if (row >= CatchupTables::kFinishRows) return;
        if (i % 2 == 0)
            gCatchupTables.finishDistance[row] = v;
        else
            gCatchupTables.finishFactor[row] = v;
    });
    GameRules* rules = Rules();
    // The row is chosen even when the file could not be read, as the values in memory still apply.
    // Without rules the track is -1, which matches no entry and keeps the row.
    const int track = rules ? rules->GetData(kTrack) : -1;
    for (int row = 0; row < CatchupTables::kFinishRows; ++row)
        if (kFinishLineTracks[row] == track) gCatchupTables.finishRow = row;
    return read;
}

// The count is held between 0 and kMaxCars because callers use it to walk arrays of kMaxCars
// entries.
int raceCarCount() {
    GameRules* rules = gameRules();
    const int n = rules ? rules->GetNumCars() : 0;
    return n < 0 ? 0 : n > kMaxCars ? int(kMaxCars) : n;
}

int racePosition(int carIndex) {
    RaceManager* races = raceManager();
    return races ? races->GetRacePosition(carIndex) : int(Race::kNoPosition);
}

// Returns 0 when there are no cars or nobody holds the position, which a caller cannot tell from
// car 0 holding it.
int carAtPosition(int position) {
    const int n = raceCarCount();
    if (n == 0) return 0;
    // Every car's position from one pass over the racers, not a pass for each car asked.
    int positions[kMaxCars];
    RaceManager* races = raceManager();
    if (races)
        races->GetRacePositions(positions);
    else
        for (int& p : positions) p = Race::kNoPosition;
    for (int i = 0; i < n; ++i)
        if (positions[i] == position) return i;
    return 0;
}

int leaderIndex() { return carAtPosition(0); }

// Outside a network game only car 0 is considered. In one, the humans are taken to fill the first
// slots, so the search ends at the first slot that is not human: with a computer car in slot 3,
// cars 0 to 2 are compared. The index is left unwritten when there are no cars, and the racer
// returned may be null.
RacerBase* leadingHuman(int* index) {
    const int n = raceCarCount();
    if (n == 0) return nullptr;
    int limit = 1;
    if (InNetworkGame()) {
        limit = 8;
        for (int i = 0; i < kMaxCars; ++i) {
            const CarSlot* slot = Slot(i);
            if (slot && !slot->mHuman) {
                limit = i;
                break;
            }
        }
    }
    // Only a position below 7 can replace the start value; if no car has one, the answer is car 0.
    int best = 7, bestIndex = 0;
    for (int i = 0; i < n && i < limit; ++i) {
        const int p = racePosition(i);
        if (p < best) {
            best = p;
            bestIndex = i;
        }
    }
    if (index) *index = bestIndex;
    return RacerOf(bestIndex);
}

// Rank 0 is the human furthest ahead. Humans in cars 0 and 1 at positions 3 and 1 give car 1 for
// rank 0 and car 0 for rank 1. A rank with no human behind it gives 0, the same as a real answer
// of car 0.
int humanAtRank(int k) {
    SSASSERT_EXPR(k >= 0 && k < kMaxRankedHumans, "iPositionWanted >= 0 && iPositionWanted < 4",
                  "human rank %d out of range", k);
    // The range is tested again so that the table is not read outside its bounds if execution goes
    // on past the assertion.
    if (k < 0 || k >= kMaxRankedHumans) return 0;
    if (countHumanCars() <= k) return 0;
    struct Entry {
        int position, index;
    } table[kMaxRankedHumans];
    int count = 0;
    const int n = raceCarCount();
    for (int i = 0; i < n && count < kMaxRankedHumans; ++i)
        if (IsHumanSlot(i)) table[count++] = {racePosition(i), i};
    // Each pass moves the largest remaining position to the end, so the next can stop one earlier.
    // Equal positions are not swapped and stay in car order.
    for (int pass = 0; pass < count; ++pass)
        for (int j = 0; j + 1 < count - pass; ++j)
            if (table[j].position > table[j + 1].position) {
                const Entry t = table[j];
                table[j] = table[j + 1];
                table[j + 1] = t;
            }
    return k < count ? table[k].index : 0;
}

// The index is written only on success, and null is accepted by callers who just want the yes or
// no.
bool lastPlacedHuman(int* index) {
    const int n = raceCarCount();
    for (int i = 0; i < n; ++i) {
        if (IsHumanSlot(i) && racePosition(i) == n - 1) {
            if (index) *index = i;
            return true;
        }
    }
    return false;
}

// Positive when a is ahead of b. A negative index or a missing racer gives 0, which callers see as
// two cars level.
float raceDistanceGap(int a, int b) {
    if (a < 0 || b < 0) return 0.0f;
    const RacerBase* ra = RacerOf(a);
    const RacerBase* rb = RacerOf(b);
    if (!ra || !rb) return 0.0f;
    return ra->getRaceDistance() - rb->getRaceDistance();
}

// The distance round the track, whole laps ignored and the shorter way taken. With a lap of 1000
// and a gap of 2900, fmod leaves 900, more than half a lap, so the answer is 100. Without a usable
// lap length the plain gap is returned.
float lapDistanceBetween(int a, int b) {
    if (a < 0 || b < 0) return 0.0f;
    const RacerBase* ra = RacerOf(a);
    const RacerBase* rb = RacerOf(b);
    if (!ra || !rb) return 0.0f;
    const float lap = ra->getRouteLength();
    const float gap = ra->getRaceDistance() - rb->getRaceDistance();
    if (!(lap > 0.0f)) return std::fabs(gap);
    float d = std::fabs(std::fmod(gap, lap));
    if (d > 0.5f * lap) d = lap - d;
    return d;
}

// The local time is converted as if it were UTC, so the value is shifted by the local offset. It
// changes once a second, and calls within one second return the same number.
unsigned catchupClockSeconds() {
    struct tm now {};
    int ms = 0;
    Clock::LocalTime(&now, &ms);
    return unsigned(timegm(&now));
}

// ---- the car's factor --------------------------------------------------------------------------

void CarBase::updateCatchUp() {
    if (!m_car) return;
    float f = 1.0f;
    // Stored before any of the early returns, so a car that leaves early runs at its own pace and
    // not at the last update's factor.
    m_car->m_catchUpFactor = f;
    if (GameRules_GetGlobalFlag()) return;  // a record run: every car at its own pace
    const int me = m_car->GetCarIndex();
    const float range = m_car->m_catchUpDistMax;

    if (IsHumanSlot(me) && me == getFirstLocalHumanCarIndex()) {
        if (racePosition(me) > 0) {
            const int leader = leaderIndex();
            int hi = 0;
            leadingHuman(&hi);
            // The minimum distance is a dead zone, after which the boost grows over the range.
            // With a minimum of 50, a range of 200, gCatchUp 1.2 and a gap of 150, g1 is 100 and
            // the factor 1.1. Testing g1 > range first also keeps a range of 0 from being a
            // divisor.
            const float g1 = raceDistanceGap(leader, me) - m_car->m_catchUpDistMin;
            if (g1 > 0.0f) {
                f = g1 > range ? gCatchUp : 1.0f + (gCatchUp - 1.0f) * g1 / range;
                if (f > gCatchUp) f = gCatchUp;
            }
            if (hi != me) {
                // A second boost, for the gap to the leading human, is added to the first and has
                // no dead zone.
                const float g2 = raceDistanceGap(hi, me);
                if (g2 > 0.0f) f += g2 > range ? gHumanTimeComp - 1.0f : (gHumanTimeComp - 1.0f) * g2 / range;
            }
        }
        // The order matters: this cancels the catch-up boost, but the 0.05 for manual gears is
        // added afterwards, so such a car still gets 1.05.
        if (gFollowSpeedJobGiven) f = 1.0f;
        if (!m_car->IsAutomatic()) f += 0.05f;
        m_car->m_catchUpFactor = f;
        return;
    }

    if (InNetworkGame()) {
        Server* host = server();
        if (!host || !host->IsRunning()) return;  // the server paces the cars
    }
    // Both calls may change m_catchupState, so they come before it is read. The hand-over runs
    // second and can replace the finish-line state within the same update.
    checkFinishLine();
    handOverJob();
    const CatchupTables& t = gCatchupTables;
    const bool oneHuman = countHumanCars() == 1;
    const int state = m_catchupState;
    switch (state) {
    case tCatchupState_Do_Base:
    case tCatchupState_Stay_In_Last: f = 1.0f; break;
    case tCatchupState_Finish_Line_Fallback: f = t.finishLineFactor(); break;
    case tCatchupState_Trail_Lead_Human:
    case tCatchupState_Trail_Second_Human:
    case tCatchupState_Trail_Third_Human:
    case tCatchupState_Trail_Fourth_Human: {
        // The subtraction turns the state into a rank from 0 to 3, so the four states must stay
        // consecutive and in this order. The gap is negative when this car is ahead of the human.
        const float g = raceDistanceGap(humanAtRank(state - tCatchupState_Trail_Lead_Human), me);
        if (g < 0.0f) {
            // A table without its ranges leaves the car at its pace.
            if (t.trail[4] != 0.0f) {
                // Ahead of its human, the car slows in proportion to its lead, up to a cap that
                // depends on the number of humans. With trail[4] 100, a cap of 0.3 and trail[7]
                // 1.0, a lead of 50 gives 0.5, capped to 0.3, so the factor is 0.7.
                const float cap = oneHuman ? t.trail[5] : t.trail[6];
                float r = -g / t.trail[4];
                if (r > cap) r = cap;
                f = t.trail[7] - r;
            }
        } else if (g < t.trail[0]) {
            // Close behind, the car holds back so as not to pass: the slowdown is trail[1] when
            // level and fades to nothing at trail[0]. With 0.2 and 50, a gap of 25 gives 0.9.
            const float r = Math_Clamp(t.trail[1] - (g / t.trail[0]) * t.trail[1], 0.0f, t.trail[1]);
            f = 1.0f - r;
        } else if (t.trail[2] != 0.0f) {
            // Further back it speeds up, the gap counted from zero and not from trail[0]. With
            // trail[2] 200 and trail[3] 0.4, a gap of 100 gives 1.2, and from 200 on it stays at
            // 1.4.
            float b = (g / t.trail[2]) * t.trail[3];
            if (b > t.trail[3]) b = t.trail[3];
            f = 1.0f + b;
        }
        break;
    }
    case tCatchupState_Lead_Lead_Human:
    case tCatchupState_Lead_Second_Human:
    case tCatchupState_Lead_Third_Human:
    case tCatchupState_Lead_Fourth_Human: {
        const float g = raceDistanceGap(humanAtRank(state - tCatchupState_Lead_Lead_Human), me);
        // Level with or behind its human, the car rushes at 2.5. Ahead by up to lead[0] it still
        // gets 2.5 for car 1 but 2.4 for car 3, which keeps the cars from bunching. Beyond that it
        // slows down.
        if (g >= 0.0f)
            f = 2.5f;
        else if (g >= -t.lead[0])
            f = 1.0f + (1.5f - 0.05f * float(me - 1));
        else
            f = 1.0f - (oneHuman ? t.lead[1] : t.lead[2]);
        break;
    }
    case tCatchupState_Trail_Target: {
        // With a reach of 20, a gap of 27.5 gives 1.1 and the rise stops at 1.15. Within reach the
        // factor goes from 0.6 to about 1.0, at 4 it is 0.8. Level or ahead it is 0.75, so the car
        // waits for its target, and a target without a racer counts as level.
        const float reach = oneHuman ? 20.0f : 100.0f;
        const float g = raceDistanceGap(m_catchupTarget, me);
        if (g > reach)
            f = Math_Clamp(0.8f * g / reach, 1.0f, 1.15f);
        else if (g > 0.0f)
            f = 0.6f + std::fmin(g / reach, 0.3999999762f);
        else
            f = 0.75f;
        break;
    }
    case tCatchupState_FollowSpeed: {
        int hi = 0;
        leadingHuman(&hi);
        // The allowed gap grows with the car index, 80 for car 3, so the cars settle at different
        // distances behind the human.
        f = raceDistanceGap(hi, me) > 10.0f * float(me) + 50.0f ? 1.5f : 1.0f;
        break;
    }
    default: AIPrintf("Unhandled catchup state %d\n", state); break;
    }
    m_car->m_catchUpFactor = f;
}

void CarBase::checkFinishLine() {
    RacerBase* racer = asRacerBase();
    Race* race = CurrentRace();
    GameRules* rules = gameRules();
    if (!racer || !race || !rules || !m_car) return;
    const RaceResults* results = race->GetRaceResults(m_car->GetCarIndex());
    if (!results) return;
    // The lap test compares with the lap count less two, so GetLap must be 1 in a race of 3.
    // Requiring a completed-lap count of at least 0 rules out the stretch before the first lap,
    // and a car in the follow-speed state keeps it.
    if (racer->getDistanceLeft() < gCatchupTables.finishLineDistance() && racer->getLapsCompleted() >= 0 &&
        results->GetLap() == rules->GetNumLaps() - 2 && m_catchupState != tCatchupState_FollowSpeed)
        m_catchupState = tCatchupState_Finish_Line_Fallback;
}

// A car with a job gives it to the first computer car, in index order, that has none and is placed
// behind it, and then trails that car. At most one hand-over happens per call.
void CarBase::handOverJob() {
    if (!m_car || m_catchupState == tCatchupState_Do_Base) return;
    const int me = m_car->GetCarIndex();
    const int n = raceCarCount();
    // The race positions are taken together, once, and only when some racer could take the job.
    int positions[kMaxCars];
    bool placed = false;
    int p = -1;
    for (int i = 0; i < n; ++i) {
        if (i == me || IsHumanSlot(i)) continue;
        RacerBase* behind = RacerOf(i);
        if (!behind || behind->getCatchupState() != tCatchupState_Do_Base) continue;
        if (!placed) {
            RaceManager* races = raceManager();
            if (races)
                races->GetRacePositions(positions);
            else
                for (int& position : positions) position = Race::kNoPosition;
            // An index outside the array is asked for separately. Without a race manager all
            // positions are equal, so no car counts as behind and nothing is handed over.
            p = me >= 0 && me < kMaxCars ? positions[me] : racePosition(me);
            placed = true;
        }
        if (positions[i] <= p) continue;
        // A single human in last place needs no one to wait for.
        if (countHumanCars() == 1 && lastPlacedHuman(positions, n)) continue;
        m_catchupState = tCatchupState_Trail_Target;
        m_catchupTarget = i;
        // The generator is seeded afresh, so the draw depends only on the current second and
        // hand-overs within one second agree. One value in ten makes the new holder lead: 40 does,
        // 47 makes it trail.
        crt_srand(catchupClockSeconds());
        const int draw = crt_rand();
        behind->setCatchupState(draw % 10 == 0 ? tCatchupState_Lead_Lead_Human : tCatchupState_Trail_Lead_Human);
        return;
    }
}

}  // namespace AI
