/*
 * Packs a tournament's progress, races and cars into bit fields and works out the standings from
 * the stored places. Start clears the old results, SetPlace records each car's finish, and Advance
 * moves on, which is what makes a race count in the totals. Indices out of range are turned away:
 * setters do nothing, and getters fall back to a fixed value or leave the output alone. Saved
 * values and results lie outside the object, in one copy shared by every Tournament.
 */
#include "source/sim/race/tournament.h"

#include <cstring>

#include "source/sim/race/gamerules.h"
#include "source/utilities/debug/ssassert.h"
#include "source/utilities/system_init/systemmanager.h"

namespace {

// Kept while a tournament race runs, so a race left before its end can be undone.
uint16_t gSavedValues[kMaxCars];
uint16_t gSavedResults[kMaxCars];

// Bits 0 to 6 of a car's word; the prototype follows in bits 7 to 12, the vehicle in 13 to 18 and
// the starting position in 19 to 21.
enum : uint32_t {
    kCarHuman = 1u << 0,
    kCarOddPlayer = 1u << 1,
    kCarRemote = 1u << 2,
    kCarCop = 1u << 3,
    kCarRoadblock = 1u << 4,
    kCarTraffic = 1u << 5,
    kCarTransmission = 1u << 6,
};
const TournamentCar kFallbackCar = {uint32_t(Tournament::kFallbackVehicle) << 13, 0, 0};

uint32_t Field(uint32_t bits, int shift, int width) { return bits >> shift & ((1u << width) - 1); }
// Cuts the value to its width, so one that is too large loses its high bits instead of spilling
// into the next field.
uint32_t Place(int value, int shift, int width) { return (uint32_t(value) & ((1u << width) - 1)) << shift; }
uint32_t Flag(int32_t value, uint32_t bit) { return value ? bit : 0; }

bool ValidRace(int race) { return race >= 0 && race < Tournament::kMaxRaces; }
bool ValidCar(int car) { return car >= 0 && car < kMaxCars; }

}  // namespace

// Settings, race descriptions, cars and m_values survive. A cleared place reads as first, worth 8
// points, so places must be set before Advance lets the race count.
void Tournament::Reset() {
    m_state &= ~1u;
    SetBits(4, 4, 0);
    std::memset(m_places, 0, sizeof m_places);
    std::memset(m_results, 0, sizeof m_results);
}

void Tournament::Start() {
    Reset();
    m_state |= 1u;
}

void Tournament::Advance() {
    if (!IsRunning()) return;
    const int next = GetCurrentRace() + 1;
    if (next >= GetNumRaces()) {
        // The current race ends up equal to the number of races, which is what IsComplete tests: a
        // series of 3 goes from 2 to 3 here and stops.
        SetBits(4, 4, GetNumRaces());
        Stop();
        return;
    }
    SetBits(4, 4, next);
}

void Tournament::StepBack() {
    const int race = GetCurrentRace();
    SetBits(4, 4, race > 0 ? race - 1 : 0);
    // Sets the series running even if Advance had stopped it after the last race, so the repeated
    // race can be advanced past.
    m_state |= 1u;
}

void Tournament::SetNumRaces(int races) {
    const int kept = races < 2 ? 2 : races > kMaxRaces ? kMaxRaces : races;
    if (kept != races) DEBUGPRINTF("Tournament: a series of %d races is held as %d\n", races, kept);
    // Three bits hold 0 to 7 for 2 to 9 races; the limit above shuts out 9.
    SetBits(1, 3, kept - 2);
}

void Tournament::GetRaceInfo(int race, TourneyRaceInfo* info) const {
    if (!ValidRace(race) || !info) return;
    const uint32_t d = m_races[race];
    info->mTrack = int(Field(d, 0, 5));
    info->mDirection = int(Field(d, 5, 3));
    info->mLaps = int(Field(d, 8, 4));
    info->mNight = int(Field(d, 12, 1));
    info->mWeather = int(Field(d, 13, 1));
    info->mRaces = 1;
}

void Tournament::SetRaceInfo(int race, const TourneyRaceInfo& info) {
    if (!ValidRace(race)) return;
    m_races[race] = uint16_t(Place(info.mTrack, 0, 5) | Place(info.mDirection, 5, 3) | Place(info.mLaps, 8, 4) |
                             Place(info.mNight, 12, 1) | Place(info.mWeather, 13, 1));
}

int Tournament::GetRaceTrack(int race) const { return ValidRace(race) ? int(Field(m_races[race], 0, 5)) : 0; }

const TournamentCar* Tournament::CarAt(int car) const {
    SSASSERT(ValidCar(car), "(int)ci<sizeof(m_carData)/sizeof(m_carData[0])");
    return ValidCar(car) ? &m_carData[car] : nullptr;
}

void Tournament::PackCar(int car, const CarSlot& slot) {
    if (!CarAt(car)) return;
    TournamentCar& out = m_carData[car];
    // Only the low bit of the player number is kept: -1 is stored as 1 and comes back as -1, while
    // 2 is stored as 0 and comes back as 0.
    out.mBits = Flag(slot.mHuman, kCarHuman) | Flag(slot.mPlayerNumber & 1, kCarOddPlayer) |
                Flag(slot.mRemote, kCarRemote) | Flag(slot.mCop, kCarCop) | Flag(slot.mRoadblock, kCarRoadblock) |
                Flag(slot.mTraffic, kCarTraffic) | Flag(slot.mTransmission & 1, kCarTransmission) |
                Place(slot.mAIPrototype, 7, 6) | Place(slot.mVehicleId, 13, 6) | Place(slot.mStartPosition, 19, 3);
    out.mSkin = slot.mSkin;
    out.mValue = slot.mScale;
}

void Tournament::UnpackCar(int car, CarSlot* slot) const {
    const TournamentCar* in = CarAt(car);
    if (!in || !slot) return;
    const uint32_t b = in->mBits;
    slot->mHuman = (b & kCarHuman) != 0;
    slot->mPlayerNumber = b & kCarOddPlayer ? -1 : 0;
    slot->mCop = (b & kCarCop) != 0;
    slot->mRoadblock = (b & kCarRoadblock) != 0;
    slot->mTraffic = (b & kCarTraffic) != 0;
    slot->mTransmission = (b & kCarTransmission) != 0;
    slot->mAIPrototype = int(Field(b, 7, 6));
    slot->mVehicleId = int(Field(b, 13, 6));
    slot->mSkin = in->mSkin;
    slot->mScale = in->mValue;
}

void Tournament::SetCarValues(int car, int vehicleId, int prototype) {
    if (!CarAt(car)) return;
    uint32_t& bits = m_carData[car].mBits;
    // 0xFFF shifted by 7 covers both 6-bit fields, so the flags and the starting position stay.
    bits = (bits & ~(0xFFFu << 7)) | Place(prototype, 7, 6) | Place(vehicleId, 13, 6);
}

int Tournament::GetCarVehicleId(int car) const {
    const TournamentCar* c = CarAt(car);
    return int(Field((c ? c : &kFallbackCar)->mBits, 13, 6));
}

int Tournament::GetCarPrototype(int car) const {
    const TournamentCar* c = CarAt(car);
    return int(Field((c ? c : &kFallbackCar)->mBits, 7, 6));
}

bool Tournament::IsCarHuman(int car) const { return ValidCar(car) && (m_carData[car].mBits & kCarHuman); }

int Tournament::GetPlace(int race, int car) const {
    return ValidRace(race) && ValidCar(car) ? int(m_places[race][car]) : int(kNoPointsPlace);
}

void Tournament::SetPlace(int race, int car, int place) {
    if (ValidRace(race) && ValidCar(car)) m_places[race][car] = uint8_t(place);
}

int Tournament::GetRacePoints(int car, int race) const {
    const int place = GetPlace(race, car);
    // Place 0 earns 8 and place 7 earns 1. The marks from 'H' (72) up, which MarkNoPoints stores,
    // earn 0.
    return place >= 8 ? 0 : 8 - place;
}

int Tournament::GetTotalPoints(int car) const {
    int total = 0;
    // Stops short of the current race, whose places may not be set yet.
    for (int race = 0; race < GetCurrentRace(); ++race) total += GetRacePoints(car, race);
    return total;
}

int Tournament::CountPlaces(int car, int place) const {
    int count = 0;
    for (int race = 0; race < GetCurrentRace(); ++race) count += GetPlace(race, car) == place;
    return count;
}

bool Tournament::IsAheadInStandings(int a, int b) const {
    const int pointsA = GetTotalPoints(a), pointsB = GetTotalPoints(b);
    if (pointsA != pointsB) return pointsA > pointsB;
    if (IsCarHuman(a) != IsCarHuman(b)) return IsCarHuman(a);
    for (int place = 0; place < 3; ++place) {
        const int countA = CountPlaces(a, place), countB = CountPlaces(b, place);
        if (countA != countB) return countA > countB;
    }
    // Cars equal in everything are each ahead of the other, so this is not the strict ordering
    // that std::sort requires.
    return true;
}

void Tournament::SetValue(int i, int value) {
    if (ValidCar(i)) m_values[i] = uint16_t(value);
}

void Tournament::SetResult(int i, int value) {
    if (ValidCar(i)) m_results[i] = uint16_t(value);
}

// A second save, from any Tournament, replaces the first.
void Tournament::SaveGlobals() const {
    std::memcpy(gSavedValues, m_values, sizeof m_values);
    std::memcpy(gSavedResults, m_results, sizeof m_results);
}

void Tournament::RestoreGlobals() {
    std::memcpy(m_values, gSavedValues, sizeof m_values);
    std::memcpy(m_results, gSavedResults, sizeof m_results);
}

bool GetMedalFromStatus(int status, int* medal) {
    if (status < 3 || status > 5) return false;
    // A null medal asks only whether the status is a win.
    if (medal) *medal = status - 3;
    return true;
}

CareerEvent* GetCareerEvent(int mode, int event) {
    GameRules* rules = gameRules();
    PlayerSetup* setup = rules ? rules->GetPlayerSetup(0) : nullptr;
    return setup ? setup->GetCareerEvent(mode, event) : nullptr;
}
