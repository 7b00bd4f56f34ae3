// One event of a career tree, as read from the career's tree file: its race type, objective
// thresholds and rewards, opponents, pursuit support, the cars the player may drive, its races,
// where it sits in the tree and the player's progress on it.
#pragma once

#include <cstdint>

#include "source/sim/race/carslot.h"

// Indexed accessors check their index: getters answer an outside index with a fixed value (-1, 0
// or null) and setters drop the write. Scalar setters store what they are given, so range checks
// on those are up to the caller; the two car counts are the exception. No setter touches another
// field, so counts and list entries must be set separately.
class TreeNodeInfo {
public:
    enum { kNumNodes = 33, kLastNode = kNumNodes - 1, kMaxCars = 24, kMaxRaces = 8, kNumMedals = 3 };
    // Event states: 0 locked, 1 and 2 open, 3..5 won with bronze, silver or gold.
    enum { kLocked = 0, kUnlocked = 1, kBronze = 3, kSilver = 4, kGold = 5 };
    // The objective block: per medal six thresholds in this order; -1 is no criterion.
    enum { kNumArrests, kLapTime, kRaceTime, kRacePlace, kTournPlace, kTournPoints, kNumCriteria };
    // Three medals times six criteria make 18 entries. The casts turn the operands into plain
    // ints, because they belong to two different unnamed enums and mixing enum types in arithmetic
    // is deprecated in newer C++.
    enum { kObjectiveSize = int(kNumMedals) * int(kNumCriteria) };
    // Directions of the navigation nodes.
    enum { kUp, kRight, kDown, kLeft, kNumDirections };

    // Sets the thresholds to -1; the other fields of this class that have a default take it from
    // their declarations below.
    TreeNodeInfo();

    bool IsLocked() const { return m_state == kLocked; }
    int GetState() const { return m_state; }
    // No range check here: UnlockAndShow skips a state outside 0..5 when it sets the looks.
    void SetState(int state) { m_state = state; }

    // The node that a bronze medal opens, or -1 for none. Silver and gold open the two branch
    // nodes instead.
    int GetBronzeNode() const { return m_BronzeNode; }
    void SetBronzeNode(int node) { m_BronzeNode = node; }
    bool GetCops() const { return m_bCops != 0; }
    void SetCops(bool cops) { m_bCops = cops; }

    // The thresholds of a medal (0 bronze, 1 silver, 2 gold); an index outside reads -1.
    int GetNumArrests(int medal) const { return Criterion(kNumArrests, medal); }
    int GetLapTime(int medal) const { return Criterion(kLapTime, medal); }
    int GetRaceTime(int medal) const { return Criterion(kRaceTime, medal); }
    int GetRacePlace(int medal) const { return Criterion(kRacePlace, medal); }
    int GetTournPlace(int medal) const { return Criterion(kTournPlace, medal); }
    int GetTournPoints(int medal) const { return Criterion(kTournPoints, medal); }
    // In these setters the value comes before the medal. With the two swapped, SetLapTime(2, 90)
    // for a gold time of 90 compiles but is dropped, because medal 90 is out of range.
    void SetNumArrests(int value, int medal) { SetCriterion(kNumArrests, medal, value); }
    void SetLapTime(int value, int medal) { SetCriterion(kLapTime, medal, value); }
    void SetRaceTime(int value, int medal) { SetCriterion(kRaceTime, medal, value); }
    void SetRacePlace(int value, int medal) { SetCriterion(kRacePlace, medal, value); }
    void SetTournPlace(int value, int medal) { SetCriterion(kTournPlace, medal, value); }
    void SetTournPoints(int value, int medal) { SetCriterion(kTournPoints, medal, value); }
    // Points at the 18 entries inside this object, medal by medal, and stays valid only while the
    // node lives. Silver's race time, for example, is entry 1 * 6 + 2 = 8.
    const int32_t* GetObjectives() const { return m_objectives; }
    // An outside medal reads 0 here, not -1 as the thresholds do, so it looks the same as a medal
    // without a reward.
    int GetReward(int medal) const { return medal >= 0 && medal < kNumMedals ? m_reward[medal] : 0; }
    void SetReward(int value, int medal) {
        if (medal >= 0 && medal < kNumMedals) m_reward[medal] = value;
    }
    const int32_t* GetRewards() const { return m_reward; }

    int GetRaceType() const { return m_raceType; }
    void SetRaceType(int type) { m_raceType = type; }
    int GetNumOpps() const { return m_numOpps; }
    void SetNumOpps(int count) { m_numOpps = count; }
    int GetOppCarClass() const { return m_OppCarClass; }
    void SetOppCarClass(int carClass) { m_OppCarClass = carClass; }
    int GetOppSkill() const { return m_OppSkill; }
    void SetOppSkill(int skill) { m_OppSkill = skill; }
    int GetObjective() const { return m_Objective; }
    void SetObjective(int textId) { m_Objective = textId; }
    int GetCopIntensity() const { return m_CopIntensity; }
    void SetCopIntensity(int intensity) { m_CopIntensity = intensity; }
    int GetNumRaces() const { return m_numRaces; }
    // Stored unclamped. ReadRaces cuts the count to 8 first, which keeps GetRace non-null for
    // races below the count.
    void SetNumRaces(int count) { m_numRaces = count; }
    int GetEventTitle() const { return m_eventTitle; }
    void SetEventTitle(int textId) { m_eventTitle = textId; }
    int GetTimeLimit() const { return m_timeLimit; }
    void SetTimeLimit(int seconds) { m_timeLimit = seconds; }
    int GetNumRoadBlock() const { return m_numRoadBlock; }
    void SetNumRoadBlock(int count) { m_numRoadBlock = count; }
    int GetNumCopter() const { return m_numCopter; }
    void SetNumCopter(int count) { m_numCopter = count; }
    int GetNumBackUp() const { return m_numBackUp; }
    void SetNumBackUp(int count) { m_numBackUp = count; }
    int GetTraffic() const { return m_traffic; }
    void SetTraffic(int traffic) { m_traffic = traffic; }

    // Race 0..7 of the event; null outside.
    TourneyRaceInfo* GetRace(int race) { return race >= 0 && race < kMaxRaces ? &m_races[race] : nullptr; }
    const TourneyRaceInfo* GetRace(int race) const {
        return race >= 0 && race < kMaxRaces ? &m_races[race] : nullptr;
    }

    // The car lists; counts are kept within 0..24 and indices outside read -1.
    int GetNumAvailableCars() const { return m_NumAvailableCars; }
    // Changes the count alone: entries past it keep their values, and raising it exposes whatever
    // they hold, 0 if never set.
    void SetNumAvailableCars(int count) { m_NumAvailableCars = ClampCount(count); }
    int GetAvailableCar(int index) const { return ListAt(m_AvailableCarList, index); }
    void SetAvailableCar(int index, int id) { SetListAt(m_AvailableCarList, index, id); }
    int GetNumOppCarList() const { return m_NumOppCarList; }
    void SetNumOppCarList(int count) { m_NumOppCarList = ClampCount(count); }
    int GetOppCar(int index) const { return ListAt(m_OppCarList, index); }
    void SetOppCar(int index, int id) { SetListAt(m_OppCarList, index, id); }

    int GetTrunkNode() const { return m_TrunkNode; }
    void SetTrunkNode(int node) { m_TrunkNode = node; }
    // Both the default and the answer for an outside index are 0, which is also a real node
    // number, so a caller can't tell "no branch" from node 0. UnlockAndShow copes because ReadTree
    // has opened node 0 before it runs.
    int GetBranchNode(int branch) const { return branch >= 0 && branch < 2 ? m_BranchNodes[branch] : 0; }
    void SetBranchNode(int value, int branch) {
        if (branch >= 0 && branch < 2) m_BranchNodes[branch] = value;
    }
    int GetNavNode(int direction) const {
        return direction >= 0 && direction < kNumDirections ? m_NavNode[direction] : 0;
    }
    void SetNavNode(int value, int direction) {
        if (direction >= 0 && direction < kNumDirections) m_NavNode[direction] = value;
    }

private:
    // The block is laid out by medal, then criterion: gold's lap time is entry 2 * 6 + 1 = 13.
    // Only the medal is checked; the criterion must be one of the enum values below kNumCriteria.
    int Criterion(int criterion, int medal) const {
        return medal >= 0 && medal < kNumMedals ? m_objectives[medal * kNumCriteria + criterion] : -1;
    }
    void SetCriterion(int criterion, int medal, int value) {
        if (medal >= 0 && medal < kNumMedals) m_objectives[medal * kNumCriteria + criterion] = value;
    }
    // For example -3 becomes 0 and 30 becomes 24.
    static int ClampCount(int count) { return count < 0 ? 0 : count > kMaxCars ? kMaxCars : count; }
    static int ListAt(const int32_t* list, int index) { return index >= 0 && index < kMaxCars ? list[index] : -1; }
    static void SetListAt(int32_t* list, int index, int id) {
        if (index >= 0 && index < kMaxCars) list[index] = id;
    }

    int32_t m_BronzeNode = -1;
    // Cops are on by default; MergeProgress turns them off for the Championship.
    uint8_t m_bCops = 1;
    // Has no initializer because an empty one would give zeros, and 0 would count as a threshold;
    // the constructor fills in -1.
    int32_t m_objectives[kObjectiveSize];
    int32_t m_reward[kNumMedals] = {};
    int32_t m_raceType = 0;
    int32_t m_numOpps = 0;
    int32_t m_OppCarClass = 0;
    int32_t m_OppSkill = 0;
    int32_t m_Objective = 0;
    int32_t m_CopIntensity = 0;
    int32_t m_numRaces = 0;
    int32_t m_eventTitle = 0;
    int32_t m_timeLimit = 0;
    int32_t m_numRoadBlock = 0;
    int32_t m_numCopter = 0;
    int32_t m_numBackUp = 0;
    int32_t m_traffic = 0;
    TourneyRaceInfo m_races[kMaxRaces];
    int32_t m_NumAvailableCars = 0;
    int32_t m_AvailableCarList[kMaxCars] = {};
    int32_t m_NumOppCarList = 0;
    int32_t m_OppCarList[kMaxCars] = {};
    int32_t m_TrunkNode = 0;
    int32_t m_BranchNodes[2] = {};
    int32_t m_NavNode[kNumDirections] = {};
    // Not read from the tree file: MergeProgress copies it from the profile, and a node without a
    // stored record stays locked until another node opens it.
    int32_t m_state = kLocked;
};
