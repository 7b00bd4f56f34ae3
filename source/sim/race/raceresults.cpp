/*
 * Keeps one car's race record and decides which of two records goes first in the results.
 * SetLapFinish stores cumulative end times and positions, and the lap getters derive single laps
 * and averages from them. Nearly everywhere -1 marks a value not recorded yet, and the ordering
 * code relies on that mark. Compare walks a list of criteria through GoesBefore, and IsBefore
 * weighs the scores from both sides. Save and Load carry part of the record through NetRaceResult.
 * Limits, car slots and the last lap come from the game rules, which may be absent.
 */
#include "source/sim/race/raceresults.h"

#include <cstring>

#include "source/game_objects/ai/airacerbase.h"
#include "source/game_objects/ai/aisystem.h"
#include "source/game_objects/car/vehiclemanager.h"
#include "source/sim/network/netgame.h"
#include "source/sim/network/netraceresult.h"
#include "source/sim/simulation/simulation.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/system_init/systemmanager.h"

namespace {

// kTieTime lies above every score that a won criterion gives (1 to 10), so a record that wins
// nothing ranks behind one that wins something.
enum { kCopTextId = 733, kVehicle1TextId = 1386, kAlternateSkin = 16, kTieTime = 20 };

// A race time as the result table shows it: minutes, seconds, hundredths. Seconds are cut,
// not rounded: rounded seconds before hundredths would put 9.98 s after 10.00 s.
struct ShownTime {
    int minutes, seconds, hundredths;
    // Ticks run at 60 a second. 3725 ticks are 62.083 s, which gives 1 minute, 2 seconds and 8
    // hundredths; 599 ticks give 9 seconds and 98 hundredths.
    explicit ShownTime(int ticks) {
        const float s = float(ticks) / 60.0f;
        minutes = int(s / 60.0f);
        seconds = int(s - float(minutes) * 60.0f);
        hundredths = int(s * 100.0f) % 100;
    }
    bool operator<(const ShownTime& o) const {
        if (minutes != o.minutes) return minutes < o.minutes;
        if (seconds != o.seconds) return seconds < o.seconds;
        return hundredths < o.hundredths;
    }
};

// Without rules or a slot the car counts as not human, so it gets no preference at a tie.
bool IsHumanSlot(int car) {
    GameRules* rules = gameRules();
    const CarSlot* slot = rules ? rules->GetCarSlot(car) : nullptr;
    return slot && slot->mHuman;
}

float DistanceLeft(int car) {
    AI::RacerBase* base = AI::System::findCarBase(aiSystem(), car);
    return base ? base->getDistanceLeft() : 0.0f;
}

// -1 goes last; otherwise the smaller first.
bool SmallerKnown(int a, int b) { return a != -1 && (b == -1 || a < b); }
// -1 goes first; otherwise the larger first.
bool LargerOrNone(int a, int b) { return (a == -1 && b != -1) || (a != -1 && b != -1 && a > b); }

}  // namespace

// The two lap tables have no initialiser in the class, so they must be filled here; 0 would read
// as a real time or as first position.
RaceResults::RaceResults() {
    for (float& t : m_lapEndTimes) t = -1.0f;
    for (int32_t& p : m_lapPositions) p = -1;
}

RaceResults::RaceResults(const RaceResults& other) { CopyFrom(other); }

RaceResults& RaceResults::operator=(const RaceResults& other) {
    if (this != &other) CopyFrom(other);
    return *this;
}

// Copying is done by hand, so a new field needs its own line here to reach copies and assignments.
void RaceResults::CopyFrom(const RaceResults& o) {
    m_carIndex = o.m_carIndex;
    m_bestLap = o.m_bestLap;
    m_currentLap = o.m_currentLap;
    m_lapsCompleted = o.m_lapsCompleted;
    m_medal = o.m_medal;
    m_arrestCount = o.m_arrestCount;
    m_bustedCount = o.m_bustedCount;
    m_eludedCount = o.m_eludedCount;
    m_topSpeed = o.m_topSpeed;
    m_finishSpeed = o.m_finishSpeed;
    m_registration = o.m_registration;
    std::memcpy(m_lapEndTimes, o.m_lapEndTimes, sizeof m_lapEndTimes);
    std::memcpy(m_lapPositions, o.m_lapPositions, sizeof m_lapPositions);
    m_registration2 = o.m_registration2;
    // The name goes in as an argument, not as the format, so a percent sign in it stays plain
    // text.
    m_name.Format("%s", o.m_name.GetAnsi());
    m_knockOutOrder = o.m_knockOutOrder;
    m_limitTick = o.m_limitTick;
    m_value = o.m_value;
    std::memcpy(m_counters, o.m_counters, sizeof m_counters);
    m_pursuitCount = o.m_pursuitCount;
    m_finishTime = o.m_finishTime;
    m_arrested = o.m_arrested;
    m_eliminated = o.m_eliminated;
    m_disconnected = o.m_disconnected;
    m_driverType = o.m_driverType;
    std::memcpy(m_moneySums, o.m_moneySums, sizeof m_moneySums);
    std::memcpy(m_moneyCounts, o.m_moneyCounts, sizeof m_moneyCounts);
}

// Forgets the laps but keeps m_bestLap, which Reset clears. Afterwards the next lap expected is
// lap 0.
void RaceResults::ResetLaps() {
    m_lapsCompleted = 0;
    m_currentLap = -1;
    m_finishTime = -1.0f;
    for (float& t : m_lapEndTimes) t = -1.0f;
    for (int32_t& p : m_lapPositions) p = -1;
}

// Clears what the race produced; m_carIndex, m_name and m_driverType stay, so the record still
// belongs to the same participant.
void RaceResults::Reset() {
    ResetLaps();
    m_bestLap = -1;
    m_medal = -1;
    m_topSpeed = -1.0f;
    m_finishSpeed = -1.0f;
    m_registration = -1;
    m_knockOutOrder = -1;
    m_limitTick = -1;
    m_arrestCount = 0;
    m_bustedCount = 0;
    m_eludedCount = 0;
    m_value = 0;
    ClearCounters();
    m_arrested = m_eliminated = m_disconnected = false;
    std::memset(m_moneySums, 0, sizeof m_moneySums);
    std::memset(m_moneyCounts, 0, sizeof m_moneyCounts);
}

// ---- laps -----------------------------------------------------------------------------------

void RaceResults::SetLapFinish(int lap, int position, float raceTime) {
    SSASSERT((lap < GameRules_kMaxLaps) && (position < kMaxCars),
             "( (zeroBasedLapNumber<GameRules_kMaxLaps) && (lapFinishPosition<kMaxCars) )");
    // The tables hold laps 0..99 and positions 0..23: anything else is not recorded.
    if (lap >= GameRules_kMaxLaps || position >= kMaxCars) return;
    // These two change before the check for a negative lap. Passing -1 therefore takes the record
    // back to no current lap and 0 completed, while the stored times and positions stay.
    m_currentLap = lap;
    m_lapsCompleted = lap + 1;
    if (lap < 0) return;
    // Network games may report a lap whose predecessor is not set. Elsewhere the gap is reported,
    // but the lap is stored all the same.
    if (lap > 0 && !InNetworkGame()) SSASSERT(GetLapTicks(lap - 1) > 0, "Previous Lap Not Set");
    // The time must be stored before GetLapTicks(lap) is called, because that call reads it back
    // from the table.
    m_lapEndTimes[lap] = raceTime;
    const int ticks = int(GetLapTicks(lap));
    // A best lap of 0 or less counts as none. Laps ending at 240 and 450 last 240 and 210 ticks,
    // so the best goes from 240 to 210.
    if (m_bestLap > 0) {
        if (ticks < m_bestLap) m_bestLap = ticks;
    } else {
        m_bestLap = ticks;
    }
    m_lapPositions[lap] = position;
}

// End times count from the race start, so a later lap is the difference from the one before. It is
// meaningful when both laps were recorded.
float RaceResults::GetLapTicks(int lap) const {
    if (!ValidLap(lap)) return -1.0f;
    if (lap == 0) return m_lapEndTimes[0];
    return m_lapEndTimes[lap] - m_lapEndTimes[lap - 1];
}

float RaceResults::GetLapEndTime(int lap) const { return ValidLap(lap) ? m_lapEndTimes[lap] : -1.0f; }
int RaceResults::GetLapPosition(int lap) const { return ValidLap(lap) ? m_lapPositions[lap] : -1; }

// Needs at least two finished laps, as m_currentLap is zero-based. The last end time covers the
// whole race: 450 ticks over 2 laps average 225.
float RaceResults::GetAverageLapTicks() const {
    if (m_currentLap < 1 || !ValidLap(m_currentLap)) return -1.0f;
    const float end = m_lapEndTimes[m_currentLap];
    if (end < 1.0f) return -1.0f;
    return end / float(m_lapsCompleted);
}

// ---- counters and money ---------------------------------------------------------------------

void RaceResults::AddBusted() {
    ++m_bustedCount;
    GameRules* rules = gameRules();
    // Keeps the tick at which the limit was first passed; later busts still raise the count but
    // don't move it. With a limit of 2 the third bust sets it.
    if (m_limitTick == -1 && rules && m_bustedCount > rules->GetEventCountLimit())
        m_limitTick = SimClock::Get().GetTicks();
}

bool RaceResults::IncrementCounter(int i) {
    if (!ValidCounter(i)) return false;
    GameRules* rules = gameRules();
    // Without rules the limit is 0, so every increment from 0 up is refused. A limit of 3 accepts
    // three and refuses the fourth.
    const int limit = rules ? rules->GetEventLimit(i) : 0;
    if (m_counters[i] + 1 > limit) return false;
    ++m_counters[i];
    return true;
}

void RaceResults::DecrementCounter(int i) {
    if (ValidCounter(i) && m_counters[i] > 0) --m_counters[i];
}

void RaceResults::ClearCounters() { std::memset(m_counters, 0, sizeof m_counters); }

void RaceResults::AddMoney(int category, int amount) {
    if (!ValidMoney(category)) return;
    m_moneySums[category] += amount;
    ++m_moneyCounts[category];
}

// ---- description and the network record -----------------------------------------------------

void RaceResults::GetDescription(GUIStr* text) const {
    if (!text) return;
    GameRules* rules = gameRules();
    const CarSlot* slot = rules ? rules->GetCarSlot(m_carIndex) : nullptr;
    VehicleManager* manager = vehicleManager();
    const int vehicle = slot ? slot->mVehicleId : -1;
    const int textId = vehicle == 1 ? int(kVehicle1TextId)
                                    : (manager ? manager->GetVehicleIdTable()->GetDisplayNameId(vehicle) : -1);
    GUIStr name(textId);
    if (slot && (slot->mCop || slot->mSkin == kAlternateSkin)) {
        // The braces matter: with round ones this line would declare a function named cop instead
        // of a string.
        GUIStr cop{int(kCopTextId)};
        text->Format("%s %s", cop.GetAnsi(), name.GetAnsi());
    } else {
        text->Format("%s", name.GetAnsi());
    }
}

// Load must read back the same set of fields. Car index, name, money, arrest counts and event
// counters are not part of the record.
void RaceResults::Save(NetRaceResult* r) const {
    r->mTopSpeed = m_topSpeed;
    r->mFinishSpeed = m_finishSpeed;
    r->mArrested = m_arrested;
    r->mEliminated = m_eliminated;
    r->mDisconnected = m_disconnected;
    // Written so that this field doesn't go out with an undefined value.
    r->mPad = 0;
    for (int i = 0; i < NetRaceResult::kLaps; ++i) {
        r->mLapPositions[i] = m_lapPositions[i];
        r->mLapEndTimes[i] = m_lapEndTimes[i];
    }
    r->mKnockOutOrder = m_knockOutOrder;
    r->mValue = m_value;
    r->mBestLap = m_bestLap;
    r->mCurrentLap = m_currentLap;
    r->mLapsCompleted = m_lapsCompleted;
}

// Fields the record doesn't carry keep what this object already held, so the car index and the
// name have to be set separately.
void RaceResults::Load(const NetRaceResult& r) {
    m_topSpeed = r.mTopSpeed;
    m_finishSpeed = r.mFinishSpeed;
    m_arrested = r.mArrested != 0;
    m_eliminated = r.mEliminated != 0;
    m_disconnected = r.mDisconnected != 0;
    for (int i = 0; i < NetRaceResult::kLaps; ++i) {
        m_lapPositions[i] = r.mLapPositions[i];
        m_lapEndTimes[i] = r.mLapEndTimes[i];
    }
    m_knockOutOrder = r.mKnockOutOrder;
    m_value = r.mValue;
    m_bestLap = r.mBestLap;
    m_currentLap = r.mCurrentLap;
    m_lapsCompleted = r.mLapsCompleted;
}

// ---- result order ---------------------------------------------------------------------------

bool RaceResults::GoesBefore(int criterion, const RaceResults& b) const {
    const RaceResults& a = *this;
    GameRules* rules = gameRules();
    const int last = rules ? rules->GetLastLapIndex() : 0;
    switch (criterion) {
    case 0: {
        // The lap tables end at index 99, so a longer race is judged at that lap.
        const int lap = last < GameRules_kMaxLaps ? last : GameRules_kMaxLaps - 1;
        const int order = a.CompareFinish(b, lap);
        // Two humans (or two others) at one shown time both go first here.
        return order < 0 || (order == 0 && int(a.GetLapEndTime(lap)) != -1 && IsHumanSlot(a.m_carIndex));
    }
    case 1: {
        const int lap = last < GameRules_kMaxLaps ? last : GameRules_kMaxLaps - 1;
        return SmallerKnown(a.GetLapPosition(lap), b.GetLapPosition(lap));
    }
    // A car that was not knocked out (-1) goes first, then the higher number: -1, 5, 3.
    case 2: return LargerOrNone(a.m_knockOutOrder, b.m_knockOutOrder);
    case 3: return LargerOrNone(a.m_limitTick, b.m_limitTick);
    case 4: return a.m_arrestCount < b.m_arrestCount;
    case 5: return SmallerKnown(a.m_bestLap, b.m_bestLap);
    case 6: return b.m_arrested && !a.m_arrested;
    case 7: return b.m_disconnected && !a.m_disconnected;
    case 8:
        // The car on the later lap leads; on the same lap the one with less distance left does.
        if (a.m_currentLap != b.m_currentLap) return a.m_currentLap > b.m_currentLap;
        return DistanceLeft(a.m_carIndex) < DistanceLeft(b.m_carIndex);
    default: return false;
    }
}

int RaceResults::CompareFinish(const RaceResults& b, int lap) const {
    const RaceResults& a = *this;
    const int ta = int(a.GetLapEndTime(lap));
    const int tb = int(b.GetLapEndTime(lap));
    // When both times are missing the result is 0; otherwise the car that has one goes first.
    if (ta == -1 || tb == -1) return ta == tb ? 0 : ta == -1 ? 1 : -1;
    const ShownTime sa(ta), sb(tb);
    if (sa < sb) return -1;
    if (sb < sa) return 1;
    const bool ha = IsHumanSlot(a.m_carIndex), hb = IsHumanSlot(b.m_carIndex);
    return ha == hb ? 0 : ha ? -1 : 1;
}

int RaceResults::Compare(const RaceResults& other, const int32_t criteria[kNumCriteria]) const {
    // Criteria at higher indexes are tried first. A win at index 9 scores 1 and one at index 0
    // scores 10, so the lower score is the stronger.
    for (int i = kNumCriteria - 1; i >= 0; --i) {
        if (criteria[i] == kNoCriterion) continue;
        if (GoesBefore(criteria[i], other)) return 10 - i;
    }
    return kTieTime;
}

// Both directions are needed because Compare reports just this side's wins. If both win the same
// criterion, as two humans at one shown time do, the scores are equal and neither goes before the
// other.
bool RaceResults::IsBefore(const RaceResults& other, const int32_t criteria[kNumCriteria]) const {
    return Compare(other, criteria) < other.Compare(*this, criteria);
}
