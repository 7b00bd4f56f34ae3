// The computer racer's wanted speed and its choice of path at a fork.
#include <cmath>
#include <cstring>

#include "source/game_objects/ai/aicatchup.h"
#include "source/game_objects/ai/aicopbase.h"
#include "source/game_objects/ai/airacer.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/car/car.h"
#include "source/game_objects/car/carmanager.h"
#include "source/game_objects/common/newton.h"
#include "source/sim/race/carrecordtracking.h"
#include "source/sim/race/gamerules.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/system_init/systemmanager.h"
#include "source/utilities/math/mathkrv.h"

namespace AI {

namespace {

// Governed top speeds (m/s) of the slowest and the fastest car class.
const float kSlowClassTop = 55.88f;
// Governors at or below the slow value give the full class reduction and those at or above this
// one give none.
const float kFastClassTop = 92.54f;
const float kSliceLength = 5.0f;
const float kPathDifficultyLimit = 10.0f;


// True for a body that takes part in the simulation. A missing car, a car without a body and an
// inactive or disabled body all give false.
bool BodyRaces(const CarBase* car) {
    const Newton* body = car ? car->getNewton() : nullptr;
    return body && Newton::IsActive(body) && !Newton::IsDisabled(body);
}

bool NamedAt(const PathList& paths, int i, const char* name) {
    const Path* p = paths.get(i);
    return p && std::strcmp(p->GetName(), name) == 0;
}

// Swaps the first two entries of a fork. An index above 1 becomes 0.
int Toggle(int c) { return c == 0 ? 1 : 0; }

}  // namespace

// Interpolates between the two class speeds. A governor of 74.21 lies halfway, t = 0.5, so a tuned
// reduction of 0.2 gives 1 - 0.5 x 0.2 = 0.9.
float AIRacer::classFactor() const {
    const Car_tObj* car = getCar();
    if (!car) return 1.0f;
    const float top = car->GetSpecs().getBasic().speedGovernor;
    const float t = Math_Clamp((top - kSlowClassTop) / (kFastClassTop - kSlowClassTop), 0.0f, 1.0f);
    return 1.0f - (1.0f - t) * RaceTuneValue(kTuneRacerClassFactor);
}

// Lowers a wanted speed for the car's class and grip and never raises it, since the product of
// both factors is capped at 1. A network racer's speed passes through unchanged.
float AIRacer::scaleSpeed(float v) const {
    const Car_tObj* car = getCar();
    if (car && car->IsNetRacer()) return v;
    const float c = classFactor();
    float f = 1.0f;
    const float top = car ? car->GetSpecs().getBasic().speedGovernor : 0.0f;
    // A governor of 0 counts as none, which also keeps the division below from dividing by zero.
    if (top != 0.0f) {
        if (v > top)
            v = top;
        else
            f = 1.0f - (1.0f - getGrip()) * (1.0f - v / top);
    }
    const float k = f * c;
    return v * (k < 1.0f ? k : 1.0f);
}

// The catch-up state decides first, and most states return straight from the switch. What is left
// goes to the car's own catch-up factor, then to the recorded run, and last to scaleSpeed. A gap
// is positive when the first racer named is ahead of the second.
float AIRacer::desiredSpeed(float v) const {
    const CatchupTables& t = gCatchupTables;
    const int s = getCatchupState();
    const int me = getCarIndex();
    const bool oneHuman = countHumanCars() == 1;
    switch (s) {
    case tCatchupState_Stay_In_Last: {
        int h = 0;
        if (lastPlacedHuman(&h)) {
            const float g = raceDistanceGap(me, h);
            // Slows by 20% up to a 200 m lead over the last human, by 40% at 400 m and by 80% from
            // 800 m on.
            const float k = g < 200.0f ? 0.2f : std::fmin(0.2f * g / 200.0f, 0.8f);
            v = v * (1.0f - k);
        }
        return v;
    }
    case tCatchupState_Lead_Lead_Human:
    case tCatchupState_Lead_Second_Human:
    case tCatchupState_Lead_Third_Human:
    case tCatchupState_Lead_Fourth_Human: {
        // The four states follow one another in rank order, so the difference from the first is
        // the human's rank. The trailing states below use the same rule.
        const float g = raceDistanceGap(humanAtRank(s - tCatchupState_Lead_Lead_Human), me);
        const float range = t.lead[0];
        if (g > 0.0f) return 3.0f * v;  // rush past
        if (g >= -range) {
            if (range == 0.0f) return v;  // no lead range in the table
            // With a range of 100 and a lead of 50, car 3 gets 0.5 - 0.1 = 0.4, so 1.4 v. The 0.05
            // per index spreads the cars out.
            const float m = Math_Clamp(1.0f - g / -range, 0.0f, 1.0f) - float(me - 1) * 0.05f;
            return (1.0f + m) * v;
        }
        // Past the range the speed falls with the lead: at twice the range half of lead[8] is
        // left, but not less than lead[9].
        float m = std::fmin((-range / g) * t.lead[8], t.lead[8]);
        m = std::fmax(m, t.lead[9]);
        return m * v;
    }
    case tCatchupState_Trail_Lead_Human:
    case tCatchupState_Trail_Second_Human:
    case tCatchupState_Trail_Third_Human:
    case tCatchupState_Trail_Fourth_Human: {
        const float g = raceDistanceGap(me, humanAtRank(s - tCatchupState_Trail_Lead_Human));
        const float close = t.trail[0];
        if (g > -close) {
            const float cap = oneHuman ? t.trail[5] : t.trail[6];
            float k;
            if (g >= 0.0f) {
                if (t.trail[4] == 0.0f) return v;  // no ahead range in the table
                k = g / t.trail[4];
            } else {
                // Too close behind the human: with a cap of 0.5 and a close range of 100, a gap of
                // -20 gives 0.3 and so 0.7 v. A negative result becomes a 10% cut.
                k = cap - g / -close;
                if (k < 0.0f) k = 0.1f;
            }
            if (k > cap) k = cap;
            return v * (1.0f - k);
        }
        if (close == 0.0f) return v;  // no close range in the table
        // Further back than the close range the speed grows with the gap, so 120 m behind a range
        // of 100 gives 1.2 v unless trail[3] sets a lower limit.
        return Math_Clamp(-g / close, 1.0f, 1.0f + t.trail[3]) * v;
    }
    case tCatchupState_Trail_Target: {
        const float g = raceDistanceGap(getCatchupTarget(), me);
        const float reach = oneHuman ? 20.0f : 100.0f;
        // For a reach of 20 the factor stays 1 up to a gap of 25 and reaches its limit of 1.15 at
        // 28.75.
        if (g > reach) return v * Math_Clamp(0.8f * g / reach, 1.0f, 1.15f);
        // Eases off as the target gets near but keeps at least 40: v = 60 at half the reach would
        // be 30 and becomes 40.
        if (g > 0.0f) return std::fmax(v * std::fmin(g / reach, 1.0f), 40.0f);
        return 0.75f * v;
    }
    case tCatchupState_Finish_Line_Fallback: return v * t.finishLineFactor();
    default: break;
    }
    const Car_tObj* car = getCar();
    const float f = car ? car->m_catchUpFactor : 1.0f;
    if (f > 1.0f) {
        // A catch-up maximum of 1.0 leaves no room to speed up in.
        if (gCatchUp - 1.0f == 0.0f) return v;
        // A factor equal to gCatchUp gives the full 20% on top and one halfway there gives 10%.
        return v + v * 0.2f * (f - 1.0f) / (gCatchUp - 1.0f);
    }
    if (s == tCatchupState_FollowSpeed) {
        // Follow the record run, slice by slice.
        const RacerBase* self = System::findCarBase(aiSystem(), me);
        const float d = self ? self->getRaceDistance() : getRaceDistance();
        int hi = 0;
        leadingHuman(&hi);
        // Car 3 speeds up by half once the leading human is more than 80 m ahead.
        const float k = float(me) * 10.0f + 50.0f < raceDistanceGap(hi, me) ? 1.5f : 1.0f;
        if (d > 0.0f) {
            // A race distance of 12.4 m reads slice 2. Distances beyond the table use its last
            // slice, and at zero or below v is returned unchanged.
            int i = int(d / kSliceLength);
            if (i >= CarRecordTracking::MAX_SLICE_TIMES) i = CarRecordTracking::MAX_SLICE_TIMES - 1;
            v = CarRecordTracking_Record()->GetSliceSpeed(i);
            if (v < 0.1f) v = 20.0f;
            // Takes 0.5% off per index, so car 5 drives 2% slower than the record and the cars do
            // not all run at one speed.
            v = v - float(me - 1) * v * 0.005f;
            v = v * k;
            SSASSERT(v > 0.0f, "currentDesiredSpeed > 0.0f");
            if (!(v > 0.0f)) v = 0.1f;
        }
        return v;
    }
    return scaleSpeed(v);
}

// The path's difficulty plus a charge for what the neighbours have put on it: difficulty 3 with
// two racers and one strip costs 3 + 2 + 5 = 10. A null path gives -1, which marks it as closed to
// the choice.
float AIRacer::pathCost(const Path* path) {
    if (!path) return -1.0f;
    float cost = float(path->GetDifficulty());
    if (!BodyRaces(this)) return cost;
    const int direction = m_pathFinder.getDirection();
    for (int i = 0; i < m_numNeighbours; ++i) {
        Entity* e = m_neighbours[i];
        if (!e || !e->IsEnabled()) continue;
        const Vehicle* vehicle = e->asVehicle();
        const bool onIt = vehicle && (vehicle->GetPathFinder().getCurrentPath() == path ||
                                      vehicle->GetPathFinder().getNextPath() == path);
        if (RacerBase* racer = e->asRacerBase()) {
            if (BodyRaces(racer) && onIt) cost += 1.0f;
        } else if (e->asSpikestrip()) {
            if (e->getPath() == path) cost += 5.0f;
        } else if (e->asCopBase()) {
            // A cop adds to the cost just while it is in a chase.
            Chaser* chaser = e->asChaser();
            if (chaser && chaser->getChase() && onIt) cost += 2.0f;
        } else if (e->asTraffic()) {
            // onIt is tested first because it is false for a null vehicle, which guards the
            // dereference after it.
            if (onIt && vehicle->GetPathFinder().getDirection() != direction) cost += 0.5f;
        }
    }
    // Kept at zero or above, so that an open path is not mistaken for one marked -1.
    return cost > 0.0f ? cost : 0.0f;
}

Path* AIRacer::pickNextPath(const PathList& paths) {
    const int n = paths.count();
    if (n == 0) return nullptr;
    // Lists of none or one return before the random draw, so a place without a real choice does
    // not advance the shared sequence.
    if (n == 1) return paths.get(0);
    // One draw per choice keeps the shared sequence as it always ran; a choice made while the
    // level is placed, outside a simulation step, may not touch the generator.
    if (gSimRandomOkay) (void)Sim_RandomFloat();
    const int ahead = m_pathFinder.current().destinationNode();
    float cost[PathList::kMaxPaths];
    for (int i = 0; i < n; ++i) {
        const Path* p = paths.get(i);
        // Open paths start at the node the racer is driving to and are within the difficulty
        // limit. The rest get -1, which both searches below skip.
        cost[i] = p && p->GetNodeIndex(0) == ahead && float(p->GetDifficulty()) <= kPathDifficultyLimit
                      ? pathCost(p)
                      : -1.0f;
    }
    // Takes the highest cost that is still within the limit: of 3, 8 and 12 the second wins.
    int c = -1;
    for (int i = 0; i < n; ++i)
        if (cost[i] >= 0.0f && cost[i] <= kPathDifficultyLimit && (c < 0 || cost[i] > cost[c])) c = i;
    // Reached when neighbours have pushed the open paths over the limit. Now the lowest cost wins,
    // so of 11 and 14 the first is taken.
    if (c < 0)
        for (int i = 0; i < n; ++i)
            if (cost[i] >= 0.0f && (c < 0 || cost[i] < cost[c])) c = i;
    // With no open path the first entry is used, so the caller still gets an entry from a list
    // that is not empty.
    if (c < 0) c = 0;

    GameRules* rules = gameRules();
    // Some tracks correct the choice at forks known by path name. Without game rules the value is
    // -1 and the choice stands.
    switch (rules ? rules->GetData(kTrack) : -1) {
    case 7:
        if (NamedAt(paths, c, "AI_center110"))
            c = 0;
        else if (NamedAt(paths, c, "AI_center15"))
            c = 1;
        break;
    case 0:
        if (NamedAt(paths, c, "AI_center22")) c = Toggle(c);
        if (NamedAt(paths, c, "AI_center14")) c = Toggle(c);
        break;
    case 6:
        if (NamedAt(paths, c, "AI_center014")) c = Toggle(c);
        break;
    case 3:
        // With one human this applies to car indices below 3, and cars further down the list keep
        // their choice.
        if (getCarIndex() < countHumanCars() + 2) {
            if (NamedAt(paths, c, "AI_center2"))
                c = Toggle(c);
            else if (NamedAt(paths, c, "AI_center110"))
                c = Toggle(c);
        }
        break;
    default: break;
    }
    return paths.get(c);
}

}  // namespace AI
